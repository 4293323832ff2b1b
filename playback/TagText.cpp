/*
 * Turns tag values of the channel TagChannel picks into wide strings for display: each getter
 * hands a value function and a fall-back key to TagText, which handles no channel and empty values
 * once. The file name getter alone reads the playlist.
 */
#include "playback/TagText.h"

#include "core/Translation.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/system/TextHelpers.h"
#include "playback/Id3v1Tag.h"
#include "playback/Playlist.h"
#include "playback/TagLookup.h"
#include "playback/TempoProcessor.h"

#include <array>
#include <cstdio>

namespace {

constexpr int FirstNumberedGenre = 20;
constexpr int LastNumberedGenre = 191;

using ValueOf = std::string (*)(std::uint32_t channel);

// The value of the playing item, else the translated fall-back.
std::wstring TagText(ValueOf value, const char* fallback)
{
    const std::uint32_t channel = TagChannel();
    if (channel == 0)
        return Translate("Nothing playing");
    const std::string text = value(channel);
    return text.empty() ? Translate(fallback) : Utf8ToWide(text);
}

std::string AlbumOrStation(std::uint32_t channel)
{
    const std::string album = AlbumValue(channel);
    return album.empty() ? GetStationName(channel) : album;
}

// Genres past the 20 basic names are given by number; 192 and above are none.
std::string GenreText(std::uint32_t channel)
{
    std::string genre = GenreTagValue(channel);
    if (!genre.empty())
        return genre;
    const std::optional<int> number = Id3v1GenreNumber(channel);
    if (!number || *number > LastNumberedGenre)
        return {};
    // 17 gives the basic name at index 17, 100 gives "100", and 200 gives empty, hence "No genre".
    if (*number < FirstNumberedGenre)
        return std::string(Id3v1BasicGenreNames[static_cast<std::size_t>(*number)]);
    return std::to_string(*number);
}

std::string ChannelsWord(std::uint32_t channels)
{
    return TranslateUtf8(channels == 1 ? "Mono" : channels == 2 ? "Stereo" : "Multi-channel");
}

std::string BitrateText(std::uint32_t channel)
{
    BASS_CHANNELINFO info{};
    float bitrate = 0;
    // A bitrate of 0 or below counts as unknown, so no "0 kbps" text is made.
    if (!BASS_ChannelGetInfo(channel, &info) || !BASS_ChannelGetAttribute(channel, BASS_ATTRIB_BITRATE, &bitrate) ||
        bitrate <= 0)
        return {};
    std::array<char, 128> text{};
    // A translation must keep the %.0f, %d, %s order; 320, 44100 and two channels give "320 kbps,
    // 44100 Hz, Stereo" in English. Longer than 127 bytes is cut.
    std::snprintf(text.data(), text.size(), TranslateUtf8("%.0f kbps, %d Hz, %s").c_str(), static_cast<double>(bitrate),
        static_cast<int>(info.freq), ChannelsWord(info.chans).c_str());
    return text.data();
}

std::string DurationText(std::uint32_t channel)
{
    // A live stream's processor has no length: that is no duration of 0:00.
    TempoProcessor* processor = CurrentTempoProcessor();
    // CurrentTempoProcessor makes a processor when none exists, so this check can create one;
    // without a positive processor length the library's byte length is used.
    if (processor != nullptr && processor->IsActive() && processor->GetLengthSeconds() > 0)
        return WideToUtf8(FormatDuration(processor->GetLengthSeconds()));
    const std::uint64_t length = BASS_ChannelGetLength(channel, BASS_POS_BYTE);
    // The library answers all-ones for an unknown length, which gives "Unknown duration".
    if (length == static_cast<std::uint64_t>(-1))
        return {};
    return WideToUtf8(FormatDuration(BASS_ChannelBytes2Seconds(channel, length)));
}

} // namespace

std::wstring GetTitleText()
{
    return TagText(TitleValue, "No title");
}

std::wstring GetArtistText()
{
    return TagText(ArtistValue, "No artist");
}

std::wstring GetAlbumText()
{
    return TagText(AlbumOrStation, "No album");
}

std::wstring GetYearText()
{
    return TagText(YearValue, "No year");
}

std::wstring GetTrackText()
{
    return TagText(TrackValue, "No track");
}

std::wstring GetGenreText()
{
    return TagText(GenreText, "No genre");
}

std::wstring GetCommentText()
{
    return TagText(CommentValue, "No comment");
}

std::wstring GetBitrateText()
{
    return TagText(BitrateText, "Unknown bitrate");
}

std::wstring GetDurationText()
{
    return TagText(DurationText, "Unknown duration");
}

std::wstring GetFileNameText()
{
    // -1 or an index past the end gives the untranslated text.
    if (CurrentTrackIndex < 0 || static_cast<std::size_t>(CurrentTrackIndex) >= Playlist.size())
        return L"Nothing playing";
    const std::wstring& item = Playlist[static_cast<std::size_t>(CurrentTrackIndex)];
    return IsNetworkUrl(item) ? item : GetFileNamePart(item);
}
