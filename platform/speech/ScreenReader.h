#pragma once
// The screen-reader output kit: hands short texts to the speech service (speech-dispatcher) that
// screen readers on this desktop speak through. User-interface thread only.
//
// The connection is opened at the first call and kept until ScreenReaderClose. When no speech
// service answers (none is started on demand), the calls do nothing and return false, and a call
// three seconds or more after the failed attempt tries again; a connection that breaks is dropped
// and opened again at the next call.
#include <string>

// Speaks the text; with interrupt set, what is being spoken and what waits is silenced first.
// True when the speech service took the text.
bool ScreenReaderSpeak(const std::wstring& text, bool interrupt);

// Silences current speech. True when the speech service took the request.
bool ScreenReaderStop();

// Closes the connection (at shut-down); a later call opens a new one.
void ScreenReaderClose();
