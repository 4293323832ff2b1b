#pragma once
// Per-user file associations the freedesktop way: a desktop entry in
// $XDG_DATA_HOME/applications, default handlers in $XDG_CONFIG_HOME/mimeapps.list and MIME
// packages in $XDG_DATA_HOME/mime/packages. Only the current user's files change, and of
// mimeapps.list only the entries naming the given desktop file: other programs' entries, other
// groups and comments stay as they stand. Desktop ids are file names ("larkspindle.desktop").
#include <string>
#include <vector>

// One argument of a desktop entry's Exec key, quoted whole and escaped as desktop launchers read
// it ('"', '`', '$' and '\' inside the quotes, '%' doubled), and escaped once more as a string
// value, so any path survives both readings.
std::string QuoteExecArgument(const std::string& argument);

bool InstallDesktopEntry(const std::string& desktopId, const std::string& text);

// Writes $XDG_DATA_HOME/mime/packages/<fileName> (mime-info XML).
bool InstallMimePackage(const std::string& fileName, const std::string& xml);

// True when desktopId is the first default handler of the MIME type.
bool IsDefaultHandler(const std::string& desktopId, const std::string& mimeType);

// For each type: desktopId first in [Default Applications] and [Added Associations] (earlier
// handlers follow it, so they are the default again once it is removed) and out of
// [Removed Associations]. False when the file could not be written.
bool MakeDefaultHandler(const std::string& desktopId, const std::vector<std::string>& mimeTypes);

// For each type: desktopId out of [Default Applications] and [Added Associations]; a list that
// is left empty goes with its key, and a group left empty with its header. False when the file
// could not be written.
bool RemoveHandler(const std::string& desktopId, const std::vector<std::string>& mimeTypes);

// Takes the types out of the MimeType key of the user's installed desktop entry, which otherwise
// keeps naming the program as a handler (the user's folder outranks the system's); an entry
// left listing none is removed. True when there is no such entry; false when it could not be
// changed.
bool WithdrawDesktopEntryTypes(const std::string& desktopId, const std::vector<std::string>& mimeTypes);

// Runs update-desktop-database and update-mime-database on the user's folders, each when
// installed, so that desktops and file managers see the change.
void RefreshAssociationDatabases();
