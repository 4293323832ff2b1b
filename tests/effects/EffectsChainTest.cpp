// The effects chain on the playing stream: members added and removed by the switches, the records
// they carry, values applied at once or kept for the next stream, the volume either as the last
// callback or as the stream's attribute; and the program's own callbacks measured on decoded
// files (stereo width, software volume).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/AppSettings.h"
#include "core/EffectGroups.h"
#include "core/EffectParams.h"
#include "effects/ChainCallbacks.h"
#include "effects/EffectControl.h"
#include "effects/EffectsChain.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/AudioEngine.h"
#include "playback/MediaOpen.h"
#include "playback/PlayTrack.h"
#include "tests/effects/EffectsTestSupport.h"
#include "tests/support/AudioSignals.h"

namespace {

// A removed effect's handle is stale. The I3DL2 record is the largest, so any effect can fill it.
bool EffectExists(std::uint32_t fx)
{
    BASS_DX8_I3DL2REVERB record{};
    // The parameters are read into a record big enough for any effect; only an error that names
    // the handle counts as gone, so an effect that exists but refuses the call still reads as
    // present.
    return BASS_FXGetParameters(fx, &record) || BASS_ErrorGetCode() != BASS_ERROR_HANDLE;
}

// Each test starts from an empty settings file and a running engine. TearDown stops the engine
// first, then turns every group switch off and resets the reverb algorithm, the legacy volume and
// the mute, which are globals and would otherwise carry into the next test.
class EffectsChain : public testing::Test {
protected:
    void SetUp() override
    {
        effectstest::LoadSettingsText(folder_, "");
        ASSERT_TRUE(InitAudioEngine());
    }

    void TearDown() override
    {
        ShutdownAudioEngine();
        for (int group = 0; group < EffectGroupCount; ++group)
            StoreEffectGroupSwitch(group, false);
        CurrentReverbAlgorithm = 0;
        LegacyVolume = false;
        Muted = false;
    }

    void Play(double seconds = 10)
    {
        // A 1000 Hz tone of the given length at amplitude 0.25 becomes the whole playlist, and its
        // first entry plays; the assertion ends the test when no stream came of it.
        ReplacePlaylistAndPlay({effectstest::MakeTone(folder_, "tone.flac", 1000, seconds, 0.25).wstring()}, 0, true);
        ASSERT_NE(PlaybackStream, 0u);
    }

