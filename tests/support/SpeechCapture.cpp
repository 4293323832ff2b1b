/*
 * Writes a speech-dispatcher configuration with two generic modules whose synthesiser is a shell
 * script that appends to spoken.txt. It spawns the daemon on a socket in the test folder and polls
 * until that socket accepts connections. Lines() parses spoken.txt into entries, Release() creates
 * the file the scripts wait on, and Stop() ends the daemon. The SPEECHD_ADDRESS override lives in
 * address_, so the old value comes back when the object goes.
 */
#include "tests/support/SpeechCapture.h"

#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Bounds both the wait for the daemon's socket and WaitForLines.
constexpr auto SpeechDeadline = std::chrono::seconds(30);
// Interval for polling the socket, the daemon's exit and spoken.txt.
constexpr auto SpeechPollStep = std::chrono::milliseconds(20);

// The synthesiser ends each entry with this byte (its printf's \037) and a line break, so that a
// text of several lines stays one entry.
constexpr std::string_view EntryEnd = "\037\n";

// A module's synthesiser: note the text, hold until released (or until the test folder is gone,
// so no process outlives the test), then note its end. speech-dispatcher kills it on cancel.
std::string SynthScript(const TempFolder& folder, const std::string& begun, const std::string& ended)
{
    const std::string spoken = (folder / "spoken.txt").string();
    const std::string release = (folder / "release").string();
    // The wait ends on whichever comes first: the release file appears, the test folder is
    // removed, or 1200 rounds of 0.05 seconds pass, about 60 seconds. The words begun and ended
    // open the two entries written around it.
    return "#!/bin/sh\n"
           "printf '" + begun + " %s\\037\\n' \"$1\" >> '" + spoken + "'\n"
           "n=0\n"
           "while [ ! -e '" + release + "' ] && [ -d '" + folder.Path().string() + "' ] && [ $n -lt 1200 ]; do\n"
           "  sleep 0.05; n=$((n+1))\n"
           "done\n"
           "printf '" + ended + " %s\\037\\n' \"$1\" >> '" + spoken + "'\n";
}

std::string ModuleConfiguration(const TempFolder& folder, const std::string& script, const std::string& voice)
{
    // The script gets the text as its first argument, which its printf writes through %s.
    return "GenericExecuteSynth \"'" + (folder / script).string() + "' \\'$DATA\\'\"\n"
           "GenericLanguage \"en\" \"en\" \"utf-8\"\n"
           "AddVoice \"en\" \"MALE1\" \"" + voice + "\"\n"
           "DefaultVoice \"" + voice + "\"\n";
}

void WriteConfiguration(const TempFolder& folder)
{
    std::filesystem::create_directories(folder / "conf");
    std::filesystem::create_directories(folder / "logs");
    // Both modules append to the same spoken.txt and wait on the same release file; only their
    // words differ, say/done against read/read-done.
    WriteFileBytes(folder / "synth.sh", SynthScript(folder, "say", "done"));
    WriteFileBytes(folder / "reader.sh", SynthScript(folder, "read", "read-done"));
    // The module runs the scripts directly, so they must be executable.
    chmod((folder / "synth.sh").c_str(), 0700);
    chmod((folder / "reader.sh").c_str(), 0700);
    WriteFileBytes(folder / "conf/capture.conf", ModuleConfiguration(folder, "synth.sh", "capture"));
    WriteFileBytes(folder / "conf/reader.conf", ModuleConfiguration(folder, "reader.sh", "reader"));
    // No symbol tables: texts reach the module as they were sent. ALSA's null device stands in
    // for a sound card, which the module opens although it never plays.
    WriteFileBytes(folder / "conf/speechd.conf",
        "LogLevel 3\n"
        "LogDir \"" + (folder / "logs").string() + "\"\n"
        "AudioOutputMethod \"alsa\"\n"
        "AudioALSADevice \"null\"\n"
        "AddModule \"capture\" \"sd_generic\" \"" + (folder / "conf/capture.conf").string() + "\"\n"
        "AddModule \"" + std::string(ScreenReaderSpeechModule) + "\" \"sd_generic\" \"" + (folder / "conf/reader.conf").string() + "\"\n"
        "DefaultModule capture\n");
}

