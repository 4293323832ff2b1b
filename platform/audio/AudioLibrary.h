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
// This layer's own: a file could not be written because the disk (or the user's quota) is full.
inline constexpr int BASS_ERROR_DISKFULL = 1001;
// This layer's own: a file stream's file holds no bytes at all.
inline constexpr int BASS_ERROR_FILEEMPTY = 1002;
// This layer's own: a URL's server name exists nowhere (BASS_ERROR_NONET when no resolver could
// be asked).
inline constexpr int BASS_ERROR_NONAME = 1003;
// This layer's own: nothing takes connections at a URL's server and port.
inline constexpr int BASS_ERROR_REFUSED = 1004;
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
// Playing, but the output device is lost (the sound server ended): the position holds, and play
// goes on once the device is back.
inline constexpr std::uint32_t BASS_ACTIVE_PAUSED_DEVICE = 4;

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
// The output device was lost while the channel was on it; fired on the update thread.
inline constexpr std::uint32_t BASS_SYNC_DEV_FAIL = 14;

// Effect types (BASS_ChannelSetFX): two of the DirectX kind and five of the effects add-on.
inline constexpr std::uint32_t BASS_FX_DX8_I3DL2REVERB = 6;
inline constexpr std::uint32_t BASS_FX_DX8_REVERB = 8;
inline constexpr std::uint32_t BASS_FX_BFX_VOLUME = 0x10003;
inline constexpr std::uint32_t BASS_FX_BFX_PEAKEQ = 0x10004;
inline constexpr std::uint32_t BASS_FX_BFX_COMPRESSOR2 = 0x10011;
inline constexpr std::uint32_t BASS_FX_BFX_ECHO4 = 0x10014;
inline constexpr std::uint32_t BASS_FX_BFX_FREEVERB = 0x10016;

// Channel selectors of the add-on's effects: -1 every channel, else a bit per channel (bit 0 the
// first). BASS_BFX_VOLUME also takes 0 for every channel.
inline constexpr int BASS_BFX_CHANALL = -1;
inline constexpr int BASS_BFX_CHANNONE = 0;
inline constexpr std::uint32_t BASS_BFX_FREEVERB_MODE_FREEZE = 1;

// Effect parameter records (BASS_FXSetParameters, BASS_FXGetParameters), field for field. A
// record with a value outside its range (or not finite) is refused with BASS_ERROR_ILLPARAM.
struct BASS_DX8_REVERB {
    float fInGain;          // dB, -96 .. 0: the level the input (dry and into the reverb) is taken at
    float fReverbMix;       // dB, -96 .. 0: the level of the reverb beside the dry signal
    float fReverbTime;      // ms, 0.001 .. 3000: time for the low-frequency tail to fall by 60 dB
    float fHighFreqRTRatio; // 0.001 .. 0.999: the high-frequency decay time as a share of fReverbTime
};

struct BASS_DX8_I3DL2REVERB {
    int lRoom;                 // mB, -10000 .. 0: level of the whole room effect
    int lRoomHF;               // mB, -10000 .. 0: its further level at flHFReference
    float flRoomRolloffFactor; // 0 .. 10; distances do not exist here, so it has no effect
    float flDecayTime;         // s, 0.1 .. 20: low-frequency decay to -60 dB
    float flDecayHFRatio;      // 0.1 .. 2: decay time at flHFReference as a share (above 1 acts as 1)
    int lReflections;          // mB, -10000 .. 1000: early reflections, relative to lRoom
    float flReflectionsDelay;  // s, 0 .. 0.3: first reflection after the direct sound
    int lReverb;               // mB, -10000 .. 2000: late reverberation, relative to lRoom
    float flReverbDelay;       // s, 0 .. 0.1: late reverberation after the first reflection
    float flDiffusion;         // per cent, 0 .. 100: echo density of the tail
    float flDensity;           // per cent, 0 .. 100: modal density (the length of the network)
    float flHFReference;       // Hz, 20 .. 20000
};

