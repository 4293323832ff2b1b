/*
 * Keeps one lazily made time-stretch processor: SetTempoProcessorKind stores the kind,
 * CurrentTempoProcessor makes a processor of it on first need, and DestroyTempoProcessor releases
 * and drops it so the next call makes a fresh one.
 */
#include "playback/TempoProcessor.h"

#include <new>

#include "playback/TempoRubberBand.h"
#include "playback/TempoSonic.h"
#include "playback/TempoSoundTouch.h"

namespace {

// User-interface thread.
std::unique_ptr<TempoProcessor> currentProcessor;
int nextKind = TempoKindSoundTouch;

} // namespace

std::unique_ptr<TempoProcessor> CreateTempoProcessor(int kind)
{
    switch (kind) {
    case TempoKindSpeedy:
        return std::unique_ptr<TempoProcessor>(new (std::nothrow) SpeedyProcessor());
    case TempoKindSignalsmith:
        return std::unique_ptr<TempoProcessor>(new (std::nothrow) SignalsmithProcessor());
    default:
        return std::unique_ptr<TempoProcessor>(new (std::nothrow) SoundTouchProcessor());
    }
}

void SetTempoProcessorKind(int kind)
{
    nextKind = kind >= TempoKindSoundTouch && kind <= TempoKindSignalsmith ? kind : TempoKindSoundTouch;
}

TempoProcessor* CurrentTempoProcessor()
{
    // A failed nothrow allocation leaves the pointer null, so each later call tries again.
    if (!currentProcessor)
        currentProcessor = CreateTempoProcessor(nextKind);
    return currentProcessor.get();
}

void DestroyTempoProcessor()
{
    if (!currentProcessor)
        return;
    currentProcessor->ReleaseStream();
    currentProcessor.reset();
}