    TempFolder folder_;
};

TEST_F(EffectsChain, TurningAGroupOnWhilePlayingAddsItsMembersOnceAndOffRemovesThem)
{
    Play();
    struct Case { int group; std::vector<ChainMember> members; };
    // Groups 1 to 7 with their members in chain order; group 2 alone owns four, the preamp and
    // three bands.
    for (const Case& c : { Case{1, {EchoMember}}, Case{2, {EqPreampMember, EqBassMember, EqMidMember, EqTrebleMember}},
             Case{3, {CompressorMember}}, Case{4, {StereoWidthMember}}, Case{5, {CenterCancelMember}},
             Case{6, {ConvolutionMember}}, Case{7, {SpatialAudioMember}} }) {
        SetEffectGroupEnabled(c.group, true);
        std::vector<std::uint32_t> handles;
        for (ChainMember member : c.members) {
            handles.push_back(ChannelEffectHandle(member));
            EXPECT_NE(handles.back(), 0u) << "group " << c.group << " member " << member;
        }
        // Turning on a group that is already on must keep the same handles, so no second copy of a
        // member joins the chain.
        SetEffectGroupEnabled(c.group, true);
        for (std::size_t i = 0; i < c.members.size(); ++i)
            EXPECT_EQ(ChannelEffectHandle(c.members[i]), handles[i]) << "turned on again, group " << c.group;
        SetEffectGroupEnabled(c.group, false);
        for (std::size_t i = 0; i < c.members.size(); ++i) {
            EXPECT_EQ(ChannelEffectHandle(c.members[i]), 0u);
            // Members ordered before StereoWidthMember are library effects, checked through
            // EffectExists. From it on they are the program's DSP callbacks, so removing such a
            // handle again must fail once the switch has removed it.
            if (c.members[i] < StereoWidthMember)
                EXPECT_FALSE(EffectExists(handles[i])) << "group " << c.group << " member " << c.members[i];
            else
                EXPECT_FALSE(BASS_ChannelRemoveDSP(PlaybackStream, handles[i]));
        }
    }
    EXPECT_NE(ChannelEffectHandle(SoftwareVolumeMember), 0u);
}

TEST_F(EffectsChain, TheReverbFollowsTheAlgorithmAndTakesOnlyItsOwnParameters)
{
    Play();
    // Algorithm 2 is the DX8 reverb, read back with its starting values: no input gain, a -10 mix,
    // a 1000 ms time and a high-frequency ratio of 0.5.
    SetReverbAlgorithm(2);
    const std::uint32_t dx8 = ChannelEffectHandle(ReverbMember);
    BASS_DX8_REVERB record{};
    ASSERT_TRUE(BASS_FXGetParameters(dx8, &record));
    EXPECT_EQ(record.fInGain, 0.0f);
    EXPECT_EQ(record.fReverbMix, -10.0f);
    EXPECT_EQ(record.fReverbTime, 1000.0f);
    EXPECT_FLOAT_EQ(record.fHighFreqRTRatio, 0.5f);

    SetEffectParam(EffectParamId::DX8ReverbTime, 2500);
    SetEffectParam(EffectParamId::ReverbRoom, 80); // Freeverb's: stored, the DX8 reverb stays
    ASSERT_TRUE(BASS_FXGetParameters(dx8, &record));
    EXPECT_EQ(record.fReverbTime, 2500.0f);

    // Switching to algorithm 1 frees the DX8 effect and makes a Freeverb, which takes the room
    // stored earlier: 80 becomes a room size of 0.8.
    SetReverbAlgorithm(1);
    EXPECT_FALSE(EffectExists(dx8));
    BASS_BFX_FREEVERB freeverb{};
    ASSERT_TRUE(BASS_FXGetParameters(ChannelEffectHandle(ReverbMember), &freeverb));
    EXPECT_FLOAT_EQ(freeverb.fRoomSize, 0.8f);
    EXPECT_FLOAT_EQ(freeverb.fDryMix, 0.7f);
    EXPECT_FLOAT_EQ(freeverb.fWetMix, 0.9f);
    EXPECT_EQ(freeverb.lChannel, BASS_BFX_CHANALL);

    SetReverbAlgorithm(3);
    BASS_DX8_I3DL2REVERB room{};
    ASSERT_TRUE(BASS_FXGetParameters(ChannelEffectHandle(ReverbMember), &room));
    // The I3DL2 room is a whole number: -1234.7 is cut toward zero to -1234, not rounded to -1235.
    SetEffectParam(EffectParamId::I3DL2Room, -1234.7f);
    ASSERT_TRUE(BASS_FXGetParameters(ChannelEffectHandle(ReverbMember), &room));
    EXPECT_EQ(room.lRoom, -1234);
    EXPECT_FLOAT_EQ(room.flDecayHFRatio, 0.83f);
    EXPECT_EQ(room.lReflections, -2602);

    SetReverbAlgorithm(0);
    EXPECT_EQ(ChannelEffectHandle(ReverbMember), 0u);
}

TEST_F(EffectsChain, EqBandsAreCentredOnTheSettingsWithinWhatTheRateAllows)
{
    // Both frequencies lie outside what a band may take: 2 Hz for the bass is raised to 10 Hz, and
    // 30000 Hz for the treble is lowered to 0.45 of the 44100 Hz rate, 19845 Hz.
    EQBassFreq = 2;
    EQTrebleFreq = 30000;
    SetEffectParam(EffectParamId::EQMid, -4);
    // No stream exists yet, so turning the group on only records the switch; Play makes the bands,
    // with the mid's -4 already set.
    SetEffectGroupEnabled(2, true); // before anything plays: only the switch
    EXPECT_EQ(ChannelEffectHandle(EqMidMember), 0u);
    Play();
    const struct { ChainMember member; float centre; float gain; } cases[] = {
        { EqBassMember, 10.0f, 0.0f }, { EqMidMember, 1000.0f, -4.0f }, { EqTrebleMember, 0.45f * 44100, 0.0f } };
    for (const auto& c : cases) {
        BASS_BFX_PEAKEQ band{};
        ASSERT_TRUE(BASS_FXGetParameters(ChannelEffectHandle(c.member), &band));
        EXPECT_FLOAT_EQ(band.fCenter, c.centre);
        EXPECT_EQ(band.fGain, c.gain);
        EXPECT_EQ(band.fBandwidth, 2.5f);
    }
    // TearDown leaves these two globals, so the test puts them back itself.
    EQBassFreq = 50;
    EQTrebleFreq = 12000;
}

TEST_F(EffectsChain, AnEffectChangesWhatThePlayingStreamGivesOut)
{
    Play();
    // The tap sits below every member, so dry is the chain's output with nothing enabled.
    effectstest::ChainTap tap(PlaybackStream);
    const double dry = tap.LevelDb();
    // The preamp value is set before the group is on and is applied when the switch turns it on: a
    // drop of 12 dB, within 1 dB.
    SetEffectParam(EffectParamId::EQPreamp, -12);
    SetEffectGroupEnabled(2, true);
    EXPECT_NEAR(tap.LevelDb() - dry, -12.0, 1.0);
    // A change while the group is on takes effect without switching the group again.
    SetEffectParam(EffectParamId::EQPreamp, -6);
    EXPECT_NEAR(tap.LevelDb() - dry, -6.0, 1.0);
    SetEffectGroupEnabled(2, false);
    EXPECT_NEAR(tap.LevelDb() - dry, 0.0, 1.0);
}

TEST_F(EffectsChain, LegacyVolumeUsesTheAttributeAndNoCallback)
{
    LegacyVolume = true;
    // The volume is squared on its way to the attribute: 0.5 gives 0.25, and 0.8 gives 0.64.
    SetEffectParam(EffectParamId::Volume, 0.5f);
    Play();
    EXPECT_EQ(ChannelEffectHandle(SoftwareVolumeMember), 0u);
    float volume = 0;
    ASSERT_TRUE(BASS_ChannelGetAttribute(PlaybackStream, BASS_ATTRIB_VOL, &volume));
    EXPECT_FLOAT_EQ(volume, 0.25f);
    SetEffectParam(EffectParamId::Volume, 0.8f);
    ASSERT_TRUE(BASS_ChannelGetAttribute(PlaybackStream, BASS_ATTRIB_VOL, &volume));
    EXPECT_FLOAT_EQ(volume, 0.64f);
    // Muted is only a flag; ApplyChannelEffects carries it to the stream, whose attribute then
    // reads 0.
    Muted = true;
    ApplyChannelEffects();
    ASSERT_TRUE(BASS_ChannelGetAttribute(PlaybackStream, BASS_ATTRIB_VOL, &volume));
    EXPECT_EQ(volume, 0.0f);
}

TEST_F(EffectsChain, TempoAndRateWaitForAStreamThatIsNotLive)
{
    // A rate set while nothing plays is kept for the next stream: 1.5 times 44100 gives a
    // frequency of 66150.
    SetEffectParam(EffectParamId::Rate, 1.5f); // nothing plays: kept for the next stream
    Play();
    float frequency = 0;
    ASSERT_TRUE(BASS_ChannelGetAttribute(PlaybackStream, BASS_ATTRIB_FREQ, &frequency));
    EXPECT_FLOAT_EQ(frequency, 1.5f * 44100);
    // On a live stream the rate is stored in PlaybackRate, but the stream's frequency stays as it
    // was.
    IsLiveStream = true;
    SetEffectParam(EffectParamId::Rate, 2.0f);
    ASSERT_TRUE(BASS_ChannelGetAttribute(PlaybackStream, BASS_ATTRIB_FREQ, &frequency));
    EXPECT_FLOAT_EQ(frequency, 1.5f * 44100);
    EXPECT_FLOAT_EQ(PlaybackRate, 2.0f);
    IsLiveStream = false;
    SetEffectParam(EffectParamId::Rate, 1.0f);
}

// The program's callbacks on a decode channel of a float WAV file, whose samples reach them as
// written (or as 16-bit samples without the float flag).
class ChainCallbacks : public testing::Test {
protected:
    // Writes the samples as a 44100 Hz float WAV and opens it as a decode stream with the given
    // flags. It adds the DSP when one is given and reads back as many samples as were written.
    // Without BASS_SAMPLE_FLOAT the 16-bit values are copied into floats unscaled, from -32768 to
    // 32767. Lengths passed to BASS are in bytes: four per float, two per 16-bit sample.
    std::vector<float> Decoded(const std::vector<float>& samples, int chans, DSPPROC* dsp, std::uint32_t flags)
    {
        const std::filesystem::path file = folder_ / "in.wav";
        signals::WriteFloatWav(file, samples, chans, 44100);
        const std::wstring path = file.wstring();
        std::uint32_t stream = BASS_StreamCreateFile(false, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | flags);
        EXPECT_NE(stream, 0u);
        if (dsp != nullptr)
            BASS_ChannelSetDSP(stream, dsp, nullptr, 0);
        std::vector<float> out(samples.size());
        if (flags & BASS_SAMPLE_FLOAT) {
            BASS_ChannelGetData(stream, out.data(), static_cast<std::uint32_t>(out.size() * 4));
        } else {
            std::vector<std::int16_t> ints(samples.size());
            BASS_ChannelGetData(stream, ints.data(), static_cast<std::uint32_t>(ints.size() * 2));
            for (std::size_t i = 0; i < ints.size(); ++i)
                out[i] = ints[i];
        }
        BASS_StreamFree(stream);
        return out;
    }

