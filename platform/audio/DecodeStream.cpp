// Streams of local files, decoded by FFmpeg (MIDI files go to FluidSynth).
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/Channel.h"
#include "platform/audio/FfmpegDecoder.h"
#include "platform/audio/FfmpegLibrary.h"
#include "platform/audio/FileTags.h"
#include "platform/audio/LastError.h"
#include "platform/audio/MidiStream.h"
#include "platform/audio/PathArgument.h"
#include "platform/audio/TimedOpen.h"

namespace audio {
namespace {

class DecodeStream final : public Channel {
public:
    DecodeStream(OpenedDecoder opened, std::string path, std::uint32_t flags)
        : Channel(opened.decoder->Rate(), opened.decoder->Channels(), flags), interrupt_(std::move(opened.interrupt)),
          decoder_(std::move(opened.decoder)), path_(std::move(path))
    {
    }

    std::size_t ReadSource(float* out, std::size_t frames, bool& ended) override
    {
        return decoder_->Read(out, frames, ended);
    }

    std::uint64_t LengthFrames() override { return decoder_->LengthFrames(); }
    bool FixedLength(std::uint64_t& frames) override
    {
        frames = decoder_->LengthFrames();
        return true;
    }
    bool FixedAttribute(std::uint32_t attrib, float& value) override { return decoder_->ReadAttribute(attrib, value); }
    std::uint64_t PositionFrames() override { return decoder_->Position(); }

    bool SeekFrames(std::uint64_t frame, bool) override
    {
        return decoder_->Seek(frame) || FailFalse(BASS_ERROR_POSITION);
    }

    bool GetKindAttribute(std::uint32_t attrib, float& value) override
    {
        return decoder_->ReadAttribute(attrib, value) || FailFalse(BASS_ERROR_ILLTYPE);
    }

    // Read once per kind and kept (Channel::GetTags), so pointers stay valid while the stream lives.
    std::optional<std::string> ReadTags(std::uint32_t kind) override
    {
        switch (kind) {
        case BASS_TAG_ID3:
        case BASS_TAG_ID3V2:
        case BASS_TAG_OGG:
        case BASS_TAG_APE:
        case BASS_TAG_MP4:
        case BASS_TAG_WMA:
        case BASS_TAG_MF:
        case BASS_TAG_RIFF_INFO:
            return ReadFileTagBlock(path_, kind);
        default:
            return std::nullopt;
        }
    }

private:
    const std::shared_ptr<ReadInterrupt> interrupt_; // read by the decoder's reads, so it outlives it
    // Guarded by processLock, but for its length and attributes, which are fixed at its opening.
    const std::unique_ptr<FfmpegDecoder> decoder_;
    const std::string path_;
};

} // namespace
} // namespace audio

using namespace audio;

std::uint32_t BASS_StreamCreateFile(bool memory, const void* file, std::uint64_t offset,
    std::uint64_t length, std::uint32_t flags)
{
    std::string path;
    if (const std::uint32_t error = FileStreamArguments(memory, file, offset, length, flags, path))
        return Fail(error);
    if (IsMidiPath(path))
        return CreateMidiFileStream(path, flags, 0);
    // Loaded before the file is waited for: that wait is for the libraries, not the file.
    if (!Ffmpeg())
        return Fail(BASS_ERROR_CODEC);
    // Whether it is a regular file is asked on the open's thread: on a mount that stopped
    // answering, the question waits as long as a read.
    int error = BASS_OK;
    OpenedDecoder opened = OpenWhileReading("file:" + path, LocalFileOptions(),
        [path] { return static_cast<int>(RegularFileError(path)); }, error);
    if (!opened.decoder)
        return Fail(error);
    std::uint32_t handle = AddChannel(std::make_shared<DecodeStream>(std::move(opened), path, flags));
    SetError(BASS_OK);
    return handle;
}
