// Episode downloads against a server on 127.0.0.1: what reaches the disk, what is refused, what
// is said when a batch ends, and what a cancelled or failed download leaves (nothing).
#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/Translation.h"
#include "core/WindowPort.h"
#include "online/EpisodeDownloadCommands.h"
#include "online/EpisodeDownloads.h"
#include "online/RssParse.h"
#include "platform/system/TextHelpers.h"
#include "tests/online/OnlineTestSupport.h"
#include "tests/support/FatDrive.h"
#include "tests/support/MountRights.h"
#include "tests/support/PrivateDisk.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <regex>
#include <sys/mount.h>
#include <unistd.h>

using onlinetest::SpokenTexts;

namespace {

namespace fs = std::filesystem;

// Stands in for the main window: takes the workers' reports and hands them to the manager on the
// test's thread, as the window does on the user-interface thread.
class DownloadReports {
public:
    // Every EpisodeDownloaded message is kept with its value and outcome, and other messages are
    // dropped. The reports come from the workers, hence the lock.
    DownloadReports()
    {
        WindowPort port;
        port.queueMessage = [this](WindowMessage message, int value, long param) {
            if (message != WindowMessage::EpisodeDownloaded)
                return;
            std::lock_guard<std::mutex> guard(lock_);
            reports_.emplace_back(value, static_cast<DownloadOutcome>(param));
        };
        InstallWindowPort(std::move(port));
    }
    ~DownloadReports()
    {
        // The manager is shut down before the port goes, so workers ended by the shutdown still
        // report into a queue that exists.
        EpisodeDownloadManager::Instance().Shutdown();
        RemoveWindowPort();
    }
    std::size_t Waiting()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return reports_.size();
    }
    // Delivers reports until count have been handed over; false when they do not come.
    bool Deliver(int count)
    {
        // Handles one report at a time: it waits for one, takes the oldest under the lock, then
        // hands it over with the lock released. Workers can keep reporting while the manager
        // starts the next job.
        for (int i = 0; i < count; ++i) {
            if (!WaitUntil([this] { return Waiting() > 0; }))
                return false;
            std::pair<int, DownloadOutcome> report;
            {
                std::lock_guard<std::mutex> guard(lock_);
                report = reports_.front();
                reports_.pop_front();
            }
            EpisodeDownloadManager::Instance().OnJobFinished(report.first, report.second);
        }
        return true;
    }

private:
    std::mutex lock_;
    std::deque<std::pair<int, DownloadOutcome>> reports_; // guarded by lock_
};

// Serves "/<name>" from a table (anything else is a 404); targets under "/hold/" wait until
// released, "/endless" streams until the client leaves and "/short" ends before the length it
// announced.
class EpisodeServer {
public:
    explicit EpisodeServer(std::map<std::string, std::string> files)
        : files_(std::move(files)), server_([this](const std::string& target, const std::string&) { return Answer(target); })
    {
    }
    // Releasing here lets handlers still waiting on /hold/ answer before server_ is destroyed.
    ~EpisodeServer() { Release(); }
    std::wstring Url(const std::string& target) const
    {
        const std::string url = server_.Base() + target;
        return std::wstring(url.begin(), url.end());
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            released_ = true;
        }
        release_.notify_all();
    }
    LocalHttpServer& Server() { return server_; }

private:
    HttpServerReply Answer(const std::string& target)
    {
        if (target == "/endless")
            return {200, "", std::string(8192, 'x'), false, true};
        if (target == "/short")
            return {200, "Content-Length: 1000\r\n", "ten bytes."};
        if (target.rfind("/hold/", 0) == 0) {
            std::unique_lock<std::mutex> guard(lock_);
            // released_ is never set back, so after one Release every held target, present or
            // later, goes straight through.
            release_.wait(guard, [this] { return released_; });
        }
        const auto it = files_.find(target);
        // An unknown target gets a 404 with an HTML page as its body.
        return it == files_.end() ? HttpServerReply{404, "", "<html>Not Found</html>"} : HttpServerReply{200, "", it->second};
    }

    std::map<std::string, std::string> files_;
    std::mutex lock_;
    std::condition_variable release_;
    bool released_ = false; // guarded by lock_
    // Declared last, so it is built after the lock and condition it reaches through Answer and
    // destroyed before them.
    LocalHttpServer server_;
};

std::wstring WidePath(const fs::path& path)
{
    return path.wstring();
}

std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    // Lists directories as well as files, by paths relative to the folder, sorted so comparisons
    // do not depend on the order the file system gives.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

PodcastSubscription Subscription(int id, const std::wstring& name)
{
    PodcastSubscription subscription;
    subscription.id = id;
    subscription.name = name;
    return subscription;
}

