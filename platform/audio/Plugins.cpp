// Plug-ins by name. Every format comes from FFmpeg (MIDI from FluidSynth), so loading a plug-in
// succeeds exactly when this build has what that plug-in would decode, whatever folder the path
// names; the list of loaded plug-ins then tells what plays.
#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <mutex>
#include <unordered_map>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/Channel.h"
#include "platform/audio/FfmpegLibrary.h"
#include "platform/audio/LastError.h"
#include "platform/audio/PathArgument.h"

namespace audio {
namespace {

std::mutex pluginsLock;
std::unordered_map<std::string, std::uint32_t> loadedPlugins; // guarded by pluginsLock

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

// -1: no such plug-in; 0: known, but this build cannot serve it; 1: available.
int PluginAvailability(const std::string& name)
{
    static const std::unordered_map<std::string, bool (*)()> plugins = {
        {"bassflac", [] { return HasAnyDecoder({AV_CODEC_ID_FLAC}); }},
        {"bassopus", [] { return HasAnyDecoder({AV_CODEC_ID_OPUS}); }},
        {"basswma", [] { return HasAnyDecoder({AV_CODEC_ID_WMAV1, AV_CODEC_ID_WMAV2, AV_CODEC_ID_WMAPRO}); }},
        {"basswv", [] { return HasAnyDecoder({AV_CODEC_ID_WAVPACK}); }},
        {"bassape", [] { return HasAnyDecoder({AV_CODEC_ID_APE}); }},
        {"bassalac", [] { return HasAnyDecoder({AV_CODEC_ID_ALAC}); }},
        // FluidSynth loads with the first MIDI file, not here at start; a MIDI file opened
        // without it fails with BASS_ERROR_CODEC.
        {"bassmidi", [] { return true; }},
        {"basscd", [] { return false; }}, // no CD reading here
        {"bassdsd", [] {
             return HasAnyDecoder({AV_CODEC_ID_DSD_LSBF, AV_CODEC_ID_DSD_MSBF, AV_CODEC_ID_DSD_LSBF_PLANAR,
                 AV_CODEC_ID_DSD_MSBF_PLANAR});
         }},
        {"basshls", HasHlsReader},
        {"bassmix", [] { return true; }},
        {"bass_aac", [] { return HasAnyDecoder({AV_CODEC_ID_AAC}); }},
    };
    auto it = plugins.find(name);
    if (it == plugins.end())
        return -1;
    return it->second() ? 1 : 0;
}

} // namespace
} // namespace audio

using namespace audio;

std::uint32_t BASS_PluginLoad(const void* file, std::uint32_t flags)
{
    std::string name = PluginName(PathArgument(file, flags));
    int availability = PluginAvailability(name);
    if (availability < 0)
        return Fail(BASS_ERROR_FILEOPEN);
    if (availability == 0)
        return Fail(BASS_ERROR_NOTAVAIL);
    std::lock_guard guard(pluginsLock);
    auto [it, added] = loadedPlugins.try_emplace(name, 0);
    if (added)
        it->second = NewHandle();
    SetError(added ? BASS_OK : BASS_ERROR_ALREADY);
    return it->second;
}
