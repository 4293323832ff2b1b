/*
 * Resolves the FluidSynth entry points the MIDI streams use into a FluidSynthApi table. The table
 * is handed out through LoadedLibraryApi, which is given the library's file name and the resolver
 * below.
 */
#include "platform/audio/FluidSynthLibrary.h"

#include "platform/system/RuntimeLibrary.h"

namespace audio {
namespace {

// Fills the table's pointers in the order they are listed. The && chain stops at the first name
// ResolveSymbol fails on, so later names are not looked up and false is returned.
bool ResolveFluidSynth(void* library, FluidSynthApi& a)
{
    const bool complete = ResolveSymbol(library, a.setLogFunction, "fluid_set_log_function") &&
        ResolveSymbol(library, a.newSettings, "new_fluid_settings") &&
        ResolveSymbol(library, a.deleteSettings, "delete_fluid_settings") &&
        ResolveSymbol(library, a.settingsSetNum, "fluid_settings_setnum") &&
        ResolveSymbol(library, a.settingsSetInt, "fluid_settings_setint") &&
        ResolveSymbol(library, a.settingsSetStr, "fluid_settings_setstr") &&
        ResolveSymbol(library, a.newSynth, "new_fluid_synth") &&
        ResolveSymbol(library, a.deleteSynth, "delete_fluid_synth") &&
        ResolveSymbol(library, a.synthSetInterpMethod, "fluid_synth_set_interp_method") &&
        ResolveSymbol(library, a.synthSfload, "fluid_synth_sfload") &&
        ResolveSymbol(library, a.synthSfunload, "fluid_synth_sfunload") &&
        ResolveSymbol(library, a.synthWriteFloat, "fluid_synth_write_float") &&
        ResolveSymbol(library, a.synthAllSoundsOff, "fluid_synth_all_sounds_off") &&
        ResolveSymbol(library, a.newPlayer, "new_fluid_player") &&
        ResolveSymbol(library, a.deletePlayer, "delete_fluid_player") &&
        ResolveSymbol(library, a.playerAddMem, "fluid_player_add_mem") &&
        ResolveSymbol(library, a.playerPlay, "fluid_player_play") &&
        ResolveSymbol(library, a.playerStop, "fluid_player_stop") &&
        ResolveSymbol(library, a.playerSeek, "fluid_player_seek") &&
        ResolveSymbol(library, a.playerGetStatus, "fluid_player_get_status");
    // Nothing is called on a partial table. The log handlers are changed only once every symbol
    // resolved, setLogFunction among them.
    if (!complete)
        return false;
    // FluidSynth would otherwise print its warnings on the terminal the program runs in.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        a.setLogFunction(level, nullptr, nullptr);
    return true;
}

} // namespace

// Every call passes the same file name and resolver. A caller has to check for null before using
// any member.
const FluidSynthApi* FluidSynth()
{
    return LoadedLibraryApi<FluidSynthApi>(FluidSynthFileName, ResolveFluidSynth);
}

} // namespace audio
