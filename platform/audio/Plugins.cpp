// Plug-ins by name. Every format comes from FFmpeg (MIDI from FluidSynth), so loading a plug-in
// succeeds exactly when this build has what that plug-in would decode, whatever folder the path
// names, and its info lists the formats that decode here.
#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/Channel.h"
#include "platform/audio/FfmpegLibrary.h"
#include "platform/audio/FluidSynthLibrary.h"
#include "platform/audio/LastError.h"
#include "platform/audio/PathArgument.h"

namespace audio {
namespace {

// "C:\x\lib\bassflac.dll" or "/x/libbassflac.so" give "bassflac".
std::string PluginName(const std::string& path)
{
    std::size_t slash = path.find_last_of("/\\");
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    name = name.substr(0, name.find('.'));
    std::transform(name.begin(), name.end(), name.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name.rfind("libbass", 0) == 0)
        name.erase(0, 3);
    return name;
}

// Without FFmpeg there are none.
bool HasAnyDecoder(std::initializer_list<AVCodecID> codecs)
{
    const FfmpegApi* av = Ffmpeg();
    return av &&
        std::any_of(codecs.begin(), codecs.end(), [av](AVCodecID id) { return av->codecFindDecoder(id) != nullptr; });
}

bool HasHlsReader()
{
    const FfmpegApi* av = Ffmpeg();
    return av && av->findInputFormat("hls") != nullptr;
}

struct FormatKind {
    BASS_PLUGINFORM form;
    bool (*decodes)();
};

struct PluginKind {
    // Whether BASS_PluginLoad succeeds; by default when any of its formats decodes.
    bool (*loads)();
    std::vector<FormatKind> formats;
};

bool AlwaysLoads()
{
    return true;
}

bool NeverLoads()
{
    return false;
}

const std::unordered_map<std::string, PluginKind>& PluginKinds()
{
    static const std::unordered_map<std::string, PluginKind> plugins = {
        {"bassflac", {nullptr, {{{"FLAC", "*.flac;*.oga"}, [] { return HasAnyDecoder({AV_CODEC_ID_FLAC}); }}}}},
        {"bassopus", {nullptr, {{{"Opus", "*.opus"}, [] { return HasAnyDecoder({AV_CODEC_ID_OPUS}); }}}}},
        {"basswma", {nullptr, {{{"Windows Media Audio", "*.wma;*.asf"}, [] {
             return HasAnyDecoder({AV_CODEC_ID_WMAV1, AV_CODEC_ID_WMAV2, AV_CODEC_ID_WMAPRO});
         }}}}},
        {"basswv", {nullptr, {{{"WavPack", "*.wv"}, [] { return HasAnyDecoder({AV_CODEC_ID_WAVPACK}); }}}}},
        {"bassape", {nullptr, {{{"Monkey's Audio", "*.ape"}, [] { return HasAnyDecoder({AV_CODEC_ID_APE}); }}}}},
        {"bassalac", {nullptr, {{{"Apple Lossless", "*.m4a;*.mp4"}, [] { return HasAnyDecoder({AV_CODEC_ID_ALAC}); }}}}},
        // FluidSynth loads with the first MIDI file, not with the plug-in at start; a MIDI file
        // opened without it fails with BASS_ERROR_CODEC, and the plug-in's formats say so.
        {"bassmidi", {AlwaysLoads, {{{"MIDI", "*.mid;*.midi;*.rmi;*.kar"}, [] { return FluidSynth() != nullptr; }}}}},
        {"basscd", {NeverLoads, {}}}, // no CD reading here
        {"bassdsd", {nullptr, {{{"DSD", "*.dsf;*.dff"}, [] {
             return HasAnyDecoder({AV_CODEC_ID_DSD_LSBF, AV_CODEC_ID_DSD_MSBF, AV_CODEC_ID_DSD_LSBF_PLANAR,
                 AV_CODEC_ID_DSD_MSBF_PLANAR});
         }}}}},
        {"basshls", {nullptr, {{{"HLS streams", "*.m3u8"}, HasHlsReader}}}},
        {"bassmix", {AlwaysLoads, {}}}, // mixes streams, decodes no format of its own
        {"bass_aac", {nullptr, {{{"AAC", "*.aac;*.adts"}, [] { return HasAnyDecoder({AV_CODEC_ID_AAC}); }},
                          {{"MP4 audio", "*.m4a;*.m4b;*.mp4"}, [] { return HasAnyDecoder({AV_CODEC_ID_AAC}); }}}}},
    };
    return plugins;
}

// What the library decodes by itself, plug-ins aside.
const std::vector<FormatKind>& CoreFormatKinds()
{
    static const std::vector<FormatKind> formats = {
        {{"MP3", "*.mp3"}, [] { return HasAnyDecoder({AV_CODEC_ID_MP3}); }},
        {{"MP2", "*.mp2"}, [] { return HasAnyDecoder({AV_CODEC_ID_MP2}); }},
        {{"MP1", "*.mp1"}, [] { return HasAnyDecoder({AV_CODEC_ID_MP1}); }},
        {{"Ogg Vorbis", "*.ogg"}, [] { return HasAnyDecoder({AV_CODEC_ID_VORBIS}); }},
        {{"WAV", "*.wav"}, [] { return HasAnyDecoder({AV_CODEC_ID_PCM_S16LE}); }},
        {{"AIFF", "*.aif;*.aiff"}, [] { return HasAnyDecoder({AV_CODEC_ID_PCM_S16BE}); }},
    };
    return formats;
}

bool PluginLoads(const PluginKind& kind)
{
    if (kind.loads)
        return kind.loads();
    return std::any_of(kind.formats.begin(), kind.formats.end(), [](const FormatKind& f) { return f.decodes(); });
}

// The formats of the list this build decodes, kept for the run with the record that points at them.
struct DecodedFormats {
    std::vector<BASS_PLUGINFORM> forms;
    BASS_PLUGININFO info{};
};

std::unique_ptr<DecodedFormats> DecodedOf(const std::vector<FormatKind>& kinds)
{
    auto decoded = std::make_unique<DecodedFormats>();
    for (const FormatKind& kind : kinds) {
        if (kind.decodes())
            decoded->forms.push_back(kind.form);
    }
    decoded->info = {static_cast<std::uint32_t>(decoded->forms.size()), decoded->forms.data()};
    return decoded;
}

struct LoadedPlugin {
    std::uint32_t handle = 0;
    std::unique_ptr<DecodedFormats> formats; // made at the first BASS_PluginGetInfo
};

std::mutex pluginsLock;
std::unordered_map<std::string, LoadedPlugin> loadedPlugins; // guarded by pluginsLock

} // namespace
} // namespace audio

