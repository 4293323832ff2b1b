#pragma once
// Where the program keeps its files: beside the executable in a portable copy, in the per-user
// folders in an installed one. Nothing is cached, so a marker added while running counts at once.
#include <string>

// The folder of the running executable, without a trailing separator ("." when unknown).
std::wstring ProgramDirectory();

// True when "installed.txt" (a file or a folder) lies beside the executable.
bool IsInstalledCopy();

// $XDG_CONFIG_HOME/Larkspindle (default ~/.config/Larkspindle), created 0700 when missing.
// Empty when the folder cannot be determined or created.
std::wstring RoamingDataFolder();

// $XDG_DATA_HOME/Larkspindle (default ~/.local/share/Larkspindle), created 0700 when missing.
std::wstring LocalDataFolder();

// Creates every missing folder of the path with mode 0700; true when the folder exists after.
bool CreatePrivateFolder(const std::string& utf8Path);
