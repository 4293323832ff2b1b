#pragma once
// Opening http and https URLs for URL streams. The whole open (name lookup, connection, headers,
// probe, first audio) has one deadline, BASS_CONFIG_NET_TIMEOUT from its start, and
// BASS_StreamAbortURLOpens ends it at once (platform/audio/TimedOpen).
#include <memory>

#include "platform/audio/TimedOpen.h"

namespace audio {

// Opens url with the configured agent and time-out; empty with error set on failure. An open
// for AAC only that finds another codec fails with BASS_ERROR_FILEFORM but keeps the connection
// for the next open of the same URL, which the program makes right after, so such a stream is
// connected to and probed once.
OpenedDecoder OpenUrl(const char* url, bool aacOnly, int& error);
// Closes a kept connection (at BASS_Free).
void DropKeptUrl();

} // namespace audio
