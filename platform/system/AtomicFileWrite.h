#pragma once
// Replacing a file's contents so that a failure leaves the old file as it was.
#include <string>
#include <string_view>

// Writes bytes to a new file beside path, flushes it to disk and renames it over path; false,
// with the temporary file removed and path untouched, when any step fails. An existing file's
// permissions are kept; a symbolic link at path stays and its target is replaced.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

// Writes every byte to the descriptor, again after an interrupted write; false on an error.
bool WriteAll(int fd, std::string_view bytes);

// The file a replacing write to path must change: the target of a symbolic link, else path
// itself; empty when path is a link that leads nowhere.
std::string ResolveWriteTarget(const std::string& path);
