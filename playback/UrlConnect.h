#pragma once
// Connecting an internet stream, or opening a local file, off the user-interface thread, so that
// the window keeps answering while a server or a network mount is slow or silent. At most one
// connect is current; starting another, or a cancel, supersedes it: the stream it may still make
// is freed, never played. User-interface thread; the workers only queue WindowMessage::UrlOpened.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct UrlConnectResult {
    std::uint32_t stream = 0; // the decode stream; 0 when the connect failed
    int error = 0;            // the audio library's error code when stream is 0
    bool video = false;       // a local file that holds a film, which the video player takes
    std::int64_t size = -1;   // a local file's size once open; -1 when unknown
};

// Starts the open of url (UTF-8, the form the audio library takes) on a worker thread and returns
// its serial; when the open ends, the worker queues WindowMessage::UrlOpened with that serial.
int StartUrlConnect(std::string url);
// The same for the open of a local file, which open makes; its opens of files end at a cancel.
int StartFileOpen(std::function<UrlConnectResult()> open);

// The result of the connect with this serial while it is the current one, which it then stops
// being; nothing for one that was superseded (its stream is freed here) or is unknown.
std::optional<UrlConnectResult> TakeUrlConnectResult(int serial);

bool IsUrlConnectPending();

// Waits for the worker of the open with this serial to end, however long it takes: for a caller
// with no window to hand the result back.
void WaitForOpenEnd(int serial);

// Supersedes the current connect and ends every wait for a server, or for a share the workers
// read, at once.
void CancelUrlConnect();

// Supersedes and ends every connect and joins the workers, freeing what they made: before the
// audio library is freed or set up again. Prompt: no server is waited for.
void EndUrlConnects();
