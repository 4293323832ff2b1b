#include "platform/system/SingleInstance.h"

#include "platform/system/HandOverRecord.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int AnswerTimeoutMs = 5000;
constexpr char Answer = 1; // the copy-data answer TRUE
// The holder's close of the lock file is seen a moment before its lock goes, so a try that fails
// after a close is repeated for a while (50 x 20 ms).
constexpr int RetryAfterCloseMs = 20;
constexpr int RetriesAfterClose = 50;
// A later start that finds the lock held but no one listening tries again this often.
constexpr int RetryChannelMs = 20;

// User-interface thread; the listener thread only uses descriptors of its own and the wake pipe,
// which lives until the thread has been joined.
int LockFd = -1;
int WakeFds[2] = {-1, -1}; // a byte on WakeFds[1] ends the listener thread
std::thread Listener;

bool IsPrivateFolder(const std::string& folder)
{
    struct stat info {};
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
        (info.st_mode & 077) == 0;
}

std::string BaseFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime != nullptr && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode))
        return std::string(runtime) + "/larkspindle";
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        return "/tmp/larkspindle-" + std::to_string(getuid());
    return (temporary / ("larkspindle-" + std::to_string(getuid()))).string();
}

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    if (path.size() >= sizeof address.sun_path)
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    return true;
}

bool PeerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

// Waits until fd is readable; false on time-out, on error or when the listener is told to stop
// (wakeFd readable, or -1 for none).
bool WaitReadable(int fd, int wakeFd, int timeoutMs)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int ready = 0;
    do {
        ready = poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && fds[1].revents == 0 && (fds[0].revents & (POLLIN | POLLHUP)) != 0;
}

