// The titles that radio streams announced, newest last in the table, at most 100 kept.
#include "core/Database.h"
#include "core/DatabaseStatement.h"

#include "platform/system/TextHelpers.h"

#include <utility>

namespace {

// Ids are never reused (AUTOINCREMENT), so the highest id is the newest title even after the
// table was cleared.
constexpr int KeptTitles = 100;

bool RepeatsNewestTitle(const std::string& title)
{
    DbStatement newest("SELECT title FROM song_history ORDER BY id DESC LIMIT 1");
    return newest.NextRow() && newest.Utf8(0) == title;
}

} // namespace

void DbAddSongHistory(const std::wstring& title)
{
    const std::string utf8Title = WideToUtf8(title);
    if (utf8Title.empty())
        return;
    if (DbConnectionHandle() == nullptr) {
        DbReportWrite(DbUnavailableResult(), DbLoss::SongTitle);
        return;
    }
    if (RepeatsNewestTitle(utf8Title)
        || !DbStatement("INSERT INTO song_history (title, timestamp) VALUES (?, ?)", utf8Title, DbNow())
                .Run(DbLoss::SongTitle))
        return;
    DbStatement("DELETE FROM song_history WHERE id NOT IN (SELECT id FROM song_history ORDER BY id DESC LIMIT ?)",
        KeptTitles)
        .Run(DbLoss::SongTitle);
}

std::vector<SongHistoryEntry> DbLoadSongHistory()
{
    DbStatement query("SELECT id, title, timestamp FROM song_history ORDER BY id DESC LIMIT ?", KeptTitles);
    std::vector<SongHistoryEntry> entries;
    while (query.NextRow()) {
        SongHistoryEntry entry;
        entry.id = static_cast<int>(query.Int64(0));
        entry.title = query.Text(1);
        entry.timestamp = query.Int64(2);
        entries.push_back(std::move(entry));
    }
    return entries;
}

void DbClearSongHistory()
{
    DbExec("DELETE FROM song_history", DbLoss::SongHistoryClearing);
}
