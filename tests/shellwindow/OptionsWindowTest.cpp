// The Options dialog opened by its command and driven from the keyboard: every page reached and
// walked by keys, its controls named for the screen reader in both languages; OK applies and saves
// what a page changed, typed numbers outside their ranges are refused, Cancel changes nothing.
#include "DialogScript.h"
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "core/HotkeySettings.h"
#include "core/Translation.h"
#include "platform/audio/AudioConfig.h"
#include "platform/system/TextHelpers.h"
#include "playback/PlayTrack.h"
#include "playback/Playlist.h"
#include "playback/Recording.h"
#include "playback/TempoProcessor.h"
#include "playback/Transport.h"
#include "resources/CommandIds.h"
#include "resources/OptionsDialogLayout.h"
#include "shell/CommandDispatch.h"
#include "shell/FileTypes.h"
#include "shell/GlobalHotkeys.h"
#include "shell/MainWindow.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SpeechCapture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <wx/choice.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <optional>
// After gtest: Xlib's macros (None, Bool) would rename gtest's own names.
#include <X11/keysym.h>

#include "OtherClient.h"

namespace {

constexpr int SpeakElapsedRow = 13;

// The settings a test changes, put back afterwards, since every test shares the process.
struct SettingsSnapshot {
    float volumeStep = VolumeStep, volume = PlaybackVolume, bass = EQBassFreq, treble = EQTrebleFreq;
    bool amplify = AllowAmplify;
    int buffer = BufferSize, tempoKind = TempoAlgorithm, voices = MaxVoices, tonality = TonalityLimit;
    int format = RecordingFormat;
    std::wstring recordingPath = RecordingPath;
    std::string language = LanguageSetting;

    void Restore() const
    {
        VolumeStep = volumeStep;
        AllowAmplify = amplify;
        PlaybackVolume = volume;
        EQBassFreq = bass;
        EQTrebleFreq = treble;
        BufferSize = buffer;
        audio::Config().bufferMs = static_cast<std::uint32_t>(buffer);
        TempoAlgorithm = tempoKind;
        SetTempoProcessorKind(tempoKind);
        MaxVoices = voices;
        TonalityLimit = tonality;
        RecordingFormat = format;
        RecordingPath = recordingPath;
        LanguageSetting = language;
        HotkeyBindings.clear();
        HotkeysEnabled = true;
    }
};

wxDialog& Options(DialogScript& script) { return *script.Dialog(); }

template <typename Control>
Control& In(DialogScript& script, int id)
{
    return *dynamic_cast<Control*>(Options(script).FindWindow(id));
}

wxNotebook& Pages(DialogScript& script)
{
    return *dynamic_cast<wxNotebook*>(Options(script).GetChildren().front());
}

// The control holding the keyboard focus; a drop-down list's focus lies on a button inside it.
int FocusedId(wxDialog& dialog)
{
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog.GetHandle()));
    for (wxWindow* page : dialog.GetChildren().front()->GetChildren()) {
        for (wxWindow* control : page->GetChildren()) {
            if (focus != nullptr && (focus == control->GetHandle() || gtk_widget_is_ancestor(focus, control->GetHandle())))
                return control->GetId();
        }
    }
    return 0;
}

std::vector<int> FocusableIds(const OptionPage& page)
{
    std::vector<int> ids;
    for (const OptionControl& control : page.controls) {
        if (control.kind != OptionKind::Label && control.kind != OptionKind::Hint)
            ids.push_back(control.id);
    }
    return ids;
}

// Moves the focus to OK and presses it, as Tab would reach it.
DialogScript& PressOk(DialogScript& script)
{
    return script.Then([&script] { Options(script).FindWindow(wxID_OK)->SetFocus(); }).Keys({"Return"});
}

