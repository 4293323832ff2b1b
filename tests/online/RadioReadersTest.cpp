// The readers of what directories and stations answer: JSON and OPML station lists, stream lists,
// PLS and M3U playlists, and the query encoding of search words.
#include "online/RadioAnswers.h"
#include "online/RadioHttp.h"
#include "online/RadioPlaylists.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::wstring> Names(const std::vector<RadioSearchResult>& results)
{
    std::vector<std::wstring> names;
    for (const RadioSearchResult& result : results)
        names.push_back(result.name);
    return names;
}

// Pairs of address and label, so order and labels are compared together.
std::vector<std::pair<std::wstring, std::wstring>> Entries(const std::vector<StreamCandidate>& candidates)
{
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    for (const StreamCandidate& candidate : candidates)
        entries.emplace_back(candidate.url, candidate.label);
    return entries;
}

} // namespace

TEST(RadioReaders, QueryWordsArePercentEncodedAsUtf8)
{
    // Spaces become +, letters, digits and -_.~ stay, everything else is percent-encoded from
    // UTF-8 in capital hex: é as two bytes, a character beyond 16 bits as four.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"rock & roll", L"rock+%26+roll"},
        {L"Caf\u00e9", L"Caf%C3%A9"},
        {L"A-z_0.9~", L"A-z_0.9~"},
        {L"a/b?c=d#e", L"a%2Fb%3Fc%3Dd%23e"},
        {L"\U0001F3B5", L"%F0%9F%8E%B5"},
    };
    for (const auto& [words, encoded] : cases)
        EXPECT_EQ(UrlEncodeQuery(words), encoded);
}

TEST(RadioReaders, OpenDirectoryStationsCompactOrPrettyWithFallbacks)
{
    // Each entry tests one rule: escaped quotes and a brace inside a nested string do not end the
    // object, url_resolved beats url, escaped slashes are unescaped, entries without address or
    // name are dropped, an entry whose url_resolved and url are both outside http is dropped, and
    // 9e12 is capped at 2147483647.
    const std::string compact =
        R"([{"name":"Jazz \"One\"","url_resolved":"http://a.example/jazz","url":"http://a.example/old","country":"France",)"
        R"("codec":"MP3","bitrate":128,"tags":{"x":"}"}},{"name":"No Resolved","url":"https:\/\/b.example\/s",)"
        R"("bitrate":"64"},{"name":"No Address"},{"url":"http://c.example/nameless"},)"
        R"({"name":"Not Http","url_resolved":"rtmp://d.example/s","url":"file:///etc/passwd"},{"name":"Big","url":"http://e/","bitrate":9e12}])";
    const std::vector<RadioSearchResult> results = ReadRadioBrowserStations(compact);
    ASSERT_EQ(Names(results), (std::vector<std::wstring>{L"Jazz \"One\"", L"No Resolved", L"Big"}));
    EXPECT_EQ(results[0].streamUrl, L"http://a.example/jazz");
    EXPECT_EQ(results[0].location, L"France");
    EXPECT_EQ(results[0].codec, L"MP3");
    EXPECT_EQ(results[0].bitrate, 128);
    EXPECT_EQ(results[0].source, RadioSourceRadioBrowser);
    EXPECT_EQ(results[1].streamUrl, L"https://b.example/s");
    EXPECT_EQ(results[1].bitrate, 0) << "a quoted number is no number";
    EXPECT_EQ(results[2].bitrate, 2147483647);

    // Spaces around the colons and a fractional bitrate: 96.7 is cut to 96, not rounded.
    const std::string pretty = "[\n  {\n    \"name\" : \"Jazz\",\n    \"url\" : \"http://a.example/jazz\",\n"
                               "    \"bitrate\" : 96.7\n  }\n]\n";
    const std::vector<RadioSearchResult> spaced = ReadRadioBrowserStations(pretty);
    ASSERT_EQ(Names(spaced), std::vector<std::wstring>{L"Jazz"});
    EXPECT_EQ(spaced[0].bitrate, 96);
}

TEST(RadioReaders, BrokenOrHostileAnswersYieldNothing)
{
    // 100,000 nested brackets, markup, empty text and a JSON null each give all four JSON readers
    // an empty list.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const std::string& answer : {deep, std::string("<html>404</html>"), std::string(), std::string("null")}) {
        EXPECT_TRUE(ReadRadioBrowserStations(answer).empty());
        EXPECT_TRUE(ReadRadioBrowserCountries(answer).empty());
        EXPECT_TRUE(ReadIHeartStations(answer).empty());
        EXPECT_TRUE(ReadIHeartStreams(answer).empty());
    }
    EXPECT_TRUE(ReadTuneInStations("not xml at all").empty());
}

