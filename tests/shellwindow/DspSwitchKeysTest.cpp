// The centre-cancel, convolution and 3D switches pressed on the keyboard while a file plays: each
// key adds or removes its member of the playing stream's chain and is answered aloud.
#include "WindowTestSupport.h"

#include "effects/EffectsChain.h"
#include "playback/MediaOpen.h"
#include "playback/PlayTrack.h"
#include "shell/MainWindow.h"
#include "tests/support/RunProcess.h"
#include "tests/support/SpeechCapture.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

namespace {

// Each switch is pressed twice, on and then off, so it ends as it began and the next switch starts
// from the same chain.
TEST(DspSwitchKeys, CtrlZeroMinusAndEqualsSwitchTheirEnginesWhilePlaying)
{
    SpeechCapture capture;
    ASSERT_EQ(capture.StartError(), "");
    OpenWindow open;
    open.Window()->Raise();
    open.Window()->SetFocus();
    // wxUIActionSimulator sends its keys to whatever has the focus, so the window must be active
    // before any key is pressed.
    ASSERT_TRUE(PumpUntil([&] { return open.Window()->IsActive(); }));
    TempFolder media;
    const std::string tone = (media / "tone.flac").string();
    // A 30-second stereo tone at 44100 Hz still plays while all six presses are answered.
    RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", tone, "synth", "30", "sine", "440", "vol", "0.3"});
    ReplacePlaylistAndPlay({(media / "tone.flac").wstring()}, 0, true);
    ASSERT_TRUE(PumpUntilOpened());
    // Without a playing stream there is no chain for the switches to change.
    ASSERT_NE(PlaybackStream, 0u);
    const struct { int key; ChainMember member; const char* on; const char* off; } switches[] = {
        {'0', CenterCancelMember, "Center Cancel enabled", "Center Cancel disabled"},
        {'-', ConvolutionMember, "Convolution enabled", "Convolution disabled"},
        {'=', SpatialAudioMember, "3D Audio enabled", "3D Audio disabled"},
    };
    wxUIActionSimulator simulator;
    for (const auto& s : switches) {
        for (bool on : {true, false}) {
            // The line count before the press lets the wait see the new answer, which is then the
            // last line.
            const std::size_t before = capture.Lines().size();
            simulator.Char(s.key, wxMOD_CONTROL);
            ASSERT_TRUE(PumpUntil([&] { return capture.Lines().size() > before; })) << s.on;
            EXPECT_EQ(capture.Lines().back(), std::string("say ") + (on ? s.on : s.off));
            // A handle other than 0 means the member is in the stream's chain: on the first press
            // it must be there, and on the second it must be gone.
            EXPECT_EQ(ChannelEffectHandle(s.member) != 0, on) << s.on;
        }
    }
}

} // namespace
