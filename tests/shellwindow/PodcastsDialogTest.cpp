// The Podcasts dialog driven by the keyboard alone, against a feed server and a podcast directory
// of the test's own on 127.0.0.1: a feed added by its address and one found in the directory,
// every focusable object named over AT-SPI, a subscription moved, a feed's episodes loaded, two
// of them picked and played (heard), one downloaded and played from disk, the subscriptions
// exported and a list imported through GTK's file choosers, and all of it kept after a restart.
#include "DialogScript.h"
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/Translation.h"
#include "online/PodcastSearch.h"
#include "platform/system/ListCaret.h"
#include "platform/system/TextHelpers.h"
#include "playback/PlayTrack.h"
#include "playback/Playlist.h"
#include "playback/Transport.h"
#include "resources/CommandIds.h"
#include "resources/PodcastsDialogLayout.h"
#include "shell/CommandDispatch.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/MountRights.h"
#include "tests/support/PrivateDisk.h"
#include "tests/support/RunProcess.h"
#include "tests/support/SpeechCapture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/mount.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Encodes a 20-second sine of the given frequency as 64 kbps MP3 with ffmpeg's lavfi source. The
// bytes are returned, and the server serves them as one.mp3 and two.mp3. A downloaded file is
// compared against these same bytes.
std::string Tone(const TempFolder& folder, const std::string& name, int frequency)
{
    const fs::path file = folder / name;
    RunOrFail({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "sine=frequency=" + std::to_string(frequency) + ":duration=20", "-c:a", "libmp3lame", "-b:a", "64k", file.string()});
    return ReadFileBytes(file);
}

std::string Feed(const std::string& title, const std::string& items)
{
    // The title and items are put into the RSS text as given, with no escaping. Callers therefore
    // pass text that is already escaped, as the "&lt;p&gt;" description of Alpha Cast shows.
    return R"(<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel><title>)" + title + "</title>" + items
        + "</channel></rss>";
}

std::string Item(const std::string& title, const std::string& url, const std::string& description)
{
    // Every item has the same publication date, 2 January 2006, which the French test finds as
    // "(02 janv. 2006)" in the episode's row. The enclosure is typed audio/mpeg.
    return "<item><title>" + title + "</title><description>" + description + "</description><pubDate>Mon, 02 Jan 2006 "
        "15:04:05 GMT</pubDate><enclosure url=\"" + url + "\" type=\"audio/mpeg\"/></item>";
}

// Names come in the order DbLoadPodcastSubscriptions returns them. The tests compare that order
// after adding, moving and importing subscriptions.
std::vector<std::wstring> StoredPodcastNames()
{
    std::vector<std::wstring> names;
    for (const PodcastSubscription& subscription : DbLoadPodcastSubscriptions())
        names.push_back(subscription.name);
    return names;
}

