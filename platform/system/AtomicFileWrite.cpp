/*
 * Replaces a file by writing a fresh temporary beside the resolved target, giving it the target's
 * permission bits, syncing and closing it, then renaming it over the target. Resolving first makes
 * the rename replace a link's target rather than the link itself.
 */
#include "platform/system/AtomicFileWrite.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int TemporaryNameAttempts = 100;

// Creates a file that did not exist beside target; mode 0666 lets the umask decide, as for any
// new file of the user's.
int CreateTemporary(const std::string& target, std::string& temporary)
{
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        // Example: "notes.tmp-4242-0", then "-1". With O_EXCL an existing name fails with EEXIST
        // and the next attempt is tried, while any other error ends the search at once.
        temporary = target + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool KeepPermissions(int fd, const std::string& target)
{
    struct stat existing {};
    // A target that does not exist yet leaves the temporary with its umask-derived mode.
    if (stat(target.c_str(), &existing) != 0)
        return true;
    // 07777 keeps the permission, setuid, setgid and sticky bits, without the file-type bits of
    // st_mode.
    return fchmod(fd, existing.st_mode & 07777) == 0;
}

} // namespace

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes would repeat forever, so it fails like an error.
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

std::string ResolveWriteTarget(const std::string& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char* resolved = realpath(path.c_str(), nullptr);
    // realpath fails for a link that leads nowhere, and the caller takes the empty result as
    // failure.
    if (resolved == nullptr)
        return {};
    std::string target = resolved;
    free(resolved);
    return target;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    const std::string target = ResolveWriteTarget(path);
    if (target.empty())
        return false;
    std::string temporary;
    const int fd = CreateTemporary(target, temporary);
    if (fd < 0)
        return false;
    bool written = KeepPermissions(fd, target) && WriteAll(fd, bytes) && fsync(fd) == 0;
    // close runs even after an earlier failure, so the descriptor is released; a close error also
    // fails the write.
    written = close(fd) == 0 && written;
    if (written && rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}
