// Playing through the outputs: device 0 ("No sound") on its clock, and SDL's disk driver, whose
// file is measured. Devices, set-up and handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "platform/audio/AudioLibrary.h"
#include "tests/platform/AudioTestSupport.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

using namespace audiotest;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t PlayFlags = BASS_UNICODE | BASS_SAMPLE_FLOAT;

struct EndCounter {
    std::mutex lock;
    std::condition_variable changed;
    std::atomic<int> count{0};

    static void Sync(std::uint32_t, std::uint32_t, std::uint32_t, void* user)
    {
        auto* self = static_cast<EndCounter*>(user);
        std::lock_guard guard(self->lock);
        ++self->count;
        self->changed.notify_all();
    }

    bool WaitFor(int wanted, std::chrono::seconds limit)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, limit, [&] { return count >= wanted; });
    }
};

// END comes when no more than half a second is left to hear, so that the next item can start in
// time; the channel plays to its last sample and stops then.
TEST(AudioPlayback, PlaysOnTheSilentDeviceToTheLastSampleWithOneEndShortlyBefore)
{
    TempFolder folder;
    QuietDevice device;
    MakeTone(folder / "half.wav", 440, 0.5);
    std::uint32_t stream = OpenFile(folder / "half.wav", PlayFlags);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    EndCounter ends;
    ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, EndCounter::Sync, &ends), 0u);
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    ASSERT_TRUE(ends.WaitFor(1, 10s));
    ASSERT_TRUE(WaitUntilStopped(stream));
    // The output runs in real time, so the item cannot be over before it was heard.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 450ms);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), BASS_ChannelGetLength(stream, BASS_POS_BYTE));
}

TEST(AudioPlayback, PauseKeepsThePositionAndASeekWhilePausedPlaysOnFromThere)
{
    TempFolder folder;
    QuietDevice device;
    MakeTone(folder / "three.flac", 440, 3.0);
    std::uint32_t stream = OpenFile(folder / "three.flac", PlayFlags);
    ASSERT_NE(stream, 0u);
    EndCounter ends;
    BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, EndCounter::Sync, &ends);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(BASS_ChannelPause(stream));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PAUSED);
    std::uint64_t paused = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), paused);
    EXPECT_LT(BASS_ChannelBytes2Seconds(stream, paused), 2.0);

    std::uint64_t target = BASS_ChannelSeconds2Bytes(stream, 2.6);
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, target, BASS_POS_BYTE | BASS_POS_FLUSH));
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), target);
    auto resumed = std::chrono::steady_clock::now();
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    ASSERT_TRUE(ends.WaitFor(1, 10s));
    ASSERT_TRUE(WaitUntilStopped(stream));
    EXPECT_GE(std::chrono::steady_clock::now() - resumed, 350ms);
    EXPECT_LT(std::chrono::steady_clock::now() - resumed, 2500ms);

    // Playing an ended stream starts it again.
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    EXPECT_LT(BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetPosition(stream, BASS_POS_BYTE)), 1.0);
}

TEST(AudioPlayback, TheDiskOutputHoldsTheToneResampledAtTheRateAndVolumeSet)
{
    TempFolder folder;
    const DiskAudio output(folder);
    MakeTone(folder / "tone.wav", 441, 1.0, 48000, 0.5);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    std::uint32_t stream = OpenFile(folder / "tone.wav", PlayFlags);
    ASSERT_NE(stream, 0u);
    // Twice the rate: half the length, twice the frequency; volume 0.5 on the linear scale.
    ASSERT_TRUE(BASS_ChannelSetAttribute(stream, BASS_ATTRIB_FREQ, 96000));
    ASSERT_TRUE(BASS_ChannelSetAttribute(stream, BASS_ATTRIB_VOL, 0.5f));
    EndCounter ends;
    BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, EndCounter::Sync, &ends);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    ASSERT_TRUE(ends.WaitFor(1, 10s));
    // Freed at its END, as a player closes an item, the stream still plays what it buffered.
    ASSERT_TRUE(BASS_StreamFree(stream));
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<float> written = output.Samples();
        std::size_t loud = 0;
        for (std::size_t i = 0; i < written.size(); ++i)
            if (std::fabs(written[i]) > 0.01f)
                loud = i;
        return loud > 0 && written.size() - loud > 2 * 44100 / 10;
    }, 10s));
    BASS_Free();

    const std::vector<float> samples = output.Samples();
    std::vector<float> left = ChannelOf(samples, 2, 0);
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (std::fabs(left[i]) > 0.01f) {
            if (first == 0)
                first = i;
            last = i;
        }
    }
    ASSERT_GT(last, first);
    EXPECT_NEAR((last - first) / 44100.0, 0.5, 0.01);
    std::vector<float> tone(left.begin() + first + 2000, left.begin() + last - 2000);
    EXPECT_NEAR(ZeroCrossingFrequency(tone, 44100), 882, 2);
    EXPECT_NEAR(Rms(tone), 0.25 / std::sqrt(2.0), 0.01);
    for (float s : samples)
        ASSERT_LE(std::fabs(s), 1.0f);
}

