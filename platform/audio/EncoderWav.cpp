// 16-bit PCM WAV files. The header is written first with empty sizes, which follow every block
// written, so a recording cut short by a failure, or by the program's end, plays as far as it got.
#include <unistd.h>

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
    bool Open(int fd, const ChannelFormat& format) override
    {
        fd_ = fd;
        format_ = format;
        auto header = Header(format_, 0);
        return WriteAll(fd_, header.data(), header.size());
    }

    bool Write(const float* samples, std::size_t frames) override
    {
        const std::size_t count = frames * format_.chans;
        if (dataBytes_ + count * 2 > MaxDataBytes)
            return FailFalse(BASS_ERROR_FILEOPEN);
        bytes_.resize(count * 2);
        for (std::size_t i = 0; i < count; ++i) {
            float v = std::isnan(samples[i]) ? 0.0f : std::clamp(samples[i], -1.0f, 1.0f);
            auto s = static_cast<std::int16_t>(std::lrint(v * 32767.0f));
            PutLe(bytes_.data() + 2 * i, static_cast<std::uint16_t>(s), 2);
        }
        if (!WriteAll(fd_, bytes_.data(), bytes_.size())) {
            KeepWholeFrames();
            return false;
        }
        dataBytes_ += bytes_.size();
        return WriteSizes();
    }

    // The sizes are those of the whole frames the file holds; a frame that went only part-way in
    // is cut off.
    bool Close() override
    {
        const bool whole = ::ftruncate(fd_, static_cast<off_t>(HeaderBytes + dataBytes_)) == 0;
        const bool ok = WriteSizes() && (whole || FailFalse(BASS_ERROR_FILEOPEN));
        return CloseFile(fd_) && ok;
    }

    bool HoldsAudio() const override { return dataBytes_ > 0; }

private:
    // After a write that failed part-way: what of the block reached the file is kept.
    void KeepWholeFrames()
    {
        const off_t end = ::lseek(fd_, 0, SEEK_CUR);
        const std::uint64_t blockAlign = format_.chans * 2;
        if (end > static_cast<off_t>(HeaderBytes + dataBytes_))
            dataBytes_ = (static_cast<std::uint64_t>(end) - HeaderBytes) / blockAlign * blockAlign;
    }

    // The header's two sizes, brought to what the file holds, so that a recording that never gets
    // to Close (the program killed) still plays to its end.
    bool WriteSizes()
    {
        auto header = Header(format_, static_cast<std::uint32_t>(dataBytes_));
        return WriteAt(fd_, 4, header.data() + 4, 4) && WriteAt(fd_, 40, header.data() + 40, 4);
    }

    int fd_ = -1;
    ChannelFormat format_{};
    std::uint64_t dataBytes_ = 0;
    std::vector<unsigned char> bytes_;
};

} // namespace

std::uint32_t BASS_Encode_StartPCMFile(std::uint32_t handle, std::uint32_t flags, const void* file)
{
    return StartEncoder(handle, flags, file, std::make_unique<WavSink>());
}