// Gives the largest absolute sample from index from to the end. If from is at or past the end it
// gives 0, so a count taken earlier limits the check to what was played since.
float Peak(const std::vector<float>& samples, std::size_t from)
{
    float peak = 0;
    for (std::size_t i = from; i < samples.size(); ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

// SetUp points the podcast directory at the test's own server, so a search reaches Answer.
// TearDown first lets any held title request finish, then restores the default services and clears
// the shared playlist.
class PodcastsDialogWindow : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterTranslations();
        SetLanguage("en");
        // Speech must be captured from the start, since most checks are about what the listener
        // hears.
        ASSERT_EQ(speech_.StartError(), "");
        speech_.Release();
        PodcastServices services;
        services.directory = server_.Base();
        SetPodcastServices(services);
    }

    void TearDown() override
    {
        AnswerTitle(); // a handler still waiting would hold the server at its end
        SetPodcastServices(PodcastServices());
        Playlist.clear();
        CurrentTrackIndex = -1;
    }

    // Requests are routed by their exact target, query included. Any other target gets a 404 with
    // the body "missing".
    HttpServerReply Answer(const std::string& target)
    {
        const std::string base = server_.Base();
        if (target == "/alpha.xml")
            return {200, "Content-Type: application/rss+xml\r\n",
                Feed("Alpha Cast", Item("Episode One", base + "/one.mp3", "&lt;p&gt;First &amp;amp; best&lt;/p&gt;")
                        + Item("Episode Two", base + "/two.mp3", "Second of two"))};
        if (target == "/held.xml") {
            // The count lets a test wait until the fetch has reached the server. The silent reply
            // then leaves the request with no answer.
            ++held_;
            HttpServerReply reply;
            reply.silent = true;
            return reply;
        }
        if (target == "/titled-later.xml") {
            // The handler blocks on the condition variable until AnswerTitle sets titleAnswered_.
            // The predicate form also returns at once if the release came before the wait began.
            ++titleAsked_;
            std::unique_lock<std::mutex> guard(titleLock_);
            titleReleased_.wait(guard, [this] { return titleAnswered_; });
            return {200, "", Feed("Later Cast", Item("L1", base + "/one.mp3", ""))};
        }
        if (target == "/damaged.xml") {
            std::string items;
            for (const char* title : {"One", "Two", "Three", "Four", "Five"})
                items += Item(title, base + "/one.mp3", title == std::string("Two") ? "a<br>b" : "");
            return {200, "", Feed("Damaged Cast", items)};
        }
        if (target == "/big.xml")
            return {200, "Content-Type: application/rss+xml\r\n", BigFeed()};
        if (target == "/zulu.xml")
            return {200, "", Feed("Zulu Cast", Item("Z1", base + "/one.mp3", ""))};
        // Only the exact query "term=news&media=podcast&limit=25" matches. Its single result
        // points back at this server's zulu.xml, so subscribing to it fetches "Zulu Cast".
        if (target == "/search?term=news&media=podcast&limit=25")
            return {200, "Content-Type: application/json\r\n",
                R"({"resultCount":1,"results":[{"collectionName":"Zulu Cast","artistName":"Zed","feedUrl":")" + base
                    + R"(/zulu.xml"}]})"};
        if (target == "/one.mp3")
            return {200, "Content-Type: audio/mpeg\r\n", one_};
        if (target == "/two.mp3")
            return {200, "Content-Type: audio/mpeg\r\n", two_};
        return {404, "", "missing"};
    }

    // A feed of a daily news show after many years: 50,000 episodes, numbered from 1.
    static const std::string& BigFeed()
    {
        static const std::string feed = [] {
            std::string items;
            for (int i = 1; i <= BigFeedEpisodes; ++i)
                items += "<item><title>News " + std::to_string(i) + "</title><description>Day " + std::to_string(i)
                    + "</description><enclosure url=\"http://127.0.0.1:1/" + std::to_string(i) + ".mp3\"/></item>";
            return Feed("Daily News", items);
        }();
        return feed;
    }
    static constexpr int BigFeedEpisodes = 50000;

    template <typename Kind>
    static Kind* ControlOf(DialogScript& script, int id)
    {
        // Gives null when no dialog is open, when the id is not found, or when the window is of
        // another kind, since dynamic_cast gives null for a wrong type.
        return script.Dialog() == nullptr ? nullptr : dynamic_cast<Kind*>(script.Dialog()->FindWindow(id));
    }

    static unsigned Rows(DialogScript& script, int id)
    {
        const auto* list = ControlOf<wxListBox>(script, id);
        // A missing list counts as 0 rows, so a wait that starts before the dialog is built just
        // stays false.
        return list == nullptr ? 0 : list->GetCount();
    }

    static bool Focused(DialogScript& script, int id)
    {
        wxWindow* focus = wxWindow::FindFocus();
        wxWindow* control = script.Dialog() == nullptr ? nullptr : script.Dialog()->FindWindow(id);
        // Focus on a direct child window of the control also counts as the control being focused.
        return focus != nullptr && control != nullptr && (focus == control || focus->GetParent() == control);
    }

    static std::wstring Description(DialogScript& script)
    {
        const auto* box = ControlOf<wxTextCtrl>(script, IDC_PODCAST_DESCRIPTION);
        return box == nullptr ? L"" : box->GetValue().ToStdWstring();
    }

    // Texts queued together reach the speech service as one, joined by ", ".
    bool Spoken(const std::string& text) const
    {
        // A line counts only if it starts with "say "; rfind from position 0 tests that prefix.
        // The text is matched anywhere in the line because joined texts arrive as one line.
        const std::vector<std::string> lines = speech_.Lines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.rfind("say ", 0) == 0 && line.find(text) != std::string::npos;
        });
    }

    int SpokenTimes(const std::string& text) const
    {
        int times = 0;
        // Lines are counted, not occurrences: a line holding the text twice adds 1.
        for (const std::string& line : speech_.Lines())
            times += line.rfind("say ", 0) == 0 && line.find(text) != std::string::npos ? 1 : 0;
        return times;
    }

    // Lets the feed whose title an import fetches answer.
    void AnswerTitle()
    {
        {
            // The flag is set under the lock that the handler waits on, so a waiter between its
            // check and its sleep cannot miss it. TearDown also calls this, and calling it twice
            // has no further effect.
            std::lock_guard<std::mutex> guard(titleLock_);
            titleAnswered_ = true;
        }
        titleReleased_.notify_all();
    }

    std::atomic<int> held_{0}; // requests for the feed the server never answers
    // Counts requests for titled-later.xml. It is atomic because the server's handler increments
    // it while the test's waits read it.
    std::atomic<int> titleAsked_{0};
    std::mutex titleLock_;
    std::condition_variable titleReleased_;
    bool titleAnswered_ = false; // guarded by titleLock_
    TempFolder folder_;
    // In-class initializers run in declaration order, so folder_ exists before the tones are
    // written into it.
    std::string one_ = Tone(folder_, "one.mp3", 440);
    std::string two_ = Tone(folder_, "two.mp3", 660);
    // server_ is declared after the tones and the lock members that Answer uses, so it is built
    // after them and destroyed before them.
    LocalHttpServer server_{[this](const std::string& target, const std::string&) { return Answer(target); }};
    SpeechCapture speech_;
};

