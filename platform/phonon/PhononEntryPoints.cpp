// The entry points of lib/libphonon.so. Nothing may leave them as an exception: each catches
// what the C++ library could throw (allocation at creation) and answers with an error code.
#include "platform/phonon/PhononApi.h"

#include <atomic>
#include <memory>
#include <new>
#include <string>

#include "platform/phonon/BinauralEffect.h"
#include "platform/phonon/HrtfSet.h"

// Holds only the log callback, copied from the settings at creation.
struct PhononContext {
    PhononLogCallback log = nullptr;
};

// Keeps the rate the set was resampled to, so each effect can be checked against it.
struct PhononHrtf {
    std::unique_ptr<HrtfSet> set;
    int sampleRate = 0;
};

// Borrowed: the BinauralEffect keeps a reference into hrtf->set, so the HRTF must be released
// after every effect made from it.
struct PhononBinauralEffect {
    std::unique_ptr<BinauralEffect> effect;
    PhononHrtf* hrtf = nullptr;
};

namespace {

constexpr std::uint32_t MajorVersion(std::uint32_t version)
{
    // The minor and patch parts sit in the low 16 bits and are dropped; for example, 0x40601 >> 16
    // gives 4.
    return version >> 16;
}

void Log(const PhononContext* context, PhononLogLevel level, const std::string& message)
{
    // Silent when there is no context or no callback.
    if (context != nullptr && context->log != nullptr)
        context->log(level, message.c_str());
}

#ifdef LARKSPINDLE_PHONON_FAULT_AFTER_APPLIES
// A build for the tests: every apply after this many fails, as a broken library would.
std::atomic<long> AppliesDone{0};

bool InjectedFault()
{
    // fetch_add returns the count before this call, so with a limit of N the first N applies pass
    // and each later one fails; the counter is shared by every effect in the process.
    return AppliesDone.fetch_add(1) >= LARKSPINDLE_PHONON_FAULT_AFTER_APPLIES;
}
#else
bool InjectedFault()
{
    return false;
}
#endif

bool BuffersFit(const PhononAudioBuffer* input, const PhononAudioBuffer* output, int block)
{
    // Only input channel 0 is read and only output channels 0 and 1 are written, and both sample
    // counts must equal the block size exactly.
    return input != nullptr && output != nullptr && input->data != nullptr && output->data != nullptr
        && input->numChannels >= 1 && output->numChannels >= 2 && input->numSamples == block
        && output->numSamples == block && input->data[0] != nullptr && output->data[0] != nullptr
        && output->data[1] != nullptr;
}

} // namespace

std::int32_t iplContextCreate(const PhononContextSettings* settings, PhononContext** context) noexcept
{
    if (settings == nullptr || context == nullptr)
        return PhononFailure;
    *context = nullptr;
    if (MajorVersion(settings->version) != MajorVersion(PhononVersion)) {
        // No context exists yet, so the settings' callback is called directly.
        if (settings->logCallback != nullptr)
            settings->logCallback(PhononLogError, "unsupported API version");
        return PhononInitialization;
    }
    // The nothrow form reports running out of memory as null rather than as an exception.
    auto* created = new (std::nothrow) PhononContext;
    if (created == nullptr)
        return PhononOutOfMemory;
    created->log = settings->logCallback;
    *context = created;
    return PhononSuccess;
}

void iplContextRelease(PhononContext** context) noexcept
{
    if (context == nullptr)
        return;
    delete *context;
    *context = nullptr;
}

std::int32_t iplHRTFCreate(PhononContext* context, const PhononAudioSettings* audio, const PhononHrtfSettings* settings,
    PhononHrtf** hrtf) noexcept
{
    if (context == nullptr || audio == nullptr || settings == nullptr || hrtf == nullptr)
        return PhononFailure;
    *hrtf = nullptr;
    if (settings->type != PhononHrtfDefault || audio->samplingRate <= 0) {
        Log(context, PhononLogError, "only the default HRTF set at a positive rate is available");
        return PhononFailure;
    }
    // Catches allocation failures from make_unique and from the strings and vectors built inside
    // OpenDefault.
    try {
        std::string error;
        auto created = std::make_unique<PhononHrtf>();
        created->set = HrtfSet::OpenDefault(audio->samplingRate, settings->volume, error);
        if (!created->set) {
            Log(context, PhononLogError, error);
            return PhononInitialization;
        }
        // Ownership passes to the caller only after everything has succeeded; any earlier return
        // lets the unique_ptr free the partial object.
        created->sampleRate = audio->samplingRate;
        *hrtf = created.release();
        return PhononSuccess;
    } catch (...) {
        Log(context, PhononLogError, "out of memory while reading the HRTF set");
        return PhononOutOfMemory;
    }
}

void iplHRTFRelease(PhononHrtf** hrtf) noexcept
{
    if (hrtf == nullptr)
        return;
    delete *hrtf;
    *hrtf = nullptr;
}

std::int32_t iplBinauralEffectCreate(PhononContext* context, const PhononAudioSettings* audio,
    const PhononBinauralEffectSettings* settings, PhononBinauralEffect** effect) noexcept
{
    if (context == nullptr || audio == nullptr || settings == nullptr || settings->hrtf == nullptr || effect == nullptr)
        return PhononFailure;
    *effect = nullptr;
    // The set was resampled to the HRTF's rate, so an effect at another rate would play the
    // responses at the wrong speed.
    if (audio->samplingRate != settings->hrtf->sampleRate) {
        Log(context, PhononLogError, "the effect's rate differs from its HRTF's");
        return PhononFailure;
    }
    try {
        auto created = std::make_unique<PhononBinauralEffect>();
        // A null result from Create is logged as a frame-size error.
        created->effect = BinauralEffect::Create(*settings->hrtf->set, audio->frameSize);
        if (!created->effect) {
            Log(context, PhononLogError, "the frame size must be even and positive");
            return PhononFailure;
        }
        created->hrtf = settings->hrtf;
        *effect = created.release();
        return PhononSuccess;
    } catch (...) {
        Log(context, PhononLogError, "out of memory while creating a binaural effect");
        return PhononOutOfMemory;
    }
}

void iplBinauralEffectRelease(PhononBinauralEffect** effect) noexcept
{
    if (effect == nullptr)
        return;
    delete *effect;
    *effect = nullptr;
}

std::int32_t iplBinauralEffectApply(PhononBinauralEffect* effect, const PhononBinauralEffectParams* params,
    const PhononAudioBuffer* input, PhononAudioBuffer* output) noexcept
{
    // Validation comes before the fault counter, so rejected calls never count as applies.
    if (effect == nullptr || params == nullptr || !BuffersFit(input, output, effect->effect->BlockSize()))
        return PhononFailure;
    if (InjectedFault())
        return PhononFailure;
    const PhononVector3& d = params->direction;
    // Of the params, only direction and spatialBlend are used; interpolation, hrtf and peakDelays
    // are ignored.
    effect->effect->Render(input->data[0], d.x, d.y, d.z, params->spatialBlend, output->data[0], output->data[1]);
    return PhononSuccess;
}
