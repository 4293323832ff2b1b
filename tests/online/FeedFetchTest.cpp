// Feed fetching against servers on 127.0.0.1: what is requested, what a challenge, a redirect,
// an error page or a failed connection leave in the answer and the report, and the report text.
#include "online/FeedFetch.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

namespace {

const std::string Feed = "<rss><channel><title>Caf\xC3\xA9</title></channel></rss>";

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Basic credentials "ann" / "s3cret"; anything else is challenged.
HttpServerReply Guarded(const std::string& head, const std::string& expected = "Basic YW5uOnMzY3JldA==")
{
    if (Has(head, "Authorization: " + expected + "\r\n"))
        return {200, "", Feed};
    return {401, "WWW-Authenticate: Basic realm=\"feeds\"\r\n", "who are you?"};
}

std::wstring Url(const std::string& base, const std::wstring& path = L"")
{
    return std::wstring(base.begin(), base.end()) + path;
}

} // namespace

TEST(FeedFetch, FollowsRedirectsKeepsTheQueryAndNamesItself)
{
    LocalHttpServer server([](const std::string& target, const std::string&) {
        if (target == "/old?id=7")
            return HttpServerReply{301, "Location: /feed?id=7&x=1\r\n", ""};
        return target == "/feed?id=7&x=1" || target == "/" ? HttpServerReply{200, "", Feed} : HttpServerReply{404, "", ""};
    });
    FeedFetchReport report;
    EXPECT_EQ(HttpGetFeed(Url(server.Base(), L"/old?id=7"), &report), L"<rss><channel><title>Caf\u00e9</title></channel></rss>");
    EXPECT_EQ(report.httpStatus, 200u);
    EXPECT_EQ(report.bytesReceived, Feed.size());
    EXPECT_EQ(report.networkError, 0u);
    EXPECT_TRUE(report.errorText.empty());
    EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/old?id=7", "/feed?id=7&x=1"}));
    const std::string head = server.Requests().at(0);
    EXPECT_TRUE(Has(head, "User-Agent: Larkspindle/1.0\r\n")) << head;
    EXPECT_FALSE(Has(head, "Authorization:")) << head;

    EXPECT_FALSE(HttpGetFeed(Url(server.Base())).empty()) << "no path fetches /";
    EXPECT_EQ(server.Targets().back(), "/");
}

TEST(FeedFetch, CredentialsGoOnlyInAnswerToTheChallenge)
{
    LocalHttpServer server([](const std::string&, const std::string& head) { return Guarded(head); });
    const std::wstring url = Url(server.Base(), L"/private.xml");
    FeedFetchReport report;
    EXPECT_FALSE(HttpGetFeedWithCredentials(url, L"ann", L"s3cret", &report).empty());
    EXPECT_EQ(report.httpStatus, 200u);
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(Has(requests[0], "Authorization:")) << "sent before any challenge:\n" << requests[0];

    FeedFetchReport refused;
    EXPECT_TRUE(HttpGetFeedWithCredentials(url, L"ann", L"wrong", &refused).empty());
    EXPECT_EQ(refused.httpStatus, 401u);
    EXPECT_EQ(refused.responsePreview, L"who are you?");
    EXPECT_TRUE(HttpGetFeed(url).empty()) << "no credentials, no feed";
}

TEST(FeedFetch, CredentialsDoNotFollowARedirectToAnotherServer)
{
    LocalHttpServer other([](const std::string&, const std::string& head) { return Guarded(head); });
    const std::string elsewhere = other.Base() + "/taken.xml";
    LocalHttpServer server([&](const std::string&, const std::string&) {
        return HttpServerReply{302, "Location: " + elsewhere + "\r\n", ""};
    });
    FeedFetchReport report;
    EXPECT_TRUE(HttpGetFeedWithCredentials(Url(server.Base(), L"/feed"), L"ann", L"s3cret", &report).empty());
    EXPECT_EQ(report.httpStatus, 401u);
    for (const std::string& head : other.Requests())
        EXPECT_FALSE(Has(head, "Authorization:")) << head;
}

