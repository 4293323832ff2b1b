// Tempo streams: a decode channel played through SoundTouch, with tempo, pitch and rate as
// attributes. Positions and length are those of the source, in source time.
//
// SoundTouch takes at most 16 channels (its anti-alias filter fewer) and rates up to 192 kHz, and
// throws or asserts past them: a source of more than two channels is folded to stereo, and one
// above that rate (DSD decodes at 352.8 kHz) is brought under it by a whole divisor before
// SoundTouch and back to its own rate after, so the stream keeps the source's rate.
#include <SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <optional>
#include <vector>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/Channel.h"
#include "platform/audio/LastError.h"
#include "platform/audio/PlaybackBuffer.h"
#include "platform/audio/RateStep.h"

namespace audio {
namespace {

constexpr std::size_t SourceBlockFrames = 1024;
constexpr std::size_t ClickFadeFrames = 128;
constexpr std::uint32_t MaxStretchRate = 192000;
constexpr int MinAntiAliasLength = 8;
constexpr int MaxAntiAliasLength = 128;

std::uint32_t RateDivisor(std::uint32_t rate)
{
    return (rate + MaxStretchRate - 1) / MaxStretchRate;
}

// SoundTouch's anti-alias filter takes lengths in steps of 8: the nearest one in its range.
int AntiAliasLength(float value)
{
    int steps = static_cast<int>(std::lround(std::clamp(value, 0.0f, 1024.0f) / 8.0f));
    return std::clamp(steps * 8, MinAntiAliasLength, MaxAntiAliasLength);
}

class TempoStream final : public Channel {
public:
    TempoStream(ChannelPtr source, std::uint32_t flags)
        : Channel(source->freq, std::min<std::uint32_t>(source->chans, 2), flags), source_(std::move(source)),
          freeSource_((flags & BASS_FX_FREESOURCE) != 0), divisor_(RateDivisor(source_->freq)),
          rateHz_(static_cast<float>(source_->freq))
    {
        stretch_.setSampleRate(source_->freq / divisor_);
        stretch_.setChannels(chans);
        if (divisor_ > 1) {
            down_.emplace(chans);
            up_.emplace(chans);
        }
        input_.resize(SourceBlockFrames * source_->chans);
        folded_.resize(SourceBlockFrames * chans);
        ints_.resize(SourceBlockFrames * source_->chans);
        fadeTail_.resize(ClickFadeFrames * chans);
        std::lock_guard guard(source_->processLock);
        fed_ = seekBase_ = source_->PositionFrames();
    }

    ~TempoStream() override
    {
        if (freeSource_ && TakeChannel(source_->handle))
            ReleaseChannel(source_);
    }

    std::size_t ReadSource(float* out, std::size_t frames, bool& ended) override
    {
        std::size_t produced = 0;
        try {
            produced = Stretched(out, frames, ended);
        } catch (const std::exception&) {
            ended = true; // SoundTouch refused its input; the stream ends with what it gave
        }
        FadeIn(out, produced);
        return produced;
    }

    std::uint64_t LengthFrames() override
    {
        std::lock_guard guard(source_->processLock);
        return source_->LengthFrames();
    }

    // The source frame of the next output frame: what was fed, less what SoundTouch still holds,
    // its ready output counted back into source time.
    std::uint64_t PositionFrames() override
    {
        double speed = (1.0 + tempo_ / 100.0) * (rateHz_ / source_->freq);
        double held = (stretch_.numUnprocessedSamples() + stretch_.numSamples() * speed) * divisor_ +
            static_cast<double>(upReady_.size() / chans - upAt_) * speed;
        double position = static_cast<double>(fed_) - held;
        return static_cast<std::uint64_t>(std::clamp(position, static_cast<double>(seekBase_),
            static_cast<double>(fed_)));
    }

    bool SeekFrames(std::uint64_t frame, bool flush) override
    {
        std::lock_guard guard(source_->processLock);
        if (!source_->SeekFrames(frame, true))
            return false;
        source_->ended = source_->endFired = false;
        if (flush) {
            stretch_.clear();
            upReady_.clear();
            upAt_ = 0;
        }
        if (down_) {
            down_->Reset();
            up_->Reset();
        }
        fed_ = seekBase_ = frame;
        sourceEnded_ = flushed_ = false;
        return true;
    }

