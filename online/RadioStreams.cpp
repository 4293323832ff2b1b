/*
 * Turns a search result into playable addresses, with every download blocking on the services'
 * limits. A playlist address is followed through up to three downloads until it reaches an address
 * that is not a playlist, or an HLS playlist. A TuneIn link is downloaded and parsed into
 * candidates, with one level of nesting when it holds a single playlist. An iHeartRadio station's
 * digit id is used to fetch its stream list. CollectStationStreams then resolves each remaining
 * playlist candidate, and keeps the original address when that fails.
 */
#include "online/RadioStreams.h"

#include "online/RadioHttp.h"
#include "online/RadioPlaylists.h"
#include "platform/system/TextHelpers.h"

#include <algorithm>

namespace {

// This caps the chain in ResolvePlaylistUrl. A chain still pointing at a playlist after three
// downloads returns that last playlist address.
constexpr int MaxPlaylistDownloads = 3;

std::string DownloadText(const std::wstring& url, const char* extraHeader = "")
{
    return WideToUtf8(HttpGetText(url, extraHeader));
}

// The id trimmed of blanks; empty unless what remains is all digits, so nothing else can reach
// the request's path.
std::wstring StationIdDigits(const std::wstring& id)
{
    const std::size_t first = id.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
        return {};
    const std::wstring trimmed = id.substr(first, id.find_last_not_of(L" \t\r\n") - first + 1);
    // For example, " 1234\n" gives "1234" and "12a" gives empty.
    const bool digits = std::all_of(trimmed.begin(), trimmed.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    return digits ? trimmed : std::wstring();
}

// An HLS playlist (the list of a stream's variants, or of its segments): the player reads such
// a stream itself, so its address is the stream; any one line of it would play a few seconds.
bool IsHlsPlaylist(std::string_view body)
{
    for (std::size_t start = 0; start < body.size();) {
        const std::size_t end = std::min(body.find('\n', start), body.size());
        std::string_view line = body.substr(start, end - start);
        // Leading spaces, tabs and byte-order-mark bytes are skipped before the "#EXT-X-" test.
        line.remove_prefix(std::min(line.find_first_not_of(" \t\xEF\xBB\xBF"), line.size()));
        if (line.starts_with("#EXT-X-"))
            return true;
        start = end + 1;
    }
    return false;
}

// An address of the kind HLS streams have: it is kept among the streams and found out later.
bool IsHlsAddress(std::wstring_view url)
{
    // The query is cut off first, so "a.m3u8?x=1" counts as HLS.
    const std::string path = AsciiLowered(WideToUtf8(url.substr(0, std::min(url.find(L'?'), url.size()))));
    return path.ends_with(".m3u8");
}

std::vector<StreamCandidate> StreamsOnly(const std::vector<StreamCandidate>& candidates)
{
    std::vector<StreamCandidate> kept;
    for (const StreamCandidate& candidate : candidates) {
        const bool seen = std::any_of(kept.begin(), kept.end(), [&](const StreamCandidate& k) { return k.url == candidate.url; });
        // Playlist addresses are dropped except ".m3u8" ones. Duplicates must match exactly, and
        // the first entry's label wins.
        if ((!IsPlaylistUrl(candidate.url) || IsHlsAddress(candidate.url)) && !seen)
            kept.push_back(candidate);
    }
    return kept;
}

} // namespace

std::wstring ResolvePlaylistUrl(const std::wstring& url)
{
    std::wstring current = url;
    for (int download = 0; download < MaxPlaylistDownloads; ++download) {
        const std::string body = DownloadText(current);
        if (body.empty())
            return {};
        if (IsHlsPlaylist(body))
            return current;
        const std::wstring found = Utf8ToWide(ExtractFirstStreamUrl(body));
        // A playlist with no http(s) entry returns empty here.
        if (found.empty() || !IsPlaylistUrl(found))
            return found;
        current = found;
    }
    return current;
}

std::wstring ResolveStationStreamUrl(const RadioSearchResult& result)
{
    // Addresses that are not playlists, including empty ones, pass through unchanged.
    if (result.streamUrl.empty() || !IsPlaylistUrl(result.streamUrl))
        return result.streamUrl;
    std::wstring resolved = ResolvePlaylistUrl(result.streamUrl);
    return resolved.empty() ? result.streamUrl : resolved;
}

std::vector<StreamCandidate> ResolveTuneInStreams(const std::wstring& tuneLink)
{
    const std::string body = DownloadText(tuneLink);
    if (body.empty())
        return {};
    // An HLS answer is itself the stream, so it comes back with an empty label.
    if (IsHlsPlaylist(body))
        return {{tuneLink, L""}};
    std::vector<StreamCandidate> candidates = ParsePlaylistEntries(body);
    // A lone playlist entry is downloaded once more. Its entries replace it only when there are
    // any.
    if (candidates.size() == 1 && IsPlaylistUrl(candidates[0].url)) {
        const std::string nested = DownloadText(candidates[0].url);
        // Here the candidates return without the StreamsOnly filter.
        if (IsHlsPlaylist(nested))
            return candidates;
        std::vector<StreamCandidate> inner = nested.empty() ? std::vector<StreamCandidate>() : ParsePlaylistEntries(nested);
        if (!inner.empty())
            candidates = std::move(inner);
    }
    return StreamsOnly(candidates);
}

std::vector<StreamCandidate> ListLiveStationStreams(const std::wstring& stationId)
{
    const std::wstring id = StationIdDigits(stationId);
    if (id.empty())
        return {};
    const std::string body = DownloadText(Utf8ToWide(CurrentRadioServices().iHeartRadio) + L"/api/v2/content/liveStations/" + id,
        "Accept: application/json");
    // A body under 9 bytes is treated as no answer.
    if (body.size() < 9)
        return {};
    return ReadIHeartStreams(body);
}

std::vector<StreamCandidate> CollectStationStreams(const RadioSearchResult& result)
{
    std::vector<StreamCandidate> candidates;
    // Other sources, such as Radio Browser, give no candidates here.
    if (result.source == RadioSourceTuneIn)
        candidates = ResolveTuneInStreams(result.streamUrl);
    else if (result.source == RadioSourceIHeartRadio)
        candidates = ListLiveStationStreams(result.stationId);
    for (StreamCandidate& candidate : candidates) {
        // ".m3u8" candidates pass this test too, and cost one more download that returns their own
        // address.
        if (!IsPlaylistUrl(candidate.url))
            continue;
        std::wstring resolved = ResolvePlaylistUrl(candidate.url);
        if (!resolved.empty())
            candidate.url = std::move(resolved);
    }
    return candidates;
}
