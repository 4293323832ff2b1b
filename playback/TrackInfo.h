#pragma once
// Spoken information on the open item, and the reaction to new stream metadata.

void SpeakFileName();
void SpeakTitle();
void SpeakArtist();
void SpeakAlbum();
void SpeakYear();
void SpeakTrackNumber();
void SpeakGenre();
void SpeakComment();
void SpeakStreamInfo();
void SpeakDuration();

// User-interface thread, after a stream announced new metadata.
void OnStreamMetaChanged();

// The bitrate shown in the status bar, in kbps: the decode stream's own, else the one it had
// when it opened, else the station's announced one; 0 when none is known.
int GetCurrentBitrate();
