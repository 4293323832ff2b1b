#pragma once
// The audio library the program calls by name: devices, decode streams from files and URLs, user
// streams, tempo streams, MIDI streams, DSP and effect chains, syncs and tags. Written here over
// FFmpeg, SDL2, libsamplerate, SoundTouch, FluidSynth and TagLib.
//
// Handles are 32-bit, never 0 for a live object and never reused within a run. Every call sets
// the calling thread's last error (BASS_ErrorGetCode), BASS_OK on success. Paths and texts flagged
// BASS_UNICODE are `const wchar_t*`; without the flag they are UTF-8 `const char*`.
//
// Threads: one update thread per initialised device fills the buffers of playing channels; stream
// procedures, decoding, DSP callbacks and effects run there (or in the thread that calls
// BASS_ChannelGetData on a decode channel). END syncs run on the update thread, META syncs on the
// stream's network thread. Callbacks must not wait on the user-interface thread.
//
// END of a playing channel fires when no more than half a second of it is left to hear, so that
// the next item can be started in time: the channel plays on to its last sample (and reads as
// playing until then), what is left still plays when it is stopped or freed meanwhile, and a
// channel started during that rest follows it without a gap.
#include <cstdint>

// Error codes (BASS_ErrorGetCode).
inline constexpr int BASS_OK = 0;
inline constexpr int BASS_ERROR_MEM = 1;
inline constexpr int BASS_ERROR_FILEOPEN = 2;
inline constexpr int BASS_ERROR_HANDLE = 5;
inline constexpr int BASS_ERROR_FORMAT = 6;
inline constexpr int BASS_ERROR_POSITION = 7;
inline constexpr int BASS_ERROR_INIT = 8;
inline constexpr int BASS_ERROR_SSL = 10;
inline constexpr int BASS_ERROR_ALREADY = 14;
inline constexpr int BASS_ERROR_ILLTYPE = 19;
inline constexpr int BASS_ERROR_ILLPARAM = 20;
inline constexpr int BASS_ERROR_NO3D = 21;
inline constexpr int BASS_ERROR_DEVICE = 23;
inline constexpr int BASS_ERROR_NOPLAY = 24;
inline constexpr int BASS_ERROR_NONET = 32;
inline constexpr int BASS_ERROR_NOTAVAIL = 37;
inline constexpr int BASS_ERROR_DECODE = 38;
inline constexpr int BASS_ERROR_TIMEOUT = 40;
inline constexpr int BASS_ERROR_FILEFORM = 41;
inline constexpr int BASS_ERROR_CODEC = 44;
inline constexpr int BASS_ERROR_ENDED = 45;
inline constexpr int BASS_ERROR_UNKNOWN = -1;

// Configuration options (BASS_SetConfig, BASS_SetConfigPtr).
inline constexpr std::uint32_t BASS_CONFIG_BUFFER = 0;       // playback buffer, ms
inline constexpr std::uint32_t BASS_CONFIG_UPDATEPERIOD = 1; // update thread period, ms
inline constexpr std::uint32_t BASS_CONFIG_CURVE_VOL = 7;    // 1: volume attributes on a log curve
inline constexpr std::uint32_t BASS_CONFIG_NET_TIMEOUT = 11; // ms
inline constexpr std::uint32_t BASS_CONFIG_NET_BUFFER = 12;  // ms
inline constexpr std::uint32_t BASS_CONFIG_NET_PREBUF = 15;  // per cent of the net buffer
inline constexpr std::uint32_t BASS_CONFIG_NET_AGENT = 16;   // UTF-8 text
inline constexpr std::uint32_t BASS_CONFIG_MIDI_VOICES = 0x10401;

// Flags.
inline constexpr std::uint32_t BASS_UNICODE = 0x80000000;
inline constexpr std::uint32_t BASS_SAMPLE_8BITS = 1; // reported, never produced: 8-bit is refused
inline constexpr std::uint32_t BASS_SAMPLE_FLOAT = 0x100;
inline constexpr std::uint32_t BASS_FX_FREESOURCE = 0x10000;
inline constexpr std::uint32_t BASS_STREAM_BLOCK = 0x100000;
inline constexpr std::uint32_t BASS_STREAM_DECODE = 0x200000;
inline constexpr std::uint32_t BASS_STREAM_STATUS = 0x800000;
inline constexpr std::uint32_t BASS_MIDI_SINCINTER = 0x800000;
inline constexpr std::uint32_t BASS_DEVICE_ENABLED = 1;
inline constexpr std::uint32_t BASS_DEVICE_DEFAULT = 2;
inline constexpr std::uint32_t BASS_DATA_FLOAT = 0x40000000;
inline constexpr std::uint32_t BASS_STREAMPROC_END = 0x80000000;
inline constexpr std::uint32_t BASS_POS_BYTE = 0;
inline constexpr std::uint32_t BASS_POS_FLUSH = 0x1000000;