TEST_F(PodcastsDialogWindow, SubscribeLoadPlayDownloadAndExchangeListsFromTheKeyboard)
{
    // audio.Samples() gives what was played, which Peak checks to tell that an episode was heard.
    DiskAudio audio(folder_);
    const std::wstring database = (folder_ / "library.db").wstring();
    const fs::path downloads = folder_ / "downloads";
    fs::create_directories(downloads);
    // The window's setup opens the test's own database and sets a download folder with no
    // subfolder per feed. The episode is therefore saved directly as downloads/Episode Two.mp3.
    OpenWindow window([&] {
        DbClose();
        ASSERT_TRUE(DbOpen(database));
        DownloadsPath = downloads.wstring();
        OrganizeByFeed = false;
    });
    const std::string feedUrl = server_.Base() + "/alpha.xml";

    // A feed added by its address, then one found in the directory.
    DialogScript adding;
    // The typed address is waited on until the field holds it, retyping if needed, before Return
    // adds it. The search for "news" matches the directory's one result, alt+u subscribes to it,
    // and ReadAccessibleDialog then collects every focusable object that has no name.
    adding.WaitForDialog("Podcasts")
        .Keys({"ctrl+Page_Down", "alt+a"})
        .WaitForDialog("Add Podcast")
        .Type(feedUrl)
        .WaitUntil(HoldsOrRetype(
            [&] { return dynamic_cast<wxTextCtrl*>(adding.Dialog()->FindWindow(IDC_ADD_PODCAST_URL))->GetValue().utf8_string(); },
            feedUrl))
        .Keys({"Return"})
        .WaitForDialog("Podcasts")
        .WaitUntil([] { return StoredPodcastNames() == std::vector<std::wstring>{L"Alpha Cast"}; })
        .Keys({"alt+s"})
        .WaitUntil([&] { return Focused(adding, IDC_PODCAST_SEARCH_TEXT); })
        .Type("news")
        .Keys({"Return"})
        .WaitUntil([&] { return Rows(adding, IDC_PODCAST_RESULTS) == 1 && Focused(adding, IDC_PODCAST_RESULTS); })
        .Keys({"alt+u"})
        .WaitUntil([] { return StoredPodcastNames().size() == 2; })
        .ReadAccessibleDialog()
        .Keys({"Escape"});
    // The script runs while the dialog is open. By the time DispatchCommand returns, it must have
    // run to its end.
    ASSERT_TRUE(DispatchCommand(IDM_PODCASTS));
    ASSERT_TRUE(adding.Finished());
    EXPECT_EQ(adding.UnnamedFocusable(), "");
    EXPECT_EQ(StoredPodcastNames(), (std::vector<std::wstring>{L"Alpha Cast", L"Zulu Cast"}));

    // Alpha moved below Zulu and opened; the caret moved to the second episode, which is added to
    // the selection; both played; then the second alone downloaded.
    std::wstring firstDescription, secondDescription;
    // 99 tells an unread count apart from the 0 expected at opening.
    unsigned episodesAtOpening = 99;
    const fs::path downloaded = downloads / "Episode Two.mp3";
    DialogScript playing;
    // Home and ctrl+Down move the first subscription, Alpha, below Zulu, and Return opens it.
    // ctrl+Down then moves only the caret to the second episode, and ctrl+space adds it to the
    // selection, so Return plays both. Home and Down then select the second alone for alt+d.
    playing.WaitForDialog("Podcasts")
        .Then([&] { episodesAtOpening = Rows(playing, IDC_PODCAST_EPISODES); })
        .Keys({"Home", "ctrl+Down"})
        .WaitUntil([] { return StoredPodcastNames() == std::vector<std::wstring>{L"Zulu Cast", L"Alpha Cast"}; })
        .Keys({"Return"})
        .WaitUntil([&] { return Rows(playing, IDC_PODCAST_EPISODES) == 2 && Focused(playing, IDC_PODCAST_EPISODES); })
        .Then([&] { firstDescription = Description(playing); })
        .Keys({"ctrl+Down"})
        .WaitUntil([&] { return Description(playing) != firstDescription; })
        .Then([&] { secondDescription = Description(playing); })
        .Keys({"ctrl+space", "Return"})
        .WaitUntil([] { return Playlist.size() == 2; })
        .Keys({"Home", "Down", "alt+d"})
        .WaitUntil([&] { return fs::exists(downloaded); })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_PODCASTS));
    ASSERT_TRUE(playing.Finished());
    EXPECT_EQ(episodesAtOpening, 0u) << "a new opening shows no episodes of the last";
    // The feed's "&lt;p&gt;First &amp;amp; best&lt;/p&gt;" becomes "<p>First &amp; best</p>" once
    // the XML is read. With the markup dropped and the entity decoded, it shows as "First & best".
    EXPECT_NE(firstDescription.find(L"First & best"), std::wstring::npos) << WideToUtf8(firstDescription);
    EXPECT_EQ(secondDescription, L"Second of two");
    const std::string base = server_.Base();
    EXPECT_EQ(Playlist, (std::vector<std::wstring>{Utf8ToWide(base + "/one.mp3"), Utf8ToWide(base + "/two.mp3")}));
    EXPECT_TRUE(PumpUntil([&] { return Spoken("Playing 2 episodes"); }));
    EXPECT_TRUE(Spoken("Alpha Cast moved below Zulu Cast"));
    // The stream may take up to 20 seconds to be heard.
    EXPECT_TRUE(PumpUntil([&] { return Peak(audio.Samples(), 0) > 0.1f; }, std::chrono::seconds(20)))
        << "the streamed episode is heard";
    // The saved file must equal the served bytes exactly, so a partial download fails.
    EXPECT_TRUE(ReadFileBytes(downloaded) == two_) << "the whole episode is saved";

    // The downloaded episode plays from disk once the stream has stopped.
    StopPlayback();
    // The capture is waited on after stopping, and its length is noted. The next Peak then looks
    // only at what the downloaded file plays.
    ASSERT_TRUE(audio.WaitForTail());
    const std::size_t before = audio.Samples().size();
    ReplacePlaylistAndPlay({downloaded.wstring()}, 0, true);
    EXPECT_TRUE(PumpUntil([&] { return Peak(audio.Samples(), before) > 0.1f; }, std::chrono::seconds(20)));
    StopPlayback();

    // Export through the save chooser, then import a list that repeats one feed.
    const std::string exported = (folder_ / "mine.opml").string();
    const std::string theirs = (folder_ / "theirs.opml").string();
    // The list nests two feeds in a folder outline. "Again" repeats Alpha's address, which is
    // already subscribed, so it is skipped. "Imported" is stored under its outline text, which is
    // why 1 feed is imported and 1 skipped.
    WriteFileBytes(theirs, "<opml><body><outline text=\"Folder\"><outline text=\"Imported\" xmlUrl=\"http://127.0.0.1:1/i.xml\"/>"
        "<outline text=\"Again\" xmlUrl=\"" + feedUrl + "\"/></outline></body></opml>");
    DialogScript exchanging;
    // ctrl+a before typing replaces whatever name the save chooser proposes, and the script waits
    // until the file exists before going on.
    exchanging.WaitForDialog("Podcasts")
        .Keys({"alt+x"})
        .WaitUntil([] { return ActiveChooserField() != nullptr; })
        .Keys({"ctrl+a"}).Type(exported)
        .WaitUntil(HoldsOrRetype(ChooserFieldText, exported))
        .Keys({"Return"})
        .WaitUntil([&] { return fs::exists(exported); })
        .WaitForDialog("Podcasts")
        .Keys({"ctrl+Page_Down", "alt+i"})
        .WaitUntil([] { return ActiveChooserField() != nullptr; })
        .Type(theirs)
        .WaitUntil(HoldsOrRetype(ChooserFieldText, theirs))
        .Keys({"Return"})
        .WaitUntil([] { return StoredPodcastNames().size() == 3; })
        .WaitForDialog("Podcasts")
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_PODCASTS));
    ASSERT_TRUE(exchanging.Finished());
    EXPECT_TRUE(PumpUntil([&] { return Spoken("Imported 1 feed, 1 skipped"); }));
    const std::string file = ReadFileBytes(exported);
    // The export starts with the UTF-8 byte order mark, EF BB BF, before the XML declaration.
    EXPECT_EQ(file.rfind("\xEF\xBB\xBF<?xml", 0), 0u) << file;
    // The export keeps the stored order, so Zulu Cast comes before Alpha Cast with Alpha's
    // address.
    EXPECT_LT(file.find("text=\"Zulu Cast\""), file.find("text=\"Alpha Cast\" xmlUrl=\"" + feedUrl + "\"")) << file;

    // Once the window is closed, the database is reopened to check that all three subscriptions
    // were kept, in their order.
    window.CloseAndWait();
    ASSERT_TRUE(DbOpen(database));
    EXPECT_EQ(StoredPodcastNames(), (std::vector<std::wstring>{L"Zulu Cast", L"Alpha Cast", L"Imported"}));
    DbClose();
}

} // namespace

