#pragma once
// The program as the current user's handler of its 49 audio, playlist and video file types.
// On this desktop an extension is associated when the program is the first default handler of
// each MIME type the extension has (XDG mimeapps.list); the program's desktop entry carries its
// command. Failures are not reported: an extension that cannot be written keeps its handler.
#include <array>
#include <string_view>

struct FileTypeEntry {
    const char* extension; // with its dot
    std::array<const char*, 3> mimeTypes; // unused places are null
};

extern const std::array<FileTypeEntry, 49> FileTypeTable;

bool IsFileTypeAssociated(std::string_view extension);
// Writes the desktop entry (with the executable's current path) and makes the program the
// default handler of the extension's types.
void RegisterFileType(std::string_view extension);
// Registers every extension of the table that is not associated, then refreshes the desktop's
// databases once.
void RegisterAllFileTypes();
// Takes the program out of the handlers of every type of the table, leaving each type's other
// handlers as they were (the earlier default is the default again), and the types out of the
// desktop entry, which goes when it lists none.
void UnregisterAllFileTypes();
