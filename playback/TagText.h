#pragma once
// The tag texts of the playing item as the tag viewers and the window title show them: each the
// value, else its translated fall-back ("No title", ...), or the translated "Nothing playing" when
// nothing plays. User-interface thread.
#include <string>

std::wstring GetTitleText();
std::wstring GetArtistText();
std::wstring GetAlbumText();
std::wstring GetYearText();
std::wstring GetTrackText();
std::wstring GetGenreText();
std::wstring GetCommentText();
std::wstring GetBitrateText();
std::wstring GetDurationText();
// Not translated: "Nothing playing" without a current item; an address whole; else the file name.
std::wstring GetFileNameText();
