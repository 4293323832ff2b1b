#include "playback/TrackInfo.h"

#include "platform/audio/AudioLibrary.h"
#include "playback/MediaOpen.h"
#include "playback/TagText.h"

#include <algorithm>

void SpeakFileName() {}

void SpeakTitle() {}

void SpeakArtist() {}

void SpeakAlbum() {}

void SpeakYear() {}

void SpeakTrackNumber() {}

void SpeakGenre() {}

void SpeakComment() {}

void SpeakStreamInfo() {}

void SpeakDuration() {}

void OnStreamMetaChanged() {}

int GetCurrentBitrate()
{
    float bitrate = 0;
    if (InfoChannel != 0 && BASS_ChannelGetAttribute(InfoChannel, BASS_ATTRIB_BITRATE, &bitrate) && bitrate > 0)
        return static_cast<int>(bitrate);
    if (BitrateAtOpen > 0)
        return BitrateAtOpen;
    return InfoChannel != 0 ? std::max(GetStationBitrate(InfoChannel), 0) : 0;
}
