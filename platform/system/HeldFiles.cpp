#include "platform/system/HeldFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

bool StillNamed(int file, const std::string& path)
{
    struct stat opened {}, named {};
    return fstat(file, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

bool HoldNewFile(int file, const std::string& path)
{
    // A clean-up holds the lock only while it removes the file: the path then names it no more.
    return flock(file, LOCK_EX) == 0 && StillNamed(file, path);
}

void RemoveUnlessHeld(const std::string& path)
{
    const int file = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return;
    struct stat info {};
    if (fstat(file, &info) == 0 && S_ISREG(info.st_mode) && flock(file, LOCK_EX | LOCK_NB) == 0
        && StillNamed(file, path))
        unlink(path.c_str());
    close(file);
}
