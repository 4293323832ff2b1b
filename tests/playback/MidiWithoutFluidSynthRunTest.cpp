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

#include <cstdlib>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(MidiWithoutFluidSynth, AMidiFileSaysFluidSynthIsMissingAndTheProgramGoesOn)
{
    TempFolder folder;
    fs::create_directories(folder / "app");
    fs::create_directories(folder / "libs");
    fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", folder / "app" / "larkspindle");
    fs::copy_file(fs::canonical("/lib/x86_64-linux-gnu/libz.so.1"), folder / "libs" / "libfluidsynth.so.3");
    WriteFileBytes(folder / "app" / "Larkspindle.ini", "[Playback]\nCheckForUpdates=0\n");
    WriteFileBytes(folder / "notes.mid", playbacktest::OneNoteMidi());

    std::vector<std::string> environment = PrivateSession(folder.Path());
    // The screen reader's bus is the test session's own.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_NE(bus, nullptr);
    for (std::string& entry : environment)
        if (entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0)
            entry = std::string("DBUS_SESSION_BUS_ADDRESS=") + bus;
    environment.push_back("LD_LIBRARY_PATH=" + (folder / "libs").string());
    ProgramProcess program({(folder / "app" / "larkspindle").string(), (folder / "notes.mid").string()},
        folder / "output.txt", environment);

    std::string tree;
    ASSERT_TRUE(WaitUntil([&] { return (tree = AccessibleTreeText(program.Pid())).find("FluidSynth") != std::string::npos; }, 60s))
        << tree << program.Output();
    EXPECT_NE(tree.find("Cannot play file: notes.mid  MIDI files cannot be played because FluidSynth "
                        "(libfluidsynth.so.3) is missing."),
        std::string::npos)
        << tree;

    ASSERT_TRUE(PressAccessibleButton(program.Pid(), "OK"));
    EXPECT_EQ(program.CloseWindowAndWait(30s), 0) << program.Output();
}

} // namespace
