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
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "playback/Transport.h"
#include "resources/CommandIds.h"
#include "resources/RadioDialogLayout.h"
#include "shell/CommandDispatch.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/PulseCapture.h"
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

#include <algorithm>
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

// The MP3 cut in metadata intervals: the first title at first, the later one from the fifth block
// on.
std::string IcyBody(const std::string& mp3, const std::string& first = "First Song", const std::string& later = "Test Song")
{
    std::string body;
    for (std::size_t at = 0, block = 0; at + MetaInterval <= mp3.size(); at += MetaInterval, ++block) {
        body.append(mp3, at, MetaInterval);
        std::string text = block == 0 ? "StreamTitle='" + first + "';" : block == 4 ? "StreamTitle='" + later + "';" : "";
        const std::size_t units = (text.size() + 15) / 16;
        text.resize(units * 16, '\0');
        body += static_cast<char>(units) + text;
    }
    return body;
}

// A tone of the given length as the station's MP3.
std::string StationMp3(const TempFolder& folder, int seconds)
{
    const auto mp3 = folder / "station.mp3";
    RunOrFail({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "sine=frequency=440:duration=" + std::to_string(seconds), "-c:a", "libmp3lame", "-b:a", "64k", "-write_xing", "0",
        "-id3v2_version", "0", mp3.string()});
    return ReadFileBytes(mp3);
}

HttpServerReply IcyStream(const std::string& icyName, std::string body)
{
    HttpServerReply stream{200, "Content-Type: audio/mpeg\r\nicy-name: " + icyName + "\r\nicy-metaint: "
        + std::to_string(MetaInterval) + "\r\n", std::move(body)};
    stream.endless = true;
    return stream;
}

// Every station directory is a server of the test's own, which finds one station for "jazz"
// (its name as JSON text, in France at 64 kbps) and plays the stream at its /radio.
class JazzStation {
public:
    JazzStation(std::string jsonName, HttpServerReply stream)
        : jsonName_(std::move(jsonName)), stream_(std::move(stream)),
          server_([this](const std::string& target, const std::string&) { return Answer(target); })
    {
        PointRadioServicesAt(server_.Base());
    }
    ~JazzStation() { SetRadioServices(RadioServices()); }
    std::string Url() const { return server_.Base() + "/radio"; }

private:
    HttpServerReply Answer(const std::string& target) const
    {
        if (target == "/json/stations/search?limit=100&hidebroken=true&name=jazz")
            return {200, "", R"([{"name":")" + jsonName_ + R"(","url_resolved":")" + Url()
                + R"(","country":"France","bitrate":64}])"};
        if (target == "/radio")
            return stream_;
        return {404, "", "[]"};
    }

    const std::string jsonName_;
    const HttpServerReply stream_;
    LocalHttpServer server_;
};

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
    const JazzStation station("Jazz FM", IcyStream("Test Radio", IcyBody(StationMp3(folder, 40))));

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
        {{"key", "Return"}, [&] { return Playlist.size() == 1 && Playlist[0] == Utf8ToWide(station.Url()); }},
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
        + station.Url() + "\r\n");
    bool skippedSpoken = false;
    for (const std::string& line : speech.Lines())
        skippedSpoken = skippedSpoken || line == "say Imported 1 station, 1 entry skipped";
    EXPECT_TRUE(skippedSpoken);
    DbClose();
}

