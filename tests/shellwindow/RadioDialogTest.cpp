// The Internet Radio dialog driven by the keyboard alone, as a screen-reader user drives it: a
// favourite moved and removed, a search in a directory of the test's own, the station found played
// from a local ICY server (heard, with its title spoken), added to the favourites, every focusable
// object named over AT-SPI, the favourites exported and a list imported through GTK's file
// choosers, and the favourites still there after a restart.
#include "DialogScript.h"
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/Translation.h"
#include "online/RadioHttp.h"
#include "platform/system/TextHelpers.h"
#include "playback/Playlist.h"
#include "resources/CommandIds.h"
#include "resources/RadioDialogLayout.h"
#include "shell/CommandDispatch.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/SpeechCapture.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <unistd.h>

#include <cmath>
#include <sstream>
#include <memory>

namespace {

// Every station directory is asked at the test's own server.
void PointRadioServicesAt(const std::string& base)
{
    RadioServices services;
    services.radioBrowser = services.tuneIn = services.iHeartRadio = base;
    SetRadioServices(services);
}

constexpr std::size_t MetaInterval = 4096;

// The MP3 cut in metadata intervals: "First Song" at first, "Test Song" from the fifth block on.
std::string IcyBody(const std::string& mp3)
{
    std::string body;
    for (std::size_t at = 0, block = 0; at + MetaInterval <= mp3.size(); at += MetaInterval, ++block) {
        body.append(mp3, at, MetaInterval);
        std::string text = block == 0 ? "StreamTitle='First Song';" : block == 4 ? "StreamTitle='Test Song';" : "";
        const std::size_t units = (text.size() + 15) / 16;
        text.resize(units * 16, '\0');
        body += static_cast<char>(units) + text;
    }
    return body;
}

wxWindow* Control(int id)
{
    return wxWindow::FindWindowById(id);
}

template <typename Kind>
Kind* ControlOf(int id)
{
    return dynamic_cast<Kind*>(Control(id));
}

bool Focused(int id)
{
    wxWindow* focus = wxWindow::FindFocus();
    return focus != nullptr && Control(id) != nullptr && (focus == Control(id) || focus->GetParent() == Control(id));
}

// GTK's file chooser while it is shown and has the focus.
GtkWidget* ActiveChooser()
{
    GtkWidget* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node != nullptr; node = node->next) {
        GtkWidget* widget = GTK_WIDGET(node->data);
        if (GTK_IS_FILE_CHOOSER_DIALOG(widget) && gtk_widget_get_visible(widget) && gtk_window_is_active(GTK_WINDOW(widget)))
            found = widget;
    }
    g_list_free(toplevels);
    return found;
}

// The chooser's focused field holds the text (typed keys may lag on a busy machine).
bool ChooserFieldHolds(const std::string& text)
{
    GtkWidget* chooser = ActiveChooser();
    GtkWidget* field = chooser == nullptr ? nullptr : gtk_window_get_focus(GTK_WINDOW(chooser));
    return field != nullptr && GTK_IS_ENTRY(field) && gtk_entry_get_text(GTK_ENTRY(field)) == text;
}

unsigned ListCount(int id)
{
    const auto* list = ControlOf<wxListBox>(id);
    return list == nullptr ? 0 : list->GetCount();
}

// One thing the user does: keys pressed once and then a wait for their effect, or keys pressed
// again until the condition holds (moving the focus with Tab), or an action started instead;
// without keys or action, only the wait.
struct Step {
    std::vector<std::string> keys;
    std::function<bool()> until;
    bool repeat = false;
    std::function<std::unique_ptr<ProgramProcess>()> action;
};

// Plays the steps from a timer while the modal dialog runs; a step that does not come true in
// time ends the script and closes the dialog, so a failing test ends.
class KeyScript {
public:
    KeyScript(std::vector<Step> steps, const TempFolder& folder) : steps_(std::move(steps)), output_(folder / "keys.txt")
    {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        timer_.Start(100);
    }
    // The index of the step that failed, or -1.
    int Failed() const { return failed_; }
    bool Finished() const { return next_ >= steps_.size(); }

private:
    void Tick()
    {
        if (failed_ >= 0) {
            CloseEverything();
            return;
        }
        if (Finished() || (running_ && running_->Running()))
            return;
        Step& step = steps_[next_];
        if (started_ && step.until()) {
            Advance();
            return;
        }
        if (!started_ || (step.repeat && tries_ < 20)) {
            if (step.action)
                running_ = step.action();
            else if (!step.keys.empty())
                running_ = Press(step.keys);
            started_ = true;
            ++tries_;
        } else if (++waits_ > 300) {
            failed_ = static_cast<int>(next_);
        }
    }

