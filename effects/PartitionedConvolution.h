#pragma once
// Stereo convolution with a long response at a short, fixed latency, by non-uniformly partitioned
// overlap-add. The start of the response is convolved in 1024-frame partitions on the caller's
// thread; later parts in ever larger partitions, each size on a worker thread of its own with a
// whole partition of time to finish, so the cost grows slowly with the response's length. The
// wet sound lags the input by 1024 frames.
//
// The constructor allocates and transforms everything; Process allocates nothing. One thread
// calls Process at a time.
#include <cstdint>
#include <memory>
#include <vector>

class PartitionedConvolution {
public:
    static constexpr int LatencyFrames = 1024;

    PartitionedConvolution(const std::vector<float>& left, const std::vector<float>& right, int rate);
    ~PartitionedConvolution();
    PartitionedConvolution(const PartitionedConvolution&) = delete;
    PartitionedConvolution& operator=(const PartitionedConvolution&) = delete;

    int Rate() const { return rate_; }

    // Interleaved stereo floats in place: wet x the convolved input + dry x the input.
    void Process(float* buffer, int frames, float wet, float dry);

    struct Segment; // one partition size (PartitionedConvolution.cpp)

private:
    void FinishBlock();

    int rate_;
    std::vector<std::unique_ptr<Segment>> segments_; // the first is convolved on the caller's thread
    std::vector<float> historyLeft_, historyRight_;   // the latest input, a ring
    std::vector<float> wetLeft_, wetRight_;           // convolved sound still to be played, a ring
    std::uint64_t frame_ = 0;
};
