#pragma once
// The speech speed-up stream of tempo kind 1: Sonic does the stretching, and with the nonlinear
// speed-up on, each 10 ms frame gets a speed of its own from how much its spectrum changed since
// the frame before. Steady sounds (held vowels, pauses) are shortened more than transitions, while
// every analysis segment as a whole still plays at the target speed, so the mean speed is the
// target. Sonic's own pitch shift does not raise the pitch here, so the pitch is shifted by
// stretching with Sonic and resampling the result with libsamplerate. One thread at a time; the
// owner locks.
#include <memory>
#include <vector>

#include <kiss_fftr.h>
#include <samplerate.h>

struct sonicStreamStruct;

class NonlinearSpeedup {
public:
    // Null when the stream cannot be made (no memory, a sample rate or channel count of 0 or less).
    static std::unique_ptr<NonlinearSpeedup> Create(int sampleRate, int channels);
    ~NonlinearSpeedup();
    NonlinearSpeedup(const NonlinearSpeedup&) = delete;
    NonlinearSpeedup& operator=(const NonlinearSpeedup&) = delete;

    // factor 0 turns the nonlinear speed-up off, 1 gives it its full strength.
    void EnableNonlinearSpeedup(float factor);
    void SetSpeed(float speed);
    void SetPitch(float factor);
    // Interleaved samples; false when memory ran out.
    bool WriteFloat(const float* samples, int frames);
    // Processes what is held, so that the last of the input can be read.
    void Flush();
    // At most maxFrames interleaved frames; the frames read, 0 when nothing is ready.
    int ReadFloat(float* samples, int maxFrames);

private:
    NonlinearSpeedup(sonicStreamStruct* sonic, int sampleRate, int channels);
    bool Nonlinear() const { return factor_ > 0 && speed_ > 1; }
    bool WriteFrames(const float* samples, int frames);
    void AnalyseFrame(const float* samples);
    void PlayHeldFrames(int frames);
    void WriteHeldLinearly();
    bool WriteLinearly(const float* samples, int frames);
    void SteerSonic(float speed);
    int ReadResampled(float* samples, int maxFrames);
    bool Resample(const float* samples, int frames, bool last);
    std::vector<float> FrameSpeeds(int frames) const;

    sonicStreamStruct* sonic_;
    int channels_;
    int hop_;          // frames per analysis frame (10 ms)
    int analysisHop_;  // samples per frame at the analysis rate
    float speed_ = 1;  // the target: the mean over each segment
    float factor_ = 0; // strength of the nonlinear speed-up, 0 = off
    float pitch_ = 1;
    bool flushed_ = false;   // the input has ended: the resampler gives its last frames

    SRC_STATE* resampler_ = nullptr;         // from the first pitch shift on
    std::vector<float> stretched_;           // Sonic's output, read for the resampler
    std::vector<float> resampled_;           // the resampler's output not yet read

    kiss_fftr_cfg fft_ = nullptr;
    std::vector<float> window_;              // Hann window over two hops
    std::vector<float> history_;             // the mono mix of the last two hops, averaged down
    std::vector<float> windowed_;            // zero-padded to the transform's size
    float magnitudeScale_ = 1;               // magnitudes as a window of ReferenceWindow would give
    std::vector<kiss_fft_cpx> spectrum_;
    std::vector<float> magnitudes_;          // of the frame before
    float typicalChange_ = 0.1f;             // a slow average of the spectral change
    std::vector<float> segment_;             // interleaved input not yet written to Sonic
    std::vector<float> changes_;             // one per whole frame of segment_
    double framesOwed_ = 0;                  // output the speeds so far call for
    long long framesRead_ = 0;               // output read from Sonic
};
