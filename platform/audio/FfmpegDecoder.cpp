#include "platform/audio/FfmpegDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/Channel.h"

namespace audio {
namespace {

int InterruptRequested(void* abort)
{
    return static_cast<const std::atomic<bool>*>(abort)->load() ? 1 : 0;
}

int MapOpenError(int error, const std::string& url)
{
    // A local file that opened but broke off while being probed is a bad file, not a missing one.
    bool local = url.rfind("file:", 0) == 0;
    if (local && (error == AVERROR(EIO) || error == AVERROR_EOF))
        return BASS_ERROR_FILEFORM;
    switch (error) {
    case AVERROR(ENOENT):
    case AVERROR(EACCES):
    case AVERROR(EISDIR):
    case AVERROR(ENOTDIR):
    case AVERROR(ECONNREFUSED):
    case AVERROR(ECONNRESET):
    case AVERROR(EIO):
    case AVERROR_HTTP_BAD_REQUEST:
    case AVERROR_HTTP_UNAUTHORIZED:
    case AVERROR_HTTP_FORBIDDEN:
    case AVERROR_HTTP_NOT_FOUND:
    case AVERROR_HTTP_OTHER_4XX:
    case AVERROR_HTTP_SERVER_ERROR:
        return BASS_ERROR_FILEOPEN;
    case AVERROR(ETIMEDOUT):
        return BASS_ERROR_TIMEOUT;
    case AVERROR(ENETUNREACH):
    case AVERROR(EHOSTUNREACH):
    case AVERROR(ENETDOWN):
        return BASS_ERROR_NONET;
    case AVERROR_PROTOCOL_NOT_FOUND:
        return url.rfind("https:", 0) == 0 ? BASS_ERROR_SSL : BASS_ERROR_FILEOPEN;
    case AVERROR_DECODER_NOT_FOUND:
        return BASS_ERROR_CODEC;
    default:
        return BASS_ERROR_FILEFORM;
    }
}

// Codecs whose bitrate follows the signal by design.
bool IsVariableBitrateCodec(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_VORBIS:
    case AV_CODEC_ID_OPUS:
    case AV_CODEC_ID_ALAC:
    case AV_CODEC_ID_WAVPACK:
    case AV_CODEC_ID_APE:
    case AV_CODEC_ID_TTA:
        return true;
    default:
        return false;
    }
}

} // namespace

FfmpegDecoder::~FfmpegDecoder()
{
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    swr_free(&resampler_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
}

std::unique_ptr<FfmpegDecoder> FfmpegDecoder::Open(const std::string& url, AVDictionary* options,
    const std::atomic<bool>* abort, int& error)
{
    static bool quiet = [] {
        av_log_set_level(AV_LOG_FATAL); // failures reach the caller as error codes
        return true;
    }();
    (void)quiet;
    std::unique_ptr<FfmpegDecoder> decoder(new FfmpegDecoder);
    AVFormatContext* format = avformat_alloc_context();
    if (!format) {
        av_dict_free(&options);
        error = BASS_ERROR_MEM;
        return nullptr;
    }
    if (abort)
        format->interrupt_callback = {InterruptRequested, const_cast<std::atomic<bool>*>(abort)};
    int result = avformat_open_input(&format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        error = MapOpenError(result, url);
        return nullptr;
    }
    decoder->format_ = format;
    error = decoder->Prepare();
    if (error != BASS_OK)
        return nullptr;
    return decoder;
}

int FfmpegDecoder::Prepare()
{
    if (avformat_find_stream_info(format_, nullptr) < 0)
        return BASS_ERROR_FILEFORM;
    const AVCodec* codec = nullptr;
    streamIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex_ == AVERROR_DECODER_NOT_FOUND)
        return BASS_ERROR_CODEC;
    if (streamIndex_ < 0)
        return BASS_ERROR_FILEFORM;
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        if (static_cast<int>(i) != streamIndex_)
            format_->streams[i]->discard = AVDISCARD_ALL;
    }
    AVStream* stream = format_->streams[streamIndex_];
    codec_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!codec_ || !packet_ || !frame_)
        return BASS_ERROR_MEM;
    // Encoder delay and padding come as side data and are cut here, the same way from the start
    // and after a seek, so that time stamps and sample counts always agree.
    if (avcodec_parameters_to_context(codec_, stream->codecpar) < 0)
        return BASS_ERROR_CODEC;
    codec_->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
    if (avcodec_open2(codec_, codec, nullptr) < 0)
        return BASS_ERROR_CODEC;
    rate_ = static_cast<std::uint32_t>(codec_->sample_rate);
    channels_ = static_cast<std::uint32_t>(codec_->ch_layout.nb_channels);
    if (rate_ == 0 || channels_ == 0)
        return BASS_ERROR_FORMAT;
    AVChannelLayout layout{};
    if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, codec_->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&layout, &codec_->ch_layout);
    int result = swr_alloc_set_opts2(&resampler_, &layout, AV_SAMPLE_FMT_FLT, codec_->sample_rate, &layout,
        codec_->sample_fmt, codec_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (result < 0 || swr_init(resampler_) < 0)
        return BASS_ERROR_FORMAT;
    AVRational perFrame{1, codec_->sample_rate};
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        length_ = static_cast<std::uint64_t>(av_rescale_q(stream->duration, stream->time_base, perFrame));
    else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        length_ = static_cast<std::uint64_t>(av_rescale(format_->duration, rate_, AV_TIME_BASE));
    else
        length_ = UnknownLength;
    startPts_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    std::int64_t bitrate = stream->codecpar->bit_rate > 0 ? stream->codecpar->bit_rate : format_->bit_rate;
    bitrateKbps_ = bitrate > 0 ? static_cast<float>(bitrate) / 1000.0f : 0.0f;
    variableBitrate_ = IsVariableBitrateCodec(codec_->codec_id);
    return BASS_OK;
}

