// The check and the download of an update against local servers: the check's answers, the
// download's progress, its cancel, and every refusal, each of which leaves no file behind and
// says why.
#include "core/WindowPort.h"
#include "online/ReleaseCheck.h"
#include "online/UpdateDownload.h"
#include "platform/net/FileDigest.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LocalHttpsServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* ArchiveName = "larkspindle-1.1-linux-x86_64.tar.gz";
constexpr const char* PackageName = "larkspindle_1.1_amd64.deb";

// Writes the bytes to a temporary file and hashes it with FileSha256, so expected digests come
// from the same file-hashing function the tests include.
std::string Sha256Of(const std::string& bytes)
{
    TempFolder folder;
    WriteFileBytes(folder / "bytes", bytes);
    return FileSha256((folder / "bytes").string());
}

// What the window would have been told, in order.
class WindowMessages {
public:
    // The port's queueMessage runs on whatever thread sends the message, so it records each
    // message and value under the lock; the third argument is ignored. onProgress also runs while
    // that lock is held, so it must not call Seen, Has, ValueOf or Clear, which take the same
    // non-recursive mutex.
    WindowMessages()
    {
        WindowPort port;
        port.queueMessage = [this](WindowMessage message, int value, long) {
            std::lock_guard lock(lock_);
            messages_.push_back({message, value});
            if (message == WindowMessage::UpdateProgress && onProgress)
                onProgress();
        };
        InstallWindowPort(std::move(port));
    }
    // Removes the port so that later messages are not sent to this destroyed object.
    ~WindowMessages() { RemoveWindowPort(); }

    // Returns a copy, so callers can look through it without the lock while the download thread
    // keeps adding.
    std::vector<std::pair<WindowMessage, int>> Seen()
    {
        std::lock_guard lock(lock_);
        return messages_;
    }
    bool Has(WindowMessage message)
    {
        for (const auto& [seen, value] : Seen())
            if (seen == message)
                return true;
        return false;
    }
    // Gives the value of the first matching message, or -1 when there is none; tests that run
    // several downloads call Clear in between, so the first match belongs to the current run.
    int ValueOf(WindowMessage message)
    {
        for (const auto& [seen, value] : Seen())
            if (seen == message)
                return value;
        return -1;
    }
    void Clear()
    {
        std::lock_guard lock(lock_);
        messages_.clear();
    }
    std::function<void()> onProgress; // set before the download starts

private:
    std::mutex lock_;
    std::vector<std::pair<WindowMessage, int>> messages_;
};

