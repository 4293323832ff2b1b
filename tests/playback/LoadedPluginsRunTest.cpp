// Help > Loaded Plugins in the real program, opened by keys and read over AT-SPI as a screen reader
// reads it: the formats this build decodes, by name, never library files; where FluidSynth or
// FFmpeg cannot be used (an impostor of that name first on the dynamic linker's path), the formats
// they would decode are not claimed.
#include <gtest/gtest.h>

#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct LibrarySetUp {
    const char* name;
    const char* impostor; // a library file name the program finds first, or "" for none
    const char* formats;  // the box's text
};

const LibrarySetUp SetUps[] = {
    {"EveryLibrary", "libunused.so.1",
        "Formats this build plays: MP3, MP2, MP1, Ogg Vorbis, WAV, AIFF, FLAC, Opus, Windows Media Audio, "
        "WavPack, Monkey's Audio, Apple Lossless, MIDI, DSD, HLS streams, AAC, MP4 audio"},
    {"WithoutFluidSynth", "libfluidsynth.so.3",
        "Formats this build plays: MP3, MP2, MP1, Ogg Vorbis, WAV, AIFF, FLAC, Opus, Windows Media Audio, "
        "WavPack, Monkey's Audio, Apple Lossless, DSD, HLS streams, AAC, MP4 audio"},
    {"WithoutFfmpeg", "libavformat.so.59", "Formats this build plays: MIDI"},
};

class LoadedPluginsBox : public testing::TestWithParam<LibrarySetUp> {};

TEST_P(LoadedPluginsBox, NamesTheFormatsThatPlayHere)
{
    PrivateDisplay display;
    ASSERT_EQ(display.StartError(), "");
    TempFolder folder;
    playbacktest::ProgramBesideImpostor copy =
        playbacktest::CopyProgramBesideImpostor(folder.Path(), folder / "libs" / GetParam().impostor);
    copy.environment.push_back("LD_LIBRARY_PATH=" + (folder / "libs").string());
    copy.environment.push_back(display.Variable());
    ProgramProcess program({copy.program.string()}, folder / "output.txt", copy.environment);
    display.Xdotool({"search", "--sync", "--pid", std::to_string(program.Pid()), "--onlyvisible", "--name",
        "^Larkspindle$", "windowfocus", "--sync", "%1"});
    display.Xdotool({"key", "--clearmodifiers", "alt+h"});
    display.Xdotool({"key", "--clearmodifiers", "l"});

    std::string tree;
    ASSERT_TRUE(WaitUntil([&] { return (tree = AccessibleTreeText(program.Pid())).find("Formats this build plays:") != std::string::npos; }, 30s))
        << tree << program.Output();
    EXPECT_NE(tree.find(GetParam().formats), std::string::npos) << tree;
    EXPECT_EQ(tree.find(".so"), std::string::npos) << tree;
    ASSERT_TRUE(PressAccessibleButton(program.Pid(), "OK"));
    EXPECT_EQ(display.CloseWindowAndWait(program, 30s), 0) << program.Output();
}

INSTANTIATE_TEST_SUITE_P(Libraries, LoadedPluginsBox, testing::ValuesIn(SetUps),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
