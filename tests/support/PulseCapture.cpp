/*
 * Runs a pulseaudio daemon with a null sink and a Unix socket in a temporary folder, points this
 * process's clients at it through PULSE_SERVER, and drives it with pactl and parec spawned under a
 * private environment. Each start, of the server and of the recording, is confirmed by polling
 * pactl until a deadline. parec writes the monitor's raw floats to a file that StopRecording and
 * RecordedSoFar read back. Stop reaps a child and resets its pid to -1, so the stopping calls may
 * repeat. The free functions measure interleaved stereo floats at Rate.
 */
#include "tests/support/PulseCapture.h"

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr auto Deadline = std::chrono::seconds(30);
constexpr auto PollStep = std::chrono::milliseconds(50);
constexpr const char* SinkName = "capture";

std::string SocketPath(const TempFolder& folder)
{
    return (folder / "native").string();
}

// The server and the tools keep their runtime files and look for their configuration in the
// test's folder, so they meet no other server and no user's settings; root may run them there
// too. Without a session bus, nor a display through which D-Bus would start one, the server
// claims no bus name, which a second server in a parallel test would find taken; and without
// the display the tools do not look for a server there either, which costs every call a
// connection to the test display.
std::vector<std::string> PrivateEnvironment(const TempFolder& folder)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        bool own = false;
        // Drops every home, XDG, PulseAudio, session bus and display variable, then sets the
        // needed ones to the test's folder.
        for (const char* prefix : {"HOME=", "XDG_", "PULSE_", "DBUS_SESSION_BUS_ADDRESS=", "DISPLAY="})
            own = own || variable.rfind(prefix, 0) == 0;
        if (!own)
            variables.push_back(variable);
    }
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
        variables.push_back(std::string(name) + "=" + (folder / "server").string());
    variables.push_back("PULSE_SERVER=unix:" + SocketPath(folder));
    return variables;
}

// Standard output goes to output, standard error to the log (appended).
pid_t Spawn(std::vector<std::string> arguments, const std::string& output, const std::string& log,
    const std::vector<std::string>& environment)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Output is truncated, so tool.txt holds only the latest tool's output; the log is appended,
    // so server.log gathers the diagnostics of the server and every tool.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

void Stop(pid_t& process, int signal)
{
    if (process <= 0)
        return;
    kill(process, signal);
    // Without SIGCONT a server stopped by Freeze would not act on the signal, and the blocking
    // waitpid below would not return.
    kill(process, SIGCONT); // a frozen server ends too
    int status = 0;
    waitpid(process, &status, 0);
    // Reset so a second Stop, as the destructor does after StopServer, does nothing.
    process = -1;
}

bool Exited(pid_t& process)
{
    int status = 0;
    // Reaps a child that has ended and clears its pid, so Stop skips it later.
    if (process > 0 && waitpid(process, &status, WNOHANG) == process) {
        process = -1;
        return true;
    }
    return false;
}

} // namespace

// Members are built in declaration order, so folder_ exists before the socket path and environment
// come from it; the server folder must exist before StartServer, since HOME and the XDG variables
// point there.
PulseCapture::PulseCapture()
    : server_("PULSE_SERVER", ("unix:" + SocketPath(folder_)).c_str()), latency_("PULSE_LATENCY_MSEC", "250"),
      environment_(PrivateEnvironment(folder_))
{
    std::filesystem::create_directories(folder_ / "server");
    std::filesystem::permissions(folder_ / "server", std::filesystem::perms::owner_all);
    startError_ = StartServer();
}

std::string PulseCapture::StartServer()
{
    // --daemonize=no keeps the spawned pid the server's own, so it can be signalled and reaped;
    // --exit-idle-time=-1 keeps it up with no clients; -n loads no default script, so only the two
    // given modules exist. The sink's format matches Rate and parec's.
    daemon_ = Spawn({"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
                        "--log-target=stderr", "--load=module-null-sink sink_name=" + std::string(SinkName) +
                            " rate=44100 channels=2 format=float32le norewinds=1",
                        "--load=module-native-protocol-unix auth-anonymous=1 socket=" + SocketPath(folder_)},
        "/dev/null", (folder_ / "server.log").string(), environment_);
    if (daemon_ < 0)
        return "pulseaudio could not be started";
    const auto until = std::chrono::steady_clock::now() + Deadline;
    // pactl info succeeds once the socket answers; a daemon that ended meanwhile is reported at
    // once with its log rather than after the whole Deadline.
    while (!RunTool({"pactl", "info"})) {
        if (Exited(daemon_))
            return "pulseaudio ended at start:\n" + Log();
        if (std::chrono::steady_clock::now() > until)
            return "pulseaudio does not answer:\n" + Log();
        std::this_thread::sleep_for(PollStep);
    }
    return {};
}

void PulseCapture::StopServer()
{
    Stop(recorder_, SIGINT);
    Stop(daemon_, SIGTERM);
}

PulseCapture::~PulseCapture()
{
    Stop(recorder_, SIGINT);
    Stop(daemon_, SIGTERM);
}

