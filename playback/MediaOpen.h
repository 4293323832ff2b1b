#pragma once
// What is open and how it was opened: the local file or internet stream playing through the
// audio library, or a video through the video player. User-interface thread: the opening
// operations show message boxes, whose nested message loops may run commands meanwhile; those
// test IsOpening.
#include <cstdint>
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
extern bool IsOpening;               // only inside an opening operation

// Opens and plays a local file; hands URLs to OpenMediaUrl and video files to OpenVideoFile.
// True when something now plays. Failures show their box (file errors only while the playlist
// holds at most one item) and leave nothing open.
bool OpenMediaFile(const std::wstring& path);
// Opens and plays an http or https stream; hands video-site links to OpenVideoUrl.
bool OpenMediaUrl(const std::wstring& url);
bool OpenVideoFile(const std::wstring& path);
bool OpenVideoUrl(const std::wstring& url);

// The video player gave up on the item it had taken (a damaged file, an address it cannot play):
// the failure is spoken as for a load it refused.
void OnVideoLoadFailed();

// The video player can play the file: it is available and the extension is a video extension.
bool IsVideoFile(const std::wstring& path);

// Closes the audio that is open: the end sync and the effects chain come off, both streams are
// freed, the metadata sync and InfoChannel are forgotten. Also for a stream the audio library
// no longer knows, so that the next open rebuilds everything.
void CloseAudioStreams();

// Position in seconds of whatever is open, 0 when nothing is.
double GetPlaybackPosition();
