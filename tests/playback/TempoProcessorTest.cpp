// The tempo kinds driven as the opener drives them, over decode streams of real files: a tone from
// sox and a sentence from espeak-ng. What each processor hands its output stream is captured by a
// DSP on that stream (ahead of the device buffer) and measured; SDL's disk output runs without
// its real-time delay so that slow speeds do not take long.
#include <optional>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <kiss_fftr.h>

#include "core/AppSettings.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/AudioEngine.h"
#include "playback/MediaOpen.h"
#include "playback/NonlinearSpeedup.h"
#include "playback/Playlist.h"
#include "playback/TempoProcessor.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/RunProcess.h"

using namespace playbacktest;
using namespace std::chrono_literals;

namespace {

constexpr double TempoToneSeconds = 0.5;
constexpr double TempoToneFrequency = 440;

// What a processor produced, in its output stream's format.
struct Capture {
    std::mutex lock;
    std::vector<float> samples;
    int channels = 0;
    double rate = 0;

    std::size_t Size()
    {
        std::lock_guard guard(lock);
        return samples.size();
    }
};

void CaptureDsp(std::uint32_t, std::uint32_t, void* buffer, std::uint32_t length, void* user)
{
    auto* capture = static_cast<Capture*>(user);
    const auto* floats = static_cast<const float*>(buffer);
    std::lock_guard guard(capture->lock);
    capture->samples.insert(capture->samples.end(), floats, floats + length / sizeof(float));
}

class TempoKind : public ::testing::Test {
protected:
    void Start(const std::string& ini = "")
    {
        driver.emplace("SDL_AUDIODRIVER", "disk");
        diskFile.emplace("SDL_DISKAUDIOFILE", (folder / "device.raw").c_str());
        diskDelay.emplace("SDL_DISKAUDIODELAY", "0");
        settings.emplace(folder, ini);
        ASSERT_TRUE(InitAudioEngine());
    }

    void TearDown() override
    {
        if (processor)
            processor->ReleaseStream();
        processor.reset();
        if (source != 0)
            BASS_StreamFree(source);
        ShutdownAudioEngine();
    }

    // A processor of the kind over a decode stream of the file, with tempo and pitch set first as
    // the opener sets them.
    void Attach(int kind, const std::filesystem::path& file, float tempo, float pitch, float rate = 1)
    {
        const std::string path = file.string();
        source = BASS_StreamCreateFile(false, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        ASSERT_NE(source, 0u);
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(source, &info));
        processor = CreateTempoProcessor(kind);
        ASSERT_NE(processor, nullptr);
        processor->SetTempo(tempo);
        processor->SetPitch(pitch);
        processor->SetRate(rate);
        output = processor->CreateStream(source, static_cast<float>(info.freq));
        ASSERT_NE(output, 0u);
        ASSERT_TRUE(BASS_ChannelGetInfo(output, &info));
        capture.channels = static_cast<int>(info.chans);
        capture.rate = info.freq;
        ASSERT_NE(BASS_ChannelSetDSP(output, CaptureDsp, &capture, 0), 0u);
    }

