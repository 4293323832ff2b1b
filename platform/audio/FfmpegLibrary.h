#pragma once
// FFmpeg's libavformat, libavcodec, libavutil and libswresample, loaded by the program rather than
// by the dynamic linker before main: they bring a long train of codec libraries of their own, which
// the program can load on another thread while its window starts.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/version_major.h>
#include <libavutil/frame.h>
#include <libavutil/macros.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

// The library loaded by name; the other three come with it as its dependencies.
inline constexpr const char* FfmpegFileName = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

// The entry points the audio layer calls, by the names FFmpeg exports them under.
struct FfmpegApi {
    decltype(&av_channel_layout_compare) channelLayoutCompare = nullptr;
    decltype(&av_channel_layout_copy) channelLayoutCopy = nullptr;
    decltype(&av_channel_layout_default) channelLayoutDefault = nullptr;
    decltype(&av_channel_layout_uninit) channelLayoutUninit = nullptr;
    decltype(&av_dict_free) dictFree = nullptr;
    decltype(&av_dict_set) dictSet = nullptr;
    decltype(&av_frame_alloc) frameAlloc = nullptr;
    decltype(&av_frame_free) frameFree = nullptr;
    decltype(&av_frame_get_side_data) frameGetSideData = nullptr;
    decltype(&av_frame_unref) frameUnref = nullptr;
    decltype(&av_free) free = nullptr;
    decltype(&av_log_set_level) logSetLevel = nullptr;
    decltype(&av_opt_get) optGet = nullptr;
    decltype(&av_rescale) rescale = nullptr;
    decltype(&av_rescale_q) rescaleQ = nullptr;

    decltype(&av_find_best_stream) findBestStream = nullptr;
    decltype(&av_find_input_format) findInputFormat = nullptr;
    decltype(&av_read_frame) readFrame = nullptr;
    decltype(&av_seek_frame) seekFrame = nullptr;
    decltype(&avformat_alloc_context) formatAllocContext = nullptr;
    decltype(&avformat_close_input) formatCloseInput = nullptr;
    decltype(&avformat_find_stream_info) formatFindStreamInfo = nullptr;
    decltype(&avformat_open_input) formatOpenInput = nullptr;
    decltype(&avformat_seek_file) formatSeekFile = nullptr;

    decltype(&av_packet_alloc) packetAlloc = nullptr;
    decltype(&av_packet_free) packetFree = nullptr;
    decltype(&av_packet_unref) packetUnref = nullptr;
    decltype(&avcodec_alloc_context3) codecAllocContext = nullptr;
    decltype(&avcodec_find_decoder) codecFindDecoder = nullptr;
    decltype(&avcodec_flush_buffers) codecFlushBuffers = nullptr;
    decltype(&avcodec_free_context) codecFreeContext = nullptr;
    decltype(&avcodec_open2) codecOpen = nullptr;
    decltype(&avcodec_parameters_to_context) codecParametersToContext = nullptr;
    decltype(&avcodec_receive_frame) codecReceiveFrame = nullptr;
    decltype(&avcodec_send_packet) codecSendPacket = nullptr;

    decltype(&swr_alloc_set_opts2) swrAllocSetOpts = nullptr;
    decltype(&swr_convert) swrConvert = nullptr;
    decltype(&swr_free) swrFree = nullptr;
    decltype(&swr_get_delay) swrGetDelay = nullptr;
    decltype(&swr_get_out_samples) swrGetOutSamples = nullptr;
    decltype(&swr_init) swrInit = nullptr;
    decltype(&swr_set_matrix) swrSetMatrix = nullptr;
};

// Loaded at the first call, from any thread (a call while another thread loads it waits for that
// load), and kept; null when the libraries are missing or lack one of the entry points (the reason
// goes to standard error).
const FfmpegApi* Ffmpeg();

// For code that runs only on what an FFmpeg call made, so after the libraries were loaded.
inline const FfmpegApi& LoadedFfmpeg()
{
    return *Ffmpeg();
}
