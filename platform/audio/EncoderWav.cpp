// 16-bit PCM WAV files. The header is written first with empty sizes and patched when the file is
// finished, so a recording cut short by a failure still plays as far as it got.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/audio/Encoder.h"
#include "platform/audio/LastError.h"

using namespace audio;

namespace {

constexpr std::size_t HeaderBytes = 44;
// RIFF sizes are 32-bit: the data must leave room for the rest of the header.
constexpr std::uint64_t MaxDataBytes = std::numeric_limits<std::uint32_t>::max() - (HeaderBytes - 8);

void PutLe(unsigned char* at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::array<unsigned char, HeaderBytes> Header(const ChannelFormat& format, std::uint32_t dataBytes)
{
    std::array<unsigned char, HeaderBytes> h{};
    const std::uint32_t blockAlign = format.chans * 2;
    std::memcpy(h.data(), "RIFF", 4);
    PutLe(h.data() + 4, dataBytes + HeaderBytes - 8, 4);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    PutLe(h.data() + 16, 16, 4);
    PutLe(h.data() + 20, 1, 2); // PCM
    PutLe(h.data() + 22, format.chans, 2);
    PutLe(h.data() + 24, format.freq, 4);
    PutLe(h.data() + 28, format.freq * blockAlign, 4);
    PutLe(h.data() + 32, blockAlign, 2);
    PutLe(h.data() + 34, 16, 2);
    std::memcpy(h.data() + 36, "data", 4);
    PutLe(h.data() + 40, dataBytes, 4);
    return h;
}

class WavSink final : public EncoderSink {
public:
    bool Open(std::FILE* file, const ChannelFormat& format) override
    {
        file_ = file;
        format_ = format;
        auto header = Header(format_, 0);
        if (std::fwrite(header.data(), 1, header.size(), file_) != header.size())
            return FailFalse(BASS_ERROR_FILEOPEN);
        return true;
    }

    bool Write(const float* samples, std::size_t frames) override
    {
        const std::size_t count = frames * format_.chans;
        if (dataBytes_ + count * 2 > MaxDataBytes)
            return false;
        bytes_.resize(count * 2);
        for (std::size_t i = 0; i < count; ++i) {
            float v = std::isnan(samples[i]) ? 0.0f : std::clamp(samples[i], -1.0f, 1.0f);
            auto s = static_cast<std::int16_t>(std::lrint(v * 32767.0f));
            PutLe(bytes_.data() + 2 * i, static_cast<std::uint16_t>(s), 2);
        }
        if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size())
            return false;
        dataBytes_ += bytes_.size();
        return true;
    }

    bool Close() override
    {
        auto header = Header(format_, static_cast<std::uint32_t>(dataBytes_));
        bool ok = std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0 &&
            std::fwrite(header.data(), 1, header.size(), file_) == header.size();
        return std::fclose(file_) == 0 && ok;
    }

private:
    std::FILE* file_ = nullptr;
    ChannelFormat format_{};
    std::uint64_t dataBytes_ = 0;
    std::vector<unsigned char> bytes_;
};

} // namespace

std::uint32_t BASS_Encode_StartPCMFile(std::uint32_t handle, std::uint32_t flags, const void* file)
{
    return StartEncoder(handle, flags, file, std::make_unique<WavSink>());
}