bool ReadExactly(int fd, int wakeFd, char* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        if (!WaitReadable(fd, wakeFd, AnswerTimeoutMs))
            return false;
        const ssize_t got = recv(fd, buffer + done, size - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool SendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

// Reads records until the peer closes, stalls or breaks the framing, or a record is not taken
// (left unanswered, so that its sender knows); the number of whole frames read.
int ServeConnection(int fd, int wakeFd, const HandOverHandler& onRecord)
{
    for (int frames = 0;; ++frames) {
        std::string frame(HandOverHeaderSize, '\0');
        if (!ReadExactly(fd, wakeFd, frame.data(), frame.size()))
            return frames;
        const uint32_t size = HandOverDataSize(frame);
        if (size > MaxHandOverDataSize)
            return frames;
        frame.resize(HandOverHeaderSize + size);
        if (!ReadExactly(fd, wakeFd, frame.data() + HandOverHeaderSize, size))
            return frames;
        std::optional<HandOverRecord> record = DecodeHandOverRecord(frame);
        if (record && !onRecord(record->dwData, std::move(record->path)))
            return frames + 1;
        if (!SendAll(fd, std::string_view(&Answer, 1)))
            return frames + 1;
    }
}

// What a later start's connection tells beyond its records.
struct StartCallbacks {
    std::function<void()> withoutPaths;
    std::function<void()> ended;
};

void ListenLoop(int listenFd, int wakeFd, const HandOverHandler& onRecord, const StartCallbacks& onStart)
{
    while (WaitReadable(listenFd, wakeFd, -1)) {
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        if (PeerIsThisUser(fd)) {
            const bool sentRecords = ServeConnection(fd, wakeFd, onRecord) > 0;
            const std::function<void()>& after = sentRecords ? onStart.ended : onStart.withoutPaths;
            if (after)
                after();
        }
        close(fd);
    }
}

int ConnectTo(const std::string& path)
{
    sockaddr_un address{};
    if (!FillAddress(path, address))
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A socket bound at the path, listening; any file there is left from an ended instance, since
// the caller holds the lock.
int ListenAt(const std::string& path)
{
    sockaddr_un address{};
    if (!FillAddress(path, address))
        return -1;
    unlink(path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string SocketPath(const std::string& folder)
{
    return folder + "/handover.sock";
}

void DrainEvents(int watch)
{
    alignas(inotify_event) char events[4096];
    while (read(watch, events, sizeof events) > 0) {
    }
}

// Waits until the instance that holds the lock has ended and takes the lock: its descriptor, or
// -1 when told to stop (wakeFd readable) or when the lock file cannot be watched. A close of the
// lock file wakes the wait; the file is opened once, since a close of this process's own would
// wake it too.
int WaitForInstanceLock(const std::string& folder, int wakeFd)
{
    const std::string path = folder + "/instance.lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    bool waiting = fd >= 0 && watch >= 0 && inotify_add_watch(watch, path.c_str(), IN_CLOSE_WRITE) >= 0;
    bool locked = false;
    int retries = 0;
    while (waiting && !(locked = flock(fd, LOCK_EX | LOCK_NB) == 0)) {
        pollfd fds[2] = {{watch, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = poll(fds, 2, retries > 0 ? RetryAfterCloseMs : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        waiting = ready >= 0 && fds[1].revents == 0;
        if (fds[0].revents != 0) {
            DrainEvents(watch);
            retries = RetriesAfterClose;
        } else if (retries > 0) {
            --retries;
        }
    }
    if (watch >= 0)
        close(watch);
    if (!locked && fd >= 0)
        close(fd);
    return locked ? fd : -1;
}

// The listener thread. Without a socket yet (listenFd -1), this instance does not hold the lock:
// it waits for it, then listens in the ended instance's place. The socket goes before the lock
// it was made under, so the next holder never finds it removed under its own.
void RunListener(std::string folder, int listenFd, int wakeFd, HandOverHandler onRecord, StartCallbacks onStart)
{
    int takenLock = -1;
    if (listenFd < 0) {
        takenLock = WaitForInstanceLock(folder, wakeFd);
        if (takenLock < 0)
            return;
        listenFd = ListenAt(SocketPath(folder));
    }
    if (listenFd >= 0) {
        ListenLoop(listenFd, wakeFd, onRecord, onStart);
        close(listenFd);
        unlink(SocketPath(folder).c_str());
    }
    if (takenLock >= 0)
        close(takenLock);
}

// A connection to the running instance's listener, checked to be this user's; -1 when there is
// none.
int ConnectToInstance()
{
    const std::string folder = InstanceFolder();
    if (folder.empty())
        return -1;
    const int fd = ConnectTo(SocketPath(folder));
    if (fd >= 0 && !PeerIsThisUser(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends one record a path and waits for each answer; closes the connection. True when every path
// was taken.
bool SendPathsOver(int fd, const std::vector<std::wstring>& paths)
{
    bool taken = true;
    uint64_t dwData = 1;
    for (const std::wstring& path : paths) {
        char answer = 0;
        if (!SendAll(fd, EncodeHandOverRecord(dwData, path)) || !ReadExactly(fd, -1, &answer, 1)) {
            taken = false;
            break;
        }
        dwData = 2;
    }
    close(fd);
    return taken;
}

} // namespace

std::string InstanceFolder()
{
    const std::string folder = BaseFolder();
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(folder) ? folder : std::string();
}

bool AcquireInstanceLock()
{
    if (LockFd >= 0)
        close(LockFd);
    LockFd = -1;
    const std::string folder = InstanceFolder();
    if (folder.empty())
        return true;
    const std::string path = folder + "/instance.lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        LockFd = fd;
        return true;
    }
    const bool heldElsewhere = errno == EWOULDBLOCK;
    close(fd);
    return !heldElsewhere;
}

bool SendHandOverPaths(const std::vector<std::wstring>& paths)
{
    const int fd = ConnectToInstance();
    return fd >= 0 && SendPathsOver(fd, paths);
}

LaterStart HandOverOnceListening(const std::vector<std::wstring>& paths, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool stoppedAnswering = false;
    for (;;) {
        if (!stoppedAnswering) {
            const int fd = ConnectToInstance();
            if (fd >= 0 && SendPathsOver(fd, paths))
                return LaterStart::HandedOver;
            stoppedAnswering = fd >= 0;
        }
        if (AcquireInstanceLock())
            return LaterStart::Instance;
        if (std::chrono::steady_clock::now() >= deadline)
            return LaterStart::Unanswered;
        std::this_thread::sleep_for(std::chrono::milliseconds(RetryChannelMs));
    }
}

bool StartHandOverListener(HandOverHandler onRecord, std::function<void()> onStartWithoutPaths,
    std::function<void()> onStartEnded)
{
    if (Listener.joinable())
        return false;
    const std::string folder = InstanceFolder();
    if (folder.empty())
        return false;
    const int listenFd = LockFd >= 0 ? ListenAt(SocketPath(folder)) : -1;
    if (LockFd >= 0 && listenFd < 0)
        return false;
    if (pipe2(WakeFds, O_CLOEXEC) != 0) {
        if (listenFd >= 0) {
            close(listenFd);
            unlink(SocketPath(folder).c_str());
        }
        return false;
    }
    Listener = std::thread(RunListener, folder, listenFd, WakeFds[0], std::move(onRecord),
        StartCallbacks{std::move(onStartWithoutPaths), std::move(onStartEnded)});
    return true;
}

void StopHandOverListener()
{
    if (!Listener.joinable())
        return;
    const char stop = 0;
    while (write(WakeFds[1], &stop, 1) < 0 && errno == EINTR) {
    }
    Listener.join();
    close(WakeFds[0]);
    close(WakeFds[1]);
    WakeFds[0] = WakeFds[1] = -1;
}
