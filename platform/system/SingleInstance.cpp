#include "platform/system/SingleInstance.h"

#include "platform/system/HandOverRecord.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int AnswerTimeoutMs = 5000;
constexpr char Answer = 1; // the copy-data answer TRUE

// User-interface thread; the listener thread only reads its own descriptors, which live until
// it has been joined.
int LockFd = -1;
int ListenFd = -1;
int WakeFds[2] = {-1, -1}; // a byte on WakeFds[1] ends the listener thread
std::string ListenPath;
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

// Reads records until the peer closes, stalls or breaks the framing; the number of whole frames.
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
        if (std::optional<HandOverRecord> record = DecodeHandOverRecord(frame))
            onRecord(record->dwData, std::move(record->path));
        if (!SendAll(fd, std::string_view(&Answer, 1)))
            return frames + 1;
    }
}

void ListenLoop(int listenFd, int wakeFd, HandOverHandler onRecord, std::function<void()> onStartWithoutPaths)
{
    while (WaitReadable(listenFd, wakeFd, -1)) {
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        if (PeerIsThisUser(fd) && ServeConnection(fd, wakeFd, onRecord) == 0 && onStartWithoutPaths)
            onStartWithoutPaths();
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
    const std::string folder = InstanceFolder();
    if (folder.empty())
        return false;
    const int fd = ConnectTo(folder + "/handover.sock");
    if (fd < 0)
        return false;
    if (!PeerIsThisUser(fd)) {
        close(fd);
        return false;
    }
    uint64_t dwData = 1;
    for (const std::wstring& path : paths) {
        char answer = 0;
        if (!SendAll(fd, EncodeHandOverRecord(dwData, path)) || !ReadExactly(fd, -1, &answer, 1))
            break;
        dwData = 2;
    }
    close(fd);
    return true;
}

bool StartHandOverListener(HandOverHandler onRecord, std::function<void()> onStartWithoutPaths)
{
    if (LockFd < 0 || Listener.joinable())
        return false;
    const std::string folder = InstanceFolder();
    if (folder.empty())
        return false;
    ListenPath = folder + "/handover.sock";
    ListenFd = ListenAt(ListenPath);
    if (ListenFd < 0)
        return false;
    if (pipe2(WakeFds, O_CLOEXEC) != 0) {
        close(ListenFd);
        ListenFd = -1;
        unlink(ListenPath.c_str());
        return false;
    }
    Listener = std::thread(ListenLoop, ListenFd, WakeFds[0], std::move(onRecord), std::move(onStartWithoutPaths));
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
    close(ListenFd);
    close(WakeFds[0]);
    close(WakeFds[1]);
    ListenFd = -1;
    WakeFds[0] = WakeFds[1] = -1;
    unlink(ListenPath.c_str());
}
