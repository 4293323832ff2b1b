#pragma once
// Recording what is playing to a file: WAV, MP3, OGG or FLAC, in the recording folder, named by
// the date-time template. User-interface thread.
#include <cstdint>
#include <functional>
#include <string>

// A recording was started and not stopped, and its encoder still runs.
extern bool IsRecording;
// The running recording's encoder, 0 when none.
extern std::uint32_t RecordingEncoder;

void ToggleRecording();
// Ends a running recording; nothing when none runs.
void StopRecording();
// Runs once when the recording now running ends, stopped or cut short; at once when none runs.
// A later call replaces what an earlier one left waiting.
void WhenRecordingEnds(std::function<void()> then);
// How the window handles IDM_RECORD: lParam 0 toggles; an encoder that ended on its own (its
// stream freed, writing failed) posts its handle and why, which ends the recording it belongs to
// and says why ("Recording stopped: the disk is full").
void OnRecordCommand(long param);

// The template with every token ("{year}", "{minute}"...) replaced by its strftime code.
std::wstring ExpandRecordingTemplate(const std::wstring& pattern);
// The file name (without folder) for a recording started now, with the format's extension.
std::wstring MakeRecordingFileName();
// The user's music folder (XDG_MUSIC_DIR, else ~/Music), where recordings go while
// RecordingPath is empty; empty when neither is known.
std::wstring DefaultRecordingFolder();
// The folder recordings go to: RecordingPath, else the default folder, else the current one.
std::wstring RecordingFolder();
