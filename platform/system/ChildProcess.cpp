#include "platform/system/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Time a child has between SIGTERM and SIGKILL.
constexpr std::chrono::milliseconds TermGrace{2000};
// How long a cancel may wait to be seen.
constexpr int CancelPollMilliseconds = 100;

thread_local const std::atomic<bool>* ThreadCancel = nullptr;

bool CancelSet()
{
    return ThreadCancel != nullptr && ThreadCancel->load();
}

// The child's descriptors: the pipe's write end as 1 and 2, /dev/null as 0, nothing else.
bool PrepareActions(posix_spawn_file_actions_t& actions, int writeEnd, const std::string& folder)
{
    return posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, writeEnd, 1) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, writeEnd, 2) == 0 &&
        posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
        (folder.empty() || posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) == 0);
}

// Its own process group, so the deadline's signals reach whatever it started too; no signal
// blocked or ignored that this process blocks or ignores.
void PrepareAttributes(posix_spawnattr_t& attributes)
{
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : {SIGTERM, SIGINT, SIGPIPE, SIGHUP})
        sigaddset(&defaults, signal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
}

pid_t SpawnWritingTo(const std::vector<std::string>& arguments, int writeEnd, const std::string& folder)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    PrepareAttributes(attributes);
    pid_t pid = -1;
    if (!PrepareActions(actions, writeEnd, folder) ||
        posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Reads until every writer has closed the pipe, the time is up, the output holds limit bytes (or
// the run is cancelled, when cancellable); true only in the first case.
bool ReadUntil(int readEnd, Clock::time_point until, std::string& output, std::size_t limit, bool cancellable)
{
    char piece[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0 || (cancellable && CancelSet()))
            return false;
        pollfd watched{readEnd, POLLIN, 0};
        const int ready = poll(&watched, 1, static_cast<int>(std::min<long long>(left, CancelPollMilliseconds)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            continue;
        if (ready < 0)
            return true;
        const ssize_t got = read(readEnd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return true;
        output.append(piece, std::min(static_cast<size_t>(got), limit - output.size()));
        if (output.size() >= limit)
            return false;
    }
}

// Waits for the child until the time is up (or the cancel, when cancellable); true once it was
// reaped.
bool ReapUntil(pid_t pid, Clock::time_point until, int& status, bool cancellable)
{
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        if (Clock::now() >= until || (cancellable && CancelSet()))
            return false;
        usleep(10000);
    }
}

// SIGTERM to the group, SIGKILL after the grace, then the blocking wait.
void EndChild(pid_t pid, int readEnd, std::string& output, std::size_t limit, int& status)
{
    kill(-pid, SIGTERM);
    if (!ReapUntil(pid, Clock::now() + TermGrace, status, false)) {
        kill(-pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    kill(-pid, SIGKILL); // what it started and left behind
    ReadUntil(readEnd, Clock::now() + std::chrono::milliseconds(100), output, limit, false);
}

} // namespace

void SetThreadChildCancel(const std::atomic<bool>* flag)
{
    ThreadCancel = flag;
}

ChildRun RunChildProcess(const std::vector<std::string>& arguments, const std::string& workingFolder,
    std::chrono::milliseconds deadline, std::size_t outputLimit)
{
    ChildRun run;
    int pipeEnds[2];
    if (arguments.empty() || pipe2(pipeEnds, O_CLOEXEC) != 0)
        return run;
    const auto until = Clock::now() + deadline;
    const pid_t pid = SpawnWritingTo(arguments, pipeEnds[1], workingFolder);
    close(pipeEnds[1]);
    if (pid < 0) {
        close(pipeEnds[0]);
        return run;
    }
    run.started = true;
    int status = 0;
    if (!ReadUntil(pipeEnds[0], until, run.output, outputLimit, true) || !ReapUntil(pid, until, status, true)) {
        run.cancelled = CancelSet();
        run.outputCut = !run.cancelled && run.output.size() >= outputLimit;
        run.timedOut = !run.cancelled && !run.outputCut;
        EndChild(pid, pipeEnds[0], run.output, outputLimit, status);
    }
    close(pipeEnds[0]);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
