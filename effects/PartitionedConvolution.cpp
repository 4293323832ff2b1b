/*
 * Convolves stereo input with a long response by overlap-add over partitions of three sizes, each
 * segment holding the spectra of its stretch of the response. Process stores every input frame in
 * a history ring and plays from a wet ring, and every 1024 frames FinishBlock feeds each segment
 * whose size divides the frame count its latest block and adds the segment's finished block into
 * the wet ring. The first segment convolves on the calling thread. Each later one has a worker
 * that is handed a block at one boundary and awaited at the next, sharing lock, queued and stop
 * with the caller.
 */
#include "effects/PartitionedConvolution.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "effects/SampleConvert.h"

namespace {

// Each size's partitions start where the one before it has had a whole partition of its own
// length to be computed aside: a partition of B frames begins 2B - 1024 frames into the response.
constexpr int PartitionSizes[] = {1024, 8192, 65536};

using Spectrum = std::vector<kiss_fft_cpx>;

void MultiplyAdd(kiss_fft_cpx* sum, const kiss_fft_cpx* a, const kiss_fft_cpx* b, int bins)
{
    for (int k = 0; k < bins; ++k) {
        sum[k].r += a[k].r * b[k].r - a[k].i * b[k].i;
        sum[k].i += a[k].r * b[k].i + a[k].i * b[k].r;
    }
}

} // namespace

struct PartitionedConvolution::Segment {
    struct Side {
        Spectrum response; // partitions x (size + 1) bins
        Spectrum delay;    // the spectra of the latest input blocks, a ring of the same shape
        Spectrum sum;
        std::vector<float> input, output, overlap, scratch;
    };

    Segment(int size, int start, int partitions) : size(size), start(start), partitions(partitions)
    {
        forward = kiss_fftr_alloc(2 * size, 0, nullptr, nullptr);
        inverse = kiss_fftr_alloc(2 * size, 1, nullptr, nullptr);
        for (Side* side : {&left, &right}) {
            side->response.assign(static_cast<std::size_t>(partitions) * Bins(), {});
            side->delay.assign(side->response.size(), {});
            side->sum.assign(Bins(), {});
            side->input.assign(size, 0.0f);
            side->output.assign(size, 0.0f);
            side->overlap.assign(size, 0.0f);
            side->scratch.assign(2 * static_cast<std::size_t>(size), 0.0f);
        }
    }
    ~Segment()
    {
        // stop is set under the lock so the worker's wait sees it; a worker busy in Convolve
        // finishes that block and returns at its next wait. The plans are freed only after the
        // join.
        if (worker.joinable()) {
            {
                std::lock_guard guard(lock);
                stop = true;
            }
            wake.notify_one();
            worker.join();
        }
        kiss_fftr_free(forward);
        kiss_fftr_free(inverse);
    }

    int Bins() const { return size + 1; }

    // Partition j holds the response's frames start + j x size onwards, zero-padded and transformed.
    void TransformResponse(Side& side, const std::vector<float>& response)
    {
        for (int j = 0; j < partitions; ++j) {
            std::fill(side.scratch.begin(), side.scratch.end(), 0.0f);
            // For size 1024 and start 0, partition 2 takes response frames 2048 to 3071; frames
            // past the response's end stay zero.
            const std::size_t from = static_cast<std::size_t>(start) + static_cast<std::size_t>(j) * size;
            for (std::size_t i = 0; i < static_cast<std::size_t>(size) && from + i < response.size(); ++i)
                side.scratch[i] = response[from + i];
            kiss_fftr(forward, side.scratch.data(), side.response.data() + static_cast<std::size_t>(j) * Bins());
        }
        std::fill(side.scratch.begin(), side.scratch.end(), 0.0f);
    }

    // The input block meets partition 0, the block before it partition 1, and so on; output gets
    // the finished frames, overlap what carries into the next block.
    void ConvolveSide(Side& side)
    {
        std::copy(side.input.begin(), side.input.end(), side.scratch.begin());
        // The zero half keeps the product free of wrap-around: a block of size frames convolved
        // with a partition of size frames is at most 2 x size - 1 frames long.
        std::fill(side.scratch.begin() + size, side.scratch.end(), 0.0f);
        kiss_fftr(forward, side.scratch.data(), side.delay.data() + static_cast<std::size_t>(head) * Bins());
        std::fill(side.sum.begin(), side.sum.end(), kiss_fft_cpx{});
        for (int j = 0; j < partitions; ++j) {
            // With 3 partitions and head 1, partitions 0, 1 and 2 meet the spectra in slots 1, 0
            // and 2: the newest block, the one before it, and the oldest.
            const int index = (partitions + head - j) % partitions;
            MultiplyAdd(side.sum.data(), side.delay.data() + static_cast<std::size_t>(index) * Bins(),
                side.response.data() + static_cast<std::size_t>(j) * Bins(), Bins());
        }
        kiss_fftri(inverse, side.sum.data(), side.scratch.data());
        // kiss_fftri does not divide by the length, hence 1 / (2 x size); the first half plus the
        // last block's tail is finished, the second half becomes the next tail.
        const float scale = 1.0f / (2.0f * static_cast<float>(size));
        for (int i = 0; i < size; ++i) {
            side.output[i] = side.scratch[i] * scale + side.overlap[i];
            side.overlap[i] = side.scratch[size + i] * scale;
        }
    }

    void Convolve()
    {
        ConvolveSide(left);
        ConvolveSide(right);
        head = (head + 1) % partitions;
    }

