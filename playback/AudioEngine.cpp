#include "playback/AudioEngine.h"

bool InitAudioEngine()
{
    return true;
}

void ShutdownAudioEngine() {}

std::wstring DescribeLoadedPlugins()
{
    return {};
}

void ShowAudioDeviceMenu(wxWindow*) {}

void SwitchAudioDevice(int) {}
