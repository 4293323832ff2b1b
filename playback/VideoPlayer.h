#pragma once
// Video playback through libmpv, loaded at run time when it is present, drawing into the main
// window's video host. One player per run: made by the first video opened, kept across files
// until Shutdown at exit. Every call belongs to the user-interface thread; the player's own event
// thread mirrors its state into atomics, posts to the window and watches the sound output.
#include <cstdint>
#include <optional>
#include <string>

// User-interface thread: a video is showing in the video host.
extern bool VideoShown;

struct VideoSize {
    int width = 0;
    int height = 0;
};

// The sound of the video as it plays.
struct VideoSoundFormat {
    int bitrateKbps = 0; // 0 while libmpv has not measured it
    int rate = 0;        // Hz
    int channels = 0;
    int bits = 0;        // of the decoded samples: 8, 16 or 32
};

namespace VideoPlayer {
// Loads libmpv (the lib folder beside the program first, then the system's) and resolves its 18
// entry points; true once they all are. A library without one of them is not used.
bool LoadMpvLibrary();
// Decided by the first call and kept for the run.
bool IsAvailable();
// The player exists.
bool IsActive();
// Makes the player drawing into the native window (an X11 id); true at once when it exists.
// False, and no player, when libmpv is unavailable or refuses to start.
bool Init(std::int64_t window);
// Stops the event thread (it notices within 0.1 s, and is always joined) and destroys the
// player; the mirrored state goes back to its start. Nothing without a player.
void Shutdown();

// Each does nothing, or answers false, 0 or empty, without a player.
// True when libmpv took the item; whether it can be played shows later (VideoFailed message).
// Each item starts playing, with its own default audio and subtitle tracks.
bool LoadFile(const std::wstring& path);
bool LoadUrl(const std::wstring& url);
void Pause();
void Resume();
void TogglePause();
void SeekRelative(double seconds);
void SeekAbsolute(double seconds);
void SetMute(bool muted);
void SetVolume(float level); // 1 is 100 per cent
void Stop();
double GetPosition(); // seconds
double GetDuration(); // seconds, 0 while unknown
bool IsPaused();
bool IsPlaying();
// The sound server the video's sound went to ended and its output could not be opened again: the
// video waits where the sound stopped, and plays on with sound once the server is back.
bool IsSoundLost();
// The item's title, else its file name, as libmpv names it. This and the tags come from the
// file, without its control characters.
std::wstring GetMediaTitle();
// A tag of the item (TITLE, ARTIST, ...; the key in either case), UTF-8; empty when it has none.
std::string GetTag(const char* key);
// Nothing while no audio track plays.
std::optional<VideoSoundFormat> GetSoundFormat();
// The picture's size as shown (aspect applied), once per loaded item: the first call after
// libmpv set up the picture (it then queues the VideoResized message) gives it, later ones nothing.
std::optional<VideoSize> TakeNewVideoSize();

// The video commands; each speaks its answer.
void CycleSubtitle();
bool LoadSubtitle(const std::wstring& path);
void SelectSubtitle(int track); // 0 or less turns subtitles off; n is the n-th subtitle track
void CycleAudioTrack();
void CycleAspect();
void TakeScreenshot();
} // namespace VideoPlayer