// Shows the hotkeys page, presses its Add button and waits for the dialog it opens.
DialogScript& OpenAddHotkey(DialogScript& script)
{
    return script
        .Then([&script] {
            wxWindow* add = Options(script).FindWindow(IDC_OPT_HOTKEY_ADD);
            Pages(script).SetSelection(static_cast<size_t>(Pages(script).FindPage(add->GetParent())));
            add->SetFocus();
        })
        .Keys({"Return"})
        .WaitForDialog("Add Global Hotkey");
}

// Shows the field's page and types into the field, replacing what it showed.
DialogScript& TypeInto(DialogScript& script, int id, const std::string& text)
{
    return script
        .Then([&script, id] {
            wxWindow* field = Options(script).FindWindow(id);
            Pages(script).SetSelection(static_cast<size_t>(Pages(script).FindPage(field->GetParent())));
            field->SetFocus();
        })
        .Keys({"ctrl+a", "BackSpace"})
        .Type(text);
}

bool SavedHas(const OpenWindow& window, const std::string& line)
{
    return ReadFileBytes(window.SettingsFile()).find("\n" + line + "\n") != std::string::npos;
}

class OptionsWindow : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterTranslations();
        SetLanguage("en");
        LanguageSetting = "en";
    }
    void TearDown() override
    {
        window_.CloseAndWait();
        Playlist.clear();
        CurrentTrackIndex = -1;
        snapshot_.Restore();
        SetLanguage("en");
    }
    // Opens the dialog with its command and runs the script in it.
    void Run(DialogScript& script)
    {
        ASSERT_TRUE(DispatchCommand(IDM_OPTIONS));
        ASSERT_TRUE(script.Finished());
    }

    SettingsSnapshot snapshot_;
    TempFolder folder_;
    OpenWindow window_;
};

class OptionsPagesByKeyboard : public OptionsWindow, public testing::WithParamInterface<const char*> {};

