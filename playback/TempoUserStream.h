#pragma once
// What tempo kinds 1 and 2 share: they decode the source block by block on the audio library's
// update thread, run each block through their engine and queue the result, from which a user
// stream plays. One mutex guards every field and buffer; the stream procedure holds it for the
// whole of one request, every operation but GetKind for its whole run.
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "playback/TempoProcessor.h"

class UserStreamProcessor : public TempoProcessor {
public:
    // Kinds call ReleaseStream in their destructors, before their engines go.
    void ReleaseStream() override;

    void SetTempo(float percent) override;
    void SetPitch(float semitones) override;
    void SetRate(float factor) override;
    float GetTempo() const override;
    float GetPitch() const override;
    float GetRate() const override;

    double GetLengthSeconds() const override;
    // The source time of what the output stream has made heard, not of what the engine has read
    // ahead: the engine's latency, the queue and the device buffer are left out.
    double GetPositionSeconds() const override;
    // Stops the device buffer's audio from before the seek being heard, then the kind seeks.
    void SeekSeconds(double seconds) override;
    std::uint32_t GetSourceChannel() const override;

protected:
    enum class EndingKind {
        WithLastData, // the last request carries the last samples, silence and the end flag
        AfterLastData // the last samples come padded with silence; the next request ends
    };
    UserStreamProcessor(EndingKind ending, float fastest) : ending_(ending), fastest_(fastest) {}

    // With the lock held: (tempo + 100) / 100 x rate within 0.1 and the kind's fastest.
    double SpeedFactor() const;
    // With the lock held, at stream creation: takes the source and rate, empties the queue and
    // reads the source's channel count; false when the source has none.
    bool AttachSource(std::uint32_t source, float sampleRate);
    // With the lock held: the user stream over this processor, 0 on failure.
    std::uint32_t CreateOutputStream();
    // Moves the source to the time, dropping what its decoder holds.
    void SeekSource(double seconds);
    void QueueInterleaved(const float* samples, std::size_t count);
    // Appends frames x channels_ samples, given per channel.
    void QueuePlanar(const std::vector<std::vector<float>>& planes, std::size_t frames);
    void EmptyQueue();
    // With the lock held: the output from now on starts at the source time, at the current speed.
    void RestartTimeline(double seconds);

    // With the lock held. The kind's engine reads one block; false when no source data was used.
    virtual bool ProcessNextBlock() = 0;
    // With the lock held: the tempo, pitch or rate changed.
    virtual void ApplyParams() = 0;
    // With the lock held: the kind can seek (it has a source and an engine).
    virtual bool CanSeek() const = 0;
    // With the lock held: the kind seeks its source and restarts its engine.
    virtual void SeekWithLock(double seconds) = 0;
    // With the lock held, at release: the kind lets go of its engine's state.
    virtual void ReleaseEngine() = 0;

    mutable std::mutex lock_;
    std::uint32_t source_ = 0;      // the decode stream
    std::uint32_t output_ = 0;      // the user stream; 0 when none or detached
    float sampleRate_ = 44100;
    int channels_ = 2;
    float tempo_ = 0;
    float pitch_ = 0;
    float rate_ = 1;
    bool sourceEnded_ = false;
    std::vector<float> readBuffer_; // one block of the source, interleaved

private:
    // From this output frame (counted since the last seek) on, output frames stand for source
    // time at this speed.
    struct TimePoint {
        std::uint64_t frame = 0;
        double seconds = 0;
        double speed = 1;
    };
    void ChangeSpeed();
    double SecondsAtOutputFrame(std::uint64_t frame) const;

    static std::uint32_t StreamProc(std::uint32_t handle, void* buffer, std::uint32_t length, void* user);
    std::uint32_t Serve(float* buffer, std::size_t wanted);
    std::size_t TakeQueued(float* buffer, std::size_t wanted);

    const EndingKind ending_;
    const double fastest_;
    std::vector<float> queue_;      // interleaved output, oldest first from queueHead_
    std::size_t queueHead_ = 0;
    bool holding_ = false;          // a seek is under way: requests get silence
    std::uint64_t produced_ = 0;    // output frames queued since the last seek
    // The first applies up to the second, and so on; the last one is the current speed. Points
    // that the heard output has passed are merged away when the position is asked.
    mutable std::deque<TimePoint> timeline_{TimePoint{}};
};
