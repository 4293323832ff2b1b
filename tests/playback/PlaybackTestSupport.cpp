/*
 * Provides the playback tests' shared helpers: sounds made with sox and espeak-ng, prepared
 * settings and a copied program, measurements of captured audio, and fakes for the window and an
 * HTTP server. Measurement takes interleaved samples through FirstChannel, optionally WithoutGaps,
 * then MeasureMono, which finds the sounding span and its RMS and frequency. BoxRecorder installs
 * a window port for its lifetime, so message boxes and URL-open notices land in its members.
 * QueuedUrlOpens hands those notices from the port to the test thread. HttpServer answers on a
 * loopback port from its own thread until destroyed.
 */
#include "tests/playback/PlaybackTestSupport.h"

#include "playback/MediaOpen.h"
#include "playback/TempoProcessor.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/ProgramProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <kiss_fftr.h>

#include "core/AppSettings.h"
#include "core/Translation.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/AudioEngine.h"
#include "tests/support/RunProcess.h"
#include "tests/support/WaitUntil.h"

namespace playbacktest {
namespace {

// The rate the tones are made at; Measure assumes captured output runs at this rate too.
constexpr double OutputRate = 44100;
// Absolute level at or below which a sample counts as quiet, both for gaps and for finding a
// sound's start and end.
constexpr float Silence = 0.01f;

// Takes every channels-th sample starting at 0, and integer division drops a trailing partial
// frame. With 2 channels and 6 samples, elements 0, 2 and 4 are kept.
std::vector<float> FirstChannel(const std::vector<float>& interleaved, int channels)
{
    std::vector<float> first(interleaved.size() / channels);
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = interleaved[channels * i];
    return first;
}

} // namespace

void MakeTone(const std::filesystem::path& file, double frequency, double seconds, double amplitude)
{
    // Unlike the fixture's Tone, the amplitude here is a linear factor passed to sox's vol effect.
    RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", file.string(), "synth", std::to_string(seconds), "sine",
        std::to_string(frequency), "vol", std::to_string(amplitude)});
}

// 480 ticks at 120 bpm.
ProgramBesideImpostor CopyProgramBesideImpostor(const std::filesystem::path& folder,
    const std::filesystem::path& impostor)
{
    // Pairs the copied program's path with the environment PrivateSession builds for the folder.
    ProgramBesideImpostor copy{folder / "app" / "larkspindle", PrivateSession(folder)};
    std::filesystem::create_directories(copy.program.parent_path());
    std::filesystem::create_directories(impostor.parent_path());
    std::filesystem::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", copy.program);
    // zlib, resolved through its symlink by canonical, is copied under the impostor's name. It is
    // a real library that loads but lacks the synthesiser's entry points.
    std::filesystem::copy_file(std::filesystem::canonical("/lib/x86_64-linux-gnu/libz.so.1"), impostor);
    // The ini written beside the copy turns off update checks.
    WriteFileBytes(copy.program.parent_path() / "Larkspindle.ini", "[Playback]\nCheckForUpdates=0\n");
    // The real session bus address must be set, and it replaces the matching entry of the private
    // environment. If it is unset, the test fails and the entry is left as it was.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_NE(bus, nullptr);
    for (std::string& entry : copy.environment)
        if (bus != nullptr && entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0)
            entry = std::string("DBUS_SESSION_BUS_ADDRESS=") + bus;
    return copy;
}

std::string OneNoteMidi()
{
    // The char() casts keep values above 127 from being narrowing errors in a braced list.
    const std::string track = {0, char(0xC0), 0, 0, char(0x90), 69, 100, char(0x83), char(0x60), char(0x80), 69, 0,
        0, char(0xFF), 0x2F, 0};
    // The track's length fills only the last length byte, so the track must stay under 256 bytes.
    std::string smf = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, char(0xE0), 'M', 'T', 'r', 'k', 0, 0, 0,
        static_cast<char>(track.size())};
    return smf + track;
}

void MakeSpeech(const std::filesystem::path& file)
{
    // Renders the sentence to a WAV file with espeak-ng at 140 words a minute.
    RunOrFail({"espeak-ng", "-s", "140", "-w", file.string(),
        "Please remember to bring the blue folder to the meeting tomorrow morning."});
}