// Each page is reached with Ctrl+Page Down from the last control of the page before, which puts
// the focus on its first control; Tab then visits the others in their order, and the screen reader
// finds a name on every focusable object.
TEST_P(OptionsPagesByKeyboard, EveryPageIsReachedWalkedAndNamed)
{
    SetLanguage(GetParam());
    LanguageSetting = GetParam();
    RecordingFormat = 1; // the bitrate list takes the focus only for compressed formats
    const auto pages = OptionsPages();
    struct PageSeen {
        int shownPage = -1;
        std::string label;
        std::vector<int> visited;
        std::string unnamed;
        bool tabNamed = false;
    };
    std::vector<PageSeen> seen(pages.size());
    DialogScript script;
    script.WaitForDialog(TranslateUtf8("Options"));
    // The dialog opens on its tabs; a page reached by its key has the focus on its first control.
    script.Keys({"Tab"});
    for (size_t index = 0; index < pages.size(); ++index) {
        PageSeen& page = seen[index];
        const std::string tab = TranslateUtf8(pages[index].tab);
        if (index > 0)
            script.Keys({"ctrl+Next"});
        script.Then([&] {
            page.shownPage = Pages(script).GetSelection();
            page.label = Pages(script).GetPageText(Pages(script).GetSelection()).utf8_string();
            page.visited.push_back(FocusedId(Options(script)));
        });
        for (size_t control = 1; control < FocusableIds(pages[index]).size(); ++control)
            script.Keys({"Tab"}).Then([&] { page.visited.push_back(FocusedId(Options(script))); });
        script.ReadAccessibleDialog().Then([&page, &script, tab] {
            page.unnamed = script.UnnamedFocusable();
            page.tabNamed = script.HasObjectNamed(tab);
        });
    }
    script.Keys({"Escape"});
    Run(script);
    for (size_t index = 0; index < pages.size(); ++index) {
        const std::string tab = TranslateUtf8(pages[index].tab);
        EXPECT_EQ(seen[index].shownPage, static_cast<int>(index)) << tab;
        EXPECT_EQ(seen[index].label, tab);
        EXPECT_EQ(seen[index].visited, FocusableIds(pages[index])) << tab;
        EXPECT_EQ(seen[index].unnamed, "") << tab;
        EXPECT_TRUE(seen[index].tabNamed) << tab;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, OptionsPagesByKeyboard, testing::Values("en", "fr"));

// In French the drop-down lists offer French items, the system's default device included.
TEST_F(OptionsWindow, InFrenchTheListsOfferFrenchItems)
{
    SetLanguage("fr");
    const struct {
        int id;
        std::vector<std::string> items; // the first items shown
    } lists[] = {
        {IDC_OPT_DEVICE, {"Par d\xC3\xA9" "faut"}},
        {IDC_OPT_REC_FORMAT, {"WAV (sans perte)", "MP3", "OGG Vorbis", "FLAC (sans perte)"}},
        {IDC_OPT_RATE_STEP, {"0.01x", "Demi-ton"}},
        {IDC_OPT_REVERB, {"D\xC3\xA9sactiv\xC3\xA9", "Freeverb (musicale)"}},
        {IDC_OPT_TEMPO_KIND, {"SoundTouch - rapide, adapt\xC3\xA9 \xC3\xA0 la parole"}},
        {IDC_OPT_INTERPOLATION, {"Lin\xC3\xA9" "aire", "Cubique", "Shannon"}},
        {IDC_OPT_PRESET, {"Par d\xC3\xA9" "faut (meilleure qualit\xC3\xA9)", "\xC3\x89" "conomique (moins de calcul)"}},
    };
    std::vector<std::vector<std::string>> shown;
    DialogScript script;
    script.WaitForDialog("Options").Then([&] {
        for (const auto& list : lists) {
            const wxChoice& choice = In<wxChoice>(script, list.id);
            std::vector<std::string> items;
            for (unsigned i = 0; i < list.items.size() && i < choice.GetCount(); ++i)
                items.push_back(choice.GetString(i).utf8_string());
            shown.push_back(items);
        }
    }).Keys({"Escape"});
    Run(script);
    ASSERT_EQ(shown.size(), std::size(lists));
    for (size_t i = 0; i < std::size(lists); ++i)
        EXPECT_EQ(shown[i], lists[i].items) << lists[i].id;
}

// One control changed on a page, then OK: the setting is saved and what it governs changes.
struct OkCase {
    const char* name;
    std::function<void()> before;
    std::function<void(DialogScript&)> change;
    const char* savedLine;
    std::function<void()> expectLive;
};

TEST_F(OptionsWindow, OkSavesAndAppliesWhatEachPageChanged)
{
    const std::string tone = (folder_ / "tone.wav").string();
    RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", tone, "synth", "30", "sine", "440"});
    // File types: the user's own desktop folders, whose mimeapps.list holds another program's
    // group alone once the program's entries go.
    const std::string othersList = "[Default Applications]\naudio/flac=other-player.desktop;\n";
    std::optional<ScopedEnvironment> desktopConfig;
    std::optional<ScopedEnvironment> desktopData;
    const OkCase cases[] = {
        {"volume step", [] { PlaybackVolume = 0.5f; },
            [](DialogScript& s) { s.Then([&s] { In<wxChoice>(s, IDC_OPT_VOLUME_STEP).SetSelection(3); }); },
            "VolumeStep=10",
            [] {
                DispatchCommand(IDM_VOLUME_UP);
                EXPECT_NEAR(PlaybackVolume, 0.6f, 0.001f);
            }},
        {"volume above 100% refused", [] { AllowAmplify = true; SetVolume(1.5f); },
            [](DialogScript& s) { s.Then([&s] { In<wxCheckBox>(s, IDC_OPT_AMPLIFY).SetValue(false); }); },
            "AllowAmplify=0", [] { EXPECT_FLOAT_EQ(PlaybackVolume, 1.0f); }},
        {"buffer size", [] {},
            [](DialogScript& s) { s.Then([&s] { In<wxChoice>(s, IDC_OPT_BUFFER).SetSelection(1); }); },
            "BufferSize=200", [] { EXPECT_EQ(audio::Config().bufferMs, 200u); }},
        {"tempo kind", [] {},
            [](DialogScript& s) { s.Then([&s] { In<wxChoice>(s, IDC_OPT_TEMPO_KIND).SetSelection(TempoKindSpeedy); }); },
            "TempoAlgorithm=1",
            [&] {
                ReplacePlaylistAndPlay({Utf8ToWide(tone)}, 0, true);
                ASSERT_TRUE(PumpUntilOpened());
                ASSERT_NE(CurrentTempoProcessor(), nullptr);
                EXPECT_EQ(CurrentTempoProcessor()->GetKind(), TempoKindSpeedy);
            }},
        {"file types off",
            [&] {
                desktopConfig.emplace("XDG_CONFIG_HOME", (folder_ / "config").c_str());
                desktopData.emplace("XDG_DATA_HOME", (folder_ / "data").c_str());
                std::filesystem::create_directories(folder_ / "config");
                WriteFileBytes(folder_ / "config/mimeapps.list", othersList);
                RegisterAllFileTypes();
                ASSERT_TRUE(IsFileTypeAssociated(".flac"));
                ASSERT_NE(ReadFileBytes(folder_ / "config/mimeapps.list"), othersList);
                RegisterFileTypes = true;
            },
            [](DialogScript& s) { s.Then([&s] { In<wxCheckBox>(s, IDC_OPT_FILE_TYPES).SetValue(false); }); },
            "RegisterFileTypes=0",
            [&] {
                EXPECT_EQ(ReadFileBytes(folder_ / "config/mimeapps.list"), othersList);
                EXPECT_FALSE(IsFileTypeAssociated(".flac"));
                desktopConfig.reset();
                desktopData.reset();
            }},
    };
    for (const OkCase& c : cases) {
        c.before();
        DialogScript script;
        script.WaitForDialog("Options");
        c.change(script);
        PressOk(script);
        Run(script);
        EXPECT_TRUE(SavedHas(window_, c.savedLine)) << c.name;
        c.expectLive();
    }
}

// French takes the menu bar at once and the restart notice is already French.
TEST_F(OptionsWindow, ChoosingFrenchTranslatesTheMenuBarAndSaysARestartCompletesIt)
{
    DialogScript script;
    script.WaitForDialog("Options").Then([&] { In<wxChoice>(script, IDC_OPT_LANGUAGE).SetSelection(1); });
    PressOk(script).AnswerMessageBox({"Return"});
    Run(script);
    SetLanguage("fr");
    EXPECT_EQ(script.MessageBoxes(), std::vector<std::string>{"Larkspindle|" + TranslateUtf8("Language change will fully apply after restart.")});
    EXPECT_EQ(window_.Window()->GetMenuBar()->GetMenuLabel(0).utf8_string(), TranslateUtf8("&File"));
    EXPECT_NE(TranslateUtf8("&File"), "&File");
    EXPECT_TRUE(SavedHas(window_, "Language=fr"));
}

// Typed numbers: digits only, and a value outside its range leaves the setting as it was.
TEST_F(OptionsWindow, TypedNumbersOutsideTheirRangesAreRefused)
{
    struct Typed {
        int id;
        const char* text;
        std::function<double()> setting;
        double expected;
    };
    const Typed cases[] = {
        {IDC_OPT_EQ_TREBLE, "25000", [] { return EQTrebleFreq; }, 12000},
        {IDC_OPT_EQ_TREBLE, "20000", [] { return EQTrebleFreq; }, 20000},
        {IDC_OPT_EQ_BASS, "20", [] { return EQBassFreq; }, 20},
        {IDC_OPT_VOICES, "0", [] { return MaxVoices; }, 128},
        {IDC_OPT_VOICES, "1001", [] { return MaxVoices; }, 128},
        {IDC_OPT_VOICES, "1000", [] { return MaxVoices; }, 1000},
        {IDC_OPT_VOICES, "1", [] { return MaxVoices; }, 1},
        {IDC_OPT_TONALITY, "8a0x00", [] { return TonalityLimit; }, 8000},
    };
    EQTrebleFreq = 12000;
    MaxVoices = 128;
    for (const Typed& c : cases) {
        if (c.expected == 128)
            MaxVoices = 128;
        DialogScript script;
        script.WaitForDialog("Options");
        TypeInto(script, c.id, c.text);
        PressOk(script);
        Run(script);
        EXPECT_EQ(c.setting(), c.expected) << c.id << " " << c.text;
    }
}

// OK with nothing touched writes back exactly what was loaded: every key of the settings file is
// as it was, an empty recording folder (which stands for the music folder the page shows)
// included.
TEST_F(OptionsWindow, AnUntouchedOkChangesNoSetting)
{
    for (const std::wstring& folder : {std::wstring(), (folder_ / "recordings").wstring()}) {
        RecordingPath = folder;
        SaveSettings();
        const std::string saved = ReadFileBytes(window_.SettingsFile());
        std::string shownFolder;
        DialogScript script;
        script.WaitForDialog("Options").Then([&] {
            shownFolder = In<wxTextCtrl>(script, IDC_OPT_REC_PATH).GetValue().utf8_string();
        });
        PressOk(script);
        Run(script);
        EXPECT_EQ(ReadFileBytes(window_.SettingsFile()), saved);
        EXPECT_EQ(RecordingPath, folder);
        EXPECT_EQ(shownFolder, WideToUtf8(folder.empty() ? DefaultRecordingFolder() : folder));
        EXPECT_EQ(RecordingFolder(), folder.empty() ? DefaultRecordingFolder() : folder);
    }
}

// Cancel applies nothing and writes nothing.
TEST_F(OptionsWindow, CancelChangesNothing)
{
    RecordingPath.clear();
    SaveSettings();
    const std::string saved = ReadFileBytes(window_.SettingsFile());
    DialogScript script;
    script.WaitForDialog("Options").Then([&] {
        In<wxChoice>(script, IDC_OPT_VOLUME_STEP).SetSelection(6);
        In<wxChoice>(script, IDC_OPT_BUFFER).SetSelection(0);
        In<wxChoice>(script, IDC_OPT_LANGUAGE).SetSelection(1);
        In<wxCheckBox>(script, IDC_OPT_AMPLIFY).SetValue(!AllowAmplify);
    });
    TypeInto(script, IDC_OPT_VOICES, "64").Keys({"Escape"});
    Run(script);
    EXPECT_EQ(ReadFileBytes(window_.SettingsFile()), saved);
    EXPECT_FLOAT_EQ(VolumeStep, snapshot_.volumeStep);
    EXPECT_EQ(BufferSize, snapshot_.buffer);
    EXPECT_EQ(MaxVoices, snapshot_.voices);
    EXPECT_EQ(AllowAmplify, snapshot_.amplify);
    EXPECT_EQ(LanguageSetting, "en");
    EXPECT_EQ(CurrentLanguage(), "en");
    EXPECT_TRUE(RecordingPath.empty());
}

// Add on the Global Hotkeys page opens the hotkey dialog, driven by keys alone: Enter in the empty
// field, then with a key but no modifier, is refused with the dialog's warnings; a combination
// typed into the field, Tab to OK and Enter make it a binding at once, listed, saved and held at
// the display, whatever the Options dialog then does, and pressed while another program has
// the focus it runs its action. (Ctrl+Alt with a function key would switch
// the display's virtual terminal instead.)
TEST_F(OptionsWindow, AddingAHotkeyRefusesAnEmptyOrBareKeyAndRegistersTheCombination)
{
    std::string fieldText;
    std::string row;
    bool actionAfterShiftTab = false;
    bool okAfterTab = false;
    DialogScript script;
    // The drop-down list takes the focus on a button of its own, which the toolkit does not report.
    const auto focusIn = [&](int id) {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(script.Dialog()->GetHandle()));
        GtkWidget* control = GTK_WIDGET(script.Dialog()->FindWindow(id)->GetHandle());
        return focus != nullptr && (focus == control || gtk_widget_is_ancestor(focus, control));
    };
    const auto focusedId = [&] { return wxWindow::FindFocus() != nullptr ? wxWindow::FindFocus()->GetId() : wxID_NONE; };
    OpenAddHotkey(script.WaitForDialog("Options"))
        .Then([&] { dynamic_cast<wxChoice*>(script.Dialog()->FindWindow(IDC_HOTKEY_ACTION))->SetSelection(SpeakElapsedRow); })
        .Keys({"Tab"})
        .WaitUntil([&] { return focusedId() == IDC_HOTKEY_ENTRY; })
        .Keys({"Return"})
        .AnswerMessageBox({"Return"})
        .WaitForDialog("Add Global Hotkey")
        .WaitUntil([&] { return focusedId() == IDC_HOTKEY_ENTRY; })
        .Keys({"p", "Return"})
        .AnswerMessageBox({"Return"})
        .WaitForDialog("Add Global Hotkey")
        .WaitUntil([&] { return focusedId() == IDC_HOTKEY_ENTRY; })
        .Keys({"ctrl+alt+p", "shift+Tab"})
        .Then([&] {
            actionAfterShiftTab = focusIn(IDC_HOTKEY_ACTION);
            fieldText = dynamic_cast<wxTextCtrl*>(script.Dialog()->FindWindow(IDC_HOTKEY_ENTRY))->GetValue().utf8_string();
        })
        .Keys({"Tab", "Tab"})
        .Then([&] { okAfterTab = focusIn(wxID_OK); })
        .Keys({"Return"})
        .WaitForDialog("Options")
        .Then([&] { row = In<wxListBox>(script, IDC_OPT_HOTKEY_LIST).GetString(0).utf8_string(); })
        .Keys({"Escape"});
    Run(script);
    const std::string noModifier = "Error|Global hotkeys require at least one modifier key (Ctrl, Alt, or Shift).";
    EXPECT_EQ(script.MessageBoxes(), (std::vector<std::string>{"Error|Please enter a hotkey.", noModifier}));
    EXPECT_EQ(fieldText, "Ctrl+Alt+P");
    EXPECT_TRUE(actionAfterShiftTab);
    EXPECT_TRUE(okAfterTab);
    EXPECT_EQ(row, "Ctrl+Alt+P - " + std::string(HotkeyActions[SpeakElapsedRow].name));
    ASSERT_EQ(HotkeyBindings.size(), 1u);
    EXPECT_EQ(HotkeyBindings[0].modifiers, static_cast<unsigned>(MOD_CONTROL | MOD_ALT));
    EXPECT_EQ(HotkeyBindings[0].virtualKey, static_cast<unsigned>('P'));
    EXPECT_EQ(HotkeyBindings[0].actionRow, SpeakElapsedRow);
    EXPECT_TRUE(SavedHas(window_, "Hotkey0=3,80," + std::to_string(SpeakElapsedRow)));
    EXPECT_FALSE(OtherClient().Grab(XK_p, ControlMask | Mod1Mask));

    std::vector<int> commands;
    SetCommandObserver([&](int id, CommandArea) { commands.push_back(id); });
    FocusedOtherWindow other;
    ASSERT_TRUE(other.HasFocus());
    RunOrFail({"xdotool", "key", "ctrl+alt+p"});
    EXPECT_TRUE(PumpUntil([&] {
        return std::count(commands.begin(), commands.end(), HotkeyActions[SpeakElapsedRow].command) == 1;
    })) << "the new combination runs its action from another program's window";
    SetCommandObserver({});
}

