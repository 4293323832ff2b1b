// Effect presets in a real settings file: every value round trip, the list of names, loading
// while playing (measured) and while not, the overwrite question, and the names that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/AppSettings.h"
#include "core/EffectGroups.h"
#include "core/EffectParams.h"
#include "core/SettingsStore.h"
#include "core/WindowPort.h"
#include "effects/EffectControl.h"
#include "effects/EffectPresets.h"
#include "effects/EffectsChain.h"
#include "playback/AudioEngine.h"
#include "playback/MediaOpen.h"
#include "playback/PlayTrack.h"
#include "playback/TempoProcessor.h"
#include "tests/effects/EffectsTestSupport.h"

namespace {

using Names = std::vector<std::wstring>;

// Every effect value back to its default and every switch off.
void ResetEffectState()
{
    // The table reset leaves the playback floats alone, so Pitch through Rate are stored back to
    // their defaults one by one.
    ResetEffectParamValues();
    for (int id = EffectParamId::Pitch; id <= EffectParamId::Rate; ++id)
        StoreEffectParam(id, FindEffectParamInfo(id)->defaultValue);
    for (int group = 0; group < EffectGroupCount; ++group)
        SetEffectGroupEnabled(group, false);
    SetReverbAlgorithm(0);
    // Volume on and the rest off; a preset without stream keys leaves this as it is, as the
    // hand-written "Old" test expects.
    StreamControlEnabled = {true, false, false, false};
}

class EffectPresets : public testing::Test {
protected:
    void SetUp() override { Load(""); }
    void TearDown() override
    {
        // Removes the window port that SavingOverAPresetAsksFirst installs, so later tests get no
        // fake message box.
        RemoveWindowPort();
        ResetEffectState();
    }

    void Load(const std::string& ini)
    {
        effectstest::LoadSettingsText(folder_, ini);
        ResetEffectState();
    }

    // Reads the raw settings file so that the written keys and their order can be checked.
    std::string File() const { return ReadFileBytes(folder_ / "Larkspindle.ini"); }

