#include "playback/TrackInfo.h"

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
