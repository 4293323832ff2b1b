// The real program where FluidSynth cannot be used: the dynamic linker's search path leads first to
// a "libfluidsynth.so.3" that is some other library, which loads but lacks the synthesiser's entry
// points. The program still starts (FluidSynth loads only with the first MIDI file), and a MIDI file
// on the command line gets the error box naming what is missing, read and answered over AT-SPI as a
// screen reader user would.
#include <gtest/gtest.h>

#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using playbacktest::CopyProgramBesideImpostor;
using playbacktest::ProgramBesideImpostor;

TEST(MidiWithoutFluidSynth, AMidiFileSaysFluidSynthIsMissingAndTheProgramGoesOn)
{
    TempFolder folder;
    ProgramBesideImpostor copy = CopyProgramBesideImpostor(folder.Path(), folder / "libs" / "libfluidsynth.so.3");
    WriteFileBytes(folder / "notes.mid", playbacktest::OneNoteMidi());
    copy.environment.push_back("LD_LIBRARY_PATH=" + (folder / "libs").string());
    ProgramProcess program({copy.program.string(), (folder / "notes.mid").string()}, folder / "output.txt",
        copy.environment);

    std::string tree;
    ASSERT_TRUE(WaitUntil([&] { return (tree = AccessibleTreeText(program.Pid())).find("FluidSynth") != std::string::npos; }, 60s))
        << tree << program.Output();
    EXPECT_NE(tree.find("Cannot play file: notes.mid MIDI files cannot be played because FluidSynth "
                        "(libfluidsynth.so.3) is missing."),
        std::string::npos)
        << tree;

    ASSERT_TRUE(PressAccessibleButton(program.Pid(), "OK"));
    EXPECT_EQ(program.CloseWindowAndWait(30s), 0) << program.Output();
}

} // namespace
