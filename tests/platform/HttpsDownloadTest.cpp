// Verified downloads against an HTTPS server of the test's own on 127.0.0.1 (its certificate made
// at test time and trusted through the client's CA file): what arrives, where and with which
// permissions, and that every failure says why and leaves nothing behind.
#include "platform/net/HttpClient.h"
#include "platform/net/HttpsDownload.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LocalHttpsServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <utility>

namespace {

constexpr char DownloadAbcSha256[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

std::string Payload(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    return bytes;
}

// "/hop/N" redirects N times before "/file"; the other targets answer as their names say.
HttpServerReply Release(const std::string& target, const std::string& plainBase)
{
    if (target.rfind("/hop/", 0) == 0) {
        const int left = std::stoi(target.substr(5));
        return {302, "Location: " + (left > 1 ? "/hop/" + std::to_string(left - 1) : std::string("/file")) + "\r\n", ""};
    }
    if (target == "/file")
        return {200, "", Payload(1 << 20)};
    if (target == "/big") // more than libcurl reads before it reports progress again
        return {200, "", Payload(16 << 20)};
    if (target == "/abc")
        return {200, "", "abc"};
    if (target == "/to-http")
        return {302, "Location: " + plainBase + "/file\r\n", ""};
    if (target == "/short")
        return {200, "Content-Length: 5000\r\n", "only a part"};
    if (target == "/unsized") {
        HttpServerReply unsized{200, "", "streamed without a length"};
        unsized.unsized = true;
        return unsized;
    }
    HttpServerReply reply{200, "", "part of a stream "};
    reply.silent = target == "/silent";
    reply.endless = target == "/endless";
    if (!reply.silent && !reply.endless)
        reply = {404, "", "not here"};
    return reply;
}

class HttpsDownload : public ::testing::Test {
protected:
    DownloadRequest Request(const std::string& path) const
    {
        DownloadRequest request;
        request.url = https.Base() + path;
        request.fileName = "asset.bin";
        request.parentFolder = parent.Path().string();
        request.limits.connectSeconds = 5;
        request.limits.lowSpeedSeconds = 3;
        request.limits.totalSeconds = 30;
        return request;
    }
    bool ParentEmpty() const { return std::filesystem::is_empty(parent.Path()); }

    TempFolder parent;
    LocalHttpServer plain{[](const std::string& target, const std::string&) { return Release(target, ""); }};
    LocalHttpsServer https{[this](const std::string& target, const std::string&) { return Release(target, plain.Base()); }};
};

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

} // namespace

TEST_F(HttpsDownload, AFileArrivesWholeInAPrivateFolderWithProgressAndGoesWithItsOwner)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    DownloadRequest request = Request("/hop/5");
    request.progress = [&calls](std::uint64_t done, std::uint64_t total) {
        calls.emplace_back(done, total);
        return true;
    };
    std::string folder;
    {
        DownloadResult result = DownloadToFile(request);
        ASSERT_TRUE(result.Ok()) << result.errorText;
        EXPECT_EQ(result.status, 200);
        folder = result.file.Folder();
        EXPECT_EQ(std::filesystem::path(folder).parent_path(), parent.Path());
        EXPECT_EQ(result.file.Path(), folder + "/asset.bin");
        EXPECT_EQ(ModeOf(folder), 0700u);
        EXPECT_EQ(ModeOf(result.file.Path()), 0600u);
        EXPECT_TRUE(ReadFileBytes(result.file.Path()) == Payload(1 << 20));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), std::make_pair(std::uint64_t{1} << 20, std::uint64_t{1} << 20));
    for (std::size_t i = 1; i < calls.size(); ++i)
        EXPECT_LE(calls[i - 1].first, calls[i].first);
    EXPECT_TRUE(ParentEmpty());
}

TEST_F(HttpsDownload, KeptFilesStayAfterTheirOwnerGoes)
{
    std::string path;
    {
        DownloadResult result = DownloadToFile(Request("/abc"));
        ASSERT_TRUE(result.Ok()) << result.errorText;
        path = result.file.Path();
        result.file.Keep();
    }
    EXPECT_EQ(ReadFileBytes(path), "abc");
}

