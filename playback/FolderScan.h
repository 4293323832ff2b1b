#pragma once
// Folder scanning and the File menu's commands that open files and folders.
#include <string>
#include <vector>

// Replaces list with the supported files beside path and returns the index of path among them
// (0 when it is not among them).
int LoadFolderOfFile(const std::wstring& path, std::vector<std::wstring>& list);

void OpenFilesCommand();
void AddFolderCommand();
