// The real program registered as the handler of its file types, then opened by the desktop: a
// copy of the program in a folder whose name has a space (the desktop entry's command must quote
// it) starts with RegisterFileTypes on, and `gio open` of a FLAC file starts the program with the
// file, which the running copy then plays.
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(OpenFromDesktop, AStartWithRegisterFileTypesMakesGioOpenStartTheProgramWithTheFile)
{
    TempFolder folder;
    const fs::path program = folder / "my apps" / "larkspindle";
    fs::create_directories(program.parent_path());
    fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", program);
    WriteFileBytes(program.parent_path() / "Larkspindle.ini", "[Playback]\nRegisterFileTypes=1\nCheckForUpdates=0\n");
    const fs::path tone = folder / "tone.flac";
    RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", tone.string(), "synth", "0.5", "sine", "440"});

    const std::vector<std::string> session = PrivateSession(folder.Path());
    ProgramProcess running({program.string()}, folder / "output.txt", session);
    const fs::path socket = folder / "run" / "larkspindle" / "handover.sock";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(socket) && HasProgramWindow(running.Pid()); })) << running.Output();

    // The desktop's tools see the folders the program wrote to.
    ScopedEnvironment config("XDG_CONFIG_HOME", (folder / "config").c_str());
    ScopedEnvironment data("XDG_DATA_HOME", (folder / "data").c_str());
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", (folder / "run").c_str());
    EXPECT_EQ(RunProcess({"xdg-mime", "query", "default", "audio/flac"}).output, "larkspindle.desktop\n");

    const ProcessResult opened = RunProcess({"gio", "open", tone.string()});
    EXPECT_EQ(opened.exitCode, 0) << opened.output;
    EXPECT_TRUE(WaitUntil([&] { return ProgramWindowTitle(running.Pid()).find("tone") != std::string::npos; }))
        << ProgramWindowTitle(running.Pid()) << "\n" << running.Output();
    EXPECT_EQ(running.CloseWindowAndWait(30s), 0) << running.Output();
}
