#pragma once
// The settings of the program, each bound to one section and key of "Larkspindle.ini". They hold
// their defaults from start until LoadSettings runs, are changed in memory by the commands and
// dialogs that own them and written by SaveSettings. User-interface thread, except where a field
// says otherwise.
#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// The settings file; set once by ResolveSettingsPath.
extern std::wstring SettingsPath;

// [Playback]
extern std::wstring DeviceName;
extern int OutputDeviceIndex; // the output device chosen at run time; -1 until one is
extern int RewindOnPauseMs;
extern bool AllowAmplify;
extern bool RememberState;
extern int RememberPosMinutes;
extern bool BringToFront;
extern bool MinimizeToTray;
extern bool LoadFolder;
extern bool RegisterFileTypes;
extern float VolumeStep; // a fraction, 0.01 .. 0.25
extern bool ShowTitleInWindow;
// Read by the audio thread.
extern std::atomic<float> PlaybackVolume; // 1.0 is 100 per cent
extern std::atomic<float> PlaybackPitch;  // semitones
extern std::atomic<float> PlaybackTempo;  // per cent
extern std::atomic<float> PlaybackRate;   // factor
extern bool Shuffle;
extern bool AutoAdvance;
extern int RepeatMode;
extern bool PlaylistFollow;
extern bool CheckForUpdates;
extern bool AllowMultipleInstances;

// [Advanced]
extern int BufferSize;
extern int UpdatePeriod;
extern int TempoAlgorithm;
extern std::atomic<bool> LegacyVolume; // read by the volume callback on the audio thread
extern bool DisableBatchDelay;
extern float EQBassFreq;
extern float EQMidFreq;
extern float EQTrebleFreq;

// [SoundTouch]
extern bool AntiAliasFilter;
extern int AAFilterLength;
extern bool QuickAlgorithm;
extern int SequenceMs;
extern int SeekWindowMs;
extern int OverlapMs;
extern bool PreventClick;
extern int SoundTouchAlgorithm;

// [Speedy]
extern bool NonlinearSpeedup;

// [Signalsmith]
extern int SignalsmithPreset;
extern int TonalityLimit;

// [Effects]
extern int CurrentReverbAlgorithm;
extern std::array<bool, 4> StreamControlEnabled; // volume, pitch, tempo, rate
extern int CurrentEffect;
extern int RateStepMode;

// [MIDI]
extern std::wstring SoundFont;
extern int MaxVoices;
extern bool SincInterp;

// [YouTube]
// The yt-dlp updater thread replaces YtdlpPath; every reader copies it under YtdlpPathLock.
extern std::mutex YtdlpPathLock;
extern std::wstring YtdlpPath;
std::wstring CopyYtdlpPath();
void ReplaceYtdlpPath(const std::wstring& path);
// The folders yt-dlp is looked for in before the PATH, in order: the data folder (where the
// updater keeps its own copy), lib/ beside the executable, the executable's folder.
std::vector<std::wstring> YtdlpFolders();
// The first executable yt-dlp in those folders, else on the PATH; empty when there is none.
std::wstring LocateYtdlp();
// The user's data-API key; kept in the secret store, never in the settings file.
extern std::wstring ApiKey;

// [Downloads]
extern std::wstring DownloadsPath;
extern bool OrganizeByFeed;

// [Recording]
extern std::wstring RecordingPath;
extern std::wstring RecordingTemplate;
extern int RecordingFormat;
extern int RecordingBitrate;

// [Speech]
extern bool AnnounceTrackChanges;
extern bool SpeakVolumeChanges;
extern bool SpeakEffectChanges;

// [Movement]
extern std::array<bool, 12> SeekUnitEnabled;
extern bool ChapterSeek;
extern int CurrentSeekUnit;

// [Video]
extern bool HardwareDecoding;
extern std::wstring VideoOutput;

// [General]
extern std::string LanguageSetting; // UTF-8

// [DSPEffects]
extern std::wstring ConvolutionIRPath;

// Sets SettingsPath: the per-user folder in an installed copy, else beside the executable.
void ResolveSettingsPath();

// From now on the user hears of what the settings store meets in the file: a file set aside as
// damaged or too large (a program notice) and a write that failed (said once a session). Called
// at start, before the file is first read.
void WatchSettingsFile();

// Reads [General] Language alone and sets the language of the texts: for a start that ends
// before the full settings are read, with a box to show. ResolveSettingsPath first.
void LoadLanguage();

// Reads the settings at start, before the main window exists. Deferred, the keyring lookup of
// ApiKey (which may wait for the Secret Service to start) runs in the background, off the path
// to the first sound, until FinishApiKeyLookup.
enum class KeyLookup { Now, Deferred };
void LoadSettings(KeyLookup lookup = KeyLookup::Now);
// Waits for a deferred keyring lookup and puts its answer in ApiKey; nothing when none is
// pending. Called before ApiKey is read or saved after a deferred load.
void FinishApiKeyLookup();

// Reads the effect switches, the effect parameters and the recent files at main window
// creation, after ResetEffectParamValues.
void LoadEffectSettings();

// Writes every key of the table; keys the program does not know survive.
void SaveSettings();
// At the end of a session whose last write of the settings file failed, says that the session's
// changes are lost, in words the end of the program does not cut off.
void SayIfSettingsUnsaved();
