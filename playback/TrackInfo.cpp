/*
 * Speaks facts about the open item on request: its file name or address, its tags, its sound
 * format and its duration. Values come from the video player when MediaKind says video and from
 * the audio channels otherwise. When there is nothing to say, a translated fall-back such as
 * "Nothing playing" or "No title" is spoken. Stream titles cross threads through a locked queue:
 * QueueStreamTitle appends, and each OnStreamMetaChanged takes the oldest, records it in the song
 * history and may announce it.
 */
#include "playback/TrackInfo.h"

#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/system/TextHelpers.h"
#include "playback/Id3v1Tag.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "playback/TagLookup.h"
#include "playback/TempoProcessor.h"
#include "playback/VideoPlayer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>

namespace {

// The titles the metadata sync kept, oldest first, one per notification not yet handled.
std::mutex PendingTitlesLock;
std::deque<std::string> PendingTitles; // guarded by PendingTitlesLock

// The oldest pending title, removed from the queue; nothing when none is waiting.
std::optional<std::string> TakePendingTitle()
{
    std::lock_guard guard(PendingTitlesLock);
    if (PendingTitles.empty())
        return std::nullopt;
    std::string title = std::move(PendingTitles.front());
    PendingTitles.pop_front();
    return title;
}

constexpr std::size_t SpokenTextSize = 128; // texts are cut to 127 bytes
constexpr int SecondsPerHour = 3600;
constexpr int SecondsPerMinute = 60;

using ValueOf = std::string (*)(std::uint32_t channel);
using VideoValueOf = std::string (*)();

void SpeakFallback(const char* text)
{
    Speak(TranslateUtf8(text), true);
}

// The value of what is open: from the tags of the audio channel, or of the video; nothing when
// neither is open.
std::optional<std::string> OpenItemValue(ValueOf audio, VideoValueOf video)
{
    if (MediaKind == MediaKindVideo)
        return video();
    const std::uint32_t channel = TagChannel();
    if (channel == 0)
        return std::nullopt;
    return audio(channel);
}

// The translated prefix and the value, else the fall-back; "Nothing playing" when nothing is open.
void SpeakTag(ValueOf value, VideoValueOf videoValue, const char* prefix, const char* fallback)
{
    const std::optional<std::string> text = OpenItemValue(value, videoValue);
    if (!text)
        SpeakFallback("Nothing playing");
    else if (text->empty())
        SpeakFallback(fallback);
    else
        SpeakInfoText((*prefix != '\0' ? TranslateUtf8(prefix) : std::string()) + *text);
}

std::string VideoTag(const char* key, const char* otherKey)
{
    std::string value = VideoPlayer::GetTag(key);
    // The first key's value, else the second's: for a year, DATE comes before YEAR.
    return value.empty() ? VideoPlayer::GetTag(otherKey) : value;
}

// The spoken genre knows all 80 names of the ID3v1 list, and no numbers.
std::string SpokenGenre(std::uint32_t channel)
{
    std::string genre = GenreTagValue(channel);
    if (!genre.empty())
        return genre;
    const std::optional<int> number = Id3v1GenreNumber(channel);
    // A number past the end of the name table gives an empty string, which SpeakTag turns into "No
    // genre".
    if (!number || *number >= static_cast<int>(Id3v1GenreNames.size()))
        return {};
    return std::string(Id3v1GenreNames[static_cast<std::size_t>(*number)]);
}

std::string Format(const char* key, int a, int b, int c)
{
    std::array<char, SpokenTextSize> text{};
    // The translated key is the format, and output longer than 127 bytes is cut. Trailing
    // arguments the format does not use, such as the zeros DurationWords passes, are ignored.
    std::snprintf(text.data(), text.size(), TranslateUtf8(key).c_str(), a, b, c);
    return text.data();
}

std::string Format(const char* key, int a, int b, const std::string& word)
{
    std::array<char, SpokenTextSize> text{};
    std::snprintf(text.data(), text.size(), TranslateUtf8(key).c_str(), a, b, word.c_str());
    return text.data();
}

std::string StreamInfoText(int bitrate, int rate, std::uint32_t channels, int bits)
{
    const std::string word = TranslateUtf8(channels == 1 ? "mono" : channels == 2 ? "stereo" : "multi-channel");
    // Example: bitrate 320 at 44100 Hz with 2 channels gives "320 kbps, 44100 Hz, stereo"; with no
    // bitrate, a float stream gives "32-bit, 44100 Hz, stereo". Any channel count but 1 or 2, 0
    // included, is multi-channel.
    return bitrate > 0 ? Format("%d kbps, %d Hz, %s", bitrate, rate, word) : Format("%d-bit, %d Hz, %s", bits, rate, word);
}

void SpeakVideoStreamInfo()
{
    const std::optional<VideoSoundFormat> format = VideoPlayer::GetSoundFormat();
    if (!format)
        SpeakFallback("Cannot get info");
    else
        SpeakInfoText(StreamInfoText(format->bitrateKbps, format->rate, static_cast<std::uint32_t>(format->channels), format->bits));
}

int ChannelBitrate(std::uint32_t channel)
{
    float bitrate = 0;
    if (BASS_ChannelGetAttribute(channel, BASS_ATTRIB_BITRATE, &bitrate) && bitrate > 0)
        return static_cast<int>(bitrate);
    // A reported bitrate of 0 or less falls back to GetStationBitrate.
    return GetStationBitrate(channel);
}

int SampleBits(std::uint32_t flags)
{
    if (flags & BASS_SAMPLE_8BITS)
        return 8;
    // Flags are checked in order: 8-bit first, then float as 32-bit, and anything else counts as
    // 16-bit.
    return (flags & BASS_SAMPLE_FLOAT) ? 32 : 16;
}

bool HasCurrentItem()
{
    return CurrentTrackIndex >= 0 && static_cast<std::size_t>(CurrentTrackIndex) < Playlist.size();
}

// In seconds, 0 while unknown.
double OpenItemLength()
{
    if (MediaKind == MediaKindVideo)
        return VideoPlayer::GetDuration();
    TempoProcessor* processor = CurrentTempoProcessor();
    // Only an active processor is asked, so a released stream reads as unknown.
    return processor != nullptr && processor->IsActive() ? processor->GetLengthSeconds() : 0;
}

std::string DurationWords(double seconds)
{
    const int whole = static_cast<int>(seconds);
    const int hours = whole / SecondsPerHour;
    const int minutes = whole % SecondsPerHour / SecondsPerMinute;
    // Example: 3725 s gives 1 hour, 2 minutes, 5 seconds; 125 s gives 2 minutes, 5 seconds;
    // fractions are dropped, so 59.9 s reads as 59 seconds.
    const int rest = whole % SecondsPerMinute;
    if (hours >= 1)
        return Format("Duration: %d hours, %d minutes, %d seconds", hours, minutes, rest);
    if (minutes > 0)
        return Format("Duration: %d minutes, %d seconds", minutes, rest, 0);
    return Format("Duration: %d seconds", rest, 0, 0);
}

} // namespace

