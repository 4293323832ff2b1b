#pragma once
// The tag texts of the open item, for the text viewer; empty when a tag is missing.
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
std::wstring GetFileNameText();
