#pragma once
// What the effects tests share: the program's settings loaded from a private file, the audio
// engine on the test's output with a tone playing, a tap at the end of the playing stream's chain
// that measures what the chain gives out, and spoken answers read back from a real
// speech-dispatcher.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "tests/support/SpeechCapture.h"
#include "tests/support/TempFolder.h"

namespace effectstest {

// Writes the settings file with this INI text and loads it as the program does at start
// (LoadSettings, ResetEffectParamValues, LoadEffectSettings); translations in English.
void LoadSettingsText(const TempFolder& folder, const std::string& ini);

// A stereo sine tone written by sox.
std::filesystem::path MakeTone(const TempFolder& folder, const std::string& name, double frequency, double seconds,
    double amplitude = 0.5);

// The level of what leaves the chain of a channel, measured by a DSP below every member.
class ChainTap {
public:
    explicit ChainTap(std::uint32_t channel);
    ~ChainTap();
    // The RMS level in dB over the blocks the chain gives in the next `seconds`.
    double LevelDb(double seconds = 0.4);

private:
    static void Dsp(std::uint32_t, std::uint32_t channel, void* buffer, std::uint32_t length, void* user);

    std::uint32_t channel_;
    std::uint32_t dsp_ = 0;
    std::mutex lock_;
    double sumSquares_ = 0; // guarded by lock_
    std::size_t samples_ = 0; // guarded by lock_
};

// The spoken answers of the commands, taken by a real speech-dispatcher: stands in for the main
// window's queue draining.
class SpokenAnswers {
public:
    SpokenAnswers();
    ~SpokenAnswers();
    const std::string& StartError() const { return capture_.StartError(); }
    // What the last command asked to be spoken, "" when it asked nothing.
    std::string Last();

private:
    SpeechCapture capture_;
    std::atomic<int> queued_{0};
    int seen_ = 0;
    std::size_t lines_ = 0;
};

} // namespace effectstest
