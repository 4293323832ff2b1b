// The main window with a tagged item: its caption carries the tags, and the speak-tag keys answer
// through the dispatcher, the window's speech drain and a real speech-dispatcher.
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "core/RecentFiles.h"
#include "core/Translation.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"
#include "shell/MainWindow.h"
#include "tests/playback/Id3TestTags.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/SpeechCapture.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// 2 MiB of compressed title frames that each inflate to the most a text frame may (256 KiB of
// zeros, an empty Latin-1 title), 1 MiB of chapters whose titles do the same, then the real
// title and artist.
std::string InflatingTag()
{
    using namespace id3test;
    const std::string empty = Compressed(std::string(256 << 10, '\0'));
    const std::string emptyTitle = Frame("TIT2", BigEndian(256 << 10) + empty, 3, '\x80');
    std::vector<std::string> frames;
    for (std::size_t size = 0; size < (2u << 20); size += emptyTitle.size())
        frames.push_back(emptyTitle);
    for (std::size_t size = 0; size < (1u << 20); size += emptyTitle.size() + 30)
        frames.push_back(ChapterFrame("c" + std::to_string(frames.size()), 1000, 2000, emptyTitle, 3));
    frames.push_back(Frame("TIT2", Latin1Text("Night Train"), 3));
    frames.push_back(Frame("TPE1", Latin1Text("Ann Example"), 3));
    return Tag(3, frames);
}

} // namespace

TEST(TagTitleWindow, TheCaptionAndTheSpokenAnswersUseTheTags)
{
    SpeechCapture capture;
    ASSERT_EQ(capture.StartError(), "");
    capture.Release();
    TempFolder media;
    OpenWindow window;
    RegisterTranslations();
    SetLanguage("en");
    ShowTitleInWindow = true;
    const auto file = media / "tagged.flac";
    RunOrFail({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2",
        "-metadata", "title=Night Train", "-metadata", "artist=Ann Example", file.string()});
    RecentFileList = {file.wstring()};
    DispatchCommand(IDM_RECENT_FIRST);
    ASSERT_TRUE(PumpUntilOpened());
    ASSERT_NE(PlaybackStream, 0u);
    EXPECT_EQ(window.Window()->GetTitle(), "Larkspindle - Ann Example - Night Train");

    ASSERT_TRUE(DispatchCommand(IDM_SPEAK_ARTIST));
    PumpUntil([&] { return capture.Lines().size() >= 2; });
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"say Artist: Ann Example", "done Artist: Ann Example"}));
    window.CloseAndWait();
    Playlist.clear();
    CurrentTrackIndex = -1;
}

// Opened from the command line, an MP3 whose tag would inflate to gigabytes: the window comes and
// names the item, and key 1 speaks its title, with no more than reading the tag's bytes costs.
// The bounds only catch a hang (the whole tag once took 52 s to open and 24 s per key).
TEST(TagTitleWindow, ATagOfCompressedFramesThatInflateWithoutEndStallsNothing)
{
    PrivateDisplay display;
    ASSERT_EQ(display.StartError(), "");
    SpeechCapture capture;
    ASSERT_EQ(capture.StartError(), "");
    capture.Release();
    TempFolder folder;
    namespace fs = std::filesystem;
    fs::create_directories(folder / "app");
    fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", folder / "app" / "larkspindle");
    WriteFileBytes(folder / "app" / "Larkspindle.ini", "[Playback]\nCheckForUpdates=0\n[Speech]\nTrackChange=0\n");
    const auto untagged = folder / "untagged.mp3";
    RunOrFail({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=30",
        "-c:a", "libmp3lame", "-id3v2_version", "0", "-write_xing", "0", untagged.string()});
    const auto file = folder / "inflating.mp3";
    WriteFileBytes(file, InflatingTag() + ReadFileBytes(untagged));

    std::vector<std::string> environment = PrivateSession(folder / "session");
    std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("SPEECHD_ADDRESS="); });
    environment.push_back("SPEECHD_ADDRESS=" + capture.Address());
    environment.push_back(display.Variable());
    ProgramProcess program({(folder / "app" / "larkspindle").string(), file.string()}, folder / "output.txt", environment);
    const ScopedEnvironment onDisplay("DISPLAY", display.Name().c_str());
    EXPECT_TRUE(WaitUntil([&] { return ProgramWindowTitle(program.Pid()) == "Larkspindle - Ann Example - Night Train"; }, 20s))
        << ProgramWindowTitle(program.Pid()) << "\n" << program.Output();
    display.Xdotool({"search", "--sync", "--pid", std::to_string(program.Pid()), "--onlyvisible", "--name", "^Larkspindle",
        "windowfocus", "--sync", "%1", "key", "1"});
    const auto spoken = [&] {
        const std::vector<std::string> lines = capture.Lines();
        return std::find(lines.begin(), lines.end(), "say Ann Example - Night Train") != lines.end();
    };
    EXPECT_TRUE(WaitUntil(spoken, 10s)) << testing::PrintToString(capture.Lines());
    EXPECT_EQ(display.CloseWindowAndWait(program, 30s), 0) << program.Output();
}
