// The effect types of BASS_ChannelSetFX, measured on real files decoded through the layer: the
// equaliser's bands, the compressor's static curve, the echo's repeats, the reverbs' decay times,
// Freeverb's dry/wet law and the volume effect, with their records refused when out of range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/audio/AudioLibrary.h"
#include "tests/platform/AudioTestSupport.h"
#include "tests/support/AudioSignals.h"
#include "tests/support/TempFolder.h"

using namespace audiotest;

namespace {

// Every generated file and every frame index in these tests uses this rate.
constexpr int Rate = 44100;

class AudioEffects : public ::testing::Test {
protected:
    // The file decoded whole with one effect of the type set to the record.
    template <typename Record>
    std::vector<float> Through(const std::filesystem::path& file, std::uint32_t type, const Record& record,
        std::uint32_t flags = FileFlags)
    {
        // Each call opens its own stream, so effects from earlier calls never stack on the file.
        std::uint32_t stream = OpenFile(file, flags);
        EXPECT_NE(stream, 0u) << BASS_ErrorGetCode();
        // Priority 0; the effect's record is set right after, before any sample is decoded.
        std::uint32_t fx = BASS_ChannelSetFX(stream, type, 0);
        EXPECT_NE(fx, 0u) << BASS_ErrorGetCode();
        EXPECT_TRUE(BASS_FXSetParameters(fx, &record)) << BASS_ErrorGetCode();
        std::vector<float> samples = DecodeAll(stream);
        BASS_StreamFree(stream);
        return samples;
    }

    // count gives each generated file a new name, so several tones in one test never overwrite
    // each other.
    std::filesystem::path Tone(double frequency, double amplitude = 0.25, double seconds = 1.0)
    {
        const std::filesystem::path file = folder / ("tone" + std::to_string(count++) + ".wav");
        MakeTone(file, frequency, seconds, Rate, amplitude);
        return file;
    }

    std::filesystem::path ImpulseFile(double seconds, int channel = 0)
    {
        const std::filesystem::path file = folder / ("impulse" + std::to_string(count++) + ".wav");
        signals::WriteFloatWav(file, signals::Impulse(static_cast<std::size_t>(seconds * Rate), 2, channel), 2, Rate);
        return file;
    }

    // The steady part of a channel: after the first half second.
    static std::vector<float> Steady(const std::vector<float>& stereo, int channel = 0)
    {
        // ~std::size_t{0} serves as "to the end", so the slice runs from half a second to the last
        // frame.
        return signals::Slice(ChannelOf(stereo, 2, channel), Rate / 2, ~std::size_t{0});
    }

    QuietDevice device;
    TempFolder folder;
    int count = 0;
};

TEST_F(AudioEffects, EachEqBandGivesItsGainAtItsCentreAndLeavesTwoOctavesAwayAlone)
{
    struct Case { float centre; float gain; float away; };
    // Each band is checked at its centre and two octaves away: 50 → 200 Hz, 1000 → 4000 Hz and
    // 12000 → 3000 Hz, the last below the centre.
    for (const Case& c : { Case{50, 9, 200}, Case{1000, -6, 4000}, Case{12000, 12, 3000} }) {
        // Band 0, with a bandwidth of one octave and Q 0, at the case's centre and gain, on all
        // channels.
        BASS_BFX_PEAKEQ band{0, 1.0f, 0.0f, c.centre, c.gain, BASS_BFX_CHANALL};
        for (const auto& [frequency, expected, tolerance] :
            { std::tuple{c.centre, double{c.gain}, 0.5}, std::tuple{c.away, 0.0, 1.0} }) {
            const std::filesystem::path file = Tone(frequency);
            const double dry = signals::RmsDb(Steady(DecodeAll(OpenFile(file))));
            const double wet = signals::RmsDb(Steady(Through(file, BASS_FX_BFX_PEAKEQ, band)));
            // Both decodes read the same file, so the dB difference is the band's gain alone, for
            // example 9 dB at 50 Hz and about 0 at 200 Hz.
            EXPECT_NEAR(wet - dry, expected, tolerance) << c.centre << " Hz band at " << frequency << " Hz";
        }
    }
}

TEST_F(AudioEffects, OneEqEffectHoldsSeveralBandsAndGivesBackTheOneAskedFor)
{
    std::uint32_t stream = OpenFile(Tone(1000));
    std::uint32_t fx = BASS_ChannelSetFX(stream, BASS_FX_BFX_PEAKEQ, 0);
    BASS_BFX_PEAKEQ low{0, 2.5f, 0.0f, 100, -4, BASS_BFX_CHANALL};
    // Band 1 is set by Q 0.7 with bandwidth 0, while band 0 uses a bandwidth and Q 0.
    BASS_BFX_PEAKEQ high{1, 0.0f, 0.7f, 1000, 6, BASS_BFX_CHANALL};
    ASSERT_TRUE(BASS_FXSetParameters(fx, &low));
    ASSERT_TRUE(BASS_FXSetParameters(fx, &high));
    BASS_BFX_PEAKEQ back{};
    back.lBand = 0;
    ASSERT_TRUE(BASS_FXGetParameters(fx, &back));
    EXPECT_EQ(back.fCenter, 100);
    EXPECT_EQ(back.fGain, -4);
    back.lBand = 1;
    ASSERT_TRUE(BASS_FXGetParameters(fx, &back));
    EXPECT_EQ(back.fQ, 0.7f);
    back.lBand = 2;
    // Band 2 was never set, so reading it fails with BASS_ERROR_ILLPARAM.
    EXPECT_FALSE(BASS_FXGetParameters(fx, &back));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);

