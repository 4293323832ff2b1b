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
// The file is written whole to a temporary file (mode 0600) beside it and renamed over the old
// one, so a reader never sees half a file. When the settings file is a symbolic link, its
// target is replaced and the link stays; a link that leads nowhere cannot be written. A file that
// exists but cannot be read is never replaced: the changes then last for this run only.
#include <string>
#include <string_view>
#include <vector>

// The value, cut to maxLength characters; fallback when the key is missing.
std::wstring ReadSettingText(std::wstring_view section, std::wstring_view key,
                             std::wstring_view fallback, size_t maxLength);

// The names of the keys of a section, in file order; empty when the section is missing.
std::vector<std::wstring> ReadSettingKeyNames(std::wstring_view section);

// An optional sign and the leading digits of the value; fallback when the key is missing or its
// value is empty, 0 when it holds no digits.
int ReadSettingInt(std::wstring_view section, std::wstring_view key, int fallback);

// The count key of a numbered list (entries entryPrefix + 0, + 1, ...), never more than one past
// the highest entry present nor less than 0: a hand-edited Count of 2147483647 costs nothing.
int ReadSettingCount(std::wstring_view section, std::wstring_view countKey, std::wstring_view entryPrefix);

// False when the file could not be written, or when a name is empty or could not be stored as a
// name (a section holding ']', a key holding '=', either holding CR or LF or starting with a
// blank, ';', '#' or '['); nothing changes then.
bool WriteSettingText(std::wstring_view section, std::wstring_view key, std::wstring_view value);
bool WriteSettingInt(std::wstring_view section, std::wstring_view key, int value);

// Removes one key, or a whole section with all its keys.
bool EraseSettingKey(std::wstring_view section, std::wstring_view key);
bool EraseSettingsSection(std::wstring_view section);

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
