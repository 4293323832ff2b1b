// The yt-dlp updater against a release server of the test's own over https on 127.0.0.1: a newer
// release is installed only when its digest matches, and every failure leaves the old copy, the
// yt-dlp path and the stored tag as they were.
#include "online/YtdlpUpdater.h"

#include "core/AppSettings.h"
#include "core/SettingsStore.h"
#include "platform/system/TextHelpers.h"
#include "tests/support/LocalHttpsServer.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <mutex>

namespace {

// The body served as the yt-dlp download; the fixture hashes it with sha256sum, so while unchanged
// the listed digest matches it.
constexpr char NewCopy[] = "#!/usr/bin/env python3\nprint('2026.12.01')\n";

// What the release server answers; tests change it before the updater runs.
struct Release {
    // Differs from the version the fixture stores, so an untouched Release leads to an install;
    // clearing it is one of the failure cases.
    std::string tag = "2026.12.01";
    // False leaves the SHA2-256SUMS asset out of the release record, so the updater finds no
    // digest list to fetch.
    bool listsSums = true;
    std::string sums;          // the SHA2-256SUMS body
    int downloadStatus = 200;
    // Sets the reply's silent flag, so the download gets no answer and only the updater's time
    // limits or a stop can end it.
    bool downloadStalls = false;
};

class YtdlpUpdater : public ::testing::Test {
protected:
    YtdlpUpdater()
    {
        SettingsPath = Utf8ToWide((data / "Larkspindle.ini").string());
        std::filesystem::create_directories(managedFolder);
        WriteFileBytes(managed, "old copy");
        WriteSettingText(L"YouTube", L"YtdlpVersion", L"2025.01.01");
        ReplaceYtdlpPath(L"/opt/other/yt-dlp");
        WriteFileBytes(data / "new", NewCopy);
        // The first 64 characters of sha256sum's output are the hex digest, before the two spaces
        // and the file name.
        const std::string line = RunProcess({"sha256sum", (data / "new").string()}).output.substr(0, 64);
        // A line for yt-dlp.exe comes first, so the right digest is found only by matching the
        // name yt-dlp, not by taking the first line.
        release.sums = std::string(64, '0') + "  yt-dlp.exe\n" + line + "  yt-dlp\n";
        // Both the API and the download host go to the local server, with no start delay and
        // limits short enough that a stalled download fails within seconds.
        services.releasesApiHost = services.releasesWebHost = server.Base();
        services.delayMs = 0;
        services.limits.connectSeconds = 2;
        services.limits.lowSpeedSeconds = 1;
        services.limits.totalSeconds = 5;
    }
    ~YtdlpUpdater() override { SettingsPath = savedSettingsPath; }

    // Answers under the lock because tests change release while the server may be answering. The
    // release record, a 302 from the latest-download path to /assets/yt-dlp, the body with its
    // status, and the digest list are served; anything else gets 404.
    HttpServerReply Answer(const std::string& target)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (target == "/repos/yt-dlp/yt-dlp/releases/latest")
            return {200, "", ReleaseRecord()};
        if (target == "/yt-dlp/yt-dlp/releases/latest/download/yt-dlp")
            return {302, "Location: /assets/yt-dlp\r\n", ""};
        if (target == "/assets/yt-dlp") {
            HttpServerReply reply{release.downloadStatus, "", NewCopy};
            reply.silent = release.downloadStalls;
            return reply;
        }
        if (target == "/assets/SHA2-256SUMS")
            return {200, "", release.sums};
        return {404, "", "not found"};
    }

    std::string ReleaseRecord() const
    {
        // Asset URLs point back at this server; the digest list is added only when listsSums is
        // set.
        std::string assets = R"({"name": "yt-dlp", "browser_download_url": ")" + server.Base() + R"(/assets/yt-dlp"})";
        if (release.listsSums)
            assets += R"(, {"name": "SHA2-256SUMS", "browser_download_url": ")" + server.Base() + R"(/assets/SHA2-256SUMS"})";
        return R"({"tag_name": ")" + release.tag + R"(", "assets": [)" + assets + "]}";
    }

    void ExpectOldCopyInPlace(const std::string& label)
    {
        EXPECT_EQ(ReadFileBytes(managed), "old copy") << label;
        EXPECT_EQ(CopyYtdlpPath(), L"/opt/other/yt-dlp") << label;
        EXPECT_EQ(ReadSettingText(L"YouTube", L"YtdlpVersion", L"", 63), L"2025.01.01") << label;
        // Exactly one entry in the managed folder: the old copy, with no download left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(managedFolder), {}), 1) << label << ": a download was left";
    }

    TempFolder data;
    // The managed copy lives under this data home, as the first test expects once it installs.
    ScopedEnvironment dataHome{"XDG_DATA_HOME", data.Path().c_str()};
    std::filesystem::path managedFolder = data / "Larkspindle";
    std::filesystem::path managed = managedFolder / "yt-dlp";
    // Members are set before the constructor body runs, so this keeps the settings path from
    // before the constructor points it into the temporary folder; the destructor puts it back.
    std::wstring savedSettingsPath = SettingsPath;
    std::mutex lock;
    Release release;
    // Declared after lock and release so both exist before any request reaches Answer, and
    // destroyed before them.
    LocalHttpsServer server{[this](const std::string& target, const std::string&) { return Answer(target); }};
    YtdlpUpdateServices services;
    // Handed to YtdlpUpdateThread; no test here sets it.
    std::atomic<bool> stop{false};
};

