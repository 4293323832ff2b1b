// The directory searches and the stream resolution against fake directories on 127.0.0.1: the
// requests sent, the results kept, and what a failing server leaves.
#include "online/RadioHttp.h"
#include "online/RadioSearch.h"
#include "online/RadioStreams.h"
#include "tests/online/OnlineTestSupport.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <functional>

using onlinetest::FakeDirectories;
using onlinetest::Ok;

namespace {

// One station with a resolved http address, served as the answer to several requests.
const std::string StationsAnswer = R"([{"name":"Jazz FM","url_resolved":"http://s/jazz","country":"France","bitrate":128}])";

std::vector<std::wstring> Urls(const std::vector<StreamCandidate>& candidates)
{
    std::vector<std::wstring> urls;
    for (const StreamCandidate& candidate : candidates)
        urls.push_back(candidate.url);
    return urls;
}

// Widens byte by byte, which is only right for the ASCII addresses these tests build.
std::wstring WideText(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

} // namespace

TEST(RadioSearch, OpenDirectoryRequestsCarryWordsOrCountryWithTheirOrder)
{
    // Each target is the exact request a search must send: words alone, country alone with the
    // most-clicked order, and both together without an order; any other target gets 404.
    FakeDirectories fake({
        {"/json/stations/search?limit=100&hidebroken=true&name=jazz+%26+blues", Ok(StationsAnswer)},
        {"/json/stations/search?limit=100&hidebroken=true&country=C%C3%B4te&order=clickcount&reverse=true", Ok(StationsAnswer)},
        {"/json/stations/search?limit=100&hidebroken=true&name=jazz&country=France", Ok(StationsAnswer)},
    });
    // The list starts with three empty entries to show each search replaces its contents.
    std::vector<RadioSearchResult> list(3);
    ASSERT_TRUE(SearchRadioBrowser(L"jazz & blues", L"", list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, L"Jazz FM");
    EXPECT_TRUE(SearchRadioBrowser(L"", L"C\u00f4te", list));
    EXPECT_TRUE(SearchRadioBrowser(L"jazz", L"France", list));
    EXPECT_FALSE(SearchRadioBrowser(L"unknown", L"", list)) << "a 404 finds nothing";
    // A failed search leaves the list empty, not holding the earlier result.
    EXPECT_TRUE(list.empty());
    // The open directory's request carries no JSON accept header.
    EXPECT_EQ(fake.Server().Requests().at(0).find("Accept: application/json"), std::string::npos);
}

TEST(RadioSearch, OpmlDirectoryFindsNestedAudioOutlines)
{
    // The station sits inside a group outline and its name is escaped twice.
    FakeDirectories fake({{"/Search.ashx?query=news", Ok(R"(<opml><body><outline text="Group"><outline type="audio" )"
                                                          R"(text="News &amp;amp; More" URL="http://t/Tune.ashx?id=1"/>)"
                                                          R"(</outline></body></opml>)")},
        {"/Search.ashx?query=links", Ok(R"(<opml><body><outline type="link" text="L" URL="http://t/x"/></body></opml>)")}});
    std::vector<RadioSearchResult> list;
    ASSERT_TRUE(SearchTuneIn(L"news", list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, L"News & More");
    // Link outlines alone count as finding nothing.
    EXPECT_FALSE(SearchTuneIn(L"links", list));
}

TEST(RadioSearch, CommercialDirectoryAsksTheSearchEndpointOnlyWithoutHits)
{
    // The rock answer has hits; the jazz answer has only a total, so that search must go on to the
    // search endpoint.
    FakeDirectories fake({
        {"/api/v2/content/liveStations?countryCode=US&limit=20&q=rock", Ok(R"({"hits":[{"id":1,"name":"Rock"}]})")},
        {"/api/v2/content/liveStations?countryCode=US&limit=20&q=jazz", Ok(R"({"total":0})")},
        {"/api/v3/search/all?keywords=jazz&startIndex=0&maxRows=20",
            Ok(R"({"results":{"stations":[{"id":2,"name":"Jazz","callLetters":"WJZZ"}]}})")},
    });
    std::vector<RadioSearchResult> list;
    ASSERT_TRUE(SearchIHeartRadio(L"rock", list));
    // One request for rock: hits were found, so the search endpoint is not asked.
    EXPECT_EQ(fake.Server().Targets().size(), 1u);
    const std::string head = fake.Server().Requests().at(0);
    // The request must send the generic accept line followed directly by the JSON one.
    EXPECT_NE(head.find("Accept: */*\r\nAccept: application/json\r\n"), std::string::npos) << head;

    ASSERT_TRUE(SearchIHeartRadio(L"jazz", list));
    // Jazz adds two requests, the live stations query and then the search, for three in all.
    EXPECT_EQ(fake.Server().Targets().size(), 3u);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, L"WJZZ - Jazz");
    EXPECT_EQ(list[0].stationId, L"2");
}

TEST(RadioSearch, SilentOversizedOrMissingAnswersFindNothing)
{
    // A server that never answers, one that never stops sending, and a target with no reply set
    // (404) must each end in false, the first two within the fake directories' limits.
    HttpServerReply silent;
    silent.silent = true;
    HttpServerReply endless{200, "", StationsAnswer};
    endless.endless = true;
    FakeDirectories fake({
        {"/json/stations/search?limit=100&hidebroken=true&name=silent", silent},
        {"/json/stations/search?limit=100&hidebroken=true&name=endless", endless},
    });
    std::vector<RadioSearchResult> list;
    for (const wchar_t* words : {L"silent", L"endless", L"missing"})
        EXPECT_FALSE(SearchRadioBrowser(words, L"", list)) << words;
}

// A directory that cannot be reached (nothing listens at its port, or its server hangs up without
// a word) is told apart from one that answered with nothing: the search says why it got no
// answer, for each of the three directories.
TEST(RadioSearch, AnUnreachableDirectorySaysWhyAndAnAnswerWithNoneDoesNot)
{
    HttpServerReply hangUp;
    hangUp.hangUp = true;
    // The same checks run for each directory's search, each taking the list and where to write
    // why.
    const std::vector<std::function<bool(std::vector<RadioSearchResult>&, std::wstring*)>> searches = {
        [](auto& list, auto* why) { return SearchRadioBrowser(L"jazz", L"", list, why); },
        [](auto& list, auto* why) { return SearchTuneIn(L"jazz", list, why); },
        [](auto& list, auto* why) { return SearchIHeartRadio(L"jazz", list, why); },
    };
    for (std::size_t source = 0; source < searches.size(); ++source) {
        std::vector<RadioSearchResult> list;
        // why starts filled so the answering case shows the search actually clears it.
        std::wstring why = L"left over";
        {
            FakeDirectories answering({}); // every target: 404
            EXPECT_FALSE(searches[source](list, &why)) << source;
            EXPECT_EQ(why, L"") << source;
        }
        {
            FakeDirectories shortLimits({}); // its limits, and the services restored after
            // This server closes each connection without replying.
            LocalHttpServer server([&](const std::string&, const std::string&) { return hangUp; });
            RadioServices services = CurrentRadioServices();
            // All three directories point at it, so whichever search runs meets the hang-up.
            services.radioBrowser = services.tuneIn = services.iHeartRadio = server.Base();
            SetRadioServices(services);
            EXPECT_FALSE(searches[source](list, &why)) << source;
            EXPECT_NE(why, L"") << source;
            // Port 1 on the local machine, where nothing listens, gives a failed connection.
            services.radioBrowser = services.tuneIn = services.iHeartRadio = "http://127.0.0.1:1";
            SetRadioServices(services);
            // Cleared so the check below cannot pass on the hang-up's message.
            why.clear();
            EXPECT_FALSE(searches[source](list, &why)) << source;
            EXPECT_NE(why, L"") << source;
        }
    }
}

TEST(RadioSearch, TheCountryListLoadsOnceOffTheCallingThread)
{
    // One entry has an empty name and must be left out of the list.
    FakeDirectories fake({{"/json/countries?hidebroken=true&order=stationcount&reverse=true",
        Ok(R"([{"name":"Germany","stationcount":900},{"name":""},{"name":"France"}])")}});
    std::atomic<int> done{0};
    // Two loads started back to back must share one request and one callback.
    StartCountryLoad([&done] { ++done; });
    StartCountryLoad([&done] { ++done; });
    ASSERT_TRUE(WaitUntil([&done] { return done > 0; }));
    EXPECT_TRUE(RadioCountriesLoaded());
    EXPECT_EQ(RadioCountries(), (std::vector<std::wstring>{L"Germany", L"France"}));
    // Once loaded, a further start neither calls back nor asks again: done stays 1 and only one
    // request was made.
    StartCountryLoad([&done] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(fake.Server().Targets().size(), 1u);
}

TEST(RadioSearch, PlaylistChainsAreFollowedForThreeDownloads)
{
    // Playlists that lead to the next: /1.pls -> /2.pls -> /3.pls -> /4.pls -> the stream.
    std::string base;
    // base is captured by reference and filled after the server listens, since the handler needs
    // the server's own address.
    LocalHttpServer server([&base](const std::string& target, const std::string&) -> HttpServerReply {
        const std::map<std::string, std::string> next = {{"/1.pls", "/2.pls"}, {"/2.pls", "/3.pls"}, {"/3.pls", "/4.pls"},
            {"/4.pls", "/stream"}};
        if (const auto it = next.find(target); it != next.end())
            return Ok("[playlist]\nFile1=" + base + it->second + "\n");
        // A list of a relative path alone has no address to follow.
        return target == "/only-relative.m3u" ? Ok("song.mp3\n") : HttpServerReply{404, "", ""};
    });
    base = server.Base();
    // Only the fake's limits are wanted here; the playlists are served by this server.
    FakeDirectories limits({});
    // Four files: the third one's entry, itself a playlist, comes back after three downloads.
    EXPECT_EQ(ResolvePlaylistUrl(WideText(base + "/1.pls")), WideText(base + "/4.pls"));
    // Three files: the stream.
    EXPECT_EQ(ResolvePlaylistUrl(WideText(base + "/2.pls")), WideText(base + "/stream"));
    // Nothing absolute in the list: resolution gives an empty address.
    EXPECT_EQ(ResolvePlaylistUrl(WideText(base + "/only-relative.m3u")), L"");

    RadioSearchResult result;
    result.streamUrl = WideText(base + "/only-relative.m3u");
    EXPECT_EQ(ResolveStationStreamUrl(result), result.streamUrl) << "an unfollowable playlist is played as it is";
    result.streamUrl = WideText(base + "/3.pls");
    // /3.pls leads to /4.pls and then the stream, two downloads, within the three allowed.
    EXPECT_EQ(ResolveStationStreamUrl(result), WideText(base + "/stream"));
}

// The player reads HLS itself: a master or media playlist (lines of "#EXT-X-") is the stream,
// handed on as it is, wherever it is met; a plain list named .m3u8 is still followed.
TEST(RadioSearch, HlsPlaylistsAreTheStreamsThemselves)
{
    std::string self;
    // Each target tests one path: master has an EXT-X line and is itself the stream; media.m3u is
    // one too, its EXT-X line indented and its name not .m3u8, met through station.pls; plain.m3u8
    // has none and is followed to /stream; the three tune links answer a bare master address, a
    // titled list of both, and segments.
    LocalHttpServer server([&self](const std::string& target, const std::string&) -> HttpServerReply {
        if (target == "/master.m3u8")
            return Ok("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000\n" + self + "/media.m3u8\n");
        if (target == "/media.m3u")
            return Ok("#EXTM3U\r\n  #EXT-X-TARGETDURATION:4\r\n#EXTINF:4,\r\n" + self + "/seg0.ts\r\n");
        if (target == "/station.pls")
            return Ok("[playlist]\nFile1=" + self + "/media.m3u\n");
        if (target == "/plain.m3u8")
            return Ok("#EXTM3U\n" + self + "/stream\n");
        if (target == "/Tune.ashx?id=1")
            return Ok(self + "/master.m3u8\n");
        if (target == "/Tune.ashx?id=2")
            return Ok("#EXTINF:-1,HLS\n" + self + "/master.m3u8\n#EXTINF:-1,Plain\n" + self + "/plain.m3u8\n");
        if (target == "/Tune.ashx?id=3")
            return Ok("#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\n" + self + "/seg0.ts\n#EXTINF:4,\n" + self + "/seg1.ts\n");
        return {404, "", ""};
    });
    self = server.Base();
    FakeDirectories limits({});
    EXPECT_EQ(ResolvePlaylistUrl(WideText(self + "/master.m3u8")), WideText(self + "/master.m3u8"));
    EXPECT_EQ(ResolvePlaylistUrl(WideText(self + "/station.pls")), WideText(self + "/media.m3u"));
    EXPECT_EQ(ResolvePlaylistUrl(WideText(self + "/plain.m3u8")), WideText(self + "/stream"));
    RadioSearchResult result;
    result.streamUrl = WideText(self + "/master.m3u8");
    EXPECT_EQ(ResolveStationStreamUrl(result), result.streamUrl);

    result.source = RadioSourceTuneIn;
    result.streamUrl = WideText(self + "/Tune.ashx?id=1");
    // A tune link whose answer names an HLS master offers that master, not its media list.
    EXPECT_EQ(Urls(CollectStationStreams(result)), std::vector<std::wstring>{WideText(self + "/master.m3u8")});
    result.streamUrl = WideText(self + "/Tune.ashx?id=2");
    const std::vector<StreamCandidate> offered = CollectStationStreams(result);
    // The HLS entry keeps its EXTINF title; the plain list is followed to its stream.
    EXPECT_EQ(Urls(offered), (std::vector<std::wstring>{WideText(self + "/master.m3u8"), WideText(self + "/stream")}));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].label, L"HLS");
    result.streamUrl = WideText(self + "/Tune.ashx?id=3");
    EXPECT_EQ(Urls(CollectStationStreams(result)), std::vector<std::wstring>{result.streamUrl})
        << "a tune link that answers with the segments is the stream";
}

TEST(RadioSearch, TuneInLinksOfferTheirPlaylistsStreams)
{
    // The handler needs the server's own address, which is known once it listens.
    std::string self;
    LocalHttpServer server([&self](const std::string& target, const std::string&) -> HttpServerReply {
        // The tune link leads to a list that repeats /high and names a /x.pls which answers 404;
        // only high and low are expected to be offered.
        if (target == "/Tune.ashx?id=1")
            return Ok(self + "/nested.m3u\n");
        if (target == "/nested.m3u")
            return Ok("#EXTINF:-1,High\n" + self + "/high\n#EXTINF:-1,Low\n" + self + "/low\n" + self + "/high\n" + self + "/x.pls\n");
        if (target == "/Tune.ashx?id=2")
            return Ok("[playlist]\nFile1=" + self + "/a\nFile3=" + self + "/c\nTitle3=Third\n");
        return {404, "", ""};
    });
    self = server.Base();
    FakeDirectories limits({});
    const std::vector<StreamCandidate> nested = ResolveTuneInStreams(WideText(self + "/Tune.ashx?id=1"));
    EXPECT_EQ(Urls(nested), (std::vector<std::wstring>{WideText(self + "/high"), WideText(self + "/low")}));
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested[0].label, L"High");

    RadioSearchResult result;
    result.source = RadioSourceTuneIn;
    result.streamUrl = WideText(self + "/Tune.ashx?id=2");
    // File2 is absent, so the two entries are labelled by number and by Title3.
    const std::vector<StreamCandidate> gaps = CollectStationStreams(result);
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_EQ(gaps[0].label, L"Stream 1");
    EXPECT_EQ(gaps[1].label, L"Third");
}

TEST(RadioSearch, CommercialStreamsNeedADigitIdAndFollowTheirPlaylists)
{
    std::string self;
    // Station 42 offers three kinds; its HLS list names only a relative chunk and its PLS answers
    // 404, so neither can be followed.
    LocalHttpServer server([&self](const std::string& target, const std::string&) -> HttpServerReply {
        if (target == "/api/v2/content/liveStations/42")
            return Ok(R"({"hits":[{"streams":{"shoutcast_stream":")" + self + R"(/live","hls_stream":")" + self
                + R"(/h.m3u8","pls_stream":")" + self + R"(/dead.pls"}}]})");
        if (target == "/h.m3u8")
            return Ok("#EXTM3U\nchunk1.ts\n");
        return {404, "", ""};
    });
    self = server.Base();
    FakeDirectories fake({});
    // Only the commercial directory is pointed at this server.
    RadioServices services = CurrentRadioServices();
    services.iHeartRadio = self;
    SetRadioServices(services);

    RadioSearchResult result;
    result.source = RadioSourceIHeartRadio;
    // Spaces and tabs around the id are trimmed before it is used.
    result.stationId = L" 42\t";
    const std::vector<StreamCandidate> streams = CollectStationStreams(result);
    EXPECT_EQ(Urls(streams), (std::vector<std::wstring>{WideText(self + "/live"), WideText(self + "/dead.pls"), WideText(self + "/h.m3u8")}))
        << "unfollowable playlists stay as they are";

    // Ids that are not a plain run of digits (a path, a gap, empty, a word, a sign) give nothing.
    for (const wchar_t* id : {L"42/../x", L"4 2", L"", L"null", L"-1"})
        EXPECT_TRUE(ListLiveStationStreams(id).empty()) << id;
    // Three requests in all: the station 42 lookup first, then its two playlists; none of the
    // rejected ids reached the server.
    EXPECT_EQ(server.Targets().front(), "/api/v2/content/liveStations/42");
    EXPECT_EQ(server.Targets().size(), 3u);
}
