// MIDI streams over FluidSynth, and the SoundFont handles of BASS_MIDI_FontInit.
#include "platform/audio/MidiStream.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioConfig.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/Channel.h"
#include "platform/audio/FluidSynthLibrary.h"
#include "platform/audio/LastError.h"
#include "platform/audio/MidiFile.h"
#include "platform/audio/PathArgument.h"
#include "platform/audio/TimedOpen.h"

namespace audio {
namespace {

// FluidSynth's own gain of 0.2 leaves a General MIDI file some 20 dB below other music. Three times
// that brings a loud passage of several instruments at velocity 120 to peaks near -5 dBFS with the
// system's General MIDI SoundFont, leaving headroom for denser ones: the float output is not
// limited or clipped on the way.
constexpr double SynthGain = 0.6;

// One lock covers both font tables. A font handle stays in fontPaths from BASS_MIDI_FontInit until
// BASS_MIDI_FontFree, which also takes it out of defaultFonts.
std::mutex fontsLock;
// Only the path is kept per handle. Each stream loads its own fonts into its own synthesiser, so
// freeing a handle does not unload anything a playing stream already has.
std::unordered_map<std::uint32_t, std::string> fontPaths; // guarded by fontsLock
// The fonts a new stream starts with, set by BASS_MIDI_StreamSetFonts with handle 0. PathsOf skips
// any handle no longer in fontPaths.
std::vector<std::uint32_t> defaultFonts;                  // guarded by fontsLock

// What a read of the file gave: its bytes, or why it is no file to read.
struct FileBytes {
    // The RegularFileError code; BASS_OK only for a regular file that is not empty.
    int refused = BASS_OK;
    // Set only when the read ran to the end of the file. It stays empty when the open failed or
    // the interrupt stopped the loop.
    std::optional<std::string> bytes;
};

// Reads the file as a local file's open does: block by block, with each block told to interrupt.
void ReadBlocks(const std::string& path, ReadInterrupt& interrupt, FileBytes& read)
{
    // Checked before any open, so a pipe or device never gets the chance to block it.
    read.refused = static_cast<int>(RegularFileError(path));
    if (read.refused != BASS_OK)
        return;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::string bytes;
    // Each block is one point at which an interrupt is seen, so the block size bounds how long a
    // stop request can wait.
    std::vector<char> block(std::stoul(FileReadBlockSize));
    while (ReadInterrupted(&interrupt) == 0) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        bytes.append(block.data(), static_cast<std::size_t>(in.gcount()));
        // The short last read leaves the stream failed. Its gcount bytes were appended just
        // before, so the tail of the file is kept.
        if (!in) {
            read.bytes = std::move(bytes);
            return;
        }
    }
}

// The whole file, read off the calling thread (RunWhileReading): a share that stopped answering
// fails the open rather than holding it. 0 with the bytes, else the error code.
int ReadWholeFile(const std::string& path, std::string& bytes)
{
    // Both objects are shared with the lambda, so they stay alive for as long as the reading work
    // holds them, even after this function has returned with RunWhileReading's error.
    auto interrupt = std::make_shared<ReadInterrupt>();
    auto read = std::make_shared<FileBytes>();
    const int ended = RunWhileReading([path, interrupt, read] { ReadBlocks(path, *interrupt, *read); }, interrupt);
    if (ended != BASS_OK)
        return ended;
    if (read->refused != BASS_OK)
        return read->refused;
    // A regular file with no bytes means the open failed or the read was interrupted.
    if (!read->bytes)
        return BASS_ERROR_FILEOPEN;
    bytes = std::move(*read->bytes);
    return BASS_OK;
}

// Resolves handles to paths in the given order under fontsLock. Unknown or freed handles are
// dropped silently, so a stream may start with no SoundFont at all.
std::vector<std::string> PathsOf(const std::vector<std::uint32_t>& fonts)
{
    std::lock_guard guard(fontsLock);
    std::vector<std::string> paths;
    for (std::uint32_t font : fonts) {
        auto it = fontPaths.find(font);
        if (it != fontPaths.end())
            paths.push_back(it->second);
    }
    return paths;
}

// A stereo channel whose samples FluidSynth renders as ReadSource pulls them. The player advances
// with the rendered samples, and the length comes from MidiTiming rather than from the player.
class MidiStream final : public Channel {
public:
    MidiStream(const FluidSynthApi& fluid, MidiTiming timing, std::uint32_t rate, std::uint32_t flags)
        : Channel(rate, 2, flags), fluid_(fluid), timing_(std::move(timing))
    {
        // Rounded to whole frames, e.g. 90.5 s at 44100 Hz gives 3991050 frames.
        length_ = static_cast<std::uint64_t>(std::llround(timing_.LengthSeconds() * rate));
    }

