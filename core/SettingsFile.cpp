/*
 * Loads the program's settings from the ini file into the shared globals and saves them back,
 * section by section; many numbers are clamped, or reset to their fallbacks, as they are read.
 * LoadSettings fixes the file's path first and then reads the groups in an order where later steps
 * depend on earlier ones, such as the volume cap on AllowAmplify. LoadEffectSettings reads the
 * effects and the recent files separately. The API key is kept in the desktop keyring:
 * PendingApiKey and KeyringApiKey are shared by loading, saving and FinishApiKeyLookup, which
 * settles a deferred lookup before ApiKey is changed. File events become notices or speech, and
 * the yt-dlp program is located on each load.
 */
#include "core/AppSettings.h"

#include "core/EffectGroups.h"
#include "core/EffectParams.h"
#include "core/ProgramNotices.h"
#include "core/RecentFiles.h"
#include "core/SettingsStore.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "core/VideoMode.h"
#include "platform/system/NumberText.h"
#include "platform/system/PathLimit.h"
#include "platform/system/ProgramFolders.h"
#include "platform/system/SecretStore.h"
#include "platform/system/TextHelpers.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Joined to the folder that ResolveSettingsPath chooses.
constexpr std::wstring_view SettingsFileName = L"Larkspindle.ini";
constexpr std::wstring_view YtdlpFileName = L"yt-dlp";

// Longest texts kept, in characters. Paths are kept up to the longest the system accepts, and
// decimals are read whole: cutting either would make it name another file or number.
constexpr size_t NameMaxLength = 255;
// Limit for the API key and the recording file-name template.
constexpr size_t LongTextMaxLength = 511;
// npos used as a length limit, so nothing read with it is cut.
constexpr size_t WholeText = std::wstring::npos;
constexpr size_t VideoOutputMaxLength = 63;
constexpr size_t LanguageMaxLength = 7;

// EQ centre frequencies, in Hz: the band takes nothing below 10 Hz, and 20000 Hz is the highest
// the Options dialog accepts (the band itself stops below half the output rate).
constexpr float LowestEqFrequency = 10.0f;
// Bounds for ReadEqFrequency: a stored 5 reads as 10, and a stored 25000 reads as 20000.
constexpr float HighestEqFrequency = 20000.0f;

constexpr std::wstring_view Playback = L"Playback";
constexpr std::wstring_view Advanced = L"Advanced";
constexpr std::wstring_view SoundTouch = L"SoundTouch";
constexpr std::wstring_view Effects = L"Effects";
constexpr std::wstring_view YouTube = L"YouTube";
constexpr std::wstring_view Recording = L"Recording";
constexpr std::wstring_view Speech = L"Speech";
constexpr std::wstring_view Movement = L"Movement";
constexpr std::wstring_view DspEffects = L"DSPEffects";
constexpr std::wstring_view DspParams = L"DSPParams";

// [Movement] keys by seek unit id.
constexpr std::array<std::wstring_view, 12> SeekUnitKeys {
    L"Seek1s", L"Seek5s", L"Seek10s", L"Seek30s", L"Seek1m", L"Seek5m",
    L"Seek10m", L"Seek30m", L"Seek1h", L"Seek1t", L"Seek5t", L"Seek10t",
};

// [Effects] keys by stream control.
constexpr std::array<std::wstring_view, 4> StreamControlKeys { L"Volume", L"Pitch", L"Tempo", L"Rate" };

// [DSPEffects] keys by effect group.
constexpr std::array<std::wstring_view, EffectGroupCount> EffectGroupKeys {
    L"Reverb", L"Echo", L"EQ", L"Compressor", L"StereoWidth", L"CenterCancel", L"Convolution",
    L"SpatialAudio",
};

// Position of L"Convolution" in EffectGroupKeys, counting from 0; the two must change together.
constexpr int ConvolutionGroup = 6;