// Sets DBUS_SESSION_BUS_ADDRESS through bus_ to a unix path inside the folder, writes the given
// ini there, and loads settings and English text from it. SettingsPath must be set before
// LoadSettings runs.
LoadedSettings::LoadedSettings(const TempFolder& folder, const std::string& ini)
    : bus_("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder / "no-bus").string()).c_str())
{
    const std::filesystem::path file = folder / "Larkspindle.ini";
    WriteFileBytes(file, ini);
    SettingsPath = file.wstring();
    LoadSettings();
    RegisterTranslations();
    SetLanguage("en");
}

double ActivePosition()
{
    // Returns -1 when no tempo processor is active, so callers can tell "no position" from
    // position 0.
    TempoProcessor* processor = CurrentTempoProcessor();
    return processor != nullptr && processor->IsActive() ? processor->GetPositionSeconds() : -1;
}

std::vector<float> DiskOutput::PlayToEnd(std::uint32_t stream, double limitSeconds)
{
    // Waits for the stream to report stopped, then for the audio output to write its tail, and
    // shuts the engine down before returning the samples.
    const auto limit = std::chrono::milliseconds(static_cast<long>(limitSeconds * 1000));
    EXPECT_TRUE(WaitUntil([stream] { return BASS_ChannelIsActive(stream) == BASS_ACTIVE_STOPPED; }, limit))
        << "the stream did not end in time";
    EXPECT_TRUE(audio_.WaitForTail()) << "SDL wrote no more";
    ShutdownAudioEngine();
    return audio_.Samples();
}

std::vector<float> CapturedLeft(const std::filesystem::path& file)
{
    // A missing file reads as no samples. Each 8-byte step holds one frame of two floats, and only
    // the first float is copied, so a trailing partial frame is dropped.
    const std::string bytes = std::filesystem::exists(file) ? ReadFileBytes(file) : std::string();
    std::vector<float> left(bytes.size() / 8);
    for (size_t i = 0; i < left.size(); ++i)
        std::memcpy(&left[i], bytes.data() + 8 * i, sizeof(float));
    return left;
}

std::vector<float> WithoutGaps(const std::vector<float>& mono)
{
    // Quiet runs of up to OutputRate/100 samples (441, 10 ms) are kept and longer ones are cut
    // out. The loop goes once past the end so a trailing quiet run is judged by the same rule.
    const auto longestQuiet = static_cast<std::size_t>(OutputRate / 100);
    std::vector<float> kept;
    std::size_t quietFrom = 0;
    for (std::size_t i = 0; i <= mono.size(); ++i) {
        if (i < mono.size() && std::fabs(mono[i]) <= Silence)
            continue;
        // i - quietFrom is the length of the quiet run just ended; right after a loud sample it is
        // 0 and nothing is inserted.
        if (i - quietFrom <= longestQuiet)
            kept.insert(kept.end(), mono.begin() + static_cast<std::ptrdiff_t>(quietFrom),
                mono.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < mono.size())
            kept.push_back(mono[i]);
        quietFrom = i + 1;
    }
    return kept;
}

namespace {

Sound MeasureMono(const std::vector<float>& left, double rate)
{
    // first starts past the end and last at 0, so no loud sample, or only one, gives first >= last
    // and an empty Sound.
    std::size_t first = left.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (std::fabs(left[i]) > Silence) {
            first = std::min(first, i);
            last = i;
        }
    }
    Sound sound;
    if (first >= last)
        return sound;
    sound.seconds = (last - first) / rate;
    // Ten percent of the span is trimmed from each end, so edges where the level is rising or
    // falling do not weigh on the RMS or the frequency.
    const std::size_t margin = (last - first) / 10;
    const std::size_t from = first + margin;
    const std::size_t to = last - margin;
    double power = 0;
    std::size_t crossings = 0;
    std::size_t firstCrossing = 0;
    std::size_t lastCrossing = 0;
    for (std::size_t i = from; i < to; ++i) {
        power += double(left[i]) * left[i];
        // Counts upward zero crossings, and the frequency uses only the whole cycles between the
        // first and last crossing. At 44100 Hz, 441 crossings spanning 44000 samples give 440 ×
        // 44100 / 44000 ≈ 441 Hz.
        if (left[i - 1] < 0 && left[i] >= 0) {
            if (crossings++ == 0)
                firstCrossing = i;
            lastCrossing = i;
        }
    }
    sound.rms = std::sqrt(power / double(to - from));
    if (crossings > 1)
        sound.frequency = (crossings - 1) * rate / double(lastCrossing - firstCrossing);
    return sound;
}

} // namespace

Sound Measure(const std::vector<float>& stereo)
{
    // Left channel at the output rate with quiet gaps over 10 ms removed, so a dropout does not
    // lengthen the measured span.
    return MeasureMono(WithoutGaps(FirstChannel(stereo, 2)), OutputRate);
}

Sound MeasureAt(const std::vector<float>& interleaved, int channels, double rate)
{
    // No gap removal here, so silences inside the span count toward its length.
    return MeasureMono(FirstChannel(interleaved, channels), rate);
}

