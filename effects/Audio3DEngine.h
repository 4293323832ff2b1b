#pragma once
// 3D audio: the stereo stream rendered for headphones through the HRTFs of lib/libphonon.so. In
// binaural mode left and right become two virtual sources at minus and plus the width; in 5.1
// mode the sound is upmixed to five or six virtual speakers, each rendered from its direction.
// Rendering runs in 128-frame blocks through FIFOs, so any buffer length can be served.
//
// Threads: Init and SetMode run on the user-interface thread and wait for lock_; Process runs on
// the audio library's update thread and only tries it (a busy lock costs one dry buffer). The
// lock is released on every way out of Process, a library failure included.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/phonon/PhononApi.h"

// What the library's failure inside Process raises, caught by the 3D callback: the code is the
// library's error result.
struct SpatialAudioFault {
    std::uint32_t code;
};

struct PhononEntryPoints;

// A unit vector from the listener (offset by x, y, z) to the point at this azimuth on the unit
// circle: 0 straight ahead (-z), +90 right (+x), -90 left. Shorter than 1e-4: straight ahead.
PhononVector3 DirectionFromAzimuth(float azimuthDegrees, float x, float y, float z);

// The library's log callback: warnings and errors are kept for the next error text.
void SteamAudioLogCallback(std::int32_t level, const char* message);

class Audio3DEngine {
public:
    static constexpr int BlockFrames = 128;

    // Created on the first call, in the mode the SpatialMode value gives.
    static Audio3DEngine* Instance();

    // Ready at this rate, or false with ErrorText set. At the rate it is ready for already, true
    // at once with nothing reset. User-interface thread.
    bool Init(int sampleRate);
    // 0 binaural, 1 5.1 surround: the new mode's effects are built fresh and, while the old mode
    // keeps playing, are fed a few blocks before the sound crossfades to them over a few
    // milliseconds, so that the switch does not click.
    void SetMode(int mode);
    // Interleaved stereo floats in place; blend 0 .. 1 between the dry and the rendered sound,
    // which lags by 128 frames. May throw SpatialAudioFault.
    void Process(float* buffer, int frames, float blend);
    // At least this many floats for 16-bit input; grows only, old contents dropped. Null when
    // memory runs out. Update thread.
    float* GetConversionBuffer(int samples);

    bool IsReady() const { return ready_; }
    std::wstring ErrorText() const;
    // How far Process got (100 to 200), for the fault report.
    int ProgressMark() const { return progressMark_; }

    void RenderBinaural(float* left, float* right);
    void RenderSurround(float* left, float* right);

private:
    Audio3DEngine();
    bool Start(int sampleRate);
    bool CreateContextAndHrtf();
    bool CreateEffects(bool withErrorText);
    bool WarmUp();
    void ReleaseAll();
    void ReleaseEffects();
    void ReleaseModeEffects(int mode);
    void RenderMode(int mode, float* left, float* right);
    void RenderBlock();
    void ClearFifos();
    void Apply(PhononBinauralEffect* effect, PhononVector3 direction);
    void RenderBlocks(const float* buffer, int frames, int& consumed);
    void KeepPending(const float* buffer, int frames, int consumed);
    void MixOut(float* buffer, int frames, float blend);
    void SetError(const std::string& text);

    std::atomic<int> progressMark_{0};
    const PhononEntryPoints* library_ = nullptr;
    PhononAudioSettings audio_{};
    PhononContext* context_ = nullptr;                 // lock_
    PhononHrtf* hrtf_ = nullptr;                       // lock_
    std::array<PhononBinauralEffect*, 2> binaural_{};  // lock_: L, R
    std::array<PhononBinauralEffect*, 6> surround_{};  // lock_: FL, FR, C, SL, SR, RC
    std::vector<float> mono_, earLeft_, earRight_, savedLeft_, savedRight_, upmix_, sumLeft_, sumRight_; // lock_
    std::vector<float> blockLeft_, blockRight_;        // lock_
    std::vector<float> fadeLeft_, fadeRight_;          // lock_: the block in the mode faded out
    std::vector<float> conversion_;                    // update thread
    std::vector<float> pendingLeft_, pendingRight_;    // lock_, 256 frames
    int pendingCount_ = 0;                             // lock_
    std::vector<float> fifoLeft_, fifoRight_;          // lock_, 16384 frames
    int outputCount_ = 0;                              // lock_
    int sampleRate_ = 0;                               // lock_
    std::atomic<bool> ready_{false};
    int mode_ = 0;                                     // lock_
    int fadingFrom_ = -1;                              // lock_: the mode faded out, -1 when none
    int fadeDone_ = 0;                                 // lock_: frames rendered since the switch
    std::wstring errorText_;                           // lock_
    mutable std::mutex lock_;
};
