#include "tests/support/ScreenReaderDesktop.h"

#include "tests/support/WaitUntil.h"

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

namespace {

constexpr auto StartDeadline = std::chrono::seconds(60);
// Only a stall runs out: under the whole suite's load a program's start under the sanitizers and
// Orca's reading of its window took over 30 seconds.
constexpr auto UtteranceDeadline = std::chrono::seconds(90);

// Orca's settings: speech only, through the module whose texts are noted apart; no key echo, no
// braille, no sounds, and punctuation left unsaid, so each utterance is what the screen reader
// reads of the program.
std::string OrcaSettings()
{
    return std::string(R"({"general": {"speechServerFactory": "speechdispatcherfactory", "speechServerInfo": [")")
        + ScreenReaderSpeechModule + "\", \"" + ScreenReaderSpeechModule + R"("],
 "enableSpeech": true, "enableKeyEcho": false, "enableEchoByCharacter": false, "enableEchoByWord": false,
 "enableEchoBySentence": false, "enableBraille": false, "enableBrailleMonitor": false, "enableSound": false,
 "enablePauseBreaks": false, "enableTutorialMessages": false, "verbalizePunctuationStyle": 3},
 "profiles": {"default": {"profile": ["Default", "default"], "pronunciations": {}, "keybindings": {}}},
 "pronunciations": {}, "keybindings": {}})";
}

} // namespace

ScreenReaderDesktop::ScreenReaderDesktop()
{
    if (!display_.StartError().empty() || !speech_.StartError().empty()) {
        error_ = display_.StartError() + speech_.StartError();
        return;
    }
    speech_.Release();
    for (const char* folder : {"home", "config", "data", "cache", "run", "orca"})
        std::filesystem::create_directories(folder_ / folder);
    chmod((folder_ / "run").c_str(), 0700);
    StartSessionBus();
    if (!error_.empty())
        return;
    windowManager_ = std::make_unique<ProgramProcess>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
        folder_ / "openbox.txt", SessionEnvironment());
    if (!WaitUntil([&] { return WindowManagerRuns(display_.Name()); }, StartDeadline)) {
        error_ = "the window manager did not start:\n" + windowManager_->Output();
        return;
    }
    StartScreenReader();
}

ScreenReaderDesktop::~ScreenReaderDesktop()
{
    Stop(screenReader_);
    Stop(windowManager_);
    Stop(bus_);
}

// The per-user folders and locale of the desktop; the screen reader speaks English whatever the
// program's language, so its own words ("check box", "menu") are known.
std::vector<std::string> ScreenReaderDesktop::SessionEnvironment() const
{
    return {display_.Variable(), "HOME=" + (folder_ / "home").string(), "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
        "XDG_DATA_HOME=" + (folder_ / "data").string(), "XDG_CACHE_HOME=" + (folder_ / "cache").string(),
        "XDG_RUNTIME_DIR=" + (folder_ / "run").string(), "DBUS_SESSION_BUS_ADDRESS=" + busAddress_,
        "SPEECHD_ADDRESS=" + speech_.Address(), "LANG=C.UTF-8", "LANGUAGE=", "LC_ALL=C.UTF-8"};
}

std::vector<std::string> ScreenReaderDesktop::Environment() const
{
    return SessionEnvironment();
}

// The accessibility bus is started on demand by this bus, with its environment: the private
// display, where it announces itself, and this session.
void ScreenReaderDesktop::StartSessionBus()
{
    const auto socket = folder_ / "bus";
    busAddress_ = "unix:path=" + socket.string();
    bus_ = std::make_unique<ProgramProcess>(std::vector<std::string>{"/usr/bin/dbus-daemon",
        "--config-file=/usr/share/dbus-1/session.conf", "--address=" + busAddress_, "--nofork", "--nopidfile"},
        folder_ / "bus.txt", SessionEnvironment());
    if (!WaitUntil([&] { return std::filesystem::exists(socket) || !bus_->Running(); }, StartDeadline) || !bus_->Running())
        error_ = "the session bus did not start:\n" + bus_->Output();
}

void ScreenReaderDesktop::StartScreenReader()
{
    WriteFileBytes(folder_ / "orca" / "user-settings.conf", OrcaSettings());
    screenReader_ = std::make_unique<ProgramProcess>(std::vector<std::string>{"/usr/bin/python3",
        LARKSPINDLE_SOURCE_DIR "/tests/support/screen_reader.py", (folder_ / "orca").string()},
        folder_ / "orca.txt", SessionEnvironment());
    const bool started = WaitUntil([&] {
        return !screenReader_->Running() || !OrcaSaid().empty();
    }, StartDeadline);
    if (!started || !screenReader_->Running())
        error_ = "Orca did not start:\n" + screenReader_->Output();
}

void ScreenReaderDesktop::Stop(std::unique_ptr<ProgramProcess>& process)
{
    if (!process || !process->Running())
        return;
    // Orca may hang on its way out; nothing of it needs to be saved.
    kill(process->Pid(), process == screenReader_ ? SIGKILL : SIGTERM);
    process->WaitForExit(std::chrono::seconds(5));
    process.reset();
}

void ScreenReaderDesktop::Keys(const std::vector<std::string>& keys) const
{
    for (const std::string& key : keys)
        display_.Xdotool({"key", "--clearmodifiers", key});
}

std::vector<std::string> ScreenReaderDesktop::LinesOf(const std::string& prefix) const
{
    std::vector<std::string> lines;
    for (const std::string& line : speech_.Lines()) {
        if (line.starts_with(prefix))
            lines.push_back(line.substr(prefix.size()));
    }
    return lines;
}

std::vector<std::string> ScreenReaderDesktop::OrcaSaid() const
{
    return LinesOf("read ");
}

std::vector<std::string> ScreenReaderDesktop::ProgramSaid() const
{
    return LinesOf("say ");
}

bool ScreenReaderDesktop::WaitForOrca(size_t from, const std::function<bool(const std::string&)>& condition) const
{
    return WaitUntil([&] {
        const std::vector<std::string> said = OrcaSaid();
        for (size_t i = from; i < said.size(); ++i) {
            if (condition(said[i]))
                return true;
        }
        return false;
    }, UtteranceDeadline);
}
