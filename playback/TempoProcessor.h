#pragma once
// The time-stretch processor between the decode stream and the stream the user hears. One kind
// of processor sits behind this interface per TempoProcessorKind; each opened audio item gets a
// fresh one. User-interface thread, except where a kind says that its stream procedure runs on
// the audio library's update thread.
#include <cstdint>
#include <memory>

// What the audio library answers for a length or position in bytes that it does not know.
inline constexpr std::uint64_t UnknownBytes = static_cast<std::uint64_t>(-1);

enum TempoProcessorKind : int { TempoKindSoundTouch = 0, TempoKindSpeedy = 1, TempoKindSignalsmith = 2 };

class TempoProcessor {
public:
    virtual ~TempoProcessor() = default;

    // Attaches to the decode channel and creates the output stream; 0 on failure.
    virtual std::uint32_t CreateStream(std::uint32_t source, float sampleRate) = 0;
    // Frees the output stream, forgets the source and drops buffered audio.
    virtual void ReleaseStream() = 0;

    virtual void SetTempo(float percent) = 0;
    virtual void SetPitch(float semitones) = 0;
    virtual void SetRate(float factor) = 0;
    virtual float GetTempo() const = 0;
    virtual float GetPitch() const = 0;
    virtual float GetRate() const = 0;

    // The processor has a working output stream.
    virtual bool IsActive() const = 0;
    virtual int GetKind() const = 0;
    // 0 without a source, or when the length cannot be told (live streams).
    virtual double GetLengthSeconds() const = 0;
    virtual double GetPositionSeconds() const = 0;
    // Moves to the time and throws away audio already processed.
    virtual void SeekSeconds(double seconds) = 0;
    virtual std::uint32_t GetSourceChannel() const = 0;
};

// A new processor of the kind, without source or stream; null when it cannot be made.
std::unique_ptr<TempoProcessor> CreateTempoProcessor(int kind);

// The kind the next CreateTempoProcessor call of CurrentTempoProcessor uses; values outside 0 to
// 2 select 0.
void SetTempoProcessorKind(int kind);

// The current processor, made of the stored kind when there is none; null only when one could not
// be made. Owned here: callers never keep the pointer past the next DestroyTempoProcessor.
TempoProcessor* CurrentTempoProcessor();

// Releases the current processor's stream and destroys it; nothing when none is current.
void DestroyTempoProcessor();
