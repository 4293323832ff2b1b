#pragma once
// Fixtures and measurements for the audio library's tests: tones made with sox and ffmpeg, a
// small MIDI file written here, whole-stream decoding, level and frequency.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioLibrary.h"

namespace audiotest {

inline constexpr std::uint32_t FileFlags = BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;
inline const char* const SoundFontPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// A stereo sine tone of the given length, written by sox (wav, flac, ogg) or ffmpeg (opus, m4a,
// mp3) in the format of the file's extension.
void MakeTone(const std::filesystem::path& file, double frequency, double seconds, int rate = 44100,
    double amplitude = 0.5);
// A stereo sine sweeping from 200 Hz to 2 kHz, made as MakeTone makes tones: unlike a
// tone, no stretch of it repeats, so a position that is off by whole periods still shows.
void MakeSweep(const std::filesystem::path& file, double seconds, int rate = 44100, double amplitude = 0.5);
// A sine tone in every channel of a WAV file, written by sox.
void MakeChannelsTone(const std::filesystem::path& file, int chans, int rate, double frequency, double seconds);
// A stereo DSD64 file (.dsf, 2.8224 MHz one-bit samples, least significant bit first) holding a
// sine tone, written here by a second-order sigma-delta modulator.
void MakeDsf(const std::filesystem::path& file, double frequency, double seconds);
// A one-track MIDI file repeating one note (MIDI number) on the given program, half a second
// each at the default tempo, for the given length; with tempo, a tempo event of that many
// microseconds per quarter note opens the track.
void MakeMidi(const std::filesystem::path& file, int note, int program, double seconds,
    std::optional<std::uint32_t> tempo = std::nullopt);
// The bytes of a MIDI file wrapped in an RMID file: a "LIST" chunk of odd size, then "data".
std::string WrapRmid(const std::string& smf);

std::uint32_t OpenFile(const std::filesystem::path& file, std::uint32_t flags = FileFlags);

// Everything a decode channel gives, as interleaved floats.
std::vector<float> DecodeAll(std::uint32_t channel);
std::vector<float> DecodeFrames(std::uint32_t channel, std::size_t frames);

// One channel out of interleaved samples.
std::vector<float> ChannelOf(const std::vector<float>& samples, int chans, int index);
double Rms(const std::vector<float>& mono);
// The frequency of a steady tone, from its rising zero crossings.
double ZeroCrossingFrequency(const std::vector<float>& mono, double rate);
// The power of one frequency (Goertzel), normalised by length.
double ToneLevel(const std::vector<float>& mono, double rate, double frequency);
// True when frequency is far stronger than a fifth below, a fifth above and the octave above,
// which tells the pitch where noise (a DSD source's) makes zero crossings useless.
bool ToneDominates(const std::vector<float>& mono, double rate, double frequency);

// Waits until a playing channel has stopped (heard to its end), at most 10 seconds.
bool WaitUntilStopped(std::uint32_t channel);

// Initialises the library on device 0 ("No sound") and frees it when the test ends.
class QuietDevice {
public:
    QuietDevice();
    ~QuietDevice();
};

} // namespace audiotest