// A release server over verified HTTPS whose files and releases list the test sets, and the
// download folder the services point at.
class UpdateServer : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so server.Base() and downloads.Path() are
    // ready. The short connect, low-speed and total limits end a stalled download within seconds.
    UpdateServer()
    {
        UpdateServices services;
        services.releasesApi = server.Base();
        services.limits.totalSeconds = 10;
        services.downloadFolder = downloads.Path().string();
        services.downloadLimits.connectSeconds = 5;
        services.downloadLimits.lowSpeedSeconds = 2;
        services.downloadLimits.totalSeconds = 10;
        SetUpdateServices(services);
    }
    // Restores empty services so that no later test reaches this fixture's server or folder.
    ~UpdateServer() override { SetUpdateServices({}); }

    // Called on the server's thread for every request. A target the test has not served gets a 404
    // with a JSON message body.
    HttpServerReply Answer(const std::string& target)
    {
        std::lock_guard lock(repliesLock);
        const auto it = replies.find(target);
        if (it != replies.end())
            return it->second;
        HttpServerReply missing;
        missing.status = 404;
        missing.body = R"({"message":"Not Found"})";
        return missing;
    }
    // Replaces any earlier reply for the target, so a loop can change what the same path answers
    // between cases.
    void Serve(const std::string& target, HttpServerReply reply)
    {
        std::lock_guard lock(repliesLock);
        replies[target] = std::move(reply);
    }
    void ServeFile(const std::string& target, const std::string& bytes)
    {
        HttpServerReply reply;
        reply.body = bytes;
        Serve(target, reply);
    }

    // The release record offering the archive and the package at /files/..., with the digest
    // given for each (an empty one is left out).
    ReleaseInfo Release(const std::string& archiveDigest, const std::string& packageDigest)
    {
        nlohmann::json assets = nlohmann::json::array();
        for (const auto& [name, digest] : {std::pair{ArchiveName, archiveDigest}, std::pair{PackageName, packageDigest}}) {
            // Each asset carries its name and a /files/ address on the HTTPS server;
            // "sha256:<hex>" is added only for a non-empty digest. For example, Release(d, "")
            // gives the archive a digest and the package none.
            nlohmann::json asset = {{"name", name}, {"browser_download_url", server.Base() + "/files/" + name}};
            if (!digest.empty())
                asset["digest"] = "sha256:" + digest;
            assets.push_back(asset);
        }
        // zipUrl and installerUrl point at the same files the assets list, and release holds the
        // JSON text with the tag and assets.
        ReleaseInfo release;
        release.available = true;
        release.version = "1.1";
        release.zipUrl = server.Base() + "/files/" + ArchiveName;
        release.installerUrl = server.Base() + "/files/" + PackageName;
        release.release = nlohmann::json{{"tag_name", "v1.1"}, {"assets", assets}}.dump();
        return release;
    }

    // Waits for the download's end and the 100 ms after it; the window's messages by then.
    void WaitForEnd()
    {
        // The sleep after the end message lets any message sent just after it arrive before the
        // checks run.
        ASSERT_TRUE(WaitUntil([&] { return window.Has(WindowMessage::UpdateDownloadEnded); }, 60s));
        std::this_thread::sleep_for(400ms);
    }
    // After a refusal or a cancel, the downloads folder must hold nothing at all, not even an
    // empty subfolder.
    bool DownloadsEmpty() const { return fs::is_empty(downloads.Path()); }

    // The declaration order matters. The replies and their lock are built before the server whose
    // handler reads them, and destroyed after it. The window is built last, so its port is removed
    // first.
    std::mutex repliesLock;
    std::map<std::string, HttpServerReply> replies; // guarded by repliesLock
    LocalHttpsServer server{[this](const std::string& target, const std::string&) { return Answer(target); }};
    TempFolder downloads;
    WindowMessages window;
};

} // namespace

TEST_F(UpdateServer, CheckAsksTheReleasesListOverHttpsAndSaysWhenItCannot)
{
    // The one release, v9.0, is newer than the running build's "1.0".
    const nlohmann::json list = nlohmann::json::array({{{"tag_name", "v9.0"}, {"body", ""},
        {"assets", {{{"name", ArchiveName}, {"browser_download_url", "https://x/" + std::string(ArchiveName)}}}}}});
    ServeFile(ReleasesPath, list.dump());
    // The "1.0" given here is the version that appears in the User-Agent header checked below.
    const RunningBuild build{"1.0", "abcdef1", "x86_64", false};
    const ReleaseInfo newer = CheckForUpdate(build);
    EXPECT_EQ(newer.error, "");
    EXPECT_TRUE(newer.available);
    EXPECT_EQ(newer.version, "9.0");
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_NE(server.Requests().back().find("Accept: application/vnd.github.v3+json"), std::string::npos);
    EXPECT_NE(server.Requests().back().find("User-Agent: Larkspindle/1.0"), std::string::npos);

    // A 404 from the releases list is reported as "No releases found."
    Serve(ReleasesPath, HttpServerReply{404, "", R"({"message":"Not Found"})"});
    EXPECT_EQ(CheckForUpdate(build).error, "No releases found.");

    LocalHttpServer plain([&](const std::string&, const std::string&) { return HttpServerReply{200, "", list.dump()}; });
    UpdateServices overHttp = CurrentUpdateServices();
    overHttp.releasesApi = plain.Base();
    SetUpdateServices(overHttp);
    EXPECT_EQ(CheckForUpdate(build).error, "Failed to connect to GitHub. Please check your internet connection.");
    EXPECT_TRUE(plain.Requests().empty());
}

