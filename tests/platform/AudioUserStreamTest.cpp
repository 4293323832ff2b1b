// Resetting a playing user stream: what it buffered for playback goes, and its procedure fills
// from there, handed over as a decoded stream's seek is. Measured in SDL's disk output: the
// procedure gives a constant level, positive before the reset and negative after it, so every
// sample heard tells which side of the reset it came from.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/audio/AudioLibrary.h"
#include "tests/platform/AudioTestSupport.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

using namespace audiotest;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t StreamRate = 44100;
constexpr float Before = 0.25f;
constexpr float After = -0.25f;

struct LevelSource {
    std::atomic<float> level{Before};
    std::atomic<std::uint64_t> framesBefore{0}; // given while the level was Before

    static std::uint32_t Proc(std::uint32_t, void* buffer, std::uint32_t length, void* user)
    {
        auto* self = static_cast<LevelSource*>(user);
        const float level = self->level;
        auto* out = static_cast<float*>(buffer);
        const std::size_t samples = length / sizeof(float);
        std::fill(out, out + samples, level);
        if (level == Before)
            self->framesBefore += samples / 2;
        return length;
    }
};

TEST(AudioUserStream, ResettingThePositionDropsWhatIsBufferedAndHandsOverWithoutAGap)
{
    TempFolder folder;
    const DiskAudio output(folder);
    ASSERT_TRUE(BASS_Init(-1, StreamRate, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    LevelSource source;
    std::uint32_t stream = BASS_StreamCreate(StreamRate, 2, BASS_SAMPLE_FLOAT, LevelSource::Proc, &source);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    ASSERT_TRUE(BASS_ChannelSetAttribute(stream, BASS_ATTRIB_BUFFER, 2.0f));
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    // The buffer is full and some of it heard: the procedure is two seconds ahead of the ear.
    ASSERT_TRUE(WaitUntil([&] { return source.framesBefore > StreamRate * 5 / 2; }, 10s));

    // Only the start can be set.
    EXPECT_FALSE(BASS_ChannelSetPosition(stream, 4096, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    source.level = After;
    const std::uint64_t given = source.framesBefore;
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, 0, BASS_POS_BYTE)) << BASS_ErrorGetCode();
    EXPECT_LT(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), std::uint64_t{StreamRate} * 8);
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(BASS_ChannelStop(stream));
    ASSERT_TRUE(output.WaitForTail());
    BASS_Free();

    const std::vector<float> left = ChannelOf(output.Samples(), 2, 0);
    std::size_t heardBefore = 0;
    std::size_t firstAfter = left.size();
    std::size_t lastBefore = 0;
    std::size_t beforeAfterAfter = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i] > 0.1f) {
            ++heardBefore;
            lastBefore = i;
            beforeAfterAfter += i > firstAfter;
        } else if (left[i] < -0.1f) {
            firstAfter = std::min(firstAfter, i);
        }
    }
    ASSERT_LT(firstAfter, left.size()) << "nothing from after the reset was heard";
    EXPECT_EQ(beforeAfterAfter, 0u);
    // Most of the two seconds buffered at the reset went unheard: the hand-over waits for no
    // more than a tenth of a second of new audio, plus an update period on a busy machine.
    EXPECT_GT(given - heardBefore, StreamRate);
    EXPECT_LE(firstAfter - lastBefore, StreamRate / 100);
}

} // namespace
