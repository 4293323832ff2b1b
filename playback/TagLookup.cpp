/*
 * Answers one tag key for a channel by asking each source in a fixed order and keeping the first
 * value that is non-empty after cleaning: key-value lists, ID3v2 frames, ICY headers with the
 * radio StreamTitle, then HTTP headers. Station text is read as UTF-8 or else ANSI and stripped of
 * control characters. The named value functions layer fall-backs on GetTagValue: DATE before YEAR,
 * TRACKNUMBER before TRACK, COMMENT before DESCRIPTION, and the ID3v1 block when all are empty.
 */
#include "playback/TagLookup.h"

#include "platform/audio/AudioLibrary.h"
#include "platform/system/TextHelpers.h"
#include "playback/Id3v1Tag.h"
#include "playback/Id3v2Reader.h"
#include "playback/MediaOpen.h"
#include "playback/TagLists.h"

#include <array>
#include <charconv>
#include <string_view>

namespace {

// Asked before the ID3v2 tag, a WAV file's RIFF INFO list among them: the ID3 chunk answers what
// the list leaves out.
constexpr std::array<std::uint32_t, 6> KeyValueKinds = {
    BASS_TAG_OGG, BASS_TAG_APE, BASS_TAG_MP4, BASS_TAG_WMA, BASS_TAG_RIFF_INFO, BASS_TAG_MF};

// Pairs a key name with the ID3v2 frame id that holds it.
struct Id3v2Key {
    std::string_view key;
    std::string_view frame;
};

// TRACK and TRACKNUMBER both map to TRCK; keys not listed, such as DESCRIPTION, get nothing from
// ID3v2.
constexpr std::array<Id3v2Key, 9> Id3v2Keys = {{
    {"TITLE", "TIT2"}, {"ARTIST", "TPE1"}, {"ALBUM", "TALB"}, {"YEAR", "TYER"}, {"DATE", "TDRC"},
    {"TRACK", "TRCK"}, {"TRACKNUMBER", "TRCK"}, {"GENRE", "TCON"}, {"COMMENT", "COMM"},
}};

bool SameKey(std::string_view a, std::string_view b)
{
    // Equal length plus the case-blind prefix test makes a whole-key comparison: "title" matches
    // TITLE, "TITLES" does not.
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

std::string FromKeyValueLists(std::uint32_t channel, std::string_view key)
{
    for (const std::uint32_t kind : KeyValueKinds) {
        // A kind the channel lacks gives a null block, which KeyValueListView turns into an empty
        // view, so the loop moves on.
        std::string value = FindKeyValueTag(KeyValueListView(BASS_ChannelGetTags(channel, kind)), key);
        if (!value.empty())
            return value;
    }
    return {};
}

std::string FromId3v2(std::uint32_t channel, std::string_view key)
{
    const char* tag = BASS_ChannelGetTags(channel, BASS_TAG_ID3V2);
    if (tag == nullptr)
        return {};
    for (const Id3v2Key& entry : Id3v2Keys) {
        // Only the first entry whose key matches is asked; its frame's answer is returned as it
        // is.
        if (SameKey(key, entry.key))
            return FindId3v2Frame(Id3v2BlockView(tag), entry.frame);
    }
    return {};
}

// Stations send their headers and titles in whatever encoding they like and declare none;
// Windows-1252 is the common one besides UTF-8. A broken or hostile one sends control characters
// too.
std::string StationText(std::string_view text)
{
    return Utf8WithoutControlCharacters(Utf8OrAnsi(text));
}

std::string HeaderValue(std::uint32_t channel, std::uint32_t kind, std::string_view name)
{
    const char* headers = BASS_ChannelGetTags(channel, kind);
    return headers == nullptr ? std::string() : StationText(GetHeaderValue(headers, name));
}

std::string RawStreamTitle(std::uint32_t channel)
{
    const char* meta = BASS_ChannelGetTags(channel, BASS_TAG_META);
    return meta == nullptr ? std::string() : StationText(ParseStreamTitle(meta, "StreamTitle"));
}

std::string FromIcy(std::uint32_t channel, std::string_view key)
{
    // Without ICY headers this source gives nothing, even when radio metadata exists.
    if (BASS_ChannelGetTags(channel, BASS_TAG_ICY) == nullptr)
        return {};
    const bool title = SameKey(key, "TITLE");
    if (title || SameKey(key, "ARTIST")) {
        std::string artistPart;
        std::string titlePart;
        const std::string streamTitle = RawStreamTitle(channel);
        if (!streamTitle.empty())
            SplitStreamTitle(streamTitle, artistPart, titlePart);
        // part is whichever half the key asked for; an empty half falls through to the header
        // fall-backs.
        std::string& part = title ? titlePart : artistPart;
        if (!part.empty())
            return part;
    }
    // TITLE without a usable StreamTitle falls back to the station name; ARTIST has no header
    // fall-back.
    if (title)
        return HeaderValue(channel, BASS_TAG_ICY, "icy-name");
    if (SameKey(key, "GENRE"))
        return HeaderValue(channel, BASS_TAG_ICY, "icy-genre");
    return {};
}

std::string FromHttp(std::uint32_t channel, std::string_view key)
{
    if (SameKey(key, "TITLE"))
        return HeaderValue(channel, BASS_TAG_HTTP, "icy-name");
    if (SameKey(key, "GENRE"))
        return HeaderValue(channel, BASS_TAG_HTTP, "icy-genre");
    return {};
}

std::string FirstTag(std::uint32_t channel, const char* first, const char* second)
{
    std::string value = GetTagValue(channel, first);
    return value.empty() ? GetTagValue(channel, second) : value;
}

std::string WithId3v1(std::string value, std::uint32_t channel, Id3v1Field field)
{
    return value.empty() ? Utf8WithoutControlCharacters(Id3v1Text(BASS_ChannelGetTags(channel, BASS_TAG_ID3), field))
                         : value;
}

} // namespace

std::uint32_t TagChannel()
{
    // Both 0 means nothing is open, which GetTagValue answers with empty.
    return SourceStream != 0 ? SourceStream : PlaybackStream;
}

std::string GetTagValue(std::uint32_t channel, const char* key)
{
    if (channel == 0 || key == nullptr)
        return {};
    // A value of nothing but control characters counts as none.
    for (auto source : {FromKeyValueLists, FromId3v2, FromIcy, FromHttp}) {
        std::string value = Utf8WithoutControlCharacters(source(channel, key));
        if (!value.empty())
            return value;
    }
    return {};
}

std::string GetStreamTitle(std::uint32_t channel)
{
    return NowPlayingText(RawStreamTitle(channel));
}

std::string GetStationName(std::uint32_t channel)
{
    const std::string icy = HeaderValue(channel, BASS_TAG_ICY, "icy-name");
    return icy.empty() ? HeaderValue(channel, BASS_TAG_HTTP, "icy-name") : icy;
}

int GetStationBitrate(std::uint32_t channel)
{
    std::string text = HeaderValue(channel, BASS_TAG_ICY, "icy-br");
    if (text.empty())
        text = HeaderValue(channel, BASS_TAG_HTTP, "icy-br");
    int kbps = 0;
    // from_chars stops at the first non-digit, so "128,64" gives 128; a leading space or sign, or
    // a value too big for int, leaves kbps at 0.
    if (!text.empty() && text[0] >= '0' && text[0] <= '9')
        std::from_chars(text.data(), text.data() + text.size(), kbps);
    return kbps;
}

std::string TitleValue(std::uint32_t channel)
{
    std::string streamTitle = GetStreamTitle(channel);
    if (!streamTitle.empty())
        return streamTitle;
    // The tag-based title is built only when the radio StreamTitle yields nothing.
    return ArtistAndTitle(ArtistValue(channel), WithId3v1(GetTagValue(channel, "TITLE"), channel, Id3v1Field::Title));
}

std::string ArtistAndTitle(const std::string& artist, const std::string& title)
{
    if (!title.empty() && !artist.empty())
        return artist + " - " + title;
    return title.empty() ? artist : title;
}

std::string ArtistValue(std::uint32_t channel)
{
    return WithId3v1(GetTagValue(channel, "ARTIST"), channel, Id3v1Field::Artist);
}

std::string AlbumValue(std::uint32_t channel)
{
    return WithId3v1(GetTagValue(channel, "ALBUM"), channel, Id3v1Field::Album);
}

std::string YearValue(std::uint32_t channel)
{
    return WithId3v1(FirstTag(channel, "DATE", "YEAR"), channel, Id3v1Field::Year);
}

std::string TrackValue(std::uint32_t channel)
{
    std::string value = FirstTag(channel, "TRACKNUMBER", "TRACK");
    if (!value.empty())
        return value;
    const std::optional<int> track = Id3v1Track(BASS_ChannelGetTags(channel, BASS_TAG_ID3));
    // No ID3v1.1 track number gives empty, and so the caller's fall-back.
    return track ? std::to_string(*track) : std::string();
}

std::string CommentValue(std::uint32_t channel)
{
    return WithId3v1(FirstTag(channel, "COMMENT", "DESCRIPTION"), channel, Id3v1Field::Comment);
}

std::string GenreTagValue(std::uint32_t channel)
{
    return GetTagValue(channel, "GENRE");
}

std::optional<int> Id3v1GenreNumber(std::uint32_t channel)
{
    return Id3v1Genre(BASS_ChannelGetTags(channel, BASS_TAG_ID3));
}