// [DSPParams] keys of the effect parameters FirstDspParam onwards, in id order.
constexpr int FirstDspParam = EffectParamId::ReverbMix;
// Indexed by id - FirstDspParam, so the names must follow EffectParamId order from ReverbMix
// onward.
constexpr std::array<std::wstring_view, EffectParamCount - FirstDspParam> DspParamKeys {
    L"ReverbMix", L"ReverbRoom", L"ReverbDamp", L"DX8ReverbTime", L"DX8ReverbHFRatio",
    L"DX8ReverbMix", L"I3DL2Room", L"I3DL2DecayTime", L"I3DL2Diffusion", L"I3DL2Density",
    L"EchoDelay", L"EchoFeedback", L"EchoMix", L"EQPreamp", L"EQBass", L"EQMid", L"EQTreble",
    L"CompThreshold", L"CompRatio", L"CompAttack", L"CompRelease", L"CompGain", L"StereoWidth",
    L"CenterCancel", L"ConvolutionMix", L"ConvolutionGain", L"SpatialBlend", L"SpatialWidth",
    L"SpatialRotation", L"SpatialMode", L"SpatialRearCenter", L"SpatialX", L"SpatialY",
    L"SpatialZ",
};

// Name of the keyring entry, used to store, look up and clear the key; the label goes with it when
// the key is stored.
constexpr std::string_view ApiKeySecretName = "ApiKey";
constexpr std::string_view ApiKeySecretLabel = "Larkspindle video-site API key";

// The key as the keyring last confirmed holding it (nothing known before the first look), so a
// save does not ask the keyring again for an unchanged key.
std::optional<std::wstring> KeyringApiKey;
// A keyring lookup of a deferred load, until FinishApiKeyLookup takes its answer.
std::future<std::string> PendingApiKey;

// Any nonzero number reads as true, so a stored 2 counts as on.
bool ReadBool(std::wstring_view section, std::wstring_view key, bool fallback)
{
    return ReadSettingInt(section, key, fallback ? 1 : 0) != 0;
}

// Out-of-range values are pulled to the nearer bound: BufferSize 50 reads as 100, and 9000 reads
// as 5000.
int ReadClamped(std::wstring_view section, std::wstring_view key, int fallback, int low, int high)
{
    return std::clamp(ReadSettingInt(section, key, fallback), low, high);
}

// A value outside low .. high becomes the fallback.
int ReadInRange(std::wstring_view section, std::wstring_view key, int fallback, int low, int high)
{
    const int value = ReadSettingInt(section, key, fallback);
    // A TempoAlgorithm of 5 reads as the fallback 0; ReadClamped would give 2.
    return value < low || value > high ? fallback : value;
}

float ReadDecimalSetting(std::wstring_view section, std::wstring_view key, std::wstring_view fallback)
{
    // The fallback is text too and passes through the same ReadDecimal, so defaults and stored
    // values are parsed alike.
    return ReadDecimal(ReadSettingText(section, key, fallback, WholeText));
}

float ReadEqFrequency(std::wstring_view key, std::wstring_view fallback)
{
    return std::clamp(ReadDecimalSetting(Advanced, key, fallback), LowestEqFrequency, HighestEqFrequency);
}

void WriteBool(std::wstring_view section, std::wstring_view key, bool value)
{
    WriteSettingInt(section, key, value ? 1 : 0);
}

void WriteFixed(std::wstring_view section, std::wstring_view key, double value, int decimals)
{
    WriteSettingText(section, key, FormatFixed(value, decimals));
}

// A fraction as the whole per cent the file keeps, rounded half up.
int WholePercent(float fraction)
{
    // The cast truncates after adding one half: 0.996 gives 100, and 0.02 gives 2.
    return static_cast<int>(fraction * 100.0f + 0.5f);
}

// The value when it names an enabled entry, else the first enabled entry, else none.
template <size_t Size>
int KeptOrFirstEnabled(int value, const std::array<bool, Size>& enabled, int none)
{
    // With enabled {off, on, off}, a value of 2 gives 1 and a value of -1 also gives 1; with all
    // off, the result is none.
    if (value >= 0 && value < static_cast<int>(Size) && enabled[value])
        return value;
    const auto first = std::find(enabled.begin(), enabled.end(), true);
    return first == enabled.end() ? none : static_cast<int>(first - enabled.begin());
}

