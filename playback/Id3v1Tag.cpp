/*
 * Reads the fixed-offset fields of a 128-byte ID3v1 block. Text fields stop at their first zero,
 * lose trailing blanks and pass through Utf8OrAnsi. The track number counts only in the ID3v1.1
 * layout, and the genre byte is returned raw for lookup in the name tables.
 */
#include "playback/Id3v1Tag.h"

#include "playback/Id3v2Reader.h"

#include <cstring>

namespace {

struct FieldPlace {
    std::size_t offset;
    std::size_t width;
};

// Indexed by the order of Id3v1Field, so Title is bytes 3–32 and Year is bytes 93–96. The comment
// spans bytes 97–126, so it holds the ID3v1.1 track bytes.
constexpr std::array<FieldPlace, 5> FieldPlaces = {{{3, 30}, {33, 30}, {63, 30}, {93, 4}, {97, 30}}};
constexpr std::size_t TrackMarkerOffset = 125;
constexpr std::size_t TrackOffset = 126;
constexpr std::size_t GenreOffset = 127;

} // namespace

const std::array<std::string_view, 80> Id3v1GenreNames = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal",
    "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel",
    "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock",
    "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream",
    "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle",
    "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
};

const std::array<std::string_view, 20> Id3v1BasicGenreNames = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
};

std::string Id3v1Text(const char* block, Id3v1Field field)
{
    if (block == nullptr)
        return {};
    const FieldPlace place = FieldPlaces[static_cast<std::size_t>(field)];
    std::string_view text(block + place.offset, place.width);
    // With no zero, find gives npos and substr keeps the whole field, such as all 30 title bytes.
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return Utf8OrAnsi(text);
}

std::optional<int> Id3v1Track(const char* block)
{
    // ID3v1.1 puts the track in byte 126 only when byte 125 is zero. A zero track byte means no
    // track.
    if (block == nullptr || block[TrackMarkerOffset] != '\0' || block[TrackOffset] == '\0')
        return std::nullopt;
    return static_cast<unsigned char>(block[TrackOffset]);
}

std::optional<int> Id3v1Genre(const char* block)
{
    if (block == nullptr)
        return std::nullopt;
    // Any byte from 0 to 255 is returned, including those past the 80 names, so a lookup must
    // check the index.
    return static_cast<unsigned char>(block[GenreOffset]);
}
