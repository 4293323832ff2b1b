/*
 * Defines the File menu's two commands declared in the matching header.
 */
#include "playback/OpenCommands.h"

void OpenFilesCommand() {}

void AddFolderCommand() {}
