#pragma once
// FluidSynth, loaded when the first MIDI file opens rather than at start: most runs play no MIDI,
// and the library with what it brings is a good part of what a start would otherwise map.
#include <fluidsynth.h>

namespace audio {

// The library's file, found where the dynamic linker finds the program's own libraries.
inline constexpr const char* FluidSynthFileName = "libfluidsynth.so.3";

// The entry points the MIDI streams call, by the names FluidSynth exports them under.
struct FluidSynthApi {
    decltype(&fluid_set_log_function) setLogFunction = nullptr;
    decltype(&new_fluid_settings) newSettings = nullptr;
    decltype(&delete_fluid_settings) deleteSettings = nullptr;
    decltype(&fluid_settings_setnum) settingsSetNum = nullptr;
    decltype(&fluid_settings_setint) settingsSetInt = nullptr;
    decltype(&fluid_settings_setstr) settingsSetStr = nullptr;
    decltype(&new_fluid_synth) newSynth = nullptr;
    decltype(&delete_fluid_synth) deleteSynth = nullptr;
    decltype(&fluid_synth_set_interp_method) synthSetInterpMethod = nullptr;
    decltype(&fluid_synth_sfload) synthSfload = nullptr;
    decltype(&fluid_synth_sfunload) synthSfunload = nullptr;
    decltype(&fluid_synth_write_float) synthWriteFloat = nullptr;
    decltype(&fluid_synth_all_sounds_off) synthAllSoundsOff = nullptr;
    decltype(&new_fluid_player) newPlayer = nullptr;
    decltype(&delete_fluid_player) deletePlayer = nullptr;
    decltype(&fluid_player_add_mem) playerAddMem = nullptr;
    decltype(&fluid_player_play) playerPlay = nullptr;
    decltype(&fluid_player_stop) playerStop = nullptr;
    decltype(&fluid_player_seek) playerSeek = nullptr;
    decltype(&fluid_player_get_status) playerGetStatus = nullptr;
};

// Loaded at the first call, from any thread, and kept; null when the library is missing or lacks
// one of the entry points (the reason goes to standard error).
const FluidSynthApi* FluidSynth();

} // namespace audio