bool IsExecutableFile(const std::wstring& path)
{
    const std::string file = WideToUtf8(path);
    struct stat info {};
    // Requires a regular file that this process may execute, so a folder, or a file without
    // execute permission, is passed over.
    return stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(file.c_str(), X_OK) == 0;
}

// Only absolute entries of PATH count: an empty or relative one would make the answer depend on
// the folder the program was started from.
std::wstring FindOnSearchPath(std::wstring_view name)
{
    const char* variable = std::getenv("PATH");
    const std::wstring entries = Utf8ToWide(variable == nullptr ? "" : variable);
    // start runs one past the last colon, so the final entry is read as well: "/usr/bin:/bin"
    // gives "/usr/bin" and then "/bin". A trailing colon adds an empty entry, which is skipped.
    for (size_t start = 0; start <= entries.size();) {
        size_t end = entries.find(L':', start);
        if (end == std::wstring::npos)
            end = entries.size();
        const std::wstring folder = entries.substr(start, end - start);
        if (!folder.empty() && folder.front() == L'/') {
            const std::wstring candidate = folder + L"/" + std::wstring(name);
            if (IsExecutableFile(candidate))
                return candidate;
        }
        // After the last entry, end equals the size, so start moves beyond it and the loop ends.
        start = end + 1;
    }
    return {};
}


// Puts ApiKey into the keyring and then takes any clear-text copy out of the file. Without a
// Secret Service the key lasts for this run only, and a clear-text copy that an older file holds
// stays where it is rather than being lost; the program itself never writes one.
void ProtectApiKey()
{
    // A deferred lookup is settled first; otherwise its answer, taken later, would overwrite the
    // ApiKey and KeyringApiKey set here.
    FinishApiKeyLookup();
    if (ApiKey.empty()) {
        // Clears the keyring unless it is already known to be empty, including when nothing is
        // known yet. Empty is recorded only when the clear worked, so a failed clear is tried
        // again at the next save.
        if (KeyringApiKey != std::wstring() && ClearSecret(ApiKeySecretName))
            KeyringApiKey = std::wstring();
        EraseSettingKey(YouTube, L"ApiKey");
        return;
    }
    if (KeyringApiKey != ApiKey) {
        // On failure KeyringApiKey stays unchanged, so the next save tries the keyring again.
        if (!StoreSecret(ApiKeySecretName, ApiKeySecretLabel, WideToUtf8(ApiKey)))
            return;
        KeyringApiKey = ApiKey;
    }
    EraseSettingKey(YouTube, L"ApiKey");
}

void TakeKeyringApiKey(const std::string& found)
{
    // Cut to the same length as a key read from the file.
    ApiKey = Utf8ToWide(found).substr(0, LongTextMaxLength);
    KeyringApiKey = ApiKey;
}

// A clear-text key found in the file is the newer one (an older copy of the program or the user
// put it there), so it wins over the keyring and replaces the keyring's copy at once.
void LoadApiKey(KeyLookup lookup)
{
    // Any earlier deferred lookup is settled before this load can start another one in its place.
    FinishApiKeyLookup();
    const std::wstring plain = ReadSettingText(YouTube, L"ApiKey", L"", LongTextMaxLength);
    if (!plain.empty()) {
        ApiKey = plain;
        // A clear-text key is moved into the keyring, and out of the file, as soon as it is read.
        ProtectApiKey();
        return;
    }
    if (lookup == KeyLookup::Deferred)
        PendingApiKey = std::async(std::launch::async, [] { return LookupSecret(ApiKeySecretName); });
    else
        TakeKeyringApiKey(LookupSecret(ApiKeySecretName));
}

