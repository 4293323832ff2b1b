#pragma once
// Tempo kind 2, for music: Rubber Band through RubberBandStretch, the default preset on its R3
// engine and the cheaper one on R2. Blocks of 1024 frames; at the end of the source the stretcher
// is flushed, the last samples come padded with silence and the next request ends the stream.
#include "playback/RubberBandStretch.h"
#include "playback/TempoUserStream.h"

class SignalsmithProcessor final : public UserStreamProcessor {
public:
    SignalsmithProcessor();
    ~SignalsmithProcessor() override;

    // Reads [Signalsmith] Preset and TonalityLimit; they apply to this stream only.
    std::uint32_t CreateStream(std::uint32_t source, float sampleRate) override;
    bool IsActive() const override;
    int GetKind() const override { return TempoKindSignalsmith; }

private:
    bool ProcessNextBlock() override;
    void ApplyParams() override;
    bool CanSeek() const override { return source_ != 0; }
    void SeekWithLock(double seconds) override;
    void ReleaseEngine() override;
    float TonalityLimitRatio() const;
    void Prime();
    std::size_t ReadIntoInputs(std::size_t frames);
    std::size_t StretchInputs(std::size_t frames);

    RubberBandStretch stretcher_;            // guarded by lock_, like everything below
    std::vector<std::vector<float>> inputs_; // per channel
    std::vector<std::vector<float>> outputs_;
    std::vector<const float*> inputPointers_;
    std::vector<float*> outputPointers_;
    int tonalityLimit_ = 0;                  // Hz, 0 = none
};