// The download settings for one test, put back afterwards.
struct DownloadSettings {
    DownloadSettings(const fs::path& folder, bool byFeed)
    {
        // Both are globals the commands read; the destructor puts back an empty folder and no feed
        // folders.
        DownloadsPath = folder.wstring();
        OrganizeByFeed = byFeed;
    }
    ~DownloadSettings()
    {
        DownloadsPath.clear();
        OrganizeByFeed = false;
    }
};

} // namespace

TEST(EpisodeDownloads, BatchSavesEachEpisodeWholeAndSaysHowItWent)
{
    SpokenTexts spoken;
    ASSERT_EQ(spoken.StartError(), "");
    TempFolder folder;
    const std::string episode(100000, 'e');
    EpisodeServer server({{"/a.mp3", episode}, {"/b.mp3", "bee"}});
    DownloadReports reports;
    auto& manager = EpisodeDownloadManager::Instance();

    // Three jobs; the server does not have the third, so it gets the 404.
    ASSERT_EQ(manager.EnqueueBatch({{WidePath(folder / "a.mp3"), server.Url("/a.mp3")},
                  {WidePath(folder / "b.mp3"), server.Url("/b.mp3")}, {WidePath(folder / "gone.mp3"), server.Url("/gone.mp3")}}),
        3);
    // All three reports must be handed over before the batch's summary is spoken: two saved, one
    // failed.
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(3)); }), "2 complete, 1 failed");
    EXPECT_EQ(ReadFileBytes(folder / "a.mp3"), episode);
    EXPECT_EQ(ReadFileBytes(folder / "b.mp3"), "bee");
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"a.mp3", "b.mp3"}))
        << "the error page is not saved and no temporary file stays";

    // A download enqueued alone is told by its own outcome, not by a count.
    ASSERT_TRUE(manager.Enqueue(server.Url("/gone.mp3"), WidePath(folder / "gone.mp3")));
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(1)); }), "Download failed");
    ASSERT_TRUE(manager.Enqueue(server.Url("/b.mp3"), WidePath(folder / "sub" / "b.mp3")));
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(1)); }), "Download complete");
    EXPECT_EQ(ReadFileBytes(folder / "sub" / "b.mp3"), "bee") << "the target's folder is made";

    // With no failure, the summary only counts the completed downloads.
    ASSERT_EQ(manager.EnqueueBatch({{WidePath(folder / "c.mp3"), server.Url("/b.mp3")},
                  {WidePath(folder / "d.mp3"), server.Url("/a.mp3")}}),
        2);
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(2)); }), "2 downloads complete");

    // The same summary comes in French from the translation; English is put back for the later
    // tests.
    SetLanguage("fr");
    ASSERT_EQ(manager.EnqueueBatch({{WidePath(folder / "e.mp3"), server.Url("/b.mp3")},
                  {WidePath(folder / "f.mp3"), server.Url("/gone.mp3")}}),
        2);
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(2)); }), "1 termin\u00e9, 1 en \u00e9chec");
    SetLanguage("en");
}

// A 200 answer that brings no episode, or less of one than it announced, is no download.
TEST(EpisodeDownloads, AnEmptyOrCutShortAnswerFailsAndLeavesNoFile)
{
    SpokenTexts spoken;
    TempFolder folder;
    EpisodeServer server(std::map<std::string, std::string>{{"/empty.mp3", ""}});
    DownloadReports reports;
    // Both cases use one target name, since each must leave the folder empty.
    for (const char* target : {"/empty.mp3", "/short"}) {
        ASSERT_TRUE(EpisodeDownloadManager::Instance().Enqueue(server.Url(target), WidePath(folder / "episode.mp3")));
        EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(1)); }), "Download failed") << target;
        EXPECT_TRUE(FolderEntries(folder.Path()).empty()) << target;
    }
}

