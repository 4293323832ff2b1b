/*
 * Fills an FfmpegApi with the entry points found through the handle of the loaded libavformat. The
 * symbols are grouped by the library that exports them and resolved in a fixed order. Ffmpeg hands
 * the file name and this resolver to LoadedLibraryApi, whose table later calls reach through
 * LoadedFfmpeg. If any one symbol is missing, the whole table counts as unusable.
 */
#include "platform/audio/FfmpegLibrary.h"

#include "platform/system/RuntimeLibrary.h"

namespace {

// The && chain stops at the first symbol that is not found, which leaves that field and every
// later one null.
bool ResolveFfmpegUtilities(void* library, FfmpegApi& a)
{
    return ResolveSymbol(library, a.channelLayoutCompare, "av_channel_layout_compare") &&
        ResolveSymbol(library, a.channelLayoutCopy, "av_channel_layout_copy") &&
        ResolveSymbol(library, a.channelLayoutDefault, "av_channel_layout_default") &&
        ResolveSymbol(library, a.channelLayoutUninit, "av_channel_layout_uninit") &&
        ResolveSymbol(library, a.dictFree, "av_dict_free") && ResolveSymbol(library, a.dictSet, "av_dict_set") &&
        ResolveSymbol(library, a.frameAlloc, "av_frame_alloc") &&
        ResolveSymbol(library, a.frameFree, "av_frame_free") &&
        ResolveSymbol(library, a.frameGetSideData, "av_frame_get_side_data") &&
        ResolveSymbol(library, a.frameUnref, "av_frame_unref") && ResolveSymbol(library, a.free, "av_free") &&
        ResolveSymbol(library, a.logSetLevel, "av_log_set_level") &&
        ResolveSymbol(library, a.optGet, "av_opt_get") && ResolveSymbol(library, a.rescale, "av_rescale") &&
        ResolveSymbol(library, a.rescaleQ, "av_rescale_q");
}

bool ResolveFfmpegFormats(void* library, FfmpegApi& a)
{
    return ResolveSymbol(library, a.findBestStream, "av_find_best_stream") &&
        ResolveSymbol(library, a.findInputFormat, "av_find_input_format") &&
        ResolveSymbol(library, a.readFrame, "av_read_frame") &&
        ResolveSymbol(library, a.seekFrame, "av_seek_frame") &&
        ResolveSymbol(library, a.formatAllocContext, "avformat_alloc_context") &&
        ResolveSymbol(library, a.formatCloseInput, "avformat_close_input") &&
        ResolveSymbol(library, a.formatFindStreamInfo, "avformat_find_stream_info") &&
        ResolveSymbol(library, a.formatOpenInput, "avformat_open_input") &&
        ResolveSymbol(library, a.formatSeekFile, "avformat_seek_file");
}

// avcodec_alloc_context3 and avcodec_open2 are the names the library exports, so the suffixed
// names are looked up as they stand.
bool ResolveFfmpegCodecs(void* library, FfmpegApi& a)
{
    return ResolveSymbol(library, a.packetAlloc, "av_packet_alloc") &&
        ResolveSymbol(library, a.packetFree, "av_packet_free") &&
        ResolveSymbol(library, a.packetUnref, "av_packet_unref") &&
        ResolveSymbol(library, a.codecAllocContext, "avcodec_alloc_context3") &&
        ResolveSymbol(library, a.codecFindDecoder, "avcodec_find_decoder") &&
        ResolveSymbol(library, a.codecFlushBuffers, "avcodec_flush_buffers") &&
        ResolveSymbol(library, a.codecFreeContext, "avcodec_free_context") &&
        ResolveSymbol(library, a.codecOpen, "avcodec_open2") &&
        ResolveSymbol(library, a.codecParametersToContext, "avcodec_parameters_to_context") &&
        ResolveSymbol(library, a.codecReceiveFrame, "avcodec_receive_frame") &&
        ResolveSymbol(library, a.codecSendPacket, "avcodec_send_packet");
}

// These are the libswresample entry points. They are resolved through the same handle because
// libavformat depends on libswresample.
bool ResolveResampler(void* library, FfmpegApi& a)
{
    return ResolveSymbol(library, a.swrAllocSetOpts, "swr_alloc_set_opts2") &&
        ResolveSymbol(library, a.swrConvert, "swr_convert") && ResolveSymbol(library, a.swrFree, "swr_free") &&
        ResolveSymbol(library, a.swrGetDelay, "swr_get_delay") &&
        ResolveSymbol(library, a.swrGetOutSamples, "swr_get_out_samples") &&
        ResolveSymbol(library, a.swrInit, "swr_init") && ResolveSymbol(library, a.swrSetMatrix, "swr_set_matrix");
}

// libavformat's handle finds the entry points of the libraries it depends on as well.
bool ResolveFfmpeg(void* library, FfmpegApi& a)
{
    // Each group runs only if the groups before it succeeded. A failure in the utilities, for
    // example, leaves the format, codec and resampler fields unresolved.
    const bool complete = ResolveFfmpegUtilities(library, a) && ResolveFfmpegFormats(library, a) &&
        ResolveFfmpegCodecs(library, a) && ResolveResampler(library, a);
    // Failures reach the callers as error codes; FFmpeg's own log would only clutter the terminal.
    if (complete)
        a.logSetLevel(AV_LOG_FATAL);
    return complete;
}

} // namespace

const FfmpegApi* Ffmpeg()
{
    // Every call goes through LoadedLibraryApi, and the header states that the first load is kept
    // and that concurrent callers wait for it.
    return LoadedLibraryApi<FfmpegApi>(FfmpegFileName, ResolveFfmpeg);
}
