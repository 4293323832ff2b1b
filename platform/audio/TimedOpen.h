#pragma once
// Opening a file or URL with FFmpeg off the calling thread. The open runs on a thread of its own
// with FFmpeg's interrupt callback armed, and the caller gets its answer when that thread is held
// up where no interrupt reaches (a name lookup, a read from a network mount or a pipe that never
// answers): a URL's open by its deadline, a file's once its reads have given nothing for a while.
// Such a thread frees what it made once it comes back.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/FfmpegDecoder.h"

namespace audio {

// How long a local file's open may wait on one read: a read that gives nothing for that long is
// on a mount that stopped answering. A slow mount answers each read, however long the whole takes.
inline constexpr std::chrono::milliseconds FileStallTimeout{5000};
// The processor time a local file's open may spend of its own: one whose header sends FFmpeg
// through gigabytes that hold nothing reads quickly, but never ends.
inline constexpr std::chrono::milliseconds FileOpenWorkLimit{5000};
// The most one read of a local file asks for (the file protocol's "blocksize"): FFmpeg would read
// a cover of megabytes in one read, which a slow mount takes longer to answer than a stalled one
// may stay quiet.
inline constexpr const char* FileReadBlockSize = "65536";

// FFmpeg's options for a local file: the file protocol alone, so that "concat:" or "http:" in a
// name is just part of a file name, and reads of FileReadBlockSize.
inline OpenOptions LocalFileOptions()
{
    return {{"protocol_whitelist", "file"}, {"blocksize", FileReadBlockSize}};
}

// The state FFmpeg's interrupt callback reads: a stop, and the open's deadline (none after it).
// The callback is asked before every read, so its last ask tells when a read last came back.
struct ReadInterrupt {
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> deadlineNs{INT64_MAX}; // steady clock
    std::atomic<std::int64_t> lastAskNs{0};          // steady clock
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

// The same for work that reads a local file: waits as long as the work's reads come back (none
// waits FileStallTimeout) and its own processing stays under FileOpenWorkLimit. The wait is
// abortable when the calling thread made its opens so (SetOpensAbortable).
int RunWhileReading(std::function<void()> work, const std::shared_ptr<ReadInterrupt>& interrupt);

// FfmpegDecoder::Open of url run that way; empty with error set on failure, BASS_ERROR_TIMEOUT
// when the deadline or an abort came first. An opened decoder's deadline is lifted: from then on
// its reads are the caller's to bound.
OpenedDecoder OpenBeforeDeadline(const std::string& url, const OpenOptions& options, std::chrono::milliseconds timeout,
    bool abortable, int& error);
// FfmpegDecoder::Open of a local file's url, run by RunWhileReading after check (which reaches
// the file too, so it may stall as well) returned 0, else failing with its error.
OpenedDecoder OpenWhileReading(const std::string& url, const OpenOptions& options, std::function<int()> check,
    int& error);

// Ends every abortable wait of RunBeforeDeadline and RunWhileReading now running at once; waits
// begun after it are not affected.
void AbortTimedOpens();

// Whether the local files the calling thread opens from now on are abortable: a thread that opens
// what the listener may cancel. Off by default, so that no cancel reaches a reader that did not
// ask for one.
void SetOpensAbortable(bool abortable);

} // namespace audio