void SpeakInfoText(const std::string& utf8)
{
    SpeakWide(Utf8ToWide(utf8), true);
}

void SpeakFileName()
{
    if (!HasCurrentItem()) {
        SpeakFallback("Nothing playing");
        return;
    }
    const std::wstring& item = Playlist[static_cast<std::size_t>(CurrentTrackIndex)];
    if (IsNetworkUrl(item))
        SpeakWide(Translate("URL: ") + item, true);
    else
        SpeakWide(Translate("Filename: ") + GetFileNamePart(item), true);
}

void SpeakTitle()
{
    SpeakTag(TitleValue, [] { return ArtistAndTitle(VideoPlayer::GetTag("ARTIST"), VideoPlayer::GetTag("TITLE")); }, "",
        "No title");
}

void SpeakArtist()
{
    SpeakTag(ArtistValue, [] { return VideoPlayer::GetTag("ARTIST"); }, "Artist: ", "No artist");
}

void SpeakAlbum()
{
    const std::uint32_t channel = TagChannel();
    // For a station with no album tag, its name is spoken in place of "No album".
    if (channel != 0 && AlbumValue(channel).empty() && !GetStationName(channel).empty())
        SpeakInfoText(TranslateUtf8("Station: ") + GetStationName(channel));
    else
        SpeakTag(AlbumValue, [] { return VideoPlayer::GetTag("ALBUM"); }, "Album: ", "No album");
}

