#include "online/DownloadWorker.h"

#include "core/WindowPort.h"
#include "online/PartialDownloads.h"
#include "platform/net/HttpClient.h"
#include "platform/system/AtomicFileWrite.h"
#include "platform/system/TextHelpers.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An episode may be long and the network slow, so there is no limit on the whole transfer; a
// server that sends nothing for a minute ends it, and the cap only keeps an endless stream
// served as an episode from filling the disk.
HttpLimits DownloadLimits()
{
    HttpLimits limits;
    limits.connectSeconds = 60;
    limits.lowSpeedSeconds = 60;
    limits.lowSpeedBytesPerSecond = 1;
    limits.totalSeconds = 0;
    limits.maxBodyBytes = std::size_t(8) << 30;
    return limits;
}

// The target's folder, one level: 0, or why it could not be made (an existing folder is none).
int CreateParentFolder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0 || ::mkdir(path.substr(0, slash).c_str(), 0777) == 0)
        return 0;
    return errno == EEXIST ? 0 : errno;
}

bool IsUnwritable(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// Why writing the episode failed, as the listener hears it.
DownloadOutcome WriteFailure(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return DownloadOutcome::DiskFull;
    return IsUnwritable(error) ? DownloadOutcome::Unwritable : DownloadOutcome::Failed;
}

// A file of our own beside the target, made with O_EXCL so nothing already there is reused or
// followed; -1 (errno set) when none could be made.
int CreateTemporaryFile(const std::string& path, std::string& temporary)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 20; ++attempt) {
        char digits[20];
        const auto end = std::to_chars(digits, digits + sizeof digits, random(), 16).ptr;
        temporary = PartialDownloadName(path, std::string(digits, end));
        const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file >= 0 || errno != EEXIST)
            return file;
    }
    return -1;
}

// The type without its parameters, in small letters.
std::string MediaType(std::string_view contentType)
{
    std::string type = AsciiLowered(contentType.substr(0, contentType.find(';')));
    type.erase(type.find_last_not_of(" \t") + 1);
    return type;
}

// Every episode's address is that of a sound or video enclosure (by its type, else by its
// name), so a web page in its place is a sign-in page or a paywall, never the episode. A 206
// is part of a file, and the whole was asked for.
bool IsEpisodeAnswer(long status, std::string_view contentType)
{
    if (status < 200 || status >= 300 || status == 206)
        return false;
    const std::string type = MediaType(contentType);
    return type != "text/html" && type != "application/xhtml+xml";
}

// Only a 2xx answer that can be the episode reaches the file, so an error or sign-in page is
// never saved as the episode; an answer without a body is none either (one cut short of its
// Content-Length fails in the client).
DownloadOutcome Transfer(const DownloadWorkerArgs& args, int file)
{
    HttpRequest request;
    request.url = WideToUtf8(args.url);
    request.limits = DownloadLimits();
    request.abort = &args.shared->cancel;
    int writeError = 0;
    std::uint64_t received = 0;
    request.bodySink = [&](long status, std::string_view contentType, std::string_view bytes) {
        if (!IsEpisodeAnswer(status, contentType) || args.shared->cancel.load())
            return false;
        errno = 0;
        if (!WriteAll(file, bytes)) {
            writeError = errno != 0 ? errno : EIO;
            return false;
        }
        received += bytes.size();
        return true;
    };
    const HttpResponse response = HttpPerform(request);
    if (writeError != 0)
        return WriteFailure(writeError);
    const bool whole = response.Ok() && received > 0 && !args.shared->cancel.load();
    return whole ? DownloadOutcome::Saved : DownloadOutcome::Failed;
}

DownloadOutcome NameFailure(int error)
{
    return error == EEXIST ? DownloadOutcome::NameTaken : WriteFailure(error);
}

// Gives the finished file its name, never over a file that is there: on a drive that ignores
// case, another episode's "TRAILER.mp3" is this one's "Trailer.mp3". Where the file system cannot
// rename without replacing (FUSE drives), the name is first taken by an empty file of our own
// made with O_EXCL, which the rename then replaces.
DownloadOutcome Publish(const std::string& temporary, const std::string& path)
{
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return DownloadOutcome::Saved;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return NameFailure(errno);
    const int reserved = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (reserved < 0)
        return NameFailure(errno);
    ::close(reserved);
    if (std::rename(temporary.c_str(), path.c_str()) == 0)
        return DownloadOutcome::Saved;
    const int error = errno;
    ::unlink(path.c_str());
    return WriteFailure(error);
}

DownloadOutcome DownloadToFile(const DownloadWorkerArgs& args)
{
    const std::string path = WideToUtf8(args.path);
    const int folderError = CreateParentFolder(path);
    std::string temporary;
    const int file = CreateTemporaryFile(path, temporary);
    if (file < 0)
        return WriteFailure(errno == ENOENT && folderError != 0 ? folderError : errno);
    HoldPartialDownload(file);
    DownloadOutcome outcome = Transfer(args, file);
    if (outcome == DownloadOutcome::Saved)
        RecordEpisodeOrigin(file, args.url);
    if (::close(file) != 0 && outcome == DownloadOutcome::Saved)
        outcome = WriteFailure(errno);
    if (outcome == DownloadOutcome::Saved)
        outcome = Publish(temporary, path);
    if (outcome != DownloadOutcome::Saved)
        ::unlink(temporary.c_str());
    return outcome;
}

void MarkFinished(DownloadShared& shared)
{
    {
        std::lock_guard<std::mutex> guard(shared.lock);
        shared.finished = true;
    }
    shared.ended.notify_all();
}

} // namespace

int DownloadWorker(DownloadWorkerArgs args)
{
    const DownloadOutcome outcome = DownloadToFile(args);
    QueueWindowMessage(WindowMessage::EpisodeDownloaded, args.id, static_cast<long>(outcome));
    MarkFinished(*args.shared);
    return outcome == DownloadOutcome::Saved ? 0 : 1;
}