// A page cut off in transfer keeps the stations that arrived whole, as a partial page shows them.
TEST(RadioReaders, ACutOffAnswerKeepsTheStationsBeforeTheCut)
{
    // Two whole stations, the second with a bracket, quote and brace inside its name, then a
    // trailing comma; each cut after them, inside a key, dropping the comma, at an open brace or
    // before a closing brace, still yields both.
    const std::string whole = R"([{"name":"Whole","url":"http://a/"},{"name":"Two [\"}\"]","url":"http://b/"},)";
    for (const std::string& cut : {whole + R"({"name":"Cut","url")", whole.substr(0, whole.size() - 1), whole + "{",
             whole + R"({"name":"Cut","url":"http://c/")"}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(Names(ReadRadioBrowserStations(cut)), (std::vector<std::wstring>{L"Whole", L"Two [\"}\"]"}));
        // The countries reader keeps the same two whole entries from each cut.
        EXPECT_EQ(ReadRadioBrowserCountries(cut).size(), 2u);
    }
    // A single station that never closes gives nothing, and so does text that does not open as an
    // array.
    EXPECT_TRUE(ReadRadioBrowserStations(R"([{"name":"Cut","url":"http://a/")").empty());
    EXPECT_TRUE(ReadRadioBrowserStations(R"({"name":"Whole","url":"http://a/"},{)").empty());
}

TEST(RadioReaders, OpmlAudioOutlinesAtAnyDepthWithNamesUnescapedTwice)
{
    // Only audio outlines count, nested ones included; the name was escaped twice so &amp;amp;
    // becomes &, while the URL is unescaped once; outlines without a URL or with another scheme
    // are dropped, and one with child text is still read.
    const std::string opml = R"(<?xml version="1.0"?><opml><body>
        <outline type="link" text="Browse" URL="http://t/browse"/>
        <outline text="Stations">
          <outline type="audio" subtext="Paris" text="Rock &amp;amp; Roll &amp;quot;FM&amp;quot;" bitrate="128"
                   URL="http://t/Tune.ashx?id=s1&amp;formats=mp3"/>
          <outline type="audio" text="No Link"/>
          <outline type="audio" text="Other scheme" URL="ftp://t/x"/>
          <outline type="audio" text="Plain" URL="http://t/Tune.ashx?id=s2">child</outline>
        </outline></body></opml>)";
    const std::vector<RadioSearchResult> results = ReadTuneInStations(opml);
    ASSERT_EQ(Names(results), (std::vector<std::wstring>{L"Rock & Roll \"FM\"", L"Plain"}));
    EXPECT_EQ(results[0].streamUrl, L"http://t/Tune.ashx?id=s1&formats=mp3");
    EXPECT_EQ(results[0].location, L"Paris");
    EXPECT_EQ(results[0].bitrate, 128);
    EXPECT_EQ(results[0].source, RadioSourceTuneIn);
    EXPECT_EQ(results[1].bitrate, 0);

    // Link outlines alone give nothing.
    EXPECT_TRUE(ReadTuneInStations(R"(<opml><body><outline type="link" text="A" URL="http://x/"/></body></opml>)").empty());

    // A name of a great many references is decoded in one pass (restarting the search after each
    // would take minutes here).
    std::string many;
    // 100,000 doubly escaped ampersands must decode to exactly 100,000 ampersands.
    for (int i = 0; i < 100000; ++i)
        many += "&amp;amp;";
    const std::vector<RadioSearchResult> long_ = ReadTuneInStations(
        R"(<opml><body><outline type="audio" text=")" + many + R"(" URL="http://t/x"/></body></opml>)");
    ASSERT_EQ(long_.size(), 1u);
    EXPECT_EQ(long_[0].name, std::wstring(100000, L'&'));
}

TEST(RadioReaders, CommercialStationsFromHitsOrResultsWithCallLetters)
{
    // Hits give call letters before the name unless the name already begins with them, the id as
    // text whether number or string, city and state or the state alone, and the description when
    // there is no name; an entry without an id is dropped.
    const std::string hits = R"({"total":3,"hits":[{"id":101,"name":"Rock 101","callLetters":"WROK","city":"Boston",)"
                             R"("state":"MA"},{"id":"202","name":"WJAZ Jazz","callLetters":"WJAZ","state":"NY"},)"
                             R"({"id":303,"description":"Described"},{"name":"No Id"}]})";
    EXPECT_TRUE(HasIHeartHits(hits));
    const std::vector<RadioSearchResult> results = ReadIHeartStations(hits);
    ASSERT_EQ(Names(results), (std::vector<std::wstring>{L"WROK - Rock 101", L"WJAZ Jazz", L"Described"}));
    EXPECT_EQ(results[0].stationId, L"101");
    EXPECT_EQ(results[0].location, L"Boston, MA");
    EXPECT_EQ(results[1].stationId, L"202");
    EXPECT_EQ(results[1].location, L"NY");
    EXPECT_EQ(results[0].source, RadioSourceIHeartRadio);

    const std::string search = R"({"results":{"stations":[{"id":7,"name":"Found"}]}})";
    // The search endpoint's shape has no hits, but its stations under results are still read.
    EXPECT_FALSE(HasIHeartHits(search));
    EXPECT_EQ(Names(ReadIHeartStations(search)), std::vector<std::wstring>{L"Found"});
    // The search endpoint lists artists, songs and others beside the stations: "results" counts
    // only when it comes after "stations".
    EXPECT_EQ(Names(ReadIHeartStations(R"({"results":{"artists":[{"id":1,"name":"An Artist"}],"stations":[{"id":7,)"
                                       R"("name":"Found"}],"songs":[{"id":2,"name":"A Song"}]}})")),
        std::vector<std::wstring>{L"Found"});
    // Here stations holds no list and results comes after it, so results is the list read.
    EXPECT_EQ(Names(ReadIHeartStations(R"({"stations":{"total":1},"results":[{"id":5,"name":"After"}]})")),
        std::vector<std::wstring>{L"After"});
    EXPECT_EQ(Names(ReadIHeartStations(R"({"stations":[{"id":8,"name":"Only"}]})")), std::vector<std::wstring>{L"Only"});
    // Neither key present: nothing is read.
    EXPECT_TRUE(ReadIHeartStations(R"({"other":[{"id":9,"name":"Lost"}]})").empty());
}

TEST(RadioReaders, CommercialStreamsInKindOrderWithoutRepeats)
{
    // The keys are out of order; the secure shoutcast address repeats the plain one, the flv
    // address is not http and the stw one is empty, so three remain, listed in the reader's own
    // order of kinds.
    const std::string answer = R"({"hits":[{"streams":{"secure_pls_stream":"https://s/p.pls","shoutcast_stream":)"
                               R"("http://s/live","secure_shoutcast_stream":"http://s/live","hls_stream":"http://s/h.m3u8",)"
                               R"("flv_stream":"rtmp://s/f","stw_stream":""}}]})";
    EXPECT_EQ(Entries(ReadIHeartStreams(answer)),
        (std::vector<std::pair<std::wstring, std::wstring>>{
            {L"http://s/live", L"Shoutcast"}, {L"http://s/h.m3u8", L"HLS"}, {L"https://s/p.pls", L"PLS (Secure)"}}));
}

TEST(RadioReaders, PlaylistAddressesAreKnownByTheirPath)
{
    // Judged by the path's ending in any case: a query after it is allowed, a fragment is not, a
    // query that merely contains .pls does not count, and .pls with nothing before it is not a
    // playlist.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"http://x/a.m3u", true}, {L"http://x/A.M3U8?token=1", true}, {L"http://x/list.pls", true},
        {L"http://x/list.pls#frag", false}, {L"http://x/a.mp3", false}, {L".pls", false}, {L"x.m3u8", true},
        {L"http://x/stream?format=.pls", false},
    };
    for (const auto& [url, playlist] : cases)
        EXPECT_EQ(IsPlaylistUrl(url), playlist) << url;
}

TEST(RadioReaders, FirstStreamOfPlsAndM3u)
{
    const std::pair<std::string, std::string> cases[] = {
        {"[playlist]\nNumberOfEntries=1\nFile1= http://a/one \t\r\nFile2=http://a/two\n", "http://a/one"},
        {"[Playlist]\r\nFILE1=\r\n", ""},
        {"#EXTM3U\r\n#EXTINF:-1,Title\r\n  relative.mp3\r\n\thttp://a/m3u \r\n", "http://a/m3u"},
        {"song.mp3\n", ""},
        {"httpfoo\nhttp:/broken\nHTTP://a/upper\nhttps://a/s\n", "https://a/s"},
    };
    for (const auto& [text, first] : cases)
        EXPECT_EQ(ExtractFirstStreamUrl(text), first) << text;
}

TEST(RadioReaders, PlaylistEntriesWithTitlesOrNumbers)
{
    using List = std::vector<std::pair<std::wstring, std::wstring>>;
    // An entry without a title is labelled by its File number, so File3 gives Stream 3.
    EXPECT_EQ(Entries(ParsePlaylistEntries("[playlist]\nFile1=http://a/1\nTitle1=One\nFile3=http://a/3\n")),
        (List{{L"http://a/1", L"One"}, {L"http://a/3", L"Stream 3"}}));
    // An EXTINF title labels only the next address; the one after is numbered by its place.
    EXPECT_EQ(Entries(ParsePlaylistEntries("#EXTM3U\n#EXTINF:-1,Morning Show\nhttp://a/1\nhttp://a/2\n")),
        (List{{L"http://a/1", L"Morning Show"}, {L"http://a/2", L"Stream 2"}}));
    // An EXTINF without a comma or with an empty title does not replace the title waiting for the
    // next address.
    EXPECT_EQ(Entries(ParsePlaylistEntries("#EXTINF:-1,Kept\n#EXTINF:no comma\n#EXTINF:-1,\nhttp://a/1\n")),
        (List{{L"http://a/1", L"Kept"}}));
    // The relative File1 is dropped, and the bare address line that follows is still read,
    // numbered as the first stream.
    EXPECT_EQ(Entries(ParsePlaylistEntries("[playlist]\nFile1=rel.mp3\n#\nhttp://a/m\n")), (List{{L"http://a/m", L"Stream 1"}}));
    // Every entry past a gap and past the twentieth, in number order.
    std::string numbered = "[playlist]\nNumberOfEntries=25\n";
    // Written from 25 down to 1 with 12 and 13 left out: 23 entries are kept, sorted by number, so
    // index 11 holds File14.
    for (int n = 25; n >= 1; --n)
        if (n != 12 && n != 13)
            numbered += "File" + std::to_string(n) + "=http://a/" + std::to_string(n) + "\n";
    const std::vector<StreamCandidate> all = ParsePlaylistEntries(numbered);
    ASSERT_EQ(all.size(), 23u);
    EXPECT_EQ(all[11].url, L"http://a/14");
    EXPECT_EQ(all.back().label, L"Stream 25");
    // A playlist without File1 still yields its first present entry.
    EXPECT_EQ(ExtractFirstStreamUrl("[playlist]\nFile2=http://a/2\n"), "http://a/2");
    // A title that a zero byte cuts to nothing gets the numbered label, never an empty menu item.
    using namespace std::string_view_literals;
    // The view literal keeps the zero byte inside the text, which a plain string literal would end
    // at.
    EXPECT_EQ(Entries(ParsePlaylistEntries("[playlist]\nFile1=http://a/1\nTitle1=\0dOne\n"sv)), (List{{L"http://a/1", L"Stream 1"}}));
    EXPECT_EQ(Entries(ParsePlaylistEntries("#EXTINF:-1,\0x\nhttp://a/1\n"sv)), (List{{L"http://a/1", L"Stream 1"}}));
}

// A broken or hostile directory or station sends control characters: names, places and stream
// labels are listed, spoken and kept without them, a line break as a space; a name of nothing else
// is no name.
TEST(RadioReaders, NamesLoseTheirControlCharacters)
{
    // Control characters are dropped, a line break or the C1 next-line character becomes a space,
    // and a name left with nothing is dropped with its station.
    const std::vector<RadioSearchResult> open = ReadRadioBrowserStations(
        R"([{"name":"Jazz\u0001 FM\u001b\u0007\nLive","url":"http://a/","country":"Fr\u0085ance"},)"
        R"({"name":"\u0001\u0007","url":"http://b/"}])");
    ASSERT_EQ(Names(open), std::vector<std::wstring>{L"Jazz FM Live"});
    EXPECT_EQ(open[0].location, L"Fr ance");
    EXPECT_EQ(Names(ReadTuneInStations("<opml><body><outline type=\"audio\" text=\"Rock\x07 One\" subtext=\"Pa\x1bris\" "
                                       "URL=\"http://t/x\"/></body></opml>")),
        std::vector<std::wstring>{L"Rock One"});
    // CR LF together becomes a single space.
    EXPECT_EQ(Names(ReadIHeartStations(R"({"stations":[{"id":8,"name":"\u0001Only\r\nOne"}]})")),
        std::vector<std::wstring>{L"Only One"});
    // A title of a control character alone falls back to the numbered label.
    EXPECT_EQ(Entries(ParsePlaylistEntries("[playlist]\nFile1=http://a/1\nTitle1=Mor\x01ning\nFile2=http://a/2\nTitle2=\x07\n")),
        (std::vector<std::pair<std::wstring, std::wstring>>{{L"http://a/1", L"Morning"}, {L"http://a/2", L"Stream 2"}}));
}
