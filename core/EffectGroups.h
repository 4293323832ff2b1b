#pragma once
// The on/off switches of the eight effect groups: 0 Reverb, 1 Echo, 2 EQ, 3 Compressor,
// 4 StereoWidth, 5 CenterCancel, 6 Convolution, 7 SpatialAudio. Set on the user-interface thread;
// the audio thread reads them (and may clear group 7 when 3D audio fails), so they are atomic.

constexpr int EffectGroupCount = 8;

// Stores a switch and gives the one it replaced; a group outside 0 to 7 is ignored (false). It
// takes effect when the effects chain is next built (SetEffectGroupEnabled of the effects also
// changes the chain of what plays).
bool StoreEffectGroupSwitch(int group, bool on);

// Group 0 answers whether a reverb algorithm is chosen (CurrentReverbAlgorithm above 0), whatever
// its stored switch says; groups 1 to 7 their switch; any other group false.
bool IsEffectGroupEnabled(int group);
