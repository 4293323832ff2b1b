/*
 * Spawns the program through posix_spawnp in a new session, with its standard streams on
 * /dev/null. It then polls without blocking until the settle time ends: an early failing exit is
 * reported, and a program still running counts as started.
 */
#include "platform/system/DetachedProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace {

bool SpawnDetached(const std::vector<std::string>& arguments, pid_t& pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // Every inherited descriptor from 3 up is closed in the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // POSIX_SPAWN_SETSID gives the child a session of its own, apart from our process group and
    // terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const bool started = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

} // namespace

bool StartDetachedProcess(const std::vector<std::string>& arguments, std::chrono::milliseconds settle)
{
    pid_t pid = -1;
    if (arguments.empty() || !SpawnDetached(arguments, pid))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + settle;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG returns at once. An exit within the window decides the result: status 0
        // succeeds, a non-zero code or a signal fails. With a settle of 500 ms this polls about 25
        // times, 20 ms apart.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running at the deadline, it is left to run and is not reaped here.
    return true;
}
