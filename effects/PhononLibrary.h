#pragma once
// lib/libphonon.so, looked for beside the executable only, loaded once per process: the outcome
// (all seven entry points found, or not) holds for the rest of the run.
#include "platform/phonon/PhononApi.h"

struct PhononEntryPoints {
    PhononContextCreateFunction createContext;
    PhononContextReleaseFunction releaseContext;
    PhononHrtfCreateFunction createHrtf;
    PhononHrtfReleaseFunction releaseHrtf;
    PhononEffectCreateFunction createEffect;
    PhononEffectReleaseFunction releaseEffect;
    PhononEffectApplyFunction applyEffect;
};

// Null when the library is missing or lacks an entry point. User-interface thread.
const PhononEntryPoints* LoadPhononLibrary();
