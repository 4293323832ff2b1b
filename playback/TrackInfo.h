#pragma once
// Spoken information on the open item, a sound or a video (whose tags and format libmpv gives),
// and the reaction to new stream metadata. Every answer is queued with interrupt. User-interface
// thread.
#include <string>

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

// A UTF-8 text, spoken with interrupt.
void SpeakInfoText(const std::string& utf8);

// The metadata sync, on the stream's network thread: keeps the title the stream has just sent
// for the notification that follows it, since the stream may have sent newer ones by the time the
// window handles it.
void QueueStreamTitle(std::string title);

// After a stream announced new metadata, once per notification: the title of that notification
// (the stream's current title when none was kept) goes to the song history and, when track changes
// are announced, is spoken, also when the same title comes again.
void OnStreamMetaChanged();

// The bitrate shown in the status bar, in kbps: the decode stream's own, else the one it had
// when it opened, else the station's announced one; 0 when none is known.
int GetCurrentBitrate();