// Channel activity (BASS_ChannelIsActive).
inline constexpr std::uint32_t BASS_ACTIVE_STOPPED = 0;
inline constexpr std::uint32_t BASS_ACTIVE_PLAYING = 1;
inline constexpr std::uint32_t BASS_ACTIVE_STALLED = 2;
inline constexpr std::uint32_t BASS_ACTIVE_PAUSED = 3;

// Attributes.
inline constexpr std::uint32_t BASS_ATTRIB_FREQ = 1;
inline constexpr std::uint32_t BASS_ATTRIB_VOL = 2;
inline constexpr std::uint32_t BASS_ATTRIB_VBR = 6;      // read only: 1 for variable-bitrate codecs
inline constexpr std::uint32_t BASS_ATTRIB_BITRATE = 12; // read only, kbps
inline constexpr std::uint32_t BASS_ATTRIB_BUFFER = 13;  // playback buffer in seconds, 0 = config
inline constexpr std::uint32_t BASS_ATTRIB_TEMPO = 0x10000;
inline constexpr std::uint32_t BASS_ATTRIB_TEMPO_PITCH = 0x10001;
inline constexpr std::uint32_t BASS_ATTRIB_TEMPO_FREQ = 0x10002;
inline constexpr std::uint32_t BASS_ATTRIB_TEMPO_OPTION_USE_AA_FILTER = 0x10010;
inline constexpr std::uint32_t BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH = 0x10011;
inline constexpr std::uint32_t BASS_ATTRIB_TEMPO_OPTION_USE_QUICKALGO = 0x10012;
inline constexpr std::uint32_t BASS_ATTRIB_TEMPO_OPTION_SEQUENCE_MS = 0x10013;
inline constexpr std::uint32_t BASS_ATTRIB_TEMPO_OPTION_SEEKWINDOW_MS = 0x10014;
inline constexpr std::uint32_t BASS_ATTRIB_TEMPO_OPTION_OVERLAP_MS = 0x10015;
inline constexpr std::uint32_t BASS_ATTRIB_TEMPO_OPTION_PREVENT_CLICK = 0x10016;

// Tag kinds (BASS_ChannelGetTags).
inline constexpr std::uint32_t BASS_TAG_ID3 = 0;
inline constexpr std::uint32_t BASS_TAG_ID3V2 = 1;
inline constexpr std::uint32_t BASS_TAG_OGG = 2;
inline constexpr std::uint32_t BASS_TAG_HTTP = 3;
inline constexpr std::uint32_t BASS_TAG_ICY = 4;
inline constexpr std::uint32_t BASS_TAG_META = 5;
inline constexpr std::uint32_t BASS_TAG_APE = 6;
inline constexpr std::uint32_t BASS_TAG_MP4 = 7;
inline constexpr std::uint32_t BASS_TAG_WMA = 8;
inline constexpr std::uint32_t BASS_TAG_MF = 13;
inline constexpr std::uint32_t BASS_TAG_RIFF_INFO = 0x100;

// Sync types.
inline constexpr std::uint32_t BASS_SYNC_END = 2;
inline constexpr std::uint32_t BASS_SYNC_META = 4;

struct BASS_DEVICEINFO {
    const char* name; // UTF-8, valid for the whole run
    std::uint32_t flags;
};

struct BASS_CHANNELINFO {
    std::uint32_t freq;
    std::uint32_t chans;
    std::uint32_t flags; // creation flags; BASS_SAMPLE_FLOAT when samples are floats
};

struct BASS_MIDI_FONT {
    std::uint32_t font;
    int preset; // -1: every preset of the font
    int bank;
};

// Callbacks. A stream procedure fills up to length bytes and returns how many it wrote, with
// BASS_STREAMPROC_END added at the end of the stream. A DSP changes the buffer in place: floats
// when the channel has BASS_SAMPLE_FLOAT, else 16-bit signed samples, interleaved.
using STREAMPROC = std::uint32_t(std::uint32_t handle, void* buffer, std::uint32_t length, void* user);
using SYNCPROC = void(std::uint32_t handle, std::uint32_t channel, std::uint32_t data, void* user);
using DSPPROC = void(std::uint32_t handle, std::uint32_t channel, void* buffer, std::uint32_t length,
    void* user);
using DOWNLOADPROC = void(const void* buffer, std::uint32_t length, void* user);

// Set-up and devices.
bool BASS_SetConfig(std::uint32_t option, std::uint32_t value);
bool BASS_SetConfigPtr(std::uint32_t option, const void* value);
// device -1: the default (1); 0: "No sound", clock-driven; 2 and up: SDL's named devices.
bool BASS_Init(int device, std::uint32_t freq, std::uint32_t flags, void* window, const void* clsid);
bool BASS_Free();
bool BASS_GetDeviceInfo(std::uint32_t device, BASS_DEVICEINFO* info);
std::uint32_t BASS_PluginLoad(const void* file, std::uint32_t flags);
int BASS_ErrorGetCode();

