#include "shell/GlobalHotkeys.h"

#include "shell/MainWindow.h"

namespace {

struct MediaKey {
    int id;
    unsigned virtualKey;
};

constexpr MediaKey MediaKeys[] = {
    {HotkeyMediaPlayPause, 0xB3},
    {HotkeyMediaStop, 0xB2},
    {HotkeyMediaPrevious, 0xB1},
    {HotkeyMediaNext, 0xB0},
};

void DeliverToMainWindow(int hotkeyId)
{
    if (MainWindowHandle != nullptr)
        MainWindowHandle->OnGlobalHotkey(hotkeyId);
}

} // namespace

// The media keys are taken whatever the switch says at start: it governs the user's own
// combinations, and a listener who wants none of those still expects the keyboard's Play/Pause.
void RegisterGlobalHotkeys()
{
    if (MainWindowHandle == nullptr)
        return;
    SetHotkeyHandler(DeliverToMainWindow);
    for (const MediaKey& key : MediaKeys)
        GrabHotkey(key.id, 0, key.virtualKey);
    if (!HotkeysEnabled)
        return;
    for (const HotkeyBinding& binding : HotkeyBindings)
        GrabHotkey(binding.id, binding.modifiers, binding.virtualKey);
}

void UnregisterGlobalHotkeys()
{
    if (MainWindowHandle == nullptr)
        return;
    for (const MediaKey& key : MediaKeys)
        UngrabHotkey(key.id);
    for (const HotkeyBinding& binding : HotkeyBindings)
        UngrabHotkey(binding.id);
}

// Only the new binding is grabbed: registering everything again would take back the media keys
// that turning the switch off freed.
void AddHotkeyBinding(unsigned modifiers, unsigned virtualKey, int actionRow)
{
    HotkeyBindings.push_back({TakeNextHotkeyId(), modifiers, virtualKey, actionRow});
    if (HotkeysEnabled && MainWindowHandle != nullptr)
        GrabHotkey(HotkeyBindings.back().id, modifiers, virtualKey);
    SaveHotkeys();
}

void EditHotkeyBinding(size_t index, unsigned modifiers, unsigned virtualKey, int actionRow)
{
    if (index >= HotkeyBindings.size())
        return;
    HotkeyBinding& binding = HotkeyBindings[index];
    UngrabHotkey(binding.id);
    binding.modifiers = modifiers;
    binding.virtualKey = virtualKey;
    binding.actionRow = actionRow;
    if (HotkeysEnabled && MainWindowHandle != nullptr)
        GrabHotkey(binding.id, modifiers, virtualKey);
    SaveHotkeys();
}

void RemoveHotkeyBinding(size_t index)
{
    if (index >= HotkeyBindings.size())
        return;
    UngrabHotkey(HotkeyBindings[index].id);
    HotkeyBindings.erase(HotkeyBindings.begin() + static_cast<std::ptrdiff_t>(index));
    SaveHotkeys();
}

void SetHotkeysEnabled(bool enabled)
{
    if (enabled == HotkeysEnabled)
        return;
    HotkeysEnabled = enabled;
    if (enabled)
        RegisterGlobalHotkeys();
    else
        UnregisterGlobalHotkeys();
    SaveHotkeys();
}

void DivertGlobalHotkeys(std::function<void(int id)> receiver)
{
    SetHotkeyHandler(receiver ? std::move(receiver) : std::function<void(int)>(DeliverToMainWindow));
}
