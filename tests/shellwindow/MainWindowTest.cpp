// The main window under the test display: its menu bar, the command dispatcher and the close.
#include "DialogScript.h"
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "core/DatabaseStatement.h"
#include "core/RecentFiles.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "core/WindowPort.h"
#include "playback/PlaybackState.h"
#include "playback/Playlist.h"
#include "resources/CommandIds.h"
#include "resources/DialogLayout.h"
#include "resources/MainMenu.h"
#include "resources/OptionsDialogLayout.h"
#include "shell/CommandDispatch.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowMessages.h"
#include "shell/RecentFilesMenu.h"
#include "tests/support/PlainArrowKey.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <wx/accel.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

namespace {

std::optional<AcceleratorData> FirstKeyOf(int command)
{
    for (const AcceleratorData& key : MainAccelerators())
        if (key.command == command)
            return key;
    return std::nullopt;
}

wxString TextBeforeTab(const wxString& label)
{
    return label.BeforeFirst('\t');
}

void ExpectItemMatches(const wxMenuItem* item, const MenuEntry& entry)
{
    switch (entry.kind) {
    case MenuEntryKind::Separator:
        EXPECT_TRUE(item->IsSeparator());
        return;
    case MenuEntryKind::RecentFilesSubmenu: {
        ASSERT_NE(item->GetSubMenu(), nullptr);
        EXPECT_EQ(item->GetItemLabel(), wxString::FromUTF8(RecentFilesMenuText));
        const wxMenuItemList& inner = item->GetSubMenu()->GetMenuItems();
        ASSERT_EQ(inner.size(), 1u);
        EXPECT_EQ(inner.front()->GetId(), 0);
        EXPECT_EQ(inner.front()->GetItemLabelText(), "(Empty)");
        EXPECT_FALSE(inner.front()->IsEnabled());
        return;
    }
    case MenuEntryKind::Item:
    case MenuEntryKind::CheckItem:
        EXPECT_EQ(item->GetId(), entry.id);
        EXPECT_EQ(item->IsCheckable(), entry.kind == MenuEntryKind::CheckItem) << entry.text;
        EXPECT_EQ(TextBeforeTab(item->GetItemLabel()), TextBeforeTab(wxString::FromUTF8(entry.text)));
        return;
    }
}

TEST(MainWindowMenu, OpensWithEveryMenuItemInOrder)
{
    OpenWindow open;
    wxMenuBar* bar = open.Window()->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const auto menus = MainMenus();
    ASSERT_EQ(bar->GetMenuCount(), menus.size());
    for (size_t m = 0; m < menus.size(); ++m) {
        EXPECT_EQ(bar->GetMenuLabel(m), wxString::FromUTF8(menus[m].title));
        const wxMenuItemList& items = bar->GetMenu(m)->GetMenuItems();
        ASSERT_EQ(items.size(), menus[m].entries.size()) << menus[m].title;
        size_t i = 0;
        for (const wxMenuItem* item : items)
            ExpectItemMatches(item, menus[m].entries[i++]);
    }
    EXPECT_EQ(open.Window()->GetTitle(), "Larkspindle");
    EXPECT_NE(open.Window()->GetStatusBar(), nullptr);
}

// wx turns the text after a tab into a key binding of its own, so it must name the very key that
// the accelerator table binds to the same command; Exit keeps the system's Alt+F4.
TEST(MainWindowMenu, KeyHintsAreTheAcceleratorTableKeys)
{
    OpenWindow open;
    wxMenuBar* bar = open.Window()->GetMenuBar();
    for (const MenuData& menu : MainMenus()) {
        for (const MenuEntry& entry : menu.entries) {
            if (entry.text == nullptr || entry.id == 0)
                continue;
            std::unique_ptr<wxAcceleratorEntry> hint(bar->FindItem(entry.id)->GetAccel());
            const std::optional<AcceleratorData> key = FirstKeyOf(entry.id);
            if (entry.id == IDM_EXIT) {
                ASSERT_TRUE(hint);
                EXPECT_EQ(hint->GetKeyCode(), WXK_F4);
                EXPECT_FALSE(key.has_value());
                continue;
            }
            if (!hint) {
                const bool hinted = std::strchr(entry.text, '\t') != nullptr;
                EXPECT_TRUE(!hinted || (key && IsPlainArrowKey(key->flags, key->keyCode)))
                    << entry.text << ": the hint binds no key";
                continue;
            }
            ASSERT_TRUE(key.has_value()) << entry.text;
            EXPECT_EQ(hint->GetKeyCode(), key->keyCode) << entry.text;
            EXPECT_EQ(hint->GetFlags(), key->flags) << entry.text;
        }
    }
}

// The key a menu item shows, as the screen reader reads it after the item's name: the last part
// of its ATK key binding ("mnemonic;path;accelerator").
std::string ShownKey(wxMenuItem* item)
{
    AtkObject* accessible = gtk_widget_get_accessible(item->GetMenuItem());
    const char* binding = ATK_IS_ACTION(accessible) ? atk_action_get_keybinding(ATK_ACTION(accessible), 0) : nullptr;
    const std::string text = binding != nullptr ? binding : "";
    return text.substr(text.rfind(';') + 1);
}

// A key that an earlier row of the table binds to another command reaches that one instead.
bool Shadowed(const AcceleratorData& key)
{
    for (const AcceleratorData& first : MainAccelerators()) {
        if (first.flags == key.flags && first.keyCode == key.keyCode)
            return first.command != key.command;
    }
    return false;
}

void ExpectEveryKeyShown(wxMenuBar* bar, const std::string& when)
{
    for (const MenuData& menu : MainMenus()) {
        for (const MenuEntry& entry : menu.entries) {
            const std::optional<AcceleratorData> key = entry.id != 0 ? FirstKeyOf(entry.id) : std::nullopt;
            if (key && !Shadowed(*key))
                EXPECT_NE(ShownKey(bar->FindItem(entry.id)), "") << when << ": " << entry.text;
        }
    }
}

// Chooses the language of this item of the Options list and presses OK, as a listener would.
void ChooseLanguageInOptions(int item)
{
    DialogScript script;
    script.WaitForDialog(TranslateUtf8("Options"))
        .Then([&] {
            dynamic_cast<wxChoice*>(script.Dialog()->FindWindow(IDC_OPT_LANGUAGE))->SetSelection(item);
            script.Dialog()->FindWindow(wxID_OK)->SetFocus();
        })
        .Keys({"Return"})
        .AnswerMessageBox({"Return"});
    ASSERT_TRUE(DispatchCommand(IDM_OPTIONS));
    ASSERT_TRUE(script.Finished());
}

// Every command of the menu bar that has a key says so in its entry, in both languages: the plain
// arrows of the seek items too, which GTK takes as no item's accelerator, and after the Options
// put the other language in the entries.
TEST(MainWindowMenu, EveryCommandWithAKeyShowsItInItsEntry)
{
    RegisterTranslations();
    for (const std::string language : {"en", "fr"}) {
        SetLanguage(language.c_str());
        LanguageSetting = language;
        OpenWindow open;
        ExpectEveryKeyShown(open.Window()->GetMenuBar(), language);
        ChooseLanguageInOptions(language == "en" ? 1 : 0);
        ExpectEveryKeyShown(open.Window()->GetMenuBar(), language + ", then the other language");
    }
    SetLanguage("en");
    LanguageSetting = "en";
}

// The area inside the window that holds the focus is what the screen reader names after the
// frame: its name is its own, in the listener's language, from the moment it is chosen.
TEST(MainWindowFocusArea, IsNamedInTheLanguageChosen)
{
    RegisterTranslations();
    SetLanguage("en");
    LanguageSetting = "en";
    OpenWindow open;
    const auto name = [&] {
        const char* named = atk_object_get_name(gtk_widget_get_accessible(open.Window()->m_wxwindow));
        return std::string(named != nullptr ? named : "");
    };
    EXPECT_EQ(name(), "Player");
    ChooseLanguageInOptions(1);
    EXPECT_EQ(name(), "Lecteur");
    ChooseLanguageInOptions(0);
    EXPECT_EQ(name(), "Player");
    SetLanguage("en");
    LanguageSetting = "en";
}

TEST(MainWindowMenu, ShuffleCheckFollowsTheSetting)
{
    Shuffle = true;
    OpenWindow open;
    EXPECT_TRUE(open.Window()->GetMenuBar()->IsChecked(IDM_SHUFFLE));
    open.CloseAndWait();
    Shuffle = false;
}

struct Dispatched {
    int id;
    CommandArea area;
};

class CommandRecorder {
public:
    CommandRecorder()
    {
        SetCommandObserver([this](int id, CommandArea area) { seen.push_back({id, area}); });
    }
    ~CommandRecorder() { SetCommandObserver({}); }
    std::vector<Dispatched> seen;
};

bool ClosesTheWindow(int id)
{
    return id == IDM_EXIT || id == IDM_TRAY_EXIT;
}

// Every listed identifier, sent through the dispatcher that menus and keys use, is run by the
// handler of its area; commands that show a box are answered by the dismisser.
TEST(CommandDispatch, EveryIdentifierReachesItsAreaHandler)
{
    CommandRecorder recorder;
    ModalDismisser dismisser;
    auto open = std::make_unique<OpenWindow>();
    for (const CommandRoute& route : CommandRoutes()) {
        for (int id = route.first; id <= route.last; ++id) {
            recorder.seen.clear();
            EXPECT_TRUE(DispatchCommand(id)) << id;
            ASSERT_EQ(recorder.seen.size(), 1u) << id;
            EXPECT_EQ(recorder.seen[0].id, id);
            EXPECT_EQ(recorder.seen[0].area, route.area) << id;
            if (ClosesTheWindow(id)) {
                EXPECT_TRUE(PumpUntil([] { return MainWindowHandle == nullptr; })) << id;
                // The old helper goes first: its destructor closes whichever window is open.
                open.reset();
                open = std::make_unique<OpenWindow>();
            }
        }
    }
}

TEST(CommandDispatch, UnlistedIdentifiersDoNothing)
{
    CommandRecorder recorder;
    OpenWindow open;
    for (int id : {0, 100, 115, 200, 222, 239, 253, 280, 703, 802, 1204, 4999, 5100, 6010, 7201})
        EXPECT_FALSE(DispatchCommand(id)) << id;
    EXPECT_TRUE(recorder.seen.empty());
}

TEST(CommandDispatch, TheLoadedPluginsBoxShowsItsText)
{
    ModalDismisser dismisser;
    OpenWindow open;
    DispatchCommand(IDM_LOADED_PLUGINS);
    ASSERT_EQ(dismisser.Texts().size(), 1u);
    EXPECT_EQ(dismisser.Texts()[0].rfind("Loaded Plugins|", 0), 0u) << dismisser.Texts()[0];
}

TEST(CommandDispatch, ShuffleTogglesTheCheckAndWritesTheSettings)
{
    OpenWindow open;
    const bool before = Shuffle;
    DispatchCommand(IDM_SHUFFLE);
    EXPECT_NE(Shuffle, before);
    EXPECT_EQ(open.Window()->GetMenuBar()->IsChecked(IDM_SHUFFLE), Shuffle);
    EXPECT_TRUE(std::filesystem::exists(open.SettingsFile()));
    DispatchCommand(IDM_SHUFFLE);
    EXPECT_EQ(Shuffle, before);
}

const std::vector<std::string> ExpectedShutdown = {
    "CancelUrlOpen", "StopYtdlpUpdate", "EpisodeDownloadManager::Shutdown", "StopTimers", "RemoveTrayIcon",
    "UnregisterGlobalHotkeys", "StopRecording", "SaveResumePosition",
    "SavePlaylistState", "SaveSettings", "SayIfSettingsUnsaved", "ClearVideoSearch", "DbClose", "SpeakQueuedAsLastWords",
    "VideoPlayer::Shutdown", "ShutdownAudioEngine", "ShutdownSpeechQueue", "Quit",
};

// True when a request reaches the speech queue: it is still taking requests.
bool SpeechQueueTakesRequests()
{
    bool notified = false;
    SetSpeechPendingNotifier([&notified] { notified = true; });
    Speak("after shut-down", true);
    SetSpeechPendingNotifier({});
    return notified;
}

// The close event and File > Exit run the same sequence once: the settings are written, the
// database is closed and the speech queue takes no more requests.
class ShutdownTest : public testing::TestWithParam<bool> {};

TEST_P(ShutdownTest, RunsEveryStepInOrderAndWritesTheSettings)
{
    std::vector<std::string> steps;
    SetShutdownObserver([&steps](const char* step) { steps.emplace_back(step); });
    OpenWindow open;
    ASSERT_NE(DbConnectionHandle(), nullptr);
    std::filesystem::remove(open.SettingsFile());
    if (GetParam())
        DispatchCommand(IDM_EXIT);
    else
        open.Window()->Close();
    EXPECT_TRUE(PumpUntil([] { return MainWindowHandle == nullptr; }));
    SetShutdownObserver({});
    EXPECT_EQ(steps, ExpectedShutdown);
    EXPECT_TRUE(std::filesystem::exists(open.SettingsFile()));
    EXPECT_EQ(DbConnectionHandle(), nullptr) << "the database is still open";
    EXPECT_FALSE(SpeechQueueTakesRequests());
}

INSTANTIATE_TEST_SUITE_P(CloseOrExit, ShutdownTest, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "FileExit" : "CloseEvent"; });

} // namespace

