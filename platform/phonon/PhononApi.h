#pragma once
// The seven entry points of lib/libphonon.so, the 3D-audio library the program loads at run time,
// and the records they take. The library renders a mono block for two ears through the HRTF of
// the nearest measured direction. Every entry point reports failure by its result (an error code,
// or a null handle) and never throws; none allocates once its object exists, so Apply may run on
// the audio thread.
//
// Directions are in the listener's frame: +x to the right, +y up, -z straight ahead.
#include <cstddef>
#include <cstdint>

#define PHONON_API __attribute__((visibility("default")))

extern "C" {

enum PhononError : std::int32_t {
    PhononSuccess = 0,
    PhononFailure = 1,
    PhononOutOfMemory = 2,
    PhononInitialization = 3,
};

enum PhononLogLevel : std::int32_t { PhononLogInfo = 0, PhononLogWarning = 1, PhononLogError = 2, PhononLogDebug = 3 };

// Major version 4; the minor and patch parts are not checked.
inline constexpr std::uint32_t PhononVersion = 0x40601;

struct PhononContext;
struct PhononHrtf;
struct PhononBinauralEffect;

using PhononLogCallback = void (*)(std::int32_t level, const char* message);
using PhononAllocateCallback = void* (*)(std::size_t size, std::size_t alignment);
using PhononFreeCallback = void (*)(void* memory);

struct PhononContextSettings {
    std::uint32_t version;
    PhononLogCallback logCallback;        // may be null
    PhononAllocateCallback allocateCallback; // null: the library's own allocation
    PhononFreeCallback freeCallback;
    std::int32_t simdLevel;               // the highest the library may use; not binding
    std::int32_t flags;                   // 0
};

struct PhononAudioSettings {
    std::int32_t samplingRate;
    std::int32_t frameSize; // samples per block
};

enum PhononHrtfType : std::int32_t { PhononHrtfDefault = 0 };
enum PhononHrtfNormalization : std::int32_t { PhononHrtfNormalizationNone = 0 };

struct PhononHrtfSettings {
    std::int32_t type;            // PhononHrtfDefault: the system's default measured set
    const char* sofaFileName;     // unused by the default set
    const std::uint8_t* sofaData; // unused by the default set
    std::int32_t sofaDataSize;
    float volume;                 // linear gain of the set
    std::int32_t normalization;   // PhononHrtfNormalizationNone
};

struct PhononBinauralEffectSettings {
    PhononHrtf* hrtf;
};

struct PhononVector3 {
    float x, y, z;
};

enum PhononInterpolation : std::int32_t { PhononInterpolationNearest = 0 };

struct PhononBinauralEffectParams {
    PhononVector3 direction;    // unit vector from the listener to the source
    std::int32_t interpolation; // PhononInterpolationNearest
    float spatialBlend;         // 1 fully rendered, 0 the input on both ears
    PhononHrtf* hrtf;           // the effect's own HRTF
    float* peakDelays;          // null
};

struct PhononAudioBuffer {
    std::int32_t numChannels;
    std::int32_t numSamples;
    float** data; // one pointer per channel
};

PHONON_API std::int32_t iplContextCreate(const PhononContextSettings* settings, PhononContext** context) noexcept;
PHONON_API void iplContextRelease(PhononContext** context) noexcept;

// The HRTF set resampled to the audio settings' rate.
PHONON_API std::int32_t iplHRTFCreate(PhononContext* context, const PhononAudioSettings* audio, const PhononHrtfSettings* settings,
    PhononHrtf** hrtf) noexcept;
PHONON_API void iplHRTFRelease(PhononHrtf** hrtf) noexcept;

PHONON_API std::int32_t iplBinauralEffectCreate(PhononContext* context, const PhononAudioSettings* audio,
    const PhononBinauralEffectSettings* settings, PhononBinauralEffect** effect) noexcept;
PHONON_API void iplBinauralEffectRelease(PhononBinauralEffect** effect) noexcept;

// One block: a mono input of frameSize samples to a two-channel output of frameSize samples. A
// change of direction crossfades from the old pair of filters to the new one over the block.
PHONON_API std::int32_t iplBinauralEffectApply(PhononBinauralEffect* effect, const PhononBinauralEffectParams* params,
    const PhononAudioBuffer* input, PhononAudioBuffer* output) noexcept;

} // extern "C"

// What the program resolves by name.
using PhononContextCreateFunction = decltype(&iplContextCreate);
using PhononContextReleaseFunction = decltype(&iplContextRelease);
using PhononHrtfCreateFunction = decltype(&iplHRTFCreate);
using PhononHrtfReleaseFunction = decltype(&iplHRTFRelease);
using PhononEffectCreateFunction = decltype(&iplBinauralEffectCreate);
using PhononEffectReleaseFunction = decltype(&iplBinauralEffectRelease);
using PhononEffectApplyFunction = decltype(&iplBinauralEffectApply);