mode_t ModeOf(const std::filesystem::path& path)
{
    struct stat info {};
    // Keeps the permission bits with setuid, setgid and sticky included; 0 when stat fails.
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

} // namespace

TEST_F(YtdlpUpdater, ANewerReleaseWithAMatchingDigestReplacesTheCopyOnce)
{
    const YtdlpUpdateResult result = YtdlpUpdateThread(services, stop);
    ASSERT_EQ(result.outcome, YtdlpUpdateOutcome::Installed) << result.reason;
    EXPECT_EQ(ReadFileBytes(managed), NewCopy);
    EXPECT_EQ(ModeOf(managed), 0755u);
    EXPECT_EQ(CopyYtdlpPath(), Utf8ToWide(managed.string()));
    EXPECT_EQ(ReadSettingText(L"YouTube", L"YtdlpVersion", L"", 63), L"2026.12.01");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(managedFolder), {}), 1);

    // Once installed, the same tag again is Current and costs one more request, the release
    // record, with no digest list or download.
    const std::size_t asked = server.Targets().size();
    EXPECT_EQ(YtdlpUpdateThread(services, stop).outcome, YtdlpUpdateOutcome::Current);
    EXPECT_EQ(server.Targets().size(), asked + 1) << "only the release record is asked for";

    // The stored tag is current, yet a missing copy is installed again.
    std::filesystem::remove(managed);
    EXPECT_EQ(YtdlpUpdateThread(services, stop).outcome, YtdlpUpdateOutcome::Installed) << "a deleted copy comes back";
    EXPECT_EQ(ReadFileBytes(managed), NewCopy);
}

TEST_F(YtdlpUpdater, EveryFailureLeavesTheOldCopyThePathAndTheTag)
{
    struct Case {
        const char* label;
        void (*change)(Release&);
        const char* said;
    };
    const Case cases[] = {
        {"digest mismatch", [](Release& r) { r.sums = std::string(64, 'a') + "  yt-dlp\n"; }, "does not match"},
        {"digest missing", [](Release& r) { r.listsSums = false; }, "no SHA-256 digest"},
        {"digest not listed", [](Release& r) { r.sums = std::string(64, 'a') + "  yt-dlp.exe\n"; }, "no SHA-256 digest"},
        {"download 404", [](Release& r) { r.downloadStatus = 404; }, "answered 404"},
        {"download time-out", [](Release& r) { r.downloadStalls = true; }, "timed out"},
        {"no tag", [](Release& r) { r.tag.clear(); }, "no tag"},
    };
    // Each case starts from the fixture's Release and changes one thing, so a failure has only
    // that cause.
    const Release intact = release;
    for (const Case& c : cases) {
        {
            // The server thread reads release in Answer, so it is changed under the same lock.
            std::lock_guard<std::mutex> guard(lock);
            release = intact;
            c.change(release);
        }
        const YtdlpUpdateResult result = YtdlpUpdateThread(services, stop);
        EXPECT_EQ(result.outcome, YtdlpUpdateOutcome::Failed) << c.label;
        // Each failure must also say why: the reason has to contain the case's phrase.
        EXPECT_NE(result.reason.find(c.said), std::string::npos) << c.label << ": " << result.reason;
        ExpectOldCopyInPlace(c.label);
    }
    // Port 1 on the loopback address, where the test counts on nothing answering; only the outcome
    // is checked, not the reason.
    services.releasesApiHost = "https://127.0.0.1:1";
    EXPECT_EQ(YtdlpUpdateThread(services, stop).outcome, YtdlpUpdateOutcome::Failed);
    ExpectOldCopyInPlace("releases API unreachable");
}

TEST_F(YtdlpUpdater, TheThreadStopsWithTheProgramEvenMidDownload)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        release.downloadStalls = true;
    }
    // Limits long enough that neither time-out ends the stalled download within the ten seconds
    // allowed below, so only StopYtdlpUpdate can.
    services.limits.lowSpeedSeconds = 60;
    services.limits.totalSeconds = 120;
    // The program-wide services are swapped for the test's and put back at the end.
    const YtdlpUpdateServices before = CurrentYtdlpUpdateServices();
    SetYtdlpUpdateServices(services);
    StartYtdlpUpdate();
    // The release record, the digest list, the redirect and the stalled download itself.
    ASSERT_TRUE(WaitUntil([this] { return server.Targets().size() == 4; }));
    const auto stopping = std::chrono::steady_clock::now();
    StopYtdlpUpdate();
    // Stopping must cut the stalled download short rather than wait out the 60-second low-speed
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(10));
    ExpectOldCopyInPlace("stopped");

    // With a 60-second delay before the first request, the stop has to end the wait itself.
    services.delayMs = 60000;
    SetYtdlpUpdateServices(services);
    StartYtdlpUpdate();
    const auto waiting = std::chrono::steady_clock::now();
    StopYtdlpUpdate();
    EXPECT_LT(std::chrono::steady_clock::now() - waiting, std::chrono::seconds(10)) << "the delay ends with the program";
    SetYtdlpUpdateServices(before);
}
