#include "shell/GlobalHotkeys.h"

std::vector<HotkeyBinding> HotkeyBindings;

const std::array<HotkeyAction, 39> HotkeyActions = {{
    {201, L"Play/Pause"},
    {212, L"Play"},
    {213, L"Pause"},
    {202, L"Stop"},
    {203, L"Previous Track"},
    {204, L"Next Track"},
    {205, L"Seek Backward"},
    {206, L"Seek Forward"},
    {220, L"Previous Seek Unit"},
    {221, L"Next Seek Unit"},
    {250, L"Speak Seek Unit"},
    {207, L"Volume Up"},
    {208, L"Volume Down"},
    {209, L"Speak Elapsed"},
    {210, L"Speak Remaining"},
    {211, L"Speak Total"},
    {214, L"Speak Now Playing"},
    {230, L"Previous Effect"},
    {231, L"Next Effect"},
    {232, L"Increase Effect"},
    {233, L"Decrease Effect"},
    {240, L"Toggle Volume"},
    {241, L"Toggle Pitch"},
    {242, L"Toggle Tempo"},
    {243, L"Toggle Rate"},
    {244, L"Toggle Reverb"},
    {245, L"Toggle Echo"},
    {246, L"Toggle EQ"},
    {247, L"Toggle Compressor"},
    {248, L"Toggle Stereo Width"},
    {249, L"Toggle Center Cancel"},
    {252, L"Toggle Convolution Reverb"},
    {251, L"Toggle 3D Audio"},
    {702, L"Toggle Window"},
    {105, L"YouTube Search"},
    {820, L"Toggle Recording"},
    {215, L"Toggle Shuffle"},
    {237, L"Audio Device Menu"},
    {218, L"Toggle Mute"},
}};

void LoadHotkeys() {}

void RegisterGlobalHotkeys() {}

void UnregisterGlobalHotkeys() {}
