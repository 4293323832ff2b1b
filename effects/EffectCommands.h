#pragma once
// The effect commands of the main window: choosing and stepping a parameter, and the switches.

// direction -1 or +1
void SelectEffectParam(int direction);
void StepEffectParam(int direction);
void ResetEffectParamToDefault();
void SetEffectParamToMin();
void SetEffectParamToMax();
// 0 volume, 1 pitch, 2 tempo, 3 rate
void ToggleStreamControl(int control);
// 0 reverb (cycles the kind), 1 echo, 2 EQ, 3 compressor, 4 stereo width, 5 centre cancel,
// 6 convolution, 7 3D audio
void ToggleEffectGroup(int group);