void LoadPlaybackBasics()
{
    DeviceName = ReadSettingText(Playback, L"DeviceName", L"", NameMaxLength);
    // Not read from the file; reset on every load.
    OutputDeviceIndex = -1;
    // Negative values become 0.
    RewindOnPauseMs = std::max(0, ReadSettingInt(Playback, L"RewindOnPauseMs", 0));
    AllowAmplify = ReadBool(Playback, L"AllowAmplify", false);
    RememberState = ReadBool(Playback, L"RememberState", false);
    RememberPosMinutes = ReadSettingInt(Playback, L"RememberPosMinutes", 0);
    BringToFront = ReadBool(Playback, L"BringToFront", true);
    MinimizeToTray = ReadBool(Playback, L"MinimizeToTray", true);
    LoadFolder = ReadBool(Playback, L"LoadFolder", false);
    RegisterFileTypes = ReadBool(Playback, L"RegisterFileTypes", false);
    // Stored as a whole per cent: 2 reads as 0.02, 50 is capped to 0.25, and 0 is raised to 0.01.
    VolumeStep = std::clamp(ReadSettingInt(Playback, L"VolumeStep", 2) / 100.0f, 0.01f, 0.25f);
    ShowTitleInWindow = ReadBool(Playback, L"ShowTitleInWindow", true);
    // AllowAmplify was read above and sets the cap here: a stored Volume of 250 gives 2.5 with
    // amplifying allowed and 1.0 without.
    const float volumeLimit = AllowAmplify ? 4.0f : 1.0f;
    PlaybackVolume = std::clamp(ReadSettingInt(Playback, L"Volume", 100) / 100.0f, 0.0f, volumeLimit);
    PlaybackPitch = std::clamp(ReadDecimalSetting(Playback, L"Pitch", L"0"), -12.0f, 12.0f);
    PlaybackTempo = std::clamp(ReadDecimalSetting(Playback, L"Tempo", L"0"), -75.0f, 200.0f);
    PlaybackRate = std::clamp(ReadDecimalSetting(Playback, L"Rate", L"1.0"), 0.25f, 4.0f);
}

void LoadEngines()
{
    BufferSize = ReadClamped(Advanced, L"BufferSize", 500, 100, 5000);
    UpdatePeriod = ReadClamped(Advanced, L"UpdatePeriod", 100, 5, 500);
    // An out-of-range TempoAlgorithm resets to 0, while Algorithm below is clamped, so a 5 there
    // reads as 2.
    TempoAlgorithm = ReadInRange(Advanced, L"TempoAlgorithm", 0, 0, 2);
    LegacyVolume = ReadBool(Advanced, L"LegacyVolume", false);
    DisableBatchDelay = ReadBool(Advanced, L"DisableBatchDelay", false);
    AntiAliasFilter = ReadBool(SoundTouch, L"AntiAliasFilter", true);
    AAFilterLength = ReadClamped(SoundTouch, L"AAFilterLength", 32, 8, 128);
    QuickAlgorithm = ReadBool(SoundTouch, L"QuickAlgorithm", false);
    SequenceMs = ReadClamped(SoundTouch, L"SequenceMs", 82, 0, 200);
    SeekWindowMs = ReadClamped(SoundTouch, L"SeekWindowMs", 28, 0, 100);
    OverlapMs = ReadClamped(SoundTouch, L"OverlapMs", 8, 0, 50);
    PreventClick = ReadBool(SoundTouch, L"PreventClick", false);
    SoundTouchAlgorithm = ReadClamped(SoundTouch, L"Algorithm", 1, 0, 2);
    NonlinearSpeedup = ReadBool(L"Speedy", L"NonlinearSpeedup", true);
    SignalsmithPreset = ReadClamped(L"Signalsmith", L"Preset", 0, 0, 1);
    TonalityLimit = ReadClamped(L"Signalsmith", L"TonalityLimit", 0, 0, 20000);
    CurrentReverbAlgorithm = ReadClamped(Effects, L"ReverbAlgorithm", 0, 0, 3);
    SoundFont = ReadSettingText(L"MIDI", L"SoundFont", L"", MaxPathLength);
    MaxVoices = ReadClamped(L"MIDI", L"MaxVoices", 128, 1, 1000);
    SincInterp = ReadBool(L"MIDI", L"SincInterp", false);
    // The fallbacks are texts for ReadDecimal; a stored frequency is clamped to 10 .. 20000.
    EQBassFreq = ReadEqFrequency(L"EQBassFreq", L"50");
    EQMidFreq = ReadEqFrequency(L"EQMidFreq", L"1000");
    EQTrebleFreq = ReadEqFrequency(L"EQTrebleFreq", L"12000");
}

