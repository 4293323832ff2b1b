#include "shell/OptionsDialog.h"

void ShowOptions(wxWindow*) {}
