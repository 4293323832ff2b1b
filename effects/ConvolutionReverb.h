#pragma once
// Convolution reverb: the stereo stream convolved with an impulse response by uniformly
// partitioned overlap-add in the frequency domain (1024-frame partitions, 2048-point FFT), mixed
// with the dry sound. One instance that outlives streams.
//
// Threads: LoadImpulseResponse runs on the user-interface thread, Process on the audio library's
// update thread, Prepare on either. The response and the convolution state are guarded by lock_;
// Process only tries it and passes a buffer through unchanged while it is busy, so a new response
// is never freed, nor resized, under the callback's feet.
#include <complex>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The decoded response and its partition spectra (ConvolutionReverb.cpp).
struct ConvolutionResponse;

class ConvolutionReverb {
public:
    // Created on the first call.
    static ConvolutionReverb* Instance();

    // Decodes the file with the audio library (any format it plays), resamples it to the rate of
    // the last Prepare and transforms it. False, with everything as it was, when the file cannot be
    // read, has no length or is longer than 20 s; LastLoadError then tells why. User-interface
    // thread.
    bool LoadImpulseResponse(const std::wstring& path);
    const std::wstring& LastLoadError() const { return loadError_; }

    // Ready for a stream of this rate: the response is resampled when its rate differs, the block
    // position and ring head start over; buffers that keep their size keep their contents.
    bool Prepare(int sampleRate);

    bool HasResponse() const;
    bool IsReady() const;

    // Update thread: set by the callback before each Process.
    void SetMix(float percent) { mix_ = percent; }
    void SetGain(float decibels) { gain_ = decibels; }

    // Interleaved stereo floats, in place. The wet sound lags the dry one by one partition.
    void Process(float* buffer, int frames);

private:
    struct Channel {
        std::vector<float> block;                      // P samples of input
        std::vector<std::complex<float>> delay;        // K spectra of F bins, a ring
        std::vector<float> output;                     // 2P: the wet block, then the tail
        std::vector<std::complex<float>> accumulator;  // F bins
    };

    void ConvolveBlock();
    void ConvolveChannel(Channel& channel, const std::vector<std::complex<float>>& spectra);

    mutable std::mutex lock_;
    std::shared_ptr<const ConvolutionResponse> response_; // guarded by lock_
    Channel left_, right_;                     // guarded by lock_
    int inputFill_ = 0;                        // guarded by lock_
    int head_ = 0;                             // guarded by lock_
    int sampleRate_ = 44100;                   // guarded by lock_
    bool ready_ = false;                       // guarded by lock_
    float mix_ = 50.0f;                        // update thread
    float gain_ = 0.0f;                        // update thread
    std::wstring loadError_;                   // user-interface thread
};