// The hotkey editor says what the listener cannot see: a combination that a binding already has
// (the program holds it, so the field only gets it through the grab) is shown, said with its
// command and refused on OK; Remove says what went; and a list of one row, which the toolkit
// focuses without selecting, selects it so the arrow keys and the screen reader find it.
TEST_F(OptionsWindow, TheHotkeyEditorSaysWhatIsInUseAndWhatWasRemoved)
{
    SpeechCapture speech;
    ASSERT_EQ(speech.StartError(), "");
    speech.Release();
    for (const char* language : {"en", "fr"}) {
        SetLanguage(language);
        HotkeyBindings.clear();
        AddHotkeyBinding(MOD_CONTROL | MOD_ALT, 'P', 0);
        const std::string combination = WideToUtf8(HotkeyText(MOD_CONTROL | MOD_ALT, 'P'));
        const std::string row = combination + " - " + TranslateUtf8(HotkeyActions[0].name);
        const std::string inUse = wxString::Format(wxString(Translate("%s is in use by %s")), combination,
            wxString(Translate(HotkeyActions[0].name))).utf8_string();
        int selectedOnFocus = -2;
        std::string fieldText;
        DialogScript script;
        const auto focus = [&](int id) {
            return [&script, id] {
                wxWindow* control = Options(script).FindWindow(id);
                Pages(script).SetSelection(static_cast<size_t>(Pages(script).FindPage(control->GetParent())));
                control->SetFocus();
            };
        };
        script.WaitForDialog(TranslateUtf8("Options"))
            .Then(focus(IDC_OPT_HOTKEYS_ON))
            .Keys({"Tab"})
            .Then([&] { selectedOnFocus = In<wxListBox>(script, IDC_OPT_HOTKEY_LIST).GetSelection(); })
            .Then(focus(IDC_OPT_HOTKEY_ADD))
            .Keys({"Return"})
            .WaitForDialog(TranslateUtf8("Add Global Hotkey"))
            .Keys({"Tab", "ctrl+alt+p"})
            .Then([&] { fieldText = dynamic_cast<wxTextCtrl*>(script.Dialog()->FindWindow(IDC_HOTKEY_ENTRY))->GetValue().utf8_string(); })
            .Keys({"Return"})
            .AnswerMessageBox({"Return"})
            .WaitForDialog(TranslateUtf8("Add Global Hotkey"))
            .Keys({"Escape"})
            .WaitForDialog(TranslateUtf8("Options"))
            .Then(focus(IDC_OPT_HOTKEY_REMOVE))
            .Keys({"Return", "Escape"});
        Run(script);
        EXPECT_EQ(selectedOnFocus, 0) << language;
        EXPECT_EQ(fieldText, combination) << language;
        EXPECT_EQ(script.MessageBoxes(), (std::vector<std::string>{TranslateUtf8("Error") + "|" + inUse})) << language;
        const std::vector<std::string> said = speech.Lines();
        EXPECT_NE(std::find(said.begin(), said.end(), "say " + inUse), said.end()) << language << ": " << inUse;
        const std::string removed = wxString::Format(wxString(Translate("Removed %s")), row).utf8_string();
        EXPECT_NE(std::find(said.begin(), said.end(), "say " + removed), said.end()) << language << ": " << removed;
        EXPECT_TRUE(HotkeyBindings.empty()) << language;
    }
}

