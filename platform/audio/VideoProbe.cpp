// Whether a file holds a film: what the container's header says of its streams, read by FFmpeg
// without decoding anything.
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/FfmpegLibrary.h"
#include "platform/audio/LastError.h"
#include "platform/audio/PathArgument.h"

using namespace audio;

namespace {

bool IsMovingPicture(const AVStream& stream)
{
    return stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
}

} // namespace

bool BASS_FileHasVideo(const void* file, std::uint32_t flags)
{
    const std::string path = PathArgument(file, flags);
    if (path.empty())
        return FailFalse(BASS_ERROR_FILEOPEN);
    const FfmpegApi* av = Ffmpeg();
    if (!av)
        return FailFalse(BASS_ERROR_CODEC);
    // The file protocol alone, as for the file's decode stream.
    AVDictionary* options = nullptr;
    av->dictSet(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* format = nullptr;
    const int opened = av->formatOpenInput(&format, ("file:" + path).c_str(), nullptr, &options);
    av->dictFree(&options);
    if (opened < 0)
        return FailFalse(BASS_ERROR_FILEOPEN);
    bool video = false;
    for (unsigned i = 0; i < format->nb_streams && !video; ++i)
        video = IsMovingPicture(*format->streams[i]);
    av->formatCloseInput(&format);
    Succeed();
    return video;
}
