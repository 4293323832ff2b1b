#include "effects/EffectCommands.h"

void SelectEffectParam(int) {}

void StepEffectParam(int) {}

void ResetEffectParamToDefault() {}

void SetEffectParamToMin() {}

void SetEffectParamToMax() {}

void ToggleStreamControl(int) {}

void ToggleEffectGroup(int) {}