// The hotkey editor speaks the listener's language: the list's rows and the dialog's actions by
// their names, its caption, and its refusals of an empty field and of a key without a modifier.
TEST_F(OptionsWindow, TheHotkeyEditorIsInTheListenersLanguage)
{
    for (const char* language : {"en", "fr"}) {
        SetLanguage(language);
        HotkeyBindings.clear();
        AddHotkeyBinding(MOD_CONTROL | MOD_ALT, 'P', 0);
        const std::string action = TranslateUtf8(HotkeyActions[0].name);
        std::string row, firstAction;
        DialogScript script;
        script.WaitForDialog(TranslateUtf8("Options"))
            .Then([&] {
                wxListBox& list = In<wxListBox>(script, IDC_OPT_HOTKEY_LIST);
                row = list.GetString(0).utf8_string();
                list.SetSelection(0);
                wxWindow* edit = Options(script).FindWindow(IDC_OPT_HOTKEY_EDIT);
                Pages(script).SetSelection(static_cast<size_t>(Pages(script).FindPage(edit->GetParent())));
                edit->SetFocus();
            })
            .Keys({"Return"})
            .WaitForDialog(TranslateUtf8("Edit Global Hotkey"))
            .Then([&] {
                firstAction = dynamic_cast<wxChoice*>(script.Dialog()->FindWindow(IDC_HOTKEY_ACTION))->GetString(0).utf8_string();
                script.Dialog()->FindWindow(IDC_HOTKEY_ENTRY)->SetFocus();
            })
            .Keys({"BackSpace", "Return"})
            .AnswerMessageBox({"Return"})
            .WaitForDialog(TranslateUtf8("Edit Global Hotkey"))
            .Then([&] { script.Dialog()->FindWindow(IDC_HOTKEY_ENTRY)->SetFocus(); })
            .Keys({"p", "Return"})
            .AnswerMessageBox({"Return"})
            .WaitForDialog(TranslateUtf8("Edit Global Hotkey"))
            .Keys({"Escape"})
            .WaitForDialog(TranslateUtf8("Options"))
            .Keys({"Escape"});
        Run(script);
        EXPECT_EQ(row, WideToUtf8(HotkeyText(MOD_CONTROL | MOD_ALT, 'P')) + " - " + action) << language;
        EXPECT_EQ(firstAction, action) << language;
        const std::string error = TranslateUtf8("Error") + "|";
        EXPECT_EQ(script.MessageBoxes(), (std::vector<std::string>{error + TranslateUtf8("Please enter a hotkey."),
            error + TranslateUtf8("Global hotkeys require at least one modifier key (Ctrl, Alt, or Shift).")}))
            << language;
    }
}