// A 2xx answer that is not the episode (a sign-in page served for it, part of the file for a
// request of the whole) fails and leaves nothing, so the episode is fetched once the real answer
// comes, whatever its enclosure's type named or left out.
TEST(EpisodeDownloads, AWebPageOrAPartForTheEpisodeFailsAndTheEpisodeCanBeFetchedLater)
{
    SpokenTexts spoken;
    TempFolder folder;
    const std::string episode(30000, 'e');
    struct Case {
        const char* name;
        HttpServerReply notTheEpisode;
        const char* path;
    };
    const Case cases[] = {
        {"sign-in page", {200, "Content-Type: text/html; charset=utf-8\r\n", "<html><form>Sign in</form></html>"},
            "/show/episode.mp3"},
        {"upper-case xhtml", {200, "Content-Type: Application/XHTML+XML\r\n", "<html/>"}, "/listen?id=7"},
        {"a third of it", {206, "Content-Range: bytes 0-9999/30000\r\n", episode.substr(0, 10000)},
            "/show/episode.mp3"},
    };
    // The server's handler reads these while the test changes them between cases; served points at
    // the current case's reply.
    std::atomic<bool> real{false};
    const HttpServerReply* served = nullptr;
    LocalHttpServer server([&](const std::string&, const std::string&) {
        return real ? HttpServerReply{200, "Content-Type: audio/mpeg\r\n", episode} : *served;
    });
    DownloadReports reports;
    // Not by feed: the episode is saved straight into the folder.
    const DownloadSettings settings(folder.Path(), false);
    for (const Case& c : cases) {
        real = false;
        served = &c.notTheEpisode;
        const std::vector<PodcastEpisode> episodes = {{L"Show", L"", Utf8ToWide(server.Base() + c.path), L""}};
        EXPECT_EQ(spoken.Hear([&] { DownloadSelectedEpisodesCommand(episodes, {0}, {}, -1); }), "Downloading") << c.name;
        EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(1)); }), "Download failed") << c.name;
        EXPECT_TRUE(FolderEntries(folder.Path()).empty()) << c.name;
        real = true;
        // The same command after a failure downloads again, so a failed answer does not count as
        // the episode being on disk.
        EXPECT_EQ(spoken.Hear([&] { DownloadSelectedEpisodesCommand(episodes, {0}, {}, -1); }), "Downloading") << c.name;
        EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(1)); }), "Download complete") << c.name;
        // The saved name is not asserted; the test takes the folder's single entry.
        const std::vector<std::string> saved = FolderEntries(folder.Path());
        ASSERT_EQ(saved.size(), 1u) << c.name;
        EXPECT_EQ(ReadFileBytes(folder / saved[0]), episode) << c.name;
        // Removed so the next case starts with an empty folder and nothing counts as downloaded.
        fs::remove(folder / saved[0]);
    }
}

// A full disk is said as such, alone and in a batch, and the partial file goes.
TEST(EpisodeDownloads, AFullDiskFailsTheDownloadAndSaysSo)
{
    SKIP_WITHOUT_MOUNTS();
    SpokenTexts spoken;
    TempFolder folder;
    // A 64 KiB tmpfs, where the 200000-byte episode cannot fit.
    const PrivateDisk disk(folder / "small", "tmpfs", "size=64k");
    ASSERT_TRUE(disk.Mounted()) << std::strerror(errno);
    EpisodeServer server({{"/big.mp3", std::string(200000, 'b')}, {"/hold/small.mp3", "small"}});
    DownloadReports reports;
    auto& manager = EpisodeDownloadManager::Instance();

    ASSERT_TRUE(manager.Enqueue(server.Url("/big.mp3"), WidePath(folder / "small" / "big.mp3")));
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(1)); }), "Download failed: the disk is full");
    EXPECT_TRUE(FolderEntries(folder / "small").empty());

    ASSERT_EQ(manager.EnqueueBatch({{WidePath(folder / "small" / "big.mp3"), server.Url("/big.mp3")},
                  {WidePath(folder / "small" / "small.mp3"), server.Url("/hold/small.mp3")}}),
        2);
    // The small file is held, so the big one's failure is the first report; the small one is
    // released only after it, which fixes the order of the two.
    ASSERT_TRUE(reports.Deliver(1));
    server.Release();
    // The batch's summary names the full disk as the reason for its failure.
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(1)); }), "1 complete, 1 failed, the disk is full");
    EXPECT_EQ(FolderEntries(folder / "small"), (std::vector<std::string>{"small.mp3"}));
}

// A read-only folder is said as such, alone and in a batch, also when the episode's own folder
// (one per feed) cannot be made in it.
TEST(EpisodeDownloads, AFolderThatCannotBeWrittenToFailsTheDownloadAndSaysSo)
{
    SKIP_WITHOUT_MOUNTS();
    SpokenTexts spoken;
    TempFolder folder;
    // A read-only mount: no file or folder can be made in it.
    const PrivateDisk disk(folder / "locked", "tmpfs", "size=1m", MS_RDONLY);
    ASSERT_TRUE(disk.Mounted()) << std::strerror(errno);
    EpisodeServer server({{"/a.mp3", "episode"}, {"/c.mp3", "sea"}});
    DownloadReports reports;
    auto& manager = EpisodeDownloadManager::Instance();
    // One target goes straight into the folder, the other into a feed folder that cannot be made
    // there.
    for (const fs::path& target : {folder / "locked" / "a.mp3", folder / "locked" / "Feed" / "a.mp3"}) {
        ASSERT_TRUE(manager.Enqueue(server.Url("/a.mp3"), WidePath(target)));
        EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(1)); }), "Download failed: the folder cannot be written to")
            << target;
    }
    ASSERT_EQ(manager.EnqueueBatch({{WidePath(folder / "locked" / "a.mp3"), server.Url("/a.mp3")},
                  {WidePath(folder / "a.mp3"), server.Url("/b.mp3")}, {WidePath(folder / "c.mp3"), server.Url("/c.mp3")}}),
        3);
    // Two failures of different kinds, the read-only folder and a 404 for /b.mp3; the summary
    // names the folder.
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(3)); }), "1 complete, 2 failed, the folder cannot be written to");
    EXPECT_TRUE(FolderEntries(folder / "locked").empty());
}

