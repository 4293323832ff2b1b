#pragma once
// Keys as the program's key tables name them. The tables bind the digit keys (with and without
// Shift) by the physical key, as virtual keys do; X11 reports what the layout makes of the key
// instead: Shift+9 arrives as '(' on a US layout, and an AZERTY digit row gives '&', 'é', ...
// without Shift.

// '0' .. '9' when the key with this X hardware keycode carries a digit on its first or second
// level (group 0); 0 for any other key or when there is no display.
int DigitOfHardwareKey(unsigned hardwareKeycode);
