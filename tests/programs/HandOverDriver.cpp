// A later start of the program, as far as the hand-over goes, for tests that need a second
// process:
//   HandOverDriver send PATH...      keeps the paths that exist, takes the instance lock and, when
//                                    another instance holds it, hands the paths over
//                                    exit 0 handed over, 2 first instance, 3 no instance answered
//   HandOverDriver later WAIT_MS PATH...
//                                    as send, but waits up to WAIT_MS for the holder's channel
//                                    exit 0 handed over, 2 first instance or the holder ended,
//                                    3 no one answered in time
//   HandOverDriver raw SOCKET HEX    writes the bytes to the socket and waits for one byte back
//                                    exit 0 answered, 4 closed unanswered, 5 cannot connect
//   HandOverDriver listen SOCKET     listens at SOCKET (it appears there only once listening),
//                                    takes one connection and reads it to its end
//                                    exit 0 nothing was sent, 1 bytes arrived, 5 cannot listen
//   HandOverDriver hold READY_FILE   takes the instance lock, writes READY_FILE and then answers
//                                    no one until it is ended (at the latest after 120 s)
//                                    exit 0, or 5 when another instance holds the lock
#include "platform/system/SingleInstance.h"
#include "platform/system/TextHelpers.h"

#include <poll.h>
#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::wstring> ExistingPaths(int first, int argc, char** argv)
{
    std::vector<std::wstring> existing;
    for (int i = first; i < argc; ++i) {
        struct stat info {};
        if (stat(argv[i], &info) == 0)
            existing.push_back(Utf8ToWide(argv[i]));
    }
    return existing;
}

int Send(int argc, char** argv)
{
    const std::vector<std::wstring> existing = ExistingPaths(2, argc, argv);
    if (AcquireInstanceLock())
        return 2;
    return SendHandOverPaths(existing) ? 0 : 3;
}

int Later(int argc, char** argv)
{
    const std::vector<std::wstring> existing = ExistingPaths(3, argc, argv);
    if (AcquireInstanceLock())
        return 2;
    switch (HandOverOnceListening(existing, std::chrono::milliseconds(std::stoi(argv[2])))) {
    case LaterStart::HandedOver: return 0;
    case LaterStart::Instance: return 2;
    case LaterStart::Unanswered: return 3;
    }
    return 64;
}

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

int Raw(const std::string& socketPath, const std::string& hex)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 5;
    const std::string bytes = FromHex(hex);
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    pollfd readable{fd, POLLIN, 0};
    char answer = 0;
    const bool answered = poll(&readable, 1, 5000) == 1 && recv(fd, &answer, 1, 0) == 1;
    close(fd);
    return answered ? 0 : 4;
}

bool ReadsAnything(int fd)
{
    pollfd readable{fd, POLLIN, 0};
    char buffer[256];
    return poll(&readable, 1, 30000) == 1 && recv(fd, buffer, sizeof buffer, 0) > 0;
}

int Listen(const std::string& socketPath)
{
    const std::string preparing = socketPath + ".new";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    preparing.copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0 ||
        rename(preparing.c_str(), socketPath.c_str()) != 0)
        return 5;
    pollfd incoming{fd, POLLIN, 0};
    if (poll(&incoming, 1, 30000) != 1)
        return 5;
    const int connection = accept(fd, nullptr, nullptr);
    const bool received = ReadsAnything(connection);
    close(connection);
    close(fd);
    return received ? 1 : 0;
}

int Hold(const std::string& readyFile)
{
    if (!AcquireInstanceLock())
        return 5;
    if (FILE* ready = std::fopen(readyFile.c_str(), "w"))
        std::fclose(ready);
    sleep(120);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "send")
        return Send(argc, argv);
    if (mode == "later" && argc > 2)
        return Later(argc, argv);
    if (mode == "raw" && argc == 4)
        return Raw(argv[2], argv[3]);
    if (mode == "listen" && argc == 3)
        return Listen(argv[2]);
    if (mode == "hold" && argc == 3)
        return Hold(argv[2]);
    return 64;
}
