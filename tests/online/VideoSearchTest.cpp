// The video-site search against a fake data API on 127.0.0.1 and a stand-in yt-dlp: the request
// sent (query and key percent-encoded), paging with Load More, the fall-back to yt-dlp, and the
// reading of pasted links.
#include "online/VideoSearch.h"
#include "core/AppSettings.h"
#include "online/YtdlpRunner.h"
#include "tests/online/YtdlpStandIn.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <map>

using onlinetest::YtdlpStandIn;

namespace {

std::string Item(const std::string& id, const std::string& title, const std::string& channel)
{
    return R"({"kind":"youtube#searchResult","id":{"kind":"youtube#video","videoId":")" + id +
        R"("},"snippet":{"title":")" + title + R"(","channelTitle":")" + channel + R"(","description":"x"}})";
}

// Three items and the token "PAGE2": the middle item has no title, so this page is expected to
// give two result lines, and "PAGE2" is the key FakeDataApi finds after "&pageToken=" when Load
// More asks for the next page.
const std::string FirstPage = R"({"nextPageToken":"PAGE2","items":[)" + Item("v1", "One", "Alpha") + "," +
    R"({"id":{"videoId":"v2"},"snippet":{"channelTitle":"No title"}},)" + Item("v3", "Three", "Gamma") + "]}";
// Has no nextPageToken, which is why HasMoreVideoResults turns false once this page has been
// appended.
const std::string SecondPage = R"({"items":[)" + Item("v4", "Four", "Delta") + "]}";
// One line as yt-dlp prints it; the tests expect it shown as "From yt-dlp - C [1:00]", with
// duration_string in brackets.
const std::string YtdlpLine = R"({"id":"y1","title":"From yt-dlp","channel":"C","duration_string":"1:00"})";

// A data API whose answers are looked up by the request's page token ("" for the first page).
class FakeDataApi {
public:
    // The handler captures this, so pages_ must be built before server_ can answer; the
    // declaration order below (pages_ first) ensures it. The services are then pointed at this
    // server, so the search under test sends its requests here.
    explicit FakeDataApi(std::map<std::string, HttpServerReply> pages)
        : pages_(std::move(pages)), server_([this](const std::string& target, const std::string&) { return Answer(target); })
    {
        VideoSiteServices services;
        services.dataApi = server_.Base();
        SetVideoSiteServices(services);
    }
    // Restores the default services and clears the key and the search state, so no server address,
    // key or results carry into the next test.
    ~FakeDataApi()
    {
        SetVideoSiteServices(VideoSiteServices());
        ApiKey.clear();
        ClearVideoSearch();
    }
    std::vector<std::string> Targets() { return server_.Targets(); }

private:
    HttpServerReply Answer(const std::string& target)
    {
        // 11 is the length of "&pageToken=": for "...&key=k&pageToken=PAGE2" the lookup key is
        // "PAGE2", and a target without the token looks up "". This needs the token to be the last
        // parameter, as the expected targets in the first test show.
        const std::size_t at = target.find("&pageToken=");
        const auto page = pages_.find(at == std::string::npos ? "" : target.substr(at + 11));
        // A token the test did not supply answers 404 with an empty object.
        return page == pages_.end() ? HttpServerReply{404, "", "{}"} : page->second;
    }

    std::map<std::string, HttpServerReply> pages_;
    LocalHttpServer server_;
};

// The dialog's steps, with each fetch on the calling thread.
bool SearchVideoQuery()
{
    // Returns ShowVideoPage's result, which the tests read as whether the first page gave anything
    // to show.
    return ShowVideoPage(YouTubeSearch(FirstVideoPageQuery()));
}

int LoadMoreVideoResults()
{
    // Gives 0 without a request when there is no further page; otherwise the count AppendVideoPage
    // reports, 1 after SecondPage and 0 when that page fails.
    return HasMoreVideoResults() ? AppendVideoPage(YouTubeSearch(NextVideoPageQuery())) : 0;
}

} // namespace

TEST(VideoSearch, ApiSearchPagesWithLoadMoreAndEncodesQueryAndKey)
{
    FakeDataApi api({{"", {200, "", FirstPage}}, {"PAGE2", {200, "", SecondPage}}});
    YtdlpStandIn ytdlp("exit 0");
    // The key and query hold characters that must be percent-encoded (&, space, =, +, and é as two
    // UTF-8 bytes); the expected target shows each encoded form.
    ApiKey = L"k&y =1";
    BeginVideoQuery(L"caf\u00e9 jazz+");
    ASSERT_TRUE(SearchVideoQuery());
    EXPECT_EQ(VideoResultLines(), (std::vector<std::wstring>{L"One - Alpha", L"Three - Gamma"}))
        << "an item without a title is skipped; results have no duration";
    EXPECT_TRUE(HasMoreVideoResults());
    EXPECT_EQ(LoadMoreVideoResults(), 1);
    EXPECT_EQ(VideoResultLines(), (std::vector<std::wstring>{L"One - Alpha", L"Three - Gamma", L"Four - Delta"}));
    EXPECT_FALSE(HasMoreVideoResults()) << "the last page has no token";
    const std::vector<std::string> targets = api.Targets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0], "/youtube/v3/search?part=snippet&type=video&maxResults=25&q=caf%C3%A9%20jazz%2B&key=k%26y%20%3D1");
    // The second request repeats the first and only appends the token.
    EXPECT_EQ(targets[1], targets[0] + "&pageToken=PAGE2");
    EXPECT_TRUE(ytdlp.Arguments().empty()) << "yt-dlp is not asked when the data API answers";
}