void SpeakYear()
{
    SpeakTag(YearValue, [] { return VideoTag("DATE", "YEAR"); }, "Year: ", "No year");
}

void SpeakTrackNumber()
{
    SpeakTag(TrackValue, [] { return VideoTag("TRACKNUMBER", "TRACK"); }, "Track: ", "No track number");
}

void SpeakGenre()
{
    SpeakTag(SpokenGenre, [] { return VideoPlayer::GetTag("GENRE"); }, "Genre: ", "No genre");
}

void SpeakComment()
{
    SpeakTag(CommentValue, [] { return VideoTag("COMMENT", "DESCRIPTION"); }, "Comment: ", "No comment");
}

void SpeakStreamInfo()
{
    if (MediaKind == MediaKindVideo) {
        SpeakVideoStreamInfo();
        return;
    }
    BASS_CHANNELINFO info{};
    if (PlaybackStream == 0) {
        SpeakFallback("Nothing playing");
        return;
    }
    if (!BASS_ChannelGetInfo(PlaybackStream, &info)) {
        SpeakFallback("Cannot get info");
        return;
    }
    // The format comes from the playback stream and the bitrate from the tag channel.
    SpeakInfoText(StreamInfoText(ChannelBitrate(TagChannel()), static_cast<int>(info.freq), info.chans, SampleBits(info.flags)));
}

void SpeakDuration()
{
    // Video skips the stream check, and its duration comes from the player.
    if (PlaybackStream == 0 && MediaKind != MediaKindVideo) {
        SpeakFallback("Nothing playing");
        return;
    }
    const double length = OpenItemLength();
    if (length > 0)
        SpeakInfoText(DurationWords(length));
    else if (HasCurrentItem() && IsNetworkUrl(Playlist[static_cast<std::size_t>(CurrentTrackIndex)]))
        SpeakFallback("Live stream");
    else
        SpeakFallback("Unknown duration");
}

void QueueStreamTitle(std::string title)
{
    std::lock_guard guard(PendingTitlesLock);
    PendingTitles.push_back(std::move(title));
}

void OnStreamMetaChanged()
{
    std::optional<std::string> title = TakePendingTitle();
    if (!title) {
        const std::uint32_t channel = TagChannel();
        if (channel == 0)
            return;
        // With no queued title, the tag channel's current stream title is read instead.
        title = GetStreamTitle(channel);
    }
    // An empty title is neither recorded nor spoken.
    if (title->empty())
        return;
    DbAddSongHistory(Utf8ToWide(*title));
    // Every non-empty title goes to the history; whether it is spoken depends on
    // AnnounceTrackChanges.
    if (AnnounceTrackChanges)
        Speak(*title, true);
}

int GetCurrentBitrate()
{
    float bitrate = 0;
    if (InfoChannel != 0 && BASS_ChannelGetAttribute(InfoChannel, BASS_ATTRIB_BITRATE, &bitrate) && bitrate > 0)
        return static_cast<int>(bitrate);
    if (BitrateAtOpen > 0)
        return BitrateAtOpen;
    // Order of sources: the info channel's live bitrate, then the one kept at open, then the
    // station's, with negative values read as 0.
    return InfoChannel != 0 ? std::max(GetStationBitrate(InfoChannel), 0) : 0;
}
