#include "playback/FolderScan.h"

int LoadFolderOfFile(const std::wstring& path, std::vector<std::wstring>& list)
{
    list.assign(1, path);
    return 0;
}

void OpenFilesCommand() {}

void AddFolderCommand() {}
