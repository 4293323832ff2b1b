// Whether a file holds a film: what the container's header says of its streams, read by FFmpeg
// without decoding anything.
#include <memory>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/FfmpegLibrary.h"
#include "platform/audio/LastError.h"
#include "platform/audio/PathArgument.h"
#include "platform/audio/TimedOpen.h"

using namespace audio;

namespace {

bool IsMovingPicture(const AVStream& stream)
{
    return stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
}

// What the header tells, or nothing when FFmpeg could not read it.
struct ProbeOutcome {
    int refused = 0; // why it is no file to probe
    bool opened = false;
    bool video = false;
};

void ProbeHeader(const FfmpegApi& av, const std::string& path, ReadInterrupt& interrupt, ProbeOutcome& outcome)
{
    AVFormatContext* format = av.formatAllocContext();
    if (!format)
        return;
    format->interrupt_callback = {ReadInterrupted, &interrupt};
    // As for the file's decode stream.
    AVDictionary* options = nullptr;
    for (const auto& [key, value] : LocalFileOptions())
        av.dictSet(&options, key, value.c_str(), 0);
    const int opened = av.formatOpenInput(&format, ("file:" + path).c_str(), nullptr, &options);
    av.dictFree(&options);
    if (opened < 0)
        return;
    outcome.opened = true;
    for (unsigned i = 0; i < format->nb_streams && !outcome.video; ++i)
        outcome.video = IsMovingPicture(*format->streams[i]);
    av.formatCloseInput(&format);
}

} // namespace

bool BASS_FileHasVideo(const void* file, std::uint32_t flags)
{
    const std::string path = PathArgument(file, flags);
    const FfmpegApi* av = Ffmpeg();
    if (!av)
        return FailFalse(BASS_ERROR_CODEC);
    auto interrupt = std::make_shared<ReadInterrupt>();
    auto outcome = std::make_shared<ProbeOutcome>();
    // Whether it is a regular file is asked on the probe's thread: on a mount that stopped
    // answering, the question waits as long as a read.
    const int ended = RunWhileReading(
        [av, path, interrupt, outcome] {
            outcome->refused = static_cast<int>(RegularFileError(path));
            if (outcome->refused == 0)
                ProbeHeader(*av, path, *interrupt, *outcome);
        },
        interrupt);
    if (ended != BASS_OK)
        return FailFalse(ended);
    if (outcome->refused != 0)
        return FailFalse(outcome->refused);
    if (!outcome->opened)
        return FailFalse(BASS_ERROR_FILEOPEN);
    Succeed();
    return outcome->video;
}
