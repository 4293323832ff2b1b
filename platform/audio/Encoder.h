#pragma once
// An encoder: the tap's bounded queue on one side, a writer thread and one format's sink on the
// other. Each format is an EncoderSink; the queue, the thread and the handles are shared.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/ChannelEffect.h"

namespace audio {

// One output format. Open runs on the thread that starts the encoder, Write and Close on the
// writer thread. Once Open succeeded the sink owns the file and closes it in Close, which is called
// once, also after a failed Write, so that a partial file is finished and playable; a failed Open
// leaves the file to the caller. Sinks write through WriteAll and WriteAt, so that what a call
// reports written is in the file.
class EncoderSink {
public:
    virtual ~EncoderSink() = default;
    // false with the last error set (BASS_ERROR_ILLPARAM for options, BASS_ERROR_FORMAT,
    // BASS_ERROR_DISKFULL...).
    virtual bool Open(int fd, const ChannelFormat& format) = 0;
    // frames interleaved floats in -1..1; false with the last error set.
    virtual bool Write(const float* samples, std::size_t frames) = 0;
    virtual bool Close() = 0;
    // Whether any audio reached the file (headers alone are none).
    virtual bool HoldsAudio() const = 0;
};

// Writes every byte at the file's end, or at offset; false with the last error set:
// BASS_ERROR_DISKFULL when the disk or the user's quota is full, else BASS_ERROR_FILEOPEN.
bool WriteAll(int fd, const void* bytes, std::size_t size);
bool WriteAt(int fd, std::uint64_t offset, const void* bytes, std::size_t size);
// Closes the file; false with the last error set as for a write.
bool CloseFile(int fd);

// A file that holds no audio is nothing a player could read (an MP3 would be its LAME tag
// alone, a WAV file its header): the writer removes it once the sink has closed it.
class Encoder {
public:
    Encoder(std::unique_ptr<EncoderSink> sink, std::uint32_t channel, std::uint32_t flags,
        const ChannelFormat& format, std::string path);
    ~Encoder(); // finishes the file and joins the writer
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    const std::uint32_t channel;
    const std::uint32_t flags;
    std::uint32_t handle = 0;

    // Processing thread: queues frames in the channel's sample format; false once the encoder no
    // longer takes samples (queue overflowed, writing failed, finishing).
    bool Feed(const void* samples, std::size_t frames);
    std::uint32_t BytesPerFrame() const { return format_.chans * (format_.isFloat ? 4 : 2); }
    bool Active();
    void SetNotify(ENCODENOTIFYPROC* proc, void* user);
    // Any thread but the writer's: finishes the file and waits for the writer.
    void Finish();
    // Asks the writer to finish the file, without waiting.
    void RequestFinish();

private:
    void Run();
    void Append(const void* samples, std::size_t count);
    bool TakeBlock(std::vector<float>& block);
    void Notify(std::uint32_t status);

    const ChannelFormat format_;
    const std::string path_;
    std::unique_ptr<EncoderSink> sink_; // writer thread only, once started

    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<float> queue_;           // guarded by lock_: a ring of interleaved floats
    std::size_t head_ = 0, count_ = 0;   // guarded by lock_: in samples
    bool taking_ = true;                 // guarded by lock_
    bool finishing_ = false;             // guarded by lock_
    bool lost_ = false;                  // guarded by lock_: the queue overflowed
    ENCODENOTIFYPROC* notify_ = nullptr; // guarded by lock_
    void* notifyUser_ = nullptr;         // guarded by lock_
    std::thread writer_;
};

// Creates the file (never over an existing one) and starts an encoder on the channel; the
// handle, or 0 with the last error set. Stopped before any sample came, it leaves no file.
std::uint32_t StartEncoder(std::uint32_t channel, std::uint32_t flags, const void* file,
    std::unique_ptr<EncoderSink> sink);
// The words of an encoder call's options (wide with BASS_UNICODE, else UTF-8), split at spaces.
std::vector<std::string> OptionWords(const void* options, std::uint32_t flags);
// A whole positive decimal number, or 0.
int OptionNumber(const std::string& word);

// Tests: runs on the writer thread before each block is written, so a test can hold the writer
// the way a slow disk would. Empty to remove.
void SetEncoderWriteHook(std::function<void()> hook);

} // namespace audio
