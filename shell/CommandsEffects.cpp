// Commands of the effects: choosing and stepping parameters, the switches and the presets.
#include "shell/CommandDispatch.h"

#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "effects/EffectCommands.h"
#include "effects/EffectPresets.h"
#include "resources/CommandIds.h"
#include "shell/MainWindow.h"
#include "shell/SmallDialogs.h"

#include <string>
#include <vector>

namespace {

using PresetAction = bool (*)(const std::wstring&);

// The preset menu numbers its entries in the order of ReadPresetNames; an entry that has gone
// since the menu was shown does nothing. The spoken answer is the prefix, then the name.
void ApplyPreset(size_t index, PresetAction action, const char* spokenPrefix)
{
    // The names are read again on every command, so the index is checked against the current list.
    // With two presets left, menu entry 2 fails the 2 < 2 test and nothing happens.
    const std::vector<std::wstring> names = ReadPresetNames();
    // Nothing is spoken when the action returns false.
    if (index < names.size() && action(names[index]))
        SpeakWide(Translate(spokenPrefix) + names[index], true);
}

// Previous/next move the selected parameter and up/down step its value. The sign gives the
// direction, and each call affects only the currently selected parameter.
bool HandleParameterCommand(int id)
{
    switch (id) {
    case IDM_EFFECT_PREV: SelectEffectParam(-1); return true;
    case IDM_EFFECT_NEXT: SelectEffectParam(+1); return true;
    case IDM_EFFECT_UP: StepEffectParam(+1); return true;
    case IDM_EFFECT_DOWN: StepEffectParam(-1); return true;
    case IDM_EFFECT_RESET: ResetEffectParamToDefault(); return true;
    case IDM_EFFECT_MIN: SetEffectParamToMin(); return true;
    case IDM_EFFECT_MAX: SetEffectParamToMax(); return true;
    default: return false;
    }
}

bool HandleSwitchCommand(int id)
{
    // Offsets from IDM_TOGGLE_VOLUME number the stream controls from 0, which requires these
    // identifiers to be contiguous. For example, IDM_TOGGLE_VOLUME + 1 calls
    // ToggleStreamControl(1).
    if (id >= IDM_TOGGLE_VOLUME && id <= IDM_TOGGLE_RATE) {
        ToggleStreamControl(id - IDM_TOGGLE_VOLUME);
        return true;
    }
    // Same scheme for effect groups, counted from IDM_TOGGLE_REVERB as group 0.
    if (id >= IDM_TOGGLE_REVERB && id <= IDM_TOGGLE_CENTER_CANCEL) {
        ToggleEffectGroup(id - IDM_TOGGLE_REVERB);
        return true;
    }
    switch (id) {
    // These two sit outside the contiguous toggle range, so their group numbers 6 and 7 are fixed
    // here.
    case IDM_TOGGLE_CONVOLUTION: ToggleEffectGroup(6); return true;
    case IDM_TOGGLE_3D_AUDIO: ToggleEffectGroup(7); return true;
    default: return false;
    }
}

bool HandlePresetCommand(int id)
{
    // The offset from the first identifier of each range is the preset's position in
    // ReadPresetNames. Both ranges are tested before the switch.
    if (id >= IDM_PRESET_LOAD_FIRST && id <= IDM_PRESET_LOAD_LAST) {
        ApplyPreset(static_cast<size_t>(id - IDM_PRESET_LOAD_FIRST), LoadEffectPreset, "Loaded preset ");
        return true;
    }
    if (id >= IDM_PRESET_DELETE_FIRST && id <= IDM_PRESET_DELETE_LAST) {
        ApplyPreset(static_cast<size_t>(id - IDM_PRESET_DELETE_FIRST), DeleteEffectPreset, "Deleted preset ");
        return true;
    }
    switch (id) {
    case IDM_PRESET_MENU: ShowPresetMenu(MainWindowHandle); return true;
    case IDM_PRESET_SAVE: SavePresetCommand(); return true;
    default: return false;
    }
}

} // namespace

bool HandleEffectsCommand(int id, long)
{
    // The helpers are tried in turn and the first that knows the identifier stops the chain. If
    // none knows it, DispatchCommand also returns false. The param argument is ignored.
    return HandleParameterCommand(id) || HandleSwitchCommand(id) || HandlePresetCommand(id);
}
