/*
 * Runs a program with its standard output and error merged into one pipe and its input on
 * /dev/null, reads the pipe to its end, then reaps the child for its exit code. RunOrFail turns
 * any code other than 0 into a failure of the current test.
 */
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ProcessResult RunProcess(const std::vector<std::string>& arguments)
{
    ProcessResult result;
    int pipeEnds[2];
    // An empty argument list or a failed pipe gives the default result, exit code -1 and no
    // output.
    if (arguments.empty() || pipe(pipeEnds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or the read loop below never sees end of file.
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t got = 0;
    // Reading everything before waitpid keeps a child that fills the pipe from blocking for ever.
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    // A failed spawn still reads the pipe, which just ends at once, and keeps exit code -1.
    if (spawned != 0)
        return result;
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

void RunOrFail(const std::vector<std::string>& arguments)
{
    const ProcessResult result = RunProcess(arguments);
    ASSERT_EQ(result.exitCode, 0) << arguments.front() << " failed:\n" << result.output;
}
