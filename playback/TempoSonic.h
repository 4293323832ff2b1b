#pragma once
// Tempo kind 1, for speech: Sonic with the nonlinear speed-up of NonlinearSpeedup, which
// shortens steady sounds more than transitions. Blocks of 2048 frames; the last request of the
// stream carries the last samples, silence and the end flag together.
#include <memory>

#include "playback/NonlinearSpeedup.h"
#include "playback/TempoUserStream.h"

class SpeedyProcessor final : public UserStreamProcessor {
public:
    SpeedyProcessor();
    ~SpeedyProcessor() override;

    // Reads [Speedy] NonlinearSpeedup; it applies to this stream only.
    std::uint32_t CreateStream(std::uint32_t source, float sampleRate) override;
    bool IsActive() const override;
    int GetKind() const override { return TempoKindSpeedy; }

private:
    bool ProcessNextBlock() override;
    void ApplyParams() override;
    bool CanSeek() const override { return source_ != 0 && speedy_ != nullptr; }
    void SeekWithLock(double seconds) override;
    void ReleaseEngine() override { speedy_.reset(); }
    bool StartSpeedy();
    void Drain();

    // "class": the setting of the same name (core/AppSettings.h) hides the type where both are seen.
    std::unique_ptr<class NonlinearSpeedup> speedy_; // guarded by lock_; null when none
    bool nonlinearSpeedup_ = true;             // guarded by lock_
};
