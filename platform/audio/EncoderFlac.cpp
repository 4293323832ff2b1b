// 16-bit FLAC files over libFLAC. libFLAC seeks back at the end to fill in the stream info
// (length, checksum), which is why the file is opened for reading and writing.
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/Encoder.h"
#include "platform/audio/LastError.h"

using namespace audio;

namespace {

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

    bool Open(std::FILE* file, const ChannelFormat& format) override
    {
        // Checked first, so that init_FILE, which may keep the file when it fails, does not fail.
        if (format.chans > FLAC__MAX_CHANNELS || !FLAC__format_sample_rate_is_valid(format.freq))
            return FailFalse(BASS_ERROR_FORMAT);
        encoder_ = FLAC__stream_encoder_new();
        if (!encoder_)
            return FailFalse(BASS_ERROR_MEM);
        FLAC__stream_encoder_set_channels(encoder_, format.chans);
        FLAC__stream_encoder_set_bits_per_sample(encoder_, 16);
        FLAC__stream_encoder_set_sample_rate(encoder_, format.freq);
        FLAC__stream_encoder_set_compression_level(encoder_, 5);
        if (FLAC__stream_encoder_init_FILE(encoder_, file, nullptr, nullptr) !=
            FLAC__STREAM_ENCODER_INIT_STATUS_OK)
            return FailFalse(BASS_ERROR_FORMAT);
        // From here libFLAC owns the file and closes it in finish.
        chans_ = format.chans;
        return true;
    }

    bool Write(const float* samples, std::size_t frames) override
    {
        ints_.resize(frames * chans_);
        for (std::size_t i = 0; i < ints_.size(); ++i) {
            float v = std::isnan(samples[i]) ? 0.0f : std::clamp(samples[i], -1.0f, 1.0f);
            ints_[i] = static_cast<FLAC__int32>(std::lrint(v * 32767.0f));
        }
        return FLAC__stream_encoder_process_interleaved(encoder_, ints_.data(), static_cast<unsigned>(frames));
    }

    bool Close() override { return FLAC__stream_encoder_finish(encoder_); }

private:
    FLAC__StreamEncoder* encoder_ = nullptr;
    std::uint32_t chans_ = 0;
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
