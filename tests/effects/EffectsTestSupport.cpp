/*
 * Helpers the effects tests share. LoadSettingsText points the program at a settings file in the
 * test's folder and loads it in the order start-up uses, and MakeTone has sox write a stereo sine.
 * ChainTap hooks a DSP onto a channel and sums each block's squared samples under a mutex; LevelDb
 * clears that sum and reads it back as a level. SpokenAnswers counts speech queued through the
 * notifier; when asked, it drains the queue and waits for the capture to show the answer.
 */
#include "tests/effects/EffectsTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "core/AppSettings.h"
#include "core/EffectParams.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "platform/audio/AudioLibrary.h"
#include "tests/support/RunProcess.h"

namespace effectstest {

void LoadSettingsText(const TempFolder& folder, const std::string& ini)
{
    // The keyring is never asked: the bus address leads nowhere.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder / "no-bus").string()).c_str(), 1);
    const std::filesystem::path file = folder / "Larkspindle.ini";
    WriteFileBytes(file, ini);
    SettingsPath = file.wstring();
    LoadSettings();
    ResetEffectParamValues();
    LoadEffectSettings();
    RegisterTranslations();
    SetLanguage("en");
}

std::filesystem::path MakeTone(const TempFolder& folder, const std::string& name, double frequency, double seconds,
    double amplitude)
{
    const std::filesystem::path file = folder / name;
    RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", file.string(), "synth", std::to_string(seconds), "sine",
        std::to_string(frequency), "vol", std::to_string(amplitude)});
    return file;
}

ChainTap::ChainTap(std::uint32_t channel) : channel_(channel)
{
    // INT_MIN priority puts the tap after every other DSP and effect on the channel, so it sees
    // what the chain gives out.
    dsp_ = BASS_ChannelSetDSP(channel, Dsp, this, INT_MIN);
    EXPECT_NE(dsp_, 0u);
}

ChainTap::~ChainTap()
{
    // Removed before the object goes, so the callback never runs with a stale user pointer.
    BASS_ChannelRemoveDSP(channel_, dsp_);
}

void ChainTap::Dsp(std::uint32_t, std::uint32_t channel, void* buffer, std::uint32_t length, void* user)
{
    auto* tap = static_cast<ChainTap*>(user);
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(channel, &info);
    double sum = 0;
    std::size_t count = 0;
    if (info.flags & BASS_SAMPLE_FLOAT) {
        const auto* samples = static_cast<const float*>(buffer);
        for (count = 0; count < length / 4; ++count)
            sum += double{samples[count]} * samples[count];
    } else {
        const auto* samples = static_cast<const std::int16_t*>(buffer);
        for (count = 0; count < length / 2; ++count)
            sum += (samples[count] / 32768.0) * (samples[count] / 32768.0);
    }
    std::lock_guard guard(tap->lock_);
    tap->sumSquares_ += sum;
    tap->samples_ += count;
}

double ChainTap::LevelDb(double seconds)
{
    // What was buffered before the call was made with the chain as it was: let it pass first.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        std::lock_guard guard(lock_);
        sumSquares_ = 0;
        samples_ = 0;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    std::lock_guard guard(lock_);
    // The mean square turns into dB: a sine of amplitude 0.25 has a mean square of 0.03125, about
    // -15 dB. No samples at all give -400 instead of the log of zero.
    return samples_ == 0 ? -400.0 : 10.0 * std::log10(sumSquares_ / static_cast<double>(samples_));
}

SpokenAnswers::SpokenAnswers()
{
    SetSpeechPendingNotifier([this] { ++queued_; });
    InitSpeechQueue();
}

SpokenAnswers::~SpokenAnswers()
{
    ShutdownSpeechQueue();
    SetSpeechPendingNotifier({});
}

std::string SpokenAnswers::Last()
{
    if (queued_ == seen_)
        return "";
    seen_ = queued_;
    DrainSpeechQueue();
    // Every answer interrupts the one before, which the capture's module still holds: each adds
    // exactly one "say" line.
    for (int i = 0; i < 3000 && capture_.Lines().size() <= lines_; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<std::string> lines = capture_.Lines();
    if (lines.size() <= lines_)
        return "(nothing reached the speech service)";
    lines_ = lines.size();
    const std::string& last = lines.back();
    // The "say " prefix is cut; any other line comes back whole.
    return last.rfind("say ", 0) == 0 ? last.substr(4) : last;
}

} // namespace effectstest