    // A chooser first, then the radio dialog under it.
    static void CloseEverything()
    {
        if (GtkWidget* chooser = ActiveChooser())
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
        else if (auto* dialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(Control(IDC_RADIO_TABS))); dialog && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    }

    void Advance()
    {
        ++next_;
        started_ = false;
        tries_ = waits_ = 0;
    }

    std::unique_ptr<ProgramProcess> Press(std::vector<std::string> keys) const
    {
        keys.insert(keys.begin(), "/usr/bin/xdotool");
        return std::make_unique<ProgramProcess>(keys, output_, std::vector<std::string>{});
    }

    std::vector<Step> steps_;
    std::filesystem::path output_;
    wxTimer timer_;
    std::size_t next_ = 0;
    bool started_ = false;
    int tries_ = 0;
    int waits_ = 0;
    int failed_ = -1;
    std::unique_ptr<ProgramProcess> running_;
};

std::vector<std::wstring> StoredStationNames()
{
    std::vector<std::wstring> names;
    for (const RadioFavorite& favorite : DbLoadRadioFavorites())
        names.push_back(favorite.name);
    return names;
}

// The AT-SPI objects that take the focus but have no name, from tests/support/accessible_tree.py.
std::string UnnamedFocusable(const std::string& tree)
{
    std::string unnamed;
    std::istringstream lines(tree);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(field);
        if (fields.size() >= 3 && fields[2] == "1" && (fields.size() < 4 || fields[3].empty()))
            unnamed += fields[1] + "; ";
    }
    return unnamed;
}

} // namespace

