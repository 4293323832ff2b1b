// A command's spoken answer travels the whole road: the dispatcher, the speech queue, the
// window's drain and a real speech-dispatcher, whose output module writes what it is given.
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "platform/system/TextHelpers.h"
#include "playback/PlayTrack.h"
#include "playback/Playlist.h"
#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SpeechCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

TEST(SpokenAnswer, ACommandsAnswerReachesTheSpeechServiceAndAnInterruptingOneCancelsIt)
{
    SpeechCapture capture;
    ASSERT_EQ(capture.StartError(), "");
    OpenWindow open;
    PlaybackVolume = 0.5f;
    SpeakVolumeChanges = true;

    ASSERT_TRUE(DispatchCommand(IDM_VOLUME_UP));
    PumpUntil([&] { return capture.Lines().size() == 1; });
    ASSERT_TRUE(DispatchCommand(IDM_VOLUME_UP));
    PumpUntil([&] { return capture.Lines().size() == 2; });
    capture.Release();
    // The first answer was held while it was being spoken, so only the second ends.
    EXPECT_EQ(capture.WaitForLines({ "say Volume 52%", "say Volume 54%", "done Volume 54%" }),
        (std::vector<std::string> { "say Volume 52%", "say Volume 54%", "done Volume 54%" }));
}

// The program started before the speech service: the first answer finds nobody, and a later one
// must reach the service once it runs (the connection is tried again after a few seconds).
TEST(SpokenAnswer, AnAnswerAfterTheServiceAppearsIsSpokenWhenTheFirstFoundNone)
{
    TempFolder nowhere;
    const std::string absent = "unix_socket:" + (nowhere / "none.sock").string();
    ScopedEnvironment noService("SPEECHD_ADDRESS", absent.c_str());
    OpenWindow open;
    PlaybackVolume = 0.5f;
    SpeakVolumeChanges = true;
    ASSERT_TRUE(DispatchCommand(IDM_VOLUME_UP));
    PumpFor(std::chrono::milliseconds(300));

    SpeechCapture capture;
    ASSERT_EQ(capture.StartError(), "");
    PumpFor(std::chrono::milliseconds(3200));
    ASSERT_TRUE(DispatchCommand(IDM_VOLUME_UP));
    EXPECT_TRUE(PumpUntil([&] { return capture.Lines() == std::vector<std::string> { "say Volume 54%" }; }))
        << (capture.Lines().empty() ? std::string("nothing spoken") : capture.Lines().front());
}

// The recording command's answers interrupt what is being said, as every other command's answer
// does: with nothing playing, and when a recording starts.
TEST(SpokenAnswer, TheRecordingCommandsAnswersInterrupt)
{
    SpeechCapture capture;
    ASSERT_EQ(capture.StartError(), "");
    TempFolder folder;
    const std::string tone = (folder / "tone.wav").string();
    RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", tone, "synth", "30", "sine", "440"});
    OpenWindow open;
    const std::wstring recordingPath = RecordingPath;
    RecordingPath = (folder / "recordings").wstring();
    PlaybackVolume = 0.5f;
    SpeakVolumeChanges = true;

    ASSERT_TRUE(DispatchCommand(IDM_VOLUME_UP));
    PumpUntil([&] { return capture.Lines().size() == 1; });
    ASSERT_TRUE(DispatchCommand(IDM_RECORD));
    PumpUntil([&] { return capture.Lines().size() == 2; });
    ReplacePlaylistAndPlay({Utf8ToWide(tone)}, 0, true);
    ASSERT_TRUE(PumpUntilOpened());
    ASSERT_TRUE(DispatchCommand(IDM_VOLUME_UP));
    PumpUntil([&] { return capture.Lines().size() == 3; });
    ASSERT_TRUE(DispatchCommand(IDM_RECORD));
    PumpUntil([&] { return capture.Lines().size() == 4; });
    capture.Release();
    const std::vector<std::string> expected = {"say Volume 52%", "say Nothing to record", "say Volume 54%",
        "say Recording started", "done Recording started"};
    EXPECT_EQ(capture.WaitForLines(expected), expected);
    open.CloseAndWait();
    RecordingPath = recordingPath;
    Playlist.clear();
    CurrentTrackIndex = -1;
}
