// The real program with 3D audio on where libmysofa cannot be used: the dynamic linker's search
// path leads first to a "libmysofa.so.1" that is some other library, which loads but lacks the
// HRTF reader's entry points. lib/libphonon.so still loads (libmysofa loads only when the HRTF set
// is read), and the 3D audio's error box names what is missing, read and answered over AT-SPI as a
// screen reader user would.
#include <gtest/gtest.h>

#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using playbacktest::CopyProgramBesideImpostor;
using playbacktest::ProgramBesideImpostor;

TEST(SpatialWithoutMysofa, TurnedOnItSaysLibmysofaIsMissingAndTheProgramGoesOn)
{
    TempFolder folder;
    ProgramBesideImpostor copy = CopyProgramBesideImpostor(folder.Path(), folder / "libs" / "libmysofa.so.1");
    fs::create_directories(copy.program.parent_path() / "lib");
    fs::copy_file(LARKSPINDLE_BINARY_DIR "/lib/libphonon.so", copy.program.parent_path() / "lib" / "libphonon.so");
    WriteFileBytes(copy.program.parent_path() / "Larkspindle.ini",
        "[Playback]\nCheckForUpdates=0\n[DSPEffects]\nSpatialAudio=1\n");
    playbacktest::MakeTone(folder / "tone.flac", 440, 10);
    copy.environment.push_back("LD_LIBRARY_PATH=" + (folder / "libs").string());
    ProgramProcess program({copy.program.string(), (folder / "tone.flac").string()}, folder / "output.txt",
        copy.environment);

    std::string tree;
    ASSERT_TRUE(WaitUntil(
        [&] { return (tree = AccessibleTreeText(program.Pid())).find("3D Audio Error") != std::string::npos; }, 60s))
        << tree << program.Output();
    EXPECT_NE(tree.find("HRTF creation failed (error 3): cannot read the HRTF set /usr/share/libmysofa/default.sofa: "
                        "libmysofa.so.1 could not be loaded"),
        std::string::npos)
        << tree;

    ASSERT_TRUE(PressAccessibleButton(program.Pid(), "OK"));
    EXPECT_EQ(program.CloseWindowAndWait(30s), 0) << program.Output();
}

} // namespace
