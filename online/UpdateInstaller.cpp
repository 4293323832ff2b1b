#include "online/UpdateInstaller.h"

#include "platform/system/DetachedProcess.h"
#include "platform/system/HeldFiles.h"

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

# Each new file (the arguments, under $swap/new, but for $skip) takes the place of its old one,
# which goes to $swap/old: linked there first where the file system allows it, so that the old
# file stays in place until the new one replaces it in one rename. A file that had none is noted
# in $swap/added, so that it can be taken out again. Each is noted in $swap/placed as it is
# placed (inode, size and modification time, then the change time the rename gave it), so that
# an undo leaves alone a file replaced or rewritten since.
place='swap=$1 dir=$2 skip=$3; shift 3
new=$swap/new old=$swap/old added=$swap/added placed=$swap/placed
for file; do
    [ "$file" = "$skip" ] && continue
    name=${file#"$new"/}
    if [ -d "$dir/$name" ] && [ ! -L "$dir/$name" ]; then exit 1; fi
    mkdir -p -- "$(dirname -- "$dir/$name")" "$(dirname -- "$placed/$name")" || exit 1
    if [ -e "$dir/$name" ] || [ -L "$dir/$name" ]; then
        { mkdir -p -- "$(dirname -- "$old/$name")" \
            && { ln -P -- "$dir/$name" "$old/$name" 2>/dev/null || mv -f -- "$dir/$name" "$old/$name"; }; } || exit 1
    else
        { mkdir -p -- "$(dirname -- "$added/$name")" && : > "$added/$name"; } || exit 1
    fi
    stat -c "%i %s %.9Y" -- "$file" > "$placed/$name" || exit 1
    mv -f -- "$file" "$dir/$name" || exit 1
    stat -c "%.9Z" -- "$dir/$name" >> "$placed/$name" || exit 1
done'
# Takes out the new files placed so far and renames the old ones back; fails when any is left.
restore='swap=$1 dir=$2 kept=0; shift 2
for file; do
    case $file in
    "$swap/added"/*) rm -f -- "$dir/${file#"$swap/added"/}" || kept=1 ;;
    *)  back=$dir/${file#"$swap/old"/}
        [ "$file" -ef "$back" ] || mv -f -- "$file" "$back" || kept=1 ;;
    esac
done
exit $kept'

# Held from before the staging folder is made until the update has ended: a start of the program
# meanwhile leaves every folder of an update alone, where it takes one while nobody holds this
# for one that a killed script left. Its holder removes the file before it lets go; one that got
# the lock of a file removed meanwhile makes it again.
lockfile=$dir/.larkspindle-update-lock locked=
take_lock() {
    for try in 1 2 3; do
        exec 9>> "$lockfile"
        flock -w 60 9 || return 1
        if [ "$lockfile" -ef /dev/fd/9 ]; then
            locked=1
            return 0
        fi
    done
    return 1
}

failed=
swap=
if ! kinds=$(LC_ALL=C tar -tvzf "$archive" 2>/dev/null) || ! names=$(LC_ALL=C tar -tzf "$archive" 2>/dev/null) \
    || [ -z "$names" ]; then
    failed=damaged
elif printf '%s\n' "$kinds" | grep -q -v '^[-d]' || printf '%s\n' "$names" | grep -q -E '^/|(^|/)\.\.(/|$)'; then
    failed=unsafe
elif ! true 2>/dev/null >> "$lockfile" || ! take_lock || ! swap=$(mktemp -d -- "$dir/.larkspindle-update.XXXXXX"); then
    swap=
    failed=unwritable
else
    new=$swap/new old=$swap/old added=$swap/added
    finished=$dir/.larkspindle-done.${swap##*.}
    if ! errors=$( { mkdir -- "$new" "$old" "$added" "$swap/placed" && LC_ALL=C tar -xzf "$archive" --no-same-owner -C "$new"; } 2>&1 >/dev/null); then
        case $errors in
        *"No space left on device"*) failed=full ;;
        *) failed=unwritable ;;
        esac
    # The executable goes first: from then on the one that starts is the new one, which can put
    # the old files back should the script be killed part-way.
    elif ! { [ ! -f "$new/$exe" ] || sh -c "$place" sh "$swap" "$dir" "" "$new/$exe"; } \
        || ! find "$new" ! -type d -exec sh -c "$place" sh "$swap" "$dir" "$new/$exe" {} +; then
        # Old files that could not be renamed back stay in the staging folder for the next start.
        find "$added" "$old" ! -type d -exec sh -c "$restore" sh "$swap" "$dir" {} + || swap=
        failed=unwritable
    fi
    # One rename ends the update: a start takes a folder of this name for a finished update and
    # only removes it, however much of it is left.
    if [ -n "$swap" ] && mv -T -- "$swap" "$finished"; then
        rm -rf -- "$finished"
    fi
fi
[ -z "$locked" ] || rm -f -- "$lockfile"
exec 9>&-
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

// The folders an update script makes in the program folder: its staging folder, and that one
// renamed once the update has ended.
enum class ScriptFolder { Staging, Done };

struct ScriptFolderName {
    std::string_view prefix;
    ScriptFolder kind;
};

constexpr ScriptFolderName ScriptFolderNames[] = {
    {".larkspindle-update.", ScriptFolder::Staging},
    {".larkspindle-done.", ScriptFolder::Done},
};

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

std::string TimeText(const timespec& time)
{
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%09ld", static_cast<long long>(time.tv_sec), time.tv_nsec);
    return text;
}

// Whether the file is still the one the script placed there, by what it noted: its inode, size
// and modification time before the rename, and its change time after it (which no later write,
// nor a new file that happens to get the freed inode, keeps). A record without the change time is
// one of a script killed right at that rename.
bool IsPlacedFile(const std::filesystem::path& file, const std::filesystem::path& record)
{
    FILE* noted = std::fopen(record.c_str(), "re");
    if (noted == nullptr)
        return false;
    unsigned long long inode = 0;
    long long size = -1;
    char modified[48] = "", changed[48] = "";
    const int fields = std::fscanf(noted, "%llu %lld %47s %47s", &inode, &size, modified, changed);
    std::fclose(noted);
    struct stat status{};
    if (fields < 3 || lstat(file.c_str(), &status) != 0)
        return false;
    return status.st_ino == inode && status.st_size == size && TimeText(status.st_mtim) == modified
        && (fields < 4 || TimeText(status.st_ctim) == changed);
}

bool SameFile(const std::filesystem::path& one, const std::filesystem::path& other)
{
    struct stat first{}, second{};
    return lstat(one.c_str(), &first) == 0 && lstat(other.c_str(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

struct Undoing {
    bool failed = false;
    int undone = 0;
    int keptChanged = 0;
};

// An added file goes when it is still the one placed; one replaced since (a fresh copy of the
// program unpacked over the folder) stays.
void TakeOutAdded(const std::filesystem::path& staging, const std::filesystem::path& folder,
    const std::filesystem::path& name, Undoing& undoing)
{
    if (!IsPlacedFile(folder / name, staging / "placed" / name)) {
        undoing.keptChanged += std::filesystem::exists(std::filesystem::symlink_status(folder / name));
        return;
    }
    if (unlink((folder / name).c_str()) == 0 || errno == ENOENT)
        ++undoing.undone;
    else
        undoing.failed = true;
}

// An old file goes back over the one placed, over nothing, or over itself (linked aside before
// its new file came); never over a file that changed since.
void PutBackOld(const std::filesystem::path& staging, const std::filesystem::path& folder,
    const std::filesystem::path& name, Undoing& undoing)
{
    const std::filesystem::path old = staging / "old" / name;
    const bool missing = !std::filesystem::exists(std::filesystem::symlink_status(folder / name));
    if (!missing && !SameFile(old, folder / name) && !IsPlacedFile(folder / name, staging / "placed" / name)) {
        ++undoing.keptChanged;
        return;
    }
    std::error_code ignored;
    std::filesystem::create_directories((folder / name).parent_path(), ignored);
    if (rename(old.c_str(), (folder / name).c_str()) == 0)
        ++undoing.undone;
    else
        undoing.failed = true;
}

// Takes out the files the update added and renames the old ones back, as the script does when a
// step fails.
Undoing UndoPlacing(const std::filesystem::path& staging, const std::filesystem::path& folder)
{
    Undoing undoing;
    std::vector<std::filesystem::path> added, old;
    if (!FilesBelow(staging / "added", added) || !FilesBelow(staging / "old", old)) {
        undoing.failed = true;
        return undoing;
    }
    for (const std::filesystem::path& name : added) {
        if (!undoing.failed)
            TakeOutAdded(staging, folder, name, undoing);
    }
    for (const std::filesystem::path& name : old) {
        if (!undoing.failed)
            PutBackOld(staging, folder, name, undoing);
    }
    return undoing;
}

struct FoundFolder {
    std::filesystem::path path;
    ScriptFolder kind;
};

// The folders of update scripts in the program folder, running or not.
std::vector<FoundFolder> ScriptFolders(const std::string& programFolder)
{
    std::vector<FoundFolder> folders;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(programFolder, failed)) {
        for (const ScriptFolderName& name : ScriptFolderNames) {
            if (entry.path().filename().string().starts_with(name.prefix) && IsOwnFolder(entry.path()))
                folders.push_back({entry.path(), name.kind});
        }
    }
    return folders;
}

enum class Undone { Nothing, Whole, Failed };

// A staging folder nobody holds is undone, and goes once it is.
Undone Undo(const std::filesystem::path& staging, const std::filesystem::path& folder)
{
    const Undoing undoing = UndoPlacing(staging, folder);
    if (undoing.failed)
        return Undone::Failed;
    std::error_code failed;
    std::filesystem::remove_all(staging, failed);
    if (failed)
        return Undone::Failed;
    // Every file replaced since: a fresh copy of the program was unpacked over the folder.
    return undoing.undone == 0 && undoing.keptChanged > 0 ? Undone::Nothing : Undone::Whole;
}

// A done folder is an update that ended, and only goes. A script of an earlier version holds the
// lock of its staging folder while it works; held here meanwhile, so that two starts do not undo
// one folder together.
Undone Clear(const FoundFolder& found, const std::filesystem::path& folder)
{
    if (found.kind == ScriptFolder::Done) {
        std::error_code ignored;
        std::filesystem::remove_all(found.path, ignored);
        return Undone::Nothing;
    }
    const int lock = open((found.path / "lock").c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0)
        return Undone::Failed;
    Undone result = Undone::Nothing;
    if (flock(lock, LOCK_EX | LOCK_NB) == 0)
        result = Undo(found.path, folder);
    else if (errno != EWOULDBLOCK)
        result = Undone::Failed;
    close(lock);
    return result;
}

// The script holds this lock from before it makes its staging folder until it has ended; taken
// here while the folders are looked at, so that a script starting meanwhile waits. Either holder
// removes the file before it lets go, so that none stays in the program folder; the lock of a
// file removed meanwhile is no lock, and the file is made again. A folder where it cannot be made
// (read-only) has no script at work.
constexpr const char* ScriptLockName = "/.larkspindle-update-lock";

enum class ScriptLock { Taken, HeldByAScript, None };

ScriptLock TakeScriptLock(const std::string& programFolder, int& lock)
{
    const std::string path = programFolder + ScriptLockName;
    for (int attempt = 0; attempt < 3; ++attempt) {
        lock = open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lock < 0)
            return ScriptLock::None;
        const bool taken = flock(lock, LOCK_EX | LOCK_NB) == 0;
        if (taken && StillNamed(lock, path))
            return ScriptLock::Taken;
        close(lock);
        lock = -1;
        if (!taken)
            return ScriptLock::HeldByAScript;
    }
    return ScriptLock::None;
}

void ReleaseScriptLock(const std::string& programFolder, int lock)
{
    if (lock < 0)
        return;
    unlink((programFolder + ScriptLockName).c_str());
    close(lock);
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
    int scriptLock = -1;
    if (TakeScriptLock(programFolder, scriptLock) == ScriptLock::HeldByAScript)
        return nullptr;
    Undone result = Undone::Nothing;
    for (const FoundFolder& found : ScriptFolders(programFolder)) {
        const Undone undone = Clear(found, programFolder);
        if (undone != Undone::Nothing && result != Undone::Failed)
            result = undone;
    }
    ReleaseScriptLock(programFolder, scriptLock);
    switch (result) {
    case Undone::Whole: return "The update was interrupted; the previous version was kept";
    case Undone::Failed:
        return "The update was interrupted, and the previous version could not be put back whole. Download "
               "Larkspindle again and unpack it over its folder.";
    case Undone::Nothing: break;
    }
    return nullptr;
}