// At normal speed, volume 1 and no effects, a file at the device's rate plays through its tempo
// stream bit for bit as it decodes.
TEST(AudioPlayback, AtNormalSpeedTheDiskOutputIsTheDecodedFileBitForBit)
{
    TempFolder folder;
    const DiskAudio output(folder);
    MakeSweep(folder / "sweep.flac", 1.0);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    const std::vector<float> decoded = DecodeAll(OpenFile(folder / "sweep.flac"));
    std::uint32_t stream = BASS_FX_TempoCreate(OpenFile(folder / "sweep.flac"), BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    // A long buffer, so that a busy machine does not starve the disk output.
    ASSERT_TRUE(BASS_ChannelSetAttribute(stream, BASS_ATTRIB_BUFFER, 2));
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    ASSERT_TRUE(WaitUntilStopped(stream));
    ASSERT_TRUE(output.WaitForTail());
    BASS_Free();

    const std::vector<float> samples = output.Samples();
    auto sounding = [](const std::vector<float>& v) {
        return std::find_if(v.begin(), v.end(), [](float s) { return s != 0.0f; });
    };
    auto heard = sounding(samples);
    auto expected = sounding(decoded);
    ASSERT_NE(expected, decoded.end());
    ASSERT_GE(samples.end() - heard, decoded.end() - expected);
    EXPECT_TRUE(std::equal(expected, decoded.end(), heard));
}

// The output starts at set-up, yet the sound server is given nothing before there is something to
// hear, so the first sound is not queued behind the silence of the wait (at most the one block
// SDL may write before the output is unpaused).
TEST(AudioPlayback, TheFirstSoundAfterSetUpIsNotQueuedBehindSilence)
{
    TempFolder folder;
    const DiskAudio output(folder);
    MakeSweep(folder / "sweep.flac", 1.0);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    const std::vector<float> decoded = DecodeAll(OpenFile(folder / "sweep.flac"));
    std::this_thread::sleep_for(600ms);
    std::uint32_t stream = OpenFile(folder / "sweep.flac", PlayFlags);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false)) << BASS_ErrorGetCode();
    ASSERT_TRUE(WaitUntilStopped(stream));
    ASSERT_TRUE(output.WaitForTail());
    BASS_Free();

    const std::vector<float> samples = output.Samples();
    auto firstSound = [](const std::vector<float>& v) {
        return std::find_if(v.begin(), v.end(), [](float s) { return s != 0.0f; }) - v.begin();
    };
    ASSERT_LT(firstSound(decoded), static_cast<std::ptrdiff_t>(decoded.size()));
    EXPECT_LE(firstSound(samples) - firstSound(decoded), 4096 * 2) << "silent frames ahead: " << firstSound(samples) / 2;
}

// Whatever the caller left open, the process ends cleanly: the layer frees what is left at exit,
// a tempo stream before the stream it owns, and stops its threads.
TEST(AudioPlayback, StreamsLeftOpenAtExitEndTheProcessCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempFolder folder;
    MakeTone(folder / "tone.flac", 441, 2.0);
    EXPECT_EXIT(
        {
            BASS_Init(0, 44100, 0, nullptr, nullptr);
            std::uint32_t tempo = BASS_FX_TempoCreate(OpenFile(folder / "tone.flac"), BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE);
            BASS_ChannelPlay(tempo, false);
            std::this_thread::sleep_for(200ms);
            std::filesystem::remove_all(folder.Path()); // the child's own; its destructor never runs
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(AudioPlayback, DevicesAreListedFromNoSoundAndTheDefault)
{
    BASS_DEVICEINFO info{};
    ASSERT_TRUE(BASS_GetDeviceInfo(0, &info));
    EXPECT_STREQ(info.name, "No sound");
    EXPECT_TRUE(info.flags & BASS_DEVICE_ENABLED);
    ASSERT_TRUE(BASS_GetDeviceInfo(1, &info));
    EXPECT_EQ(info.flags, BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT);
    std::uint32_t count = 1;
    while (BASS_GetDeviceInfo(count + 1, &info)) {
        EXPECT_TRUE(info.flags & BASS_DEVICE_ENABLED);
        EXPECT_FALSE(info.flags & BASS_DEVICE_DEFAULT);
        ++count;
    }
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    EXPECT_FALSE(BASS_Init(static_cast<int>(count) + 1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
}

TEST(AudioPlayback, HandlesAreNeverReusedAcrossFreeAndInit)
{
    TempFolder folder;
    MakeTone(folder / "a.wav", 440, 0.2);
    std::set<std::uint32_t> seen;
    std::uint32_t before = 0;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
        EXPECT_FALSE(BASS_Init(0, 44100, 0, nullptr, nullptr));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
        for (int i = 0; i < 3; ++i) {
            std::uint32_t stream = OpenFile(folder / "a.wav");
            ASSERT_NE(stream, 0u);
            EXPECT_TRUE(seen.insert(stream).second);
            before = stream;
        }
        ASSERT_TRUE(BASS_Free());
        // Free takes every stream with it.
        BASS_CHANNELINFO info{};
        EXPECT_FALSE(BASS_ChannelGetInfo(before, &info));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    }
    EXPECT_FALSE(BASS_Free());
    EXPECT_EQ(OpenFile(folder / "a.wav"), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
}

TEST(AudioPlayback, PluginsLoadByNameWhenThisBuildDecodesTheirFormats)
{
    const struct {
        const wchar_t* path;
        bool loads;
    } cases[] = {
        {L"C:\\Program\\lib\\bassflac.dll", true}, {L"/opt/x/bassopus.dll", true}, {L"bass_aac.dll", true},
        {L"BASSMIDI.DLL", true}, {L"bassmix.dll", true}, {L"basshls.dll", true},
        {L"basscd.dll", false}, {L"bassunknown.dll", false},
    };
    for (const auto& c : cases) {
        std::uint32_t plugin = BASS_PluginLoad(c.path, BASS_UNICODE);
        EXPECT_EQ(plugin != 0, c.loads) << c.path;
    }
    EXPECT_EQ(BASS_PluginLoad(L"bassflac.dll", BASS_UNICODE), BASS_PluginLoad("libbassflac.so", 0));
}

} // namespace
