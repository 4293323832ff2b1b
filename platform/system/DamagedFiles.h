#pragma once
// Keeping a damaged file of the program's own (its library or settings) out of the way without
// losing it: it is renamed, never deleted, so the user or a repair tool can still read it.
#include <string>

// Renames path to path + ".damaged-YYYY-MM-DD" (local date), or to the first free name of
// ".damaged-YYYY-MM-DD-2", "-3" ... when that exists; a folder is moved the same way. Returns the
// new path, or an empty string when nothing could be renamed (path stays as it was).
std::string MoveAsideAsDamaged(const std::string& path);

// Renames companion (a file that belongs with the one moved aside, such as its journal) to
// movedPath + suffix, when it exists; false when it exists but could not be renamed.
bool MoveCompanionAside(const std::string& companion, const std::string& movedPath, const std::string& suffix);
