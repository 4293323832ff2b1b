#pragma once
// Opening http and https URLs for URL streams. The whole open (name lookup, connection, headers,
// probe, first audio) has one deadline, BASS_CONFIG_NET_TIMEOUT from its start, and
// BASS_StreamAbortURLOpens ends it at once: the open runs on a thread of its own, which FFmpeg's
// interrupt callback stops, while the caller returns at the deadline or the abort even when that
// thread is held up in a name lookup, which nothing can interrupt.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/audio/FfmpegDecoder.h"

namespace audio {

// The state FFmpeg's interrupt callback reads: a stop, and the open's deadline (none after it).
struct NetInterrupt {
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> deadlineNs{INT64_MAX}; // steady clock
};
int NetInterrupted(void* interrupt);

struct OpenedUrl {
    std::unique_ptr<FfmpegDecoder> decoder;
    std::shared_ptr<NetInterrupt> interrupt; // the decoder's interrupt state; outlives it
};

// Opens url with the configured agent and time-out; empty with error set on failure. An open
// for AAC only that finds another codec fails with BASS_ERROR_FILEFORM but keeps the connection
// for the next open of the same URL, which the program makes right after, so such a stream is
// connected to and probed once.
OpenedUrl OpenUrl(const char* url, bool aacOnly, int& error);
// Closes a kept connection (at BASS_Free).
void DropKeptUrl();

} // namespace audio
