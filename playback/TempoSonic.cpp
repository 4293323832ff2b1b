/*
 * Drives the speech tempo kind: each time Serve runs dry, one block of float samples is read from
 * the decode stream, written into the NonlinearSpeedup engine, and everything the engine has ready
 * is moved into the shared queue. A seek or a new stream builds a fresh engine.
 */
#include "playback/TempoSonic.h"

#include <cmath>

#include "core/AppSettings.h"
#include "platform/audio/AudioLibrary.h"

namespace {

constexpr int SonicBlockFrames = 2048;
constexpr int DrainFrames = 4096;
// Upper bound for SpeedFactor in this kind: tempo and rate asking for more than 6 times are held
// at 6.
constexpr double SpeedyFastestSpeed = 6;

} // namespace

SpeedyProcessor::SpeedyProcessor() : UserStreamProcessor(EndingKind::WithLastData, SpeedyFastestSpeed) {}

SpeedyProcessor::~SpeedyProcessor()
{
    ReleaseStream();
}

std::uint32_t SpeedyProcessor::CreateStream(std::uint32_t source, float sampleRate)
{
    std::lock_guard guard(lock_);
    nonlinearSpeedup_ = NonlinearSpeedup;
    if (!AttachSource(source, sampleRate) || !StartSpeedy())
        return 0;
    if (CreateOutputStream() == 0)
        speedy_.reset();
    return output_;
}

bool SpeedyProcessor::IsActive() const
{
    std::lock_guard guard(lock_);
    return speedy_ != nullptr;
}

// A new stream for the sample rate and channels, steered by the stored tempo, pitch and rate.
bool SpeedyProcessor::StartSpeedy()
{
    speedy_ = NonlinearSpeedup::Create(static_cast<int>(sampleRate_), channels_);
    if (!speedy_)
        return false;
    if (nonlinearSpeedup_)
        speedy_->EnableNonlinearSpeedup(1);
    ApplyParams();
    return true;
}

void SpeedyProcessor::ApplyParams()
{
    if (!speedy_)
        return;
    // Semitones to a frequency ratio: +12 gives 2.0, -12 gives 0.5 and 0 leaves the pitch alone.
    const float pitchFactor = std::pow(2.0f, pitch_ / 12.0f);
    speedy_->SetSpeed(static_cast<float>(SpeedFactor()));
    speedy_->SetPitch(pitchFactor);
}

bool SpeedyProcessor::ProcessNextBlock()
{
    if (sourceEnded_ || !speedy_)
        return false;
    readBuffer_.resize(static_cast<std::size_t>(channels_) * SonicBlockFrames);
    const std::uint32_t got = BASS_ChannelGetData(source_, readBuffer_.data(),
        static_cast<std::uint32_t>(readBuffer_.size() * sizeof(float)) | BASS_DATA_FLOAT);
    // No bytes and the error value both count as the end: the engine is flushed so its tail is
    // queued, and false tells Serve that no source data was used.
    if (got == 0 || got == static_cast<std::uint32_t>(-1)) {
        sourceEnded_ = true;
        speedy_->Flush();
        Drain();
        return false;
    }
    speedy_->WriteFloat(readBuffer_.data(), static_cast<int>(got / sizeof(float) / channels_));
    Drain();
    return true;
}

void SpeedyProcessor::Drain()
{
    std::vector<float> scratch(static_cast<std::size_t>(channels_) * DrainFrames);
    // Reads until the engine has nothing ready, so one block in may queue several chunks of up to
    // 4096 frames.
    for (int frames = speedy_->ReadFloat(scratch.data(), DrainFrames); frames > 0;
         frames = speedy_->ReadFloat(scratch.data(), DrainFrames))
        QueueInterleaved(scratch.data(), static_cast<std::size_t>(frames) * channels_);
}

void SpeedyProcessor::SeekWithLock(double seconds)
{
    SeekSource(seconds);
    // The engine is replaced rather than reused, so nothing it held from before the seek is heard.
    StartSpeedy();
}
