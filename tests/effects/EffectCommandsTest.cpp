// Selecting, stepping and announcing the effect parameters and the switches, with the spoken
// answers taken by a real speech-dispatcher: which parameters are open to selection, the ends of
// the list, the wrap and clamp rules of stepping and the announcement formats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AppSettings.h"
#include "core/EffectGroups.h"
#include "core/EffectParams.h"
#include "effects/EffectCommands.h"
#include "effects/EffectControl.h"
#include "playback/MediaOpen.h"
#include "tests/effects/EffectsTestSupport.h"

namespace {

using Answers = std::vector<std::string>;

// Every test loads a settings file with no content and captures real speech. SetUp switches the
// four stream controls off. TearDown switches every group off, sets the reverb algorithm to 0 and
// clears the live-stream flag, because these are globals that would otherwise carry into the next
// test.
class EffectCommands : public testing::Test {
protected:
    void SetUp() override
    {
        effectstest::LoadSettingsText(folder_, "");
        // Asserting here stops the test when speech capture failed, rather than letting every
        // expected answer fail on its own.
        ASSERT_EQ(speech_.StartError(), "");
        // With all four controls off, only what a test turns on becomes available.
        StreamControlEnabled = {false, false, false, false};
    }

    void TearDown() override
    {
        for (int group = 0; group < EffectGroupCount; ++group)
            StoreEffectGroupSwitch(group, false);
        CurrentReverbAlgorithm = 0;
        IsLiveStream = false;
    }

    // Runs each command and collects what each one had spoken ("" for silence).
    Answers Run(std::initializer_list<void (*)()> commands)
    {
        Answers answers;
        for (auto command : commands) {
            // speech_.Last() is read after each command, so each answer belongs to one command,
            // and a silent command yields "".
            command();
            answers.push_back(speech_.Last());
        }
        return answers;
    }

    // Moves the selection to the first available parameter.
    void SelectFirst()
    {
        // One step back per available entry always reaches the first, because the selection stops
        // at the start instead of wrapping. With an empty list the loop does not run.
        for (std::size_t i = 0; i < ListAvailableEffectParams().size(); ++i)
            SelectEffectParam(-1);
        // Discards the selection announcements, so the test's next Last() holds only its own
        // commands.
        speech_.Last();
    }

    // Selects the parameter by walking the list from its start, as the user does.
    void Select(int id)
    {
        SelectFirst();
        // Steps forward once per entry before the wanted id. If the id is not in the list, the
        // selection ends on the last entry.
        for (int available : ListAvailableEffectParams()) {
            if (available == id)
                break;
            SelectEffectParam(+1);
        }
        // Drains the walk's announcements.
        speech_.Last();
    }