// A binding with Win leaves the same keys without it free: typed into the field they are not in
// use, and OK makes them a binding of their own.
TEST_F(OptionsWindow, ABindingWithWinLeavesTheSameKeysWithoutWinFree)
{
    HotkeyBindings.clear();
    AddHotkeyBinding(MOD_WIN | MOD_CONTROL | MOD_ALT, 'O', 0);
    std::string fieldText;
    DialogScript script;
    OpenAddHotkey(script.WaitForDialog("Options"))
        .Then([&] { script.Dialog()->FindWindow(IDC_HOTKEY_ENTRY)->SetFocus(); })
        .Keys({"ctrl+alt+o"})
        .Then([&] { fieldText = dynamic_cast<wxTextCtrl*>(script.Dialog()->FindWindow(IDC_HOTKEY_ENTRY))->GetValue().utf8_string(); })
        .Keys({"Return"})
        // Raising the Options dialog before the key has arrived would give it the key.
        .WaitUntil([] { return HotkeyBindings.size() == 2; })
        .WaitForDialog("Options")
        .Keys({"Escape"});
    Run(script);
    EXPECT_EQ(fieldText, "Ctrl+Alt+O");
    ASSERT_EQ(HotkeyBindings.size(), 2u);
    EXPECT_EQ(HotkeyBindings[1].modifiers, static_cast<unsigned>(MOD_CONTROL | MOD_ALT));
    EXPECT_EQ(HotkeyBindings[1].virtualKey, static_cast<unsigned>('O'));
}

} // namespace
