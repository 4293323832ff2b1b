#pragma once
// GTK takes no arrow key without a modifier for a menu item, so wx drops such a hint from a
// menu label; the tests of menu labels allow that loss for these keys alone.
#include <wx/accel.h>
#include <wx/defs.h>

inline bool IsPlainArrowKey(int flags, int keyCode)
{
    return flags == wxACCEL_NORMAL
        && (keyCode == WXK_LEFT || keyCode == WXK_RIGHT || keyCode == WXK_UP || keyCode == WXK_DOWN);
}