void LoadFilesAndSpeech()
{
    DownloadsPath = ReadSettingText(L"Downloads", L"Path", L"", MaxPathLength);
    OrganizeByFeed = ReadBool(L"Downloads", L"OrganizeByFeed", false);
    RecordingPath = ReadSettingText(Recording, L"Path", L"", MaxPathLength);
    RecordingTemplate = ReadSettingText(Recording, L"Template", L"%Y-%m-%d_%H-%M-%S", LongTextMaxLength);
    RecordingFormat = ReadClamped(Recording, L"Format", 0, 0, 3);
    // The bitrate is taken as stored, with no range applied.
    RecordingBitrate = ReadSettingInt(Recording, L"Bitrate", 192);
    AnnounceTrackChanges = ReadBool(Speech, L"TrackChange", false);
    SpeakVolumeChanges = ReadBool(Speech, L"Volume", true);
    SpeakEffectChanges = ReadBool(Speech, L"Effect", true);
}

void LoadPlaybackBehaviour()
{
    Shuffle = ReadBool(Playback, L"Shuffle", false);
    AutoAdvance = ReadBool(Playback, L"AutoAdvance", true);
    RepeatMode = ReadInRange(Playback, L"RepeatMode", 0, 0, 2);
    PlaylistFollow = ReadBool(Playback, L"PlaylistFollow", true);
    CheckForUpdates = ReadBool(Playback, L"CheckForUpdates", true);
    AllowMultipleInstances = ReadBool(Playback, L"AllowMultipleInstances", false);
}

void LoadMovementAndControls()
{
    for (size_t unit = 0; unit < SeekUnitKeys.size(); ++unit)
        SeekUnitEnabled[unit] = ReadBool(Movement, SeekUnitKeys[unit], unit == 1);
    ChapterSeek = ReadBool(Movement, L"ChapterSeek", true);
    // Read after the switches, because the kept unit must be an enabled one.
    CurrentSeekUnit = KeptOrFirstEnabled(ReadSettingInt(Movement, L"CurrentSeek", 1), SeekUnitEnabled, 1);
    for (size_t control = 0; control < StreamControlKeys.size(); ++control)
        StreamControlEnabled[control] = ReadBool(Effects, StreamControlKeys[control], control == 0);
    CurrentEffect = KeptOrFirstEnabled(ReadSettingInt(Effects, L"CurrentEffect", 0), StreamControlEnabled, 0);
    RateStepMode = ReadInRange(Effects, L"RateStepMode", 0, 0, 1);
    HardwareDecoding = ReadBool(L"Video", L"HardwareDecoding", true);
    VideoOutput = ReadSettingText(L"Video", L"VideoOutput", L"gpu", VideoOutputMaxLength);
    // Passed to SetVideoMode rather than stored in a global.
    SetVideoMode(ReadBool(YouTube, L"VideoMode", false));
}