// A feed the server holds: loading a subscription's episodes and Add URL each say at once what
// they started, the dialog answers keys meanwhile, and Escape ends the fetch with the dialog open
// and nothing listed or added.
TEST_F(PodcastsDialogWindow, HeldFeedsLeaveTheDialogAnsweringAndEscapeEndsTheFetch)
{
    const std::string heldUrl = server_.Base() + "/held.xml";
    OpenWindow window([&] {
        DbClose();
        ASSERT_TRUE(DbOpen((folder_ / "library.db").wstring()));
        ASSERT_GE(DbAddPodcastSubscription(L"Held Cast", Utf8ToWide(heldUrl), L""), 1);
    });
    // The tabs control is found by id anywhere, so a result that is not null means the Podcasts
    // dialog is still open.
    const auto open = [] { return wxWindow::FindWindowById(IDC_PODCAST_TABS) != nullptr; };
    DialogScript script;
    // Each fetch is waited on until the server has its request and the start has been spoken.
    // Moving focus then shows that the dialog answers keys during the fetch. The first Escape ends
    // the fetch, not the dialog, and "Cancelled" is counted once for each fetch.
    script.WaitForDialog("Podcasts")
        .Keys({"Home", "Return"})
        .WaitUntil([&] { return held_ == 1 && Spoken("Loading episodes"); })
        .Keys({"Tab"})
        .WaitUntil([&] { return Focused(script, IDC_PODCAST_EPISODES) && !Spoken("Failed to load episodes"); })
        .Keys({"Escape"})
        .WaitUntil([&] { return SpokenTimes("Cancelled") == 1 && open() && Rows(script, IDC_PODCAST_EPISODES) == 0; })
        .Keys({"ctrl+Page_Down", "alt+a"})
        .WaitForDialog("Add Podcast")
        .Type(heldUrl)
        .WaitUntil(HoldsOrRetype(
            [&] { return dynamic_cast<wxTextCtrl*>(script.Dialog()->FindWindow(IDC_ADD_PODCAST_URL))->GetValue().utf8_string(); },
            heldUrl))
        .Keys({"Return"})
        .WaitForDialog("Podcasts")
        .WaitUntil([&] { return held_ == 2 && Spoken("Fetching feed"); })
        .Keys({"alt+s"})
        .WaitUntil([&] { return Focused(script, IDC_PODCAST_SEARCH_TEXT) && !Spoken("Failed to fetch feed"); })
        .Keys({"Escape"})
        .WaitUntil([&] { return SpokenTimes("Cancelled") == 2 && open(); })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_PODCASTS));
    ASSERT_TRUE(script.Finished());
    // The cancelled Add URL stores nothing, leaving only the subscription made in setup.
    EXPECT_EQ(StoredPodcastNames(), std::vector<std::wstring>{L"Held Cast"});
    EXPECT_FALSE(Spoken("Failed to"));
    window.CloseAndWait();
}

