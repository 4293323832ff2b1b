#pragma once
// What is open: the kind of media and the stream the user hears.
#include <cstdint>

enum MediaKindValue : int { MediaKindNone = 0, MediaKindAudio = 1, MediaKindVideo = 2 };

// User-interface thread.
extern int MediaKind;
extern std::uint32_t PlaybackStream; // 0 when nothing is open

// Position in seconds of whatever is open, 0 when nothing is.
double GetPlaybackPosition();