// A file that came to the episode's name while it downloaded (the listener's, another program's)
// stays as it is: the download fails and says why.
TEST(EpisodeDownloads, AFileThatTookTheNameMeanwhileIsKept)
{
    SpokenTexts spoken;
    TempFolder folder;
    EpisodeServer server(std::map<std::string, std::string>{{"/hold/a.mp3", "episode"}});
    DownloadReports reports;

    ASSERT_TRUE(EpisodeDownloadManager::Instance().Enqueue(server.Url("/hold/a.mp3"), WidePath(folder / "a.mp3")));
    // The request has reached the held server, so the download is under way when the listener's
    // file appears under its name.
    ASSERT_TRUE(WaitUntil([&] { return server.Server().Targets().size() == 1; }));
    WriteFileBytes(folder / "a.mp3", "mine");
    server.Release();
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(1)); }),
        "Download failed: a file of that name is already in the folder");
    // Only the listener's file remains, unchanged, with no partial file.
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"a.mp3"}));
    EXPECT_EQ(ReadFileBytes(folder / "a.mp3"), "mine");
}

TEST(EpisodeDownloads, RunsThreeAtOnceAndStartsTheNextWhenOneEnds)
{
    TempFolder folder;
    std::map<std::string, std::string> files;
    std::vector<EpisodeDownload> batch;
    for (int i = 1; i <= 5; ++i) {
        const std::string target = "/hold/" + std::to_string(i);
        files[target] = "episode " + std::to_string(i);
        // The addresses are filled in after the server is made, since the server needs the whole
        // table first and the addresses need its base.
        batch.push_back({WidePath(folder / std::to_string(i)), L""});
    }
    EpisodeServer server(files);
    for (int i = 0; i < 5; ++i)
        batch[i].url = server.Url("/hold/" + std::to_string(i + 1));
    DownloadReports reports;

    ASSERT_EQ(EpisodeDownloadManager::Instance().EnqueueBatch(batch), 5);
    // Three requests reach the held server; the pause then gives a fourth request time to show.
    ASSERT_TRUE(WaitUntil([&] { return server.Server().Targets().size() == 3; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server.Server().Targets().size(), 3u) << "the other two wait";
    // Releasing lets every held request through; one report handed over frees a place, and the
    // fourth starts.
    server.Release();
    ASSERT_TRUE(reports.Deliver(1));
    ASSERT_TRUE(WaitUntil([&] { return server.Server().Targets().size() == 4; }));
    EXPECT_EQ(server.Server().Targets().back(), "/hold/4") << "one ended, so the next in the queue starts";
    // The remaining four reports; after them the fifth has been asked for and saved.
    ASSERT_TRUE(reports.Deliver(4));
    EXPECT_EQ(server.Server().Targets().back(), "/hold/5");
    EXPECT_EQ(ReadFileBytes(folder / "5"), "episode 5");
}

TEST(EpisodeDownloads, RefusesWhatIsQueuedRunningOrOnDiskAndShutdownLeavesNoPartialFile)
{
    TempFolder folder;
    EpisodeServer server(std::map<std::string, std::string>{{"/hold/a.mp3", "a"}});
    DownloadReports reports;
    auto& manager = EpisodeDownloadManager::Instance();
    WriteFileBytes(folder / "here.mp3", "mine");

    // /endless keeps this download running for as long as the test needs.
    ASSERT_TRUE(manager.Enqueue(server.Url("/endless"), WidePath(folder / "running.mp3")));
    ASSERT_TRUE(WaitUntil([&] { return !server.Server().Targets().empty(); }));
    EXPECT_FALSE(manager.Enqueue(server.Url("/endless"), WidePath(folder / "other.mp3"))) << "same address";
    EXPECT_FALSE(manager.Enqueue(server.Url("/hold/a.mp3"), WidePath(folder / "running.mp3"))) << "same file";
    EXPECT_FALSE(manager.Enqueue(server.Url("/hold/a.mp3"), WidePath(folder / "here.mp3"))) << "file on disk";
    // In the batch, x.mp3 from /hold/a.mp3 is queued; y.mp3 repeats that address and the last
    // entry repeats x.mp3, so one job is queued.
    EXPECT_EQ(manager.EnqueueBatch({{WidePath(folder / "x.mp3"), server.Url("/hold/a.mp3")},
                  {WidePath(folder / "y.mp3"), server.Url("/hold/a.mp3")}, {WidePath(folder / "x.mp3"), server.Url("/b")}}),
        1)
        << "an address or a file twice in one batch is queued once";
    // Three entries: here.mp3 and the partial files of running.mp3 and x.mp3. Sorted, index 1 is
    // running.mp3's.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(folder / "here.mp3") && FolderEntries(folder.Path()).size() == 3; }));
    // The name the clean-up at the start removes once no download holds it.
    const std::string partial = FolderEntries(folder.Path())[1];
    EXPECT_TRUE(std::regex_match(partial, std::regex(R"(running\.mp3\.larkspindle-[0-9a-f]{1,16}\.part)"))) << partial;

    // Shutdown cancels both running downloads, the endless one and the held one.
    manager.Shutdown();
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"here.mp3"}))
        << "the cancelled downloads leave nothing";
    EXPECT_EQ(ReadFileBytes(folder / "here.mp3"), "mine");
    // The reports are counted here, not delivered, so the manager never sees them.
    EXPECT_EQ(reports.Waiting(), 2u) << "both running workers ended and reported";
}