    // Refused in turn: a centre of 22050 Hz, half the rate; a gain of 16 dB; a NaN centre; band
    // -1; and bandwidth and Q both zero.
    for (BASS_BFX_PEAKEQ bad : { BASS_BFX_PEAKEQ{0, 1, 0, 22050, 0, -1}, BASS_BFX_PEAKEQ{0, 1, 0, 100, 16, -1},
             BASS_BFX_PEAKEQ{0, 1, 0, std::numeric_limits<float>::quiet_NaN(), 0, -1},
             BASS_BFX_PEAKEQ{-1, 1, 0, 100, 0, -1}, BASS_BFX_PEAKEQ{0, 0, 0, 100, 0, -1} }) {
        EXPECT_FALSE(BASS_FXSetParameters(fx, &bad));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    }
    back.lBand = 0;
    ASSERT_TRUE(BASS_FXGetParameters(fx, &back));
    EXPECT_EQ(back.fCenter, 100); // a refused record changes nothing
    BASS_StreamFree(stream);
}

TEST_F(AudioEffects, TheCompressorFollowsItsStaticCurveAboveAndBelowTheThreshold)
{
    struct Case { double inputDb; float threshold; float ratio; float gain; double expectedDb; };
    // Above the threshold the output is threshold + (input - threshold) / ratio + gain: -10 dB
    // with T -20 and ratio 4 gives -20 + 10/4 = -17.5; -6 dB with T -30, ratio 10 and gain 5 gives
    // -30 + 2.4 + 5 = -22.6. Below it only the gain applies: -12 + 3 = -9.
    for (const Case& c : { Case{-30, -20, 4, 0, -30}, Case{-10, -20, 4, 0, -17.5}, Case{-4, -20, 4, 0, -16},
             Case{-6, -30, 10, 5, -22.6}, Case{-12, -6, 2, 3, -9} }) {
        // An amplitude of 10^(dB/20) makes the tone's peak sit at exactly the input level.
        const std::filesystem::path file = Tone(1000, std::pow(10.0, c.inputDb / 20), 2.0);
        // The record lists gain, threshold and ratio, then a 5 ms attack and a 100 ms release.
        BASS_BFX_COMPRESSOR2 record{c.gain, c.threshold, c.ratio, 5, 100, BASS_BFX_CHANALL};
        const std::vector<float> out = Through(file, BASS_FX_BFX_COMPRESSOR2, record);
        // The right channel from 1 s to 2 s, well after the attack has settled.
        const std::vector<float> last = signals::Slice(ChannelOf(out, 2, 1), Rate, 2 * Rate);
        EXPECT_NEAR(signals::PeakDb(last), c.expectedDb, 1.0) << "input " << c.inputDb << " dB, threshold " << c.threshold;
    }
}

