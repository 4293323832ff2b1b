// MIDI files whose wrapping or timing lies: RMID chunk sizes that run past the file, and tempo
// events of zero microseconds per quarter note.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/audio/AudioLibrary.h"
#include "tests/platform/AudioTestSupport.h"
#include "tests/support/TempFolder.h"

using namespace audiotest;

namespace {

class AudioMidiFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(SoundFontPath)) << "timgm6mb-soundfont is missing";
        font = BASS_MIDI_FontInit(SoundFontPath, 0);
        ASSERT_NE(font, 0u);
        BASS_MIDI_FONT entry{font, -1, 0};
        ASSERT_TRUE(BASS_MIDI_StreamSetFonts(0, &entry, 1));
    }

    void TearDown() override { BASS_MIDI_FontFree(font); }

    // Length, what decodes, and what a seek to 1 s leaves, all in seconds; the level of the
    // second half tells the notes still sound there.
    void ExpectPlaysTwoSeconds(const std::filesystem::path& file)
    {
        std::uint32_t stream = OpenFile(file);
        ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
        EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetLength(stream, BASS_POS_BYTE)), 2.0, 0.01);
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
        EXPECT_NEAR(DecodeAll(stream).size() / 2.0 / info.freq, 2.0, 0.01);
        ASSERT_TRUE(BASS_ChannelSetPosition(stream, BASS_ChannelSeconds2Bytes(stream, 1.0), BASS_POS_BYTE));
        EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetPosition(stream, BASS_POS_BYTE)), 1.0, 0.01);
        std::vector<float> rest = DecodeAll(stream);
        EXPECT_NEAR(rest.size() / 2.0 / info.freq, 1.0, 0.01);
        EXPECT_GT(Rms(ChannelOf(rest, 2, 0)), 0.005);
        BASS_StreamFree(stream);
    }

    TempFolder folder;
    QuietDevice device;
    std::uint32_t font = 0;
};

TEST_F(AudioMidiFile, ARiffChunkSizeThatWrapsEndsTheWalk)
{
    // "RIFF", its size, "RMID", then a chunk whose size is 0xFFFFFFF8: 8 + size wraps to 0 in
    // 32 bits.
    const std::string wrapping("RIFF\x0C\0\0\0RMIDJUNK\xF8\xFF\xFF\xFF", 20);
    WriteFileBytes(folder / "wrapping.rmi", wrapping);
    EXPECT_EQ(OpenFile(folder / "wrapping.rmi"), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);

    MakeMidi(folder / "plain.mid", 69, 73, 2.0);
    WriteFileBytes(folder / "wrapped.rmi", WrapRmid(ReadFileBytes(folder / "plain.mid")));
    ExpectPlaysTwoSeconds(folder / "wrapped.rmi");
}

TEST_F(AudioMidiFile, AZeroTempoPlaysAtTheDefaultTempo)
{
    MakeMidi(folder / "zero.mid", 69, 73, 2.0, 0);
    ExpectPlaysTwoSeconds(folder / "zero.mid");
}

} // namespace
