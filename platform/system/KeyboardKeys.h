#pragma once
// Keys as the program's key tables name them. The tables are of virtual keys, which name the
// physical key: the digit keys (with and without Shift), the comma, period, minus and plus keys
// (the key that carries that character, whichever level), the two bracket keys (by position).
// X11 reports what the layout makes of the key instead: Shift+9 arrives as '(' on a US layout, an
// AZERTY digit row gives '&', 'é', ... without Shift, AZERTY's period key gives ';' and the
// QWERTZ plus key gives '+'.
#include <vector>

// The table keys ('0' .. '9', ',', '.', '-', '=', '[', ']') the key with this X hardware keycode
// stands for, the best first: its digit, then the punctuation it carries on its first or second
// level (group 0), then the bracket of its position. Empty for any other key or without a display.
std::vector<int> TableKeysOfHardwareKey(unsigned hardwareKeycode);