TEST(EpisodeDownloads, NamesFromTheFeedAreCleaned)
{
    // 300 characters make 600 UTF-8 bytes, and 100 characters, 200 bytes, are kept. The cases
    // agree with a 200-byte cut on whole characters: 199 a's plus a three-byte euro sign make 202
    // bytes, so the sign goes.
    const std::wstring longTitle(300, L'\u00e9'); // two bytes each in UTF-8
    // Each reserved character becomes an underscore, and trailing dots and spaces go, while
    // leading spaces stay. A name of only dots and spaces becomes empty. In the control example,
    // tab and newline each become a space, and \x7f, \x85 and the bell go.
    const struct {
        std::wstring title;
        std::wstring name;
    } names[] = {
        {L"A/B\\C:D*E?F\"G<H>I|J", L"A_B_C_D_E_F_G_H_I_J"},
        {L"Show. . .  ", L"Show"},
        {L"..", L""},
        {L" . ", L""},
        {L"?*.", L"__"},
        {L"Tab\there\nand\x7f\x85 bell\a", L"Tab here and bell"},
        {L"  lead", L"  lead"},
        {longTitle, longTitle.substr(0, 100)},
        {std::wstring(199, L'a') + L"\u20ac", std::wstring(199, L'a')},
    };
    for (const auto& [title, name] : names)
        EXPECT_EQ(SanitizeFileName(title), name) << title.size();

    // The extension is taken from the last path segment with its case kept, passing over a query.
    // The result is .mp3 instead for an extension found only in the query or a dot only in the
    // host or a folder name. The same goes for anything after a '#', six letters, an empty or
    // non-ASCII extension, and a path ending in a slash or a segment with no dot.
    const struct {
        std::wstring url;
        std::wstring extension;
    } extensions[] = {
        {L"http://h/show/ep1.m4a?token=1.2", L".m4a"},
        {L"http://h/show/EP1.OGG", L".OGG"},
        {L"http://h/show/ep1?file=x.m4a", L".mp3"},
        {L"http://h.example/show/episode", L".mp3"},
        {L"http://h/a.b/ep", L".mp3"},
        {L"http://h/ep.mp3#t=10", L".mp3"},
        {L"http://h/ep.m4a#t", L".mp3"},
        {L"http://h/ep.abcdef", L".mp3"},
        {L"http://h/ep.", L".mp3"},
        {L"http://h/ep./../../x", L".mp3"},
        {L"http://h/ep.ts/", L".mp3"},
        {L"http://h/ep.\u00e9t\u00e9", L".mp3"},
    };
    for (const auto& [url, extension] : extensions)
        EXPECT_EQ(GuessFileExtension(url), extension) << url;
}

TEST(EpisodeDownloads, HostileEpisodeNamesAreSavedInsideTheFolder)
{
    SpokenTexts spoken;
    TempFolder folder;
    // The server's table is keyed by the whole target, query included, so /x answers only with its
    // ../../x.sh query.
    EpisodeServer server({{"/x?name=../../x.sh", "one"}, {"/y", "two"}, {"/z", "three"}});
    DownloadReports reports;
    const DownloadSettings settings(folder.Path(), true);
    // Feed 7's name and the titles hold path parts and control characters.
    const std::vector<PodcastSubscription> feeds = {Subscription(7, L"../../feed\x01")};
    const std::vector<PodcastEpisode> episodes = {
        {L"../../x", L"", server.Url("/x") + L"?name=../../x.sh", L""},
        {std::wstring(300, L'n'), L"", server.Url("/y"), L""},
        {L"\x1b[31m\r\nred", L"", server.Url("/z"), L""},
    };

    EXPECT_EQ(spoken.Hear([&] { DownloadAllEpisodesCommand(episodes, feeds, 7); }), "Downloading 3 episodes");
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(3)); }), "3 downloads complete");
    const std::string feed = ".._.._feed";
    // Everything lies inside one feed folder. Slashes became underscores and \x01 went; the escape
    // character went and CR LF became one space; the 300 n's were cut to 200.
    EXPECT_EQ(FolderEntries(folder.Path()),
        (std::vector<std::string>{feed, feed + "/.._.._x.mp3", feed + "/[31m red.mp3",
            feed + "/" + std::string(200, 'n') + ".mp3"}));
    EXPECT_EQ(ReadFileBytes(folder / feed / ".._.._x.mp3"), "one");
}