namespace {

// The submenu lists the recent files with access keys 1, 2, ...; choosing one plays it alone, and
// a number past the list does nothing.
TEST(RecentFilesMenu, ListsTheFilesAndOpensTheChosenOne)
{
    // The files do not exist: opening one alone shows its error box.
    ModalDismisser dismisser;
    OpenWindow open;
    RecentFileList = {L"/music/one.flac", L"/music/two\tCtrl+Q.ogg"};
    Playlist = {L"/else/a.mp3", L"/else/b.mp3"};
    RebuildRecentMenu(open.Window()->GetMenuBar());
    wxMenuItem* first = open.Window()->GetMenuBar()->FindItem(IDM_RECENT_FIRST);
    wxMenuItem* second = open.Window()->GetMenuBar()->FindItem(IDM_RECENT_FIRST + 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetItemLabel(), "&1 one.flac");
    EXPECT_EQ(second->GetAccel(), nullptr);
    EXPECT_EQ(open.Window()->GetMenuBar()->FindItem(0), nullptr);

    DispatchCommand(IDM_RECENT_LAST);
    EXPECT_EQ(Playlist.size(), 2u);
    DispatchCommand(IDM_RECENT_FIRST);
    EXPECT_EQ(Playlist, std::vector<std::wstring>{L"/music/one.flac"});

    RecentFileList.clear();
    RebuildRecentMenu(open.Window()->GetMenuBar());
    ASSERT_NE(open.Window()->GetMenuBar()->FindItem(0), nullptr);
    EXPECT_FALSE(open.Window()->GetMenuBar()->IsEnabled(0));
    Playlist.clear();
}

} // namespace