// Over frames of 2048 samples with a Hann window, the spectra's power summed.
double SpectralCentroid(const std::vector<float>& interleaved, int channels, double rate)
{
    constexpr int Size = 2048;
    const std::vector<float> left = FirstChannel(interleaved, channels);
    kiss_fftr_cfg fft = kiss_fftr_alloc(Size, 0, nullptr, nullptr);
    std::vector<float> frame(Size);
    std::vector<kiss_fft_cpx> spectrum(Size / 2 + 1);
    double weighted = 0;
    double total = 0;
    // Frames advance by half their length, so each inner sample is windowed twice; samples after
    // the last full frame are not used.
    for (std::size_t start = 0; start + Size <= left.size(); start += Size / 2) {
        for (int i = 0; i < Size; ++i)
            frame[i] = left[start + i] * static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / Size));
        kiss_fftr(fft, frame.data(), spectrum.data());
        // Bin 0 is skipped. Bin k sits at k × rate / Size, so at 44100 Hz bin 1 is about 21.5 Hz.
        for (int k = 1; k <= Size / 2; ++k) {
            const double power = double(spectrum[k].r) * spectrum[k].r + double(spectrum[k].i) * spectrum[k].i;
            weighted += power * k * rate / Size;
            total += power;
        }
    }
    kiss_fftr_free(fft);
    // Power-weighted mean frequency; input shorter than one frame gives 0.
    return total > 0 ? weighted / total : 0;
}

std::vector<float> ReadSamples(const std::filesystem::path& file)
{
    // Converts the file with sox to raw 32-bit floats in a file beside the source, then reads
    // those back.
    const std::filesystem::path raw = file.string() + ".f32";
    RunOrFail({"sox", file.string(), "-t", "f32", raw.string()});
    return ReadFloatFile(raw);
}

// Adds the serial under the lock and wakes any FinishNext waiting for one.
void QueuedUrlOpens::Add(int serial)
{
    {
        std::lock_guard guard(lock_);
        serials_.push_back(serial);
    }
    added_.notify_all();
}

bool QueuedUrlOpens::FinishNext()
{
    std::unique_lock lock(lock_);
    // Waits up to 30 s for a serial; on timeout it returns false without finishing anything.
    if (!added_.wait_for(lock, std::chrono::seconds(30), [this] { return !serials_.empty(); }))
        return false;
    const int serial = serials_.front();
    serials_.pop_front();
    // The lock is released before FinishUrlOpen, so a call back into Add from within it cannot
    // block on the held lock.
    lock.unlock();
    FinishUrlOpen(serial);
    return true;
}

size_t QueuedUrlOpens::Count()
{
    std::lock_guard guard(lock_);
    return serials_.size();
}

BoxRecorder::BoxRecorder()
{
    WindowPort port;
    // Only UrlOpened notices are kept, as serials for FinishNext; other messages are dropped.
    port.queueMessage = [this](WindowMessage message, int value, long) {
        if (message == WindowMessage::UrlOpened)
            urlOpens.Add(value);
    };
    // Each box is recorded with its text and icon and answered OK without being shown.
    port.showMessageBox = [this](const std::wstring& text, const std::wstring&, MessageBoxIcon icon, MessageBoxButtons) {
        boxes.push_back({text, icon});
        return MessageBoxAnswer::Ok;
    };
    InstallWindowPort(std::move(port));
}

BoxRecorder::~BoxRecorder()
{
    RemoveWindowPort();
}

std::optional<bool> BoxRecorder::OpenUrl(const std::wstring& url)
{
    // ended stays empty unless the completion callback ran. If the open is left pending, its
    // queued serial is finished here, after waiting up to 30 s for it.
    std::optional<bool> ended;
    if (OpenMediaUrl(url, [&ended](bool opened) { ended = opened; }) && IsUrlOpenPending())
        urlOpens.FinishNext();
    return ended;
}

HttpServer::HttpServer(std::string status, std::string contentType, std::string body, bool withLength)
    : status_(std::move(status)), contentType_(std::move(contentType)), body_(std::move(body)), withLength_(withLength)
{
    listener_ = OpenLoopbackListener(port_);
    // The listener is opened before the thread starts, so Serve never polls a socket that is not
    // yet set.
    thread_ = std::thread([this] { Serve(); });
}

HttpServer::~HttpServer()
{
    // stop_ ends Serve's loop within one 50 ms poll and cuts short a response being sent. The
    // listener is closed only after the thread has joined.
    stop_ = true;
    thread_.join();
    close(listener_);
}

std::string HttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// One connection at a time is enough: the player opens one.
void HttpServer::Serve()
{
    while (!stop_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The 50 ms poll keeps the loop checking stop_; timeouts and errors just go round again.
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0)
            continue;
        ++connections_;
        Answer(connection);
        close(connection);
    }
}

void HttpServer::Answer(int connection)
{
    std::string request;
    char buffer[2048];
    // Reads until the blank line that ends the request headers, and any body is not read. Two
    // seconds without data, or a closed socket, gives up without answering.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd readable{connection, POLLIN, 0};
        if (poll(&readable, 1, 2000) <= 0)
            return;
        const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    // HTTP/1.0 with Connection: close, so without Content-Length the body ends when the connection
    // is closed.
    std::string response = "HTTP/1.0 " + status_ + "\r\nContent-Type: " + contentType_ + "\r\n";
    if (withLength_)
        response += "Content-Length: " + std::to_string(body_.size()) + "\r\n";
    response += "Connection: close\r\n\r\n" + body_;
    for (std::size_t sent = 0; sent < response.size() && !stop_;) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE,
        // and partial sends resume where they stopped.
        const ssize_t n = send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace playbacktest