TEST(RadioDialog, SearchPlayAndKeepFavoritesFromTheKeyboard)
{
    TempFolder folder;
    const auto mp3 = folder / "station.mp3";
    RunOrFail({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=40", "-c:a",
        "libmp3lame", "-b:a", "64k", "-write_xing", "0", "-id3v2_version", "0", mp3.string()});
    HttpServerReply stream{200, "Content-Type: audio/mpeg\r\nicy-name: Test Radio\r\nicy-metaint: " + std::to_string(MetaInterval) + "\r\n",
        IcyBody(ReadFileBytes(mp3))};
    stream.endless = true;
    std::string base;
    LocalHttpServer server([&](const std::string& target, const std::string&) -> HttpServerReply {
        if (target == "/json/stations/search?limit=100&hidebroken=true&name=jazz")
            return {200, "", R"([{"name":"Jazz FM","url_resolved":")" + base + R"(/radio","country":"France","bitrate":64}])"};
        if (target == "/radio")
            return stream;
        return {404, "", "[]"};
    });
    base = server.Base();
    PointRadioServicesAt(base);

    SpeechCapture speech;
    ASSERT_EQ(speech.StartError(), "");
    speech.Release();
    DiskAudio audio(folder);
    const std::wstring database = (folder / "library.db").wstring();
    OpenWindow window([&] {
        DbClose();
        ASSERT_TRUE(DbOpen(database));
        ASSERT_GE(DbAddRadioFavorite(L"Alpha", L"http://127.0.0.1:1/alpha"), 0);
        ASSERT_GE(DbAddRadioFavorite(L"Bravo", L"http://127.0.0.1:1/bravo"), 0);
        AnnounceTrackChanges = true;
    });

    std::string tree;
    const auto dump = folder / "tree.txt";
    const std::string exported = (folder / "exported.m3u").string();
    const std::string imported = (folder / "theirs.pls").string();
    WriteFileBytes(imported, "[playlist]\nFile1=http://127.0.0.1:1/imported\nTitle1=Imported\nFile2=rtmp://x/\n");
    KeyScript script({
        {{}, [] { return Focused(IDC_RADIO_FAVORITES) && ListCount(IDC_RADIO_FAVORITES) == 2; }},
        {{"key", "ctrl+Down"}, [] { return Focused(IDC_RADIO_FAVORITES) && StoredStationNames() == std::vector<std::wstring>{L"Bravo", L"Alpha"}; }},
        {{"key", "Delete"}, [] { return ListCount(IDC_RADIO_FAVORITES) == 1; }},
        {{"key", "Tab"}, [] { return Focused(IDC_RADIO_TABS); }, true},
        {{"key", "Right"}, [] { return ControlOf<wxNotebook>(IDC_RADIO_TABS)->GetSelection() == 1; }},
        {{"key", "Tab"}, [] { return Focused(IDC_RADIO_SEARCH_WORDS); }, true},
        {{"type", "jazz"}, [] { return ControlOf<wxTextCtrl>(IDC_RADIO_SEARCH_WORDS)->GetValue() == "jazz"; }},
        {{"key", "Return"}, [] { return ListCount(IDC_RADIO_RESULTS) == 1 && Focused(IDC_RADIO_RESULTS); }},
        {{"key", "Return"}, [&] { return Playlist.size() == 1 && Playlist[0] == Utf8ToWide(base + "/radio"); }},
        {{"key", "alt+f"}, [] { return ListCount(IDC_RADIO_FAVORITES) == 2; }},
        {{}, [] { return true; }, false, [&] {
             return std::make_unique<ProgramProcess>(std::vector<std::string>{"/usr/bin/python3",
                 LARKSPINDLE_SOURCE_DIR "/tests/support/accessible_tree.py", std::to_string(getpid())}, dump,
                 std::vector<std::string>{});
         }},
        // Back on the Favorites tab: export the two favourites, then import a list of the user's.
        {{"key", "Tab"}, [] { return Focused(IDC_RADIO_TABS); }, true},
        {{"key", "Left"}, [] { return ControlOf<wxNotebook>(IDC_RADIO_TABS)->GetSelection() == 0; }},
        {{"key", "alt+e"}, [] { return ActiveChooser() != nullptr; }},
        // GTK selects the suggested name without its extension; the whole field is replaced.
        {{"key", "ctrl+a"}, [] { return true; }},
        {{"type", "--delay", "0", "exported.m3u"}, [] { return ChooserFieldHolds("exported.m3u"); }},
        {{"key", "Return"}, [&] { return ActiveChooser() == nullptr && std::filesystem::exists(exported); }},
        {{"key", "alt+i"}, [] { return ActiveChooser() != nullptr; }},
        {{"type", "--delay", "0", imported}, [&] { return ChooserFieldHolds(imported); }},
        {{"key", "Return"}, [] { return ActiveChooser() == nullptr && ListCount(IDC_RADIO_FAVORITES) == 3; }},
        {{"key", "Escape"}, [] { return Control(IDC_RADIO_TABS) == nullptr; }},
    }, folder);
    // The save chooser starts in the working folder, where the typed name then lands: a whole
    // path typed into its name field races its completion.
    const std::filesystem::path workingFolder = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    ASSERT_TRUE(DispatchCommand(IDM_RADIO));
    std::filesystem::current_path(workingFolder);
    EXPECT_EQ(script.Failed(), -1) << "step " << script.Failed() << " did not happen";
    tree = ReadFileBytes(dump);
    EXPECT_NE(tree.find("Internet Radio"), std::string::npos) << tree;
    EXPECT_EQ(UnnamedFocusable(tree), "") << tree;

    // The station plays: its title is spoken and its tone reaches the output.
    EXPECT_TRUE(PumpUntil([&] {
        for (const std::string& line : speech.Lines())
            if (line.find("Test Song") != std::string::npos)
                return true;
        return false;
    }, std::chrono::seconds(30)));
    const std::vector<float> samples = audio.Samples();
    float peak = 0;
    for (const float sample : samples)
        peak = std::max(peak, std::fabs(sample));
    EXPECT_GT(peak, 0.1f) << samples.size() << " samples";

    window.CloseAndWait();
    ASSERT_TRUE(DbOpen(database));
    EXPECT_EQ(StoredStationNames(), (std::vector<std::wstring>{L"Bravo", L"Jazz FM", L"Imported"}));
    EXPECT_EQ(ReadFileBytes(exported), "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,Bravo\r\nhttp://127.0.0.1:1/bravo\r\n#EXTINF:-1,Jazz FM\r\n"
        + base + "/radio\r\n");
    bool skippedSpoken = false;
    for (const std::string& line : speech.Lines())
        skippedSpoken = skippedSpoken || line == "say Imported 1 station, 1 entry skipped";
    EXPECT_TRUE(skippedSpoken);
    DbClose();
    SetRadioServices(RadioServices());
}

// In French the first country reads "(Tous)" and, as "(Any)" does, searches every country.
TEST(RadioDialog, InFrenchTheAnyCountryItemIsFrenchAndSearchesEveryCountry)
{
    LocalHttpServer server([](const std::string& target, const std::string&) -> HttpServerReply {
        if (target == "/json/stations/search?limit=100&hidebroken=true&name=jazz")
            return {200, "", R"([{"name":"Jazz FM","url_resolved":"http://127.0.0.1:1/radio","country":"France"}])"};
        return {404, "", "[]"};
    });
    PointRadioServicesAt(server.Base());
    RegisterTranslations();
    SetLanguage("fr");
    OpenWindow window;
    std::string anyCountry;
    DialogScript script;
    script.WaitForDialog("Radio Internet")
        .Then([&] {
            ControlOf<wxNotebook>(IDC_RADIO_TABS)->SetSelection(1);
            anyCountry = ControlOf<wxComboBox>(IDC_RADIO_COUNTRY)->GetValue().utf8_string();
            Control(IDC_RADIO_SEARCH_WORDS)->SetFocus();
        })
        .Type("jazz")
        .WaitUntil(HoldsOrRetype([] { return ControlOf<wxTextCtrl>(IDC_RADIO_SEARCH_WORDS)->GetValue().utf8_string(); }, "jazz"))
        .Keys({"Return"})
        .WaitUntil([] { return ControlOf<wxListBox>(IDC_RADIO_RESULTS)->GetCount() == 1; })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_RADIO));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(anyCountry, "(Tous)");
    window.CloseAndWait();
    SetLanguage("en");
    SetRadioServices(RadioServices());
}

