#pragma once
// The stretcher of tempo kind 2, over Rubber Band in its real-time mode: the default preset runs
// the R3 engine, the cheaper one R2. Rubber Band takes input and hands out what it has ready;
// this adapter turns that into a stretcher that gives exactly the asked number of output frames
// for each block of input, delayed by a fixed latency (silence first), so that its user can
// prime it and count its output. One thread at a time; the owner locks.
#include <memory>
#include <vector>

namespace RubberBand {
class RubberBandStretcher;
}

class RubberBandStretch {
public:
    RubberBandStretch();
    ~RubberBandStretch();
    RubberBandStretch(const RubberBandStretch&) = delete;
    RubberBandStretch& operator=(const RubberBandStretch&) = delete;

    // Make the engine for the channels and rate, reset; false when it cannot be made.
    bool PresetDefault(int channels, float sampleRate);
    bool PresetCheaper(int channels, float sampleRate);
    // Rubber Band keeps the spectral envelope its own way: the tonality limit has no effect.
    void SetTransposeSemitones(float semitones, float tonalityLimit);
    // Forgets all input; the output starts again with the latency's silence, at the time ratio
    // of the next block.
    void Reset();
    // Takes inputFrames frames per channel and writes exactly outputFrames per channel; the ratio
    // of the two is the time ratio of this block.
    void Process(const float* const* inputs, int inputFrames, float* const* outputs, int outputFrames);
    // At the end of the input: the output still owed (about the latency), one vector per channel.
    void Flush(std::vector<std::vector<float>>& outputs);
    // Their sum is the delay from input to output, in frames at a ratio of 1.
    int InputLatency() const;
    int OutputLatency() const;

private:
    bool Configure(int channels, float sampleRate, bool finer);
    void Start(double ratio);
    void FollowRatio(int inputFrames, int outputFrames);
    void Feed(const float* const* inputs, int frames);
    void FeedSilence(int frames);
    void Collect();
    void TakeOutput(float* const* outputs, int frames);

    std::unique_ptr<RubberBand::RubberBandStretcher> engine_;
    int channels_ = 0;
    double pitchScale_ = 1;
    double ratio_ = 1;
    double inputSince_ = 0;  // frames in and out since the speed last changed
    double outputSince_ = 0;
    std::vector<std::vector<float>> queued_; // per channel: output not yet handed out
    std::vector<std::vector<float>> scratch_;
    std::vector<float> silence_; // one block of zeros, fed at the start and at a flush
    std::vector<float*> pointers_;
    int discard_ = 0;       // engine output still to drop before it lines up with the input
    double owed_ = 0;       // output frames the input so far calls for, not yet handed out
    bool started_ = false;  // the first block since the reset has come
};