    TempFolder folder_;
    effectstest::SpokenAnswers speech_;
};

// These wrappers give the ±1 calls the plain void() signature that Run's initializer list needs.
void Previous() { SelectEffectParam(-1); }
void Next() { SelectEffectParam(+1); }
void Up() { StepEffectParam(+1); }
void Down() { StepEffectParam(-1); }

TEST_F(EffectCommands, WithNothingAvailableSelectionSaysSoAndStepsAreSilent)
{
    EXPECT_TRUE(ListAvailableEffectParams().empty());
    // Only selection speaks here; stepping, reset and maximum have nothing selected and stay
    // silent.
    EXPECT_EQ(Run({Previous, Up, ResetEffectParamToDefault, SetEffectParamToMax}),
        (Answers{"No parameters available", "", "", ""}));
}

TEST_F(EffectCommands, TheSelectionRunsOverWhatIsOnAndStopsAtBothEnds)
{
    // Per the expected list, controls 0 and 2 give ids 0 and 2, group 1 gives 14–16, reverb
    // algorithm 2 gives 7–9, and group 5 gives 27.
    StreamControlEnabled[0] = StreamControlEnabled[2] = true;
    StoreEffectGroupSwitch(1, true);
    CurrentReverbAlgorithm = 2;
    StoreEffectGroupSwitch(5, true);
    EXPECT_EQ(ListAvailableEffectParams(), (std::vector<int>{0, 2, 7, 8, 9, 14, 15, 16, 27}));
    SelectFirst();
    // The first Previous at the start repeats Volume. Nine Nexts reach Center Cancel on the
    // eighth, and the ninth repeats it at the end. The final Previous returns to Echo Mix.
    EXPECT_EQ(Run({Previous, Next, Next, Next, Next, Next, Next, Next, Next, Next, Previous}),
        (Answers{"Volume 100%", "Tempo 0%", "DX8 Reverb Time 1000ms", "DX8 HF Ratio 0.500", "DX8 Reverb Mix -10dB",
            "Echo Delay 300ms", "Echo Feedback 40%", "Echo Mix 30%", "Center Cancel 0%", "Center Cancel 0%",
            "Echo Mix 30%"}));
}

TEST_F(EffectCommands, AParameterThatLeftTheListGivesWayToTheFirstAvailable)
{
    StreamControlEnabled[0] = StreamControlEnabled[2] = true;
    SelectFirst();
    // Turning Volume off removes the selected entry, so the next step acts on Tempo, the first
    // available, from its default of 0.
    ToggleStreamControl(0);
    EXPECT_EQ(speech_.Last(), "Volume disabled");
    EXPECT_EQ(Run({Up, Up, Down}), (Answers{"Tempo 5%", "Tempo 10%", "Tempo 5%"}));
    // +5, +5 and -5 leave the stored tempo at 5.
    EXPECT_FLOAT_EQ(PlaybackTempo, 5.0f);
}

TEST_F(EffectCommands, VolumeStepsByTheSettingWithinWhatAmplifyAllows)
{
    StreamControlEnabled[0] = true;
    SelectFirst();
    SetEffectParam(EffectParamId::Volume, 0.5f);
    // From 50%, one step gives 52%. Without amplify the ceiling is 100%, and stepping up there
    // stays at 100%.
    EXPECT_EQ(Run({Up, SetEffectParamToMax, Up, Down}), (Answers{"Volume 52%", "Volume 100%", "Volume 100%", "Volume 98%"}));
    AllowAmplify = true;
    // Amplify raises the ceiling to 400%, stepping below 0% stays at 0%, and reset returns to
    // 100%.
    EXPECT_EQ(Run({SetEffectParamToMax, Up, SetEffectParamToMin, Down, ResetEffectParamToDefault}),
        (Answers{"Volume 400%", "Volume 400%", "Volume 0%", "Volume 0%", "Volume 100%"}));
    // Restored by hand, since TearDown does not reset this global.
    AllowAmplify = false;
}

TEST_F(EffectCommands, RateStepsBySemitonesInItsSecondMode)
{
    StreamControlEnabled[3] = true;
    SelectFirst();
    // In mode 1 each step multiplies by a semitone, 2^(1/12) ≈ 1.0595, so 1.00 becomes 1.06x.
    RateStepMode = 1;
    EXPECT_EQ(Run({Up}), (Answers{"Rate 1.06x"}));
    Answers spoken;
    // Eleven more steps after the first make twelve semitones, which doubles the rate to 2.00x.
    for (int i = 0; i < 11; ++i)
        spoken = Run({Up});
    EXPECT_NEAR(PlaybackRate, 2.0f, 1e-4);
    EXPECT_EQ(spoken, (Answers{"Rate 2.00x"}));
    SetEffectParam(EffectParamId::Rate, 4.0f);
    // At 4.00x stepping up holds at the ceiling. One semitone down gives 4 / 1.0595 ≈ 3.775,
    // spoken as 3.78x.
    EXPECT_EQ(Run({Up, Down}), (Answers{"Rate 4.00x", "Rate 3.78x"}));
    RateStepMode = 0;
    SetEffectParam(EffectParamId::Rate, 1.0f);
    // Mode 0 steps by 0.01 in a straight line.
    EXPECT_EQ(Run({Up, Down, Down}), (Answers{"Rate 1.01x", "Rate 1.00x", "Rate 0.99x"}));
}

TEST_F(EffectCommands, RotationWrapsAroundAndTheTwoSwitchesFlipEitherWay)
{
    // Group 7 makes the 3D parameters available, so Select can reach them.
    StoreEffectGroupSwitch(7, true);
    // Rotation wraps by 360: 180 + 5 = 185 is stored as -175, and -180 - 5 as 175. Mode and rear
    // speaker flip between 0 and 1 in either direction. X at 50 and width at 15 sit at ends where
    // the step is clamped.
    const struct { int id; float value; void (*step)(); const char* spoken; float stored; } cases[] = {
        { EffectParamId::SpatialRotation, 180, Up, "3D Rotation -175 deg", -175 },
        { EffectParamId::SpatialRotation, -180, Down, "3D Rotation 175 deg", 175 },
        { EffectParamId::SpatialMode, 0, Down, "3D Mode: 5.1 Surround", 1 },
        { EffectParamId::SpatialMode, 1, Up, "3D Mode: Binaural", 0 },
        // 1.7 wraps to -0.3 and back to 1.7, which the clamp makes 1.
        { EffectParamId::SpatialMode, 0.7f, Up, "3D Mode: 5.1 Surround", 1 },
        { EffectParamId::SpatialRearCenter, 1, Up, "3D Rear Speaker: Off", 0 },
        { EffectParamId::SpatialX, 50, Up, "3D Listener X 50", 50 },
        { EffectParamId::SpatialWidth, 15, Down, "3D Width 15 deg", 15 },
    };
    for (const auto& c : cases) {
        // Selecting comes first so that the step acts on c.id; SetEffectParam only stores the
        // value.
        Select(c.id);
        SetEffectParam(c.id, c.value);
        c.step();
        EXPECT_EQ(speech_.Last(), c.spoken);
        // The stored value is checked too, with the spoken text as the failure label.
        EXPECT_FLOAT_EQ(GetEffectParamValue(c.id), c.stored) << c.spoken;
    }
}

TEST_F(EffectCommands, EachParameterIsSpokenInItsFormat)
{
    StreamControlEnabled = {true, true, true, true};
    CurrentReverbAlgorithm = 3;
    // These groups, with all controls and algorithm 3, make every id in the table selectable.
    for (int group : {1, 2, 3, 4})
        StoreEffectGroupSwitch(group, true);
    const struct { int id; float value; const char* spoken; } cases[] = {
        { EffectParamId::Volume, 0.85f, "Volume 85%" },
        { EffectParamId::Pitch, 2, "Pitch +2 semitones" },
        { EffectParamId::Pitch, -3, "Pitch -3 semitones" },
        { EffectParamId::Tempo, -25, "Tempo -25%" },
        { EffectParamId::Rate, 1.25f, "Rate 1.25x" },
        { EffectParamId::I3DL2Room, -1500, "I3DL2 Room -1500mB" },
        { EffectParamId::I3DL2DecayTime, 1.49f, "I3DL2 Decay 1.49s" },
        { EffectParamId::EQBass, -3, "EQ Bass -3dB" },
        { EffectParamId::EQTreble, 0, "EQ Treble +0dB" },
        { EffectParamId::EQPreamp, -4, "EQ Preamp -4dB" },
        { EffectParamId::CompRatio, 4, "Comp Ratio 4:1" },
        { EffectParamId::CompAttack, 20.01f, "Comp Attack 20.01ms" },
        { EffectParamId::StereoWidth, 110, "Stereo Width 110%" },
    };
    for (const auto& c : cases) {
        Select(c.id);
        SetEffectParam(c.id, c.value);
        AnnounceEffectParam();
        // The expected answers show signed pitch and EQ, where zero is spoken "+0dB".
        EXPECT_EQ(speech_.Last(), c.spoken);
    }
    // Algorithm 2 is what makes the DX8 rows available.
    CurrentReverbAlgorithm = 2;
    Select(EffectParamId::DX8ReverbHFRatio);
    // Steps of 0.1 down from 0.5 would reach 0. The row's minimum, 0.001, holds instead, and the
    // next step stays there.
    EXPECT_EQ(Run({Down, Down, Down, Down, Down, Down}),
        (Answers{"DX8 HF Ratio 0.400", "DX8 HF Ratio 0.300", "DX8 HF Ratio 0.200", "DX8 HF Ratio 0.100",
            "DX8 HF Ratio 0.001", "DX8 HF Ratio 0.001"}));
}

TEST_F(EffectCommands, MinimumMaximumAndResetUseTheRow)
{
    StoreEffectGroupSwitch(1, true);
    Select(EffectParamId::EchoDelay);
    // Per the answers, Echo Delay's row runs from 10 to 2000 with a default of 300. Steps past
    // either end stay put.
    EXPECT_EQ(Run({SetEffectParamToMin, Down, SetEffectParamToMax, Up, ResetEffectParamToDefault}),
        (Answers{"Echo Delay 10ms", "Echo Delay 10ms", "Echo Delay 2000ms", "Echo Delay 2000ms", "Echo Delay 300ms"}));
}

TEST_F(EffectCommands, TempoAndRateAreRefusedForLiveStreamsAndPitchIsNot)
{
    // With Volume off, SelectFirst lands on Pitch.
    StreamControlEnabled = {false, true, true, true};
    IsLiveStream = true;
    SelectFirst();
    // Pitch still steps on a live stream. Selecting Tempo and Rate announces them, but stepping,
    // maximum and reset are refused with a spoken reason.
    EXPECT_EQ(Run({Up, Next, Up, SetEffectParamToMax, Next, ResetEffectParamToDefault}),
        (Answers{"Pitch +1 semitones", "Tempo 0%", "Not available for live streams", "Not available for live streams",
            "Rate 1.00x", "Not available for live streams"}));
    // A refused command leaves the tempo unchanged.
    EXPECT_FLOAT_EQ(PlaybackTempo, 0.0f);
}

TEST_F(EffectCommands, WithoutSpokenChangesOnlyTheRefusalsAndSwitchesSpeak)
{
    // With spoken changes off, selection and steps are silent. The live-stream refusal, the switch
    // announcement and "No parameters available" are still spoken.
    SpeakEffectChanges = false;
    StreamControlEnabled[2] = true;
    IsLiveStream = true;
    // Next selects Tempo silently, and the step is refused aloud.
    EXPECT_EQ(Run({Next, Up}), (Answers{"", "Not available for live streams"}));
    IsLiveStream = false;
    EXPECT_EQ(Run({Up}), (Answers{""}));
    EXPECT_FLOAT_EQ(PlaybackTempo, 5.0f);
    ToggleStreamControl(2);
    EXPECT_EQ(speech_.Last(), "Tempo disabled");
    // With Tempo disabled, nothing is available.
    EXPECT_EQ(Run({Previous}), (Answers{"No parameters available"}));
    SpeakEffectChanges = true;
}

TEST_F(EffectCommands, SwitchesSpeakTheirNameAndTheReverbCyclesItsAlgorithms)
{
    std::vector<std::string> spoken;
    for (int control = 0; control < 4; ++control) {
        ToggleStreamControl(control);
        spoken.push_back(speech_.Last());
    }
    EXPECT_EQ(spoken, (Answers{"Volume enabled", "Pitch enabled", "Tempo enabled", "Rate enabled"}));
    spoken.clear();
    // Group 0 cycles algorithms 1, 2 and 3, then off, then starts again.
    for (int i = 0; i < 5; ++i) {
        ToggleEffectGroup(0);
        spoken.push_back(speech_.Last());
    }
    EXPECT_EQ(spoken, (Answers{"Reverb: Freeverb", "Reverb: DX8 Reverb", "Reverb: I3DL2 Reverb", "Reverb: Off",
        "Reverb: Freeverb"}));
    spoken.clear();
    for (int group = 1; group < EffectGroupCount; ++group) {
        ToggleEffectGroup(group);
        spoken.push_back(speech_.Last());
    }
    // The seven names expected for groups 1 onward correspond to EffectGroupCount = 8.
    EXPECT_EQ(spoken, (Answers{"Echo enabled", "EQ enabled", "Compressor enabled", "Stereo Width enabled",
        "Center Cancel enabled", "Convolution enabled", "3D Audio enabled"}));
    ToggleEffectGroup(2);
    EXPECT_EQ(speech_.Last(), "EQ disabled");
    // Neither out-of-range call speaks: group 8 and stream control 4 lie past the ends.
    ToggleEffectGroup(8);
    ToggleStreamControl(4);
    EXPECT_EQ(speech_.Last(), "");
}

} // namespace
