// Ogg Vorbis files over libvorbisenc: managed bit rate when one is asked for, else quality 3.
#include <random>

#include <vorbis/vorbisenc.h>

#include "platform/audio/Encoder.h"
#include "platform/audio/LastError.h"

using namespace audio;

namespace {

// vorbis_encode_init_vbr reads this on libvorbisenc's quality scale, where 1.0 is the highest
// quality.
constexpr float DefaultQuality = 0.3f;

// The encoder calls Open once, then Write for each block, then Close. The header pages go out in
// Open; each Write encodes and writes whatever pages are complete; Close flushes the rest.
class OggSink final : public EncoderSink {
public:
    explicit OggSink(int kbps) : kbps_(kbps)
    {
        vorbis_info_init(&info_);
        vorbis_comment_init(&comment_);
    }
    OggSink(const OggSink&) = delete;
    OggSink& operator=(const OggSink&) = delete;
    // The stream, block and DSP states exist only once Open has got past vorbis_encode_init, so
    // started_ guards their clears. The comment and info states are set up in the constructor and
    // are always cleared.
    ~OggSink() override
    {
        if (started_) {
            ogg_stream_clear(&stream_);
            vorbis_block_clear(&block_);
            vorbis_dsp_clear(&dsp_);
        }
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }

    bool Open(int fd, const ChannelFormat& format) override
    {
        fd_ = fd;
        chans_ = format.chans;
        const long rate = static_cast<long>(format.freq);
        const int chans = static_cast<int>(format.chans);
        // Managed mode takes the nominal rate in bits per second, with -1 leaving the maximum and
        // minimum unset: 192 kbps becomes 192000. Both calls return non-zero when libvorbisenc
        // rejects the rate or channel count.
        int failed = kbps_ > 0 ? vorbis_encode_init(&info_, chans, rate, -1, kbps_ * 1000L, -1)
                               : vorbis_encode_init_vbr(&info_, chans, rate, DefaultQuality);
        if (failed)
            return FailFalse(BASS_ERROR_ILLPARAM);
        vorbis_analysis_init(&dsp_, &info_);
        vorbis_block_init(&dsp_, &block_);
        // The stream serial number is random and masked to 31 bits, so it is never negative when
        // passed as an int.
        ogg_stream_init(&stream_, static_cast<int>(std::random_device{}() & 0x7FFFFFFF));
        started_ = true;
        ogg_packet header, comments, code;
        // The identification, comment and codebook packets have to enter the stream first, and in
        // this order.
        vorbis_analysis_headerout(&dsp_, &comment_, &header, &comments, &code);
        ogg_stream_packetin(&stream_, &header);
        ogg_stream_packetin(&stream_, &comments);
        ogg_stream_packetin(&stream_, &code);
        return Pages(true);
    }

    bool Write(const float* samples, std::size_t frames) override
    {
        // vorbis_analysis_buffer gives one plane per channel, so the interleaved input is split.
        // In stereo, frame 2's right sample comes from samples[5].
        float** planes = vorbis_analysis_buffer(&dsp_, static_cast<int>(frames));
        for (std::size_t i = 0; i < frames; ++i) {
            for (std::uint32_t c = 0; c < chans_; ++c)
                planes[c][i] = samples[i * chans_ + c];
        }
        vorbis_analysis_wrote(&dsp_, static_cast<int>(frames));
        return Drain();
    }

    bool Close() override
    {
        // Writing zero frames marks the end of input. blockout then releases the last blocks, and
        // the final packet is flagged as the end of the stream.
        vorbis_analysis_wrote(&dsp_, 0);
        bool ok = Drain();
        // The file is closed even when draining failed, and either failure makes the result false.
        return CloseFile(fd_) && ok;
    }

    // Only pages written by Drain are counted, so a file holding nothing but headers reports no
    // audio.
    bool HoldsAudio() const override { return audioPages_ > 0; }

private:
    // Encodes what was handed over and writes every finished page.
    bool Drain()
    {
        // Each ready block goes through bitrate management, which may hold packets back. Whatever
        // it releases goes into the stream.
        while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
            vorbis_analysis(&block_, nullptr);
            vorbis_bitrate_addblock(&block_);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp_, &packet) == 1)
                ogg_stream_packetin(&stream_, &packet);
        }
        return Pages(false);
    }

    // flush: the headers go out on pages of their own, as the format wants; every later page
    // holds audio.
    bool Pages(bool flush)
    {
        ogg_page page;
        // pageout returns only full pages and keeps the rest for later. flush forces out a partly
        // filled page.
        while (flush ? ogg_stream_flush(&stream_, &page) : ogg_stream_pageout(&stream_, &page)) {
            if (!WriteAll(fd_, page.header, static_cast<std::size_t>(page.header_len)) ||
                !WriteAll(fd_, page.body, static_cast<std::size_t>(page.body_len)))
                return false;
            audioPages_ += flush ? 0 : 1;
        }
        return true;
    }

    const int kbps_;
    int fd_ = -1;
    std::size_t audioPages_ = 0;
    std::uint32_t chans_ = 0;
    bool started_ = false;
    vorbis_info info_{};
    vorbis_comment comment_{};
    vorbis_dsp_state dsp_{};
    vorbis_block block_{};
    ogg_stream_state stream_{};
};

} // namespace

// With no option words the encoder uses quality mode. Exactly "--bitrate N" with N non-zero
// selects managed mode. Any other words, including "--bitrate 0" or a number OptionNumber reads as
// 0, fail with BASS_ERROR_ILLPARAM.
std::uint32_t BASS_Encode_OGG_StartFile(std::uint32_t handle, const void* options, std::uint32_t flags,
    const void* file)
{
    std::vector<std::string> words = OptionWords(options, flags);
    int kbps = 0;
    if (words.size() == 2 && words[0] == "--bitrate")
        kbps = OptionNumber(words[1]);
    if (!words.empty() && kbps == 0)
        return Fail(BASS_ERROR_ILLPARAM);
    return StartEncoder(handle, flags, file, std::make_unique<OggSink>(kbps));
}
