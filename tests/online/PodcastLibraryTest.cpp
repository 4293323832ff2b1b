// What the Podcasts dialog does apart from its windows: the episodes' list texts, moving and
// removing subscriptions with their spoken answers, subscribing from a search, the preview, and
// OPML import and export with the counts spoken, against a feed server on 127.0.0.1.
#include "online/PodcastLibrary.h"
#include "core/Translation.h"
#include "online/Opml.h"
#include "online/PodcastOpmlCommands.h"
#include "playback/Playlist.h"
#include "platform/system/TextHelpers.h"
#include "tests/online/OnlineTestSupport.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Names in the order the session holds its subscriptions right now.
std::vector<std::wstring> Names()
{
    std::vector<std::wstring> names;
    for (const PodcastSubscription& subscription : Podcasts().subscriptions)
        names.push_back(subscription.name);
    return names;
}

// Members are built in declaration order (server, database, then speech) before SetUp runs, so the
// database is open when SetUp adds the subscriptions. They are destroyed in the reverse order.
class PodcastLibrary : public testing::Test {
protected:
    void SetUp() override
    {
        // Stops at once if the speech capture failed to start; otherwise every Hear would wait 20
        // seconds and return empty.
        ASSERT_EQ(speech_.StartError(), "");
        // The three names are inserted out of order and in mixed case. The first test expects
        // alpha, Bravo, Charlie, so the session must order by name without regard to case.
        for (const wchar_t* name : {L"Charlie", L"alpha", L"Bravo"})
            ASSERT_GT(DbAddPodcastSubscription(name, std::wstring(L"http://f/") + name, L""), 0);
        StartPodcastSession();
    }

    void TearDown() override
    {
        // Playlist and CurrentTrackIndex are globals, so a preview in one test must not carry into
        // the next.
        Playlist.clear();
        CurrentTrackIndex = -1;
    }

    std::wstring Base() const { return Utf8ToWide(server_.Base()); }

    // Only /titled.xml answers with a feed whose channel title is "Titled Feed"; every other
    // target gets a 404.
    LocalHttpServer server_{[](const std::string& target, const std::string&) -> HttpServerReply {
        if (target == "/titled.xml")
            return {200, "", "<rss><channel><title>Titled Feed</title><item><title>E</title>"
                             "<enclosure url=\"http://f/e.mp3\"/></item></channel></rss>"};
        return {404, "", "missing"};
    }};
    onlinetest::TestDatabase database_;
    onlinetest::SpokenTexts speech_;
};

} // namespace

TEST(PodcastEpisodeText, ListTextsCarryTheDateAndAShortDescription)
{
    // A 200-character description becomes 147 characters plus "...", 150 in all, while exactly 150
    // characters are kept whole. A date shows only in the weekday-comma form with a full year.
    // Entities are decoded even when escaped twice, as "&amp;amp;" becomes "&".
    const std::wstring long200(200, L'x');
    const struct {
        PodcastEpisode episode;
        std::wstring text;
    } cases[] = {
        {{L"T", L"", L"http://a", L"Mon, 02 Jan 2006 15:04:05 GMT"}, L"T (02 Jan 2006)"},
        {{L"T", L"", L"http://a", L"02 Jan 2006 15:04:05 GMT"}, L"T"},
        {{L"T", L"", L"http://a", L"Mon, 02 Jan 20"}, L"T"},
        {{L"T", L"", L"http://a", L"Mon, 2 Jan 2006 15:04:05 GMT"}, L"T (2 Jan 2006)"},
        {{L"T", L" \n\t<p>Fish &amp;amp; <b>chips</b></p>&nbsp;&lt;3", L"http://a", L""}, L"T - Fish & chips <3"},
        {{L"T", L"<br/><p></p>", L"http://a", L""}, L"T"},
        {{L"T", L"a <unclosed b", L"http://a", L""}, L"T - a <unclosed b"},
        {{L"T", L"Wait&hellip; &alpha; &#150; &amp;rsquo;", L"http://a", L""}, L"T - Wait\u2026 \u03b1 \u2013 \u2019"},
        {{L"T", long200, L"http://a", L""}, L"T - " + std::wstring(147, L'x') + L"..."},
        {{L"T", std::wstring(150, L'y'), L"http://a", L""}, L"T - " + std::wstring(150, L'y')},
        {{L"T", L"Line one\nline two\r\n\tand\x01 a bell\a&#10;", L"http://a", L""}, L"T - Line one line two and a bell"},
    };
    for (const auto& [episode, text] : cases)
        EXPECT_EQ(EpisodeListText(episode), text) << WideToUtf8(episode.description) << " / " << WideToUtf8(episode.pubDate);

    RegisterTranslations();
    // French month abbreviations are checked, and the language is set back to English so later
    // tests hear English.
    SetLanguage("fr");
    const std::pair<std::wstring, std::wstring> french[] = {
        {L"Mon, 02 Jan 2006 15:04:05 GMT", L"T (02 janv. 2006)"},
        {L"Thu, 5 Feb 2026 08:00:00 +0100", L"T (5 f\u00e9vr. 2026)"},
    };
    for (const auto& [date, text] : french)
        EXPECT_EQ(EpisodeListText({L"T", L"", L"http://a", date}), text) << WideToUtf8(date);
    SetLanguage("en");
}