// A feed of 50,000 episodes added by its address and opened: the dialog says what it is doing
// while the rows go in, and Escape then closes it with the main window answering; opened again,
// the list ends holding every episode with the first selected, and the caret moves through them
// with each one's description shown.
TEST_F(PodcastsDialogWindow, AFeedOfFiftyThousandEpisodesIsAddedOpenedAndWalkedThrough)
{
    OpenWindow window([&] {
        DbClose();
        ASSERT_TRUE(DbOpen((folder_ / "library.db").wstring()));
    });
    const std::string feedUrl = server_.Base() + "/big.xml";
    std::wstring first, last;
    DialogScript script;
    // The subscription is named from the feed's channel title, "Daily News".
    script.WaitForDialog("Podcasts")
        .Keys({"ctrl+Page_Down", "alt+a"})
        .WaitForDialog("Add Podcast")
        .Type(feedUrl)
        .WaitUntil(HoldsOrRetype(
            [&] { return dynamic_cast<wxTextCtrl*>(script.Dialog()->FindWindow(IDC_ADD_PODCAST_URL))->GetValue().utf8_string(); },
            feedUrl))
        .Keys({"Return"})
        .WaitForDialog("Podcasts")
        .WaitUntil([] { return StoredPodcastNames() == std::vector<std::wstring>{L"Daily News"}; })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_PODCASTS));
    ASSERT_TRUE(script.Finished());
    DialogScript leaving;
    // Escape comes as soon as loading is announced, so the dialog closes while the rows are still
    // going in. The CallAfter below then shows that the main window's event loop still runs.
    leaving.WaitForDialog("Podcasts")
        .Keys({"Return"})
        .WaitUntil([&] { return Spoken("Loading 50000 episodes"); })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_PODCASTS));
    ASSERT_TRUE(leaving.Finished());
    bool answered = false;
    window.Window()->CallAfter([&] { answered = true; });
    EXPECT_TRUE(PumpUntil([&] { return answered; }));
    // Announcements made before this point are noted, so the later check counts only the two from
    // this opening: loading, then the count once listed.
    const int countsBefore = SpokenTimes("50000 episodes");
    DialogScript walking;
    // The list is waited on until it holds all 50,000 rows. End moves the caret to row 49,999,
    // whose description is "Day 50000", and Up moves to "Day 49999". The last row reads the title,
    // " - ", then the description.
    walking.WaitForDialog("Podcasts")
        .Keys({"Return"})
        .WaitUntil([&] { return Rows(walking, IDC_PODCAST_EPISODES) == BigFeedEpisodes && Focused(walking, IDC_PODCAST_EPISODES); })
        .Then([&] { first = Description(walking); })
        .Keys({"End"})
        .WaitUntil([&] { return ListCaretLine(ControlOf<wxListBox>(walking, IDC_PODCAST_EPISODES)->GetHandle()) == BigFeedEpisodes - 1; })
        .WaitUntil([&] { return Description(walking) == L"Day 50000"; })
        .Keys({"Up"})
        .WaitUntil([&] { return Description(walking) == L"Day 49999"; })
        .Then([&] { last = ControlOf<wxListBox>(walking, IDC_PODCAST_EPISODES)->GetString(BigFeedEpisodes - 1).ToStdWstring(); })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_PODCASTS));
    ASSERT_TRUE(walking.Finished());
    EXPECT_EQ(first, L"Day 1");
    EXPECT_EQ(last, L"News 50000 - Day 50000");
    EXPECT_TRUE(PumpUntil([&] { return SpokenTimes("50000 episodes") == countsBefore + 2; }))
        << "loading is said, and the count follows once listed";
    window.CloseAndWait();
}