bool HasControlCharacter(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// A broken or hostile station: control characters (SOH, ESC, BEL, a line feed) in its directory
// name, its ICY name and its stream titles. The list, the caption, the speech and the song history
// get the texts without them, a line feed as a space.
TEST(RadioDialog, ControlCharactersOfAStationReachNeitherListNorCaptionNorSpeech)
{
    TempFolder folder;
    const JazzStation station(R"(Jazz\u0001 FM\u001b\u0007\nLive)", IcyStream("Test\x01 Radio\x07",
        IcyBody(StationMp3(folder, 40), "Opening\x01\x07", "\x01" "Ann\x1b Example - Red\x07 Song\nLive")));
    SpeechCapture speech;
    ASSERT_EQ(speech.StartError(), "");
    speech.Release();
    OpenWindow window([&] {
        DbClose();
        ASSERT_TRUE(DbOpen((folder / "library.db").wstring()));
        AnnounceTrackChanges = true;
        ShowTitleInWindow = true;
    });
    const auto resultLine = [] {
        const auto* list = ControlOf<wxListBox>(IDC_RADIO_RESULTS);
        return list != nullptr && list->GetCount() == 1 ? list->GetString(0).utf8_string() : std::string();
    };
    std::string listed;
    KeyScript script({
        {{}, [] { return Focused(IDC_RADIO_FAVORITES); }},
        {{"key", "Tab"}, [] { return Focused(IDC_RADIO_TABS); }, true},
        {{"key", "Right"}, [] { return ControlOf<wxNotebook>(IDC_RADIO_TABS)->GetSelection() == 1; }},
        {{"key", "Tab"}, [] { return Focused(IDC_RADIO_SEARCH_WORDS); }, true},
        {{"type", "jazz"}, [] { return ControlOf<wxTextCtrl>(IDC_RADIO_SEARCH_WORDS)->GetValue() == "jazz"; }},
        {{"key", "Return"}, [&] { listed = resultLine(); return !listed.empty() && Focused(IDC_RADIO_RESULTS); }},
        {{"key", "Return"}, [&] { return Playlist.size() == 1 && Playlist[0] == Utf8ToWide(station.Url()); }},
        {{"key", "Escape"}, [] { return Control(IDC_RADIO_TABS) == nullptr; }},
    }, folder);
    ASSERT_TRUE(DispatchCommand(IDM_RADIO));
    EXPECT_EQ(script.Failed(), -1) << "step " << script.Failed() << " did not happen";
    EXPECT_EQ(listed, "Jazz FM Live (France) [64k]");

    const std::string title = "Ann Example - Red Song Live";
    // Titles that come together are spoken together.
    const auto said = [&](const std::string& text) {
        const std::vector<std::string> lines = speech.Lines();
        return std::any_of(lines.begin(), lines.end(),
            [&](const std::string& line) { return line.starts_with("say ") && line.find(text) != std::string::npos; });
    };
    const auto heard = [&] {
        std::string lines;
        for (const std::string& line : speech.Lines())
            lines += line + "\n";
        return lines;
    };
    EXPECT_TRUE(PumpUntil([&] { return said(title); }, std::chrono::seconds(30))) << heard();
    EXPECT_TRUE(PumpUntil([&] { return window.Window()->GetTitle().utf8_string() == "Larkspindle - " + title; }))
        << window.Window()->GetTitle();
    ASSERT_TRUE(DispatchCommand(IDM_SPEAK_ARTIST + 1)); // the album, else the station
    EXPECT_TRUE(PumpUntil([&] { return said("Station: Test Radio"); })) << heard();
    // The stream comes round again with its first title, in whatever order the player reads it.
    const std::vector<SongHistoryEntry> history = DbLoadSongHistory();
    EXPECT_TRUE(std::any_of(history.begin(), history.end(), [&](const SongHistoryEntry& e) { return e.title == Utf8ToWide(title); }));
    for (const SongHistoryEntry& entry : history)
        EXPECT_TRUE(entry.title == Utf8ToWide(title) || entry.title == L"Opening") << WideToUtf8(entry.title);
    for (const std::string& line : speech.Lines())
        EXPECT_FALSE(HasControlCharacter(line)) << line;
    window.CloseAndWait();
    DbClose();
    Playlist.clear();
    CurrentTrackIndex = -1;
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

// With no network (nothing listens where the directory should be), a search says in French that
// the directory cannot be reached, and not that nothing matched.
TEST(RadioDialog, InFrenchASearchWithNoNetworkSaysTheDirectoryCannotBeReached)
{
    PointRadioServicesAt("http://127.0.0.1:1");
    RegisterTranslations();
    SetLanguage("fr");
    SpeechCapture speech;
    ASSERT_EQ(speech.StartError(), "");
    speech.Release();
    const auto said = [&](const std::string& text) {
        for (const std::string& line : speech.Lines()) {
            if (line.rfind("say ", 0) == 0 && line.find(text) != std::string::npos)
                return true;
        }
        return false;
    };
    // Nothing listens at the port: the reason is said in French too.
    const std::string unreachable = "Impossible de joindre l'annuaire des stations : Le serveur a refus\u00e9 la connexion.";
    OpenWindow window;
    DialogScript script;
    script.WaitForDialog("Radio Internet")
        .Then([] {
            ControlOf<wxNotebook>(IDC_RADIO_TABS)->SetSelection(1);
            Control(IDC_RADIO_SEARCH_WORDS)->SetFocus();
        })
        .Type("jazz")
        .WaitUntil(HoldsOrRetype([] { return ControlOf<wxTextCtrl>(IDC_RADIO_SEARCH_WORDS)->GetValue().utf8_string(); }, "jazz"))
        .Keys({"Return"})
        .WaitUntil([&] { return said(unreachable); })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_RADIO));
    EXPECT_TRUE(script.Finished()) << unreachable;
    EXPECT_FALSE(said(TranslateUtf8("No stations found")));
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

// A station that streams HLS (a master playlist naming a media playlist of four-second segments,
// all at absolute addresses, as the segmenter writes them): the player gets the master playlist
// itself and plays the whole stream, heard at a null sink, not one segment of it.
TEST(RadioDialog, AnHlsStationPlaysOnPastItsFirstSegment)
{
    Playlist.clear();
    CurrentTrackIndex = -1;
    TempFolder folder;
    const std::filesystem::path hls = folder / "hls";
    std::filesystem::create_directories(hls);
    std::string base;
    LocalHttpServer server([&](const std::string& target, const std::string&) -> HttpServerReply {
        if (target == "/json/stations/search?limit=100&hidebroken=true&name=hls")
            return {200, "", R"([{"name":"HLS FM","url_resolved":")" + base + R"(/hls/master.m3u8"}])"};
        const std::string name = target.substr(std::min(target.size(), std::string("/hls/").size()));
        if (target.rfind("/hls/", 0) != 0 || name.find('/') != std::string::npos || !std::filesystem::exists(hls / name))
            return {404, "", ""};
        const bool playlist = name.ends_with(".m3u8");
        return {200, playlist ? "Content-Type: application/vnd.apple.mpegurl\r\n" : "Content-Type: video/mp2t\r\n",
            ReadFileBytes(hls / name)};
    });
    base = server.Base();
    RunOrFail({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=40", "-c:a",
        "aac", "-b:a", "64k", "-f", "hls", "-hls_time", "4", "-hls_list_size", "0", "-hls_playlist_type", "vod",
        "-hls_base_url", base + "/hls/", "-hls_segment_filename", (hls / "seg%03d.ts").string(), (hls / "media.m3u8").string()});
    WriteFileBytes(hls / "master.m3u8",
        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=70000,CODECS=\"mp4a.40.2\"\n" + base + "/hls/media.m3u8\n");
    PointRadioServicesAt(base);

    PulseCapture pulse;
    ASSERT_EQ(pulse.StartError(), "");
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "pulseaudio");
    OpenWindow window([&] {
        DbClose();
        ASSERT_TRUE(DbOpen((folder / "library.db").wstring()));
    });
    ASSERT_EQ(pulse.StartRecording(), "");
    KeyScript script({
        {{}, [] { return Focused(IDC_RADIO_FAVORITES); }},
        {{"key", "Tab"}, [] { return Focused(IDC_RADIO_TABS); }, true},
        {{"key", "Right"}, [] { return ControlOf<wxNotebook>(IDC_RADIO_TABS)->GetSelection() == 1; }},
        {{"key", "Tab"}, [] { return Focused(IDC_RADIO_SEARCH_WORDS); }, true},
        {{"type", "hls"}, [] { return ControlOf<wxTextCtrl>(IDC_RADIO_SEARCH_WORDS)->GetValue() == "hls"; }},
        {{"key", "Return"}, [] { return ListCount(IDC_RADIO_RESULTS) == 1 && Focused(IDC_RADIO_RESULTS); }},
        {{"key", "Return"}, [&] { return Playlist.size() == 1; }},
        {{"key", "Escape"}, [] { return Control(IDC_RADIO_TABS) == nullptr; }},
    }, folder);
    ASSERT_TRUE(DispatchCommand(IDM_RADIO));
    EXPECT_EQ(script.Failed(), -1) << "step " << script.Failed() << " did not happen";
    EXPECT_EQ(Playlist, std::vector<std::wstring>{Utf8ToWide(base + "/hls/master.m3u8")}) << "the master playlist itself";

    // A little past 30 s, for what the sound server still holds.
    EXPECT_TRUE(PumpUntil([] { return GetPlaybackPosition() >= 32; }, std::chrono::seconds(60)))
        << "played to " << GetPlaybackPosition() << " s";
    const std::vector<float> heard = pulse.StopRecording();
    EXPECT_GE(SoundingSeconds(heard, 0.02f), 30.0);
    EXPECT_LT(LongestSilentRun(heard, 0.02f), static_cast<std::size_t>(PulseCapture::Rate)) << "no second of silence inside";
    StopPlayback();
    window.CloseAndWait();
    DbClose();
    SetRadioServices(RadioServices());
}