TEST(EpisodeDownloads, CommandsSkipWhatIsOnDiskNumberRepeatsAndSayWhatWasQueued)
{
    SpokenTexts spoken;
    TempFolder folder;
    EpisodeServer server({{"/1.mp3", "1"}, {"/2.mp3", "2"}, {"/3.mp3", "3"}, {"/4.ogg", "4"}});
    DownloadReports reports;
    const std::vector<PodcastSubscription> feeds = {Subscription(3, L"Feed")};
    const std::vector<PodcastEpisode> episodes = {
        {L"Old", L"", server.Url("/1.mp3"), L""},
        {L"New", L"", server.Url("/2.mp3"), L""},
        {L"Older", L"", server.Url("/3.mp3"), L""},
        {L"No address", L"", L"", L""},
    };
    {
        // This scope holds for the one command only: with no downloads folder, the command asks
        // for one.
        const DownloadSettings unset(fs::path(), false);
        EXPECT_EQ(spoken.Hear([&] { DownloadAllEpisodesCommand(episodes, feeds, 3); }),
            "Please set a downloads folder in Options");
    }
    const DownloadSettings settings(folder.Path(), true);
    EXPECT_EQ(spoken.Hear([&] { DownloadSelectedEpisodesCommand(episodes, {}, feeds, 3); }), "No episode selected");
    EXPECT_EQ(spoken.Hear([&] { DownloadAllEpisodesCommand({}, feeds, 3); }), "No episodes loaded");
    // Index 3 has no address and 9 is past the end, so nothing is left to queue.
    EXPECT_EQ(spoken.Hear([&] { DownloadSelectedEpisodesCommand(episodes, {3, 9}, feeds, 3); }),
        "No episodes to download");

    WriteFileBytes(folder / "Old.mp3", "old");
    WriteFileBytes(folder / "Older.mp3", "older");
    // Both selected episodes are found on disk by their titles.
    EXPECT_EQ(spoken.Hear([&] { DownloadSelectedEpisodesCommand(episodes, {0, 2}, feeds, -1); }),
        "All selected episodes already downloaded") << "no feed opened: straight into the folder";
    // Only New is queued, and a single download is told without a count.
    EXPECT_EQ(spoken.Hear([&] { DownloadSelectedEpisodesCommand(episodes, {0, 1, 2}, feeds, -1); }), "Downloading");
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(1)); }), "Download complete");
    fs::remove(folder / "New.mp3");
    // With New.mp3 gone, it is queued again; the two on disk are skipped, and the episode with no
    // address is not counted.
    EXPECT_EQ(spoken.Hear([&] { DownloadAllEpisodesCommand(episodes, feeds, -1); }),
        "Downloading 1 episode, 2 skipped");
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(1)); }), "Download complete");
    EXPECT_EQ(spoken.Hear([&] { DownloadAllEpisodesCommand(episodes, feeds, -1); }), "No episodes to download");

    const std::vector<PodcastEpisode> same = {
        {L"Same", L"", server.Url("/1.mp3"), L""}, {L"Same", L"", server.Url("/2.mp3"), L""},
        {L"Same", L"", server.Url("/3.mp3"), L""}, {L"Same", L"", server.Url("/4.ogg"), L""}};
    // Feed 3 files them under Feed/. Equal titles get (2) and (3) only where the whole name with
    // its extension is taken, so the .ogg keeps the bare title.
    EXPECT_EQ(spoken.Hear([&] { DownloadSelectedEpisodesCommand(same, {0, 1, 2, 3}, feeds, 3); }),
        "Downloading 4 episodes");
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(4)); }), "4 downloads complete");
    EXPECT_EQ(ReadFileBytes(folder / "Feed" / "Same.mp3"), "1");
    EXPECT_EQ(ReadFileBytes(folder / "Feed" / "Same (2).mp3"), "2");
    EXPECT_EQ(ReadFileBytes(folder / "Feed" / "Same (3).mp3"), "3");
    EXPECT_EQ(ReadFileBytes(folder / "Feed" / "Same.ogg"), "4");
}