    void SetUp() override { ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)); }
    void TearDown() override
    {
        BASS_Free();
        PlaybackVolume = 1.0f;
        Muted = false;
        EffectParamValues[EffectParamId::StereoWidth] = 100.0f;
    }

    TempFolder folder_;
};

TEST_F(ChainCallbacks, StereoWidthScalesTheSideAndLeavesMonoAlone)
{
    // The frame 0.5, 0.1 has a mid of 0.3 and a side of 0.2, and the width scales the side by
    // width/100. At 150 the side is 0.3, giving 0.6 and 0.0; at 0 both channels are 0.3; at 200
    // the side is 0.4, giving 0.7 and -0.1.
    const struct { float width; float left; float right; } cases[] = { { 150, 0.6f, 0.0f }, { 0, 0.3f, 0.3f },
        { 100, 0.5f, 0.1f }, { 200, 0.7f, -0.1f } };
    for (const auto& c : cases) {
        EffectParamValues[EffectParamId::StereoWidth] = c.width;
        const std::vector<float> out = Decoded({0.5f, 0.1f, 0.5f, 0.1f}, 2, StereoWidthDsp, BASS_SAMPLE_FLOAT);
        EXPECT_FLOAT_EQ(out[2], c.left) << c.width;
        EXPECT_FLOAT_EQ(out[3], c.right) << c.width;
    }
    EffectParamValues[EffectParamId::StereoWidth] = 200;
    EXPECT_EQ(Decoded({0.5f, 0.1f}, 1, StereoWidthDsp, BASS_SAMPLE_FLOAT), (std::vector<float>{0.5f, 0.1f}));
    // 16-bit: computed in float and clamped, never wrapped.
    const std::vector<float> ints = Decoded({0.9f, -0.9f}, 2, StereoWidthDsp, 0);
    // Opposite samples of 0.9 are all side; widened, they pass full scale and are held at the
    // limits instead of wrapping to the other sign.
    EXPECT_EQ(ints[0], 32767);
    EXPECT_EQ(ints[1], -32767);
}

