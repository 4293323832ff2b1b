// A command's spoken answer travels the whole road: the dispatcher, the speech queue, the
// window's drain and a real speech-dispatcher, whose output module writes what it is given.
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SpeechCapture.h"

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