    void StartWorker()
    {
        worker = std::thread([this] { RunWorker(); });
    }

    void RunWorker()
    {
        std::unique_lock guard(lock);
        for (;;) {
            wake.wait(guard, [this] { return queued || stop; });
            if (stop)
                return;
            guard.unlock();
            Convolve();
            guard.lock();
            queued = false;
            done.notify_one();
        }
    }

    // The block handed over a whole partition ago is due: it has normally long been finished.
    void AwaitWorker()
    {
        std::unique_lock guard(lock);
        done.wait(guard, [this] { return !queued; });
    }

    void QueueWorker()
    {
        {
            std::lock_guard guard(lock);
            queued = true;
        }
        wake.notify_one();
    }

    const int size, start, partitions;
    int head = 0;
    bool hasOutput = false;
    Side left, right;
    kiss_fftr_cfg forward = nullptr, inverse = nullptr;
    std::thread worker;
    std::mutex lock;
    std::condition_variable wake, done;
    bool queued = false; // guarded by lock
    bool stop = false;   // guarded by lock
};

PartitionedConvolution::PartitionedConvolution(const std::vector<float>& left, const std::vector<float>& right,
    int rate)
    : rate_(rate)
{
    const int length = static_cast<int>(std::max(left.size(), right.size()));
    const int count = static_cast<int>(std::size(PartitionSizes));
    int start = 0;
    // max(length, 1) gives an empty response one segment of one zero partition. For 20000 frames,
    // the 1024 segment covers 0 to 15360 in 15 partitions, the 8192 segment 15360 to 20000 in one,
    // and the loop stops there.
    for (int level = 0; level < count && start < std::max(length, 1); ++level) {
        const int size = PartitionSizes[level];
        // Each level ends where the next size's partitions begin, 2 x next size - LatencyFrames;
        // the last level runs to the response's end.
        const int end = level + 1 < count ? 2 * PartitionSizes[level + 1] - LatencyFrames : length;
        const int covered = std::max(std::min(length, end) - start, 1);
        auto segment = std::make_unique<Segment>(size, start, (covered + size - 1) / size);
        segment->TransformResponse(segment->left, left);
        segment->TransformResponse(segment->right, right);
        if (level > 0)
            segment->StartWorker();
        segments_.push_back(std::move(segment));
        start = end;
    }
    const std::size_t largest = static_cast<std::size_t>(segments_.back()->size);
    historyLeft_.assign(largest, 0.0f);
    historyRight_.assign(largest, 0.0f);
    wetLeft_.assign(2 * largest, 0.0f);
    wetRight_.assign(2 * largest, 0.0f);
}

PartitionedConvolution::~PartitionedConvolution() = default;

void PartitionedConvolution::Process(float* buffer, int frames, float wet, float dry)
{
    const std::size_t historyMask = historyLeft_.size() - 1;
    const std::size_t wetMask = wetLeft_.size() - 1;
    for (int i = 0; i < frames; ++i) {
        const float left = Finite(buffer[2 * i]);
        const float right = Finite(buffer[2 * i + 1]);
        const std::size_t at = static_cast<std::size_t>(frame_);
        // Each wet slot is read and then cleared in the same step, so it is empty when the ring
        // comes round and later blocks add into it.
        buffer[2 * i] = wet * wetLeft_[at & wetMask] + dry * left;
        buffer[2 * i + 1] = wet * wetRight_[at & wetMask] + dry * right;
        wetLeft_[at & wetMask] = wetRight_[at & wetMask] = 0.0f;
        historyLeft_[at & historyMask] = left;
        historyRight_[at & historyMask] = right;
        // Runs after this frame is stored in history, so the block FinishBlock copies ends with
        // it.
        if (++frame_ % LatencyFrames == 0)
            FinishBlock();
    }
}

// At every partition boundary of a size: its block from one partition ago is added to what is
// played from now on, and the block just completed is convolved (or handed to the worker).
void PartitionedConvolution::FinishBlock()
{
    const std::size_t historyMask = historyLeft_.size() - 1;
    const std::size_t wetMask = wetLeft_.size() - 1;
    for (const std::unique_ptr<Segment>& segment : segments_) {
        const int size = segment->size;
        // A larger segment acts only on its own boundaries: the 8192 segment on every eighth call.
        if (frame_ % static_cast<std::uint64_t>(size) != 0)
            continue;
        const bool onCaller = segment == segments_.front();
        // The block queued at the last boundary must be finished before its input is overwritten
        // and its output read.
        if (!onCaller)
            segment->AwaitWorker();
        const std::size_t from = static_cast<std::size_t>(frame_) - static_cast<std::size_t>(size);
        for (int i = 0; i < size; ++i) {
            segment->left.input[i] = historyLeft_[(from + i) & historyMask];
            segment->right.input[i] = historyRight_[(from + i) & historyMask];
        }
        if (onCaller) {
            segment->Convolve();
            segment->hasOutput = true;
        }
        // A worker segment adds the block it finished during the last partition, so input from 2 x
        // size frames ago plays from now; its response starts at 2 x size - 1024, which leaves the
        // same 1024-frame lag as the first segment.
        if (segment->hasOutput) {
            for (int i = 0; i < size; ++i) {
                wetLeft_[(frame_ + i) & wetMask] += segment->left.output[i];
                wetRight_[(frame_ + i) & wetMask] += segment->right.output[i];
            }
        }
        if (!onCaller) {
            segment->QueueWorker();
            segment->hasOutput = true;
        }
    }
}