    TempFolder folder_;
};

// A value of each row away from its default, within its range.
float Unusual(const EffectParamInfo& row)
{
    // Takes 0.3125 of the range: Pitch from -12 to 12 gives -12 + 24 × 0.3125 = -4.5, and Rate
    // from 0.25 to 4 gives 1.421875. These match "Pitch=-4.5000" and "Rate=1.4219" below.
    return row.min + (row.max - row.min) * 0.3125f;
}

TEST_F(EffectPresets, EveryValueAndSwitchTravelsThroughTheSettingsFile)
{
    for (const EffectParamInfo& row : EffectParamTable)
        SetEffectParam(row.id, row.id == EffectParamId::Volume ? 0.5f : Unusual(row));
    StreamControlEnabled = {false, true, false, true};
    SetReverbAlgorithm(2);
    for (int group : {1, 3, 4, 6})
        SetEffectGroupEnabled(group, true);
    ASSERT_TRUE(SaveEffectPreset(L"Everything"));

    // The keys in the order they are written.
    const std::string file = File();
    // Each key is searched from where the previous one was found, which checks their order. Pitch,
    // Tempo and Rate are written with four decimals and the ParamN keys with six.
    std::size_t at = file.find("[Preset_Everything]");
    ASSERT_NE(at, std::string::npos);
    for (const char* key : {"StreamEnabled0=0", "StreamEnabled3=1", "Pitch=-4.5000", "Tempo=10.9375", "Rate=1.4219",
             "ReverbAlgorithm=2", "DSPEnabled0=1", "DSPEnabled2=0", "DSPEnabled7=0", "Param1=-4.500000",
             "Param10=-6875.000000", "Param37=-18.750000"}) {
        const std::size_t next = file.find(key, at);
        ASSERT_NE(next, std::string::npos) << key;
        at = next;
    }

    ResetEffectState();
    PlaybackVolume = 0.9f;
    ASSERT_TRUE(LoadEffectPreset(L"Everything"));
    for (const EffectParamInfo& row : EffectParamTable) {
        const float expected = row.id == EffectParamId::Volume ? 0.9f : Unusual(row);
        // A relative tolerance allows for the rounding to four or six decimals.
        EXPECT_NEAR(GetEffectParamValue(row.id), expected, 1e-4 * std::max(1.0f, std::fabs(expected))) << row.name;
    }
    EXPECT_EQ(StreamControlEnabled, (std::array<bool, 4>{false, true, false, true}));
    EXPECT_EQ(CurrentReverbAlgorithm, 2);
    for (int group = 1; group < EffectGroupCount; ++group)
        EXPECT_EQ(IsEffectGroupEnabled(group), group == 1 || group == 3 || group == 4 || group == 6) << group;
}

TEST_F(EffectPresets, TheListKeepsOneEntryPerNameInTheOrderOfSaving)
{
    // Saving "Rock" a second time keeps its first place instead of adding an entry.
    for (const wchar_t* name : {L"Rock", L"Jazz", L"Talk", L"Rock"})
        ASSERT_TRUE(SaveEffectPreset(name));
    EXPECT_EQ(ReadPresetNames(), (Names{L"Rock", L"Jazz", L"Talk"}));
    // Names differing in case share one section of the file, so they are one preset.
    SetEffectParam(EffectParamId::Pitch, 5);
    // "jazz" replaces "Jazz" in the same place and takes the new spelling.
    ASSERT_TRUE(SaveEffectPreset(L"jazz"));
    EXPECT_EQ(ReadPresetNames(), (Names{L"Rock", L"jazz", L"Talk"}));
    EXPECT_TRUE(DeleteEffectPreset(L"jazz"));
    EXPECT_EQ(ReadPresetNames(), (Names{L"Rock", L"Talk"}));
    // After deletion the names are renumbered from 0, and the key left over at the old last index
    // is removed.
    EXPECT_EQ(ReadSettingInt(L"Presets", L"Count", -1), 2);
    EXPECT_EQ(ReadSettingText(L"Presets", L"Name1", L"", 127), L"Talk");
    EXPECT_EQ(ReadSettingText(L"Presets", L"Name2", L"gone", 127), L"gone");
    EXPECT_FALSE(LoadEffectPreset(L"Jazz"));
    EXPECT_FALSE(DeleteEffectPreset(L"Jazz"));
    // Names that are blank or empty are refused by every operation.
    EXPECT_FALSE(SaveEffectPreset(L"   "));
    EXPECT_FALSE(LoadEffectPreset(L""));
    EXPECT_FALSE(DeleteEffectPreset(L""));
}

TEST_F(EffectPresets, PresetsWrittenByHandLoadWithTheirGapsAndLimits)
{
    Load("[Presets]\nCount=3\nName0=Old\nName1=\nName2=Odd\n"
         "[Preset_Old]\nPitch=3\nReverbAlgorithm=7\nParam15=55\n"
         "[Preset_Odd]\nPitch=nan\nTempo=1e50\nReverbAlgorithm=-1\nParam14=inf\nParam16=garbage\nParam2=\n");
    // The empty Name1 is skipped.
    EXPECT_EQ(ReadPresetNames(), (Names{L"Old", L"Odd"}));
    Load("[Presets]\nCount=2147483647\nName0=Old\nName2=Odd\nName999999999=Far\nName2147483646=Last\n");
    // With a huge Count and sparse indexes, the names still come back in index order with the gaps
    // skipped.
    EXPECT_EQ(ReadPresetNames(), (Names{L"Old", L"Odd", L"Far", L"Last"}));
    // Writing the list also removes the old high-numbered key.
    WritePresetNames({L"New"});
    EXPECT_EQ(ReadPresetNames(), (Names{L"New"}));
    EXPECT_EQ(ReadSettingText(L"Presets", L"Name2147483646", L"gone", 127), L"gone");
    Load("[Presets]\nCount=3\nName0=Old\nName1=\nName2=Odd\n"
         "[Preset_Old]\nPitch=3\nReverbAlgorithm=7\nParam15=55\n"
         "[Preset_Odd]\nPitch=nan\nTempo=1e50\nReverbAlgorithm=-1\nParam14=inf\nParam16=garbage\nParam2=\n");
    SetEffectParam(EffectParamId::EchoMix, 70);
    ASSERT_TRUE(LoadEffectPreset(L"Old"));
    // ReverbAlgorithm=7 is clamped to 3, and Param15 sets EchoFeedback, whose id is 15.
    EXPECT_EQ(CurrentReverbAlgorithm, 3);
    EXPECT_FLOAT_EQ(PlaybackPitch, 3.0f);
    EXPECT_FLOAT_EQ(GetEffectParamValue(EffectParamId::EchoFeedback), 55.0f);
    EXPECT_FLOAT_EQ(GetEffectParamValue(EffectParamId::EchoMix), 70.0f); // absent: kept
    EXPECT_EQ(StreamControlEnabled, (std::array<bool, 4>{true, false, false, false}));

    SetEffectParam(EffectParamId::Tempo, 20);
    ASSERT_TRUE(LoadEffectPreset(L"Odd"));
    // An algorithm of -1 is clamped to 0.
    EXPECT_EQ(CurrentReverbAlgorithm, 0);
    // What is not a finite number becomes the row's default.
    EXPECT_FLOAT_EQ(PlaybackPitch, 0.0f);
    EXPECT_FLOAT_EQ(PlaybackTempo, 0.0f);
    // Param14=inf and Param16=garbage both give their row's default, so a key that cannot be
    // parsed is treated like one that is not finite.
    EXPECT_FLOAT_EQ(GetEffectParamValue(EffectParamId::EchoDelay), 300.0f);
    EXPECT_FLOAT_EQ(GetEffectParamValue(EffectParamId::EchoMix), 30.0f);
}

TEST_F(EffectPresets, RefusedNamesAreSaidAndWriteNothing)
{
    effectstest::SpokenAnswers speech;
    ASSERT_EQ(speech.StartError(), "");
    // Each forbidden character is refused by both save paths, and SavePresetNamed says why.
    for (const wchar_t* name : {L"a/b", L"[x]", L"k=v", L"semi;colon", L"back\\slash", L"tab\tinside", L"line\nbreak"}) {
        EXPECT_FALSE(SavePresetNamed(name)) << name;
        EXPECT_EQ(speech.Last(), "Preset names cannot contain [ ] = ; / \\ or control characters.");
        EXPECT_FALSE(SaveEffectPreset(name));
    }
    // Nothing about presets reaches the file: neither a name list nor a section.
    EXPECT_EQ(File().find("Preset"), std::string::npos);
    // A name of only whitespace is refused without a word.
    EXPECT_FALSE(SavePresetNamed(L" \t "));
    EXPECT_EQ(speech.Last(), "");

    // The name is trimmed before saving.
    EXPECT_TRUE(SavePresetNamed(L"\t Evening  "));
    EXPECT_EQ(speech.Last(), "Saved preset Evening");
    const std::wstring longName(200, L'n');
    EXPECT_TRUE(SavePresetNamed(longName));
    // A 200-character name is kept as its first 127 characters.
    EXPECT_EQ(ReadPresetNames(), (Names{L"Evening", std::wstring(127, L'n')}));
}

TEST_F(EffectPresets, SavingOverAPresetAsksFirst)
{
    effectstest::SpokenAnswers speech;
    std::vector<std::wstring> questions;
    MessageBoxAnswer answer = MessageBoxAnswer::No;
    WindowPort port;
    // The fake message box records caption and text and gives the test's chosen answer.
    port.showMessageBox = [&](const std::wstring& text, const std::wstring& caption, MessageBoxIcon,
                              MessageBoxButtons buttons) {
        EXPECT_EQ(buttons, MessageBoxButtons::YesNo);
        questions.push_back(caption + L": " + text);
        return answer;
    };
    InstallWindowPort(port);

    SetEffectParam(EffectParamId::Pitch, 2);
    ASSERT_TRUE(SavePresetNamed(L"Mine"));
    // Saving a new name asks nothing.
    EXPECT_TRUE(questions.empty());
    speech.Last();
    SetEffectParam(EffectParamId::Pitch, 7);
    // "MINE" matches "Mine" regardless of case, so the question is asked. Answering No keeps the
    // old pitch and speaks nothing.
    EXPECT_FALSE(SavePresetNamed(L"MINE"));
    EXPECT_EQ(questions, (Names{L"Save Effect Preset: A preset with this name already exists. Replace it?"}));
    EXPECT_EQ(speech.Last(), "");
    EXPECT_EQ(ReadSettingText(L"Preset_Mine", L"Pitch", L"", 63), L"2.0000");
    answer = MessageBoxAnswer::Yes;
    // Answering Yes overwrites the values, and the list still has one entry.
    EXPECT_TRUE(SavePresetNamed(L"Mine"));
    EXPECT_EQ(speech.Last(), "Saved preset Mine");
    EXPECT_EQ(ReadSettingText(L"Preset_Mine", L"Pitch", L"", 63), L"7.0000");
    EXPECT_EQ(ReadPresetNames(), (Names{L"Mine"}));
}

class PlayingPresets : public EffectPresets {
protected:
    void SetUp() override
    {
        EffectPresets::SetUp();
        // A real audio engine is needed for playback. TearDown shuts it down before the base
        // cleanup.
        ASSERT_TRUE(InitAudioEngine());
    }
    void TearDown() override
    {
        ShutdownAudioEngine();
        EffectPresets::TearDown();
    }
    void Play()
    {
        ReplacePlaylistAndPlay({effectstest::MakeTone(folder_, "tone.flac", 1000, 10, 0.25).wstring()}, 0, true);
        ASSERT_NE(PlaybackStream, 0u);
    }
};

TEST_F(PlayingPresets, APresetLoadedWhilePlayingChangesTheSound)
{
    SetEffectGroupEnabled(2, true);
    SetEffectParam(EffectParamId::EQPreamp, -12);
    SetEffectParam(EffectParamId::Pitch, 3);
    ASSERT_TRUE(SaveEffectPreset(L"Quiet"));
    ResetEffectState();

    Play();
    effectstest::ChainTap tap(PlaybackStream);
    // The level is measured before loading. The preset's -12 dB preamp should lower it by 12 dB,
    // within 1 dB.
    const double dry = tap.LevelDb();
    ASSERT_TRUE(LoadEffectPreset(L"Quiet"));
    EXPECT_NEAR(tap.LevelDb() - dry, -12.0, 1.0);
    // The preset's pitch reaches the tempo processor of the playing stream.
    EXPECT_FLOAT_EQ(CurrentTempoProcessor()->GetPitch(), 3.0f);
    EXPECT_NE(ChannelEffectHandle(EqPreampMember), 0u);
}

TEST_F(PlayingPresets, APresetLoadedWhileNothingPlaysReachesTheNextStream)
{
    SetEffectGroupEnabled(1, true);
    SetReverbAlgorithm(1);
    ASSERT_TRUE(SaveEffectPreset(L"Hall"));
    ResetEffectState();
    ASSERT_TRUE(LoadEffectPreset(L"Hall"));
    // With nothing playing, loading only stores the settings; the effects are applied when Play
    // opens a stream.
    EXPECT_EQ(ChannelEffectHandle(EchoMember), 0u);
    Play();
    EXPECT_NE(ChannelEffectHandle(EchoMember), 0u);
    EXPECT_NE(ChannelEffectHandle(ReverbMember), 0u);
}

} // namespace
