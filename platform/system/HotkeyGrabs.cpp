/*
 * Translates virtual keys and MOD_ bits into X keysyms and modifier masks, grabs each combination
 * on the root window in every lock state, and records it in Grabs. A GDK event filter, added with
 * the first successful grab, matches root-window presses against Grabs after stripping the lock
 * bits, then calls Handler with the id. Grabs, Handler and FilterInstalled are state shared by the
 * user-interface thread. X errors from grabbing are caught in GDK error traps, so a refused
 * combination is undone whole.
 */
#include "platform/system/HotkeyGrabs.h"


#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// A run of virtual keys whose keysyms are consecutive, so one entry covers firstKey to lastKey.
struct KeyRange {
    unsigned firstKey;
    unsigned lastKey;
    KeySym firstSym; // the keysyms of a range follow each other
};

// Example: virtual key 0x43 falls in the second range and gives XK_a + 2, the keysym of 'c'; 0x87
// is 0x70 + 23, which gives F1 + 23, F24.
constexpr KeyRange KeyRanges[] = {
    {0x30, 0x39, XK_0},
    {0x41, 0x5A, XK_a},
    {0x60, 0x69, XK_KP_0},
    {0x70, 0x87, XK_F1},
};

struct KeyPair {
    unsigned key;
    KeySym sym;
};

constexpr KeyPair SingleKeys[] = {
    {0x08, XK_BackSpace}, {0x09, XK_Tab}, {0x0D, XK_Return}, {0x13, XK_Pause}, {0x1B, XK_Escape},
    {0x20, XK_space}, {0x21, XK_Prior}, {0x22, XK_Next}, {0x23, XK_End}, {0x24, XK_Home},
    {0x25, XK_Left}, {0x26, XK_Up}, {0x27, XK_Right}, {0x28, XK_Down}, {0x2C, XK_Print},
    {0x2D, XK_Insert}, {0x2E, XK_Delete}, {0x5D, XK_Menu}, {0x6A, XK_KP_Multiply}, {0x6B, XK_KP_Add},
    {0x6C, XK_KP_Separator}, {0x6D, XK_KP_Subtract}, {0x6E, XK_KP_Decimal}, {0x6F, XK_KP_Divide},
    {0x90, XK_Num_Lock}, {0x91, XK_Scroll_Lock}, {0xA6, XF86XK_Back}, {0xA7, XF86XK_Forward},
    {0xA8, XF86XK_Refresh}, {0xA9, XF86XK_Stop}, {0xAA, XF86XK_Search}, {0xAB, XF86XK_Favorites},
    {0xAC, XF86XK_HomePage}, {0xAD, XF86XK_AudioMute}, {0xAE, XF86XK_AudioLowerVolume},
    {0xAF, XF86XK_AudioRaiseVolume}, {0xB0, XF86XK_AudioNext}, {0xB1, XF86XK_AudioPrev},
    {0xB2, XF86XK_AudioStop}, {0xB3, XF86XK_AudioPlay}, {0xB4, XF86XK_Mail}, {0xB5, XF86XK_AudioMedia},
    {0xB6, XF86XK_MyComputer}, {0xB7, XF86XK_Calculator}, {0xBA, XK_semicolon}, {0xBB, XK_equal}, {0xBC, XK_comma},
    {0xBD, XK_minus}, {0xBE, XK_period}, {0xBF, XK_slash}, {0xC0, XK_grave},
    {0xDB, XK_bracketleft}, {0xDC, XK_backslash}, {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},
};

// The mask is in X bits without lock bits, as FilterKeyPress compares it with the stripped event
// state.
struct Grab {
    int id;
    KeyCode keycode;
    unsigned mask;
};

// User-interface thread.
std::vector<Grab> Grabs;
std::function<void(int)> Handler;
// Keeps the filter from being added twice; it stays installed after the last ungrab.
bool FilterInstalled = false;

// Null when GDK has no default display or the display is not X11; every public function here then
// fails or returns 0.
Display* XDisplayOrNull()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
        return nullptr;
    return GDK_DISPLAY_XDISPLAY(display);
}

// Example: MOD_CONTROL | MOD_SHIFT (6) gives ControlMask | ShiftMask; any other bits are dropped.
unsigned MaskOfModifiers(unsigned modifiers)
{
    unsigned mask = 0;
    if (modifiers & MOD_ALT)
        mask |= Mod1Mask;
    if (modifiers & MOD_CONTROL)
        mask |= ControlMask;
    if (modifiers & MOD_SHIFT)
        mask |= ShiftMask;
    if (modifiers & MOD_WIN)
        mask |= Mod4Mask;
    return mask;
}

// The modifier bit that Num Lock sets on this keyboard (Mod2 on nearly every one).
unsigned NumLockMask(Display* display)
{
    unsigned mask = 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    // Scans the eight modifier rows of max_keypermod keycodes each. If Num Lock sits in row 4, the
    // mask is 1 << 4, which is Mod2Mask. The result is 0 when no key carries Num_Lock or the map
    // could not be read.
    for (int modifier = 0; map != nullptr && numLock != 0 && modifier < 8; ++modifier) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                mask = 1u << modifier;
        }
    }
    if (map != nullptr)
        XFreeModifiermap(map);
    return mask;
}

