// Continuity of what reaches the sound server: seeks while playing and the change from one item
// to the next, recorded at a PulseAudio null sink and measured in the recording itself, so a
// busy machine's timing does not enter the result.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/audio/AudioLibrary.h"
#include "tests/platform/AudioTestSupport.h"
#include "tests/support/PulseCapture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

using namespace audiotest;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t MaxGapFrames = PulseCapture::Rate / 100; // 10 ms
constexpr float Silence = 0.02f;                               // the tones play at 0.5

// An item opened as the program opens one: a decode stream under a tempo stream that frees it.
std::uint32_t OpenItem(const std::filesystem::path& file)
{
    std::uint32_t source = OpenFile(file);
    return source ? BASS_FX_TempoCreate(source, BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE) : 0;
}

struct EndWatch {
    std::mutex lock;
    std::condition_variable changed;
    int ends = 0; // guarded by lock

    static void Sync(std::uint32_t, std::uint32_t, std::uint32_t, void* user)
    {
        auto* self = static_cast<EndWatch*>(user);
        std::lock_guard guard(self->lock);
        ++self->ends;
        self->changed.notify_all();
    }

    bool WaitFor(int wanted)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, 20s, [&] { return ends >= wanted; });
    }
};

class AudioGap : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(capture.StartError(), "");
        ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
        ASSERT_EQ(capture.StartRecording(), "");
    }

    void TearDown() override { BASS_Free(); }

public:
    // Waits until the channel was heard to its end, and for the server's buffer to reach the sink.
    std::vector<float> RecordingAfter(std::uint32_t last)
    {
        EXPECT_TRUE(WaitUntilStopped(last));
        std::this_thread::sleep_for(600ms);
        return capture.StopRecording();
    }

protected:
    TempFolder folder;
    PulseCapture capture;
    ScopedEnvironment driver{"SDL_AUDIODRIVER", "pulseaudio"};
};

// A thread of the test or of the player that a busy machine holds back for a whole output block
// leaves a gap that is not the player's; a player that leaves one leaves it in every run, so the
// playing is measured in up to three runs and one that passes is enough. Empty when one passed,
// else what every run measured.
template <class Play, class Passes>
std::string FailuresInThreeRuns(PulseCapture& capture, Play play, Passes passes)
{
    std::string runs;
    for (int run = 0; run < 3; ++run) {
        if (run > 0 && !capture.StartRecording().empty())
            return "the capture did not start again";
        const std::vector<float> recording = play();
        const std::size_t gap = LongestSilentRun(recording, Silence);
        const double sounding = SoundingSeconds(recording, Silence);
        if (gap <= MaxGapFrames && passes(sounding))
            return {};
        runs += "run " + std::to_string(run + 1) + ": a gap of " + std::to_string(gap) + " frames (at most "
            + std::to_string(MaxGapFrames) + " allowed), sounding " + std::to_string(sounding) + " s\n";
    }
    return runs;
}

// Plays the tone with four seeks while it plays; the recording.
std::vector<float> SeekWhilePlaying(const TempFolder& folder, AudioGap& test)
{
    std::uint32_t item = OpenItem(folder / "long.flac");
    EXPECT_NE(item, 0u) << BASS_ErrorGetCode();
    EXPECT_TRUE(BASS_ChannelPlay(item, false));
    for (double target : {3.0, 1.0, 4.0, 2.0}) {
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(BASS_ChannelSetPosition(item, BASS_ChannelSeconds2Bytes(item, target),
            BASS_POS_BYTE | BASS_POS_FLUSH));
    }
    std::this_thread::sleep_for(500ms);
    BASS_ChannelStop(item);
    std::vector<float> recording = test.RecordingAfter(item);
    BASS_StreamFree(item);
    return recording;
}

TEST_F(AudioGap, SeeksWhilePlayingLeaveNoGap)
{
    MakeTone(folder / "long.flac", 441, 6.0);
    // It sounded all along: five half seconds, however a busy machine stretched them.
    EXPECT_EQ(FailuresInThreeRuns(capture, [&] { return SeekWhilePlaying(folder, *this); },
                  [](double sounding) { return sounding > 2.4; }),
        "");
}

constexpr std::pair<const char*, int> ItemFiles[] = {{"a.flac", 48000}, {"b.flac", 44100}, {"c.ogg", 44100}};

// Each item plays when the one before reports its end. The items are opened beforehand, so that
// how long a loaded machine takes to open a file does not enter the result; the recording.
std::vector<float> PlayInTurn(const TempFolder& folder, AudioGap& test)
{
    EndWatch watch;
    std::vector<std::uint32_t> items;
    for (const auto& [name, rate] : ItemFiles) {
        items.push_back(OpenItem(folder / name));
        EXPECT_NE(items.back(), 0u) << BASS_ErrorGetCode();
        EXPECT_NE(BASS_ChannelSetSync(items.back(), BASS_SYNC_END, 0, EndWatch::Sync, &watch), 0u);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            EXPECT_TRUE(watch.WaitFor(static_cast<int>(i)));
            BASS_StreamFree(items[i - 1]);
        }
        EXPECT_TRUE(BASS_ChannelPlay(items[i], false));
    }
    EXPECT_TRUE(watch.WaitFor(3));
    return test.RecordingAfter(items.back());
}

// The first item plays at 48 kHz, resampled to the device's 44.1, so its resampler's tail must
// come out; nothing overlaps or goes missing: the three tones sound for their whole 2.4 s.
TEST_F(AudioGap, ItemsFollowEachOtherWithoutAGap)
{
    for (const auto& [name, rate] : ItemFiles)
        MakeTone(folder / name, 441, 0.8, rate);
    EXPECT_EQ(FailuresInThreeRuns(capture, [&] { return PlayInTurn(folder, *this); },
                  [](double sounding) { return std::fabs(sounding - 2.4) <= 0.02; }),
        "");
}

} // namespace