// The dialog opens on its subscriptions with the first one selected and under the caret: Enter at
// once loads its episodes, the first of them selected in turn.
TEST_F(PodcastsDialogWindow, EnterAtOnceLoadsTheOnlySubscription)
{
    const std::wstring database = (folder_ / "library.db").wstring();
    OpenWindow window([&] {
        DbClose();
        ASSERT_TRUE(DbOpen(database));
        ASSERT_GE(DbAddPodcastSubscription(L"Alpha Cast", Utf8ToWide(server_.Base() + "/alpha.xml"), L""), 1);
    });
    // -2 marks a value that was never read. The episode value is -1 when anything other than
    // exactly one row is selected.
    int selected = -2;
    int caret = -2;
    int episode = -2;
    DialogScript script;
    script.WaitForDialog("Podcasts")
        .Then([&] {
            selected = ControlOf<wxListBox>(script, IDC_PODCAST_SUBSCRIPTIONS)->GetSelection();
            caret = ListCaretLine(ControlOf<wxListBox>(script, IDC_PODCAST_SUBSCRIPTIONS)->GetHandle());
        })
        .Keys({"Return"})
        .WaitUntil([&] { return Rows(script, IDC_PODCAST_EPISODES) == 2; })
        .Then([&] {
            wxArrayInt rows;
            ControlOf<wxListBox>(script, IDC_PODCAST_EPISODES)->GetSelections(rows);
            episode = rows.size() == 1 ? rows[0] : -1;
        })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_PODCASTS));
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(caret, 0);
    EXPECT_EQ(episode, 0);
    window.CloseAndWait();
}

