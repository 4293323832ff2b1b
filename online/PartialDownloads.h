#pragma once
// Partial episode downloads left behind: a worker writes "<target>.larkspindle-<hex digits>.part"
// beside its target and renames it when the episode has arrived, removing it on any failure; a
// program that was killed meanwhile leaves it. The marker in the name keeps the clean-up off the
// partial files of browsers and other programs, which share downloads folders (an earlier
// version's "<target>.<hex digits>.part" is left too, as a browser's "notes.2024.part" looks the
// same). A worker holds a lock on its file while it writes, so a file nobody holds belongs to no
// running download.
#include <string>

// The name of the partial file of target with the given hex digits.
std::string PartialDownloadName(const std::string& target, const std::string& digits);

// Takes the lock a running download holds on its partial file (an open descriptor of it).
void HoldPartialDownload(int file);

// Removes, on a thread of its own, every partial download of that naming in the downloads
// folder and in its folders (one per feed) that no running download holds. Other files, and
// folders further down, are left alone.
void StartPartialDownloadCleanup(const std::wstring& downloadsFolder);

// The same, done at once; for the thread above and for tests.
void RemoveStalePartialDownloads(const std::string& downloadsFolder);
