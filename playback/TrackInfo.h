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
