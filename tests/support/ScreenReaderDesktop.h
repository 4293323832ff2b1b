#pragma once
// A desktop of the test's own with the real screen reader on it, as a listener's is: an X server,
// a window manager, a session bus (which starts the accessibility bus), a speech-dispatcher that
// writes what is spoken (SpeechCapture), and Orca with a settings folder of its own, speaking
// through that speech-dispatcher's ScreenReaderSpeechModule. A program started with Environment()
// joins the desktop; Keys() types on it.
//
// Orca's start costs seconds: a test program starts one desktop and runs its cases on it.
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/SpeechCapture.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ScreenReaderDesktop {
public:
    ScreenReaderDesktop();
    ~ScreenReaderDesktop();
    ScreenReaderDesktop(const ScreenReaderDesktop&) = delete;
    ScreenReaderDesktop& operator=(const ScreenReaderDesktop&) = delete;

    // Empty once Orca runs and has said that it started; else what went wrong, with its output.
    const std::string& StartError() const { return error_; }

    // NAME=value entries for a program started on this desktop: its display and buses, the
    // speech address, and per-user folders of the desktop's own.
    std::vector<std::string> Environment() const;

    // xdotool key names ("F10", "ctrl+comma"), pressed one after another on this display.
    void Keys(const std::vector<std::string>& keys) const;

    // What Orca said, one utterance a line, and what the program itself said (through the
    // default module), from the start.
    std::vector<std::string> OrcaSaid() const;
    std::vector<std::string> ProgramSaid() const;

    // Waits until Orca has said, after its first `from` utterances, one for which the condition
    // holds; true when it did, within 90 seconds.
    bool WaitForOrca(size_t from, const std::function<bool(const std::string&)>& condition) const;

    const PrivateDisplay& Display() const { return display_; }

private:
    std::vector<std::string> LinesOf(const std::string& prefix) const;
    std::vector<std::string> SessionEnvironment() const;
    void StartSessionBus();
    void StartScreenReader();
    void Stop(std::unique_ptr<ProgramProcess>& process);

    TempFolder folder_;
    PrivateDisplay display_;
    SpeechCapture speech_;
    std::unique_ptr<ProgramProcess> bus_;
    std::unique_ptr<ProgramProcess> windowManager_;
    std::unique_ptr<ProgramProcess> screenReader_;
    std::string busAddress_;
    std::string error_;
};
