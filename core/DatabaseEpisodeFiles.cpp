// Whose each downloaded episode file is: the address it was downloaded from, by its path.
#include "core/Database.h"
#include "core/DatabaseStatement.h"

bool DbSaveEpisodeFile(const std::wstring& path, const std::wstring& url)
{
    return DbStatement("INSERT OR REPLACE INTO episode_files (path, url) VALUES (?, ?)", path, url)
        .Run(DbLoss::EpisodeFile);
}

std::wstring DbEpisodeFileOrigin(const std::wstring& path)
{
    DbStatement query("SELECT url FROM episode_files WHERE path = ?", path);
    return query.NextRow() ? query.Text(0) : std::wstring();
}
