// A writer killed at an arbitrary moment must leave a sound file that holds every row whose call
// had returned: the child reports each returned call on a pipe, the parent kills it with SIGKILL
// after a number of reports and then checks the file against everything that was reported.
#include "tests/core/DatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::wstring TrackPath(long index)
{
    return L"/music/track " + std::to_wstring(index) + L".mp3";
}

void Report(int pipe, const std::string& line)
{
    // One short write is atomic on a pipe, so a reader never sees half a report.
    if (write(pipe, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        _exit(4);
}

[[noreturn]] void WriteUntilKilled(const std::wstring& file, long firstIndex, int pipe)
{
    if (!DbOpen(file))
        _exit(3);
    for (long i = firstIndex;; ++i) {
        DbSaveFilePosition(TrackPath(i), i + 0.5);
        Report(pipe, "P " + std::to_string(i) + "\n");
        const int id = DbAddBookmark(TrackPath(i), static_cast<double>(i));
        Report(pipe, "B " + std::to_string(id) + " " + std::to_string(i) + "\n");
    }
}

struct Reports {
    std::vector<long> positions; // indexes whose position was saved
    std::map<int, long> bookmarks; // id -> index
};

// Starts the writer, kills it once it has reported killAfter calls, and returns every report.
Reports RunAndKillWriter(const std::wstring& file, long firstIndex, int killAfter)
{
    int ends[2];
    Reports reports;
    if (pipe(ends) != 0) {
        ADD_FAILURE() << "no pipe";
        return reports;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        WriteUntilKilled(file, firstIndex, ends[1]);
    }
    close(ends[1]);
    std::string received;
    int lines = 0;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0) {
        received.append(buffer, static_cast<size_t>(got));
        lines = static_cast<int>(std::count(received.begin(), received.end(), '\n'));
        if (lines >= killAfter)
            kill(child, SIGKILL);
    }
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself: " << status;
    EXPECT_GE(lines, killAfter);

    std::istringstream in(received);
    std::string kind;
    while (in >> kind) {
        long index = 0;
        int id = 0;
        if (kind == "P" && in >> index)
            reports.positions.push_back(index);
        else if (kind == "B" && in >> id >> index)
            reports.bookmarks[id] = index;
    }
    return reports;
}

} // namespace

TEST(DatabaseCrash, KilledWriterLeavesASoundFileWithEveryReturnedRow)
{
    TempFolder folder;
    const std::filesystem::path file = folder / "Larkspindle.db";
    DbClose();
    Reports all;
    const int killAfter[] = { 37, 150, 411, 802 };
    for (int round = 0; round < 4; ++round) {
        const Reports reports = RunAndKillWriter(file.wstring(), round * 100000L, killAfter[round]);
        all.positions.insert(all.positions.end(), reports.positions.begin(), reports.positions.end());
        all.bookmarks.insert(reports.bookmarks.begin(), reports.bookmarks.end());
        EXPECT_EQ(RawDatabase(file).Query("PRAGMA integrity_check"), "ok") << "round " << round;
    }
    ASSERT_FALSE(all.positions.empty());

    ASSERT_TRUE(DbOpen(file.wstring()));
    for (long index : all.positions)
        EXPECT_DOUBLE_EQ(DbGetFilePosition(TrackPath(index)), index + 0.5) << index;
    std::map<int, double> stored;
    for (const Bookmark& bookmark : DbLoadBookmarks())
        stored[bookmark.id] = bookmark.position;
    for (const auto& [id, index] : all.bookmarks) {
        ASSERT_GT(id, 0) << index;
        ASSERT_TRUE(stored.count(id)) << id;
        EXPECT_DOUBLE_EQ(stored[id], static_cast<double>(index)) << id;
    }
    DbClose();
}