// A second of a loud 1 kHz tone, then a quiet one below the threshold: the gain comes back 63 %
// of the way from its reduction in the set release time.
TEST_F(AudioEffects, TheCompressorReleasesInItsSetTime)
{
    constexpr double LoudDb = -4, QuietDb = -30;
    std::vector<float> stereo(static_cast<std::size_t>(4 * Rate) * 2);
    for (std::size_t f = 0; f < stereo.size() / 2; ++f) {
        const double level = std::pow(10.0, (f < Rate ? LoudDb : QuietDb) / 20);
        stereo[2 * f] = stereo[2 * f + 1] = static_cast<float>(level * std::sin(2 * M_PI * 1000.0 * f / Rate));
    }
    const std::filesystem::path file = folder / "loud-then-quiet.wav";
    signals::WriteFloatWav(file, stereo, 2, Rate);
    // 44100/500 = 88 frames, two periods of a 1 kHz tone at 44.1 frames each.
    constexpr std::size_t Window = Rate / 500; // two periods
    for (float release : {200.0f, 1000.0f}) {
        BASS_BFX_COMPRESSOR2 record{0, -20, 4, 5, release, BASS_BFX_CHANALL};
        const std::vector<float> out = ChannelOf(Through(file, BASS_FX_BFX_COMPRESSOR2, record), 2, 0);
        // Measured over the last four windows before the switch: -4 dB in gives about -16 dB out,
        // a reduction near -12 dB.
        const double reducedDb = signals::PeakDb(signals::Slice(out, Rate - 4 * Window, Rate)) - LoudDb;
        ASSERT_LT(reducedDb, -10) << release;
        double reached = 0;
        // The window steps by a quarter of its length from the switch and stops at the first
        // window whose reduction has shrunk to e^-1 of its value, about -4.4 dB from -12 dB, that
        // is 63 % of the way back; reached is the ms from the switch to that window's centre.
        for (std::size_t at = Rate; at + Window < out.size() && reached == 0; at += Window / 4) {
            if (signals::PeakDb(signals::Slice(out, at, at + Window)) - QuietDb > reducedDb * std::exp(-1.0))
                reached = 1000.0 * (at + Window / 2 - Rate) / Rate;
        }
        // reached stays 0 if no window ever recovers, which fails this check.
        EXPECT_NEAR(reached, release, release * 0.1);
    }
}

TEST_F(AudioEffects, AnImpulseThroughTheEchoComesBackAtTheDelayWithTheFeedbacksDecay)
{
    // A 0.1 s delay is 4410 frames.
    const std::size_t delay = Rate / 10;
    struct Case { int stereo; std::vector<std::pair<int, float>> repeats; }; // channel and level at 1D, 2D, 3D
    for (const Case& c : { Case{0, {{0, 1.0f}, {0, 0.5f}, {0, 0.25f}}}, Case{1, {{0, 1.0f}, {1, 0.5f}, {0, 0.25f}}} }) {
        // The record lists dry 1, wet 1, feedback 0.5, delay 0.1 s and the stereo switch; repeat n
        // comes at n × 4410 frames with level 0.5^(n-1).
        BASS_BFX_ECHO4 record{1.0f, 1.0f, 0.5f, 0.1f, c.stereo, BASS_BFX_CHANALL};
        const std::vector<float> out = Through(ImpulseFile(0.5), BASS_FX_BFX_ECHO4, record);
        const std::vector<float> left = ChannelOf(out, 2, 0);
        const std::vector<float> right = ChannelOf(out, 2, 1);
        EXPECT_FLOAT_EQ(left[0], 1.0f);
        for (std::size_t n = 1; n <= 3; ++n) {
            const auto& [channel, level] = c.repeats[n - 1];
            EXPECT_NEAR((channel == 0 ? left : right)[n * delay], level, 1e-5) << "stereo " << c.stereo << " repeat " << n;
            EXPECT_NEAR((channel == 0 ? right : left)[n * delay], 0.0f, 1e-6);
            // The frame just before each repeat on the left and just after it on the right must be
            // silent, so the repeat falls on that exact frame.
            EXPECT_NEAR(left[n * delay - 1] + right[n * delay + 1], 0.0f, 1e-6);
        }
    }
}

