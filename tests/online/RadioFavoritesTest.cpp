// What the radio dialog does with the favourites, apart from its windows: moving, removing and
// editing with their spoken answers, the order surviving a restart, the result lines, and the
// checks of Add Stream to Favorites.
#include "core/SpeechQueue.h"
#include "online/RadioFavorites.h"
#include "playback/Playlist.h"
#include "tests/online/OnlineTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The favourites in the order the list currently holds them.
std::vector<std::wstring> Names()
{
    std::vector<std::wstring> names;
    for (const RadioFavorite& favorite : RadioFavoriteList())
        names.push_back(favorite.name);
    return names;
}

// The members are built before SetUp runs; SetUp adds three stations in the order Charlie, alpha,
// Bravo, and the first move test shows them listed alphabetically regardless of case before any
// move.
class RadioFavorites : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(speech_.StartError(), "");
        for (const wchar_t* name : {L"Charlie", L"alpha", L"Bravo"})
            ASSERT_GE(DbAddRadioFavorite(name, std::wstring(L"http://s/") + name), 0);
        // The list is read again from the database; without this the additions would not appear in
        // it.
        ReloadRadioFavorites();
    }

    void TearDown() override
    {
        // The playlist and current track are shared state that the Add Stream test sets; clearing
        // them keeps it from leaking into later tests.
        Playlist.clear();
        CurrentTrackIndex = -1;
    }

    onlinetest::TestDatabase database_;
    onlinetest::SpokenTexts speech_;
};

} // namespace

TEST_F(RadioFavorites, MovesAreSpokenStoredAndSurviveARestart)
{
    ASSERT_EQ(Names(), (std::vector<std::wstring>{L"alpha", L"Bravo", L"Charlie"}));
    int moved = -1;
    // Moving index 2 up returns its new index 1, and the spoken text names the neighbour now above
    // it.
    EXPECT_EQ(speech_.Hear([&] { moved = MoveRadioFavorite(2, -1); }), "Charlie moved below alpha");
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(speech_.Hear([&] { moved = MoveRadioFavorite(1, -1); }), "Charlie moved to top");
    // Either end does nothing and says nothing: the next text heard is the marker alone.
    EXPECT_EQ(speech_.Hear([&] {
        EXPECT_EQ(MoveRadioFavorite(0, -1), -1);
        EXPECT_EQ(MoveRadioFavorite(2, 1), -1);
        SpeakWide(L"marker", true);
    }),
        "marker");
    // Added after the move, then read back from a reopened database: the moved order persisted,
    // and the newcomer goes last though it sorts first by name.
    ASSERT_GE(DbAddRadioFavorite(L"Aardvark", L"http://s/new"), 0);
    database_.Reopen();
    ReloadRadioFavorites();
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Charlie", L"alpha", L"Bravo", L"Aardvark"}))
        << "a station added after a move goes last";
}

TEST_F(RadioFavorites, RemoveAndEditSpeakAndAnEmptiedTextChangesNothing)
{
    // Index 1 is Bravo in alpha, Bravo, Charlie.
    EXPECT_EQ(speech_.Hear([] { EXPECT_TRUE(RemoveRadioFavorite(1)); }), "Station removed");
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"alpha", L"Charlie"}));
    // Spaces and tabs around the new name and address are trimmed before they are stored.
    EXPECT_EQ(speech_.Hear([] { EXPECT_TRUE(EditRadioFavorite(0, L"  Alpha One\t", L" http://s/one ")); }), "Station updated");
    EXPECT_EQ(RadioFavoriteList()[0].url, L"http://s/one");
    EXPECT_EQ(speech_.Hear([] {
        // A name of spaces only and an index past the end both return false and speak nothing.
        EXPECT_FALSE(EditRadioFavorite(0, L"   ", L"http://s/x"));
        EXPECT_FALSE(RemoveRadioFavorite(5));
        SpeakWide(L"marker", true);
    }),
        "marker");
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Alpha One", L"Charlie"}));
}

TEST_F(RadioFavorites, AddStreamChecksWhatPlays)
{
    EXPECT_EQ(speech_.Hear([] { EXPECT_EQ(PlayingStreamForFavorites(), L""); }), "No stream playing");
    // The second entry is Bravo's address in capitals, so the favourites check ignores letter
    // case.
    Playlist = {L"/music/local.mp3", L"HTTP://S/BRAVO", L"https://new/stream"};
    CurrentTrackIndex = 0;
    EXPECT_EQ(speech_.Hear([] { EXPECT_EQ(PlayingStreamForFavorites(), L""); }), "Not a stream");
    CurrentTrackIndex = 1;
    EXPECT_EQ(speech_.Hear([] { EXPECT_EQ(PlayingStreamForFavorites(), L""); }), "Stream already in favorites");
    CurrentTrackIndex = 2;
    // A stream not yet among the favourites is returned for adding.
    EXPECT_EQ(PlayingStreamForFavorites(), L"https://new/stream");
}

TEST_F(RadioFavorites, SearchLinesAndSpokenOutcomes)
{
    RadioSearchResult result;
    result.name = L"Name";
    EXPECT_EQ(RadioResultLine(result), L"Name");
    result.location = L"Paris";
    result.bitrate = 128;
    EXPECT_EQ(RadioResultLine(result), L"Name (Paris) [128k]");

    // The placeholder (Any) and any country given to the OPML directory both give no country
    // filter.
    EXPECT_EQ(SearchCountry(RadioSourceRadioBrowser, L"(Any)"), L"");
    EXPECT_EQ(SearchCountry(RadioSourceTuneIn, L"France"), L"");
    EXPECT_EQ(speech_.Hear([] { EXPECT_FALSE(CanSearch(L"", L"")); }), "Enter a search term");

    // Only this request is answered; the commercial directory search below gets a 404 and is
    // spoken as finding nothing.
    onlinetest::FakeDirectories fake({{"/json/stations/search?limit=100&hidebroken=true&name=two",
        onlinetest::Ok(R"([{"name":"A","url":"http://a/"},{"name":"B","url":"http://b/"}])")}});
    EXPECT_EQ(speech_.Hear([&] { SpeakRadioSearchOutcome(SearchRadio(RadioSourceRadioBrowser, L"two", L"")); }),
        "Found 2 stations");
    EXPECT_EQ(speech_.Hear([&] { SpeakRadioSearchOutcome(SearchRadio(RadioSourceIHeartRadio, L"none", L"")); }),
        "No stations found");
}

TEST_F(RadioFavorites, ImportAndExportSayHowManyAndWhatWasSkipped)
{
    // The outcome pairs the count imported with the count skipped; nothing imported at all has its
    // own sentence.
    EXPECT_EQ(speech_.Hear([] { SpeakImportOutcome({0, 0}); }), "No stations found to import");
    EXPECT_EQ(speech_.Hear([] { SpeakImportOutcome({3, 2}); }), "Imported 3 stations, 2 entries skipped");
    const auto file = database_.Folder() / "out.m3u";
    // The three stations from SetUp are exported; a folder that does not exist makes the write
    // fail.
    EXPECT_EQ(speech_.Hear([&] { ExportFavorites(file.wstring()); }), "Exported 3 stations");
    EXPECT_EQ(speech_.Hear([&] { ExportFavorites((database_.Folder() / "no" / "x.m3u").wstring()); }), "Failed to write file");
}
