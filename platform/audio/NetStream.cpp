// Streams of http and https URLs: FFmpeg reads and decodes on a thread of the stream's own into a
// buffer of BASS_CONFIG_NET_BUFFER ms; playback starts once BASS_CONFIG_NET_PREBUF per cent of it
// is filled, and again after the buffer ran dry. ICY metadata changes raise the META sync.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <strings.h>
#include <thread>

#include "platform/audio/AudioConfig.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/Channel.h"
#include "platform/audio/FfmpegDecoder.h"
#include "platform/audio/FfmpegLibrary.h"
#include "platform/audio/LastError.h"
#include "platform/audio/UrlOpen.h"

namespace audio {
namespace {

constexpr std::size_t NetBlockFrames = 1024;
// Titles a stream keeps, so that the pointer to one stays valid while that many newer ones come.
constexpr std::size_t KeptTitles = 16;

std::string ReadHttpOption(AVFormatContext* format, const char* name)
{
    std::uint8_t* value = nullptr;
    if (format->pb && LoadedFfmpeg().optGet(format->pb, name, AV_OPT_SEARCH_CHILDREN, &value) >= 0 && value) {
        std::string text(reinterpret_cast<char*>(value));
        LoadedFfmpeg().free(value);
        return text;
    }
    return {};
}

class NetStream final : public Channel {
public:
    NetStream(OpenedDecoder opened, std::uint32_t flags)
        : Channel(opened.decoder->Rate(), opened.decoder->Channels(), flags), decoder_(std::move(opened.decoder)),
          interrupt_(std::move(opened.interrupt))
    {
        const AudioConfig& config = Config();
        capacity_ = std::max<std::size_t>(std::size_t{config.netBufferMs} * freq / 1000, 4 * NetBlockFrames);
        prebufFrames_ = std::min(capacity_ * config.netPrebufPercent / 100, capacity_ - 2 * NetBlockFrames);
        ring_.assign(capacity_ * chans, 0.0f);
        AVFormatContext* format = decoder_->Format();
        icyHeaders_ = ReadHttpOption(format, "icy_metadata_headers");
        std::string mime = ReadHttpOption(format, "mime_type");
        httpHeaders_ = (mime.empty() ? "" : "Content-Type: " + mime + "\n") + icyHeaders_;
        PollMetadata();
    }

    // The network thread holds the stream, so a META sync may free the stream it fires on; the
    // stream then goes when that thread ends, and its thread is not joined from within itself.
    ~NetStream() override
    {
        Stop();
        if (thread_.joinable())
            thread_.detach();
    }

    static void Start(const std::shared_ptr<NetStream>& stream)
    {
        stream->thread_ = std::thread([self = stream] { self->Run(); });
    }

    void Released() override { Stop(); }

    std::size_t ReadSource(float* out, std::size_t frames, bool& ended) override
    {
        std::lock_guard guard(lock_);
        if (prebuffering_ && filled_ < prebufFrames_ && !inputEnded_)
            return 0;
        prebuffering_ = false;
        std::size_t n = std::min(frames, filled_);
        for (std::size_t i = 0; i < n;) {
            std::size_t at = (readAt_ + i) % capacity_;
            std::size_t run = std::min(n - i, capacity_ - at);
            std::memcpy(out + i * chans, &ring_[at * chans], run * chans * sizeof(float));
            i += run;
        }
        readAt_ = (readAt_ + n) % capacity_;
        filled_ -= n;
        position_ += n;
        if (n == 0) {
            if (inputEnded_)
                ended = true;
            else
                prebuffering_ = true;
        }
        wake_.notify_all();
        return n;
    }

    std::uint64_t LengthFrames() override { return decoder_->LengthFrames(); }

    std::uint64_t PositionFrames() override
    {
        std::lock_guard guard(lock_);
        return position_;
    }

    bool SeekFrames(std::uint64_t frame, bool) override
    {
        if (decoder_->LengthFrames() == UnknownLength)
            return FailFalse(BASS_ERROR_NOTAVAIL);
        std::lock_guard guard(lock_);
        seekFrame_ = frame;
        seekRequested_ = true;
        ++generation_;
        filled_ = readAt_ = 0;
        position_ = frame;
        inputEnded_ = false;
        prebuffering_ = true;
        wake_.notify_all();
        return true;
    }

    bool Buffering() override
    {
        std::lock_guard guard(lock_);
        return prebuffering_ && !inputEnded_;
    }

    bool GetKindAttribute(std::uint32_t attrib, float& value) override
    {
        return decoder_->ReadAttribute(attrib, value) || FailFalse(BASS_ERROR_ILLTYPE);
    }

    const char* GetTags(std::uint32_t kind) override
    {
        if (kind == BASS_TAG_HTTP)
            return httpHeaders_.empty() ? nullptr : httpHeaders_.c_str();
        if (kind == BASS_TAG_ICY)
            return icyHeaders_.empty() ? nullptr : icyHeaders_.c_str();
        if (kind != BASS_TAG_META)
            return nullptr;
        std::lock_guard guard(metaLock_);
        return titles_.empty() ? nullptr : titles_.back().c_str();
    }

private:
    void Stop()
    {
        {
            std::lock_guard guard(lock_); // so the network thread cannot miss the wake-up
            interrupt_->stop = true;
        }
        wake_.notify_all();
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
            thread_.join();
    }

