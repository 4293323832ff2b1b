// A command's spoken answer travels the whole road: the dispatcher, the speech queue, the
// window's drain and a real speech-dispatcher, whose output module writes what it is given.
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"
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