using namespace audio;

std::uint32_t BASS_PluginLoad(const void* file, std::uint32_t flags)
{
    std::string name = PluginName(PathArgument(file, flags));
    auto kind = PluginKinds().find(name);
    if (kind == PluginKinds().end())
        return Fail(BASS_ERROR_FILEOPEN);
    if (!PluginLoads(kind->second))
        return Fail(BASS_ERROR_NOTAVAIL);
    std::lock_guard guard(pluginsLock);
    auto [it, added] = loadedPlugins.try_emplace(name);
    if (added)
        it->second.handle = NewHandle();
    SetError(added ? BASS_OK : BASS_ERROR_ALREADY);
    return it->second.handle;
}

const BASS_PLUGININFO* BASS_PluginGetInfo(std::uint32_t handle)
{
    std::lock_guard guard(pluginsLock);
    for (auto& [name, plugin] : loadedPlugins) {
        if (plugin.handle != handle)
            continue;
        if (!plugin.formats)
            plugin.formats = DecodedOf(PluginKinds().at(name).formats);
        SetError(BASS_OK);
        return &plugin.formats->info;
    }
    SetError(BASS_ERROR_HANDLE);
    return nullptr;
}

const BASS_PLUGININFO* BASS_GetCoreFormats()
{
    static const std::unique_ptr<DecodedFormats> core = DecodedOf(CoreFormatKinds());
    SetError(BASS_OK);
    return &core->info;
}