bool FfmpegDecoder::IsAac() const
{
    return codec_ && codec_->codec_id == AV_CODEC_ID_AAC;
}

std::size_t FfmpegDecoder::Read(float* out, std::size_t frames, bool& ended)
{
    std::size_t got = 0;
    while (got < frames) {
        if (pendingAt_ < pendingFrames_) {
            std::size_t n = std::min(frames - got, pendingFrames_ - pendingAt_);
            std::memcpy(out + got * channels_, pending_.data() + pendingAt_ * channels_,
                n * channels_ * sizeof(float));
            pendingAt_ += n;
            position_ += n;
            got += n;
            continue;
        }
        if (!DecodeMore(ended))
            break;
    }
    return got;
}

bool FfmpegDecoder::DecodeMore(bool& ended)
{
    for (;;) {
        int result = avcodec_receive_frame(codec_, frame_);
        if (result == 0) {
            TakeFrame();
            av_frame_unref(frame_);
            if (pendingAt_ < pendingFrames_)
                return true;
            continue;
        }
        if (result != AVERROR(EAGAIN) || (inputEnded_ && drained_)) {
            ended = true;
            return false;
        }
        if (inputEnded_) {
            avcodec_send_packet(codec_, nullptr);
            drained_ = true;
            continue;
        }
        if (av_read_frame(format_, packet_) < 0) {
            inputEnded_ = true;
            continue;
        }
        if (packet_->stream_index == streamIndex_)
            avcodec_send_packet(codec_, packet_); // a damaged packet is skipped
        av_packet_unref(packet_);
    }
}

void FfmpegDecoder::TakeFrame()
{
    int samples = frame_->nb_samples;
    pendingAt_ = pendingFrames_ = 0;
    if (samples <= 0)
        return;
    if (pending_.size() < static_cast<std::size_t>(samples) * channels_)
        pending_.resize(static_cast<std::size_t>(samples) * channels_);
    auto* out = reinterpret_cast<std::uint8_t*>(pending_.data());
    int converted = swr_convert(resampler_, &out, samples,
        const_cast<const std::uint8_t**>(frame_->extended_data), samples);
    if (converted <= 0)
        return;
    pendingFrames_ = static_cast<std::size_t>(converted);
    std::int64_t trimmedStart = 0;
    if (const AVFrameSideData* side = av_frame_get_side_data(frame_, AV_FRAME_DATA_SKIP_SAMPLES);
        side && side->size >= 8) {
        std::uint32_t skipStart = AV_RL32(side->data);
        std::uint32_t skipEnd = AV_RL32(side->data + 4);
        pendingAt_ = std::min<std::size_t>(skipStart, pendingFrames_);
        pendingFrames_ -= std::min<std::size_t>(skipEnd, pendingFrames_ - pendingAt_);
        trimmedStart = static_cast<std::int64_t>(pendingAt_);
    }
    if (!seeking_)
        return;
    // After a seek: drop what lies before the target, by the frame's own time stamp (frames
    // without one cannot be placed, so they are dropped too).
    std::int64_t pts = frame_->pts;
    if (pts == AV_NOPTS_VALUE) {
        pendingFrames_ = 0;
        return;
    }
    AVStream* stream = format_->streams[streamIndex_];
    std::int64_t start = av_rescale_q(pts - startPts_, stream->time_base, AVRational{1, static_cast<int>(rate_)});
    std::int64_t skip = static_cast<std::int64_t>(skipUntil_) - start;
    if (skip >= static_cast<std::int64_t>(pendingFrames_)) {
        pendingAt_ = pendingFrames_ = 0;
        return;
    }
    pendingAt_ = static_cast<std::size_t>(std::max(skip, trimmedStart));
    seeking_ = false;
}

bool FfmpegDecoder::Seek(std::uint64_t frame)
{
    // The demuxer is asked for a point half a second early: decoders need some frames to settle,
    // and the first packets after a seek may carry no or rough time stamps.
    AVStream* stream = format_->streams[streamIndex_];
    std::int64_t early = std::max<std::int64_t>(0, static_cast<std::int64_t>(frame) - rate_ / 2);
    std::int64_t target = av_rescale_q(early, AVRational{1, static_cast<int>(rate_)}, stream->time_base) + startPts_;
    if (av_seek_frame(format_, streamIndex_, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(format_, streamIndex_, INT64_MIN, target, INT64_MAX, 0) < 0)
        return false;
    avcodec_flush_buffers(codec_);
    pendingAt_ = pendingFrames_ = 0;
    inputEnded_ = drained_ = false;
    position_ = frame;
    skipUntil_ = frame;
    seeking_ = true;
    return true;
}

} // namespace audio
