// Tempo streams: a decode channel played through SoundTouch, with tempo, pitch and rate as
// attributes. Positions and length are those of the source, in source time.
#include <SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/Channel.h"
#include "platform/audio/LastError.h"

namespace audio {
namespace {

constexpr std::size_t SourceBlockFrames = 1024;
constexpr std::size_t ClickFadeFrames = 128;

class TempoStream final : public Channel {
public:
    TempoStream(ChannelPtr source, std::uint32_t flags)
        : Channel(source->freq, source->chans, flags), source_(std::move(source)),
          freeSource_((flags & BASS_FX_FREESOURCE) != 0), rateHz_(static_cast<float>(source_->freq))
    {
        stretch_.setSampleRate(source_->freq);
        stretch_.setChannels(source_->chans);
        input_.resize(SourceBlockFrames * chans);
        ints_.resize(SourceBlockFrames * chans);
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
        while (produced < frames) {
            produced += stretch_.receiveSamples(out + produced * chans,
                static_cast<unsigned>(frames - produced));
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
        double held = stretch_.numUnprocessedSamples() + stretch_.numSamples() * speed;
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
        if (flush)
            stretch_.clear();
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
        default:
            break;
        }
        int setting = SettingOf(attrib);
        if (setting < 0)
            return FailFalse(BASS_ERROR_ILLTYPE);
        stretch_.setSetting(setting, static_cast<int>(value));
        return true;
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

    // One block from the source into SoundTouch; false when the source is stalled.
    bool FeedBlock()
    {
        std::size_t got;
        {
            std::lock_guard guard(source_->processLock);
            if (source_->IsFloat()) {
                got = source_->Produce(input_.data(), SourceBlockFrames);
            } else {
                got = source_->Produce(ints_.data(), SourceBlockFrames);
                for (std::size_t i = 0; i < got * chans; ++i)
                    input_[i] = ints_[i] / 32768.0f;
            }
            sourceEnded_ = source_->ended;
        }
        if (got > 0) {
            stretch_.putSamples(input_.data(), static_cast<unsigned>(got));
            fed_ += got;
        }
        return got > 0 || sourceEnded_;
    }

    // With PREVENT_CLICK, what SoundTouch made under the old settings is kept and crossfaded
    // into the first frames made under the new ones, so a change does not click.
    void BeginClickFade()
    {
        if (!preventClick_)
            return;
        fadeFrames_ = stretch_.receiveSamples(fadeTail_.data(), ClickFadeFrames);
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
    // Everything below is guarded by processLock.
    soundtouch::SoundTouch stretch_;
    std::vector<float> input_;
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
    std::uint32_t handle = AddChannel(std::make_shared<TempoStream>(std::move(source), flags));
    SetError(BASS_OK);
    return handle;
}
