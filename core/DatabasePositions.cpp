// Resume positions and bookmarks: the two tables that remember places in files.
#include "core/Database.h"
#include "core/DatabaseStatement.h"

#include "platform/system/TextHelpers.h"

#include <utility>

namespace {

// A local path shows its file name; a network address has no file name worth showing alone.
std::wstring BookmarkDisplayText(const std::wstring& path, double position)
{
    const std::wstring name = IsNetworkUrl(path) ? path : GetFileNamePart(path);
    return name + L" @ " + FormatDuration(position);
}

} // namespace

double DbGetFilePosition(const std::wstring& path)
{
    DbStatement query("SELECT position FROM file_positions WHERE path = ?", path);
    return query.NextRow() ? query.Double(0) : 0;
}

void DbSaveFilePosition(const std::wstring& path, double seconds)
{
    DbStatement("INSERT OR REPLACE INTO file_positions (path, position, last_updated) VALUES (?, ?, ?)",
        path, seconds, DbNow())
        .Run(DbLoss::Position);
}

void DbDeleteFilePosition(const std::wstring& path)
{
    DbStatement("DELETE FROM file_positions WHERE path = ?", path).Run(DbLoss::PositionRemoval);
}

int DbAddBookmark(const std::wstring& path, double seconds)
{
    return DbStatement("INSERT INTO bookmarks (path, position, created) VALUES (?, ?, ?)", path, seconds, DbNow())
        .Insert(DbLoss::Bookmark);
}

std::vector<Bookmark> DbLoadBookmarks()
{
    // Bookmarks made within one second keep the order they were made in.
    DbStatement query("SELECT id, path, position, created FROM bookmarks ORDER BY created DESC, id DESC");
    std::vector<Bookmark> bookmarks;
    while (query.NextRow()) {
        Bookmark bookmark;
        bookmark.id = static_cast<int>(query.Int64(0));
        bookmark.path = query.Text(1);
        bookmark.position = query.Double(2);
        bookmark.created = query.Int64(3);
        bookmark.displayText = BookmarkDisplayText(bookmark.path, bookmark.position);
        bookmarks.push_back(std::move(bookmark));
    }
    return bookmarks;
}

bool DbDeleteBookmark(int id)
{
    return DbStatement("DELETE FROM bookmarks WHERE id = ?", std::int64_t { id }).Run(DbLoss::BookmarkRemoval);
}