    void PlayToEnd()
    {
        ASSERT_TRUE(BASS_ChannelPlay(output, false));
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (BASS_ChannelIsActive(output) != BASS_ACTIVE_STOPPED && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        EXPECT_EQ(BASS_ChannelIsActive(output), BASS_ACTIVE_STOPPED) << "the stream did not end";
    }

    std::filesystem::path Tone()
    {
        MakeTone(folder / "tone.wav", TempoToneFrequency, TempoToneSeconds);
        return folder / "tone.wav";
    }

    Sound Measured()
    {
        std::lock_guard guard(capture.lock);
        return MeasureAt(capture.samples, capture.channels, capture.rate);
    }

    TempFolder folder;
    std::optional<ScopedEnvironment> driver;
    std::optional<ScopedEnvironment> diskFile;
    std::optional<ScopedEnvironment> diskDelay;
    std::optional<LoadedSettings> settings;
    std::unique_ptr<TempoProcessor> processor;
    std::uint32_t source = 0;
    std::uint32_t output = 0;
    Capture capture;
};

struct StretchCase {
    const char* name;
    int kind;
    float tempo;
    float pitch;
    float rate;
    double speed;       // the speed factor the kind's clamps give
    double pitchFactor;
};

class TempoKindStretch : public TempoKind, public ::testing::WithParamInterface<StretchCase> {};

} // namespace

// The whole tone is heard, stretched by the clamped speed, at the shifted pitch.
TEST_P(TempoKindStretch, AToneComesOutAtTheSpeedAndPitch)
{
    const StretchCase& c = GetParam();
    Start();
    Attach(c.kind, Tone(), c.tempo, c.pitch, c.rate);
    PlayToEnd();
    const Sound sound = Measured();
    const double seconds = TempoToneSeconds / c.speed;
    EXPECT_NEAR(sound.seconds, seconds, 0.025 + seconds * 0.03);
    EXPECT_NEAR(sound.frequency, TempoToneFrequency * c.pitchFactor, TempoToneFrequency * c.pitchFactor * 0.02);
    EXPECT_GT(sound.rms, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Cases, TempoKindStretch,
    ::testing::Values(StretchCase{"SonicUnchanged", 1, 0, 0, 1, 1, 1},
        StretchCase{"SonicDoubled", 1, 100, 0, 1, 2, 1},
        StretchCase{"SonicHalved", 1, -50, 0, 1, 0.5, 1},
        StretchCase{"SonicFastestIsSix", 1, 900, 0, 1, 6, 1},
        StretchCase{"SonicSlowestIsATenth", 1, -95, 0, 1, 0.1, 1},
        StretchCase{"SonicOctaveUp", 1, 0, 12, 1, 1, 2},
        StretchCase{"SonicOctaveDown", 1, 0, -12, 1, 1, 0.5},
        StretchCase{"SonicRateTimesTempo", 1, 50, 0, 2, 3, 1},
        StretchCase{"RubberBandUnchanged", 2, 0, 0, 1, 1, 1},
        StretchCase{"RubberBandDoubled", 2, 100, 0, 1, 2, 1},
        StretchCase{"RubberBandHalved", 2, -50, 0, 1, 0.5, 1},
        StretchCase{"RubberBandNineIsNotClamped", 2, 800, 0, 1, 9, 1},
        StretchCase{"RubberBandFastestIsTen", 2, 1500, 0, 1, 10, 1},
        StretchCase{"RubberBandSlowestIsATenth", 2, -95, 0, 1, 0.1, 1},
        StretchCase{"RubberBandOctaveUp", 2, 0, 12, 1, 1, 2},
        StretchCase{"RubberBandOctaveDown", 2, 0, -12, 1, 1, 0.5},
        StretchCase{"RubberBandRateTimesTempo", 2, 50, 0, 2, 3, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpeechCase {
    const char* name;
    const char* ini;
    int kind;
    float tempo;
    float pitch;
    double speed;
    double pitchFactor;
};

class TempoKindSpeech : public TempoKind, public ::testing::WithParamInterface<SpeechCase> {};

// A mono source plays as a mono stream at its own rate; the sentence keeps its whole length at
// the speed (from its first to its last sound), and its spectrum moves only with the pitch.
TEST_P(TempoKindSpeech, ASpokenSentenceComesOutAtTheSpeedAndPitch)
{
    const SpeechCase& c = GetParam();
    Start(c.ini);
    MakeSpeech(folder / "speech.wav");
    const std::vector<float> original = ReadSamples(folder / "speech.wav");
    const Sound spoken = MeasureAt(original, 1, 22050);
    Attach(c.kind, folder / "speech.wav", c.tempo, c.pitch);
    EXPECT_EQ(capture.channels, 1);
    EXPECT_EQ(capture.rate, 22050);
    PlayToEnd();
    EXPECT_NEAR(Measured().seconds, spoken.seconds / c.speed, spoken.seconds / c.speed * 0.03);
    std::lock_guard guard(capture.lock);
    EXPECT_NEAR(SpectralCentroid(capture.samples, 1, 22050) / SpectralCentroid(original, 1, 22050), c.pitchFactor,
        c.pitchFactor * 0.15);
}

INSTANTIATE_TEST_SUITE_P(Cases, TempoKindSpeech,
    ::testing::Values(SpeechCase{"SonicNonlinearDoubled", "", 1, 100, 0, 2, 1},
        SpeechCase{"SonicLinearDoubled", "[Speedy]\nNonlinearSpeedup=0\n", 1, 100, 0, 2, 1},
        SpeechCase{"SonicNonlinearTripled", "", 1, 200, 0, 3, 1},
        SpeechCase{"SonicSlowed", "", 1, -40, 0, 0.6, 1},
        SpeechCase{"SonicOctaveUp", "", 1, 0, 12, 1, 2},
        SpeechCase{"RubberBandDoubled", "", 2, 100, 0, 2, 1},
        SpeechCase{"RubberBandCheaperDoubled", "[Signalsmith]\nPreset=1\n", 2, 100, 0, 2, 1},
        SpeechCase{"RubberBandSlowed", "", 2, -40, 0, 0.6, 1},
        SpeechCase{"RubberBandFifthDown", "[Signalsmith]\nTonalityLimit=8000\n", 2, 0, -7, 1,
            0.6674}),
    [](const auto& info) { return std::string(info.param.name); });

// Log power in 24 bands per 10 ms frame, over two frames with a Hann window.
std::vector<std::vector<double>> BandFrames(const std::vector<float>& mono, double rate)
{
    const int hop = static_cast<int>(rate / 100);
    const int size = 2 * hop;
    kiss_fftr_cfg fft = kiss_fftr_alloc(size, 0, nullptr, nullptr);
    std::vector<float> windowed(size);
    std::vector<kiss_fft_cpx> spectrum(hop + 1);
    std::vector<std::vector<double>> frames;
    for (std::size_t start = 0; start + size <= mono.size(); start += hop) {
        for (int i = 0; i < size; ++i)
            windowed[i] = mono[start + i] * static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / size));
        kiss_fftr(fft, windowed.data(), spectrum.data());
        std::vector<double> bands(24, 1e-3);
        for (int k = 1; k < hop; ++k)
            bands[std::min(23, static_cast<int>(24 * std::sqrt(double(k) / hop)))]
                += double(spectrum[k].r) * spectrum[k].r + double(spectrum[k].i) * spectrum[k].i;
        for (double& band : bands)
            band = std::log10(band);
        frames.push_back(std::move(bands));
    }
    kiss_fftr_free(fft);
    return frames;
}

double Distance(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

// For every input frame, the output time it got (in frames), from a dynamic time warping of the
// input's frames onto the output's.
std::vector<double> OutputShares(const std::vector<std::vector<double>>& in, const std::vector<std::vector<double>>& out)
{
    const std::size_t n = in.size();
    const std::size_t m = out.size();
    std::vector<double> cost((n + 1) * (m + 1), 1e300);
    auto at = [&](std::size_t i, std::size_t j) -> double& { return cost[i * (m + 1) + j]; };
    at(0, 0) = 0;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j)
            at(i, j) = Distance(in[i - 1], out[j - 1]) + std::min({at(i - 1, j), at(i, j - 1), at(i - 1, j - 1)});
    std::vector<std::vector<std::size_t>> inputsOf(m);
    for (std::size_t i = n, j = m; i > 0 && j > 0;) {
        inputsOf[j - 1].push_back(i - 1);
        const double up = at(i - 1, j), left = at(i, j - 1), diagonal = at(i - 1, j - 1);
        if (diagonal <= up && diagonal <= left)
            --i, --j;
        else if (up <= left)
            --i;
        else
            --j;
    }
    std::vector<double> shares(n, 0);
    for (const auto& inputs : inputsOf)
        for (std::size_t i : inputs)
            shares[i] += 1.0 / inputs.size();
    return shares;
}

struct Stretches {
    double steady = 0;     // output per input time of the steadiest loud frames
    double transition = 0; // and of the most changing frames
};

// The steadiest loud 30 % of the input's frames against the most changing 30 %.
Stretches MeasureStretches(const std::vector<float>& input, const std::vector<float>& output, double rate)
{
    const auto in = BandFrames(input, rate);
    const std::vector<double> shares = OutputShares(in, BandFrames(output, rate));
    std::vector<double> change(in.size(), 0), level(in.size(), 0);
    for (std::size_t i = 1; i < in.size(); ++i) {
        change[i] = Distance(in[i], in[i - 1]);
        for (double band : in[i])
            level[i] += band;
    }
    const double loudest = *std::max_element(level.begin(), level.end());
    std::vector<double> loudChanges;
    for (std::size_t i = 1; i < in.size(); ++i)
        if (level[i] > loudest - 36)
            loudChanges.push_back(change[i]);
    std::sort(loudChanges.begin(), loudChanges.end());
    const double steadyBelow = loudChanges[loudChanges.size() * 3 / 10];
    const double changingAbove = loudChanges[loudChanges.size() * 7 / 10];
    double steady = 0, steadyCount = 0, changing = 0, changingCount = 0;
    for (std::size_t i = 1; i < in.size(); ++i) {
        if (level[i] > loudest - 36 && change[i] <= steadyBelow)
            steady += shares[i], ++steadyCount;
        if (change[i] >= changingAbove)
            changing += shares[i], ++changingCount;
    }
    return {steady / steadyCount, changing / changingCount};
}

class TempoKindNonlinear : public TempoKind {
protected:
    std::vector<float> Stretched(const std::string& ini)
    {
        Start(ini);
        Attach(TempoKindSpeedy, folder / "speech.wav", 100, 0);
        PlayToEnd();
        std::vector<float> samples;
        {
            std::lock_guard guard(capture.lock);
            samples.swap(capture.samples);
        }
        TearDown();
        // The padding of the last request is not part of the sentence.
        while (!samples.empty() && samples.back() == 0.0f)
            samples.pop_back();
        return samples;
    }
};

// Against Sonic's even speed-up of the same sentence at the same speed, the nonlinear speed-up
// gives steady sounds less time and changing sounds more, and the sentence still takes half its
// time.
TEST_F(TempoKindNonlinear, SteadySoundsAreShortenedMoreThanTransitions)
{
    MakeSpeech(folder / "speech.wav");
    const std::vector<float> input = ReadSamples(folder / "speech.wav");
    const std::vector<float> even = Stretched("[Speedy]\nNonlinearSpeedup=0\n");
    const std::vector<float> nonlinear = Stretched("[Speedy]\nNonlinearSpeedup=1\n");
    EXPECT_NEAR(MeasureAt(nonlinear, 1, 22050).seconds / MeasureAt(input, 1, 22050).seconds, 0.5, 0.5 * 0.03);
    const Stretches evenly = MeasureStretches(input, even, 22050);
    const Stretches steered = MeasureStretches(input, nonlinear, 22050);
    EXPECT_LT(steered.steady, evenly.steady * 0.9);
    EXPECT_GT(steered.transition, evenly.transition * 1.1);
    EXPECT_LT(steered.steady, 0.5);
    EXPECT_GT(steered.transition, 0.5);
}

struct SpeedChangeCase {
    const char* name;
    float nonlinear;   // strength of the nonlinear speed-up
    float speedBefore;
    float speedAfter;
};

class TempoKindSpeedChange : public ::testing::TestWithParam<SpeedChangeCase> {};

// The sentence said five times, its first three seconds at one speed and the rest at another:
// the output lasts what the two speeds call for, however long the first one held.
TEST_P(TempoKindSpeedChange, TheMeanSpeedFollowsAChangeMidFile)
{
    const SpeedChangeCase& c = GetParam();
    TempFolder folder;
    MakeSpeech(folder / "speech.wav");
    const std::vector<float> sentence = ReadSamples(folder / "speech.wav");
    std::vector<float> input;
    for (int i = 0; i < 5; ++i)
        input.insert(input.end(), sentence.begin(), sentence.end());
    constexpr int Rate = 22050;
    constexpr int Block = 2048;
    const std::size_t changeAt = 3 * Rate;
    ASSERT_GT(input.size(), 2 * changeAt);

    const auto speedy = NonlinearSpeedup::Create(Rate, 1);
    ASSERT_NE(speedy, nullptr);
    speedy->EnableNonlinearSpeedup(c.nonlinear);
    speedy->SetSpeed(c.speedBefore);
    std::vector<float> block(Block);
    std::size_t produced = 0;
    auto drain = [&] {
        for (int got = speedy->ReadFloat(block.data(), Block); got > 0; got = speedy->ReadFloat(block.data(), Block))
            produced += static_cast<std::size_t>(got);
    };
    for (std::size_t at = 0; at < input.size(); at += Block) {
        if (at == changeAt / Block * Block)
            speedy->SetSpeed(c.speedAfter);
        const int frames = static_cast<int>(std::min<std::size_t>(Block, input.size() - at));
        ASSERT_TRUE(speedy->WriteFloat(input.data() + at, frames));
        drain();
    }
    speedy->Flush();
    drain();
    const double before = static_cast<double>(changeAt / Block * Block);
    const double expected = before / c.speedBefore + (input.size() - before) / c.speedAfter;
    EXPECT_NEAR(produced / expected, 1.0, 0.01) << produced / double(Rate) << " s, not " << expected / Rate;
}

INSTANTIATE_TEST_SUITE_P(Cases, TempoKindSpeedChange,
    ::testing::Values(SpeedChangeCase{"NonlinearRaisedFromUnchanged", 1, 1, 1.5f},
        SpeedChangeCase{"LinearRaisedFromUnchanged", 0, 1, 1.5f},
        SpeedChangeCase{"NonlinearRaisedFurther", 1, 1.5f, 3},
        SpeedChangeCase{"NonlinearLoweredToUnchanged", 1, 2, 1},
        SpeedChangeCase{"NonlinearSlowedFromFast", 1, 2, 0.7f}),
    [](const auto& info) { return std::string(info.param.name); });

class TempoKindSeek : public TempoKind, public ::testing::WithParamInterface<int> {};

// Four seconds of 440 Hz, then a second of 880 Hz. Paused in the first, the processor seeks into
// the second: from the seek on it hands out nothing of the first tone, and the rest of the second
// tone at the speed, at once. (The disk output plays in bursts: the first tone is long enough that
// the pause lands in it.)
TEST_P(TempoKindSeek, AfterASeekOnlyTheNewPositionIsHeard)
{
    Start();
    MakeTone(folder / "low.wav", 440, 4);
    MakeTone(folder / "high.wav", 880, 1);
    RunOrFail({"sox", (folder / "low.wav").string(), (folder / "high.wav").string(), (folder / "both.wav").string()});
    Attach(GetParam(), folder / "both.wav", 100, 0);
    ASSERT_TRUE(BASS_ChannelPlay(output, false));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (processor->GetPositionSeconds() < 0.3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(BASS_ChannelPause(output));
    ASSERT_LT(processor->GetPositionSeconds(), 3.9);
    processor->SeekSeconds(4.5);
    const std::size_t seekedAt = capture.Size();
    EXPECT_NEAR(processor->GetPositionSeconds(), 4.5, 0.01);
    ASSERT_TRUE(BASS_ChannelPlay(output, false));
    PlayToEnd();

    std::lock_guard guard(capture.lock);
    const std::vector<float> after(capture.samples.begin() + static_cast<std::ptrdiff_t>(seekedAt), capture.samples.end());
    const Sound heard = MeasureAt(after, capture.channels, capture.rate);
    EXPECT_NEAR(heard.seconds, 0.25, 0.03);
    EXPECT_NEAR(heard.frequency, 880, 880 * 0.02);
    const auto firstSound = std::find_if(after.begin(), after.end(), [](float s) { return std::fabs(s) > 0.01f; });
    EXPECT_LT(static_cast<double>(firstSound - after.begin()) / capture.channels / capture.rate, 0.05)
        << "silence after the seek";
}

// Two seconds of silence, then a tone. Seeked into the silence, played at 1.5 times and paused in
// the tone: the position is the source time of the output the device has played, which the
// tone's start in the output tells.
TEST_P(TempoKindSeek, ThePositionIsThatOfWhatIsHeard)
{
    Start();
    MakeTone(folder / "tone.wav", 440, 8);
    RunOrFail({"sox", (folder / "tone.wav").string(), (folder / "late.wav").string(), "pad", "2", "0"});
    constexpr double Speed = 1.5;
    Attach(GetParam(), folder / "late.wav", 50, 0);
    processor->SeekSeconds(1.5);
    const std::size_t seekedAt = capture.Size();
    ASSERT_TRUE(BASS_ChannelPlay(output, false));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (processor->GetPositionSeconds() < 2.6 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(BASS_ChannelPause(output));
    const double position = processor->GetPositionSeconds();
    const double heardFrames = static_cast<double>(BASS_ChannelGetPosition(output, BASS_POS_BYTE)) / sizeof(float) / capture.channels;

    std::lock_guard guard(capture.lock);
    const auto start = capture.samples.begin() + static_cast<std::ptrdiff_t>(seekedAt);
    const auto onset = std::find_if(start, capture.samples.end(), [](float s) { return std::fabs(s) > 0.01f; });
    ASSERT_NE(onset, capture.samples.end());
    const double onsetFrames = static_cast<double>(onset - start) / capture.channels;
    ASSERT_GT(heardFrames, onsetFrames);
    const double heardSeconds = 2.0 + (heardFrames - onsetFrames) * Speed / capture.rate;
    EXPECT_NEAR(position, heardSeconds, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TempoKindSeek, ::testing::Values(1, 2),
    [](const auto& info) { return info.param == 1 ? std::string("Sonic") : std::string("RubberBand"); });

TEST_F(TempoKind, AProcessorThatCannotStartStaysInactive)
{
    Start();
    for (int kind : {1, 2}) {
        std::unique_ptr<TempoProcessor> broken = CreateTempoProcessor(kind);
        ASSERT_NE(broken, nullptr);
        EXPECT_EQ(broken->CreateStream(0xDEAD, 44100), 0u) << kind;
        EXPECT_FALSE(broken->IsActive()) << kind;
        broken->SeekSeconds(1);
        EXPECT_EQ(broken->GetPositionSeconds(), 0) << kind;
    }
}

// Freed while its stream plays, the processor's stream procedure is never left waiting.
TEST_F(TempoKind, ReleasingWhilePlayingEndsTheStream)
{
    Start();
    MakeTone(folder / "long.wav", 440, 5);
    for (int kind : {1, 2}) {
        Attach(kind, folder / "long.wav", 0, 0);
        ASSERT_TRUE(BASS_ChannelPlay(output, false));
        std::this_thread::sleep_for(100ms);
        processor->ReleaseStream();
        EXPECT_FALSE(processor->IsActive()) << kind;
        EXPECT_EQ(processor->GetSourceChannel(), 0u) << kind;
        EXPECT_EQ(BASS_ChannelIsActive(output), BASS_ACTIVE_STOPPED) << kind;
        processor.reset();
        BASS_StreamFree(source);
        source = 0;
    }
}

class TempoKindOpening : public TempoKind {
protected:
    void TearDown() override
    {
        CloseAudioStreams();
        DestroyTempoProcessor();
        Playlist.clear();
        TempoKind::TearDown();
    }

    BoxRecorder boxes;
};

// The opener takes the kind from the settings at every open: a change applies to the next file.
TEST_F(TempoKindOpening, ChangingTheKindTakesEffectOnTheNextFile)
{
    Start("[Advanced]\nTempoAlgorithm=1\n");
    const std::wstring tone = Tone().wstring();
    Playlist = {tone};
    ASSERT_TRUE(OpenMediaFile(tone));
    EXPECT_EQ(CurrentTempoProcessor()->GetKind(), TempoKindSpeedy);
    TempoAlgorithm = TempoKindSignalsmith;
    EXPECT_EQ(CurrentTempoProcessor()->GetKind(), TempoKindSpeedy);
    ASSERT_TRUE(OpenMediaFile(tone));
    EXPECT_EQ(CurrentTempoProcessor()->GetKind(), TempoKindSignalsmith);
    EXPECT_NE(SourceStream, 0u) << "the opener keeps the decode stream of kinds 1 and 2";
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(TempoProcessorFactory, MakesEachKindWithItsStartingValues)
{
    const struct {
        int asked;
        int made;
    } kinds[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
    for (const auto& kind : kinds) {
        std::unique_ptr<TempoProcessor> processor = CreateTempoProcessor(kind.asked);
        ASSERT_NE(processor, nullptr);
        EXPECT_EQ(processor->GetKind(), kind.made) << kind.asked;
        EXPECT_FALSE(processor->IsActive());
        EXPECT_EQ(processor->GetTempo(), 0.0f);
        EXPECT_EQ(processor->GetPitch(), 0.0f);
        EXPECT_EQ(processor->GetRate(), 1.0f);
        EXPECT_EQ(processor->GetLengthSeconds(), 0);
        EXPECT_EQ(processor->GetSourceChannel(), 0u);
    }
}

TEST(TempoProcessorFactory, TheCurrentProcessorKeepsItsKindUntilTheNextOne)
{
    SetTempoProcessorKind(1);
    DestroyTempoProcessor();
    TempoProcessor* current = CurrentTempoProcessor();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetKind(), TempoKindSpeedy);
    SetTempoProcessorKind(2);
    EXPECT_EQ(CurrentTempoProcessor()->GetKind(), TempoKindSpeedy);
    DestroyTempoProcessor();
    EXPECT_EQ(CurrentTempoProcessor()->GetKind(), TempoKindSignalsmith);
    DestroyTempoProcessor();
}
