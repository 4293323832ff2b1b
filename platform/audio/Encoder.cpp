// The encoders' shared part: handles, the tap's queue, the writer thread and the calls that stop
// and ask after an encoder.
#include "platform/audio/Encoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <unordered_map>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/Channel.h"
#include "platform/audio/EncoderTap.h"
#include "platform/audio/LastError.h"
#include "platform/audio/PathArgument.h"

namespace audio {
namespace {

// Room for this much audio between the tap and the writer: a disk that stalls for longer loses
// the rest of the recording rather than the playback.
constexpr std::size_t QueueSeconds = 4;
// The most frames handed to the sink at once: TakeBlock moves at most this many times chans
// samples, so 4096 stereo frames is 8192 floats per Write.
constexpr std::size_t EncodeBlockFrames = 4096;

std::mutex encoderTableLock;
// The shared pointers here keep each Encoder alive while its chain entry holds a raw pointer to
// it.
std::unordered_map<std::uint32_t, std::shared_ptr<Encoder>> encoders; // guarded by encoderTableLock
// Auto-freed on the update thread, which must not wait for a writer: joined by the next call.
std::vector<std::shared_ptr<Encoder>> parked; // guarded by encoderTableLock

std::mutex hookLock;
std::function<void()> writeHook; // guarded by hookLock

void ReapParked()
{
    // The list is swapped out under the lock and dropped after it is released. When these are the
    // last references, the destructors join their writers, which can take a while, without
    // encoderTableLock held.
    std::vector<std::shared_ptr<Encoder>> done;
    {
        std::lock_guard guard(encoderTableLock);
        done.swap(parked);
    }
}

// Returns a copy of the shared pointer, so the encoder outlives a concurrent removal from the
// table; an unknown handle sets BASS_ERROR_HANDLE.
std::shared_ptr<Encoder> FindEncoder(std::uint32_t handle)
{
    std::lock_guard guard(encoderTableLock);
    auto it = encoders.find(handle);
    if (it == encoders.end()) {
        SetError(BASS_ERROR_HANDLE);
        return nullptr;
    }
    return it->second;
}

// Unlike FindEncoder, a miss sets no error; the caller reports it.
std::shared_ptr<Encoder> TakeEncoder(std::uint32_t handle)
{
    std::lock_guard guard(encoderTableLock);
    auto it = encoders.find(handle);
    if (it == encoders.end())
        return nullptr;
    std::shared_ptr<Encoder> encoder = std::move(it->second);
    encoders.erase(it);
    return encoder;
}

void RunWriteHook()
{
    // The hook is copied under the lock and called outside it, so a hook that blocks, as a test
    // holding the writer does, never stops SetEncoderWriteHook from replacing it.
    std::function<void()> hook;
    {
        std::lock_guard guard(hookLock);
        hook = writeHook;
    }
    if (hook)
        hook();
}

// The chain entry of an encoder: once the encoder stops taking samples it ignores the rest.
void TapProc(std::uint32_t, std::uint32_t, void* buffer, std::uint32_t length, void* user)
{
    auto* encoder = static_cast<Encoder*>(user);
    // length is in bytes: 4096 bytes of 16-bit stereo is 4096 / 4 = 1024 frames.
    encoder->Feed(buffer, length / encoder->BytesPerFrame());
}

bool WriteFailure(int error)
{
    // Full disk or quota becomes BASS_ERROR_DISKFULL and every other errno becomes
    // BASS_ERROR_FILEOPEN. It always returns false, so callers can return it directly.
    SetError(error == ENOSPC || error == EDQUOT ? BASS_ERROR_DISKFULL : BASS_ERROR_FILEOPEN);
    return false;
}

// At offset, or at the file's position while offset is negative.
bool WriteBytes(int fd, const void* bytes, std::size_t size, std::int64_t offset)
{
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        // pwrite leaves the file position alone; write appends at it.
        const ssize_t written = offset < 0 ? ::write(fd, at, size) : ::pwrite(fd, at, size, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        // A write that returns 0 would loop forever without progress, so it counts as a full disk.
        if (written <= 0)
            return WriteFailure(written < 0 ? errno : ENOSPC);
        at += written;
        size -= static_cast<std::size_t>(written);
        // After a partial pwrite, the rest must land right after the bytes already written.
        if (offset >= 0)
            offset += written;
    }
    return true;
}

} // namespace

bool WriteAll(int fd, const void* bytes, std::size_t size)
{
    return WriteBytes(fd, bytes, size, -1);
}

bool WriteAt(int fd, std::uint64_t offset, const void* bytes, std::size_t size)
{
    return WriteBytes(fd, bytes, size, static_cast<std::int64_t>(offset));
}

bool CloseFile(int fd)
{
    // An EINTR from close counts as success and is not retried. Other errors map through
    // WriteFailure, so a full disk reported at close still gives BASS_ERROR_DISKFULL.
    return ::close(fd) == 0 || errno == EINTR || WriteFailure(errno);
}

Encoder::Encoder(std::unique_ptr<EncoderSink> sink, std::uint32_t channel, std::uint32_t flags,
    const ChannelFormat& format, std::string path)
    : channel(channel), flags(flags), format_(format), path_(std::move(path)), sink_(std::move(sink)),
      queue_(static_cast<std::size_t>(format.freq) * format.chans * QueueSeconds)
{
    // The thread starts in the body, after every member Run reads has been initialised.
    writer_ = std::thread(&Encoder::Run, this);
}

Encoder::~Encoder()
{
    Finish();
}

bool Encoder::Feed(const void* samples, std::size_t frames)
{
    const std::size_t count = frames * format_.chans;
    bool lostNow = false;
    {
        std::lock_guard guard(lock_);
        if (!taking_ || finishing_)
            return false;
        // A block is queued whole or not at all. With 352000 of 352800 samples in use, 1024 stereo
        // frames (2048 samples) do not fit, and the encoder stops taking samples for good.
        if (queue_.size() - count_ < count) {
            taking_ = false;
            lost_ = lostNow = true;
        } else {
            Append(samples, count);
        }
    }
    // The writer is woken even after a loss, so it sees that taking_ is cleared and drains what is
    // queued.
    wake_.notify_one();
    return !lostNow;
}

// lock_ held; the caller checked the room.
void Encoder::Append(const void* samples, std::size_t count)
{
    // The tail index is taken modulo the ring size, since the free space may wrap past the end of
    // queue_.
    std::size_t tail = (head_ + count_) % queue_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // 16-bit samples are scaled by 1/32768, so -32768 becomes -1.0 and 32767 about 0.99997.
        queue_[tail] = format_.isFloat ? static_cast<const float*>(samples)[i]
                                       : static_cast<const std::int16_t*>(samples)[i] / 32768.0f;
        tail = tail + 1 == queue_.size() ? 0 : tail + 1;
    }
    count_ += count;
}