TEST_F(AudioEffects, EachRoomReverbsTailDecaysInItsSetTime)
{
    // A single 6 s impulse leaves room for the 4 s tail.
    const std::filesystem::path impulse = ImpulseFile(6.0);
    for (float seconds : { 0.5f, 1.5f, 3.0f }) {
        // The record lists input gain, mix, decay time in ms, and a high-frequency ratio near 1,
        // so the tail decays almost evenly across bands.
        BASS_DX8_REVERB dx8{0, 0, seconds * 1000, 0.999f};
        const std::vector<float> out = ChannelOf(Through(impulse, BASS_FX_DX8_REVERB, dx8), 2, 0);
        // Slicing from frame 1 drops the direct impulse; 20 % tolerance means 1.2–1.8 s for the
        // 1.5 s setting.
        EXPECT_NEAR(signals::DecayTime(signals::Slice(out, 1, out.size()), Rate), seconds, 0.2 * seconds) << "DX8 " << seconds;
    }
    for (float seconds : { 0.8f, 2.0f, 4.0f }) {
        // An I3DL2 record with the decay time in seconds and an HF ratio of 1; the right channel
        // is measured this time.
        BASS_DX8_I3DL2REVERB i3dl2{-1000, 0, 0, seconds, 1.0f, -2602, 0.007f, 200, 0.011f, 100, 100, 5000};
        const std::vector<float> out = ChannelOf(Through(impulse, BASS_FX_DX8_I3DL2REVERB, i3dl2), 2, 1);
        EXPECT_NEAR(signals::DecayTime(signals::Slice(out, 1, out.size()), Rate), seconds, 0.2 * seconds) << "I3DL2 " << seconds;
    }
}

TEST_F(AudioEffects, TheHighFrequencyRatioShortensTheTreblesDecay)
{
    const std::filesystem::path impulse = ImpulseFile(5.0);
    BASS_DX8_REVERB dx8{0, 0, 2000, 0.2f};
    std::vector<float> out = ChannelOf(Through(impulse, BASS_FX_DX8_REVERB, dx8), 2, 0);
    // The direct impulse is zeroed before band-passing, so only the reverb tail is filtered.
    out[0] = 0;
    const double low = signals::DecayTime(signals::BandPass(out, Rate, 300, 2), Rate);
    const double high = signals::DecayTime(signals::BandPass(out, Rate, 8000, 2), Rate);
    EXPECT_NEAR(low, 2.0, 0.4);
    EXPECT_LT(high, 0.6 * low);
}

