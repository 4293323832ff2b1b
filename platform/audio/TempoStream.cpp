// Tempo streams: a decode channel played through SoundTouch, with tempo, pitch and rate as
// attributes. Positions and length are those of the source, in source time.
//
// At tempo 0, pitch 0 and the source's own rate the samples pass through untouched and SoundTouch
// does no work. Switching into or out of processing crossfades over a few milliseconds, and on
// the way out SoundTouch's unprocessed input is replayed from a copy of the recent input, so the
// position does not jump.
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
// Source frames of recent input kept while processing: more than SoundTouch holds back at any
// setting (its sequence and seek window at the slowest tempo are well under half a second).
constexpr double HistorySeconds = 0.5;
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
        historyFrames_ = static_cast<std::size_t>(HistorySeconds * source_->freq);
        std::lock_guard guard(source_->processLock);
        fed_ = seekBase_ = historyStart_ = replayAt_ = source_->PositionFrames();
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
            produced = passing_ ? Passed(out, frames, ended) : Stretched(out, frames, ended);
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
    bool FixedLength(std::uint64_t& frames) override { return source_->FixedLength(frames); }
    // Its own attributes change under the lock; the source's fixed ones pass through.
    bool FixedAttribute(std::uint32_t attrib, float& value) override
    {
        return SettingOf(attrib) < 0 && !IsTempoAttribute(attrib) && source_->FixedAttribute(attrib, value);
    }

    // The source frame of the next output frame: what was fed, less what SoundTouch still holds,
    // its ready output counted back into source time.
    std::uint64_t PositionFrames() override
    {
        if (passing_)
            return fed_ - (historyStart_ + history_.size() / chans - replayAt_);
        return PositionAt(Speed());
    }

    bool SeekFrames(std::uint64_t frame, bool flush) override
    {
        std::lock_guard guard(source_->processLock);
        if (!source_->SeekFrames(frame, true))
            return false;
        source_->ended = source_->endFired = false;
        if (flush || passing_) {
            stretch_.clear();
            upReady_.clear();
            upAt_ = 0;
        }
        history_.clear();
        historyStart_ = replayAt_ = frame;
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
    static bool IsTempoAttribute(std::uint32_t attrib)
    {
        return attrib == BASS_ATTRIB_TEMPO || attrib == BASS_ATTRIB_TEMPO_PITCH || attrib == BASS_ATTRIB_TEMPO_FREQ ||
            attrib == BASS_ATTRIB_TEMPO_OPTION_PREVENT_CLICK;
    }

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
            return ChangeSpeed([&] {
                tempo_ = std::clamp(value, -95.0f, 5000.0f);
                stretch_.setTempoChange(tempo_);
            });
        case BASS_ATTRIB_TEMPO_PITCH:
            return ChangeSpeed([&] {
                pitch_ = std::clamp(value, -60.0f, 60.0f);
                stretch_.setPitchSemiTones(static_cast<double>(pitch_));
            });
        case BASS_ATTRIB_TEMPO_FREQ:
            return ChangeSpeed([&] {
                rateHz_ = value > 0 ? std::clamp(value, source_->freq / 20.0f, source_->freq * 20.0f)
                                    : static_cast<float>(source_->freq);
                stretch_.setRate(rateHz_ / source_->freq);
            });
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

    bool Unity() const { return tempo_ == 0.0f && pitch_ == 0.0f && rateHz_ == static_cast<float>(source_->freq); }

    // Applies a tempo, pitch or rate change, passing through or processing as the settings
    // now ask.
    template <typename Change>
    bool ChangeSpeed(Change&& change)
    {
        if (passing_) {
            change();
            if (!Unity())
                EnterProcessing();
            return true;
        }
        std::uint64_t position = PositionAt(Speed());
        BeginClickFade();
        change();
        if (Unity())
            LeaveProcessing(position);
        return true;
    }

    // SoundTouch's next output, fed as it needs, fades out into the kept input replayed from
    // the position it had reached; what SoundTouch still held goes.
    void LeaveProcessing(std::uint64_t position)
    {
        std::size_t taken = preventClick_ ? fadeFrames_ : 0; // ready output BeginClickFade kept
        bool ended = false;
        fadeFrames_ = taken + Stretched(fadeTail_.data() + taken * chans, ClickFadeFrames - taken, ended);
        fadeDone_ = 0;
        stretch_.clear();
        upReady_.clear();
        upAt_ = 0;
        if (down_) {
            down_->Reset();
            up_->Reset();
        }
        replayAt_ = std::clamp(position, historyStart_, historyStart_ + history_.size() / chans);
        passing_ = true;
    }

    // The next frames straight from the source are both the old side of the crossfade and
    // SoundTouch's first input, so the processed sound starts where the passed one was; what
    // was left to replay follows them in.
    void EnterProcessing()
    {
        passing_ = false;
        bool ended = false;
        fadeFrames_ = Passed(fadeTail_.data(), ClickFadeFrames, ended);
        fadeDone_ = 0;
        std::vector<float> pending(history_.begin() + static_cast<std::ptrdiff_t>((replayAt_ - historyStart_) * chans),
            history_.end());
        history_.clear();
        historyStart_ = replayAt_ = fed_ - fadeFrames_ - pending.size() / chans;
        Put(fadeTail_.data(), fadeFrames_);
        Put(pending.data(), pending.size() / chans);
    }

    // Up to frames frames straight from the source: first what is left to replay of the kept
    // input, then the source's own; ended set after its last.
    std::size_t Passed(float* out, std::size_t frames, bool& ended)
    {
        std::size_t produced = Replay(out, frames);
        while (produced < frames && !sourceEnded_) {
            std::size_t got = ReadSourceInto(out + produced * chans, frames - produced);
            fed_ += got;
            produced += got;
            if (got == 0)
                break;
        }
        if (sourceEnded_ && produced < frames && replayAt_ == historyStart_ + history_.size() / chans)
            ended = true;
        return produced;
    }

    std::size_t Replay(float* out, std::size_t frames)
    {
        std::size_t kept = history_.size() / chans;
        std::size_t at = static_cast<std::size_t>(replayAt_ - historyStart_);
        std::size_t n = std::min(frames, kept - at);
        std::copy_n(history_.begin() + static_cast<std::ptrdiff_t>(at * chans), n * chans, out);
        replayAt_ += n;
        if (at + n == kept) {
            history_.clear();
            historyStart_ = replayAt_;
        }
        return n;
    }

    // Keeps the last historyFrames_ of what went into SoundTouch, at the source's rate.
    void Remember(const float* block, std::size_t frames)
    {
        history_.insert(history_.end(), block, block + frames * chans);
        std::size_t kept = history_.size() / chans;
        if (kept > 2 * historyFrames_) {
            std::size_t drop = kept - historyFrames_;
            history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(drop * chans));
            historyStart_ += drop;
        }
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
        std::size_t got = ReadSourceBlock(SourceBlockFrames);
        const float* block = input_.data();
        if (source_->chans > 2) {
            MapToStereo(input_.data(), got, source_->chans, folded_.data());
            block = folded_.data();
        }
        Put(block, got);
        fed_ += got;
        return got > 0 || sourceEnded_;
    }

    // Frames in the stream's channels at the source's rate into SoundTouch, and kept.
    void Put(const float* block, std::size_t got)
    {
        Remember(block, got);
        if (down_) {
            reduced_.clear();
            ConvertInto(*down_, block, got, 1.0 / divisor_, sourceEnded_, chans, reduced_);
            stretch_.putSamples(reduced_.data(), static_cast<unsigned>(reduced_.size() / chans));
        } else if (got > 0) {
            stretch_.putSamples(block, static_cast<unsigned>(got));
        }
    }

    // Up to frames source frames as floats in input_ (at most a block).
    std::size_t ReadSourceBlock(std::size_t frames)
    {
        std::lock_guard guard(source_->processLock);
        std::size_t got;
        if (source_->IsFloat()) {
            got = source_->Produce(input_.data(), frames);
        } else {
            got = source_->Produce(ints_.data(), frames);
            for (std::size_t i = 0; i < got * source_->chans; ++i)
                input_[i] = ints_[i] / 32768.0f;
        }
        sourceEnded_ = source_->ended;
        return got;
    }

    // Up to frames source frames in the stream's channels into out: a float source of no more
    // than two channels is read straight into it, so its samples pass untouched.
    std::size_t ReadSourceInto(float* out, std::size_t frames)
    {
        if (source_->IsFloat() && source_->chans == chans) {
            std::lock_guard guard(source_->processLock);
            std::size_t got = source_->Produce(out, frames);
            sourceEnded_ = source_->ended;
            return got;
        }
        std::size_t got = ReadSourceBlock(std::min(frames, SourceBlockFrames));
        if (source_->chans > 2)
            MapToStereo(input_.data(), got, source_->chans, out);
        else
            std::copy_n(input_.begin(), got * chans, out);
        return got;
    }

    // Source frames per output frame under the current settings.
    double Speed() const { return (1.0 + tempo_ / 100.0) * (rateHz_ / source_->freq); }

    // The source frame of the next output frame, with SoundTouch's ready output counted back at
    // the speed it was made at.
    std::uint64_t PositionAt(double speed)
    {
        double held = (stretch_.numUnprocessedSamples() + stretch_.numSamples() * speed) * divisor_ +
            static_cast<double>(upReady_.size() / chans - upAt_) * speed;
        double position = static_cast<double>(fed_) - held;
        return static_cast<std::uint64_t>(std::clamp(position, static_cast<double>(seekBase_),
            static_cast<double>(fed_)));
    }

    // With PREVENT_CLICK, what SoundTouch made under the old settings is kept and crossfaded
    // into the first frames made under the new ones, so a change does not click (where
    // processing starts or stops there is always a crossfade).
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
    bool passing_ = true; // at unity: the source's samples go straight out
    // The last input SoundTouch took, from source frame historyStart_; while passing, what is
    // left of it from replayAt_ plays before the source's next frames.
    std::vector<float> history_;
    std::size_t historyFrames_ = 0;
    std::uint64_t historyStart_ = 0;
    std::uint64_t replayAt_ = 0;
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
