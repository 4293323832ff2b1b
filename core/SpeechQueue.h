#pragma once
// Spoken answers. Any thread may queue a text; the user-interface thread speaks what has gathered
// as one utterance when it drains the queue, so a burst of answers within one turn of the event
// loop does not interrupt itself piece by piece.
#include <cstdint>
#include <functional>
#include <string>

struct SpeechRequest {
    std::wstring text;
    int32_t interrupt = 0; // non-zero: silence current speech before speaking
};

// Called by a producer, on the producer's thread and without any lock held, after it queued a
// request. It must only notify the user-interface thread (which then calls DrainSpeechQueue).
// While no notifier is set (the main window does not exist) requests are dropped. Setting an
// empty function removes it.
void SetSpeechPendingNotifier(std::function<void()> notifier);

// Enables the queue; requests made before are lost. Returns true.
bool InitSpeechQueue();

// True between InitSpeechQueue and ShutdownSpeechQueue, while the window takes requests: what is
// said now will be heard.
bool SpeechQueueRunning();

// Speaks the text at once, cutting off what is being said (but not earlier last words, which it
// follows), and keeps ShutdownSpeechQueue from silencing it: for what the user must still hear as
// the program ends. User-interface thread.
void SpeakLastWords(const std::wstring& text);

// Speaks what is queued, unspoken, as last words: the shut-down's own steps run after the window
// stopped draining the queue, so what they said (a library write that failed as the program
// ended) would otherwise be lost. User-interface thread.
void SpeakQueuedAsLastWords();

// Silences speech (unless last words were spoken), disables the queue and discards what is
// queued, unspoken. Producers on other
// threads may keep calling the Speak functions afterwards: their requests are dropped.
void ShutdownSpeechQueue();

// The producers: any thread. Callers translate the texts first.
void Speak(const std::string& utf8, bool interrupt);
void SpeakUtf8(const char* utf8, bool interrupt);
void SpeakWide(const std::wstring& text, bool interrupt);
void SpeakWideText(const wchar_t* text, bool interrupt);

// Speaks everything queued as one text joined by ", ", with the oldest request's interrupt flag.
// User-interface thread only.
void DrainSpeechQueue();