TEST_F(PodcastLibrary, MovesAndRemovalsAreSpokenAndStored)
{
    ASSERT_EQ(Names(), (std::vector<std::wstring>{L"alpha", L"Bravo", L"Charlie"}));
    int moved = -2;
    // MoveSubscription takes an index and a step and returns the new index. Moving Charlie from 2
    // up one gives alpha, Charlie, Bravo and index 1; the next move up gives index 0 and "moved to
    // top".
    EXPECT_EQ(speech_.Hear([&] { moved = MoveSubscription(2, -1); }), "Charlie moved below alpha");
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(speech_.Hear([&] { moved = MoveSubscription(1, -1); }), "Charlie moved to top");
    EXPECT_EQ(moved, 0);
    // A move that would leave the list returns -1, whether it is the top going up or the last
    // going down.
    EXPECT_EQ(MoveSubscription(0, -1), -1);
    EXPECT_EQ(MoveSubscription(2, 1), -1);
    // Unsubscribe(1) removes alpha from Charlie, alpha, Bravo. An index past the end returns
    // false.
    EXPECT_EQ(speech_.Hear([] { EXPECT_TRUE(Unsubscribe(1)); }), "Unsubscribed");
    EXPECT_FALSE(Unsubscribe(5));
    // Reopening the file and restarting the session shows that the custom order and the removal
    // were stored, not just held in memory.
    database_.Reopen();
    StartPodcastSession();
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Charlie", L"Bravo"}));
}

TEST_F(PodcastLibrary, SearchResultsSubscribeOnceAndAFailedPreviewKeepsThePlaylist)
{
    // Result 0 points at a feed that 404s on the local server; result 1 repeats alpha's stored
    // address.
    Podcasts().searchResults = {{L"Delta", Base() + L"/missing.xml", L""}, {L"alpha again", L"http://f/alpha", L""}};
    Playlist = {L"/music/kept.mp3"};
    // Previewing a missing feed speaks both messages, queued together, and leaves the playlist as
    // it was.
    EXPECT_EQ(speech_.Hear([] { FinishPreview(FetchFeed(BeginPreview(0))); }), "Loading preview, No episodes found");
    EXPECT_EQ(Playlist, std::vector<std::wstring>{L"/music/kept.mp3"});
    EXPECT_EQ(speech_.Hear([] { EXPECT_TRUE(SubscribeSearchResult(0)); }), "Subscribed");
    EXPECT_EQ(speech_.Hear([] { EXPECT_FALSE(SubscribeSearchResult(1)); }), "Already subscribed or failed");
    // Index 2 is past the two search results.
    EXPECT_EQ(speech_.Hear([] { EXPECT_FALSE(SubscribeSearchResult(2)); }), "Select a podcast first");
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"alpha", L"Bravo", L"Charlie", L"Delta"}));
}