// The mask with each state of the lock keys, which X counts as modifiers of their own.
std::array<unsigned, 4> LockVariants(Display* display, unsigned mask)
{
    // Example: Ctrl+Alt with Num Lock on Mod2 gives Control|Mod1, the same plus Lock, plus Mod2,
    // and plus both. Without a Num Lock modifier, the last two repeat the first two.
    const unsigned numLock = NumLockMask(display);
    return {mask, mask | LockMask, mask | numLock, mask | LockMask | numLock};
}

unsigned WithoutLocks(Display* display, unsigned state)
{
    // Keeps only the four bits that MaskOfModifiers can set, so a press made with Caps Lock or Num
    // Lock on still equals the stored mask.
    return state & ~(LockMask | NumLockMask(display)) & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
}

GdkFilterReturn FilterKeyPress(GdkXEvent* native, GdkEvent*, gpointer)
{
    const XEvent* event = static_cast<const XEvent*>(native);
    if (event->type != KeyPress)
        return GDK_FILTER_CONTINUE;
    Display* display = event->xkey.display;
    // Grabbed presses are reported on the root window; presses in the program's own windows pass
    // on untouched.
    if (event->xkey.window != DefaultRootWindow(display))
        return GDK_FILTER_CONTINUE;
    const unsigned state = WithoutLocks(display, event->xkey.state);
    const auto grab = std::find_if(Grabs.begin(), Grabs.end(), [&](const Grab& g) {
        return g.keycode == event->xkey.keycode && g.mask == state;
    });
    if (grab == Grabs.end())
        return GDK_FILTER_CONTINUE;
    if (Handler)
        Handler(grab->id);
    // The matched press is consumed even when no handler is set.
    return GDK_FILTER_REMOVE;
}

void UngrabVariants(Display* display, KeyCode keycode, unsigned mask)
{
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdkDisplay);
    for (unsigned variant : LockVariants(display, mask))
        XUngrabKey(display, keycode, variant, DefaultRootWindow(display));
    // Waits for the server, so another client may grab the combination as soon as this returns;
    // releasing what is not held is no error worth a word.
    XSync(display, False);
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
}

// All variants or none: a half-held combination would work only in some lock states.
bool GrabVariants(Display* display, KeyCode keycode, unsigned mask)
{
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdkDisplay);
    for (unsigned variant : LockVariants(display, mask))
        XGrabKey(display, keycode, variant, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    // The pop returns nonzero when any of the requests failed, for example when another client
    // holds one variant. The variants that did succeed are then released.
    if (gdk_x11_display_error_trap_pop(gdkDisplay) == 0)
        return true;
    UngrabVariants(display, keycode, mask);
    return false;
}

} // namespace

unsigned long KeysymOfVirtualKey(unsigned virtualKey)
{
    for (const KeyPair& pair : SingleKeys) {
        if (pair.key == virtualKey)
            return pair.sym;
    }
    for (const KeyRange& range : KeyRanges) {
        if (virtualKey >= range.firstKey && virtualKey <= range.lastKey)
            return range.firstSym + (virtualKey - range.firstKey);
    }
    return NoSymbol;
}

unsigned VirtualKeyOfKeycode(unsigned keycode)
{
    Display* display = XDisplayOrNull();
    if (display == nullptr || keycode == 0)
        return 0;
    // Returns the first virtual key whose keysym is on this keycode at any level, so a Shift+9
    // press still finds the 9 key.
    for (unsigned key = 1; key < 0xFF; ++key) {
        const KeySym sym = KeysymOfVirtualKey(key);
        if (sym != NoSymbol && XKeysymToKeycode(display, sym) == keycode)
            return key;
    }
    return 0;
}

bool GrabHotkey(int id, unsigned modifiers, unsigned virtualKey)
{
    Display* display = XDisplayOrNull();
    const KeySym sym = KeysymOfVirtualKey(virtualKey);
    if (display == nullptr || sym == NoSymbol)
        return false;
    const KeyCode keycode = XKeysymToKeycode(display, sym);
    const unsigned mask = MaskOfModifiers(modifiers);
    // An id holds one combination only, and a combination belongs to one id only.
    const bool taken = std::any_of(Grabs.begin(), Grabs.end(), [&](const Grab& g) {
        return g.id == id || (g.keycode == keycode && g.mask == mask);
    });
    // A keycode of 0 means no key on this keyboard has the keysym.
    if (keycode == 0 || taken || !GrabVariants(display, keycode, mask))
        return false;
    if (!FilterInstalled) {
        gdk_window_add_filter(nullptr, FilterKeyPress, nullptr);
        FilterInstalled = true;
    }
    Grabs.push_back({id, keycode, mask});
    return true;
}

bool UngrabHotkey(int id)
{
    const auto grab = std::find_if(Grabs.begin(), Grabs.end(), [id](const Grab& g) { return g.id == id; });
    Display* display = XDisplayOrNull();
    if (grab == Grabs.end() || display == nullptr)
        return false;
    // The server grabs are released before the record is erased.
    UngrabVariants(display, grab->keycode, grab->mask);
    Grabs.erase(grab);
    return true;
}

void SetHotkeyHandler(std::function<void(int id)> handler)
{
    Handler = std::move(handler);
}