TEST_F(AudioEffects, FreeverbMixesTheDryInputAndAWetTailByItsLevels)
{
    const std::filesystem::path impulse = ImpulseFile(3.0);
    auto run = [&](float dry, float wet, float width) {
        BASS_BFX_FREEVERB record{dry, wet, 0.5f, 0.5f, width, 0, BASS_BFX_CHANALL};
        return Through(impulse, BASS_FX_BFX_FREEVERB, record);
    };
    // With wet 0 the output is the impulse scaled to 0.7, and everything after it, the right half
    // of frame 0 included, is silence.
    const std::vector<float> dryOnly = run(0.7f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(dryOnly[0], 0.7f);
    // -400 dB is what PeakDb reports for a slice that is all zeros.
    EXPECT_EQ(signals::PeakDb(signals::Slice(dryOnly, 1, dryOnly.size())), -400.0);

    const std::vector<float> one = ChannelOf(run(0.0f, 1.0f, 1.0f), 2, 0);
    const std::vector<float> two = ChannelOf(run(0.5f, 2.0f, 1.0f), 2, 0);
    EXPECT_FLOAT_EQ(one[0], 0.0f);
    EXPECT_FLOAT_EQ(two[0], 0.5f);
    // No wet sound before the shortest comb's delay; after it, twice the wet level is 6 dB more.
    EXPECT_EQ(signals::PeakDb(signals::Slice(one, 0, 1116)), -400.0);
    // Doubling the wet level adds 20·log10(2) ≈ 6.02 dB; the dry 0.5 plays no part after frame 0.
    EXPECT_NEAR(signals::RmsDb(signals::Slice(two, 1116, two.size())) - signals::RmsDb(signals::Slice(one, 1116, one.size())),
        20 * std::log10(2.0), 0.05);
    EXPECT_GT(signals::PeakDb(one), -40.0); // a tail there is

    const std::vector<float> narrow = run(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(ChannelOf(narrow, 2, 0), ChannelOf(narrow, 2, 1)); // width 0: the same tail on both sides
}

TEST_F(AudioEffects, TheVolumeEffectScalesTheChosenChannelsOfFloatAndSixteenBitChannels)
{
    const std::filesystem::path file = Tone(440, 0.5);
    const double dry = signals::RmsDb(ChannelOf(DecodeAll(OpenFile(file)), 2, 0));
    // The second pass decodes the file as 16-bit integers instead of floats, with the same
    // expected levels.
    for (std::uint32_t flags : { FileFlags, FileFlags & ~BASS_SAMPLE_FLOAT }) {
        // lChannel 2 picks the right channel only; 0.25 is 20·log10(0.25) ≈ -12.04 dB there, while
        // the left must stay at the dry level.
        const std::vector<float> out = Through(file, BASS_FX_BFX_VOLUME, BASS_BFX_VOLUME{2, 0.25f}, flags);
        EXPECT_NEAR(signals::RmsDb(ChannelOf(out, 2, 1)) - dry, 20 * std::log10(0.25), 0.05) << flags;
        EXPECT_NEAR(signals::RmsDb(ChannelOf(out, 2, 0)), dry, 0.01) << flags;
    }
    BASS_BFX_VOLUME negative{BASS_BFX_CHANALL, -1};
    std::uint32_t stream = OpenFile(file);
    std::uint32_t fx = BASS_ChannelSetFX(stream, BASS_FX_BFX_VOLUME, 0);
    EXPECT_FALSE(BASS_FXSetParameters(fx, &negative));
    BASS_BFX_VOLUME back{};
    ASSERT_TRUE(BASS_FXGetParameters(fx, &back));
    // The refused negative volume leaves the effect at its default level of 1.
    EXPECT_EQ(back.fVolume, 1.0f);
    BASS_StreamFree(stream);
}

TEST_F(AudioEffects, ASampleThatIsNotFiniteIsScrubbedAndTheEchoGoesOn)
{
    std::vector<float> samples = signals::Impulse(Rate / 2, 2, 0);
    // NaN goes into the left sample of frame 100 and infinity into the right sample of frame 200.
    samples[2 * 100] = std::numeric_limits<float>::quiet_NaN();
    samples[2 * 200 + 1] = std::numeric_limits<float>::infinity();
    const std::filesystem::path file = folder / "bad.wav";
    signals::WriteFloatWav(file, samples, 2, Rate);
    BASS_BFX_ECHO4 record{1.0f, 1.0f, 0.5f, 0.1f, 0, BASS_BFX_CHANALL};
    const std::vector<float> out = Through(file, BASS_FX_BFX_ECHO4, record);
    for (float s : out)
        ASSERT_TRUE(std::isfinite(s));
    // The echo's first and second repeats still reach the left channel at 4410 and 8820 frames
    // with levels 1 and 0.5.
    EXPECT_NEAR(out[2 * (Rate / 10)], 1.0f, 1e-6);
    EXPECT_NEAR(out[2 * (Rate / 5)], 0.5f, 1e-6);
}

TEST_F(AudioEffects, RecordsOutsideTheirRangesAreRefused)
{
    std::uint32_t stream = OpenFile(Tone(440));
    // Each call adds a new effect to the one stream; a record passes only if the effect was
    // created, its record refused, and the error is BASS_ERROR_ILLPARAM.
    auto refused = [&](std::uint32_t type, const auto& record) {
        std::uint32_t fx = BASS_ChannelSetFX(stream, type, 0);
        return fx != 0 && !BASS_FXSetParameters(fx, &record) && BASS_ErrorGetCode() == BASS_ERROR_ILLPARAM;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Refused values: a 5000 ms DX8 decay, a NaN mix, a room level of +100, a Freeverb wet of 4, a
    // 7 s echo delay and a compressor ratio of 0.5.
    EXPECT_TRUE(refused(BASS_FX_DX8_REVERB, BASS_DX8_REVERB{0, 0, 5000, 0.5f}));
    EXPECT_TRUE(refused(BASS_FX_DX8_REVERB, BASS_DX8_REVERB{0, nan, 1000, 0.5f}));
    EXPECT_TRUE(refused(BASS_FX_DX8_I3DL2REVERB, BASS_DX8_I3DL2REVERB{100, 0, 0, 1, 1, 0, 0, 0, 0, 100, 100, 5000}));
    EXPECT_TRUE(refused(BASS_FX_BFX_FREEVERB, BASS_BFX_FREEVERB{0, 4, 0.5f, 0.5f, 1, 0, -1}));
    EXPECT_TRUE(refused(BASS_FX_BFX_ECHO4, BASS_BFX_ECHO4{1, 1, 0.5f, 7, 0, -1}));
    EXPECT_TRUE(refused(BASS_FX_BFX_COMPRESSOR2, BASS_BFX_COMPRESSOR2{0, -20, 0.5f, 10, 100, -1}));
    BASS_StreamFree(stream);
}

} // namespace
