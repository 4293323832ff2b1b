#include "online/DownloadWorker.h"

#include "core/WindowPort.h"
#include "online/PartialDownloads.h"
#include "platform/net/HttpClient.h"
#include "platform/system/AtomicFileWrite.h"
#include "platform/system/TextHelpers.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <random>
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

// The target's folder, one level; an existing folder or a failure shows later.
void CreateParentFolder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        ::mkdir(path.substr(0, slash).c_str(), 0777);
}

// A file of our own beside the target, made with O_EXCL so nothing already there is reused or
// followed; -1 when none could be made.
int CreateTemporaryFile(const std::string& path, std::string& temporary)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 20; ++attempt) {
        char digits[20];
        const auto end = std::to_chars(digits, digits + sizeof digits, random(), 16).ptr;
        temporary = path + "." + std::string(digits, end) + ".part";
        const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file >= 0 || errno != EEXIST)
            return file;
    }
    return -1;
}

bool IsSuccessStatus(long status)
{
    return status >= 200 && status < 300;
}

// Only a 2xx answer reaches the file, so an error page is never saved as the episode.
bool Transfer(const DownloadWorkerArgs& args, int file)
{
    HttpRequest request;
    request.url = WideToUtf8(args.url);
    request.limits = DownloadLimits();
    request.abort = &args.shared->cancel;
    bool written = true;
    request.bodySink = [&](long status, std::string_view bytes) {
        if (!IsSuccessStatus(status) || args.shared->cancel.load())
            return false;
        written = WriteAll(file, bytes);
        return written;
    };
    const HttpResponse response = HttpPerform(request);
    return response.Ok() && written && !args.shared->cancel.load();
}

bool DownloadToFile(const DownloadWorkerArgs& args)
{
    const std::string path = WideToUtf8(args.path);
    CreateParentFolder(path);
    std::string temporary;
    const int file = CreateTemporaryFile(path, temporary);
    if (file < 0)
        return false;
    HoldPartialDownload(file);
    bool success = Transfer(args, file);
    if (success)
        RecordEpisodeOrigin(file, args.url);
    success = ::close(file) == 0 && success;
    success = success && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!success)
        ::unlink(temporary.c_str());
    return success;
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
    const bool success = DownloadToFile(args);
    QueueWindowMessage(WindowMessage::EpisodeDownloaded, args.id, success ? 1 : 0);
    MarkFinished(*args.shared);
    return success ? 0 : 1;
}