// Episodes of one title ("Bonus") are told apart by their addresses: a new one gets a file of its
// own, also while the first is still on its way, and each counts as downloaded by its own file.
TEST(EpisodeDownloads, EpisodesOfOneTitleEachGetTheirOwnFile)
{
    SpokenTexts spoken;
    TempFolder folder;
    EpisodeServer server({{"/hold/first.mp3", "first"}, {"/second.mp3", "second"}});
    DownloadReports reports;
    const DownloadSettings settings(folder.Path(), false);
    // Same title, different addresses and dates.
    const PodcastEpisode first{L"Bonus", L"", server.Url("/hold/first.mp3"), L"Mon, 02 Jan 2006 15:04:05 GMT"};
    const PodcastEpisode second{L"Bonus", L"", server.Url("/second.mp3"), L"Tue, 03 Jan 2006 15:04:05 GMT"};

    // The first download is held at the server while the feed is loaded again.
    EXPECT_EQ(spoken.Hear([&] { DownloadAllEpisodesCommand({first}, {}, -1); }), "Downloading 1 episode");
    ASSERT_TRUE(WaitUntil([&] { return server.Server().Targets().size() == 1; }));
    // A later load of the feed brings a new episode of the same title, newest first.
    EXPECT_EQ(spoken.Hear([&] { DownloadAllEpisodesCommand({second, first}, {}, -1); }),
        "Downloading 1 episode, 1 skipped") << "the first is on its way";
    server.Release();
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(2)); }), "Download complete");
    EXPECT_EQ(ReadFileBytes(folder / "Bonus.mp3"), "first");
    // The second Bonus got a numbered name although the first was not yet on disk.
    EXPECT_EQ(ReadFileBytes(folder / "Bonus (2).mp3"), "second");

    // Each episode is recognised by its own file, so both count as downloaded.
    EXPECT_EQ(spoken.Hear([&] { DownloadAllEpisodesCommand({second, first}, {}, -1); }), "No episodes to download");
    EXPECT_EQ(spoken.Hear([&] { DownloadSelectedEpisodesCommand({second, first}, {0}, {}, -1); }),
        "All selected episodes already downloaded");
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"Bonus (2).mp3", "Bonus.mp3"}));

    // The first one's file deleted: it comes again under its name, and the second keeps its own.
    fs::remove(folder / "Bonus.mp3");
    EXPECT_EQ(spoken.Hear([&] { DownloadAllEpisodesCommand({second, first}, {}, -1); }),
        "Downloading 1 episode, 1 skipped");
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(1)); }), "Download complete");
    // The first comes back as Bonus.mp3, not under a third name, and Bonus (2).mp3 stays the
    // second's.
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"Bonus (2).mp3", "Bonus.mp3"}));
    EXPECT_EQ(ReadFileBytes(folder / "Bonus.mp3"), "first");
}

// Where files keep no address of their own (a vfat drive), the library remembers whose each
// downloaded file is, also after a restart.
TEST(EpisodeDownloads, EpisodesOfOneTitleGetTheirOwnFilesWhereFilesKeepNoAttributes)
{
    SKIP_WITHOUT_MOUNTS();
    SpokenTexts spoken;
    onlinetest::TestDatabase database;
    TempFolder folder;
    // ramfs keeps no extended attributes, as the next assertion checks, so whose each file is has
    // to be recorded elsewhere.
    const PrivateDisk disk(folder / "drive", "ramfs");
    ASSERT_TRUE(disk.Mounted()) << std::strerror(errno);
    ASSERT_TRUE(disk.RefusesAttributes());
    EpisodeServer server({{"/first.mp3", "first"}, {"/second.mp3", "second"}});
    DownloadReports reports;
    const DownloadSettings settings(folder / "drive", false);
    const PodcastEpisode first{L"Bonus", L"", server.Url("/first.mp3"), L"Mon, 02 Jan 2006 15:04:05 GMT"};
    const PodcastEpisode second{L"Bonus", L"", server.Url("/second.mp3"), L"Tue, 03 Jan 2006 15:04:05 GMT"};

    EXPECT_EQ(spoken.Hear([&] { DownloadAllEpisodesCommand({first}, {}, -1); }), "Downloading 1 episode");
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(1)); }), "Download complete");
    EXPECT_EQ(spoken.Hear([&] { DownloadAllEpisodesCommand({second, first}, {}, -1); }),
        "Downloading 1 episode, 1 skipped");
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(1)); }), "Download complete");
    EXPECT_EQ(FolderEntries(folder / "drive"), (std::vector<std::string>{"Bonus (2).mp3", "Bonus.mp3"}));
    EXPECT_EQ(ReadFileBytes(folder / "drive" / "Bonus.mp3"), "first");
    EXPECT_EQ(ReadFileBytes(folder / "drive" / "Bonus (2).mp3"), "second");

    // With the database reopened as after a restart, both files are still known as the two
    // episodes'.
    database.Reopen();
    EXPECT_EQ(spoken.Hear([&] { DownloadAllEpisodesCommand({second, first}, {}, -1); }), "No episodes to download");
}

