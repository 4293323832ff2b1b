// The digests a release publishes for its files: read from a releases API record or from its
// digest list served over https, and the SHA-256 of the file to compare them with.
#include "platform/net/FileDigest.h"
#include "platform/net/ReleaseDigests.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LocalHttpsServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// The SHA-256 of the three bytes "abc" and of no bytes, in lowercase hex, as the first test shows.
constexpr char AbcSha256[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr char EmptySha256[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// A release record with two assets: "tool", and the digest list under the name and URL each test
// chooses.
std::vector<ReleaseAsset> Assets(const std::string& listName, const std::string& listUrl)
{
    return ReleaseAssets(nlohmann::json{{"assets", {
        {{"name", "tool"}, {"browser_download_url", "https://127.0.0.1:1/tool"}},
        {{"name", listName}, {"browser_download_url", listUrl}},
    }}});
}

} // namespace

TEST(ReleaseDigests, FileSha256HashesTheBytesOfTheFile)
{
    TempFolder folder;
    WriteFileBytes(folder / "abc", "abc");
    WriteFileBytes(folder / "empty", "");
    EXPECT_EQ(FileSha256((folder / "abc").string()), AbcSha256);
    EXPECT_EQ(FileSha256((folder / "empty").string()), EmptySha256);
    // A file that cannot be read gives an empty string rather than a digest.
    EXPECT_EQ(FileSha256((folder / "missing").string()), "");
}

TEST(ReleaseDigests, AssetsKeepTheirNameUrlSizeAndOnlyAWellFormedSha256)
{
    const auto release = nlohmann::json::parse(std::string(R"({"tag_name": "v2", "assets": [
        {"name": "a.deb", "browser_download_url": "https://h/a.deb", "size": 12, "digest": "sha256:)")
        + "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD" + R"("},
        {"name": "b.tar.gz", "browser_download_url": "https://h/b", "digest": "sha1:0123"},
        {"name": "c", "browser_download_url": "https://h/c", "size": -1, "digest": null},
        {"name": 5, "browser_download_url": "https://h/d"},
        {"name": "no-url"},
        "not a record"
    ]})");
    // Only records with a string name and a download URL are kept, in order: the numeric name, the
    // record without a URL and the plain string are dropped.
    const std::vector<ReleaseAsset> assets = ReleaseAssets(release);
    ASSERT_EQ(assets.size(), 3u);
    EXPECT_EQ(assets[0].name, "a.deb");
    EXPECT_EQ(assets[0].downloadUrl, "https://h/a.deb");
    EXPECT_EQ(assets[0].size, 12u);
    // The uppercase hex after "sha256:" comes back lowercase. A "sha1:" digest, a null digest or
    // no digest at all leaves sha256 empty, and a negative size becomes 0.
    EXPECT_EQ(assets[0].sha256, AbcSha256);
    EXPECT_EQ(assets[1].sha256, "");
    EXPECT_EQ(assets[2].size, 0u);
    EXPECT_EQ(assets[2].sha256, "");

    // An assets field that is no array, a top-level array, an error message and null each give no
    // assets.
    for (const char* text : {R"({"assets": {}})", "[]", R"({"message": "Not Found"})", "null"})
        EXPECT_TRUE(ReleaseAssets(nlohmann::json::parse(text)).empty()) << text;
}

TEST(ReleaseDigests, ASumsListGivesTheLineOfExactlyThatName)
{
    const std::string other(64, '1');
    const std::string upper = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    // Only a line for exactly "tool" counts. A " *" marker, CRLF endings and a last line without a
    // newline are all accepted, and uppercase hex comes back lowercase. "tool.exe", "./tool", 63
    // digits, non-hex digits or a tab separator each give an empty result.
    const std::pair<std::string, std::string> cases[] = {
        {other + "  tool.exe\n" + AbcSha256 + "  tool\n", AbcSha256},
        {other + "  tool.exe\r\n" + upper + " *tool\r\n", AbcSha256},
        {std::string(AbcSha256) + "  tool", AbcSha256},
        {std::string(AbcSha256) + "  tool.exe\n", ""},
        {std::string(AbcSha256) + "  ./tool\n", ""},
        {std::string(AbcSha256).substr(1) + "  tool\n", ""},
        {std::string(63, 'g') + "0  tool\n", ""},
        {std::string(AbcSha256) + "\ttool\n", ""},
        {"", ""},
    };
    for (const auto& [list, digest] : cases)
        EXPECT_EQ(Sha256FromSumsList(list, "tool"), digest) << list;
}

TEST(ReleaseDigests, TheDigestListIsFetchedOverHttpsAloneAndSaysWhyItFails)
{
    // One handler serves both servers: the list at /SHA2-256SUMS, a redirect from /moved to a
    // plain http URL, and 404 for anything else.
    const auto answer = [](const std::string& target, const std::string&) {
        if (target == "/SHA2-256SUMS")
            return HttpServerReply{200, "", std::string(AbcSha256) + "  tool\n"};
        if (target == "/moved")
            return HttpServerReply{302, "Location: http://127.0.0.1:1/SHA2-256SUMS\r\n", ""};
        return HttpServerReply{404, "", "no"};
    };
    LocalHttpsServer https(answer);
    LocalHttpServer plain(answer);

    const DigestLookup found = FindSumsSha256(Assets("SHA2-256SUMS", https.Base() + "/SHA2-256SUMS"), "tool");
    EXPECT_EQ(found.sha256, AbcSha256) << found.errorText;

    // Each failure must name its reason: a list name not taken as a digest list, a 404, a redirect
    // away from https, and a plain http URL.
    const std::pair<std::vector<ReleaseAsset>, std::string> failures[] = {
        {Assets("NOTES.txt", https.Base() + "/SHA2-256SUMS"), "publishes no SHA-256 digest for tool"},
        {Assets("SHA256SUMS", https.Base() + "/gone"), "Cannot fetch the release's digest list SHA256SUMS"},
        {Assets("SHA256SUMS", https.Base() + "/moved"), "Cannot fetch"},
        {Assets("SHA256SUMS", plain.Base() + "/SHA2-256SUMS"), "Only https"},
    };
    for (const auto& [assets, said] : failures) {
        const DigestLookup lookup = FindSumsSha256(assets, "tool");
        EXPECT_FALSE(lookup.Ok()) << said;
        EXPECT_NE(lookup.errorText.find(said), std::string::npos) << lookup.errorText;
    }
    // The http URL is refused before any request reaches the plain server.
    EXPECT_TRUE(plain.Targets().empty());

    // A list that is fetched but has no line for the name fails with its own message.
    const DigestLookup unlisted = FindSumsSha256(Assets("SHA2-256SUMS", https.Base() + "/SHA2-256SUMS"), "other");
    EXPECT_NE(unlisted.errorText.find("has no SHA-256 digest for other"), std::string::npos) << unlisted.errorText;
}

TEST(ReleaseDigests, AnAssetsOwnDigestComesBeforeTheList)
{
    std::vector<ReleaseAsset> assets = Assets("SHA256SUMS", "https://127.0.0.1:1/SHA256SUMS");
    // The tool's own digest is given, so FindAssetSha256 answers from the asset itself. A name
    // with no asset is not Ok.
    assets[0].sha256 = EmptySha256;
    EXPECT_EQ(FindAssetSha256(assets, "tool").sha256, EmptySha256);
    EXPECT_FALSE(FindAssetSha256(assets, "other").Ok());
}