struct BASS_BFX_FREEVERB {
    float fDryMix;        // 0 .. 1
    float fWetMix;        // 0 .. 3
    float fRoomSize;      // 0 .. 1
    float fDamp;          // 0 .. 1
    float fWidth;         // 0 .. 1: stereo width of the reverb
    std::uint32_t lMode;  // 0, or BASS_BFX_FREEVERB_MODE_FREEZE: the tail holds and takes no input
    int lChannel;         // the first two selected channels are left and right
};

struct BASS_BFX_ECHO4 {
    float fDryMix;   // -2 .. 2
    float fWetMix;   // -2 .. 2
    float fFeedback; // -1 .. 1
    float fDelay;    // s, 0 .. 6
    int bStereo;     // non-zero: each repeat comes back on the neighbouring channel
    int lChannel;
};

struct BASS_BFX_VOLUME {
    int lChannel;  // 0 or -1: every channel
    float fVolume; // linear factor, 0 and up
};

struct BASS_BFX_PEAKEQ {
    int lBand;        // 0 and up; one effect holds any number of bands, each set by its own record
    float fBandwidth; // octaves, 0.1 .. 10, used when fQ is 0
    float fQ;         // 0, or 0.1 .. 10
    float fCenter;    // Hz, above 0 and below half the channel's rate
    float fGain;      // dB, -15 .. 15
    int lChannel;
};

struct BASS_BFX_COMPRESSOR2 {
    float fGain;      // dB, -60 .. 60: make-up gain
    float fThreshold; // dB, -60 .. 0
    float fRatio;     // 1 and up
    float fAttack;    // ms, 0.01 .. 1000
    float fRelease;   // ms, 0.01 .. 5000
    int lChannel;
};

struct BASS_DEVICEINFO {
    const char* name; // UTF-8, valid for the whole run
    std::uint32_t flags;
};

// A format that a plug-in (or the library itself) decodes.
struct BASS_PLUGINFORM {
    const char* name; // "FLAC"
    const char* exts; // "*.flac;*.oga"
};