// On a FAT drive "Trailer" and "TRAILER" are one name: episodes whose titles differ in case get
// files of their own there, each counts as downloaded by its own, and a finished download never
// replaces a file that took its name meanwhile, whatever its case.
TEST(EpisodeDownloads, TitlesThatDifferInCaseGetFilesOfTheirOwnOnAFatDrive)
{
    SKIP_WITHOUT_FUSE();
    SpokenTexts spoken;
    onlinetest::TestDatabase database;
    TempFolder folder;
    // A FAT image mounted through FUSE, where names that differ only in case are one name.
    const FatDrive drive(folder / "stick.img", folder / "stick");
    ASSERT_EQ(drive.StartError(), "");
    EpisodeServer server({{"/1.mp3", "one"}, {"/2.mp3", "two"}, {"/3.mp3", "three"}, {"/hold/4.mp3", "four"}});
    DownloadReports reports;
    const DownloadSettings settings(folder / "stick", false);
    const PodcastEpisode first{L"Trailer", L"", server.Url("/1.mp3"), L""};
    const PodcastEpisode second{L"TRAILER", L"", server.Url("/2.mp3"), L""};
    const PodcastEpisode third{L"trailer", L"", server.Url("/3.mp3"), L""};

    EXPECT_EQ(spoken.Hear([&] { DownloadAllEpisodesCommand({first, second}, {}, -1); }), "Downloading 2 episodes");
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(2)); }), "2 downloads complete");
    // The lower-case title is new. Its name would clash with Trailer.mp3 and its (2) form with
    // TRAILER (2).mp3, so it gets (3).
    EXPECT_EQ(spoken.Hear([&] { DownloadAllEpisodesCommand({third, second, first}, {}, -1); }),
        "Downloading 1 episode, 2 skipped");
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(1)); }), "Download complete");
    EXPECT_EQ(FolderEntries(folder / "stick"),
        (std::vector<std::string>{"TRAILER (2).mp3", "Trailer.mp3", "trailer (3).mp3"}));
    EXPECT_EQ(ReadFileBytes(folder / "stick" / "Trailer.mp3"), "one");
    EXPECT_EQ(ReadFileBytes(folder / "stick" / "TRAILER (2).mp3"), "two");
    EXPECT_EQ(ReadFileBytes(folder / "stick" / "trailer (3).mp3"), "three");
    EXPECT_EQ(spoken.Hear([&] { DownloadAllEpisodesCommand({third, second, first}, {}, -1); }),
        "No episodes to download");

    const std::wstring bonus = WidePath(folder / "stick" / "Bonus.mp3");
    ASSERT_TRUE(EpisodeDownloadManager::Instance().Enqueue(server.Url("/hold/4.mp3"), bonus));
    ASSERT_TRUE(WaitUntil([&] { return server.Server().Targets().back() == "/hold/4.mp3"; }));
    // Written in upper case while the download is held: on FAT this is Bonus.mp3, and the finished
    // download must not replace it.
    WriteFileBytes(folder / "stick" / "BONUS.MP3", "mine");
    server.Release();
    EXPECT_EQ(spoken.Hear([&] { ASSERT_TRUE(reports.Deliver(1)); }),
        "Download failed: a file of that name is already in the folder");
    EXPECT_EQ(ReadFileBytes(folder / "stick" / "Bonus.mp3"), "mine");
}

TEST(EpisodeDownloads, SavedEpisodeDecodesLikeTheServedOne)
{
    TempFolder folder;
    const fs::path source = folder / "tone.mp3";
    // ffmpeg makes a two-second 440 Hz MP3 to serve.
    RunOrFail({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "libmp3lame",
        source.string()});
    EpisodeServer server(std::map<std::string, std::string>{{"/tone.mp3", ReadFileBytes(source)}});
    DownloadReports reports;
    // The saved folder does not exist yet; the download makes it.
    const fs::path saved = folder / "saved" / "tone.mp3";

    ASSERT_TRUE(EpisodeDownloadManager::Instance().Enqueue(server.Url("/tone.mp3"), WidePath(saved)));
    ASSERT_TRUE(reports.Deliver(1));
    const ProcessResult probe =
        RunProcess({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", saved.string()});
    ASSERT_EQ(probe.exitCode, 0) << probe.output;
    // The saved file decodes to about two seconds and matches the served file byte for byte.
    EXPECT_NEAR(std::stod(probe.output), 2.0, 0.1);
    EXPECT_EQ(ReadFileBytes(saved), ReadFileBytes(source));
}