    void Run()
    {
        std::vector<float> block(NetBlockFrames * chans);
        while (!interrupt_->stop) {
            std::uint64_t generation;
            {
                std::unique_lock lock(lock_);
                wake_.wait(lock, [&] {
                    return interrupt_->stop || seekRequested_ || (!inputEnded_ && capacity_ - filled_ >= NetBlockFrames);
                });
                if (interrupt_->stop)
                    return;
                if (seekRequested_) {
                    seekRequested_ = false;
                    std::uint64_t frame = seekFrame_;
                    lock.unlock();
                    decoder_->Seek(frame);
                    continue;
                }
                generation = generation_;
            }
            bool ended = false;
            std::size_t n = decoder_->Read(block.data(), NetBlockFrames, ended);
            PollMetadata();
            std::lock_guard guard(lock_);
            if (generation != generation_)
                continue; // a seek came meanwhile; this block is from before it
            Append(block.data(), n);
            if (ended)
                inputEnded_ = true;
        }
    }

    void Append(const float* frames, std::size_t n)
    {
        for (std::size_t i = 0; i < n;) {
            std::size_t at = (readAt_ + filled_) % capacity_;
            std::size_t run = std::min(n - i, capacity_ - at);
            std::memcpy(&ring_[at * chans], frames + i * chans, run * chans * sizeof(float));
            filled_ += run;
            i += run;
        }
    }

    // The latest "StreamTitle='…';" block; the last KeptTitles are kept, so a pointer to one
    // stays valid while newer ones come, and a stream that changes its title all the time does
    // not fill memory.
    void PollMetadata()
    {
        std::string packet = ReadHttpOption(decoder_->Format(), "icy_metadata_packet");
        if (packet.empty())
            return;
        {
            std::lock_guard guard(metaLock_);
            if (!titles_.empty() && titles_.back() == packet)
                return;
            if (titles_.size() == KeptTitles)
                titles_.pop_front();
            titles_.push_back(packet);
        }
        if (handle != 0)
            FireSyncs(BASS_SYNC_META, 0);
    }

    std::unique_ptr<FfmpegDecoder> decoder_; // used by the network thread only, after the start
    std::shared_ptr<ReadInterrupt> interrupt_; // read by the decoder's reads, stop set by Stop
    std::string icyHeaders_;  // fixed at creation
    std::string httpHeaders_; // fixed at creation
    std::thread thread_;

    std::mutex lock_;              // guards the ring and the fields up to generation_
    std::condition_variable wake_; // the network thread waits here for space or a seek
    std::vector<float> ring_;
    std::size_t capacity_ = 0;     // frames
    std::size_t prebufFrames_ = 0;
    std::size_t readAt_ = 0;
    std::size_t filled_ = 0;
    std::uint64_t position_ = 0;
    bool prebuffering_ = true;
    bool inputEnded_ = false;
    bool seekRequested_ = false;
    std::uint64_t seekFrame_ = 0;
    std::uint64_t generation_ = 0;

    std::mutex metaLock_;
    std::deque<std::string> titles_; // guarded by metaLock_
};

bool IsStreamableUrl(const char* url)
{
    return url && (strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0);
}

std::uint32_t CreateUrlStream(const char* url, std::uint32_t offset, std::uint32_t flags,
    DOWNLOADPROC* proc, bool aacOnly)
{
    if (!DeviceReady())
        return Fail(BASS_ERROR_INIT);
    if (offset != 0 || proc || (flags & BASS_UNICODE))
        return Fail(BASS_ERROR_NOTAVAIL);
    if (flags & BASS_SAMPLE_8BITS)
        return Fail(BASS_ERROR_FORMAT);
    if (!IsStreamableUrl(url))
        return Fail(BASS_ERROR_FILEOPEN);
    int error = BASS_OK;
    OpenedDecoder opened = OpenUrl(url, aacOnly, error);
    if (!opened.decoder)
        return Fail(error);
    auto stream = std::make_shared<NetStream>(std::move(opened), flags);
    std::uint32_t handle = AddChannel(stream);
    NetStream::Start(stream);
    SetError(BASS_OK);
    return handle;
}

} // namespace
} // namespace audio

using namespace audio;

std::uint32_t BASS_StreamCreateURL(const char* url, std::uint32_t offset, std::uint32_t flags,
    DOWNLOADPROC* proc, void*)
{
    return CreateUrlStream(url, offset, flags, proc, false);
}

// The AAC add-on's entry: the same streams, taken only when they carry AAC.
std::uint32_t BASS_AAC_StreamCreateURL(const char* url, std::uint32_t offset, std::uint32_t flags,
    DOWNLOADPROC* proc, void*)
{
    return CreateUrlStream(url, offset, flags, proc, true);
}
