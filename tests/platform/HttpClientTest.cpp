// The HTTP client against servers of the test's own on 127.0.0.1: what it sends, which answers it
// takes, and how it ends requests that would otherwise never end.
#include "platform/net/HttpClient.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

HttpLimits ShortLimits()
{
    HttpLimits limits;
    limits.connectSeconds = 2;
    limits.lowSpeedSeconds = 1;
    limits.totalSeconds = 3;
    return limits;
}

// "/hop/N" redirects to "/hop/N-1" until "/hop/0", which answers "arrived".
HttpServerReply Hops(const std::string& target)
{
    if (target == "/hop/0")
        return {200, "", "arrived"};
    if (target.rfind("/hop/", 0) == 0)
        return {302, "Location: /hop/" + std::to_string(std::stoi(target.substr(5)) - 1) + "\r\n", ""};
    if (target == "/to-file")
        return {302, "Location: file:///etc/passwd\r\n", ""};
    if (target == "/missing")
        return {404, "", "not here"};
    return {200, "", "plain"};
}

} // namespace

TEST(HttpClient, GetSendsTheAgentTheHeadersAndNoCacheAndReturnsTheBody)
{
    LocalHttpServer server([](const std::string& target, const std::string&) { return Hops(target); });
    const HttpResponse response = HttpGet(server.Base() + "/page", {"Accept: */*", "Accept: application/json"});
    ASSERT_TRUE(response.Ok()) << response.errorText;
    EXPECT_EQ(response.body, "plain");
    const std::string head = server.Requests().at(0);
    EXPECT_NE(head.find("GET /page HTTP/1.1\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("User-Agent: Larkspindle/1.0\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Accept: */*\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Accept: application/json\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Cache-Control: no-cache\r\n"), std::string::npos) << head;
}

TEST(HttpClient, PostSendsItsBody)
{
    LocalHttpServer server([](const std::string&, const std::string&) { return HttpServerReply{200, "", "ok"}; });
    HttpRequest request;
    request.url = server.Base() + "/form";
    request.method = "POST";
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    request.body = "a=1&b=two";
    ASSERT_TRUE(HttpPerform(request).Ok());
    const std::string head = server.Requests().at(0);
    EXPECT_EQ(head.rfind("POST /form ", 0), 0u) << head;
    EXPECT_EQ(head.substr(head.size() - 9), "a=1&b=two");
}

TEST(HttpClient, FollowsRedirectsWithinTheLimitAndOnlyToHttp)
{
    LocalHttpServer server([](const std::string& target, const std::string&) { return Hops(target); });
    const HttpResponse three = HttpGet(server.Base() + "/hop/3");
    ASSERT_TRUE(three.Ok()) << three.errorText;
    EXPECT_EQ(three.body, "arrived");

    HttpLimits limits;
    limits.maxRedirects = 3;
    const HttpResponse four = HttpGet(server.Base() + "/hop/4", {}, limits);
    EXPECT_FALSE(four.Ok());
    EXPECT_EQ(four.body, "");

    const HttpResponse file = HttpGet(server.Base() + "/to-file");
    EXPECT_NE(file.error, HttpError::None);
    EXPECT_EQ(file.body, "");
}

TEST(HttpClient, AnErrorStatusCompletesButIsNotOk)
{
    LocalHttpServer server([](const std::string& target, const std::string&) { return Hops(target); });
    const HttpResponse response = HttpGet(server.Base() + "/missing");
    EXPECT_EQ(response.error, HttpError::None);
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "not here");
    EXPECT_FALSE(response.Ok());
}

TEST(HttpClient, OtherSchemesNeverReachTheNetwork)
{
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "", "127.0.0.1/x"}) {
        const HttpResponse response = HttpGet(url);
        EXPECT_EQ(response.error, HttpError::BadUrl) << url;
        EXPECT_EQ(response.body, "") << url;
    }
}

TEST(HttpClient, ASilentServerTimesOutAndAnEndlessBodyStopsAtTheCap)
{
    LocalHttpServer server([](const std::string& target, const std::string&) {
        HttpServerReply reply;
        reply.silent = target == "/silent";
        reply.endless = target == "/endless";
        reply.body = std::string(4096, 'x');
        return reply;
    });
    const auto started = std::chrono::steady_clock::now();
    const HttpResponse silent = HttpGet(server.Base() + "/silent", {}, ShortLimits());
    EXPECT_EQ(silent.error, HttpError::Timeout) << silent.errorText;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));

    HttpLimits capped = ShortLimits();
    capped.totalSeconds = 30;
    capped.maxBodyBytes = 64 * 1024;
    const HttpResponse endless = HttpGet(server.Base() + "/endless", {}, capped);
    EXPECT_EQ(endless.error, HttpError::TooLarge) << endless.errorText;
    EXPECT_EQ(endless.body, "");
}

TEST(HttpClient, AnAbortFromAnotherThreadEndsAStalledRequest)
{
    LocalHttpServer server([](const std::string&, const std::string&) {
        HttpServerReply reply;
        reply.silent = true;
        return reply;
    });
    std::atomic<bool> abort{false};
    HttpRequest request;
    request.url = server.Base() + "/stall";
    request.abort = &abort;
    std::thread aborter([&abort] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        abort = true;
    });
    const auto started = std::chrono::steady_clock::now();
    const HttpResponse response = HttpPerform(request);
    aborter.join();
    EXPECT_EQ(response.error, HttpError::Aborted);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(request.limits.lowSpeedSeconds));
}

TEST(HttpClient, CredentialsInUrlsAreMaskedInMessages)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://user:secret@host:8000/path?q=a@b", "http://***@host:8000/path?q=a@b"},
        {"https://me@host/", "https://***@host/"},
        {"http://host/a@b", "http://host/a@b"},
        {"no scheme", "no scheme"},
    };
    for (const auto& [url, masked] : cases)
        EXPECT_EQ(MaskUrlCredentials(url), masked) << url;

    // Nothing listens on port 1: the connection fails and the message names the masked URL.
    const HttpResponse response = HttpGet("http://user:secret@127.0.0.1:1/", {}, ShortLimits());
    EXPECT_EQ(response.error, HttpError::Connect);
    EXPECT_EQ(response.errorText.find("secret"), std::string::npos) << response.errorText;
    EXPECT_NE(response.errorText.find("***@127.0.0.1:1"), std::string::npos) << response.errorText;
}
