#pragma once
// The audio library's set-up for the program and the choice of output device.
#include <string>

class wxWindow;

// Sets up the output device, buffers, plug-ins and network options. False when the audio library
// cannot be used at all; the main window then refuses to open.
bool InitAudioEngine();
void ShutdownAudioEngine();

// The text of the Help menu's "Loaded Plugins" box.
std::wstring DescribeLoadedPlugins();

// The popup of output devices at the mouse; the chosen device arrives as command 5000 + n.
void ShowAudioDeviceMenu(wxWindow* owner);
void SwitchAudioDevice(int deviceIndex);