void SavePlaybackBasics()
{
    WriteSettingText(Playback, L"DeviceName", DeviceName);
    WriteSettingInt(Playback, L"RewindOnPauseMs", RewindOnPauseMs);
    WriteBool(Playback, L"AllowAmplify", AllowAmplify);
    WriteBool(Playback, L"RememberState", RememberState);
    WriteSettingInt(Playback, L"RememberPosMinutes", RememberPosMinutes);
    WriteBool(Playback, L"BringToFront", BringToFront);
    WriteBool(Playback, L"MinimizeToTray", MinimizeToTray);
    WriteBool(Playback, L"LoadFolder", LoadFolder);
    WriteBool(Playback, L"RegisterFileTypes", RegisterFileTypes);
    // Written as the whole per cent that the load divides by 100; WholePercent does the rounding.
    WriteSettingInt(Playback, L"VolumeStep", WholePercent(VolumeStep));
    WriteBool(Playback, L"ShowTitleInWindow", ShowTitleInWindow);
    WriteSettingInt(Playback, L"Volume", WholePercent(PlaybackVolume));
    WriteFixed(Playback, L"Pitch", PlaybackPitch, 1);
    WriteFixed(Playback, L"Tempo", PlaybackTempo, 1);
    // Rate keeps two decimals; pitch and tempo keep one.
    WriteFixed(Playback, L"Rate", PlaybackRate, 2);
}

void SaveEngines()
{
    WriteSettingInt(Advanced, L"BufferSize", BufferSize);
    WriteSettingInt(Advanced, L"UpdatePeriod", UpdatePeriod);
    WriteSettingInt(Advanced, L"TempoAlgorithm", TempoAlgorithm);
    WriteBool(Advanced, L"LegacyVolume", LegacyVolume);
    WriteBool(Advanced, L"DisableBatchDelay", DisableBatchDelay);
    WriteBool(SoundTouch, L"AntiAliasFilter", AntiAliasFilter);
    WriteSettingInt(SoundTouch, L"AAFilterLength", AAFilterLength);
    WriteBool(SoundTouch, L"QuickAlgorithm", QuickAlgorithm);
    WriteSettingInt(SoundTouch, L"SequenceMs", SequenceMs);
    WriteSettingInt(SoundTouch, L"SeekWindowMs", SeekWindowMs);
    WriteSettingInt(SoundTouch, L"OverlapMs", OverlapMs);
    WriteBool(SoundTouch, L"PreventClick", PreventClick);
    WriteSettingInt(SoundTouch, L"Algorithm", SoundTouchAlgorithm);
    WriteBool(L"Speedy", L"NonlinearSpeedup", NonlinearSpeedup);
    WriteSettingInt(L"Signalsmith", L"Preset", SignalsmithPreset);
    WriteSettingInt(L"Signalsmith", L"TonalityLimit", TonalityLimit);
    WriteSettingInt(Effects, L"ReverbAlgorithm", CurrentReverbAlgorithm);
    WriteSettingText(L"MIDI", L"SoundFont", SoundFont);
    WriteSettingInt(L"MIDI", L"MaxVoices", MaxVoices);
    WriteBool(L"MIDI", L"SincInterp", SincInterp);
    WriteFixed(Advanced, L"EQBassFreq", EQBassFreq, 1);
    WriteFixed(Advanced, L"EQMidFreq", EQMidFreq, 1);
    WriteFixed(Advanced, L"EQTrebleFreq", EQTrebleFreq, 1);
}

void SaveFilesAndSpeech()
{
    WriteSettingText(YouTube, L"YtdlpPath", CopyYtdlpPath());
    // Keyring work happens inside the save and also erases any clear-text ApiKey from the file.
    ProtectApiKey();
    WriteSettingText(L"Downloads", L"Path", DownloadsPath);
    WriteBool(L"Downloads", L"OrganizeByFeed", OrganizeByFeed);
    WriteSettingText(Recording, L"Path", RecordingPath);
    WriteSettingText(Recording, L"Template", RecordingTemplate);
    WriteSettingInt(Recording, L"Format", RecordingFormat);
    WriteSettingInt(Recording, L"Bitrate", RecordingBitrate);
    WriteBool(Speech, L"TrackChange", AnnounceTrackChanges);
    WriteBool(Speech, L"Volume", SpeakVolumeChanges);
    WriteBool(Speech, L"Effect", SpeakEffectChanges);
}

