#pragma once
// What is open and how it was opened: the local file or internet stream playing through the
// audio library, or a video through the video player. User-interface thread: the opening
// operations show message boxes, whose nested message loops may run commands meanwhile; those
// test IsOpening. A local file opens, and an internet stream connects, on a worker thread
// (playback/UrlConnect), so that the window answers meanwhile however slow or stalled the source;
// the open ends when the window hands the result back through FinishUrlOpen.
#include <cstdint>
#include <functional>
#include <string>

enum MediaKindValue : int { MediaKindNone = 0, MediaKindAudio = 1, MediaKindVideo = 2 };

extern int MediaKind;
// The decode stream; 0 once a kind-0 tempo processor owns it.
extern std::uint32_t SourceStream;
// The tempo processor's output, the stream the user hears; 0 when nothing is open.
extern std::uint32_t PlaybackStream;
// The decode stream kept for bitrate queries even when SourceStream is 0.
extern std::uint32_t InfoChannel;
extern std::uint32_t EndSyncHandle;  // on PlaybackStream
extern std::uint32_t MetaSyncHandle; // on the decode stream of a URL
extern float SourceSampleRate;       // Hz
extern int BitrateAtOpen;            // kbps, 0 when the stream does not tell
extern bool IsLiveStream;            // a URL stream without a length
extern bool IsOpening;               // inside an opening operation, and while a URL connects

// What the caller of a URL open does once the open has ended: opened is true when the stream now
// plays. Called from FinishUrlOpen, after any error box; never for an open that a newer open, a
// stop or the window's close superseded, nor for one that ended before its opening call returned.
using UrlOpenDone = std::function<void(bool opened)>;

// Starts opening a local file and returns true, with IsOpening set until the open ends (as for a
// URL, IsUrlOpenPending); the rest of the open, its error box and the hand-over of a film to the
// video player follow in FinishUrlOpen. Whatever was open closes at once. Without a window that
// hands the result back (WindowFinishesOpens), the open ends before this returns: true when
// something then plays. Hands URLs to OpenMediaUrl and video files by their extension to
// OpenVideoFile. Failures show their box (file errors only while the playlist holds at most one
// item) and leave nothing open.
bool OpenMediaFile(const std::wstring& path, UrlOpenDone done = {});
// Starts connecting an http or https stream and returns true, with IsOpening set until the
// connection ends; the rest of the open, and its error box, follow in FinishUrlOpen. Whatever
// was open closes at once. Hands video-site links to OpenVideoUrl; false for other schemes.
bool OpenMediaUrl(const std::wstring& url, UrlOpenDone done = {});
bool IsUrlOpenPending();
// The window's handling of WindowMessage::UrlOpened: finishes the open with that serial when it
// is still the pending one; a superseded open's stream is freed and never plays.
void FinishUrlOpen(int serial);
// Supersedes a pending open of a URL or file (Stop, the window's close) and ends its wait for the
// server or share at once; it shows nothing, "Connection timed out." included.
void CancelUrlOpen();
// CancelUrlOpen, then waits for the opening workers, which no longer wait for any server or
// share (a read that never returns is left behind), and frees what they made: before the audio
// library is freed or set up again.
void EndUrlOpens();
bool OpenVideoFile(const std::wstring& path);
bool OpenVideoUrl(const std::wstring& url);

// The video player gave up on the item it had taken (a damaged file, an address it cannot play):
// the failure is spoken as for a load it refused.
void OnVideoLoadFailed();

// The video player can play the file: it is available and the file is a video, by its extension
// or, for .mp4, .m4v and .wmv, by a moving picture inside (a cover picture is none).
bool IsVideoFile(const std::wstring& path);

// Closes the audio that is open, a pending URL open included: the end sync and the effects chain
// come off, both streams are freed, the metadata sync and InfoChannel are forgotten. Also for a stream the audio library
// no longer knows, so that the next open rebuilds everything.
void CloseAudioStreams();

// Why the last open that failed did, as its box or speech says it ("Could not open the file." and
// the like).
const std::wstring& LastOpenFailureReason();
// A file of a playlist of several items fails without its box, so that the player can move on in
// silence: true when the last failed open held its box back. ShowHeldBackFailure shows it, for
// an item the listener asked for by a key.
bool OpenFailureHeldBack();
void ShowHeldBackFailure();

// The file that plays is shorter on disk than when it opened, or cannot be reached any more: it
// was cut short, or its drive went away, while it played.
bool OpenFileShrank();

// Position in seconds of whatever is open, 0 when nothing is.
double GetPlaybackPosition();

// A video rather than audio, by its extension or, for containers that may hold sound alone, by
// what it holds; whether the video player is there or not.
bool IsVideoKind(const std::wstring& path);
