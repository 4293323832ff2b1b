/*
 * Keeps one error code per thread, which SetError writes and BASS_ErrorGetCode reads back.
 */
#include "platform/audio/LastError.h"

#include "platform/audio/AudioLibrary.h"

namespace audio {
namespace {
thread_local int lastError = BASS_OK;
}

void SetError(int code)
{
    lastError = code;
}

} // namespace audio

int BASS_ErrorGetCode()
{
    return audio::lastError;
}
