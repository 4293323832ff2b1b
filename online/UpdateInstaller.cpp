#include "online/UpdateInstaller.h"

#include "platform/system/DetachedProcess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace {

using namespace std::chrono_literals;

// The files are copied over the old ones only when the archive unpacked whole; either way the
// program starts again, so a failed update leaves the old program running. A program that has
// not ended after a minute is not waited for any longer. cp -f replaces even the executable a
// lingering process still runs.
constexpr std::string_view UpdateScript = R"(#!/bin/sh
# Puts the files of an update archive over the program folder, then starts the program again.
# Arguments: the process to wait for, the archive, the program folder, the executable's name.
pid=$1 archive=$2 dir=$3 exe=$4
echo "Updating Larkspindle..."
tries=0
while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 60 ]; do
    sleep 1
    tries=$((tries + 1))
done
work=$(dirname -- "$archive")
unpack=$work/update_temp
if mkdir -m 700 -- "$unpack" && tar -xzf "$archive" --no-same-owner -C "$unpack"; then
    cp -R -f -- "$unpack"/. "$dir"/
fi
rm -rf -- "$unpack"
rm -f -- "$archive"
(cd -- "$dir" && exec "./$exe") </dev/null >/dev/null 2>&1 &
rm -f -- "$0"
rmdir -- "$work" 2>/dev/null
exit 0
)";

bool IsRegularFile(const std::string& path)
{
    struct stat status{};
    return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A fresh file only: an existing one, or a link planted in its place, is refused.
bool WriteNewFile(const std::string& path, std::string_view text)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && written;
}

} // namespace

UpdateLaunch LaunchPackageInstaller(const std::string& package)
{
    if (!IsRegularFile(package))
        return UpdateLaunch::FileMissing;
    // xdg-open reports a missing handler at once; a handler that stays open has taken the file.
    return StartDetachedProcess({"xdg-open", package}, 3s) ? UpdateLaunch::Started : UpdateLaunch::LaunchFailed;
}

UpdateLaunch LaunchArchiveUpdate(const std::string& archive, const std::string& programFolder,
    const std::string& executableName, pid_t program)
{
    if (!IsRegularFile(archive))
        return UpdateLaunch::FileMissing;
    const std::string script = FolderOf(archive) + "/update.sh";
    unlink(script.c_str());
    if (!WriteNewFile(script, UpdateScript))
        return UpdateLaunch::LaunchFailed;
    const bool started = StartDetachedProcess(
        {"/bin/sh", script, std::to_string(program), archive, programFolder, executableName}, 200ms);
    return started ? UpdateLaunch::Started : UpdateLaunch::LaunchFailed;
}