TEST_F(UpdateServer, CheckResultWaitsForTheWindowUnderItsSerial)
{
    ServeFile(ReleasesPath, "[]");
    // The false passed here comes back as checked->silent.
    StartUpdateCheckThread(false);
    ASSERT_TRUE(WaitUntil([&] { return window.Has(WindowMessage::UpdateChecked); }));
    // The result is taken under the serial the window was given, and only once: the second take is
    // empty.
    const int serial = window.ValueOf(WindowMessage::UpdateChecked);
    const auto checked = TakeCheckedRelease(serial);
    ASSERT_TRUE(checked);
    EXPECT_FALSE(checked->silent);
    EXPECT_EQ(checked->release.error, "No releases found.");
    EXPECT_FALSE(TakeCheckedRelease(serial));
}

TEST_F(UpdateServer, DownloadsTheArchiveWithProgressAndKeepsItForInstallation)
{
    const std::string archive(300000, 'a');
    const std::string package(1000, 'p');
    ServeFile(std::string("/files/") + ArchiveName, archive);
    ServeFile(std::string("/files/") + PackageName, package);
    const ReleaseInfo release = Release(Sha256Of(archive), Sha256Of(package));
    // A portable copy downloads the archive and an installed copy the package. An
    // UpdateDownloadEnded value of 1 marks success.
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "installed copy" : "portable copy");
        auto progress = std::make_shared<UpdateProgress>();
        ASSERT_EQ(StartUpdateDownload(release, installed, progress), UpdateDownloadStart::Started);
        ASSERT_TRUE(WaitUntil([&] { return window.Has(WindowMessage::UpdateDownloaded); }, 60s));
        EXPECT_EQ(window.ValueOf(WindowMessage::UpdateDownloadEnded), 1);
        EXPECT_TRUE(window.Has(WindowMessage::UpdateProgress));
        EXPECT_FALSE(window.Has(WindowMessage::UpdateDownloadFailed));
        const auto update = TakeDownloadedUpdate();
        ASSERT_TRUE(update);
        EXPECT_EQ(update->isInstaller, installed);
        const std::string expected = installed ? package : archive;
        EXPECT_TRUE(ReadFileBytes(update->path) == expected) << update->path;
        // Once the length is known, both the downloaded and total counts equal the file's size.
        EXPECT_EQ(progress->downloaded, expected.size());
        EXPECT_EQ(progress->total, expected.size());
        const std::string name = fs::path(update->path).filename().string();
        EXPECT_EQ(name.rfind(installed ? "Larkspindle-Setup-" : "Larkspindle-update-", 0), 0u) << name;
        // The file sits in its own subfolder of the downloads folder. That subfolder is removed
        // and the messages cleared, so the next pass starts empty.
        EXPECT_EQ(fs::path(update->path).parent_path().parent_path(), downloads.Path());
        EXPECT_FALSE(TakeDownloadedUpdate());
        fs::remove_all(fs::path(update->path).parent_path());
        window.Clear();
    }
}

// A server that streams the file names no length: the progress shows no total while it grows, and
// the digest vouches for the file.
TEST_F(UpdateServer, AnArchiveWithoutALengthIsTakenWhenItsDigestMatches)
{
    const std::string archive(300000, 'u');
    HttpServerReply unsized{200, "", archive};
    unsized.unsized = true;
    Serve(std::string("/files/") + ArchiveName, unsized);
    auto progress = std::make_shared<UpdateProgress>();
    ASSERT_EQ(StartUpdateDownload(Release(Sha256Of(archive), ""), false, progress), UpdateDownloadStart::Started);
    WaitForEnd();
    EXPECT_EQ(window.ValueOf(WindowMessage::UpdateDownloadEnded), 1) << LastUpdateDownloadError();
    const auto update = TakeDownloadedUpdate();
    ASSERT_TRUE(update);
    EXPECT_TRUE(ReadFileBytes(update->path) == archive);
    // With no length, total stays 0 and the percent is 0 rather than a division by zero.
    EXPECT_EQ(progress->total, 0u);
    EXPECT_EQ(UpdateProgressPercent(progress->downloaded, progress->total), 0);
    fs::remove_all(fs::path(update->path).parent_path());
}