    // Teardown runs in reverse order of creation: player, synth, then settings. Any of them may be
    // null when Start failed partway, so each is checked.
    ~MidiStream() override
    {
        if (player_) {
            fluid_.playerStop(player_);
            fluid_.deletePlayer(player_);
        }
        if (synth_)
            fluid_.deleteSynth(synth_);
        if (settings_)
            fluid_.deleteSettings(settings_);
    }

    // The settings must be complete before newSynth, which builds the synthesiser from them. On
    // false the partly built objects are left for the destructor.
    bool Start(const std::vector<std::string>& fonts)
    {
        settings_ = fluid_.newSettings();
        if (!settings_)
            return false;
        fluid_.settingsSetNum(settings_, "synth.sample-rate", freq);
        fluid_.settingsSetInt(settings_, "synth.polyphony", static_cast<int>(Config().midiVoices.load()));
        fluid_.settingsSetNum(settings_, "synth.gain", SynthGain);
        // The player advances with the samples rendered, not with the wall clock.
        fluid_.settingsSetStr(settings_, "player.timing-source", "sample");
        synth_ = fluid_.newSynth(settings_);
        if (!synth_)
            return false;
        // Channel -1 applies the interpolation to every MIDI channel.
        fluid_.synthSetInterpMethod(synth_, -1,
            (flags & BASS_MIDI_SINCINTER) ? FLUID_INTERP_HIGHEST : FLUID_INTERP_DEFAULT);
        // Fonts are loaded before the player starts, so the first notes find their presets. Paths
        // that fail to load are skipped and do not fail Start.
        LoadFonts(fonts);
        player_ = fluid_.newPlayer(synth_);
        if (!player_ || fluid_.playerAddMem(player_, timing_.Smf().data(), timing_.Smf().size()) != FLUID_OK)
            return false;
        return fluid_.playerPlay(player_) == FLUID_OK;
    }

    // Replaces the whole font set: every font this stream loaded is unloaded first, then the list
    // is loaded in order. StreamSetFonts calls this under processLock, so rendering never sees a
    // half-swapped set.
    void LoadFonts(const std::vector<std::string>& fonts)
    {
        for (int id : loadedFonts_)
            fluid_.synthSfunload(synth_, id, 1);
        loadedFonts_.clear();
        for (const std::string& path : fonts) {
            int id = fluid_.synthSfload(synth_, path.c_str(), 1);
            if (id != FLUID_FAILED)
                loadedFonts_.push_back(id);
        }
    }

    std::size_t ReadSource(float* out, std::size_t frames, bool& ended) override
    {
        // Clamped to the frames left before length_. The inner min keeps the subtraction from
        // wrapping when a seek put position_ past the end. E.g. length 1000, position 990 and 512
        // requested gives 10 frames, and the stream ends.
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, length_ - std::min(position_, length_)));
        // Left samples go to offset 0 and right samples to offset 1, each with stride 2, so out is
        // filled interleaved.
        if (n > 0)
            fluid_.synthWriteFloat(synth_, static_cast<int>(n), out, 0, 2, out, 1, 2);
        position_ += n;
        // Playback ends at the length taken from the file's timing, even if notes are still
        // sounding in the synthesiser.
        if (position_ >= length_)
            ended = true;
        return n;
    }

    std::uint64_t LengthFrames() override { return length_; }
    std::uint64_t PositionFrames() override { return position_; }

    bool SeekFrames(std::uint64_t frame, bool) override
    {
        // The frame becomes seconds at the channel's rate, then a MIDI tick through the file's
        // tempo map.
        int tick = static_cast<int>(timing_.SecondsToTick(static_cast<double>(frame) / freq));
        // A player that has finished or stopped is set playing again first, so that after the seek
        // rendering resumes from the new tick.
        if (fluid_.playerGetStatus(player_) != FLUID_PLAYER_PLAYING) {
            fluid_.playerStop(player_);
            fluid_.playerPlay(player_);
        }
        if (fluid_.playerSeek(player_, tick) != FLUID_OK)
            return FailFalse(BASS_ERROR_POSITION);
        // Silences every channel, so notes held before the jump do not ring on at the new place.
        fluid_.synthAllSoundsOff(synth_, -1);
        // Reports the frame that was asked for, not the time of the tick it was rounded to.
        position_ = frame;
        return true;
    }

private:
    // The loaded FluidSynth functions; the table must outlive the stream.
    const FluidSynthApi& fluid_;
    // Holds the SMF bytes handed to the player and the tick-to-time mapping used by SeekFrames.
    MidiTiming timing_;
    std::uint64_t length_ = 0;
    // Everything below is guarded by processLock.
    std::uint64_t position_ = 0;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
    // FluidSynth ids of the fonts this synthesiser holds, kept for the next LoadFonts to unload;
    // failed loads are not listed.
    std::vector<int> loadedFonts_;
};

// Checks the RIFF header for a form type of "sfbk". The size field at bytes 4 to 7 is not checked,
// and a file shorter than 12 bytes is refused.
bool IsSoundFont(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char header[12] = {};
    if (!in.read(header, sizeof header))
        return false;
    return std::string(header, 4) == "RIFF" && std::string(header + 8, 4) == "sfbk";
}

} // namespace

