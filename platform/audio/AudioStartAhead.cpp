#include "platform/audio/AudioStartAhead.h"

#include "platform/audio/AudioDevice.h"
#include "platform/audio/FfmpegLibrary.h"

// In the order the audio engine's start needs them: the output device opens before the decoders'
// list is read.
AudioStartAhead::AudioStartAhead()
    : thread_([] {
          audio::EnsureSdlAudio();
          Ffmpeg();
      })
{
}

AudioStartAhead::~AudioStartAhead()
{
    thread_.join();
}
