#pragma once
// The General MIDI SoundFont that the system's packages install, for a set-up where the user has
// chosen none.
#include <string>

// The first of the usual SoundFont files under each folder of XDG_DATA_DIRS (/usr/local/share
// and /usr/share when it is unset or empty) that exists; empty when there is none.
std::wstring FindSystemSoundFont();
