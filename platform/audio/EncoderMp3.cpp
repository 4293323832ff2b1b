// MP3 files over LAME, with the LAME tag written back into the first frame when the file is
// finished, so that decoders know the exact length.
#include <lame/lame.h>

#include "platform/audio/Encoder.h"
#include "platform/audio/LastError.h"

using namespace audio;

namespace {

// Encodes at a constant bit rate when cbrKbps is positive, else with LAME's default settings. The
// file descriptor is stored only once Open succeeds, so a failed Open leaves the file to the
// caller.
class Mp3Sink final : public EncoderSink {
public:
    explicit Mp3Sink(int cbrKbps) : cbrKbps_(cbrKbps) {}
    ~Mp3Sink() override
    {
        if (lame_)
            lame_close(lame_);
    }

    bool Open(int fd, const ChannelFormat& format) override
    {
        // More than two channels gives BASS_ERROR_FORMAT.
        if (format.chans > 2)
            return FailFalse(BASS_ERROR_FORMAT);
        lame_ = lame_init();
        if (!lame_)
            return FailFalse(BASS_ERROR_MEM);
        lame_set_in_samplerate(lame_, static_cast<int>(format.freq));
        lame_set_num_channels(lame_, static_cast<int>(format.chans));
        if (cbrKbps_ > 0) {
            lame_set_VBR(lame_, vbr_off);
            lame_set_brate(lame_, cbrKbps_);
        }
        if (lame_init_params(lame_) < 0)
            return FailFalse(BASS_ERROR_ILLPARAM);
        fd_ = fd;
        chans_ = format.chans;
        return true;
    }

    bool Write(const float* samples, std::size_t frames) override
    {
        left_.resize(frames);
        right_.resize(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            // The left buffer takes the first channel and the right the last, so for mono both
            // read the same sample.
            left_[i] = samples[i * chans_];
            right_[i] = samples[i * chans_ + chans_ - 1];
        }
        // LAME's worst-case output bound of 1.25 bytes per sample plus 7200: 4096 frames need 4096
        // * 5 / 4 + 7200 = 12320 bytes.
        out_.resize(frames * 5 / 4 + 7200);
        int bytes = lame_encode_buffer_ieee_float(lame_, left_.data(), right_.data(),
            static_cast<int>(frames), out_.data(), static_cast<int>(out_.size()));
        return (bytes >= 0 || FailFalse(BASS_ERROR_UNKNOWN)) && Put(static_cast<std::size_t>(bytes));
    }

    bool Close() override
    {
        out_.resize(7200);
        int bytes = lame_encode_flush(lame_, out_.data(), static_cast<int>(out_.size()));
        bool ok = (bytes >= 0 || FailFalse(BASS_ERROR_UNKNOWN)) && Put(static_cast<std::size_t>(bytes));
        // The tag is written over the start of the file only if everything before it succeeded and
        // it fits in the buffer; a larger size is never written.
        std::size_t tag = lame_get_lametag_frame(lame_, out_.data(), out_.size());
        if (ok && tag > 0 && tag <= out_.size())
            ok = WriteAt(fd_, 0, out_.data(), tag);
        return CloseFile(fd_) && ok;
    }

    // Flushed bytes count too, but the tag does not.
    bool HoldsAudio() const override { return audioBytes_ > 0; }

private:
    bool Put(std::size_t bytes)
    {
        if (!WriteAll(fd_, out_.data(), bytes))
            return false;
        audioBytes_ += bytes;
        return true;
    }

    const int cbrKbps_;
    lame_t lame_ = nullptr;
    int fd_ = -1;
    std::size_t audioBytes_ = 0;
    std::uint32_t chans_ = 0;
    std::vector<float> left_, right_;
    std::vector<unsigned char> out_;
};

} // namespace

std::uint32_t BASS_Encode_MP3_StartFile(std::uint32_t handle, const void* options, std::uint32_t flags,
    const void* file)
{
    std::vector<std::string> words = OptionWords(options, flags);
    int kbps = 0;
    // The only accepted options are none or "--preset cbr N": "--preset cbr 320" gives 320 kbps,
    // while anything else, including a bit rate of 0, is BASS_ERROR_ILLPARAM.
    if (words.size() == 3 && words[0] == "--preset" && words[1] == "cbr")
        kbps = OptionNumber(words[2]);
    if (!words.empty() && kbps == 0)
        return Fail(BASS_ERROR_ILLPARAM);
    return StartEncoder(handle, flags, file, std::make_unique<Mp3Sink>(kbps));
}
