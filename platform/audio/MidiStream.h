#pragma once
// MIDI files played by FluidSynth with the SoundFonts of BASS_MIDI_StreamSetFonts.
#include <cstdint>
#include <string>

namespace audio {

// ".mid", ".midi", ".rmi" and ".kar", in any letter case.
bool IsMidiPath(const std::string& path);
// Creates the stream and adds it to the channel table; 0 with the error set on failure.
std::uint32_t CreateMidiFileStream(const std::string& path, std::uint32_t flags, std::uint32_t freq);
// True when this FluidSynth can synthesise (the bassmidi plug-in's test).
bool MidiSynthAvailable();

} // namespace audio
