#include "platform/system/KeyboardKeys.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The key carrying the character is the table's key: '+' stands for the '=' entry, as the plus
// key does on layouts that put '=' elsewhere (Shift+0 on QWERTZ).
constexpr std::array<std::pair<guint, int>, 4> CarriedPunctuation = {{
    {GDK_KEY_comma, ','},
    {GDK_KEY_period, '.'},
    {GDK_KEY_minus, '-'},
    {GDK_KEY_plus, '='},
}};

// The bracket keys have no character every layout keeps; they are the keys right of P (X keycodes
// of the evdev and xfree86 key maps alike).
constexpr std::array<std::pair<unsigned, int>, 2> BracketPositions = {{{34, '['}, {35, ']'}}};

std::vector<guint> LevelKeyvals(unsigned hardwareKeycode)
{
    std::vector<guint> keyvals;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return keyvals;
    GdkKeymap* keymap = gdk_keymap_get_for_display(display);
    for (int level = 0; level < 2; ++level) {
        guint keyval = 0;
        const auto state = static_cast<GdkModifierType>(level == 0 ? 0 : GDK_SHIFT_MASK);
        if (gdk_keymap_translate_keyboard_state(keymap, hardwareKeycode, state, 0, &keyval, nullptr, nullptr, nullptr))
            keyvals.push_back(keyval);
    }
    return keyvals;
}

void AddOnce(std::vector<int>& keys, int key)
{
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(key);
}

} // namespace

std::vector<int> TableKeysOfHardwareKey(unsigned hardwareKeycode)
{
    const std::vector<guint> keyvals = LevelKeyvals(hardwareKeycode);
    std::vector<int> keys;
    for (guint keyval : keyvals) {
        if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9)
            AddOnce(keys, static_cast<int>('0' + (keyval - GDK_KEY_0)));
    }
    for (guint keyval : keyvals) {
        for (const auto& [carried, key] : CarriedPunctuation) {
            if (keyval == carried)
                AddOnce(keys, key);
        }
    }
    if (!keyvals.empty()) {
        for (const auto& [keycode, key] : BracketPositions) {
            if (hardwareKeycode == keycode)
                AddOnce(keys, key);
        }
    }
    return keys;
}