bool IsMidiPath(const std::string& path)
{
    std::size_t dot = path.rfind('.');
    // Only a dot in the last path component counts, e.g. "a.b/song" has no extension, while
    // "a/Song.MID" gives ".mid".
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".mid" || extension == ".midi" || extension == ".rmi" || extension == ".kar";
}

std::uint32_t CreateMidiFileStream(const std::string& path, std::uint32_t flags, std::uint32_t freq)
{
    std::string bytes;
    if (const int error = ReadWholeFile(path, bytes))
        return Fail(error);
    std::optional<MidiTiming> timing = MidiTiming::Parse(bytes);
    if (!timing)
        return Fail(BASS_ERROR_FILEFORM);
    // Only a file that would play needs the synthesiser, and only then is it loaded.
    const FluidSynthApi* fluid = FluidSynth();
    if (fluid == nullptr)
        return Fail(BASS_ERROR_CODEC);
    // With freq 0 the device rate is used, raised to at least 8000 Hz, so a device reporting 0
    // gives 8000.
    std::uint32_t rate = freq ? freq : std::max<std::uint32_t>(DeviceRate(), 8000);
    auto stream = std::make_shared<MidiStream>(*fluid, std::move(*timing), rate, flags);
    std::vector<std::uint32_t> fonts;
    {
        std::lock_guard guard(fontsLock);
        fonts = defaultFonts;
    }
    // On failure the only reference goes with this scope, and the destructor frees whatever Start
    // had created.
    if (!stream->Start(PathsOf(fonts)))
        return Fail(BASS_ERROR_FILEFORM);
    // The stream enters the channel table only once its synthesiser and player are running.
    std::uint32_t handle = AddChannel(std::move(stream));
    SetError(BASS_OK);
    return handle;
}

} // namespace audio

using namespace audio;

std::uint32_t BASS_MIDI_StreamCreateFile(bool memory, const void* file, std::uint64_t offset,
    std::uint64_t length, std::uint32_t flags, std::uint32_t freq)
{
    std::string path;
    // Memory streams, offsets and lengths are refused here, so only whole files on disk are
    // played.
    if (const std::uint32_t error = FileStreamArguments(memory, file, offset, length, flags, path))
        return Fail(error);
    return CreateMidiFileStream(path, flags, freq);
}

std::uint32_t BASS_MIDI_FontInit(const void* file, std::uint32_t flags)
{
    std::string path = PathArgument(file, flags);
    // An openable file that is not a SoundFont is told apart from one that cannot be opened:
    // FILEOPEN here, FILEFORM below.
    if (path.empty() || !std::ifstream(path, std::ios::binary))
        return Fail(BASS_ERROR_FILEOPEN);
    if (!IsSoundFont(path))
        return Fail(BASS_ERROR_FILEFORM);
    // Font handles come from the same handle source as other handles, so they can be told apart
    // from channels.
    std::uint32_t font = NewHandle();
    std::lock_guard guard(fontsLock);
    fontPaths.emplace(font, path);
    SetError(BASS_OK);
    return font;
}

bool BASS_MIDI_FontFree(std::uint32_t font)
{
    std::lock_guard guard(fontsLock);
    if (fontPaths.erase(font) == 0)
        return FailFalse(BASS_ERROR_HANDLE);
    // Removes every copy of the handle from the defaults. Streams that already loaded the font
    // keep it.
    std::erase(defaultFonts, font);
    return Succeed();
}

// Each entry takes the whole font (preset -1, bank 0): the only use there is.
bool BASS_MIDI_StreamSetFonts(std::uint32_t handle, const BASS_MIDI_FONT* fonts, std::uint32_t count)
{
    // A count of 0 with null fonts is allowed and gives an empty font list.
    if (count > 0 && !fonts)
        return FailFalse(BASS_ERROR_ILLPARAM);
    std::vector<std::uint32_t> chosen;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The whole list is checked before anything changes, so one bad entry leaves both the
        // defaults and the stream as they were.
        if (fonts[i].preset != -1 || fonts[i].bank != 0)
            return FailFalse(BASS_ERROR_ILLPARAM);
        chosen.push_back(fonts[i].font);
    }
    // Handle 0 changes only what later streams start with; streams already playing keep their
    // fonts.
    if (handle == 0) {
        std::lock_guard guard(fontsLock);
        defaultFonts = std::move(chosen);
        return Succeed();
    }
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return false;
    auto* midi = dynamic_cast<MidiStream*>(channel.get());
    if (!midi)
        return FailFalse(BASS_ERROR_ILLTYPE);
    // Paths are resolved, and fontsLock released, before processLock is taken, so the two locks
    // are never held together.
    std::vector<std::string> paths = PathsOf(chosen);
    std::lock_guard guard(channel->processLock);
    midi->LoadFonts(paths);
    return Succeed();
}
