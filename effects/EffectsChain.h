#pragma once
// The chain of effects on the stream the user hears (PlaybackStream). It is built after each new
// stream and removed before a stream is freed or replaced. User-interface thread; the callbacks
// of the chain run on the audio library's update thread.
#include <atomic>

// Set by the mute command; read by the volume callback on every buffer.
extern std::atomic<bool> Muted;

// Adds every member that the settings ask for and that is not yet on PlaybackStream; members
// already there stay as they are. Nothing without a PlaybackStream.
void ApplyChannelEffects();

// Takes every member off PlaybackStream and forgets their handles.
void RemoveChannelEffects();