bool Encoder::Active()
{
    std::lock_guard guard(lock_);
    return taking_ && !finishing_;
}

void Encoder::SetNotify(ENCODENOTIFYPROC* proc, void* user)
{
    std::lock_guard guard(lock_);
    notify_ = proc;
    notifyUser_ = user;
}

void Encoder::RequestFinish()
{
    {
        std::lock_guard guard(lock_);
        // The writer still drains every queued sample before it closes the file.
        finishing_ = true;
    }
    wake_.notify_one();
}

void Encoder::Finish()
{
    RequestFinish();
    // The joinable check lets Finish run twice, as in BASS_Encode_Stop followed by the destructor,
    // without joining twice.
    if (writer_.joinable())
        writer_.join();
}

bool Encoder::TakeBlock(std::vector<float>& block)
{
    std::unique_lock guard(lock_);
    // Wakes when samples arrive or the encoder stops taking them. It returns false only when the
    // queue is empty, so queued samples are always drained first: 10000 queued stereo samples come
    // out as blocks of 8192 and 1808.
    wake_.wait(guard, [&] { return count_ > 0 || finishing_ || !taking_; });
    if (count_ == 0)
        return false;
    std::size_t take = std::min(count_, EncodeBlockFrames * format_.chans);
    block.resize(take);
    for (std::size_t i = 0; i < take; ++i)
        block[i] = queue_[(head_ + i) % queue_.size()];
    head_ = (head_ + take) % queue_.size();
    count_ -= take;
    return true;
}

void Encoder::Run()
{
    std::vector<float> block;
    int failure = BASS_OK; // why the first write failed
    bool sampled = false;
    while (TakeBlock(block)) {
        sampled = true;
        RunWriteHook();
        // After the first failed Write, later blocks are still taken, so the queue empties, but
        // they are not written.
        if (failure == BASS_OK && !sink_->Write(block.data(), block.size() / format_.chans)) {
            // The sink set the error on this thread, where the last error is read.
            failure = ::BASS_ErrorGetCode();
            std::lock_guard guard(lock_);
            taking_ = false;
        }
    }
    // A close error is kept only when no write failed first, so the earliest cause is reported.
    if (!sink_->Close() && failure == BASS_OK)
        failure = ::BASS_ErrorGetCode();
    // Without samples, what an encoder writes at its end (LAME's padding, Vorbis's last page) is
    // no audio either.
    if (!sampled || !sink_->HoldsAudio())
        ::unlink(path_.c_str());
    bool lost = false;
    {
        std::lock_guard guard(lock_);
        // Once the writer ends, Active reports stopped whatever the cause.
        taking_ = false;
        lost = lost_;
    }
    // The notification asks this thread's last error why writing failed.
    SetError(failure);
    // A write or close failure outranks a queue overflow, and FREE means a complete file.
    if (failure != BASS_OK)
        Notify(BASS_ENCODE_NOTIFY_ENCODER);
    else
        Notify(lost ? BASS_ENCODE_NOTIFY_QUEUE_FULL : BASS_ENCODE_NOTIFY_FREE);
}

void Encoder::Notify(std::uint32_t status)
{
    ENCODENOTIFYPROC* proc = nullptr;
    void* user = nullptr;
    {
        // The callback is copied under the lock and called outside it, so a callback that calls
        // SetNotify, which takes lock_, does not deadlock.
        std::lock_guard guard(lock_);
        proc = notify_;
        user = notifyUser_;
    }
    if (proc)
        proc(handle, status, user);
}

