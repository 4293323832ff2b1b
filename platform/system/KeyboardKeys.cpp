#include "platform/system/KeyboardKeys.h"

#include <gdk/gdk.h>

int DigitOfHardwareKey(unsigned hardwareKeycode)
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return 0;
    GdkKeymap* keymap = gdk_keymap_get_for_display(display);
    for (int level = 0; level < 2; ++level) {
        guint keyval = 0;
        const auto state = static_cast<GdkModifierType>(level == 0 ? 0 : GDK_SHIFT_MASK);
        if (!gdk_keymap_translate_keyboard_state(keymap, hardwareKeycode, state, 0, &keyval, nullptr, nullptr, nullptr))
            continue;
        if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9)
            return static_cast<int>('0' + (keyval - GDK_KEY_0));
    }
    return 0;
}