// A feed with a fault in one of its five items loads the other four and says it was damaged.
TEST_F(PodcastsDialogWindow, ADamagedFeedLoadsItsWholeItemsAndSaysSo)
{
    OpenWindow window([&] {
        DbClose();
        ASSERT_TRUE(DbOpen((folder_ / "library.db").wstring()));
        ASSERT_GE(DbAddPodcastSubscription(L"Damaged Cast", Utf8ToWide(server_.Base() + "/damaged.xml"), L""), 1);
    });
    DialogScript script;
    // Alpha's setup and Return are not needed here: the first subscription is already under the
    // caret, so Return alone loads it.
    script.WaitForDialog("Podcasts")
        .Keys({"Return"})
        .WaitUntil([&] { return Rows(script, IDC_PODCAST_EPISODES) == 4; })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_PODCASTS));
    ASSERT_TRUE(script.Finished());
    // Of the five items, only the four whole ones are listed, and the listener hears the counts.
    EXPECT_TRUE(PumpUntil([&] { return Spoken("Feed loaded with errors: 4 of 5 episodes"); }));
    EXPECT_FALSE(Spoken("Failed to load episodes"));
    window.CloseAndWait();
}

// Add URL while an OPML import still fetches a title: both feeds are subscribed.
TEST_F(PodcastsDialogWindow, AddUrlDuringAnImportKeepsBoth)
{
    OpenWindow window([&] {
        DbClose();
        ASSERT_TRUE(DbOpen((folder_ / "library.db").wstring()));
    });
    const std::string list = (folder_ / "untitled.opml").string();
    // The outline has an address but no text, so the import must fetch the feed to learn its
    // title. That request blocks in Answer until AnswerTitle.
    WriteFileBytes(list, "<opml><body><outline xmlUrl=\"" + server_.Base() + "/titled-later.xml\"/></body></opml>");
    const std::string feedUrl = server_.Base() + "/alpha.xml";
    DialogScript script;
    // Add URL runs while the import's request is still held. Alpha must be stored and announced
    // before the title is released, after which "Later Cast" follows it as the second
    // subscription.
    script.WaitForDialog("Podcasts")
        .Keys({"ctrl+Page_Down", "alt+i"})
        .WaitUntil([] { return ActiveChooserField() != nullptr; })
        .Type(list)
        .WaitUntil(HoldsOrRetype(ChooserFieldText, list))
        .Keys({"Return"})
        .WaitForDialog("Podcasts")
        .WaitUntil([&] { return titleAsked_ == 1 && Spoken("Importing feeds"); })
        .Keys({"alt+a"})
        .WaitForDialog("Add Podcast")
        .Type(feedUrl)
        .WaitUntil(HoldsOrRetype(
            [&] { return dynamic_cast<wxTextCtrl*>(script.Dialog()->FindWindow(IDC_ADD_PODCAST_URL))->GetValue().utf8_string(); },
            feedUrl))
        .Keys({"Return"})
        .WaitForDialog("Podcasts")
        .WaitUntil([&] { return StoredPodcastNames() == std::vector<std::wstring>{L"Alpha Cast"} && Spoken("Podcast added"); })
        .Then([&] { AnswerTitle(); })
        .WaitUntil([] { return StoredPodcastNames().size() == 2; })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_PODCASTS));
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(StoredPodcastNames(), (std::vector<std::wstring>{L"Alpha Cast", L"Later Cast"}));
    EXPECT_TRUE(PumpUntil([&] { return Spoken("Imported 1 feed"); }));
    window.CloseAndWait();
}

