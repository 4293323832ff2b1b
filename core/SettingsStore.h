#pragma once
// The one process-wide copy of the settings file that SettingsPath names (UTF-8 INI). Every
// reader and writer of the file goes through these functions; they are safe on any thread (the
// yt-dlp updater writes from its own).
//
// Profile semantics: section and key names compare without regard to (ASCII) case; a missing key
// gives the fallback; a present value keeps its text, including an empty one. CR, LF, tab and
// backslash inside values, and blanks at their ends, are escaped in the file and restored on
// reading, so no value can add a line, key or section of its own. Keys this program does not
// know stay in the file.
//
// A line that opens a section header without closing it ("[Name") counts as the header "[Name]",
// and is written so when the file is next saved. A byte-order mark at the start of a line is
// ignored.
//
// Every call first reads the file again when another writer (a second instance, an editor)
// changed it since this process last read or wrote it, unless changes of ours are still waiting
// in an open batch.
//
// A file larger than LargestSettingsFileBytes, or one that holds no settings (NUL bytes, bytes
// that are no UTF-8 text, no line that is a section, key or comment), is renamed to
// "Larkspindle.ini.damaged-DATE" unread or unchanged and the defaults apply. When it cannot be
// renamed (or is a link), it is kept as it is and never replaced. A write that fails leaves the
// old file whole; so does one that would make the file larger than that, which the next read
// would refuse. The observer hears of each of these.
//
// The file is written whole to a temporary file (mode 0600) beside it and renamed over the old
// one, so a reader never sees half a file. When the settings file is a symbolic link, its
// target is replaced and the link stays; a link that leads nowhere cannot be written. A file that
// exists but cannot be read is never replaced: the changes then last for this run only.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The largest settings file read, 64 MB: far above what the program writes (the saved playlist
// takes at most half of it), while a runaway or hostile file cannot hold up the start.
inline constexpr std::size_t LargestSettingsFileBytes = std::size_t(64) << 20;

// The value, cut to maxLength characters; fallback when the key is missing.
std::wstring ReadSettingText(std::wstring_view section, std::wstring_view key,
                             std::wstring_view fallback, size_t maxLength);

// The names of the keys of a section, in file order; empty when the section is missing.
std::vector<std::wstring> ReadSettingKeyNames(std::wstring_view section);

// An optional sign and the leading digits of the value; fallback when the key is missing or its
// value is empty, 0 when it holds no digits.
int ReadSettingInt(std::wstring_view section, std::wstring_view key, int fallback);

// The numbers N of a numbered list's entries (keys entryPrefix + N, N in decimal) that the section
// holds, below the value of its count key, ascending. Only keys present are looked at, so a
// hand-edited count or entry number near 2147483647 costs nothing.
std::vector<int> ReadSettingIndexes(std::wstring_view section, std::wstring_view countKey, std::wstring_view entryPrefix);

// False when the file could not be written, or when a name is empty or could not be stored as a
// name (a section holding ']', a key holding '=', either holding CR or LF or starting with a
// blank, ';', '#' or '['); nothing changes then.
bool WriteSettingText(std::wstring_view section, std::wstring_view key, std::wstring_view value);
bool WriteSettingInt(std::wstring_view section, std::wstring_view key, int value);

// True when the last write of the settings file failed (the file holds changes no more recent).
bool LastSettingsWriteFailed();

// What the store met in the file. keptPath names the file set aside; empty for the others.
enum class SettingsFileEvent { SetAsideDamaged, SetAsideTooLarge, KeptUnread, WriteFailed };
// Called on the thread that met it, with the store's lock held: it must not use the store.
using SettingsFileObserver = std::function<void(SettingsFileEvent event, const std::string& keptPath)>;
void SetSettingsFileObserver(SettingsFileObserver observer);

// Removes one key, or a whole section with all its keys.
bool EraseSettingKey(std::wstring_view section, std::wstring_view key);
bool EraseSettingsSection(std::wstring_view section);

// Removes the temporary copies that killed writes left beside the settings file at settingsPath
// (of the name its writes give them only, and only those no running write holds). Called at the
// start; it takes no lock of the store, so it never waits for a write.
void RemoveStaleSettingsCopies(const std::string& settingsPath);

// While at least one batch exists, writes and erasures change only the copy in memory; the file
// is written once when the last batch ends (when anything changed). Writes of other threads
// made meanwhile join the same file write.
class SettingsWriteBatch {
public:
    SettingsWriteBatch();
    ~SettingsWriteBatch();
    SettingsWriteBatch(const SettingsWriteBatch&) = delete;
    SettingsWriteBatch& operator=(const SettingsWriteBatch&) = delete;
};