TEST_F(ChainCallbacks, SoftwareVolumeClampsSixteenBitSamplesAndLeavesVolumeOneBitIdentical)
{
    const std::vector<float> samples{20000 / 32767.0f, -20000 / 32767.0f, 9000 / 32767.0f, 0.123456f};
    const std::vector<float> in = Decoded(samples, 2, nullptr, 0);
    // A PlaybackVolume of 2.0 multiplies by 4. 20000 and 9000 pass 32767 and are held there,
    // -20000 is held at -32768, and the small sample becomes four times its decoded value, cut
    // toward zero.
    PlaybackVolume = 2.0f; // four times the level
    const std::vector<float> loud = Decoded(samples, 2, SoftwareVolumeDsp, 0);
    EXPECT_EQ(loud[0], 32767);
    EXPECT_EQ(loud[1], -32768);
    EXPECT_EQ(loud[2], 32767);
    EXPECT_EQ(loud[3], std::trunc(in[3] * 4));
    PlaybackVolume = 0.5f;
    // At 0.5 the gain is a quarter: a decoded 9000 gives 2250.
    EXPECT_EQ(Decoded(samples, 2, SoftwareVolumeDsp, 0)[2], std::trunc(in[2] / 4));
    PlaybackVolume = 1.0f;
    // At volume 1.0 the callback leaves both 16-bit and float output exactly as decoding gives it.
    for (std::uint32_t flags : { std::uint32_t{0}, BASS_SAMPLE_FLOAT })
        EXPECT_EQ(Decoded(samples, 2, SoftwareVolumeDsp, flags), Decoded(samples, 2, nullptr, flags)) << flags;
    Muted = true;
    EXPECT_EQ(Decoded(samples, 2, SoftwareVolumeDsp, BASS_SAMPLE_FLOAT), std::vector<float>(4, 0.0f));
}

} // namespace
