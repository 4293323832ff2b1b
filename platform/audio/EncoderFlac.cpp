// 16-bit FLAC files over libFLAC, written through the stream callbacks. libFLAC seeks back at the
// end to fill in the stream info (length, checksum); until then the length in the stream info
// follows every frame written, so a recording cut short by a failure, or by the program's end,
// still has its length.
#include <FLAC/stream_encoder.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/audio/Encoder.h"
#include "platform/audio/LastError.h"

using namespace audio;

namespace {

// "fLaC", then the stream info block, whose 36-bit sample count starts in the low half of this
// byte and runs through the four after it.
constexpr std::uint64_t SampleCountOffset = 21;

class FlacSink final : public EncoderSink {
public:
    FlacSink() = default;
    FlacSink(const FlacSink&) = delete;
    FlacSink& operator=(const FlacSink&) = delete;
    ~FlacSink() override
    {
        if (encoder_)
            FLAC__stream_encoder_delete(encoder_);
    }

    bool Open(int fd, const ChannelFormat& format) override
    {
        if (format.chans > FLAC__MAX_CHANNELS || !FLAC__format_sample_rate_is_valid(format.freq))
            return FailFalse(BASS_ERROR_FORMAT);
        encoder_ = FLAC__stream_encoder_new();
        if (!encoder_)
            return FailFalse(BASS_ERROR_MEM);
        fd_ = fd;
        FLAC__stream_encoder_set_channels(encoder_, format.chans);
        FLAC__stream_encoder_set_bits_per_sample(encoder_, 16);
        FLAC__stream_encoder_set_sample_rate(encoder_, format.freq);
        FLAC__stream_encoder_set_compression_level(encoder_, 5);
        SetError(BASS_OK);
        if (FLAC__stream_encoder_init_stream(encoder_, WriteBytes, SeekTo, Tell, nullptr, this) ==
            FLAC__STREAM_ENCODER_INIT_STATUS_OK)
            return true;
        // The headers could not be written (the write set the error), or libFLAC refused.
        if (BASS_ErrorGetCode() == BASS_OK)
            SetError(BASS_ERROR_FORMAT);
        return false;
    }

    bool Write(const float* samples, std::size_t frames) override
    {
        ints_.resize(frames * FLAC__stream_encoder_get_channels(encoder_));
        for (std::size_t i = 0; i < ints_.size(); ++i) {
            float v = std::isnan(samples[i]) ? 0.0f : std::clamp(samples[i], -1.0f, 1.0f);
            ints_[i] = static_cast<FLAC__int32>(std::lrint(v * 32767.0f));
        }
        return FLAC__stream_encoder_process_interleaved(encoder_, ints_.data(), static_cast<unsigned>(frames)) ||
            Failed();
    }

    // After a failed write the file is cut after its last whole frame, whose count the stream
    // info already holds.
    bool Close() override
    {
        bool ok = FLAC__stream_encoder_finish(encoder_) || Failed();
        if (!ok)
            ::ftruncate(fd_, static_cast<off_t>(wholeFramesEnd_));
        return CloseFile(fd_) && ok;
    }

    bool HoldsAudio() const override { return samplesWritten_ > 0; }

private:
    static FLAC__StreamEncoderWriteStatus WriteBytes(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
        size_t bytes, uint32_t samples, uint32_t, void* user)
    {
        auto* sink = static_cast<FlacSink*>(user);
        if (!WriteAll(sink->fd_, buffer, bytes)) {
            sink->writeFailed_ = true;
            return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
        }
        // A frame (metadata comes with no samples): its end, and the count it brings.
        if (samples > 0) {
            sink->wholeFramesEnd_ = static_cast<std::uint64_t>(::lseek(sink->fd_, 0, SEEK_CUR));
            sink->samplesWritten_ += samples;
            if (!sink->WriteSampleCount()) {
                sink->writeFailed_ = true;
                return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
            }
        }
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }

    static FLAC__StreamEncoderSeekStatus SeekTo(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* user)
    {
        auto* sink = static_cast<FlacSink*>(user);
        return ::lseek(sink->fd_, static_cast<off_t>(offset), SEEK_SET) < 0 ? FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR
                                                                            : FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    }

    static FLAC__StreamEncoderTellStatus Tell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* user)
    {
        const off_t at = ::lseek(static_cast<FlacSink*>(user)->fd_, 0, SEEK_CUR);
        if (at < 0)
            return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
        *offset = static_cast<FLAC__uint64>(at);
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }

    // The low half of the first byte belongs to the bits per sample, which stay.
    bool WriteSampleCount()
    {
        std::array<unsigned char, 5> count{};
        if (::pread(fd_, count.data(), 1, static_cast<off_t>(SampleCountOffset)) != 1)
            return FailFalse(BASS_ERROR_FILEOPEN);
        count[0] = static_cast<unsigned char>((count[0] & 0xF0) | ((samplesWritten_ >> 32) & 0x0F));
        for (int i = 1; i < 5; ++i)
            count[i] = static_cast<unsigned char>(samplesWritten_ >> (8 * (4 - i)));
        return WriteAt(fd_, SampleCountOffset, count.data(), count.size());
    }

    // False; a failure of libFLAC's own (not of a write, which set the error) still says something.
    bool Failed() const
    {
        if (!writeFailed_)
            SetError(BASS_ERROR_UNKNOWN);
        return false;
    }

    FLAC__StreamEncoder* encoder_ = nullptr;
    int fd_ = -1;
    bool writeFailed_ = false;
    std::uint64_t wholeFramesEnd_ = 0;
    std::uint64_t samplesWritten_ = 0;
    std::vector<FLAC__int32> ints_;
};

} // namespace

std::uint32_t BASS_Encode_FLAC_StartFile(std::uint32_t handle, const void* options, std::uint32_t flags,
    const void* file)
{
    if (!OptionWords(options, flags).empty())
        return Fail(BASS_ERROR_ILLPARAM);
    return StartEncoder(handle, flags, file, std::make_unique<FlacSink>());
}