// Directory and playlist servers that hold their answer: the dialog keeps answering keys while
// it waits, "Searching" and "Loading" are heard at once, Escape ends the wait with the dialog
// still open, and nothing of the ended request is listed or played.
TEST(RadioDialog, HeldAnswersLeaveTheDialogAnsweringAndEscapeEndsThem)
{
    // Nothing an earlier test left in the playlist is played at the window's start.
    Playlist.clear();
    CurrentTrackIndex = -1;
    std::atomic<int> held{0};
    std::string base;
    LocalHttpServer server([&](const std::string& target, const std::string&) -> HttpServerReply {
        if (target == "/json/stations/search?limit=100&hidebroken=true&name=slow" || target == "/held.pls") {
            ++held;
            HttpServerReply reply;
            reply.silent = true;
            return reply;
        }
        if (target == "/json/stations/search?limit=100&hidebroken=true&name=fast")
            return {200, "", R"([{"name":"Held FM","url_resolved":")" + base + R"(/held.pls"}])"};
        return {404, "", "[]"};
    });
    base = server.Base();
    PointRadioServicesAt(base);
    SpeechCapture speech;
    ASSERT_EQ(speech.StartError(), "");
    speech.Release();
    TempFolder folder;
    OpenWindow window([&] {
        DbClose();
        ASSERT_TRUE(DbOpen((folder / "library.db").wstring()));
    });
    const auto heard = [&](const std::string& text) {
        int times = 0;
        for (const std::string& line : speech.Lines())
            times += line.rfind("say ", 0) == 0 && line.find(text) != std::string::npos ? 1 : 0;
        return times;
    };
    const auto words = [] { return ControlOf<wxTextCtrl>(IDC_RADIO_SEARCH_WORDS)->GetValue(); };
    KeyScript script({
        {{}, [] { return Focused(IDC_RADIO_FAVORITES); }},
        {{"key", "Tab"}, [] { return Focused(IDC_RADIO_TABS); }, true},
        {{"key", "Right"}, [] { return ControlOf<wxNotebook>(IDC_RADIO_TABS)->GetSelection() == 1; }},
        {{"key", "Tab"}, [] { return Focused(IDC_RADIO_SEARCH_WORDS); }, true},
        {{"type", "slow"}, [&] { return words() == "slow"; }},
        {{"key", "Return"}, [&] { return held == 1 && heard("Searching") == 1; }},
        // Before the directory answers: a key is answered, and the search has not ended.
        {{"key", "Tab"}, [&] { return Focused(IDC_RADIO_SEARCH) && heard("No stations found") == 0; }},
        {{"key", "Escape"}, [&] { return heard("Cancelled") == 1 && Control(IDC_RADIO_TABS) != nullptr; }},
        {{"key", "shift+Tab"}, [] { return Focused(IDC_RADIO_SEARCH_WORDS); }},
        {{"key", "ctrl+a"}, [] { return true; }},
        {{"type", "fast"}, [&] { return words() == "fast"; }},
        {{"key", "Return"}, [] { return ListCount(IDC_RADIO_RESULTS) == 1 && Focused(IDC_RADIO_RESULTS); }},
        {{"key", "Return"}, [&] { return held == 2 && heard("Loading") == 1; }},
        {{"key", "Down"}, [&] { return Focused(IDC_RADIO_RESULTS) && heard("Could not get stream URL") == 0; }},
        {{"key", "Escape"}, [&] { return heard("Cancelled") == 2 && Control(IDC_RADIO_TABS) != nullptr; }},
        {{"key", "Escape"}, [] { return Control(IDC_RADIO_TABS) == nullptr; }},
    }, folder);
    ASSERT_TRUE(DispatchCommand(IDM_RADIO));
    EXPECT_EQ(script.Failed(), -1) << "step " << script.Failed() << " did not happen";
    EXPECT_TRUE(Playlist.empty()) << "the held playlist never played";
    EXPECT_EQ(heard("No stations found"), 0);
    window.CloseAndWait();
    DbClose();
    SetRadioServices(RadioServices());
}
