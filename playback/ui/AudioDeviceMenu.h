#pragma once
// The popup of output devices. User-interface thread.

class wxWindow;

// The popup of output devices at the mouse; the chosen device arrives as command 5000 + n.
void ShowAudioDeviceMenu(wxWindow* owner);
