#include "playback/AudioEngine.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/AppSettings.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "core/WindowPort.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/system/ProgramFolders.h"
#include "platform/system/SystemSoundFont.h"
#include "platform/system/TextHelpers.h"
#include "playback/MediaOpen.h"
#include "playback/TempoProcessor.h"

std::uint32_t SoundFontHandle = 0;

namespace {

// The plug-ins in load order, under their Linux file names. The audio library serves each from
// this build's decoders, so the lists below say what plays.
constexpr std::array<const wchar_t*, 12> PluginNames = {
    L"libbassflac.so", L"libbassopus.so", L"libbasswma.so", L"libbasswv.so", L"libbassape.so",
    L"libbassalac.so", L"libbassmidi.so", L"libbasscd.so", L"libbassdsd.so", L"libbasshls.so",
    L"libbassmix.so", L"libbass_aac.so"};

constexpr const char* NetAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36";
constexpr std::uint32_t NetTimeoutMs = 30000;
constexpr std::uint32_t NetBufferMs = 10000;
constexpr std::uint32_t NetPrebufPercent = 50;

// Filled at set-up, kept until the next set-up; the handles are those of LoadedPlugins, in order.
std::vector<std::wstring> LoadedPlugins;
std::vector<std::wstring> FailedPlugins;
std::vector<std::uint32_t> LoadedPluginHandles;

void LoadBassPlugins()
{
    LoadedPlugins.clear();
    FailedPlugins.clear();
    LoadedPluginHandles.clear();
    const std::wstring folder = ProgramDirectory() + L"/";
    for (const wchar_t* name : PluginNames) {
        std::uint32_t handle = BASS_PluginLoad((folder + L"lib/" + name).c_str(), BASS_UNICODE);
        if (handle == 0)
            handle = BASS_PluginLoad((folder + name).c_str(), BASS_UNICODE);
        (handle != 0 ? LoadedPlugins : FailedPlugins).push_back(name);
        if (handle != 0)
            LoadedPluginHandles.push_back(handle);
    }
}

// Falls back to the default device when the chosen one cannot be opened. A saved name that no
// enabled device has any more is forgotten too, so the next save drops the missing device.
bool OpenOutputDevice(int device)
{
    if (BASS_Init(device, OutputSampleRate, 0, nullptr, nullptr)) {
        if (device == -1)
            DeviceName.clear();
        return true;
    }
    if (device == -1 || !BASS_Init(-1, OutputSampleRate, 0, nullptr, nullptr))
        return false;
    OutputDeviceIndex = -1;
    DeviceName.clear();
    return true;
}

// The file of [MIDI] SoundFont, or the system's own when none is chosen.
std::wstring WantedSoundFont()
{
    return SoundFont.empty() ? FindSystemSoundFont() : SoundFont;
}

// The path SoundFontHandle was asked for, loaded or not. User-interface thread.
std::wstring LoadedSoundFontPath;

void LoadSoundFont(const std::wstring& path)
{
    if (SoundFontHandle != 0) {
        BASS_MIDI_FontFree(SoundFontHandle);
        SoundFontHandle = 0;
    }
    LoadedSoundFontPath = path;
    if (path.empty())
        return;
    SoundFontHandle = BASS_MIDI_FontInit(path.c_str(), BASS_UNICODE);
    if (SoundFontHandle != 0) {
        const BASS_MIDI_FONT font{SoundFontHandle, -1, 0};
        BASS_MIDI_StreamSetFonts(0, &font, 1);
    }
}

void SetNetworkOptions()
{
    BASS_SetConfigPtr(BASS_CONFIG_NET_AGENT, NetAgent);
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, NetTimeoutMs);
    BASS_SetConfig(BASS_CONFIG_NET_BUFFER, NetBufferMs);
    BASS_SetConfig(BASS_CONFIG_NET_PREBUF, NetPrebufPercent);
}

// Each format once, in the order met, in the user's language.
void AddFormatNames(const BASS_PLUGININFO* info, std::vector<std::wstring>& names)
{
    for (std::uint32_t i = 0; info != nullptr && i < info->formatc; ++i) {
        std::wstring name = Translate(info->formats[i].name);
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
}

std::wstring JoinNames(const std::vector<std::wstring>& names)
{
    if (names.empty())
        return Translate("(none)");
    std::wstring text;
    for (const std::wstring& name : names)
        text += (text.empty() ? L"" : L", ") + name;
    return text;
}

} // namespace

bool InitAudioEngine()
{
    BASS_SetConfig(BASS_CONFIG_BUFFER, static_cast<std::uint32_t>(BufferSize));
    BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, static_cast<std::uint32_t>(UpdatePeriod));
    BASS_SetConfig(BASS_CONFIG_CURVE_VOL, 1);
    OutputDeviceIndex = FindDeviceByName(DeviceName);
    if (!OpenOutputDevice(OutputDeviceIndex)) {
        ShowProgramMessageBox(Translate("Failed to initialize SDL audio output."), MessageBoxIcon::Error);
        return false;
    }
    // The tempo stream and the effects of the audio library's add-on are part of the layer
    // itself, so nothing more is loaded for them here.
    LoadBassPlugins();
    BASS_SetConfig(BASS_CONFIG_MIDI_VOICES, static_cast<std::uint32_t>(MaxVoices));
    LoadSoundFont(WantedSoundFont());
    SetNetworkOptions();
    return true;
}

bool RefreshSoundFont()
{
    const std::wstring wanted = WantedSoundFont();
    if (wanted != LoadedSoundFontPath)
        LoadSoundFont(wanted);
    return SoundFontHandle != 0;
}

void ShutdownAudioEngine()
{
    EndUrlOpens();
    CloseAudioStreams();
    DestroyTempoProcessor();
    BitrateAtOpen = 0;
    BASS_Free();
}

int FindDeviceByName(const std::wstring& name)
{
    if (name.empty())
        return -1;
    BASS_DEVICEINFO info{};
    for (std::uint32_t device = 1; BASS_GetDeviceInfo(device, &info); ++device) {
        if ((info.flags & BASS_DEVICE_ENABLED) && Utf8ToWide(info.name ? info.name : "") == name)
            return static_cast<int>(device);
    }
    return -1;
}

std::wstring GetDeviceName(int device)
{
    BASS_DEVICEINFO info{};
    if (device <= 0 || !BASS_GetDeviceInfo(static_cast<std::uint32_t>(device), &info) || !info.name)
        return {};
    return Utf8ToWide(info.name);
}

std::wstring DeviceDisplayName(int device, const std::wstring& name)
{
    return device == 1 ? Translate("Default") : name;
}

std::wstring DescribeLoadedPlugins()
{
    std::vector<std::wstring> formats;
    AddFormatNames(BASS_GetCoreFormats(), formats);
    for (std::uint32_t handle : LoadedPluginHandles)
        AddFormatNames(BASS_PluginGetInfo(handle), formats);
    return Translate("Formats this build plays:") + L" " + JoinNames(formats);
}

void SpeakSoundLost()
{
    Speak(TranslateUtf8("Sound lost: playback goes on when the sound device is back"), true);
}

void OnDeviceFailSync(std::uint32_t, std::uint32_t, std::uint32_t, void*)
{
    SpeakSoundLost();
}
