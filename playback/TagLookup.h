#pragma once
// One lookup over every tag kind the audio library has for a channel, and the values that the tag
// viewers, the spoken answers and the announcements share. Values are UTF-8 without control
// characters (WithoutControlCharacters); empty when missing.
// User-interface thread; the channel's tag blocks are read while it exists.
#include <cstdint>
#include <optional>
#include <string>

// SourceStream when it is not 0, else PlaybackStream; 0 when nothing is playing.
std::uint32_t TagChannel();

// The first non-empty value of the key (TITLE, ARTIST, ALBUM, DATE, YEAR, TRACKNUMBER, TRACK,
// GENRE, COMMENT, DESCRIPTION): the key-value lists (a WAV file's RIFF INFO list among them), then
// ID3v2, then the radio metadata and headers.
std::string GetTagValue(std::uint32_t channel, const char* key);
// The now-playing text of a radio channel: "artist - title", the title, or the raw StreamTitle.
std::string GetStreamTitle(std::uint32_t channel);
// The "icy-name" header of the ICY headers, else of the HTTP headers.
std::string GetStationName(std::uint32_t channel);
// The "icy-br" header in kbps, 0 when there is none.
int GetStationBitrate(std::uint32_t channel);

// The stream title; else artist - title from the tags, or the one of them there is.
std::string TitleValue(std::uint32_t channel);
// "artist - title", or the one of them there is.
std::string ArtistAndTitle(const std::string& artist, const std::string& title);
std::string ArtistValue(std::uint32_t channel);
// The album from the tags, without the station name.
std::string AlbumValue(std::uint32_t channel);
std::string YearValue(std::uint32_t channel);
// TRACKNUMBER, TRACK, else the ID3v1.1 track number.
std::string TrackValue(std::uint32_t channel);
std::string CommentValue(std::uint32_t channel);
std::string GenreTagValue(std::uint32_t channel);
// The genre byte of the channel's ID3v1 block.
std::optional<int> Id3v1GenreNumber(std::uint32_t channel);
