#pragma once
// What the program remembers across runs: the playlist with its current item and per-file resume
// positions.
#include <string>

// Restores the saved playlist and opens its current item at its saved position; nothing when
// RememberState is off. Needs the audio engine: called once the main window has started.
void LoadPlaylistState();
void SavePlaylistState();
// Where a newly opened file starts: its stored position when RememberPosMinutes is set, the
// item is at least that long and the position lies more than a second before its end; else 0.
double SavedResumePosition(const std::wstring& path);
// Stores the current position for the path when the rules for resume positions say so. An item
// left within a second of its end is finished: its stored position goes instead.
void SaveResumePosition(const std::wstring& path);
// The open item played to its end by itself: it is finished, and its stored position goes.
void ForgetResumePosition(const std::wstring& path);
