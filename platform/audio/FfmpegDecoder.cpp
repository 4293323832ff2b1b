#include "platform/audio/FfmpegDecoder.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <cstring>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/Channel.h"
#include "platform/audio/FfmpegLibrary.h"
#include "platform/audio/FrameConverter.h"
#include "platform/net/NetworkFailure.h"

namespace audio {
namespace {

// Reads that fail in a row, not at the end of the input, before the input counts as ended: a
// damaged stretch gives a few, a lost device or connection nothing but.
constexpr int MaxFailedReads = 64;

bool IsNetworkUrl(const std::string& url)
{
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// FFmpeg says only "input/output error" of a server name that did not resolve: the resolver,
// asked again (on the open's own thread, under its deadline), tells which it was.
int MapInputOutputError(const std::string& url)
{
    if (!IsNetworkUrl(url))
        return BASS_ERROR_FILEOPEN;
    switch (HostLookupFailure(url)) {
    case NetworkFailure::NameNotFound: return BASS_ERROR_NONAME;
    case NetworkFailure::NoNetwork: return BASS_ERROR_NONET;
    default: return BASS_ERROR_FILEOPEN;
    }
}

int MapOpenError(int error, const std::string& url)
{
    // A local file that opened but broke off while being probed is a bad file, not a missing one.
    bool local = url.rfind("file:", 0) == 0;
    if (local && (error == AVERROR(EIO) || error == AVERROR_EOF))
        return BASS_ERROR_FILEFORM;
    switch (error) {
    case AVERROR(EIO):
        return MapInputOutputError(url);
    case AVERROR(ECONNREFUSED):
        return BASS_ERROR_REFUSED;
    case AVERROR(ENOENT):
    case AVERROR(EACCES):
    case AVERROR(EISDIR):
    case AVERROR(ENOTDIR):
    case AVERROR(ECONNRESET):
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

FfmpegDecoder::FfmpegDecoder() = default;

FfmpegDecoder::~FfmpegDecoder()
{
    LoadedFfmpeg().frameFree(&frame_);
    LoadedFfmpeg().packetFree(&packet_);
    converter_.reset();
    LoadedFfmpeg().codecFreeContext(&codec_);
    LoadedFfmpeg().formatCloseInput(&format_);
}

std::unique_ptr<FfmpegDecoder> FfmpegDecoder::Open(const std::string& url, const OpenOptions& options,
    int (*interrupt)(void*), void* opaque, int& error)
{
    // Without FFmpeg nothing decodes: the file is as unplayable as one whose codec is missing.
    const FfmpegApi* av = Ffmpeg();
    if (!av) {
        error = BASS_ERROR_CODEC;
        return nullptr;
    }
    std::unique_ptr<FfmpegDecoder> decoder(new FfmpegDecoder);
    AVFormatContext* format = av->formatAllocContext();
    if (!format) {
        error = BASS_ERROR_MEM;
        return nullptr;
    }
    if (interrupt)
        format->interrupt_callback = {interrupt, opaque};
    AVDictionary* dictionary = nullptr;
    for (const auto& [key, value] : options)
        av->dictSet(&dictionary, key, value.c_str(), 0);
    int result = av->formatOpenInput(&format, url.c_str(), nullptr, &dictionary);
    av->dictFree(&dictionary);
    if (result < 0) {
        error = MapOpenError(result, url);
        return nullptr;
    }
    decoder->format_ = format;
    error = decoder->Prepare();
    if (error != BASS_OK)
        return nullptr;
    bool ended = false;
    if (!decoder->DecodeMore(ended)) {
        error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    return decoder;
}

int FfmpegDecoder::Prepare()
{
    if (LoadedFfmpeg().formatFindStreamInfo(format_, nullptr) < 0)
        return BASS_ERROR_FILEFORM;
    const AVCodec* codec = nullptr;
    streamIndex_ = LoadedFfmpeg().findBestStream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex_ == AVERROR_DECODER_NOT_FOUND)
        return BASS_ERROR_CODEC;
    if (streamIndex_ < 0)
        return BASS_ERROR_FILEFORM;
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        if (static_cast<int>(i) != streamIndex_)
            format_->streams[i]->discard = AVDISCARD_ALL;
    }
    AVStream* stream = format_->streams[streamIndex_];
    codec_ = LoadedFfmpeg().codecAllocContext(codec);
    packet_ = LoadedFfmpeg().packetAlloc();
    frame_ = LoadedFfmpeg().frameAlloc();
    if (!codec_ || !packet_ || !frame_)
        return BASS_ERROR_MEM;
    // Encoder delay and padding come as side data and are cut here, the same way from the start
    // and after a seek, so that time stamps and sample counts always agree.
    if (LoadedFfmpeg().codecParametersToContext(codec_, stream->codecpar) < 0)
        return BASS_ERROR_CODEC;
    codec_->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
    if (LoadedFfmpeg().codecOpen(codec_, codec, nullptr) < 0)
        return BASS_ERROR_CODEC;
    rate_ = static_cast<std::uint32_t>(codec_->sample_rate);
    channels_ = static_cast<std::uint32_t>(codec_->ch_layout.nb_channels);
    if (rate_ == 0 || channels_ == 0)
        return BASS_ERROR_FORMAT;
    converter_ = std::make_unique<FrameConverter>(codec_->ch_layout, rate_);
    AVRational perFrame{1, codec_->sample_rate};
    // A claimed length too large for the arithmetic (FFmpeg then gives INT64_MIN) is as long as
    // a length can be; the channel's report cuts it to what callers can hold.
    std::int64_t frames = -1;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        frames = LoadedFfmpeg().rescaleQ(stream->duration, stream->time_base, perFrame);
    else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        frames = LoadedFfmpeg().rescale(format_->duration, rate_, AV_TIME_BASE);
    if (frames == INT64_MIN)
        length_ = UnknownLength - 1;
    else
        length_ = frames > 0 ? static_cast<std::uint64_t>(frames) : UnknownLength;
    // Without the end of the file to read (a stream whose server cannot seek), FFmpeg guesses the
    // length from the nominal bit rate, which a variable rate codec does not keep to: no length
    // is better than a wrong one.
    if (format_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE && IsVariableBitrateCodec(codec_->codec_id))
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

// Frames that fail to decode (damaged packets) are passed over: the decoder goes on with the
// next packet, as FFmpeg's decoders resynchronise by design.
bool FfmpegDecoder::DecodeMore(bool& ended)
{
    for (;;) {
        int result = LoadedFfmpeg().codecReceiveFrame(codec_, frame_);
        if (result == 0) {
            TakeFrame();
            LoadedFfmpeg().frameUnref(frame_);
            if (pendingAt_ < pendingFrames_)
                return true;
            continue;
        }
        if (result == AVERROR_EOF || (result == AVERROR(EAGAIN) && drained_)) {
            if (!converterDrained_) {
                converterDrained_ = true;
                pendingAt_ = 0;
                pendingFrames_ = converter_->Drain(pending_, 0);
                if (pendingFrames_ > 0)
                    return true;
            }
            ended = true;
            return false;
        }
        if (result != AVERROR(EAGAIN))
            continue; // a frame that could not be decoded
        if (inputEnded_) {
            LoadedFfmpeg().codecSendPacket(codec_, nullptr);
            drained_ = true;
            continue;
        }
        if (ReadPacket() && packet_->stream_index == streamIndex_)
            LoadedFfmpeg().codecSendPacket(codec_, packet_); // a packet the decoder refuses is passed over
        LoadedFfmpeg().packetUnref(packet_);
    }
}

// The next packet; false when there is none (inputEnded_ set at the end of the input).
bool FfmpegDecoder::ReadPacket()
{
    int result = LoadedFfmpeg().readFrame(format_, packet_);
    if (result >= 0) {
        failedReads_ = 0;
        return true;
    }
    if (result == AVERROR_EOF || result == AVERROR_EXIT || ++failedReads_ >= MaxFailedReads ||
        (format_->pb && format_->pb->eof_reached))
        inputEnded_ = true;
    return false;
}

// A remade converter's tail from before the frame comes first; it is a few frames of a rate
// change and is trimmed with the frame.
void FfmpegDecoder::TakeFrame()
{
    pendingAt_ = 0;
    pendingFrames_ = frame_->nb_samples > 0 ? converter_->Convert(*frame_, pending_, 0) : 0;
    if (pendingFrames_ > 0)
        TrimFrame();
}

// Encoder delay and padding the frame carries as side data are cut, and after a seek what lies
// before the target, by the frame's own time stamp (frames without one cannot be placed, so
// they are dropped too). Counts are in the stream's rate, the side data's in the frame's.
void FfmpegDecoder::TrimFrame()
{
    std::int64_t trimmedStart = 0;
    if (const AVFrameSideData* side = LoadedFfmpeg().frameGetSideData(frame_, AV_FRAME_DATA_SKIP_SAMPLES);
        side && side->size >= 8) {
        double ratio = converter_->Ratio();
        auto skipStart = static_cast<std::size_t>(AV_RL32(side->data) * ratio);
        auto skipEnd = static_cast<std::size_t>(AV_RL32(side->data + 4) * ratio);
        pendingAt_ = std::min(skipStart, pendingFrames_);
        pendingFrames_ -= std::min(skipEnd, pendingFrames_ - pendingAt_);
        trimmedStart = static_cast<std::int64_t>(pendingAt_);
    }
    if (!seeking_)
        return;
    std::int64_t pts = frame_->pts;
    if (pts == AV_NOPTS_VALUE) {
        pendingAt_ = pendingFrames_ = 0;
        return;
    }
    AVStream* stream = format_->streams[streamIndex_];
    const AVRational perFrame{1, static_cast<int>(rate_)};
    std::int64_t start = LoadedFfmpeg().rescaleQ(pts - startPts_, stream->time_base, perFrame);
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
    const AVRational perFrame{1, static_cast<int>(rate_)};
    std::int64_t target = LoadedFfmpeg().rescaleQ(early, perFrame, stream->time_base) + startPts_;
    if (LoadedFfmpeg().seekFrame(format_, streamIndex_, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        LoadedFfmpeg().formatSeekFile(format_, streamIndex_, INT64_MIN, target, INT64_MAX, 0) < 0)
        return false;
    LoadedFfmpeg().codecFlushBuffers(codec_);
    converter_->Reset();
    pendingAt_ = pendingFrames_ = 0;
    inputEnded_ = drained_ = converterDrained_ = false;
    failedReads_ = 0;
    position_ = frame;
    skipUntil_ = frame;
    seeking_ = true;
    return true;
}

} // namespace audio
