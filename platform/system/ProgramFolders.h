#pragma once
// Where the program keeps its files: beside the executable in a portable copy, in the per-user
// folders in an installed one. Nothing is cached, so a marker added while running counts at once.
#include <string>

// The running executable's full path (UTF-8); empty when unknown.
std::string ExecutablePath();

// $variable when it names an absolute folder, else $HOME joined with homeFallback ("" when neither
// is absolute): the XDG base folders, such as XDG_DATA_HOME and ".local/share".
std::string XdgBase(const char* variable, const char* homeFallback);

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
