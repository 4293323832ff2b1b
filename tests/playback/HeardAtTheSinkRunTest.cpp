// The real program started with a file, its sound recorded at the null sink of a private
// PulseAudio server as a listener's sound card would get it: how loud a General MIDI passage is,
// and whether the first file after start is heard through the convolution reverb from its start.
#include <gtest/gtest.h>

#include "tests/support/AudioSignals.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/PulseCapture.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr double Rate = PulseCapture::Rate;

// The first frame either side of which is louder than threshold; the size when none is.
std::size_t FirstLoudFrame(const std::vector<float>& stereo, float threshold)
{
    for (std::size_t frame = 0; frame < stereo.size() / 2; ++frame) {
        if (std::fabs(stereo[2 * frame]) > threshold || std::fabs(stereo[2 * frame + 1]) > threshold)
            return frame;
    }
    return stereo.size() / 2;
}

std::vector<float> Left(const std::vector<float>& stereo)
{
    std::vector<float> left(stereo.size() / 2);
    for (std::size_t frame = 0; frame < left.size(); ++frame)
        left[frame] = stereo[2 * frame];
    return left;
}

std::size_t Frames(double seconds)
{
    return static_cast<std::size_t>(seconds * Rate);
}

// Variable-length quantity of a MIDI file.
std::string Delta(unsigned ticks)
{
    std::string bytes(1, static_cast<char>(ticks & 0x7F));
    while ((ticks >>= 7) != 0)
        bytes.insert(bytes.begin(), static_cast<char>(0x80 | (ticks & 0x7F)));
    return bytes;
}

// One chord of C major at velocity 120, as a loud passage of a General MIDI file sounds: piano,
// fingered bass and brass section, with a kick, a snare and a crash cymbal, held 1.5 s (480 ticks
// a quarter note at the default 120 beats a minute).
std::string LoudChordMidi()
{
    const struct {
        int channel, program;
        std::vector<int> notes;
    } parts[] = {{0, 0, {48, 60, 64, 67}}, {1, 33, {36}}, {2, 61, {60, 64, 67}}, {9, -1, {36, 38, 49}}};
    std::string track;
    for (const auto& part : parts) {
        if (part.program >= 0)
            track += Delta(0) + static_cast<char>(0xC0 | part.channel) + static_cast<char>(part.program);
        for (int note : part.notes)
            track += Delta(0) + static_cast<char>(0x90 | part.channel) + static_cast<char>(note) + static_cast<char>(120);
    }
    unsigned delta = 1440;
    for (const auto& part : parts) {
        for (int note : part.notes) {
            track += Delta(delta) + static_cast<char>(0x80 | part.channel) + static_cast<char>(note) + '\0';
            delta = 0;
        }
    }
    track += Delta(0) + "\xFF\x2F" + '\0';
    const auto size = static_cast<std::uint32_t>(track.size());
    const std::string header = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, static_cast<char>(0xE0), 'M', 'T',
        'r', 'k', static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
        static_cast<char>(size)};
    return header + track;
}

class HeardAtTheSink : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pulse_.StartError(), "");
        fs::create_directories(folder_ / "app");
        fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", folder_ / "app" / "larkspindle");
    }

    // Starts the program with the file and the settings, records until the sink has had
    // `seconds` from the first sound on, closes the window and gives the recording.
    std::vector<float> Play(const fs::path& file, const std::string& settings, double seconds)
    {
        WriteFileBytes(folder_ / "app" / "Larkspindle.ini", "[Playback]\nCheckForUpdates=0\n" + settings);
        EXPECT_EQ(pulse_.StartRecording(), "");
        std::vector<std::string> environment = PrivateSession(folder_.Path());
        environment.push_back("SDL_AUDIODRIVER=pulseaudio");
        ProgramProcess program({(folder_ / "app" / "larkspindle").string(), file.string()}, folder_ / "output.txt",
            environment);
        const auto heardEnough = [&] {
            const std::vector<float> so = pulse_.RecordedSoFar();
            const std::size_t first = FirstLoudFrame(so, 0.01f);
            return first < so.size() / 2 && so.size() / 2 - first >= Frames(seconds);
        };
        EXPECT_TRUE(WaitUntil(heardEnough, 60s)) << "the program played too little:\n" << program.Output();
        EXPECT_EQ(program.CloseWindowAndWait(30s), 0) << program.Output();
        return pulse_.StopRecording();
    }

    TempFolder folder_;
    PulseCapture pulse_;
};

// FluidSynth's own gain left velocity 120 some 20 dB below other music; the loud chord comes near
// ordinary music's level without reaching full scale.
TEST_F(HeardAtTheSink, ALoudMidiChordPeaksNearTheLevelOfOrdinaryMusic)
{
    WriteFileBytes(folder_ / "chord.mid", LoudChordMidi());
    const std::vector<float> heard = Play(folder_ / "chord.mid", "[MIDI]\nSoundFont=/usr/share/sounds/sf2/TimGM6mb.sf2\n", 2.5);
    const double peak = signals::PeakDb(heard);
    EXPECT_GE(peak, -6.0);
    EXPECT_LE(peak, -3.0);
}

// A response whose only tap lies at 0.5 s: the tone that opens the first file after start is
// heard again half a second later (one 1024-frame partition later still), as loud as its dry
// part at a mix of 50 per cent, with silence between.
TEST_F(HeardAtTheSink, TheToneOpeningTheFirstFileIsHeardWithItsConvolutionEcho)
{
    std::vector<float> response(Frames(0.6), 0.0f);
    response[Frames(0.5)] = 1.0f;
    signals::WriteFloatWav(folder_ / "tap.wav", response, 1, static_cast<int>(Rate));
    RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", (folder_ / "tone.wav").string(), "synth", "0.1", "sine", "1000",
        "vol", "0.5", "pad", "0", "1.4"});

    const std::vector<float> heard = Play(folder_ / "tone.wav",
        "[DSPEffects]\nConvolution=1\nConvolutionIR=" + (folder_ / "tap.wav").string() + "\n", 1.5);
    const std::size_t onset = FirstLoudFrame(heard, 0.05f);
    const std::vector<float> left = Left(heard);
    ASSERT_LT(onset + Frames(0.7), left.size());
    const std::size_t latency = 1024;
    const double tone = signals::RmsDb(signals::Slice(left, onset + Frames(0.01), onset + Frames(0.09)));
    const double between = signals::RmsDb(signals::Slice(left, onset + Frames(0.15), onset + Frames(0.45)));
    const double echo = signals::RmsDb(
        signals::Slice(left, onset + Frames(0.51) + latency, onset + Frames(0.59) + latency));
    EXPECT_NEAR(echo, tone, 3.0) << "the echo of the tone";
    EXPECT_LT(between, tone - 30) << "silence between the tone and its echo";
}

} // namespace
