#include "playback/MediaOpen.h"

int MediaKind = MediaKindNone;
std::uint32_t PlaybackStream = 0;

double GetPlaybackPosition()
{
    return 0;
}