// Returns the daemon's pid, or -1 when posix_spawnp fails. The daemon's input is /dev/null, and
// its output and error both go to daemon-output.txt, which Log reads.
pid_t StartDaemon(const TempFolder& folder)
{
    const std::string out = (folder / "logs/daemon-output.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Order matters: fd 1 must already be open on the file when it is duplicated onto fd 2.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string conf = (folder / "conf").string();
    const std::string socketPath = (folder / "speechd.sock").string();
    const std::string logs = (folder / "logs").string();
    const std::string pidFile = (folder / "speechd.pid").string();
    std::vector<std::string> arguments = {"speech-dispatcher", "--run-single", "--timeout", "0",
        "--config-dir", conf, "--communication-method", "unix_socket", "--socket-path", socketPath,
        "--log-dir", logs, "--pid-file", pidFile};
    std::vector<char*> argv;
    // posix_spawnp takes non-const char*, so the strings sit in a mutable vector that outlives the
    // call.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

// True when a connection to the socket succeeds, which is how the constructor tells a serving
// daemon from one that has only been spawned.
bool Accepts(const std::string& socketPath)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy stops one byte short of sun_path's size, so the zero-initialised address keeps a
    // terminating zero.
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

} // namespace

// folder_ is declared before address_, so the folder already exists when its socket path goes into
// SPEECHD_ADDRESS; reordering those members would break this.
SpeechCapture::SpeechCapture()
    : address_("SPEECHD_ADDRESS", ("unix_socket:" + (folder_ / "speechd.sock").string()).c_str())
{
    WriteConfiguration(folder_);
    const std::string socketPath = (folder_ / "speechd.sock").string();
    daemon_ = StartDaemon(folder_);
    if (daemon_ < 0) {
        startError_ = "speech-dispatcher could not be started";
        return;
    }
    const auto until = std::chrono::steady_clock::now() + SpeechDeadline;
    // Each round checks that the daemon is still alive and that the 30-second deadline has not
    // passed, then sleeps 20 ms.
    while (!Accepts(socketPath)) {
        int status = 0;
        // A reaped daemon is marked -1 so that Stop does not signal a pid that is no longer its
        // own.
        if (waitpid(daemon_, &status, WNOHANG) == daemon_) {
            daemon_ = -1;
            startError_ = "speech-dispatcher ended at start:\n" + Log();
            return;
        }
        if (std::chrono::steady_clock::now() > until) {
            startError_ = "speech-dispatcher does not answer:\n" + Log();
            return;
        }
        std::this_thread::sleep_for(SpeechPollStep);
    }
}

SpeechCapture::~SpeechCapture()
{
    // Held texts are let go before the daemon is ended.
    Release();
    Stop();
}

std::vector<std::string> SpeechCapture::Lines() const
{
    std::vector<std::string> lines;
    const std::string spoken = ReadFileBytes(folder_ / "spoken.txt");
    // For example, "say a\037\ndone a\037\n" gives "say a" and "done a". A last entry without its
    // end marker, still being written, is taken up to the end of the file; at then passes the
    // size, which ends the loop.
    for (size_t at = 0; at < spoken.size();) {
        size_t end = spoken.find(EntryEnd, at);
        if (end == std::string::npos)
            end = spoken.size();
        lines.push_back(spoken.substr(at, end - at));
        at = end + EntryEnd.size();
    }
    return lines;
}

std::vector<std::string> SpeechCapture::WaitForLines(const std::vector<std::string>& expected) const
{
    const auto until = std::chrono::steady_clock::now() + SpeechDeadline;
    std::vector<std::string> lines = Lines();
    // The comparison is exact: an extra or a missing entry keeps it waiting until the deadline.
    while (lines != expected && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(SpeechPollStep);
        lines = Lines();
    }
    return lines;
}

void SpeechCapture::Release()
{
    // Creating the file is enough, since the scripts only test that it exists. It stays, so later
    // texts pass at once.
    WriteFileBytes(folder_ / "release", "");
}

void SpeechCapture::Stop()
{
    if (daemon_ < 0)
        return;
    // Sends SIGTERM first; if the daemon has not exited within 10 seconds, it sends SIGKILL and
    // waits for it without a limit.
    kill(daemon_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(daemon_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(daemon_, SIGKILL);
            waitpid(daemon_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(SpeechPollStep);
    }
    // Marks the daemon gone, so a second Stop, as from the destructor, does nothing.
    daemon_ = -1;
}

std::string SpeechCapture::Log() const
{
    // Start errors show the daemon's own output followed by the log file in the logs folder.
    return ReadFileBytes(folder_ / "logs/daemon-output.txt") +
        ReadFileBytes(folder_ / "logs/speech-dispatcher.log");
}

std::string SpeechCapture::Address() const
{
    // This is the same value the constructor put in SPEECHD_ADDRESS.
    return "unix_socket:" + (folder_ / "speechd.sock").string();
}
