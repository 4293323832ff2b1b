#pragma once
// Convolution reverb: the stereo stream convolved with an impulse response (PartitionedConvolution)
// and mixed with the dry sound. One instance that outlives streams.
//
// Threads: LoadImpulseResponse and WaitUntilReady run on the user-interface thread, Engaged and
// Process on the audio library's update thread, Prepare on either. Resampling the response,
// transforming its partitions and allocating the engine's buffers happen on a builder thread of
// the instance's own; Process only swaps a finished engine in, so a long response never stalls
// the sound.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "effects/PartitionedConvolution.h"

// The decoded response (ConvolutionReverb.cpp).
struct ConvolutionResponse;

class ConvolutionReverb {
public:
    // Created on the first call.
    static ConvolutionReverb* Instance();

    ConvolutionReverb();
    ~ConvolutionReverb();

    // Decodes the file with the audio library (any format it plays); the engine for it is then
    // built aside at the rate of the last Prepare. False, with everything as it was, when the file
    // cannot be read, has no length or is longer than 20 s; LastLoadError then tells why.
    // User-interface thread.
    bool LoadImpulseResponse(const std::wstring& path);
    const std::wstring& LastLoadError() const { return loadError_; }

    // Asks for the engine at this rate, built aside when the current one is for another rate;
    // returns at once. An engine that keeps its rate keeps its state.
    bool Prepare(int sampleRate);

    bool HasResponse() const;
    // The engine for the latest response and rate is built.
    bool IsReady() const;
    // Waits at most the limit for that engine, so that a stream can start with its reverb rather
    // than dry; true once it is built. User-interface thread.
    bool WaitUntilReady(std::chrono::milliseconds limit);

    // Whether the block about to play gets the reverb: false while the engine is built, when the
    // sound passes dry, and the engine then fades in rather than switching on. Update thread.
    bool Engaged();

    // Update thread: set by the callback before each Process.
    void SetMix(float percent) { mix_ = percent; }
    void SetGain(float decibels) { gain_ = decibels; }

    // Interleaved stereo floats, in place. The wet sound lags the dry one by 1024 frames.
    void Process(float* buffer, int frames);

private:
    void RequestEngine();
    void RunBuilder();
    void TakePreparedEngine();
    void ProcessFadingIn(float* buffer, int frames, float wetGain, float wet);

    mutable std::mutex lock_;
    std::condition_variable builderWake_;
    std::condition_variable builtOne_;                    // with lock_: ready_ was set
    std::shared_ptr<const ConvolutionResponse> response_; // guarded by lock_
    std::atomic<int> wantedRate_ = 44100; // written under lock_; read without it by the audio thread
    unsigned wantedGeneration_ = 0;                       // guarded by lock_; one more per engine asked for
    unsigned builtGeneration_ = 0;                        // guarded by lock_
    std::unique_ptr<PartitionedConvolution> pending_;     // guarded by lock_: built, not yet taken
    std::unique_ptr<PartitionedConvolution> retired_;     // guarded by lock_: given back, to be freed
    bool stop_ = false;                                   // guarded by lock_
    std::unique_ptr<PartitionedConvolution> active_;      // Process's own
    std::atomic<bool> ready_{false};
    std::atomic<bool> hasResponse_{false};
    bool heardDry_ = false;                               // update thread: since the last engine came in
    int fadeInDone_ = -1;                                 // update thread: frames into a fade-in, -1 for none
    float mix_ = 50.0f;                                   // update thread
    float gain_ = 0.0f;                                   // update thread
    std::wstring loadError_;                              // user-interface thread
    std::thread builder_;                                 // last: starts once the rest is set
};
