#pragma once
// What the main window gives the logic below it through the window port.
#include "core/WindowPort.h"

// The port of the main window; its members look the window up at each call.
WindowPort MainWindowPort();
