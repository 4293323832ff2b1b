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
#include "tests/support/RunProcess.h"
#include "tests/support/SpeechCapture.h"

#include <gtest/gtest.h>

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
    ASSERT_NE(PlaybackStream, 0u);
    EXPECT_EQ(window.Window()->GetTitle(), "Larkspindle - Ann Example - Night Train");

    ASSERT_TRUE(DispatchCommand(IDM_SPEAK_ARTIST));
    PumpUntil([&] { return capture.Lines().size() >= 2; });
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"say Artist: Ann Example", "done Artist: Ann Example"}));
    window.CloseAndWait();
    Playlist.clear();
    CurrentTrackIndex = -1;
}
