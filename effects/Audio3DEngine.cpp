/*
 * Renders interleaved stereo through the 3D audio library's binaural effects on the audio thread,
 * while setup and mode changes run under the same lock. Init loads the library, builds the
 * context, the HRTF and the current mode's effects, sizes every buffer and test-renders once; any
 * failure leaves a message for ErrorText. Process gathers input frames into fixed-size blocks,
 * carrying leftovers in a pending store. It renders each block in mode 1 with the surround
 * effects, or otherwise binaurally, then queues the result in an output FIFO that starts one block
 * ahead. SetMode swaps effect sets and schedules a delayed crossfade from the old mode.
 */
#include "effects/Audio3DEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>

#include "core/EffectParams.h"
#include "effects/PhononLibrary.h"
#include "effects/SampleConvert.h"
#include "platform/system/TextHelpers.h"

namespace {

// Room of the rendered-output queue in frames; RenderBlocks stops once another block would not
// fit.
constexpr int FifoFrames = 16384;
// Room for input frames that do not yet fill a block.
constexpr int PendingFrames = 256;
constexpr std::size_t MaxErrorText = 255;
constexpr std::size_t MaxLogInError = 512;
// After a mode switch the new mode's fresh effects first fill their filters' history while the
// old mode is heard, then the sound crossfades to them (a raised cosine).
constexpr int SwitchWarmFrames = 4 * Audio3DEngine::BlockFrames;
constexpr int SwitchFadeFrames = 2 * Audio3DEngine::BlockFrames;

// The share of the new mode at this frame since the switch.
float NewModeShare(int frame)
{
    // With B as BlockFrames, frames below 4B give 0, so the new mode renders unheard; from 4B the
    // share rises over 2B frames. At along 0 it is 0.5 − 0.5·cos(π/(2B+1)), just above 0, and at
    // along 2B−1 it is just below 1; from 6B on it is 1.
    const int along = frame - SwitchWarmFrames;
    if (along < 0)
        return 0.0f;
    if (along >= SwitchFadeFrames)
        return 1.0f;
    return 0.5f - 0.5f * std::cos(static_cast<float>(M_PI) * (along + 1) / (SwitchFadeFrames + 1));
}

// The library's last warning or error; written by its log callback on whichever thread it calls.
std::mutex LogLock;
// Holds at most 1023 characters of the latest warning or error; each new one replaces the last.
char LogText[1024]; // LogLock

void ClearLog()
{
    std::lock_guard guard(LogLock);
    LogText[0] = '\0';
}

std::string TakeLog()
{
    std::lock_guard guard(LogLock);
    // Cut to MaxLogInError bytes; Format then cuts the whole message to MaxErrorText.
    return std::string(LogText).substr(0, MaxLogInError);
}

template <typename... Args>
std::string Format(const char* format, Args... args)
{
    char text[MaxErrorText + 1];
    // snprintf truncates at MaxErrorText characters and always terminates, so a long log text is
    // shortened rather than overflowing.
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

const char* const SpeakerNames[] = {"FL", "FR", "C", "SL", "SR", "RC"};

} // namespace

void SteamAudioLogCallback(std::int32_t level, const char* message)
{
    // Messages of other levels are dropped, leaving the last warning or error in place.
    if (level != PhononLogWarning && level != PhononLogError)
        return;
    std::lock_guard guard(LogLock);
    std::snprintf(LogText, sizeof LogText, "%s", message != nullptr ? message : "(null)");
}

Audio3DEngine* Audio3DEngine::Instance()
{
    // Built on the first call under the language's thread-safe static initialisation, and never
    // destroyed.
    static Audio3DEngine* const instance = new Audio3DEngine;
    return instance;
}

// Starts in mode 1 when the stored SpatialMode parameter is at least 0.5, otherwise in mode 0.
Audio3DEngine::Audio3DEngine() : mode_(GetEffectParamValue(EffectParamId::SpatialMode) >= 0.5f ? 1 : 0)
{
}

std::wstring Audio3DEngine::ErrorText() const
{
    std::lock_guard guard(lock_);
    return errorText_;
}

void Audio3DEngine::SetError(const std::string& text)
{
    // Callers hold lock_; the text is cut to MaxErrorText bytes before widening.
    errorText_ = Utf8ToWide(text.substr(0, MaxErrorText));
}

bool Audio3DEngine::Init(int sampleRate)
{
    std::lock_guard guard(lock_);
    errorText_.clear();
    // A second Init at the same rate keeps everything; a different rate, or an engine that is not
    // ready, rebuilds from nothing.
    if (ready_ && sampleRate == sampleRate_)
        return true;
    // Cleared before teardown so that a failed Init leaves the engine not ready, which Process
    // checks.
    ready_ = false;
    ReleaseAll();
    library_ = LoadPhononLibrary();
    if (library_ == nullptr) {
        SetError("Failed to load libphonon.so from lib/ folder. Make sure libphonon.so is in the lib subfolder "
                 "next to larkspindle.");
        return false;
    }
    if (!Start(sampleRate)) {
        // Start may fail after some library objects exist, so they are released here.
        ReleaseAll();
        return false;
    }
    pendingCount_ = 0;
    ClearFifos();
    ready_ = true;
    return true;
}

bool Audio3DEngine::Start(int sampleRate)
{
    sampleRate_ = sampleRate;
    audio_ = {sampleRate, BlockFrames};
    if (!CreateContextAndHrtf() || !CreateEffects(true))
        return false;
    for (auto* buffer : {&mono_, &earLeft_, &earRight_, &savedLeft_, &savedRight_, &sumLeft_, &sumRight_,
             &blockLeft_, &blockRight_, &fadeLeft_, &fadeRight_})
        buffer->assign(BlockFrames, 0.0f);
    upmix_.assign(6 * BlockFrames, 0.0f);
    pendingLeft_.assign(PendingFrames, 0.0f);
    pendingRight_.assign(PendingFrames, 0.0f);
    fifoLeft_.assign(FifoFrames, 0.0f);
    fifoRight_.assign(FifoFrames, 0.0f);
    // Every buffer is sized before WarmUp because Apply reads mono_ and writes both ear buffers;
    // mono_ holds zeros here, so the test render is silence.
    return WarmUp();
}

bool Audio3DEngine::CreateContextAndHrtf()
{
    // The log is emptied before each library call so that a failure reports only that call's own
    // messages.
    ClearLog();
    const PhononContextSettings settings{PhononVersion, SteamAudioLogCallback, nullptr, nullptr, 3, 0};
    std::int32_t error = library_->createContext(&settings, &context_);
    if (error != PhononSuccess) {
        const std::string log = TakeLog();
        SetError(log.empty() ? Format("Steam Audio context creation failed (error %d). libphonon.so may be corrupt "
                                      "or incompatible.", error)
                             : Format("Steam Audio context creation failed (error %d): %s", error, log.c_str()));
        return false;
    }
    ClearLog();
    const PhononHrtfSettings hrtf{PhononHrtfDefault, nullptr, nullptr, 0, 1.0f, PhononHrtfNormalizationNone};
    error = library_->createHrtf(context_, &audio_, &hrtf, &hrtf_);
    if (error != PhononSuccess) {
        const std::string log = TakeLog();
        SetError(log.empty() ? Format("HRTF creation failed (error %d, sample rate %d Hz). The audio format may be "
                                      "unsupported.", error, sampleRate_)
                             : Format("HRTF creation failed (error %d): %s", error, log.c_str()));
        return false;
    }
    return true;
}

// The effects of the current mode, stopping at the first that fails.
bool Audio3DEngine::CreateEffects(bool withErrorText)
{
    const PhononBinauralEffectSettings settings{hrtf_};
    // Mode 1 creates every surround_ effect, naming a failure by SpeakerNames at its index; any
    // other mode creates the binaural_ effects, a failure at index 0 named L and any later one R.
    if (mode_ == 1) {
        for (std::size_t i = 0; i < surround_.size(); ++i) {
            const std::int32_t error = library_->createEffect(context_, &audio_, &settings, &surround_[i]);
            if (error != PhononSuccess) {
                if (withErrorText)
                    SetError(Format("%s mode: binaural effect (%s) creation failed (error %d).", "5.1 Surround",
                        SpeakerNames[i], error));
                // Effects created before the failure are left for the caller to release, which
                // Init and SetMode both do.
                return false;
            }
        }
        return true;
    }
    for (std::size_t i = 0; i < binaural_.size(); ++i) {
        const std::int32_t error = library_->createEffect(context_, &audio_, &settings, &binaural_[i]);
        if (error != PhononSuccess) {
            if (withErrorText)
                SetError(i == 0 ? Format("Binaural effect (L) creation failed (error %d).", error)
                                : Format("Binaural effect (R) creation failed (error %d).", error));
            return false;
        }
    }
    return true;
}

// One apply per effect before the stream plays, so that a library that cannot render fails here,
// with a box, rather than on the audio thread.
bool Audio3DEngine::WarmUp()
{
    try {
        // Only the current mode's slots are filled after Start, so the null checks skip the other
        // mode.
        for (PhononBinauralEffect* effect : binaural_)
            if (effect != nullptr)
                Apply(effect, {0.0f, 0.0f, -1.0f});
        for (PhononBinauralEffect* effect : surround_)
            if (effect != nullptr)
                Apply(effect, {0.0f, 0.0f, -1.0f});
    } catch (const SpatialAudioFault& fault) {
        SetError(Format("Steam Audio crashed during processing (exception 0x%08X). libphonon.so may be incompatible "
                        "or corrupt.", fault.code));
        return false;
    }
    return true;
}

void Audio3DEngine::ReleaseEffects()
{
    for (PhononBinauralEffect*& effect : binaural_)
        if (effect != nullptr)
            library_->releaseEffect(&effect);
    for (PhononBinauralEffect*& effect : surround_)
        if (effect != nullptr)
            library_->releaseEffect(&effect);
}

void Audio3DEngine::ReleaseModeEffects(int mode)
{
    // Releases only one mode's slots: surround_ for mode 1, binaural_ otherwise.
    for (PhononBinauralEffect*& effect : mode == 1 ? std::span<PhononBinauralEffect*>(surround_) : std::span<PhononBinauralEffect*>(binaural_))
        if (effect != nullptr)
            library_->releaseEffect(&effect);
}

void Audio3DEngine::ReleaseAll()
{
    if (library_ != nullptr) {
        ReleaseEffects();
        if (hrtf_ != nullptr)
            library_->releaseHrtf(&hrtf_);
        if (context_ != nullptr)
            library_->releaseContext(&context_);
    }
    for (auto* buffer : {&mono_, &earLeft_, &earRight_, &savedLeft_, &savedRight_, &upmix_, &sumLeft_, &sumRight_,
             &blockLeft_, &blockRight_, &fadeLeft_, &fadeRight_, &pendingLeft_, &pendingRight_, &fifoLeft_,
             &fifoRight_})
        std::vector<float>().swap(*buffer);
    pendingCount_ = 0;
    outputCount_ = 0;
    // -1 means no crossfade is in progress.
    fadingFrom_ = -1;
}

// The wet path starts with one block of silence.
void Audio3DEngine::ClearFifos()
{
    std::fill_n(fifoLeft_.begin(), BlockFrames, 0.0f);
    std::fill_n(fifoRight_.begin(), BlockFrames, 0.0f);
    // With outputCount_ at BlockFrames, the first Process already has a block to send even if it
    // renders none, so output trails input by one block. A first call of half a block stores its
    // input as pending and sends half of this silence.
    outputCount_ = BlockFrames;
}

// The old mode's effects stay until the next switch or Init, so that the audio thread frees
// nothing; the new mode's are rebuilt, since any left from before hold stale history.
void Audio3DEngine::SetMode(int mode)
{
    std::lock_guard guard(lock_);
    if (mode == mode_)
        return;
    // ready_ stays false on every early return, so Process renders nothing until Init runs again,
    // and that Init builds the mode stored in mode_.
    const bool wasReady = ready_;
    const int from = mode_;
    ready_ = false;
    mode_ = mode;
    fadingFrom_ = -1;
    if (library_ == nullptr)
        return;
    // With no HRTF, or an engine that was not ready, the effects are only dropped, and a later
    // Init builds the new mode.
    if (!wasReady || hrtf_ == nullptr) {
        ReleaseEffects();
        return;
    }
    // Only the new mode's set is rebuilt; the old set keeps rendering during the fade.
    ReleaseModeEffects(mode);
    if (!CreateEffects(false)) {
        ReleaseEffects();
        return;
    }
    // RenderBlock keeps rendering the old mode and fading away from it until fadeDone_ reaches six
    // blocks.
    fadingFrom_ = from;
    fadeDone_ = 0;
    ready_ = true;
}

float* Audio3DEngine::GetConversionBuffer(int samples)
{
    // Zero or negative sizes give null.
    if (samples <= 0)
        return nullptr;
    // Grows only and never shrinks; when allocation fails the old buffer stays, but null is
    // returned.
    if (conversion_.size() < static_cast<std::size_t>(samples)) {
        try {
            std::vector<float>(samples).swap(conversion_);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return conversion_.data();
}

void Audio3DEngine::Apply(PhononBinauralEffect* effect, PhononVector3 direction)
{
    // Reads one block from mono_ and writes one block to each of earLeft_ and earRight_.
    float* input[1] = {mono_.data()};
    float* output[2] = {earLeft_.data(), earRight_.data()};
    const PhononAudioBuffer in{1, BlockFrames, input};
    PhononAudioBuffer out{2, BlockFrames, output};
    const PhononBinauralEffectParams params{direction, PhononInterpolationNearest, 1.0f, hrtf_, nullptr};
    const std::int32_t error = library_->applyEffect(effect, &params, &in, &out);
    if (error != PhononSuccess)
        throw SpatialAudioFault{static_cast<std::uint32_t>(error)};
}

void Audio3DEngine::Process(float* buffer, int frames, float blend)
{
    // progressMark_ records the last step reached, from 100 at entry to 200 at the end.
    progressMark_ = 100;
    // ready_ is read first without the lock, then again once the lock is held, since Init or
    // SetMode may clear it in between.
    if (!ready_ || frames <= 0)
        return;
    progressMark_ = 101;
    // The audio thread never waits: while setup holds lock_, the buffer passes through unchanged.
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard.owns_lock())
        return;
    progressMark_ = 102;
    if (ready_) {
        // The buffer holds frames interleaved left-right pairs, so 2·frames samples.
        ScrubNonFinite(buffer, static_cast<std::size_t>(frames) * 2);
        progressMark_ = 110;
        int consumed = 0;
        // Rendering starts only when pending plus new frames fill at least one block.
        if (frames + pendingCount_ >= BlockFrames)
            RenderBlocks(buffer, frames, consumed);
        progressMark_ = 180;
        KeepPending(buffer, frames, consumed);
        progressMark_ = 190;
        MixOut(buffer, frames, blend);
    }
    progressMark_ = 200;
}

void Audio3DEngine::RenderBlocks(const float* buffer, int frames, int& consumed)
{
    // Each pass fills one block, stopping when the output queue lacks room for it.
    while (outputCount_ + BlockFrames <= FifoFrames) {
        progressMark_ = 120;
        // A block takes pending frames first, then input. With p pending frames below BlockFrames,
        // pending empties and the block takes BlockFrames − p input frames. With more pending than
        // a block, only pending frames are used and the rest shift to the front.
        const int fromPending = std::min(pendingCount_, BlockFrames);
        std::copy_n(pendingLeft_.begin(), fromPending, blockLeft_.begin());
        std::copy_n(pendingRight_.begin(), fromPending, blockRight_.begin());
        std::copy(pendingLeft_.begin() + fromPending, pendingLeft_.begin() + pendingCount_, pendingLeft_.begin());
        std::copy(pendingRight_.begin() + fromPending, pendingRight_.begin() + pendingCount_, pendingRight_.begin());
        pendingCount_ -= fromPending;
        progressMark_ = 130;
        for (int i = fromPending; i < BlockFrames; ++i, ++consumed) {
            blockLeft_[i] = buffer[2 * consumed];
            blockRight_[i] = buffer[2 * consumed + 1];
        }
        progressMark_ = 140;
        RenderBlock();
        progressMark_ = 170;
        std::copy_n(blockLeft_.begin(), BlockFrames, fifoLeft_.begin() + outputCount_);
        std::copy_n(blockRight_.begin(), BlockFrames, fifoRight_.begin() + outputCount_);
        outputCount_ += BlockFrames;
        progressMark_ = 175;
        // Stops when the unconsumed input plus pending frames cannot fill another block;
        // KeepPending stores what is left.
        if (frames - consumed + pendingCount_ < BlockFrames)
            break;
    }
}

void Audio3DEngine::RenderMode(int mode, float* left, float* right)
{
    if (mode == 1) {
        progressMark_ = 150;
        RenderSurround(left, right);
    } else {
        progressMark_ = 160;
        RenderBinaural(left, right);
    }
}

// The block in the current mode; just after a switch, mixed with the block in the mode before.
void Audio3DEngine::RenderBlock()
{
    if (fadingFrom_ < 0) {
        RenderMode(mode_, blockLeft_.data(), blockRight_.data());
        return;
    }
    // Both modes must render the same input block, so the old mode works on a copy.
    std::copy(blockLeft_.begin(), blockLeft_.end(), fadeLeft_.begin());
    std::copy(blockRight_.begin(), blockRight_.end(), fadeRight_.begin());
    RenderMode(fadingFrom_, fadeLeft_.data(), fadeRight_.data());
    RenderMode(mode_, blockLeft_.data(), blockRight_.data());
    for (int i = 0; i < BlockFrames; ++i) {
        const float share = NewModeShare(fadeDone_ + i);
        // A share of 0 keeps the old mode's sample, and 1 keeps the new one's.
        blockLeft_[i] = fadeLeft_[i] + share * (blockLeft_[i] - fadeLeft_[i]);
        blockRight_[i] = fadeRight_[i] + share * (blockRight_[i] - fadeRight_[i]);
    }
    fadeDone_ += BlockFrames;
    // After SwitchWarmFrames plus SwitchFadeFrames, six blocks, only the new mode renders.
    if (fadeDone_ >= SwitchWarmFrames + SwitchFadeFrames)
        fadingFrom_ = -1;
}

// Input beyond the pending room is not rendered.
void Audio3DEngine::KeepPending(const float* buffer, int frames, int consumed)
{
    // Frames beyond the free room in pending are dropped.
    const int kept = std::min(frames - consumed, PendingFrames - pendingCount_);
    for (int i = 0; i < kept; ++i) {
        pendingLeft_[pendingCount_ + i] = buffer[2 * (consumed + i)];
        pendingRight_[pendingCount_ + i] = buffer[2 * (consumed + i) + 1];
    }
    pendingCount_ += std::max(kept, 0);
}

void Audio3DEngine::MixOut(float* buffer, int frames, float blend)
{
    // Only as many frames as the queue holds are replaced; any frames beyond that keep their
    // input.
    const int n = std::min(frames, outputCount_);
    for (int i = 0; i < n; ++i) {
        // A blend of 1 or more sends only the rendered sound; below 1 it mixes rendered and dry
        // input in proportion.
        if (blend < 1.0f) {
            buffer[2 * i] = blend * fifoLeft_[i] + (1.0f - blend) * buffer[2 * i];
            buffer[2 * i + 1] = blend * fifoRight_[i] + (1.0f - blend) * buffer[2 * i + 1];
        } else {
            buffer[2 * i] = fifoLeft_[i];
            buffer[2 * i + 1] = fifoRight_[i];
        }
    }
    progressMark_ = 195;
    // Sent frames leave the front of the queue and the rest shift down.
    std::copy(fifoLeft_.begin() + n, fifoLeft_.begin() + outputCount_, fifoLeft_.begin());
    std::copy(fifoRight_.begin() + n, fifoRight_.begin() + outputCount_, fifoRight_.begin());
    outputCount_ -= n;
}