    bool GetKindAttribute(std::uint32_t attrib, float& value) override
    {
        switch (attrib) {
        case BASS_ATTRIB_TEMPO: value = tempo_; return true;
        case BASS_ATTRIB_TEMPO_PITCH: value = pitch_; return true;
        case BASS_ATTRIB_TEMPO_FREQ: value = rateHz_; return true;
        case BASS_ATTRIB_TEMPO_OPTION_PREVENT_CLICK: value = preventClick_ ? 1.0f : 0.0f; return true;
        default:
            break;
        }
        if (int setting = SettingOf(attrib); setting >= 0) {
            value = static_cast<float>(stretch_.getSetting(setting));
            return true;
        }
        std::lock_guard guard(source_->processLock);
        return source_->GetKindAttribute(attrib, value);
    }

    bool SetKindAttribute(std::uint32_t attrib, float value) override
    {
        try {
            return SetStretchAttribute(attrib, value);
        } catch (const std::exception&) {
            return FailFalse(BASS_ERROR_ILLPARAM);
        }
    }

    const char* GetTags(std::uint32_t kind) override { return source_->GetTags(kind); }
    bool Buffering() override { return source_->Buffering(); }

private:
    static int SettingOf(std::uint32_t attrib)
    {
        switch (attrib) {
        case BASS_ATTRIB_TEMPO_OPTION_USE_AA_FILTER: return SETTING_USE_AA_FILTER;
        case BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH: return SETTING_AA_FILTER_LENGTH;
        case BASS_ATTRIB_TEMPO_OPTION_USE_QUICKALGO: return SETTING_USE_QUICKSEEK;
        case BASS_ATTRIB_TEMPO_OPTION_SEQUENCE_MS: return SETTING_SEQUENCE_MS;
        case BASS_ATTRIB_TEMPO_OPTION_SEEKWINDOW_MS: return SETTING_SEEKWINDOW_MS;
        case BASS_ATTRIB_TEMPO_OPTION_OVERLAP_MS: return SETTING_OVERLAP_MS;
        default: return -1;
        }
    }

    bool SetStretchAttribute(std::uint32_t attrib, float value)
    {
        switch (attrib) {
        case BASS_ATTRIB_TEMPO:
            BeginClickFade();
            tempo_ = std::clamp(value, -95.0f, 5000.0f);
            stretch_.setTempoChange(tempo_);
            return true;
        case BASS_ATTRIB_TEMPO_PITCH:
            BeginClickFade();
            pitch_ = std::clamp(value, -60.0f, 60.0f);
            stretch_.setPitchSemiTones(static_cast<double>(pitch_));
            return true;
        case BASS_ATTRIB_TEMPO_FREQ:
            BeginClickFade();
            rateHz_ = value > 0 ? std::clamp(value, source_->freq / 20.0f, source_->freq * 20.0f)
                                : static_cast<float>(source_->freq);
            stretch_.setRate(rateHz_ / source_->freq);
            return true;
        case BASS_ATTRIB_TEMPO_OPTION_PREVENT_CLICK:
            preventClick_ = value != 0.0f;
            return true;
        case BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH:
            stretch_.setSetting(SETTING_AA_FILTER_LENGTH, AntiAliasLength(value));
            return true;
        default:
            break;
        }
        int setting = SettingOf(attrib);
        if (setting < 0)
            return FailFalse(BASS_ERROR_ILLTYPE);
        stretch_.setSetting(setting, static_cast<int>(value));
        return true;
    }

    // Up to frames frames of SoundTouch's output at the source's rate, fed from the source as
    // it needs; ended set after the last.
    std::size_t Stretched(float* out, std::size_t frames, bool& ended)
    {
        std::size_t produced = 0;
        while (produced < frames) {
            produced += TakeOutput(out + produced * chans, frames - produced);
            if (produced == frames)
                break;
            if (sourceEnded_) {
                if (flushed_) {
                    ended = true;
                    break;
                }
                stretch_.flush();
                flushed_ = true;
                continue;
            }
            if (!FeedBlock())
                break;
        }
        return produced;
    }

    // What SoundTouch has ready, brought back up to the source's rate when it works below it.
    std::size_t TakeOutput(float* out, std::size_t frames)
    {
        if (!up_)
            return stretch_.receiveSamples(out, static_cast<unsigned>(frames));
        if (upAt_ * chans == upReady_.size()) {
            upReady_.clear();
            upAt_ = 0;
            unsigned got = stretch_.receiveSamples(folded_.data(), SourceBlockFrames);
            ConvertInto(*up_, folded_.data(), got, divisor_, got == 0 && flushed_, chans, upReady_);
        }
        std::size_t n = std::min(frames, upReady_.size() / chans - upAt_);
        std::copy_n(upReady_.begin() + static_cast<std::ptrdiff_t>(upAt_ * chans), n * chans, out);
        upAt_ += n;
        return n;
    }

