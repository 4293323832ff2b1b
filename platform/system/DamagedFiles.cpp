/*
 * Picks the first name of the form path.damaged-DATE or path.damaged-DATE-N that lstat does not
 * find, then renames the file there. The companion mover reuses that chosen name with its own
 * suffix.
 */
#include "platform/system/DamagedFiles.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

namespace {

constexpr int MostNamesTried = 1000;

std::string Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[16];
    // 16 bytes hold the ten characters of YYYY-MM-DD and the terminator.
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    // lstat counts a symbolic link that leads nowhere as existing, so the link itself is moved.
    return lstat(path.c_str(), &info) == 0;
}

} // namespace

std::string MoveAsideAsDamaged(const std::string& path)
{
    if (path.empty() || !Exists(path))
        return {};
    const std::string base = path + ".damaged-" + Today();
    for (int number = 1; number <= MostNamesTried; ++number) {
        const std::string candidate = number == 1 ? base : base + "-" + std::to_string(number);
        // Only this program names files so, and only at its start: a free name stays free.
        if (Exists(candidate))
            continue;
        // A failed rename gives up rather than trying the next number; if all 1000 names are
        // taken, the result is empty too.
        return std::rename(path.c_str(), candidate.c_str()) == 0 ? candidate : std::string();
    }
    return {};
}

bool MoveCompanionAside(const std::string& companion, const std::string& movedPath, const std::string& suffix)
{
    // A missing companion is no failure.
    if (!Exists(companion))
        return true;
    return std::rename(companion.c_str(), (movedPath + suffix).c_str()) == 0;
}
