#pragma once
// Connecting an internet stream off the user-interface thread, so that the window keeps answering
// while a server is slow or silent. At most one connect is current; starting another, or a
// cancel, supersedes it: the stream it may still make is freed, never played. User-interface
// thread; the workers only queue WindowMessage::UrlOpened.
#include <cstdint>
#include <optional>
#include <string>

struct UrlConnectResult {
    std::uint32_t stream = 0; // the decode stream; 0 when the connect failed
    int error = 0;            // the audio library's error code when stream is 0
};

// Starts the open of url (UTF-8, the form the audio library takes) on a worker thread and returns
// its serial; when the open ends, the worker queues WindowMessage::UrlOpened with that serial.
int StartUrlConnect(std::string url);

// The result of the connect with this serial while it is the current one, which it then stops
// being; nothing for one that was superseded (its stream is freed here) or is unknown.
std::optional<UrlConnectResult> TakeUrlConnectResult(int serial);

bool IsUrlConnectPending();

// Supersedes the current connect and ends every wait for a server at once.
void CancelUrlConnect();

// Supersedes and ends every connect and joins the workers, freeing what they made: before the
// audio library is freed or set up again. Prompt: no server is waited for.
void EndUrlConnects();
