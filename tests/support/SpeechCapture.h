#pragma once
// A private speech-dispatcher for one test: its own configuration, socket and log folder, and an
// output module that writes each text it is given to a file instead of sounding it. The module
// holds every text ("speaks" it) until Release, so whether a later request cancelled it or
// waited behind it shows in the file without depending on timing.
//
// A second module, ScreenReaderSpeechModule, is there for a screen reader told to use it: its
// texts are noted as "read <text>", so what the screen reader says and what the program says
// apart from it can be told apart.
//
// While the object lives, SPEECHD_ADDRESS points the speech client at this daemon.
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <string>
#include <sys/types.h>
#include <vector>

inline constexpr const char* ScreenReaderSpeechModule = "screenreader";

class SpeechCapture {
public:
    SpeechCapture();
    ~SpeechCapture();
    SpeechCapture(const SpeechCapture&) = delete;
    SpeechCapture& operator=(const SpeechCapture&) = delete;

    // Empty when the daemon is running and answering; else what went wrong, with its log.
    const std::string& StartError() const { return startError_; }

    // What the modules wrote so far: "say <text>" when the default module begins a text, "done
    // <text>" when the text was spoken to its end (after Release); a cancelled text has no "done"
    // line. The screen reader's module writes "read" and "read-done" lines. A text of several
    // lines is one entry, with its line breaks.
    std::vector<std::string> Lines() const;

    // Waits until the file holds exactly these lines, at most 30 seconds (only a failing test
    // waits that long). Gives the lines it last saw.
    std::vector<std::string> WaitForLines(const std::vector<std::string>& expected) const;

    // Lets held texts finish; later texts pass at once.
    void Release();

    // Ends the daemon, as when the speech service goes away.
    void Stop();

    // The address speech clients are given ("unix_socket:..."), as SPEECHD_ADDRESS holds it.
    std::string Address() const;

private:
    std::string Log() const;

    TempFolder folder_;
    ScopedEnvironment address_;
    pid_t daemon_ = -1;
    std::string startError_;
};