TEST_F(UpdateServer, CancelEndsTheDownloadRemovesThePartAndSaysNothing)
{
    // The reply claims 1000000000 bytes and keeps sending 64 KiB blocks 20 ms apart, so the
    // download can only end by being cancelled.
    HttpServerReply endless;
    endless.headers = "Content-Length: 1000000000\r\n";
    endless.body = std::string(65536, 'x');
    endless.endless = true;
    endless.pause = std::chrono::milliseconds(20);
    Serve(std::string("/files/") + ArchiveName, endless);
    auto progress = std::make_shared<UpdateProgress>();
    std::atomic<bool> partSeen{false};
    // Cancels only once bytes have arrived and the downloads folder holds something. The part file
    // then exists when the cancel takes effect, and the test checks that it is removed.
    window.onProgress = [&] {
        if (progress->downloaded > 0 && !fs::is_empty(downloads.Path())) {
            partSeen = true;
            progress->cancelled = true;
        }
    };
    // The digest can never match, but the download never finishes anyway. A second start while
    // this one runs is refused as AlreadyRunning.
    ASSERT_EQ(StartUpdateDownload(Release(std::string(64, 'a'), ""), false, progress), UpdateDownloadStart::Started);
    EXPECT_EQ(StartUpdateDownload(Release(std::string(64, 'a'), ""), false, std::make_shared<UpdateProgress>()),
        UpdateDownloadStart::AlreadyRunning);
    WaitForEnd();
    EXPECT_TRUE(partSeen);
    // The total comes from the Content-Length header, even though far fewer bytes arrive.
    EXPECT_EQ(progress->total, 1000000000u);
    // Value 0 with no failure message: a cancel ends the download silently.
    EXPECT_EQ(window.ValueOf(WindowMessage::UpdateDownloadEnded), 0);
    EXPECT_FALSE(window.Has(WindowMessage::UpdateDownloaded));
    EXPECT_FALSE(window.Has(WindowMessage::UpdateDownloadFailed));
    EXPECT_TRUE(DownloadsEmpty());
    EXPECT_FALSE(TakeDownloadedUpdate());
}

TEST_F(UpdateServer, EachRefusalInstallsNothingAndSaysWhy)
{
    const std::string archive(5000, 'a');
    LocalHttpServer plain([&](const std::string&, const std::string&) { return HttpServerReply{200, "", archive}; });
    HttpServerReply toHttp;
    toHttp.status = 302;
    toHttp.headers = "Location: " + plain.Base() + "/files/archive\r\n";
    // The reply promises 9000 bytes but sends 5000, hence "ended after 5000".
    HttpServerReply shortBody;
    shortBody.headers = "Content-Length: 9000\r\n";
    shortBody.body = archive;
    // A silent reply sends nothing, so the low-speed or total limit set in the constructor ends
    // the download.
    HttpServerReply stalled;
    stalled.silent = true;
    const struct {
        const char* what;
        std::optional<HttpServerReply> reply; // none: the archive itself
        std::string digest;
        std::string reason;
    } cases[] = {
        {"digest mismatch", std::nullopt, Sha256Of("something else"), "does not match its published SHA-256"},
        {"no digest published", std::nullopt, "", "publishes no SHA-256 digest for " + std::string(ArchiveName)},
        {"redirect to http", toHttp, Sha256Of(archive), "redirected to an address that is not https"},
        {"not found", HttpServerReply{404, "", "gone"}, Sha256Of(archive), "answered 404"},
        {"short body", shortBody, Sha256Of(archive), "ended after 5000"},
        {"time-out", stalled, Sha256Of(archive), "timed out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.Clear();
        // A case without its own reply serves the archive itself. For "digest mismatch", that is
        // the archive checked against the digest of "something else".
        Serve(std::string("/files/") + ArchiveName, c.reply.value_or(HttpServerReply{200, "", archive}));
        ASSERT_EQ(StartUpdateDownload(Release(c.digest, ""), false, std::make_shared<UpdateProgress>()),
            UpdateDownloadStart::Started);
        WaitForEnd();
        EXPECT_EQ(window.ValueOf(WindowMessage::UpdateDownloadEnded), 0);
        EXPECT_TRUE(window.Has(WindowMessage::UpdateDownloadFailed));
        EXPECT_FALSE(window.Has(WindowMessage::UpdateDownloaded));
        EXPECT_NE(LastUpdateDownloadError().find(c.reason), std::string::npos) << LastUpdateDownloadError();
        EXPECT_TRUE(DownloadsEmpty());
        EXPECT_FALSE(TakeDownloadedUpdate());
    }
    EXPECT_TRUE(plain.Requests().empty());
}
