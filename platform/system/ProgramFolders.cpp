/*
 * Finds the program's folders: the executable's own from /proc/self/exe, and per-user ones from
 * the XDG variables or $HOME. ProductFolderUnder adds the program's own folder to such a base and
 * creates it with mode 0700. It yields an empty path for an empty base or a failed creation.
 */
#include "platform/system/ProgramFolders.h"

#include "platform/system/TextHelpers.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

std::string ExecutablePath()
{
    char buffer[4096];
    // readlink adds no terminating zero, so the length it returns bounds the string.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    return std::string(buffer, static_cast<size_t>(length));
}

std::string XdgBase(const char* variable, const char* homeFallback)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return {};
    return std::string(home) + "/" + homeFallback;
}

namespace {

std::wstring ProductFolderUnder(const std::string& base)
{
    if (base.empty())
        return {};
    const std::string folder = base + "/Larkspindle";
    if (!CreatePrivateFolder(folder))
        return {};
    return Utf8ToWide(folder);
}

} // namespace

std::wstring ProgramDirectory()
{
    const std::wstring path = Utf8ToWide(ExecutablePath());
    // With no separator, as with the empty path of an unknown executable, the answer is ".".
    const size_t separator = path.find_last_of(L"/\\");
    if (separator == std::wstring::npos)
        return L".";
    return path.substr(0, separator);
}

bool IsInstalledCopy()
{
    struct stat info {};
    return stat(WideToUtf8(ProgramDirectory() + L"/installed.txt").c_str(), &info) == 0;
}

bool CreatePrivateFolder(const std::string& utf8Path)
{
    // Starting at 1 skips the root: for "/a/b", mkdir gets "/a" and then "/a/b", and EEXIST lets
    // folders that already exist pass.
    for (size_t pos = 1; pos <= utf8Path.size(); ++pos) {
        if (pos != utf8Path.size() && utf8Path[pos] != '/')
            continue;
        const std::string prefix = utf8Path.substr(0, pos);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info {};
    // EEXIST also covers a file of that name, so this checks that a folder is really there.
    return stat(utf8Path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::wstring RoamingDataFolder()
{
    return ProductFolderUnder(XdgBase("XDG_CONFIG_HOME", ".config"));
}

std::wstring LocalDataFolder()
{
    return ProductFolderUnder(XdgBase("XDG_DATA_HOME", ".local/share"));
}
