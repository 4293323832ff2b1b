#include "platform/system/XdgAssociations.h"

#include "platform/system/AtomicFileWrite.h"
#include "platform/system/ProgramFolders.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

constexpr const char* DefaultGroup = "Default Applications";
constexpr const char* AddedGroup = "Added Associations";
constexpr const char* RemovedGroup = "Removed Associations";
constexpr const char* EntryGroup = "Desktop Entry";
constexpr auto ToolDeadline = std::chrono::seconds(20);

using Lines = std::vector<std::string>;

std::string DataHome()
{
    return XdgBase("XDG_DATA_HOME", ".local/share");
}

std::string MimeAppsListPath()
{
    const std::string config = XdgBase("XDG_CONFIG_HOME", ".config");
    return config.empty() ? std::string() : config + "/mimeapps.list";
}

// The folders on the way are the user's own, so they take the usual permissions, not 0700.
bool WriteUnder(const std::string& base, const std::string& folder, const std::string& name, const std::string& text)
{
    if (base.empty() || name.empty() || name.find('/') != std::string::npos)
        return false;
    std::error_code failed;
    std::filesystem::create_directories(base + "/" + folder, failed);
    return !failed && WriteFileAtomically(base + "/" + folder + "/" + name, text);
}

Lines ReadLines(const std::string& path)
{
    Lines lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

bool WriteLines(const std::string& path, const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return WriteFileAtomically(ResolveWriteTarget(path), text);
}

bool IsGroupHeader(const std::string& line)
{
    return !line.empty() && line.front() == '[';
}

// The line of the group's header, or lines.size() when the group is missing.
size_t FindGroup(const Lines& lines, const std::string& group)
{
    const std::string header = "[" + group + "]";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == header)
            return i;
    }
    return lines.size();
}

// The line holding the key within the group, or the line where the group ends.
size_t FindKey(const Lines& lines, size_t groupLine, const std::string& key, bool& found)
{
    size_t i = groupLine + 1;
    for (; i < lines.size() && !IsGroupHeader(lines[i]); ++i) {
        const std::string& line = lines[i];
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string name = line.substr(0, equals);
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name == key) {
            found = true;
            return i;
        }
    }
    found = false;
    return i;
}

std::vector<std::string> SplitList(const std::string& value)
{
    std::vector<std::string> items;
    std::istringstream stream(value);
    for (std::string item; std::getline(stream, item, ';');) {
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (!item.empty())
            items.push_back(item);
    }
    return items;
}

// The lines holding the key in every copy of the group: hand edits and some tools leave a group or
// a key twice, and desktops merge the copies, taking a key's last value.
std::vector<size_t> FindKeyLines(const Lines& lines, const std::string& group, const std::string& key)
{
    const std::string header = "[" + group + "]";
    std::vector<size_t> found;
    bool inGroup = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (IsGroupHeader(lines[i])) {
            inGroup = lines[i] == header;
            continue;
        }
        const size_t equals = lines[i].find('=');
        if (!inGroup || equals == std::string::npos)
            continue;
        std::string name = lines[i].substr(0, equals);
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name == key)
            found.push_back(i);
    }
    return found;
}

std::vector<std::string> ListOfLine(const std::string& line)
{
    return SplitList(line.substr(line.find('=') + 1));
}

// The list as desktops read it: the key's last value.
std::vector<std::string> ReadList(const Lines& lines, const std::string& group, const std::string& mimeType)
{
    const std::vector<size_t> keyLines = FindKeyLines(lines, group, mimeType);
    return keyLines.empty() ? std::vector<std::string>() : ListOfLine(lines[keyLines.back()]);
}

std::string ListLine(const std::string& mimeType, const std::vector<std::string>& items)
{
    std::string line = mimeType + "=";
    for (const std::string& item : items)
        line += item + ";";
    return line;
}

// An empty list removes the key; a missing group is added at the end. Only the group's first copy
// and the key's first line in it are looked at.
void WriteList(Lines& lines, const std::string& group, const std::string& mimeType, const std::vector<std::string>& items)
{
    size_t groupLine = FindGroup(lines, group);
    if (groupLine == lines.size()) {
        if (items.empty())
            return;
        if (!lines.empty() && !lines.back().empty())
            lines.emplace_back();
        lines.push_back("[" + group + "]");
        groupLine = lines.size() - 1;
    }
    bool found = false;
    const size_t keyLine = FindKey(lines, groupLine, mimeType, found);
    if (items.empty() && found)
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(keyLine));
    else if (items.empty())
        return;
    else if (found)
        lines[keyLine] = ListLine(mimeType, items);
    else
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(keyLine), ListLine(mimeType, items));
}

using ListChange = std::function<std::vector<std::string>(std::vector<std::string>)>;

// Changes every copy of the key, each from its own list; a list left empty goes with its key.
// Without a copy, a non-empty result goes to the end of the group's first copy, or of a new group.
void EditList(Lines& lines, const std::string& group, const std::string& mimeType, const ListChange& change)
{
    const std::vector<size_t> keyLines = FindKeyLines(lines, group, mimeType);
    for (auto line = keyLines.rbegin(); line != keyLines.rend(); ++line) {
        const std::vector<std::string> items = change(ListOfLine(lines[*line]));
        if (items.empty())
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*line));
        else
            lines[*line] = ListLine(mimeType, items);
    }
    const std::vector<std::string> items = keyLines.empty() ? change({}) : std::vector<std::string>();
    if (!items.empty())
        WriteList(lines, group, mimeType, items);
}