void SavePlaybackBehaviourAndMovement()
{
    WriteBool(Playback, L"Shuffle", Shuffle);
    WriteBool(Playback, L"AutoAdvance", AutoAdvance);
    WriteSettingInt(Playback, L"RepeatMode", RepeatMode);
    WriteBool(Playback, L"PlaylistFollow", PlaylistFollow);
    WriteBool(Playback, L"CheckForUpdates", CheckForUpdates);
    WriteBool(Playback, L"AllowMultipleInstances", AllowMultipleInstances);
    for (size_t unit = 0; unit < SeekUnitKeys.size(); ++unit)
        WriteBool(Movement, SeekUnitKeys[unit], SeekUnitEnabled[unit]);
    WriteBool(Movement, L"ChapterSeek", ChapterSeek);
    WriteSettingInt(Movement, L"CurrentSeek", CurrentSeekUnit);
    for (size_t control = 0; control < StreamControlKeys.size(); ++control)
        WriteBool(Effects, StreamControlKeys[control], StreamControlEnabled[control]);
    WriteSettingInt(Effects, L"CurrentEffect", CurrentEffect);
    WriteSettingInt(Effects, L"RateStepMode", RateStepMode);
}

// Once a session, and only once it can be heard: a failure met before the window spoke nothing.
void SayWriteFailureOnce()
{
    // SpeechQueueRunning is checked before the exchange, so a failure met while speech is down
    // does not use up the single message.
    static std::atomic<bool> said{false};
    if (!SpeechQueueRunning() || said.exchange(true))
        return;
    SpeakWide(Translate("The settings could not be saved. Check that the folder of Larkspindle.ini can be written "
                        "and that the disk is not full."),
        false);
}

void SaveEffectState()
{
    for (int group = 0; group < EffectGroupCount; ++group) {
        WriteBool(DspEffects, EffectGroupKeys[group], IsEffectGroupEnabled(group));
        // The impulse-response file is kept between the Convolution and SpatialAudio switches.
        if (group == ConvolutionGroup)
            WriteSettingText(DspEffects, L"ConvolutionIR", ConvolutionIRPath);
    }
    for (int id = FirstDspParam; id < EffectParamCount; ++id) {
        // DX8ReverbHFRatio keeps three decimals; every other parameter keeps two.
        const int decimals = id == EffectParamId::DX8ReverbHFRatio ? 3 : 2;
        WriteFixed(DspParams, DspParamKeys[id - FirstDspParam], GetEffectParamValue(id), decimals);
    }
}

} // namespace

void LoadLanguage()
{
    const std::wstring stored = ReadSettingText(L"General", L"Language", L"", LanguageMaxLength);
    // An empty stored language means the system default.
    LanguageSetting = stored.empty() ? DefaultLanguage() : WideToUtf8(stored);
    SetLanguage(LanguageSetting.c_str());
}

void ResolveSettingsPath()
{
    // Chosen once: every writer of the file must agree on it for the whole run, even when the
    // marker file appears or goes while the program runs.
    if (!SettingsPath.empty())
        return;
    // An installed copy keeps its settings in the roaming data folder. When that folder is
    // unknown, or IsInstalledCopy says no, the file sits beside the program.
    if (IsInstalledCopy()) {
        const std::wstring folder = RoamingDataFolder();
        if (!folder.empty()) {
            SettingsPath = folder + L"/" + std::wstring(SettingsFileName);
            return;
        }
    }
    SettingsPath = ProgramDirectory() + L"/" + std::wstring(SettingsFileName);
}

void FinishApiKeyLookup()
{
    // valid() turns false once get() has taken the answer, so later calls do nothing; get() waits
    // for a lookup that is still running.
    if (PendingApiKey.valid())
        TakeKeyringApiKey(PendingApiKey.get());
}

void LoadSettings(KeyLookup lookup)
{
    // SettingsPath is settled before anything is read.
    ResolveSettingsPath();
    LoadPlaybackBasics();
    LoadEngines();
    // The yt-dlp path is searched for on each load rather than read back from the file.
    ReplaceYtdlpPath(LocateYtdlp());
    LoadApiKey(lookup);
    LoadFilesAndSpeech();
    LoadPlaybackBehaviour();
    LoadMovementAndControls();
    LoadLanguage();
}

