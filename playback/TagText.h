#pragma once
// The tag texts of the open item, for the text viewer; empty when a tag is missing.
#include <cstdint>
#include <string>

// The first non-empty value of the key (TITLE, ARTIST, ...) in the channel's tags, UTF-8; empty
// when the channel is 0 or has none.
std::string GetTagValue(std::uint32_t channel, const char* key);
// The now-playing text of a radio channel, UTF-8; empty when it announced none.
std::string GetStreamTitle(std::uint32_t channel);
// The "icy-br" header of a radio channel in kbps, 0 when it has none.
int GetStationBitrate(std::uint32_t channel);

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