TEST(FeedFetch, AnEmptyUserNameStillSendsThePassword)
{
    LocalHttpServer server([](const std::string&, const std::string& head) { return Guarded(head, "Basic OnMzY3JldA=="); });
    EXPECT_FALSE(HttpGetFeedWithCredentials(Url(server.Base(), L"/f"), L"", L"s3cret").empty());
}

TEST(FeedFetch, AnErrorPageIsNoFeedButItsStatusAndStartAreReported)
{
    const std::string page = "<html>" + std::string(500, 'x') + "</html>";
    LocalHttpServer server([&](const std::string&, const std::string&) { return HttpServerReply{404, "", page}; });
    FeedFetchReport report;
    EXPECT_TRUE(HttpGetFeed(Url(server.Base(), L"/gone"), &report).empty());
    EXPECT_EQ(report.httpStatus, 404u);
    EXPECT_EQ(report.bytesReceived, page.size());
    EXPECT_EQ(report.responsePreview, std::wstring(L"<html>") + std::wstring(394, L'x'));
    EXPECT_EQ(report.networkError, 0u);
}

TEST(FeedFetch, RefusedSchemesMakeNoRequest)
{
    for (const std::wstring url : {L"ftp://127.0.0.1/feed", L"file:///etc/passwd", L"127.0.0.1/feed", L""}) {
        FeedFetchReport report;
        EXPECT_TRUE(HttpGetFeed(url, &report).empty());
        EXPECT_EQ(report.errorText, L"Unsupported URL scheme (expected http:// or https://)");
        EXPECT_EQ(report.httpStatus, 0u);
    }
}

TEST(FeedFetch, AFailedConnectionIsReportedWithItsCodeAndText)
{
    std::string base;
    {
        LocalHttpServer closed([](const std::string&, const std::string&) { return HttpServerReply{}; });
        base = closed.Base();
    }
    const std::wstring url = Url(base, L"/feed");
    FeedFetchReport report;
    EXPECT_TRUE(HttpGetFeed(url, &report).empty());
    EXPECT_EQ(report.httpStatus, 0u);
    EXPECT_NE(report.networkError, 0u);
    EXPECT_EQ(report.errorText, FormatInternetError(report.networkError));
    EXPECT_EQ(FormatFeedFetchReport(url, report),
        L"Feed URL:\r\n" + url + L"\r\n\r\nHTTP status: (not reached)\r\nNetwork error: "
            + std::to_wstring(report.networkError) + L" - " + report.errorText
            + L"\r\nBytes received: 0\r\n<item> tags in XML: 0\r\nEpisodes extracted (had audio URL + title): 0\r\n");
}

TEST(FeedFetch, ABodyPastTheCapIsRefused)
{
    LocalHttpServer server([](const std::string&, const std::string&) {
        HttpServerReply reply{200, "", std::string(1 << 16, 'a')};
        reply.endless = true;
        return reply;
    });
    FeedFetchReport report;
    EXPECT_TRUE(HttpGetFeed(Url(server.Base(), L"/"), &report).empty());
    EXPECT_EQ(report.errorText, L"The answer is larger than 20 MiB");
}

TEST(FeedFetch, ErrorTextsAreTrimmedAndTheReportSaysWhereTheFetchStopped)
{
    EXPECT_EQ(FormatInternetError(0), L"");
    for (std::uint32_t code = 1; code < 100; ++code) {
        const std::wstring text = FormatInternetError(code);
        ASSERT_FALSE(text.empty()) << code;
        EXPECT_EQ(std::wstring_view(L"\r\n .").find(text.back()), std::wstring_view::npos) << code;
    }

    FeedFetchReport report;
    report.httpStatus = 200;
    report.errorText = L"The feed is not well-formed XML";
    report.bytesReceived = 12;
    report.itemTags = 3;
    report.episodesExtracted = 1;
    report.responsePreview = L"<rss>";
    EXPECT_EQ(FormatFeedFetchReport(L"http://ann:s3cret@example.test/f", report),
        L"Feed URL:\r\nhttp://***@example.test/f\r\n\r\nHTTP status: 200\r\nError: The feed is not well-formed XML\r\n"
        L"Bytes received: 12\r\n<item> tags in XML: 3\r\nEpisodes extracted (had audio URL + title): 1\r\n"
        L"\r\nResponse preview (first 400 chars):\r\n<rss>");
}
