// The effect commands reached by their command ids through the main window's dispatcher, with the
// answers that a real speech-dispatcher is given.
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "core/Translation.h"
#include "effects/EffectPresets.h"
#include "effects/EffectsChain.h"
#include "playback/MediaOpen.h"
#include "playback/PlayTrack.h"
#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"
#include "tests/support/RunProcess.h"
#include "tests/support/SpeechCapture.h"

#include <gtest/gtest.h>

namespace {

// Dispatches each command and collects the text it had spoken.
std::vector<std::string> Answers(SpeechCapture& capture, std::initializer_list<int> commands)
{
    // The answers come back in the order of the commands, one for each, so a test can compare them
    // against a single list.
    std::vector<std::string> spoken;
    for (int command : commands) {
        const std::size_t before = capture.Lines().size();
        EXPECT_TRUE(DispatchCommand(command)) << command;
        // The wait's result is ignored on purpose: a command that says nothing gives "(nothing)"
        // instead of stopping the test.
        PumpUntil([&] { return capture.Lines().size() > before; });
        const std::vector<std::string> lines = capture.Lines();
        // substr(4) drops the "say " that starts each captured line.
        spoken.push_back(lines.size() > before ? lines.back().substr(4) : "(nothing)");
    }
    return spoken;
}

TEST(EffectCommandIds, EachCommandIdReachesItsOperationAndIsSpoken)
{
    SpeechCapture capture;
    ASSERT_EQ(capture.StartError(), "");
    OpenWindow open;
    // This is set before any command so that the changes are answered aloud.
    SpeakEffectChanges = true;
    // Worked through: Tempo is switched on, Next selects it at 0%, two Ups give 5% and 10% (a 5%
    // step), Down gives 5%, Max 200%, Min -75%, Reset 0%, and Prev moves to Volume at 100%.
    EXPECT_EQ(Answers(capture, {IDM_TOGGLE_TEMPO, IDM_EFFECT_NEXT, IDM_EFFECT_UP, IDM_EFFECT_UP, IDM_EFFECT_DOWN,
                  IDM_EFFECT_MAX, IDM_EFFECT_MIN, IDM_EFFECT_RESET, IDM_EFFECT_PREV, IDM_TOGGLE_VOLUME,
                  IDM_TOGGLE_PITCH, IDM_TOGGLE_RATE}),
        (std::vector<std::string>{"Tempo enabled", "Tempo 0%", "Tempo 5%", "Tempo 10%", "Tempo 5%", "Tempo 200%",
            "Tempo -75%", "Tempo 0%", "Volume 100%", "Volume disabled", "Pitch enabled", "Rate enabled"}));
    // Reverb's first press names its first engine instead of "enabled"; Echo is pressed twice, so
    // it ends disabled.
    EXPECT_EQ(Answers(capture, {IDM_TOGGLE_REVERB, IDM_TOGGLE_ECHO, IDM_TOGGLE_EQ, IDM_TOGGLE_COMPRESSOR,
                  IDM_TOGGLE_STEREO_WIDTH, IDM_TOGGLE_CENTER_CANCEL, IDM_TOGGLE_CONVOLUTION, IDM_TOGGLE_3D_AUDIO,
                  IDM_TOGGLE_ECHO}),
        (std::vector<std::string>{"Reverb: Freeverb", "Echo enabled", "EQ enabled", "Compressor enabled",
            "Stereo Width enabled", "Center Cancel enabled", "Convolution enabled", "3D Audio enabled",
            "Echo disabled"}));
}

// In French the switches, the reverb's cycle, a value with its unit and the presets' answers are
// said in French.
TEST(EffectCommandIds, InFrenchTheAnswersAreFrench)
{
    SpeechCapture capture;
    ASSERT_EQ(capture.StartError(), "");
    RegisterTranslations();
    SetLanguage("fr");
    OpenWindow open;
    SpeakEffectChanges = true;
    // Four Reverb presses go through Freeverb, DX8 and I3DL2 back to off; the pitch value is said
    // in semitones, with +12 as its maximum.
    EXPECT_EQ(Answers(capture, {IDM_TOGGLE_TEMPO, IDM_TOGGLE_PITCH, IDM_EFFECT_NEXT, IDM_EFFECT_MAX, IDM_TOGGLE_REVERB,
                  IDM_TOGGLE_REVERB, IDM_TOGGLE_REVERB, IDM_TOGGLE_REVERB}),
        (std::vector<std::string>{"Tempo : activé", "Hauteur : activé", "Hauteur +0 demi-tons", "Hauteur +12 demi-tons",
            "Réverbération : Freeverb", "Réverbération : DX8", "Réverbération : I3DL2", "Réverbération : désactivée"}));
    // The saved preset is the first one, which the load and delete commands act on.
    ASSERT_TRUE(SaveEffectPreset(L"Jazz"));
    EXPECT_EQ(Answers(capture, {IDM_PRESET_LOAD_FIRST, IDM_PRESET_DELETE_FIRST}),
        (std::vector<std::string>{"Préréglage chargé Jazz", "Préréglage supprimé Jazz"}));
    // English is set again so that later tests in the same process get English answers.
    SetLanguage("en");
}

TEST(EffectCommandIds, TurningEchoOnWhilePlayingAddsItToThePlayingStream)
{
    SpeechCapture capture;
    OpenWindow open;
    TempFolder media;
    const std::string tone = (media / "tone.flac").string();
    RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", tone, "synth", "10", "sine", "440"});
    ReplacePlaylistAndPlay({(media / "tone.flac").wstring()}, 0, true);
    ASSERT_TRUE(PumpUntilOpened());
    ASSERT_NE(PlaybackStream, 0u);
    // Before the toggle, Echo is not in the playing stream's chain.
    EXPECT_EQ(ChannelEffectHandle(EchoMember), 0u);
    DispatchCommand(IDM_TOGGLE_ECHO);
    // The handle is read right after dispatch, with no pumping, so the toggle must add the member
    // to the stream at once.
    const std::uint32_t echo = ChannelEffectHandle(EchoMember);
    EXPECT_NE(echo, 0u);
    DispatchCommand(IDM_TOGGLE_ECHO);
    // The second toggle takes Echo out of the chain again.
    EXPECT_EQ(ChannelEffectHandle(EchoMember), 0u);
}

} // namespace