std::optional<std::string> PulseCapture::RunTool(const std::vector<std::string>& arguments) const
{
    const std::string output = (folder_ / "tool.txt").string();
    pid_t tool = Spawn(arguments, output, (folder_ / "server.log").string(), environment_);
    int status = 0;
    // A tool that cannot start, dies by a signal or exits non-zero counts as failed; waitpid
    // blocks until it ends.
    if (tool < 0 || waitpid(tool, &status, 0) != tool || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return ReadFileBytes(output);
}

std::string PulseCapture::Log() const
{
    std::error_code error;
    return std::filesystem::exists(folder_ / "server.log", error) ? ReadFileBytes(folder_ / "server.log") : "";
}

void PulseCapture::Freeze()
{
    // Only SIGSTOP here; Stop adds SIGCONT, so a frozen server still ends in the destructor.
    if (daemon_ > 0)
        kill(daemon_, SIGSTOP);
}

void PulseCapture::Thaw()
{
    if (daemon_ > 0)
        kill(daemon_, SIGCONT);
}

std::string PulseCapture::AddSink(const std::string& name)
{
    if (RunTool({"pactl", "load-module", "module-null-sink", "sink_name=" + name, "rate=44100", "channels=2",
            "format=float32le", "norewinds=1"}) &&
        RunTool({"pactl", "set-default-sink", SinkName}))
        return {};
    return "the sink " + name + " cannot be added:\n" + Log();
}

std::string PulseCapture::RemoveEverySink()
{
    Stop(recorder_, SIGINT);
    // Unloading by module name removes every instance of it; parec is stopped first, since its
    // source goes away.
    return RunTool({"pactl", "unload-module", "module-null-sink"}) ? "" : "the sinks stay:\n" + Log();
}

// The recording counts as running once the server lists a recording stream, parec's.
std::string PulseCapture::StartRecording()
{
    if (daemon_ < 0)
        return "no server";
    // Records the capture sink's monitor in the sink's own format into recording.raw, truncated at
    // each start.
    recorder_ = Spawn({"parec", "--device=" + std::string(SinkName) + ".monitor", "--format=float32le",
                          "--rate=44100", "--channels=2", "--raw", "--latency-msec=50"},
        (folder_ / "recording.raw").string(), (folder_ / "server.log").string(), environment_);
    if (recorder_ < 0)
        return "parec could not be started";
    const auto until = std::chrono::steady_clock::now() + Deadline;
    while (std::chrono::steady_clock::now() < until) {
        if (Exited(recorder_))
            return "parec ended at start:\n" + Log();
        const std::optional<std::string> outputs = RunTool({"pactl", "list", "short", "source-outputs"});
        // Any non-empty listing counts as the recording having started.
        if (outputs && !outputs->empty())
            return {};
        std::this_thread::sleep_for(PollStep);
    }
    return "the recording does not start:\n" + Log();
}

std::optional<std::string> PulseCapture::SinkInputs() const
{
    return RunTool({"pactl", "list", "short", "sink-inputs"});
}

std::vector<float> PulseCapture::StopRecording()
{
    Stop(recorder_, SIGINT);
    return RecordedSoFar();
}

std::vector<float> PulseCapture::RecordedSoFar() const
{
    std::vector<float> samples = ReadFloatFile(folder_ / "recording.raw");
    // Drops a lone trailing float so every frame holds both channels: 7 floats give 6, three
    // frames.
    samples.resize(samples.size() / 2 * 2);
    return samples;
}

namespace {

bool Loud(const std::vector<float>& stereo, std::size_t frame, float threshold)
{
    return std::fabs(stereo[2 * frame]) > threshold || std::fabs(stereo[2 * frame + 1]) > threshold;
}

} // namespace

std::size_t LongestSilentRun(const std::vector<float>& stereo, float threshold)
{
    const std::size_t frames = stereo.size() / 2;
    std::size_t first = 0;
    // Leading silence is skipped so that it does not count as a gap.
    while (first < frames && !Loud(stereo, first, threshold))
        ++first;
    std::size_t longest = 0;
    std::size_t run = 0;
    // With L loud and q quiet, q q L q q q L q q starts at frame 2, closes a run of 3 at the
    // second L and returns 3; all-quiet input returns 0.
    for (std::size_t frame = first; frame < frames; ++frame) {
        if (Loud(stereo, frame, threshold)) {
            longest = std::max(longest, run);
            run = 0;
        } else {
            ++run;
        }
    }
    return longest; // a run still open at the end is the silence after the last sound
}

double SoundingSeconds(const std::vector<float>& stereo, float threshold)
{
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t frame = 0; frame < stereo.size() / 2; ++frame) {
        if (Loud(stereo, frame, threshold)) {
            first = last == 0 ? frame : first;
            last = frame;
        }
    }
    // Loud frames at 4410 and 48510 give 44100 / 44100 = 1.0 s; a single loud frame gives 0.
    return static_cast<double>(last - first) / PulseCapture::Rate;
}

double ToneLevel(const std::vector<float>& stereo, double frequency)
{
    // Goertzel on the left channel only, with coefficient 2cos(2πf/Rate); s1 and s2 hold the last
    // two filter outputs.
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / PulseCapture::Rate);
    double s1 = 0, s2 = 0;
    const size_t frames = stereo.size() / 2;
    for (size_t i = 0; i < frames; ++i) {
        const double s0 = stereo[2 * i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared magnitude of the DFT bin at frequency, divided by the squared frame count so
    // that length cancels: a sine of amplitude 0.5 at that frequency over whole cycles gives about
    // 0.25² = 0.0625; no frames give 0.
    return frames > 0 ? (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / (double(frames) * frames) : 0;
}
