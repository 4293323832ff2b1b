/*
 * Defines every setting declared in the header with the value the program uses until the settings
 * file is read, plus the two accessors that guard YtdlpPath. The atomics are the values the audio
 * thread reads while the interface thread changes them.
 */
#include "core/AppSettings.h"

// Every member starts with the default of its key, so the program behaves the same whether the
// settings file is missing or has not been read yet.
std::wstring SettingsPath;

std::wstring DeviceName;
int OutputDeviceIndex = -1;
int RewindOnPauseMs = 0;
bool AllowAmplify = false;
bool RememberState = false;
int RememberPosMinutes = 0;
bool BringToFront = true;
bool MinimizeToTray = true;
bool LoadFolder = false;
bool RegisterFileTypes = false;
// One volume step is 0.02, so each step moves the volume by 2 per cent.
float VolumeStep = 0.02f;
bool ShowTitleInWindow = true;
// Neutral playback: full volume, no pitch shift in semitones, no tempo change in per cent and a
// rate factor of 1.
std::atomic<float> PlaybackVolume { 1.0f };
std::atomic<float> PlaybackPitch { 0.0f };
std::atomic<float> PlaybackTempo { 0.0f };
std::atomic<float> PlaybackRate { 1.0f };
bool Shuffle = false;
bool AutoAdvance = true;
int RepeatMode = 0;
bool PlaylistFollow = true;
bool CheckForUpdates = true;
bool AllowMultipleInstances = false;

int BufferSize = 500;
int UpdatePeriod = 100;
int TempoAlgorithm = 0;
std::atomic<bool> LegacyVolume{false};
bool DisableBatchDelay = false;
float EQBassFreq = 50.0f;
float EQMidFreq = 1000.0f;
float EQTrebleFreq = 12000.0f;

bool AntiAliasFilter = true;
int AAFilterLength = 32;
bool QuickAlgorithm = false;
int SequenceMs = 82;
int SeekWindowMs = 28;
int OverlapMs = 8;
bool PreventClick = false;
int SoundTouchAlgorithm = 1;

bool NonlinearSpeedup = true;

int SignalsmithPreset = 0;
int TonalityLimit = 0;

int CurrentReverbAlgorithm = 0;
// Only the first switch, volume, starts on.
std::array<bool, 4> StreamControlEnabled { true, false, false, false };
int CurrentEffect = 0;
int RateStepMode = 0;

std::wstring SoundFont;
int MaxVoices = 128;
bool SincInterp = false;

std::mutex YtdlpPathLock;
std::wstring YtdlpPath;
std::wstring ApiKey;

std::wstring DownloadsPath;
bool OrganizeByFeed = false;

std::wstring RecordingPath;
std::wstring RecordingTemplate = L"%Y-%m-%d_%H-%M-%S";
int RecordingFormat = 0;
int RecordingBitrate = 192;

bool AnnounceTrackChanges = false;
bool SpeakVolumeChanges = true;
bool SpeakEffectChanges = true;

std::array<bool, 12> SeekUnitEnabled { false, true, false, false, false, false,
                                       false, false, false, false, false, false };
bool ChapterSeek = true;
int CurrentSeekUnit = 1;

bool HardwareDecoding = true;
std::wstring VideoOutput = L"gpu";

std::string LanguageSetting;

std::wstring ConvolutionIRPath;

std::wstring CopyYtdlpPath()
{
    // The copy is made while the lock is held and returned by value, so the caller keeps a whole
    // string even if the updater replaces it right after.
    std::lock_guard guard(YtdlpPathLock);
    return YtdlpPath;
}

void ReplaceYtdlpPath(const std::wstring& path)
{
    std::lock_guard guard(YtdlpPathLock);
    YtdlpPath = path;
}