TEST_F(HttpsDownload, EveryFailureSaysWhyAndLeavesNoFile)
{
    struct Case {
        std::string path;
        DownloadError error;
        std::string said;
    };
    const Case cases[] = {
        {"/to-http", DownloadError::NotHttps, "not https"},
        {"/hop/6", DownloadError::TooManyRedirects, "redirected too many times"},
        {"/missing", DownloadError::Status, "answered 404"},
        {"/short", DownloadError::ShortBody, "ended after 11 of 5000 bytes"},
        {"/endless", DownloadError::NoLength, "no length"},
        {"/silent", DownloadError::Timeout, "timed out"},
    };
    for (const Case& c : cases) {
        const DownloadResult result = DownloadToFile(Request(c.path));
        EXPECT_EQ(result.error, c.error) << c.path << ": " << result.errorText;
        EXPECT_NE(result.errorText.find(c.said), std::string::npos) << c.path << ": " << result.errorText;
        EXPECT_TRUE(result.file.Path().empty()) << c.path;
        EXPECT_TRUE(ParentEmpty()) << c.path;
    }
}

// A caller that checks the file's digest takes an answer without a length, read up to the cap.
TEST_F(HttpsDownload, WithoutALengthTheFileIsReadToItsEndWithinTheCap)
{
    DownloadRequest request = Request("/unsized");
    request.limits.lengthRequired = false;
    const DownloadResult whole = DownloadToFile(request);
    ASSERT_TRUE(whole.Ok()) << whole.errorText;
    EXPECT_EQ(ReadFileBytes(whole.file.Path()), "streamed without a length");

    request = Request("/endless");
    request.limits.lengthRequired = false;
    request.limits.maxBytes = 1 << 20;
    const DownloadResult endless = DownloadToFile(request);
    EXPECT_EQ(endless.error, DownloadError::TooLarge) << endless.errorText;
    EXPECT_TRUE(endless.file.Path().empty());
    EXPECT_EQ(DownloadToFile(Request("/unsized")).error, DownloadError::NoLength);
}

TEST_F(HttpsDownload, OnlyVerifiedHttpsPeersAreAsked)
{
    DownloadRequest request = Request("/abc");
    request.url = plain.Base() + "/abc";
    EXPECT_EQ(DownloadToFile(request).error, DownloadError::BadUrl);
    EXPECT_TRUE(plain.Targets().empty());
    {
        const ScopedEnvironment systemAuthorities(HttpCaFileVariable, nullptr);
        const DownloadResult untrusted = DownloadToFile(Request("/abc"));
        EXPECT_EQ(untrusted.error, DownloadError::Tls) << untrusted.errorText;
    }
    EXPECT_TRUE(ParentEmpty());
}

TEST_F(HttpsDownload, ACancelFromProgressStopsTheDownloadAndRemovesTheFile)
{
    DownloadRequest request = Request("/big");
    std::uint64_t seen = 0;
    request.progress = [&seen](std::uint64_t done, std::uint64_t) {
        seen = done;
        return done == 0;
    };
    const DownloadResult result = DownloadToFile(request);
    EXPECT_EQ(result.error, DownloadError::Cancelled) << result.errorText;
    EXPECT_NE(result.errorText.find("cancelled"), std::string::npos);
    EXPECT_GT(seen, 0u);
    EXPECT_LT(seen, std::uint64_t{16} << 20);
    EXPECT_TRUE(ParentEmpty());
}

TEST_F(HttpsDownload, OnlyAFileMatchingItsDigestIsKept)
{
    std::string wrong = DownloadAbcSha256;
    wrong[0] = 'c';
    const DownloadResult mismatch = DownloadVerifiedFile(Request("/abc"), wrong);
    EXPECT_EQ(mismatch.error, DownloadError::DigestMismatch);
    EXPECT_NE(mismatch.errorText.find("does not match"), std::string::npos) << mismatch.errorText;
    EXPECT_TRUE(mismatch.file.Path().empty());
    EXPECT_TRUE(ParentEmpty());

    const DownloadResult matching = DownloadVerifiedFile(Request("/abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    ASSERT_TRUE(matching.Ok()) << matching.errorText;
    EXPECT_EQ(ReadFileBytes(matching.file.Path()), "abc");

    const std::size_t asked = https.Targets().size();
    for (const std::string_view missing : {std::string_view(), std::string_view("sha256:"), std::string_view(DownloadAbcSha256).substr(1)}) {
        const DownloadResult none = DownloadVerifiedFile(Request("/abc"), missing);
        EXPECT_EQ(none.error, DownloadError::NoDigest) << missing;
        EXPECT_NE(none.errorText.find("No SHA-256 digest"), std::string::npos) << none.errorText;
    }
    EXPECT_EQ(https.Targets().size(), asked);
}
