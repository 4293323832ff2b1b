#pragma once
// The effect commands of the main window: choosing and stepping a parameter, and the switches.
// Each speaks its answer (interrupting): parameters only while SpeakEffectChanges is on, the
// switches and refusals always. User-interface thread.
#include <vector>

// The ids open to selection now, in id order: the enabled stream controls, the current reverb
// algorithm's parameters and those of the groups that are on.
std::vector<int> ListAvailableEffectParams();

// offset -1 or +1; stops at either end of the list, announcing the same parameter again.
void SelectEffectParam(int offset);
// direction +1 or -1.
void StepEffectParam(int direction);
void ResetEffectParamToDefault();
void SetEffectParamToMin();
void SetEffectParamToMax();
// Speaks the selected parameter's name, value and unit.
void AnnounceEffectParam();
// 0 volume, 1 pitch, 2 tempo, 3 rate
void ToggleStreamControl(int control);
// 0 reverb (cycles the algorithm), 1 echo, 2 EQ, 3 compressor, 4 stereo width, 5 centre cancel,
// 6 convolution, 7 3D audio
void ToggleEffectGroup(int group);
