#pragma once
// A private PulseAudio server for one test: a null sink whose monitor is recorded with parec, so
// what a player sent to the sound server can be measured as it arrived there. While the object
// lives, PULSE_SERVER points clients (SDL's pulseaudio driver) at it, and PULSE_LATENCY_MSEC
// gives them a server buffer of 250 ms, so that a loaded machine does not starve the sink: a gap
// in the recording is then the player's own.
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class PulseCapture {
public:
    static constexpr int Rate = 44100; // the sink's and the recording's, stereo floats

    PulseCapture();
    ~PulseCapture();
    PulseCapture(const PulseCapture&) = delete;
    PulseCapture& operator=(const PulseCapture&) = delete;

    // Empty when the server is up; else what went wrong, with its log.
    const std::string& StartError() const { return startError_; }

    // Ends the server (and a recording), as a restart of the sound server or a switch of headset
    // does; StartServer starts it again at the same address: empty then, else what went wrong.
    void StopServer();
    std::string StartServer();

    // Stops the server as a hung daemon stops (SIGSTOP): its clients' calls go unanswered until
    // Thaw lets it go on.
    void Freeze();
    void Thaw();
    // Loads one more null sink under this name, as plugging in a USB headset adds one, and makes
    // the recorded sink (there already, or this one) the default. Empty then, else what went wrong.
    std::string AddSink(const std::string& name);
    // Unloads every null sink in one go, as a desktop whose outputs all went (its only USB or
    // HDMI device unplugged) loses them; AddSink("capture") and StartRecording bring back the
    // recorded one. Empty then, else what went wrong.
    std::string RemoveEverySink();

    // Starts recording the sink and returns once the recording runs: empty then, else what went
    // wrong, with the server's log.
    std::string StartRecording();
    // Ends the recording: interleaved stereo floats at Rate.
    std::vector<float> StopRecording();
    // What the running recording holds so far, in the same form.
    std::vector<float> RecordedSoFar() const;
    // The server's playback streams, one line each (pactl list short sink-inputs); nothing when
    // pactl failed.
    std::optional<std::string> SinkInputs() const;

private:
    // Runs a PulseAudio tool against the server: its output, or nothing when it failed.
    std::optional<std::string> RunTool(const std::vector<std::string>& arguments) const;
    std::string Log() const;

    TempFolder folder_;
    ScopedEnvironment server_;
    ScopedEnvironment latency_;
    const std::vector<std::string> environment_; // of the server and the tools
    pid_t daemon_ = -1;
    pid_t recorder_ = -1;
    std::string startError_;
};

// The longest run of frames, between the first and the last frame louder than threshold, in
// which both sides stay at or below it: the longest gap inside what was played.
std::size_t LongestSilentRun(const std::vector<float>& stereo, float threshold);
// Seconds from the first to the last frame louder than threshold.
double SoundingSeconds(const std::vector<float>& stereo, float threshold);
// The power of one frequency in the left channel (Goertzel), per sample: which of two tones played.
double ToneLevel(const std::vector<float>& stereo, double frequency);