// Streams.
std::uint32_t BASS_StreamCreateFile(bool memory, const void* file, std::uint64_t offset,
    std::uint64_t length, std::uint32_t flags);
std::uint32_t BASS_StreamCreateURL(const char* url, std::uint32_t offset, std::uint32_t flags,
    DOWNLOADPROC* proc, void* user);
std::uint32_t BASS_AAC_StreamCreateURL(const char* url, std::uint32_t offset, std::uint32_t flags,
    DOWNLOADPROC* proc, void* user);
// The layer's own extension, no call of the original library: ends every URL open now waiting
// for its server (BASS_StreamCreateURL, BASS_AAC_StreamCreateURL on another thread) at once; each
// returns 0 with BASS_ERROR_TIMEOUT. Opens begun after it are not affected. Any thread may call
// it (not a signal handler); the window's close does, so that closing never waits for a server.
void BASS_StreamAbortURLOpens();
std::uint32_t BASS_StreamCreate(std::uint32_t freq, std::uint32_t chans, std::uint32_t flags,
    STREAMPROC* proc, void* user);
bool BASS_StreamFree(std::uint32_t handle);
std::uint32_t BASS_FX_TempoCreate(std::uint32_t channel, std::uint32_t flags);
std::uint32_t BASS_MIDI_StreamCreateFile(bool memory, const void* file, std::uint64_t offset,
    std::uint64_t length, std::uint32_t flags, std::uint32_t freq);
std::uint32_t BASS_MIDI_FontInit(const void* file, std::uint32_t flags);
bool BASS_MIDI_FontFree(std::uint32_t font);
// handle 0 sets the fonts of streams created later.
bool BASS_MIDI_StreamSetFonts(std::uint32_t handle, const BASS_MIDI_FONT* fonts, std::uint32_t count);

// Channels.
bool BASS_ChannelGetInfo(std::uint32_t handle, BASS_CHANNELINFO* info);
bool BASS_ChannelGetAttribute(std::uint32_t handle, std::uint32_t attrib, float* value);
bool BASS_ChannelSetAttribute(std::uint32_t handle, std::uint32_t attrib, float value);
std::uint32_t BASS_ChannelIsActive(std::uint32_t handle);
bool BASS_ChannelPlay(std::uint32_t handle, bool restart);
bool BASS_ChannelPause(std::uint32_t handle);
bool BASS_ChannelStop(std::uint32_t handle);
// -1 when unknown; at most 2^31 - 1 seconds' worth, whatever a file claims.
std::uint64_t BASS_ChannelGetLength(std::uint32_t handle, std::uint32_t mode);
std::uint64_t BASS_ChannelGetPosition(std::uint32_t handle, std::uint32_t mode); // -1 on error
bool BASS_ChannelSetPosition(std::uint32_t handle, std::uint64_t pos, std::uint32_t mode);
double BASS_ChannelBytes2Seconds(std::uint32_t handle, std::uint64_t pos);
std::uint64_t BASS_ChannelSeconds2Bytes(std::uint32_t handle, double pos);
// Decode channels only. -1 (as uint32) on error and at the end; 0 when a URL stream is stalled.
std::uint32_t BASS_ChannelGetData(std::uint32_t handle, void* buffer, std::uint32_t length);
// The block stays valid until the channel is freed (BASS_TAG_META's until 16 newer titles came);
// null when the channel has no such tags.
const char* BASS_ChannelGetTags(std::uint32_t handle, std::uint32_t tags);

// Syncs, DSP and effects. Higher priorities run first, ties in the order they were set. A
// callback may remove itself or others; once a removal returns on another thread, the removed
// callback never runs again.
std::uint32_t BASS_ChannelSetSync(std::uint32_t handle, std::uint32_t type, std::uint64_t param,
    SYNCPROC* proc, void* user);
bool BASS_ChannelRemoveSync(std::uint32_t handle, std::uint32_t sync);
std::uint32_t BASS_ChannelSetDSP(std::uint32_t handle, DSPPROC* proc, void* user, int priority);
bool BASS_ChannelRemoveDSP(std::uint32_t handle, std::uint32_t dsp);
std::uint32_t BASS_ChannelSetFX(std::uint32_t handle, std::uint32_t type, int priority);
bool BASS_ChannelRemoveFX(std::uint32_t handle, std::uint32_t fx);
bool BASS_FXSetParameters(std::uint32_t fx, const void* params);
bool BASS_FXGetParameters(std::uint32_t fx, void* params);
