// The real program where FFmpeg cannot be used: the dynamic linker's search path leads first to a
// "libavformat.so.59" that is some other library, which loads but lacks FFmpeg's entry points. The
// program still starts, and a file on the command line gets the error box of a file whose codec is
// missing, read and answered over AT-SPI as a screen reader user would.
#include <gtest/gtest.h>

#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using playbacktest::CopyProgramBesideImpostor;
using playbacktest::ProgramBesideImpostor;

TEST(AudioWithoutFfmpeg, AFileSaysItsCodecIsMissingAndTheProgramGoesOn)
{
    TempFolder folder;
    ProgramBesideImpostor copy = CopyProgramBesideImpostor(folder.Path(), folder / "libs" / "libavformat.so.59");
    playbacktest::MakeTone(folder / "tone.flac", 440, 10);
    copy.environment.push_back("LD_LIBRARY_PATH=" + (folder / "libs").string());
    ProgramProcess program({copy.program.string(), (folder / "tone.flac").string()}, folder / "output.txt",
        copy.environment);

    std::string tree;
    ASSERT_TRUE(WaitUntil(
        [&] { return (tree = AccessibleTreeText(program.Pid())).find("Cannot play file") != std::string::npos; }, 60s))
        << tree << program.Output();
    EXPECT_NE(tree.find("Cannot play file: tone.flac Required codec is not available."), std::string::npos) << tree;
    EXPECT_NE(program.Output().find("the library loaded lacks av_"), std::string::npos) << program.Output();

    ASSERT_TRUE(PressAccessibleButton(program.Pid(), "OK"));
    EXPECT_EQ(program.CloseWindowAndWait(30s), 0) << program.Output();
}

} // namespace
