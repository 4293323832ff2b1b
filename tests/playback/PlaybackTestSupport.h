#pragma once
// What the playback tests share: tones made with sox, a settings file loaded as the program loads
// it, the audio that reaches SDL's disk output, measurements of that audio, the message boxes the
// program shows, and an HTTP server on 127.0.0.1.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <optional>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/WindowPort.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

namespace playbacktest {

// A stereo sine tone in the format of the file's extension.
void MakeTone(const std::filesystem::path& file, double frequency, double seconds, double amplitude = 0.5);

// A spoken sentence from espeak-ng, mono at its own rate (22050 Hz), as WAV.
void MakeSpeech(const std::filesystem::path& file);

// A standard MIDI file, format 0, one track: note A4 on the piano for half a second.
std::string OneNoteMidi();

// The built program copied to folder/app with settings beside it that turn the update check off,
// and a library at `impostor` (a path under the folder) that loads but has none of the entry points
// of the one it is named for. The environment is a private session on the test session's own bus,
// where the window's tree is read as a screen reader reads it.
struct ProgramBesideImpostor {
    std::filesystem::path program;
    std::vector<std::string> environment;
};
ProgramBesideImpostor CopyProgramBesideImpostor(const std::filesystem::path& folder,
    const std::filesystem::path& impostor);

// Writes the settings file of the folder with this INI text and loads it as the program does at
// start; the translation table is registered in English. While the object lives the keyring is
// never asked: the bus address leads nowhere.
class LoadedSettings {
public:
    LoadedSettings(const TempFolder& folder, const std::string& ini);

private:
    ScopedEnvironment bus_;
};

// The current tempo processor's position in seconds, or -1 when no processor is active.
double ActivePosition();

// What the device plays, through SDL's disk driver (DiskAudio): made before the audio engine
// starts.
class DiskOutput {
public:
    explicit DiskOutput(const TempFolder& folder) : audio_(folder) {}
    // Waits until the stream stops (at most limitSeconds), lets SDL write its last block, shuts
    // the audio engine down and returns the interleaved stereo floats written at 44100 Hz.
    std::vector<float> PlayToEnd(std::uint32_t stream, double limitSeconds = 20);

private:
    DiskAudio audio_;
};

// The left channel of what SDL's disk driver wrote (interleaved stereo floats); empty while the
// file does not exist.
std::vector<float> CapturedLeft(const std::filesystem::path& file);

// Samples of one channel at 44100 Hz with every quiet run longer than 10 ms taken out: the gaps
// between items and the underruns of a busy machine, which are not what the items sound like.
std::vector<float> WithoutGaps(const std::vector<float>& mono);

// The left channel measured without its gaps (WithoutGaps).
struct Sound {
    double seconds = 0;   // from the first to the last sample above the silence threshold
    double frequency = 0; // of the left channel, from its rising zero crossings
    double rms = 0;       // of the left channel, transients at both ends left out
};
Sound Measure(const std::vector<float>& stereo);
// The same for interleaved samples of any channel count and rate.
Sound MeasureAt(const std::vector<float>& interleaved, int channels, double rate);
// The power-weighted mean frequency of the first channel's spectrum: it follows a pitch shift of
// speech and stays put when only the tempo changes.
double SpectralCentroid(const std::vector<float>& interleaved, int channels, double rate);
// The interleaved float samples of a sound file, as sox reads them.
std::vector<float> ReadSamples(const std::filesystem::path& file);

// Stands in for the window's handling of WindowMessage::UrlOpened: keeps the serials queued (from
// any thread) until the test hands them on.
class QueuedUrlOpens {
public:
    void Add(int serial);
    // Waits for the next serial, 30 s at most, and hands it to FinishUrlOpen as the window does;
    // false when none came.
    bool FinishNext();
    size_t Count();

private:
    std::mutex lock_;
    std::condition_variable added_;
    std::deque<int> serials_; // guarded by lock_
};

// Stands in for the window while it exists: records every box the program shows and keeps the
// URL opens that have connected for FinishUrlOpen.
class BoxRecorder {
public:
    struct Box {
        std::wstring text;
        MessageBoxIcon icon;
    };
    BoxRecorder();
    ~BoxRecorder();
    // OpenMediaUrl and, when it connects, its end: how the open ended (true: the stream plays);
    // nothing when it was refused at once or never ended.
    std::optional<bool> OpenUrl(const std::wstring& url);
    std::vector<Box> boxes;
    QueuedUrlOpens urlOpens;
};

// Answers every request with the same response; counts connections.
class HttpServer {
public:
    // withLength false: no Content-Length, the body ends when the connection closes.
    HttpServer(std::string status, std::string contentType, std::string body, bool withLength = true);
    ~HttpServer();
    std::string Url(const std::string& path) const;
    int Connections() const { return connections_; }

private:
    void Serve();
    void Answer(int connection);

    std::string status_;
    std::string contentType_;
    std::string body_;
    bool withLength_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

} // namespace playbacktest
