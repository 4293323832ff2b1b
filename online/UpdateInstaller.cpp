#include "online/UpdateInstaller.h"

#include "platform/system/DetachedProcess.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The new files are unpacked into a folder beside the old ones (on the same file system, so
// that they can be renamed into place), each copy checked by tar; then each new file takes its
// old one's place by rename, the old one kept aside until all are in. When any step fails, the
// old files are renamed back and the new ones taken out: the old program stays whole. Only
// plain files and folders are taken from the archive: a link or a device could lead a later
// entry out of the folder. Either way the program starts again, told in
// LARKSPINDLE_UPDATE_FAILED why an update could not be installed. A program that has not ended
// after a minute is not waited for any longer: renaming over the executable a lingering process
// still runs is harmless.
constexpr std::string_view UpdateScript = R"script(#!/bin/sh
# Puts the files of an update archive into the program folder, then starts the program again.
# Arguments: the process to wait for, the archive, the program folder, the executable's name.
pid=$1 archive=$2 dir=$3 exe=$4
echo "Updating Larkspindle..."
tries=0
while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 60 ]; do
    sleep 1
    tries=$((tries + 1))
done

# Each new file (the arguments, under $new, but for $skip) takes the place of its old one, which
# goes to $old: linked there first where the file system allows it, so that the old file stays in
# place until the new one replaces it in one rename. A file that had none is noted in $added, so
# that it can be taken out again.
place='new=$1 old=$2 added=$3 dir=$4 skip=$5; shift 5
for file; do
    [ "$file" = "$skip" ] && continue
    name=${file#"$new"/}
    if [ -d "$dir/$name" ] && [ ! -L "$dir/$name" ]; then exit 1; fi
    mkdir -p -- "$(dirname -- "$dir/$name")" || exit 1
    if [ -e "$dir/$name" ] || [ -L "$dir/$name" ]; then
        { mkdir -p -- "$(dirname -- "$old/$name")" \
            && { ln -P -- "$dir/$name" "$old/$name" 2>/dev/null || mv -f -- "$dir/$name" "$old/$name"; }; } || exit 1
    else
        { mkdir -p -- "$(dirname -- "$added/$name")" && : > "$added/$name"; } || exit 1
    fi
    mv -f -- "$file" "$dir/$name" || exit 1
done'
# Takes out the new files placed so far and renames the old ones back.
restore='old=$1 added=$2 dir=$3; shift 3
for file; do
    case $file in
    "$added"/*) rm -f -- "$dir/${file#"$added"/}" ;;
    *) mv -f -- "$file" "$dir/${file#"$old"/}" ;;
    esac
done'

failed=
swap=
if ! kinds=$(LC_ALL=C tar -tvzf "$archive" 2>/dev/null) || ! names=$(LC_ALL=C tar -tzf "$archive" 2>/dev/null) \
    || [ -z "$names" ]; then
    failed=damaged
elif printf '%s\n' "$kinds" | grep -q -v '^[-d]' || printf '%s\n' "$names" | grep -q -E '^/|(^|/)\.\.(/|$)'; then
    failed=unsafe
elif ! swap=$(mktemp -d -- "$dir/.larkspindle-update.XXXXXX"); then
    failed=unwritable
else
    # Held while the script works in $swap: a start of the program meanwhile leaves it alone,
    # where it takes a staging folder nobody holds for one that a killed script left.
    exec 9>"$swap/lock"
    flock -n 9 2>/dev/null
    new=$swap/new old=$swap/old added=$swap/added
    if ! errors=$( { mkdir -- "$new" "$old" "$added" && LC_ALL=C tar -xzf "$archive" --no-same-owner -C "$new"; } 2>&1 >/dev/null); then
        case $errors in
        *"No space left on device"*) failed=full ;;
        *) failed=unwritable ;;
        esac
    # The executable goes first: from then on the one that starts is the new one, which can put
    # the old files back should the script be killed part-way.
    elif ! { [ ! -f "$new/$exe" ] || sh -c "$place" sh "$new" "$old" "$added" "$dir" "" "$new/$exe"; } \
        || ! find "$new" ! -type d -exec sh -c "$place" sh "$new" "$old" "$added" "$dir" "$new/$exe" {} +; then
        find "$added" "$old" ! -type d -exec sh -c "$restore" sh "$old" "$added" "$dir" {} +
        failed=unwritable
    fi
    rm -rf -- "$swap"
    exec 9>&-
fi
rm -f -- "$archive"
if [ -n "$failed" ]; then
    LARKSPINDLE_UPDATE_FAILED=$failed
    export LARKSPINDLE_UPDATE_FAILED
fi
(cd -- "$dir" && exec "./$exe") </dev/null >/dev/null 2>&1 &
rm -f -- "$0"
rmdir -- "$(dirname -- "$archive")" 2>/dev/null
exit 0
)script";

// What the script says in LARKSPINDLE_UPDATE_FAILED, and what the user is told.
struct UpdateFailure {
    std::string_view word;
    const char* text;
};

constexpr UpdateFailure UpdateFailures[] = {
    {"full", "The update could not be installed: the disk of the program folder is full. The previous version was "
             "kept; free some space, then check for updates again."},
    {"damaged", "The update could not be installed: the downloaded archive is damaged. The previous version was "
                "kept; check for updates again."},
    {"unsafe", "The update could not be installed: the archive holds links or special files, which are refused. "
               "The previous version was kept."},
    {"unwritable", "The update could not be installed: the program folder could not be written. The previous "
                   "version was kept."},
};

constexpr const char* FailedUpdateVariable = "LARKSPINDLE_UPDATE_FAILED";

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

constexpr std::string_view StagingPrefix = ".larkspindle-update.";

bool IsOwnFolder(const std::filesystem::path& path)
{
    struct stat status{};
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == getuid();
}

// Everything below the folder that is no folder (links included, never followed), relative to it;
// nothing when the folder is missing. False when it could not be read whole.
bool FilesBelow(const std::filesystem::path& folder, std::vector<std::filesystem::path>& files)
{
    namespace fs = std::filesystem;
    std::error_code failed;
    if (!IsOwnFolder(folder))
        return !fs::exists(fs::symlink_status(folder));
    for (fs::recursive_directory_iterator entry(folder, failed), end; !failed && entry != end; entry.increment(failed)) {
        if (entry->is_symlink() || !entry->is_directory())
            files.push_back(entry->path().lexically_relative(folder));
    }
    return !failed;
}

// Takes out the files the update added and renames the old ones back, as the script does when a
// step fails. An old file linked aside is one with the file still in place: the rename then
// changes nothing.
bool UndoPlacing(const std::filesystem::path& staging, const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> added, old;
    if (!FilesBelow(staging / "added", added) || !FilesBelow(staging / "old", old))
        return false;
    for (const std::filesystem::path& name : added) {
        if (unlink((folder / name).c_str()) != 0 && errno != ENOENT)
            return false;
    }
    for (const std::filesystem::path& name : old) {
        std::error_code ignored;
        std::filesystem::create_directories((folder / name).parent_path(), ignored);
        if (rename((staging / "old" / name).c_str(), (folder / name).c_str()) != 0)
            return false;
    }
    return true;
}

// The staging folders of update scripts in the program folder, running or not.
std::vector<std::filesystem::path> StagingFolders(const std::string& programFolder)
{
    std::vector<std::filesystem::path> folders;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(programFolder, failed)) {
        if (entry.path().filename().string().starts_with(StagingPrefix) && IsOwnFolder(entry.path()))
            folders.push_back(entry.path());
    }
    return folders;
}

enum class Undone { Nothing, Whole, Failed };

// A script at work holds the lock of its staging folder; held here meanwhile, so that two starts
// do not undo one folder together.
Undone UndoStaging(const std::filesystem::path& staging, const std::filesystem::path& folder)
{
    const int lock = open((staging / "lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0)
        return Undone::Failed;
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(lock);
        return held ? Undone::Nothing : Undone::Failed;
    }
    const bool undone = UndoPlacing(staging, folder);
    std::error_code failed;
    if (undone)
        std::filesystem::remove_all(staging, failed);
    close(lock);
    return undone && !failed ? Undone::Whole : Undone::Failed;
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

const char* TakeFailedUpdateReason()
{
    const char* word = std::getenv(FailedUpdateVariable);
    if (word == nullptr)
        return nullptr;
    const char* text = UpdateFailures[std::size(UpdateFailures) - 1].text;
    for (const UpdateFailure& failure : UpdateFailures) {
        if (failure.word == word)
            text = failure.text;
    }
    unsetenv(FailedUpdateVariable);
    return text;
}

const char* PutBackInterruptedUpdate(const std::string& programFolder)
{
    Undone result = Undone::Nothing;
    for (const std::filesystem::path& staging : StagingFolders(programFolder)) {
        const Undone undone = UndoStaging(staging, programFolder);
        if (undone != Undone::Nothing && result != Undone::Failed)
            result = undone;
    }
    switch (result) {
    case Undone::Whole: return "The update was interrupted; the previous version was kept";
    case Undone::Failed:
        return "The update was interrupted, and the previous version could not be put back whole. Download "
               "Larkspindle again and unpack it over its folder.";
    case Undone::Nothing: break;
    }
    return nullptr;
}
