#pragma once
// Putting a downloaded and verified update in place. Either way the program is to close once the
// update has been handed on: a package goes to the desktop's package installer, which asks the
// user (nothing is installed silently); an archive goes to a fixed script that waits for the
// program to end, puts the archive's files into the program folder so that any failure leaves
// the old program whole, and starts the program again.
#include <sys/types.h>

#include <string>

enum class UpdateLaunch { Started, FileMissing, LaunchFailed };

// Opens the .deb with xdg-open.
UpdateLaunch LaunchPackageInstaller(const std::string& package);

// Writes the update script beside the archive (in the download's private folder) and starts it,
// detached, with the process to wait for, the archive, the program folder and the executable's
// file name as its arguments: no path is ever part of the script's text.
UpdateLaunch LaunchArchiveUpdate(const std::string& archive, const std::string& programFolder,
    const std::string& executableName, pid_t program);

// When the update script started this run after an update it could not install, the English
// text saying why (a translation key), else null. The script's word is then taken out of the
// environment, so that no program started later inherits it: call this before other threads run.
const char* TakeFailedUpdateReason();

// An update script killed part-way (a logout, a power cut) leaves new files in the program folder
// beside old ones, the old ones in its staging folder ".larkspindle-update.*" there. While no
// script is at work, each such folder is undone: the old files go back over the files the update
// placed (never over one that changed since, as a fresh copy unpacked over the folder), the new
// ones it added go, and the staging folder is removed, so that the folder holds one version whole.
// A script that ended renames its staging folder ".larkspindle-done.*" first, which only goes.
// What it found, as a program notice's key: null when there was nothing to undo. Call it at the
// start, before anything uses the program's files.
const char* PutBackInterruptedUpdate(const std::string& programFolder);
