#include "playback/TempoProcessor.h"

#include <new>

#include "playback/TempoSoundTouch.h"

namespace {

// User-interface thread.
std::unique_ptr<TempoProcessor> currentProcessor;
int nextKind = TempoKindSoundTouch;

} // namespace

// Kinds 1 and 2 fall back to the tempo stream until their engines are part of the program; the
// fallback is the rule for every kind that cannot be made.
std::unique_ptr<TempoProcessor> CreateTempoProcessor(int)
{
    return std::unique_ptr<TempoProcessor>(new (std::nothrow) SoundTouchProcessor());
}

void SetTempoProcessorKind(int kind)
{
    nextKind = kind >= TempoKindSoundTouch && kind <= TempoKindSignalsmith ? kind : TempoKindSoundTouch;
}

TempoProcessor* CurrentTempoProcessor()
{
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
