#pragma once
// The File menu's commands that replace the playlist with chosen files or a folder.

void OpenFilesCommand();
void AddFolderCommand();