std::vector<std::string> OptionWords(const void* options, std::uint32_t flags)
{
    std::string text = PathArgument(options, flags);
    std::vector<std::string> words;
    std::size_t start = 0;
    // Runs of spaces count as one separator: "--preset  cbr 192" gives three words, and text with
    // no words gives an empty list.
    while ((start = text.find_first_not_of(' ', start)) != std::string::npos) {
        // For the last word find returns npos, which min caps at the text's end.
        std::size_t end = std::min(text.find(' ', start), text.size());
        words.push_back(text.substr(start, end - start));
        start = end;
    }
    return words;
}

int OptionNumber(const std::string& word)
{
    int value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // "192" gives 192, while "192k", "0", "-5" and values beyond int's range all give 0.
    return error == std::errc() && end == word.data() + word.size() && value > 0 ? value : 0;
}

std::uint32_t StartEncoder(std::uint32_t channel, std::uint32_t flags, const void* file,
    std::unique_ptr<EncoderSink> sink)
{
    // Parked encoders are joined at the start of each call that can wait.
    ReapParked();
    ChannelPtr source = FindChannel(channel);
    if (!source)
        return 0;
    std::string path = PathArgument(file, flags);
    // O_EXCL makes the open fail on an existing file, and an empty path skips the open; both
    // report BASS_ERROR_FILEOPEN.
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return Fail(BASS_ERROR_FILEOPEN);
    // A failed Open leaves the descriptor here: the new file is closed and removed, and the sink's
    // error stands.
    if (!sink->Open(fd, source->Format())) {
        ::close(fd);
        ::unlink(path.c_str());
        return 0;
    }
    auto encoder = std::make_shared<Encoder>(std::move(sink), channel, flags, source->Format(), path);
    encoder->handle = NewHandle();
    {
        std::lock_guard guard(encoderTableLock);
        encoders.emplace(encoder->handle, encoder);
    }
    // The tap goes on the chain last, so TapProc never runs for an encoder missing from the table.
    ChainEntry tap;
    tap.handle = encoder->handle;
    tap.priority = EncoderTapPriority;
    tap.proc = TapProc;
    tap.user = encoder.get(); // the table, or the parked list, outlives the chain entry
    source->chain.Add(std::move(tap));
    SetError(BASS_OK);
    return encoder->handle;
}

void EndEncoders(Channel& channel)
{
    // Only this channel's encoders started with BASS_ENCODE_AUTOFREE end here. They leave the
    // table under the lock and are finished outside it.
    std::vector<std::shared_ptr<Encoder>> ending;
    {
        std::lock_guard guard(encoderTableLock);
        std::erase_if(encoders, [&](const auto& entry) {
            const std::shared_ptr<Encoder>& encoder = entry.second;
            if (encoder->channel != channel.handle || !(encoder->flags & BASS_ENCODE_AUTOFREE))
                return false;
            ending.push_back(encoder);
            return true;
        });
    }
    for (const std::shared_ptr<Encoder>& encoder : ending) {
        // Off the chain first, so that nothing feeds an encoder once it may go.
        channel.chain.Remove(encoder->handle);
        // On the update thread the writer is only asked to finish. The encoder is parked, and the
        // next ReapParked joins it.
        if (OnUpdateThread()) {
            encoder->RequestFinish();
            std::lock_guard guard(encoderTableLock);
            parked.push_back(encoder);
        } else {
            encoder->Finish();
        }
    }
}

void SetEncoderWriteHook(std::function<void()> hook)
{
    std::lock_guard guard(hookLock);
    writeHook = std::move(hook);
}

} // namespace audio

using namespace audio;

std::uint32_t BASS_Encode_IsActive(std::uint32_t handle)
{
    // An unknown handle reports stopped with BASS_ERROR_HANDLE, which FindEncoder sets.
    ReapParked();
    std::shared_ptr<Encoder> encoder = FindEncoder(handle);
    if (!encoder)
        return BASS_ACTIVE_STOPPED;
    SetError(BASS_OK);
    return encoder->Active() ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED;
}

bool BASS_Encode_SetNotify(std::uint32_t handle, ENCODENOTIFYPROC* proc, void* user)
{
    std::shared_ptr<Encoder> encoder = FindEncoder(handle);
    if (!encoder)
        return false;
    encoder->SetNotify(proc, user);
    return Succeed();
}

bool BASS_Encode_Stop(std::uint32_t handle)
{
    ReapParked();
    // Taking the encoder out of the table first keeps other calls from finding it. The tap comes
    // off only if the channel still exists, then Finish waits for the file to be completed.
    std::shared_ptr<Encoder> encoder = TakeEncoder(handle);
    if (!encoder)
        return FailFalse(BASS_ERROR_HANDLE);
    if (ChannelPtr source = FindChannel(encoder->channel))
        source->chain.Remove(handle);
    encoder->Finish();
    return Succeed();
}
