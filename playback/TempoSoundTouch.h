#pragma once
// Tempo kind 0: the audio library's tempo stream over the decode stream. Tempo, pitch and rate
// are attributes of that stream, which synchronises itself, so this kind takes no lock. The
// tempo stream owns the decode stream: freeing it frees both.
#include "playback/TempoProcessor.h"

class SoundTouchProcessor final : public TempoProcessor {
public:
    ~SoundTouchProcessor() override;

    // Reads the [SoundTouch] options; they apply to this stream only.
    std::uint32_t CreateStream(std::uint32_t source, float sampleRate) override;
    void ReleaseStream() override;

    void SetTempo(float percent) override;
    void SetPitch(float semitones) override;
    void SetRate(float factor) override;
    float GetTempo() const override { return tempo_; }
    float GetPitch() const override { return pitch_; }
    float GetRate() const override { return rate_; }

    bool IsActive() const override { return tempoStream_ != 0; }
    int GetKind() const override { return TempoKindSoundTouch; }
    double GetLengthSeconds() const override;
    double GetPositionSeconds() const override;
    void SeekSeconds(double seconds) override;
    std::uint32_t GetSourceChannel() const override { return source_; }

private:
    std::uint32_t source_ = 0;
    std::uint32_t tempoStream_ = 0;
    float sampleRate_ = 44100;
    float tempo_ = 0;
    float pitch_ = 0;
    float rate_ = 1;
};
