#pragma once
// Reading M3U, M3U8 and PLS playlist files into lists of entries, and writing the playlist as
// M3U. Entries come back in file order as network addresses (any scheme of two or more letters
// before "://" except "file://", kept as written) or local paths; a folder named in a playlist is replaced by its supported
// files, and a playlist named in a playlist is an entry like any file.
#include <string>
#include <string_view>
#include <vector>

// True when an entry text is a network address, kept as written: a scheme of two or more
// characters (one letter before ':' is a drive) and "://" (http, rtsp, mms, rtmp and the like),
// except "file://", which names a local file.
bool IsNetworkAddressEntry(std::wstring_view text);

// True when the extension (from the last '.' of the path, any case) is ".m3u", ".m3u8" or ".pls".
bool IsPlaylistFile(std::wstring_view path);

// ReadPlsPlaylist for ".pls", ReadM3uPlaylist for every other extension; empty without a '.'.
std::vector<std::wstring> ReadPlaylistFile(const std::wstring& path);

// The entries of a playlist file; empty when it cannot be opened or holds none. Relative
// entries are joined to the folder of path, with '\' taken as a separator; "file://" entries
// become the local paths they name (entries for other hosts are dropped). Nothing is normalised
// and entries are not checked for existence. M3U lines are read whole up to the length of a
// "file://" address of the longest path the system takes with every byte escaped; a longer line
// names no file and is passed over. A PLS file gives every FileN key in number order, past gaps.
std::vector<std::wstring> ReadM3uPlaylist(const std::wstring& path);
std::vector<std::wstring> ReadPlsPlaylist(const std::wstring& path);

// Writes items as UTF-8 M3U with a byte-order mark and CR LF line ends, "#EXTM3U" first; false
// when the file could not be written, and then an existing file at path is left as it was.
// Each item comes back from ReadM3uPlaylist as it was: a local path holding CR or LF, or with a
// blank or tab at an end, is written as a "file://" address with its bytes percent-escaped. A
// web address with such characters has every CR, LF, blank and tab percent-escaped instead, the
// only form in which an address can hold them.
bool WriteM3uPlaylist(const std::wstring& path, const std::vector<std::wstring>& items);

// Appends the entries of path when it is a playlist file, the supported files under it when it
// is a folder (sorted as Add Folder sorts them), else path itself: how paths from the command
// line, a second start and the Open dialog join a list.
void AppendPathOrPlaylistEntries(const std::wstring& path, std::vector<std::wstring>& list);