    // One block from the source into SoundTouch; false when the source is stalled.
    bool FeedBlock()
    {
        std::size_t got = ReadSourceBlock();
        const float* block = input_.data();
        if (source_->chans > 2) {
            MapToStereo(input_.data(), got, source_->chans, folded_.data());
            block = folded_.data();
        }
        if (down_) {
            reduced_.clear();
            ConvertInto(*down_, block, got, 1.0 / divisor_, sourceEnded_, chans, reduced_);
            stretch_.putSamples(reduced_.data(), static_cast<unsigned>(reduced_.size() / chans));
        } else if (got > 0) {
            stretch_.putSamples(block, static_cast<unsigned>(got));
        }
        fed_ += got;
        return got > 0 || sourceEnded_;
    }

    // The source's next block as floats in input_.
    std::size_t ReadSourceBlock()
    {
        std::lock_guard guard(source_->processLock);
        std::size_t got;
        if (source_->IsFloat()) {
            got = source_->Produce(input_.data(), SourceBlockFrames);
        } else {
            got = source_->Produce(ints_.data(), SourceBlockFrames);
            for (std::size_t i = 0; i < got * source_->chans; ++i)
                input_[i] = ints_[i] / 32768.0f;
        }
        sourceEnded_ = source_->ended;
        return got;
    }

    // With PREVENT_CLICK, what SoundTouch made under the old settings is kept and crossfaded
    // into the first frames made under the new ones, so a change does not click.
    void BeginClickFade()
    {
        if (!preventClick_)
            return;
        fadeFrames_ = TakeOutput(fadeTail_.data(), ClickFadeFrames);
        fadeDone_ = 0;
    }

    void FadeIn(float* out, std::size_t frames)
    {
        for (std::size_t i = 0; i < frames && fadeDone_ < fadeFrames_; ++i, ++fadeDone_) {
            float w = static_cast<float>(fadeDone_) / static_cast<float>(fadeFrames_);
            for (std::uint32_t c = 0; c < chans; ++c) {
                float& sample = out[i * chans + c];
                sample = fadeTail_[fadeDone_ * chans + c] * (1.0f - w) + sample * w;
            }
        }
    }

    ChannelPtr source_;
    const bool freeSource_;
    const std::uint32_t divisor_; // the source's rate over SoundTouch's
    // Everything below is guarded by processLock.
    soundtouch::SoundTouch stretch_;
    std::optional<RateStep> down_; // with a divisor above 1: to SoundTouch's rate
    std::optional<RateStep> up_;   // and back
    std::vector<float> input_;     // a source block, in the source's channels
    std::vector<float> folded_;    // a block in the stream's channels
    std::vector<float> reduced_;   // a block at SoundTouch's rate
    std::vector<float> upReady_;   // output brought back to the source's rate, from upAt_ on
    std::size_t upAt_ = 0;
    std::vector<std::int16_t> ints_;
    std::uint64_t fed_ = 0;      // source frames handed to SoundTouch, counted from the source start
    std::uint64_t seekBase_ = 0; // the source frame of the last seek
    bool sourceEnded_ = false;
    bool flushed_ = false;
    float tempo_ = 0.0f;
    float pitch_ = 0.0f;
    float rateHz_;
    bool preventClick_ = false;
    std::vector<float> fadeTail_;
    std::size_t fadeFrames_ = 0;
    std::size_t fadeDone_ = 0;
};

} // namespace
} // namespace audio

using namespace audio;

std::uint32_t BASS_FX_TempoCreate(std::uint32_t channel, std::uint32_t flags)
{
    ChannelPtr source = FindChannel(channel);
    if (!source)
        return 0;
    if (!source->IsDecode())
        return Fail(BASS_ERROR_DECODE);
    if (flags & BASS_SAMPLE_8BITS)
        return Fail(BASS_ERROR_FORMAT);
    try {
        std::uint32_t handle = AddChannel(std::make_shared<TempoStream>(std::move(source), flags));
        SetError(BASS_OK);
        return handle;
    } catch (const std::bad_alloc&) {
        return Fail(BASS_ERROR_MEM);
    } catch (const std::exception&) {
        return Fail(BASS_ERROR_FORMAT);
    }
}
