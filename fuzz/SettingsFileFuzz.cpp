// Settings files as an editor or a damaged disk may leave them: any file loads (one that holds no
// settings is set aside and the store starts empty), and the file the store then saves loads
// again to the same sections, keys and values, and saves again to the same headers and keys. Comments and blank lines are the library's: it keeps a comment with the line
// after it, sets one at the top apart from the first header by whether a blank line followed it
// when read, and drops one before the unnamed section's header, which it never writes.
#include "ScratchFolder.h"
#include "core/AppSettings.h"
#include "core/SettingsStore.h"
#include "platform/system/TextHelpers.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>

// The store reads the path from here; the rest of the program's settings is not linked.
std::wstring SettingsPath;

namespace {

using Sections = std::map<std::wstring, std::vector<std::pair<std::wstring, std::wstring>>>;

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
}

// Loads the file at path and makes the store write its copy without changing it: a key of a
// section of our own comes and goes.
std::string SavedText(const std::string& path)
{
    SettingsPath = Utf8ToWide(path);
    {
        SettingsWriteBatch batch; // one write of the file for both changes
        if (!WriteSettingText(L"Fuzz Probe", L"Key", L"1") || !EraseSettingsSection(L"Fuzz Probe"))
            __builtin_trap();
    }
    return FileText(path);
}

// The sections a saved file holds: the keys before any header, then each "[name]" line.
std::vector<std::wstring> SectionNames(const std::string& saved)
{
    std::vector<std::wstring> names{L""};
    std::istringstream lines(saved);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
            names.push_back(Utf8ToWide(line.substr(1, line.size() - 2)));
    }
    return names;
}

Sections Snapshot(const std::vector<std::wstring>& names)
{
    Sections sections;
    for (const std::wstring& name : names) {
        auto& keys = sections[name];
        for (const std::wstring& key : ReadSettingKeyNames(name))
            keys.emplace_back(key, ReadSettingText(name, key, L"\x1 missing", std::wstring::npos));
    }
    return sections;
}

void WriteFile(const std::string& path, const std::string& text)
{
    WriteFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string HeadersAndKeys(const std::string& text)
{
    std::string lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() != ';' && line.front() != '#')
            lines += line + '\n';
    }
    return lines;
}

// What earlier inputs left set aside as damaged; the store would stop finding free names.
void RemoveSetAsideFiles(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".damaged-") != std::string::npos)
            std::filesystem::remove(entry.path());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string first = FuzzScratchFolder() + "/first.ini";
    const std::string second = FuzzScratchFolder() + "/second.ini";
    RemoveSetAsideFiles(FuzzScratchFolder());
    WriteFile(first, data, size);
    const std::string saved = SavedText(first);
    const std::vector<std::wstring> names = SectionNames(saved);
    const Sections loaded = Snapshot(names);

    WriteFile(second, saved);
    const std::string savedAgain = SavedText(second);
    if (Snapshot(names) != loaded || HeadersAndKeys(savedAgain) != HeadersAndKeys(saved))
        __builtin_trap();
    return 0;
}