// The first line removed with the copy, or its header when the copy stays.
size_t RemoveCopyWhenEmpty(Lines& lines, size_t header)
{
    size_t end = header + 1;
    for (; end < lines.size() && !IsGroupHeader(lines[end]); ++end) {
        if (!lines[end].empty())
            return header;
    }
    size_t start = header;
    while (start > 0 && lines[start - 1].empty())
        --start;
    const bool alone = start == 0 || end == lines.size();
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(start),
        lines.begin() + static_cast<std::ptrdiff_t>(alone ? end : header + 1));
    return start;
}

// A group left with nothing but blank lines goes, with the blank lines that set it apart from
// the group before (or, first in the file, from the group after); one holding a comment stays.
// Every copy of the group is looked at, the last first so that the earlier lines keep their
// places; the walk goes on before the blank lines that went with a copy, which may have been the
// file's last lines.
void RemoveGroupWhenEmpty(Lines& lines, const std::string& group)
{
    const std::string header = "[" + group + "]";
    for (size_t line = lines.size(); line-- > 0;) {
        if (lines[line] == header)
            line = RemoveCopyWhenEmpty(lines, line);
    }
}

std::vector<std::string> Without(std::vector<std::string> items, const std::string& desktopId)
{
    items.erase(std::remove(items.begin(), items.end(), desktopId), items.end());
    return items;
}

std::vector<std::string> First(const std::vector<std::string>& items, const std::string& desktopId)
{
    std::vector<std::string> result {desktopId};
    const std::vector<std::string> rest = Without(items, desktopId);
    result.insert(result.end(), rest.begin(), rest.end());
    return result;
}

// Changes the user's mimeapps.list; an unchanged list is not written (nor created).
bool EditMimeAppsList(const std::function<void(Lines&)>& edit)
{
    const std::string path = MimeAppsListPath();
    if (path.empty())
        return false;
    const Lines before = ReadLines(path);
    Lines lines = before;
    edit(lines);
    if (lines == before)
        return true;
    std::error_code failed;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), failed);
    return WriteLines(path, lines);
}

// Runs the tool without a shell; stdin and output go nowhere. A tool that hangs is ended.
void RunTool(const std::vector<std::string>& arguments)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return;
    const auto deadline = std::chrono::steady_clock::now() + ToolDeadline;
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

std::string QuoteExecArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The string-value layer below the quoting: backslashes double, line breaks become \n.
    std::string value;
    for (char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else
            value += c;
    }
    return value;
}

bool InstallDesktopEntry(const std::string& desktopId, const std::string& text)
{
    return WriteUnder(DataHome(), "applications", desktopId, text);
}

bool InstallMimePackage(const std::string& fileName, const std::string& xml)
{
    return WriteUnder(DataHome(), "mime/packages", fileName, xml);
}

bool IsDefaultHandler(const std::string& desktopId, const std::string& mimeType)
{
    const std::string path = MimeAppsListPath();
    const std::vector<std::string> handlers = ReadList(ReadLines(path), DefaultGroup, mimeType);
    return !path.empty() && !handlers.empty() && handlers.front() == desktopId;
}

bool MakeDefaultHandler(const std::string& desktopId, const std::vector<std::string>& mimeTypes)
{
    const ListChange first = [&](std::vector<std::string> items) { return First(items, desktopId); };
    const ListChange without = [&](std::vector<std::string> items) { return Without(std::move(items), desktopId); };
    return EditMimeAppsList([&](Lines& lines) {
        for (const std::string& type : mimeTypes) {
            EditList(lines, DefaultGroup, type, first);
            EditList(lines, AddedGroup, type, first);
            EditList(lines, RemovedGroup, type, without);
        }
    });
}

bool RemoveHandler(const std::string& desktopId, const std::vector<std::string>& mimeTypes)
{
    const ListChange without = [&](std::vector<std::string> items) { return Without(std::move(items), desktopId); };
    return EditMimeAppsList([&](Lines& lines) {
        for (const std::string& type : mimeTypes) {
            EditList(lines, DefaultGroup, type, without);
            EditList(lines, AddedGroup, type, without);
        }
        RemoveGroupWhenEmpty(lines, DefaultGroup);
        RemoveGroupWhenEmpty(lines, AddedGroup);
    });
}

bool WithdrawDesktopEntryTypes(const std::string& desktopId, const std::vector<std::string>& mimeTypes)
{
    const std::string data = DataHome();
    if (data.empty() || desktopId.empty() || desktopId.find('/') != std::string::npos)
        return false;
    const std::string path = data + "/applications/" + desktopId;
    std::error_code failed;
    if (!std::filesystem::exists(path, failed))
        return !failed;
    Lines lines = ReadLines(path);
    const size_t group = FindGroup(lines, EntryGroup);
    bool found = false;
    const size_t keyLine = group < lines.size() ? FindKey(lines, group, "MimeType", found) : 0;
    std::vector<std::string> left;
    if (found) {
        left = SplitList(lines[keyLine].substr(lines[keyLine].find('=') + 1));
        for (const std::string& type : mimeTypes)
            left = Without(left, type);
    }
    if (left.empty())
        return std::filesystem::remove(path, failed) || !failed;
    WriteList(lines, EntryGroup, "MimeType", left);
    return WriteLines(path, lines);
}

void RefreshAssociationDatabases()
{
    const std::string data = DataHome();
    if (data.empty())
        return;
    RunTool({"update-desktop-database", data + "/applications"});
    RunTool({"update-mime-database", data + "/mime"});
}