// The data API writes titles and channel names as HTML text; control characters go from them as
// from every outside text.
TEST(VideoSearch, ApiTitlesAreReadAsHtmlText)
{
    // The channel carries a bell control character and a newline between "Jerry" and "TV"; the
    // expected line has a single space there.
    FakeDataApi api({{"", {200, "", R"({"items":[)" + Item("v1", "Rock &amp; Roll &#39;77 &quot;Live&quot;",
        R"(Tom &amp; Jerry\u0007\nTV)") + "]}"}}});
    YtdlpStandIn ytdlp("exit 0");
    ApiKey = L"k";
    BeginVideoQuery(L"rock");
    ASSERT_TRUE(SearchVideoQuery());
    EXPECT_EQ(VideoResultLines(), std::vector<std::wstring>{L"Rock & Roll '77 \"Live\" - Tom & Jerry TV"});
}

TEST(VideoSearch, AFailingApiFallsBackToYtdlpForTheFirstPageOnly)
{
    // The first page fails with 403, so the search falls back to yt-dlp; its "ytsearch25:" prefix
    // matches the API's maxResults=25.
    FakeDataApi api({{"", {403, "", R"({"error":{"code":403,"message":"quota"}})"}}, {"PAGE2", {500, "", "{}"}}});
    YtdlpStandIn ytdlp("echo '" + YtdlpLine + "'");
    ApiKey = L"key";
    BeginVideoQuery(L"cats");
    ASSERT_TRUE(SearchVideoQuery());
    EXPECT_EQ(VideoResultLines(), (std::vector<std::wstring>{L"From yt-dlp - C [1:00]"}));
    EXPECT_FALSE(HasMoreVideoResults()) << "yt-dlp gives one page";
    EXPECT_EQ(ytdlp.Arguments().back(), "ytsearch25:cats");

    // A further page that fails is no page: nothing is added and there is no more.
    ApiKey = L"key";
    // Built while api still lives; its constructor points the services at this second server, so
    // the dogs search is served here and page 2 answers 500.
    FakeDataApi paging({{"", {200, "", FirstPage}}, {"PAGE2", {500, "", "{}"}}});
    BeginVideoQuery(L"dogs");
    ASSERT_TRUE(SearchVideoQuery());
    ASSERT_TRUE(HasMoreVideoResults());
    EXPECT_EQ(LoadMoreVideoResults(), 0);
    EXPECT_FALSE(HasMoreVideoResults());
    EXPECT_EQ(VideoResults().size(), 2u);
}

TEST(VideoSearch, WithoutAKeyOnlyYtdlpIsAskedAndFailuresKeepNothing)
{
    FakeDataApi api({{"", {200, "", FirstPage}}});
    {
        YtdlpStandIn ytdlp("echo '" + YtdlpLine + "'");
        BeginVideoQuery(L"birds");
        ASSERT_TRUE(SearchVideoQuery());
        EXPECT_EQ(VideoResults().size(), 1u);
        EXPECT_TRUE(api.Targets().empty()) << "no key, no data API request";
        EXPECT_EQ(LoadMoreVideoResults(), 0);
    }
    BeginVideoQuery(L"birds");
    EXPECT_FALSE(SearchVideoQuery()) << "neither a key nor yt-dlp";
    EXPECT_TRUE(VideoResults().empty());
}

TEST(VideoSearch, PastedTextIsReadAsALinkOrSearchedFor)
{
    struct Case {
        std::wstring text;
        VideoRequestKind kind;
        std::wstring id;
    };
    // A list parameter wins over v; channel, handle and feed links, an empty v, text merely
    // holding v= and an upper-case host are all searched for as text.
    const Case cases[] = {
        {L"https://www.youtube.com/watch?v=abc123&t=10", VideoRequestKind::Video, L"abc123"},
        {L"https://www.youtube.com/watch?v=abc123&list=PLxyz#top", VideoRequestKind::Playlist, L"PLxyz"},
        {L"https://youtu.be/short1?si=tracking", VideoRequestKind::Video, L"short1"},
        {L"https://www.youtube.com/channel/UC123/videos", VideoRequestKind::Search, L""},
        {L"https://www.youtube.com/@someone", VideoRequestKind::Search, L""},
        {L"https://www.youtube.com/feed/trending", VideoRequestKind::Search, L""},
        {L"https://www.youtube.com/watch?v=", VideoRequestKind::Search, L""},
        {L"jazz v=notalink", VideoRequestKind::Search, L""},
        {L"https://YOUTUBE.COM/watch?v=abc", VideoRequestKind::Search, L""},
    };
    for (const Case& c : cases) {
        const VideoRequest request = ReadVideoRequest(c.text);
        // Narrows each wide character to one byte, which is enough for these ASCII texts.
        EXPECT_EQ(request.kind, c.kind) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(request.id, c.id) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(VideoSearch, PlaylistReplacesResultsAndEndsPaging)
{
    FakeDataApi api({{"", {200, "", FirstPage}}});
    // Duration 30 shows as [0:30]; an entry with no channel has no " - " part.
    YtdlpStandIn ytdlp("echo '{\"id\":\"p1\",\"title\":\"Entry\",\"duration\":30}'");
    ApiKey = L"key";
    BeginVideoQuery(L"x");
    ASSERT_TRUE(SearchVideoQuery());
    ASSERT_TRUE(HasMoreVideoResults());
    EXPECT_TRUE(ShowVideoPage(ListVideoPlaylist(L"PL1")));
    EXPECT_EQ(VideoResultLines(), (std::vector<std::wstring>{L"Entry [0:30]"}));
    EXPECT_FALSE(HasMoreVideoResults());
    ResetVideoResults();
    EXPECT_TRUE(VideoResults().empty());
}
