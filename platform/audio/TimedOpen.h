#pragma once
// Opening a file or URL with FFmpeg under a deadline. The open runs on a thread of its own with
// FFmpeg's interrupt callback armed, and the caller gets its answer by the deadline (and a short
// grace for FFmpeg to report) even when that thread is held up where no interrupt reaches: a name
// lookup, a read from a network mount or a pipe that never answers. Such a thread frees what it
// made once it comes back.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/FfmpegDecoder.h"

namespace audio {

// How long a local file's open may take: a file that has not opened by then is on a mount that
// stalls, or is one whose header sends FFmpeg through gigabytes that hold nothing.
inline constexpr std::chrono::milliseconds FileOpenTimeout{5000};

// The state FFmpeg's interrupt callback reads: a stop, and the open's deadline (none after it).
struct ReadInterrupt {
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> deadlineNs{INT64_MAX}; // steady clock
};
// FFmpeg's interrupt callback over a ReadInterrupt.
int ReadInterrupted(void* interrupt);

struct OpenedDecoder {
    std::shared_ptr<ReadInterrupt> interrupt; // the decoder's interrupt state; outlives it
    std::unique_ptr<FfmpegDecoder> decoder;
};

// Runs work on a thread of its own, under interrupt, whose deadline is timeout from now, and
// waits for it until then (and the grace); an abortable wait also ends at AbortTimedOpens. Returns
// BASS_OK when the work ended in time, else BASS_ERROR_TIMEOUT with interrupt's stop set (or
// BASS_ERROR_MEM when no thread could be started). What the work writes to must be its own (held
// by the work itself), for after a time-out it runs on unseen.
int RunBeforeDeadline(std::function<void()> work, const std::shared_ptr<ReadInterrupt>& interrupt,
    std::chrono::milliseconds timeout, bool abortable);

// FfmpegDecoder::Open of url run that way; empty with error set on failure, BASS_ERROR_TIMEOUT
// when the deadline or an abort came first. An opened decoder's deadline is lifted: from then on
// its reads are the caller's to bound.
OpenedDecoder OpenBeforeDeadline(const std::string& url, const OpenOptions& options, std::chrono::milliseconds timeout,
    bool abortable, int& error);

// Ends every abortable wait of RunBeforeDeadline now running at once; waits begun after it are
// not affected.
void AbortTimedOpens();

} // namespace audio