TEST_F(PodcastLibrary, ImportNamesUntitledFeedsAndCountsRepeatsAsSkipped)
{
    const std::wstring path = (database_.Folder() / "list.opml").wstring();
    // The temporary stream is flushed and closed at the end of the statement, before the import
    // reads the file.
    std::ofstream(WideToUtf8(path)) << "<opml><body><outline text=\"Group\">"
        << "<outline xmlUrl=\"" << server_.Base() << "/titled.xml\"/>"
        << "<outline xmlUrl=\"" << server_.Base() << "/gone.xml\"/>"
        << "<outline text=\"Bravo twice\" xmlUrl=\"http://f/Bravo\"/>"
        << "</outline></body></opml>";
    const std::string heard = speech_.Hear([&] { FinishOpmlImport(NameOpmlFeeds(BeginOpmlImport(path))); });
    // find is used because other answers can be joined to the count. titled.xml is named from its
    // channel title, gone.xml gets "Unknown Podcast", and the repeat of Bravo's address counts as
    // skipped.
    EXPECT_NE(heard.find("Imported 2 feeds, 1 skipped"), std::string::npos) << heard;
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"alpha", L"Bravo", L"Charlie", L"Titled Feed", L"Unknown Podcast"}));
    // A missing file gives an empty list and the "no feeds" answer.
    EXPECT_EQ(speech_.Hear([&] { EXPECT_TRUE(BeginOpmlImport(path + L".none").empty()); }), "No feeds found in file");
}

// A blogging platform's file: its feeds are "link" outlines, and one feed stands in two folders,
// the second time written "HTTP://Blog.Example:80/feed": it is subscribed once.
TEST_F(PodcastLibrary, ImportTakesLinkOutlinesAndAFeedInTwoFoldersOnce)
{
    const std::wstring path = (database_.Folder() / "blog.opml").wstring();
    std::ofstream(WideToUtf8(path)) << "<opml><body><outline text=\"News\">"
        << "<outline type=\"link\" text=\"Blog\" xmlUrl=\"http://blog.example/feed\" htmlUrl=\"http://blog.example/\"/>"
        << "</outline><outline text=\"Tech\"><outline type=\"link\" text=\"Blog\" xmlUrl=\"HTTP://Blog.Example:80/feed\"/>"
        << "<outline type=\"rss\" text=\"Other\" xmlUrl=\"http://f/other\"/></outline></body></opml>";
    const std::string heard = speech_.Hear([&] { FinishOpmlImport(NameOpmlFeeds(BeginOpmlImport(path))); });
    // The second Blog address differs only in scheme and host case and the default port. Counting
    // it as skipped requires such addresses to compare equal.
    EXPECT_NE(heard.find("Imported 2 feeds, 1 skipped"), std::string::npos) << heard;
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"alpha", L"Blog", L"Bravo", L"Charlie", L"Other"}));
}

TEST_F(PodcastLibrary, ExportSaysWhetherTheFileWasWritten)
{
    const std::wstring path = (database_.Folder() / "out.opml").wstring();
    // The count is the three subscriptions added in SetUp.
    EXPECT_EQ(speech_.Hear([&] { ExportOpmlFeeds(path); }), "Exported 3 subscriptions");
    EXPECT_EQ(ReadOpmlFeeds(path).size(), 3u);
    // A path inside a folder that does not exist cannot be created.
    EXPECT_EQ(speech_.Hear([&] { ExportOpmlFeeds(path + L".missing/out.opml"); }), "Failed to create file");
    // Clearing only the in-memory list is enough for the export check to refuse.
    Podcasts().subscriptions.clear();
    bool allowed = true;
    EXPECT_EQ(speech_.Hear([&] { allowed = HaveSubscriptionsToExport(); }), "No subscriptions to export");
    EXPECT_FALSE(allowed);
}