namespace {

// Workers post to the application, which hands the message to the window while it exists; after
// the window is gone the message is dropped.
TEST(WorkerMessages, ACommandPostedFromAnotherThreadReachesTheDispatcherOnlyWhileTheWindowExists)
{
    CommandRecorder recorder;
    auto open = std::make_unique<OpenWindow>();
    std::thread([] { PostMainWindowCommand(IDM_NEXT_TRACK, 1); }).join();
    EXPECT_TRUE(PumpUntil([&recorder] { return !recorder.seen.empty(); }));
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].id, IDM_NEXT_TRACK);

    open.reset();
    recorder.seen.clear();
    std::thread([] { PostMainWindowCommand(IDM_STOP); }).join();
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(recorder.seen.empty());
}

} // namespace

// The logic reaches the window only while it exists: a box shows, with its text, and is answered;
// once the window is gone the same call shows nothing and says there was no window.
TEST(MainWindowPort, ServesTheLogicOnlyWhileTheWindowExists)
{
    std::optional<OpenWindow> open;
    open.emplace();
    EXPECT_EQ(OwnerWindow(), static_cast<void*>(open->Window()));
    EXPECT_NE(VideoHostWindowId(), 0);
    {
        ModalDismisser dismisser;
        EXPECT_NE(ShowWindowMessageBox(L"Port box", L"Larkspindle", MessageBoxIcon::Information,
                      MessageBoxButtons::Ok),
            MessageBoxAnswer::NoWindow);
        ASSERT_FALSE(dismisser.Texts().empty());
        EXPECT_NE(dismisser.Texts().front().find("Port box"), std::string::npos);
    }
    open->CloseAndWait();
    open.reset();
    EXPECT_EQ(OwnerWindow(), nullptr);
    EXPECT_EQ(VideoHostWindowId(), 0);
    ModalDismisser dismisser;
    EXPECT_EQ(ShowWindowMessageBox(L"Late box", L"Larkspindle", MessageBoxIcon::Error, MessageBoxButtons::Ok),
        MessageBoxAnswer::NoWindow);
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(dismisser.Texts().empty());
}