// An episode downloaded onto a full disk, or into a folder that cannot be written to: the
// listener hears why, and nothing of the episode is left there.
TEST_F(PodcastsDialogWindow, ADownloadOntoAFullDiskOrIntoAReadOnlyFolderSaysWhy)
{
    // Each case mounts its own 16 KiB tmpfs as the download folder, read-only in the second case.
    // The first episode, 20 seconds at 64 kbps, is 20 × 64000 / 8 = 160,000 bytes, far more than
    // the full disk can hold.
    SKIP_WITHOUT_MOUNTS();
    const struct {
        const char* name;
        bool readOnly;
        const char* heard;
    } cases[] = {
        {"full", false, "Download failed: the disk is full"},
        {"read-only", true, "Download failed: the folder cannot be written to"},
    };
    for (const auto& c : cases) {
        const fs::path downloads = folder_ / c.name;
        const PrivateDisk disk(downloads, "tmpfs", "size=16k", c.readOnly ? MS_RDONLY : 0);
        ASSERT_TRUE(disk.Mounted()) << c.name << ": " << std::strerror(errno);
        // Each case uses its own database file and subscribes Alpha Cast again. Return loads its
        // episodes with the first one selected, so alt+d downloads one.mp3.
        OpenWindow window([&] {
            DbClose();
            ASSERT_TRUE(DbOpen((folder_ / (std::string(c.name) + ".db")).wstring()));
            ASSERT_GE(DbAddPodcastSubscription(L"Alpha Cast", Utf8ToWide(server_.Base() + "/alpha.xml"), L""), 1);
            DownloadsPath = downloads.wstring();
            OrganizeByFeed = false;
        });
        DialogScript script;
        script.WaitForDialog("Podcasts")
            .Keys({"Return"})
            .WaitUntil([&] { return Rows(script, IDC_PODCAST_EPISODES) == 2 && Focused(script, IDC_PODCAST_EPISODES); })
            .Keys({"alt+d"})
            .WaitUntil([&] { return Spoken(c.heard); })
            .Keys({"Escape"});
        ASSERT_TRUE(DispatchCommand(IDM_PODCASTS));
        EXPECT_TRUE(script.Finished()) << c.name;
        // The folder must be empty afterwards, so no partial file may be left behind.
        EXPECT_TRUE(fs::is_empty(downloads)) << c.name;
        window.CloseAndWait();
        // The download path is cleared so that the next case or test does not save into this
        // mount.
        DownloadsPath.clear();
    }
}

// In French an episode's date reads with the French month.
TEST_F(PodcastsDialogWindow, InFrenchEpisodeDatesNameTheMonthInFrench)
{
    const std::wstring database = (folder_ / "library.db").wstring();
    // The language is set before the window opens, and it is restored to English at the end.
    SetLanguage("fr");
    OpenWindow window([&] {
        DbClose();
        ASSERT_TRUE(DbOpen(database));
        ASSERT_GE(DbAddPodcastSubscription(L"Alpha Cast", Utf8ToWide(server_.Base() + "/alpha.xml"), L""), 1);
    });
    std::string line;
    DialogScript script;
    script.WaitForDialog("Podcasts")
        .Keys({"Return"})
        .WaitUntil([&] { return Rows(script, IDC_PODCAST_EPISODES) == 2; })
        .Then([&] { line = ControlOf<wxListBox>(script, IDC_PODCAST_EPISODES)->GetString(0).utf8_string(); })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_PODCASTS));
    ASSERT_TRUE(script.Finished());
    EXPECT_NE(line.find("(02 janv. 2006)"), std::string::npos) << line;
    window.CloseAndWait();
    SetLanguage("en");
}

// A directory whose server hangs up without a word: the search says the directory cannot be
// reached, and not that nothing matched.
TEST_F(PodcastsDialogWindow, ASearchOfADirectoryThatHangsUpSaysItCannotBeReached)
{
    // The server closes each connection without answering. The services are pointed at it,
    // replacing the directory that SetUp set.
    LocalHttpServer closing([](const std::string&, const std::string&) {
        HttpServerReply reply;
        reply.hangUp = true;
        return reply;
    });
    PodcastServices services;
    services.directory = closing.Base();
    SetPodcastServices(services);
    OpenWindow window;
    // The translated message is cut at its "%s", so the check matches whatever reason the
    // transport gives.
    std::string unreachable = TranslateUtf8("Cannot reach the podcast directory: %s");
    unreachable.erase(unreachable.find("%s")); // the reason is the transport's
    DialogScript script;
    script.WaitForDialog("Podcasts")
        .Keys({"ctrl+Page_Down", "alt+s"})
        .WaitUntil([&] { return Focused(script, IDC_PODCAST_SEARCH_TEXT); })
        .Type("news")
        .Keys({"Return"})
        .WaitUntil([&] { return Spoken(unreachable); })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_PODCASTS));
    EXPECT_TRUE(script.Finished()) << unreachable;
    // A connection closed without an answer must not be reported as a search with no matches.
    EXPECT_FALSE(Spoken("No results"));
    window.CloseAndWait();
}
