#pragma once
// MIDI files played by FluidSynth with the SoundFonts of BASS_MIDI_StreamSetFonts.
#include <cstdint>
#include <string>

namespace audio {

// ".mid", ".midi", ".rmi" and ".kar", in any letter case.
bool IsMidiPath(const std::string& path);
// Creates the stream and adds it to the channel table; 0 with the error set on failure,
// BASS_ERROR_CODEC when FluidSynth cannot be loaded. The file is checked and read as
// BASS_StreamCreateFile opens one: BASS_ERROR_TIMEOUT once its reads have given nothing for a
// few seconds.
std::uint32_t CreateMidiFileStream(const std::string& path, std::uint32_t flags, std::uint32_t freq);

} // namespace audio