void LoadEffectSettings()
{
    // Every group is off when the file does not say otherwise.
    for (int group = 0; group < EffectGroupCount; ++group)
        StoreEffectGroupSwitch(group, ReadBool(DspEffects, EffectGroupKeys[group], false));
    ConvolutionIRPath = ReadSettingText(DspEffects, L"ConvolutionIR", L"", MaxPathLength);
    for (int id = FirstDspParam; id < EffectParamCount; ++id) {
        const std::wstring text = ReadSettingText(DspParams, DspParamKeys[id - FirstDspParam], L"",
                                                  WholeText);
        // A missing parameter takes its table default; a present one is parsed whole and stored as
        // read, with no clamping here.
        StoreEffectParam(id, text.empty() ? FindEffectParamInfo(id)->defaultValue : ReadDecimal(text));
    }
    // The recent files load here, with the effects, not in LoadSettings.
    ReadRecentFiles();
}

void SaveSettings()
{
    // One batch object spans every save step below, the recent files included.
    SettingsWriteBatch batch;
    SavePlaybackBasics();
    SaveEngines();
    SaveFilesAndSpeech();
    SavePlaybackBehaviourAndMovement();
    SaveEffectState();
    WriteRecentFiles();
    // The video switches are written here, although LoadMovementAndControls reads them.
    WriteBool(L"Video", L"HardwareDecoding", HardwareDecoding);
    WriteSettingText(L"Video", L"VideoOutput", VideoOutput);
    WriteBool(YouTube, L"VideoMode", GetVideoMode());
    WriteSettingText(L"General", L"Language", Utf8ToWide(LanguageSetting));
}

void WatchSettingsFile()
{
    // Each file event becomes either a notice shown once the window can show it, or, for a failed
    // write, one spoken message.
    SetSettingsFileObserver([](SettingsFileEvent event, const std::string& keptPath) {
        // Only the file name of the set-aside copy is shown, not its folder.
        const std::wstring kept = GetFileNamePart(Utf8ToWide(keptPath));
        switch (event) {
        case SettingsFileEvent::SetAsideDamaged:
            AddProgramNotice("The settings file could not be read. It was kept as %s, and Larkspindle starts with "
                             "its default settings.",
                kept);
            return;
        case SettingsFileEvent::SetAsideTooLarge:
            AddProgramNotice("The settings file is too large to be a settings file. It was kept as %s, and "
                             "Larkspindle starts with its default settings.",
                kept);
            return;
        case SettingsFileEvent::KeptUnread:
            // This message has no %s, so no value is passed.
            AddProgramNotice("The settings file could not be read, and Larkspindle starts with its default "
                             "settings. The file is left as it is, so changes to the settings are not saved.");
            return;
        case SettingsFileEvent::WriteFailed: SayWriteFailureOnce(); return;
        }
    });
}

void SayIfSettingsUnsaved()
{
    // Speaks only when the store reports that its last write failed.
    if (LastSettingsWriteFailed())
        SpeakLastWords(Translate("The settings could not be saved, so the changes of this session are lost. Check "
                                 "that the folder of Larkspindle.ini can be written and that the disk is not full."));
}

// The managed copy first, then the ones shipped beside the program, then the system's.
std::vector<std::wstring> YtdlpFolders()
{
    std::vector<std::wstring> folders;
    // The local data folder is listed only when it is known.
    if (const std::wstring localFolder = LocalDataFolder(); !localFolder.empty())
        folders.push_back(localFolder);
    folders.push_back(ProgramDirectory() + L"/lib");
    folders.push_back(ProgramDirectory());
    return folders;
}

std::wstring LocateYtdlp()
{
    for (const std::wstring& folder : YtdlpFolders()) {
        const std::wstring candidate = folder + L"/" + std::wstring(YtdlpFileName);
        if (IsExecutableFile(candidate))
            return candidate;
    }
    // Falls back to PATH; the result is empty when no executable yt-dlp is found.
    return FindOnSearchPath(YtdlpFileName);
}