struct BASS_PLUGININFO {
    std::uint32_t formatc;
    const BASS_PLUGINFORM* formats; // formatc of them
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
// The formats the loaded plug-in decodes in this build, valid for the whole run; a plug-in may
// decode none (the mixer, or MIDI without FluidSynth). Null for a handle of no loaded plug-in.
const BASS_PLUGININFO* BASS_PluginGetInfo(std::uint32_t handle);
// The layer's own extension, no call of the original library: the formats the library decodes
// without any plug-in, as BASS_PluginGetInfo lists a plug-in's (none when FFmpeg is missing).
const BASS_PLUGININFO* BASS_GetCoreFormats();
int BASS_ErrorGetCode();

// Streams.
// Only a regular file is opened (a pipe, socket or device fails with BASS_ERROR_FILEOPEN without
// being touched), an empty one fails with BASS_ERROR_FILEEMPTY, and one whose reads have given
// nothing for a few seconds (a stalled mount), or whose header keeps FFmpeg busy for seconds of
// its own, with BASS_ERROR_TIMEOUT. A slow mount that answers every read is waited for.
std::uint32_t BASS_StreamCreateFile(bool memory, const void* file, std::uint64_t offset,
    std::uint64_t length, std::uint32_t flags);
// The layer's own extension, no call of the original library: whether a local file holds a moving
// picture, a video stream other than an attached cover picture, as the container's header tells
// FFmpeg. False, with the error set, when the file cannot be read, is not a regular file, has
// stopped answering (its reads give nothing for a few seconds), or FFmpeg is missing.
bool BASS_FileHasVideo(const void* file, std::uint32_t flags);
std::uint32_t BASS_StreamCreateURL(const char* url, std::uint32_t offset, std::uint32_t flags,
    DOWNLOADPROC* proc, void* user);
std::uint32_t BASS_AAC_StreamCreateURL(const char* url, std::uint32_t offset, std::uint32_t flags,
    DOWNLOADPROC* proc, void* user);
// The layer's own extension, no call of the original library: ends every URL open now waiting
// for its server (BASS_StreamCreateURL, BASS_AAC_StreamCreateURL on another thread) at once; each
// returns 0 with BASS_ERROR_TIMEOUT. Opens begun after it are not affected. Any thread may call
// it (not a signal handler); the window's close does, so that closing never waits for a server.
void BASS_StreamAbortURLOpens();
// The layer's own extension, no call of the original library: from now on, the local files the
// calling thread opens (BASS_StreamCreateFile, BASS_FileHasVideo) are ended by
// BASS_StreamAbortURLOpens as well, for a thread that opens what the listener may cancel; the
// read that holds such an open up is left behind. Other threads' opens are never ended so.
void BASS_SetThreadFileOpensAbortable(bool abortable);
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
// params points to the record of the effect's type. Getting gives the record as last set; for
// BASS_FX_BFX_PEAKEQ, the band named by lBand of the record passed in.
bool BASS_FXSetParameters(std::uint32_t fx, const void* params);
bool BASS_FXGetParameters(std::uint32_t fx, void* params);

// Encoders: record what a channel gives to a file. An encoder sits in the channel's chain at
// priority -1000: after the DSPs and effects set higher, before those set lower, and before the
// volume attribute. The
// samples go through a bounded queue to a writer thread of the encoder's own; when the writer
// falls behind until the queue is full, the encoder stops taking samples, finishes the file with
// what it has and notifies BASS_ENCODE_NOTIFY_QUEUE_FULL. Files are created, never overwritten:
// an existing name fails with BASS_ERROR_FILEOPEN. Writes go straight to the file, so a start
// whose file cannot take the format's header fails at once (BASS_ERROR_DISKFULL on a full disk),
// a file cut short by a failed write keeps sizes that match what it holds, and a file that holds
// no audio in the end is removed. With BASS_UNICODE, options and file name are `const wchar_t*`.
// Notifications run on the encoder's writer thread; after BASS_ENCODE_NOTIFY_ENCODER,
// BASS_ErrorGetCode there tells why: BASS_ERROR_DISKFULL, or BASS_ERROR_FILEOPEN for another
// failed write.
inline constexpr std::uint32_t BASS_ENCODE_FP_16BIT = 4;
inline constexpr std::uint32_t BASS_ENCODE_AUTOFREE = 0x40000;
inline constexpr std::uint32_t BASS_ENCODE_NOTIFY_ENCODER = 1;          // writing failed; file finished
inline constexpr std::uint32_t BASS_ENCODE_NOTIFY_QUEUE_FULL = 0x10001; // samples lost; file finished
inline constexpr std::uint32_t BASS_ENCODE_NOTIFY_FREE = 0x10002;       // stopped or auto-freed

using ENCODENOTIFYPROC = void(std::uint32_t handle, std::uint32_t status, void* user);

// A 16-bit PCM WAV file; its header's sizes follow each block written.
std::uint32_t BASS_Encode_StartPCMFile(std::uint32_t handle, std::uint32_t flags, const void* file);
// options "--preset cbr N": constant N kbps; empty: LAME's default.
std::uint32_t BASS_Encode_MP3_StartFile(std::uint32_t handle, const void* options, std::uint32_t flags,
    const void* file);
// options "--bitrate N": managed N kbps; empty: quality 3.
std::uint32_t BASS_Encode_OGG_StartFile(std::uint32_t handle, const void* options, std::uint32_t flags,
    const void* file);
// 16-bit FLAC; options must be empty. The stream info's length follows each frame written.
std::uint32_t BASS_Encode_FLAC_StartFile(std::uint32_t handle, const void* options, std::uint32_t flags,
    const void* file);
// BASS_ACTIVE_PLAYING while the encoder takes samples, else BASS_ACTIVE_STOPPED.
std::uint32_t BASS_Encode_IsActive(std::uint32_t handle);
bool BASS_Encode_SetNotify(std::uint32_t handle, ENCODENOTIFYPROC* proc, void* user);
// Finishes the file with everything queued, then frees the encoder.
bool BASS_Encode_Stop(std::uint32_t handle);
