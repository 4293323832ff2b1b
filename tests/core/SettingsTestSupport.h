#pragma once
// What the settings tests share: a private settings file per test, an independent reading of
// INI text (so the tests do not check the store with itself), and environment changes that are
// undone when the test ends.
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <optional>
#include <string>
#include <vector>

struct IniLine {
    std::string section;
    std::string key;
    std::string value;
};

// Key lines in file order, with the section each belongs to; other lines are left out.
std::vector<IniLine> ParseIniText(const std::string& text);

// The value of the first line with this section and key (compared exactly), if any.
std::optional<std::string> FindIniValue(const std::vector<IniLine>& lines, const std::string& section,
                                        const std::string& key);

// Expects exactly the file a first start writes (every key, in order, with its default).
void ExpectFreshFile(const std::vector<IniLine>& lines);

// Points SettingsPath at a file of its own folder for the test's lifetime and keeps the
// keyring, the managed yt-dlp folder, the search path and the language private: no Secret
// Service answers (the bus address leads nowhere) unless a test starts one itself, PATH names
// only the folder's "bin" (so a yt-dlp the machine has is not found), and the environment asks
// for no language ("C").
class PrivateSettings {
public:
    PrivateSettings();
    ~PrivateSettings();

    const TempFolder& Folder() const { return folder_; }
    // Makes `name` in the folder the settings file, with the given content (none: no file).
    std::filesystem::path UseFile(const std::string& name, const std::optional<std::string>& content);
    std::vector<IniLine> SavedLines() const;

private:
    TempFolder folder_;
    ScopedEnvironment dataHome_;
    ScopedEnvironment bus_;
    ScopedEnvironment path_;
    ScopedEnvironment language_;
    ScopedEnvironment all_;
    ScopedEnvironment messages_;
    ScopedEnvironment lang_;
};