namespace {

// Without the docs folder beside the program the readme command says what is missing. With it the
// readme opens in the program's own viewer, whatever the desktop's default for text is (here a
// stand-in that would note being started): the whole text, named for what it is and read from its
// top, so the first Down goes to the second line. One test, since both cases use the folder beside
// the test program.
TEST(CommandDispatch, TheReadmeOpensInTheProgramsOwnViewerOrSaysItIsMissing)
{
    const std::filesystem::path docs = std::filesystem::path(LARKSPINDLE_BINARY_DIR) / "tests" / "docs";
    std::filesystem::remove_all(docs);
    {
        TempFolder noViewer;
        ScopedEnvironment path("PATH", noViewer.Path().c_str());
        ModalDismisser dismisser;
        OpenWindow open;
        DispatchCommand(IDM_README);
        ASSERT_EQ(dismisser.Texts().size(), 1u);
        EXPECT_NE(dismisser.Texts()[0].find("Could not open readme.txt"), std::string::npos) << dismisser.Texts()[0];
    }

    std::filesystem::create_directories(docs);
    WriteFileBytes(docs / "readme.txt", "Keys\nSpace: play or pause \xC3\xA0 la fois\n");
    TempFolder bin;
    WriteFileBytes(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    ScopedEnvironment viewer("PATH", (bin.Path().string() + ":/usr/bin:/bin").c_str());
    OpenWindow open;
    std::string shown;
    TextViewState opened, down;
    DialogScript script;
    const auto view = [&] { return script.Dialog()->FindWindow(IDC_TEXT_VIEW); };
    script.WaitForDialog("Readme")
        .Then([&] {
            shown = dynamic_cast<wxTextCtrl*>(view())->GetValue().utf8_string();
            opened = ReadTextView(view());
        })
        .Keys({"Down"})
        .Then([&] { down = ReadTextView(view()); })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_README));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(shown, "Keys\nSpace: play or pause \xC3\xA0 la fois\n");
    EXPECT_EQ(opened.name, "Readme");
    EXPECT_EQ(opened.caret, 0);
    EXPECT_EQ(opened.selections, 0);
    EXPECT_EQ(down.caret, 5) << "the second line begins after \"Keys\\n\"";
    EXPECT_FALSE(std::filesystem::exists(bin / "opened"));
    std::filesystem::remove_all(docs);
}

} // namespace
