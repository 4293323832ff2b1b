#pragma once
// Turning a station found by a search into an address the player can open. Runs on the calling
// thread (the dialog's, under the wait cursor); every failure ends as an empty address or list.
#include "online/RadioAnswers.h"

#include <string>
#include <vector>

// A RadioBrowser result's address: its playlist followed when it is one; a playlist that cannot
// be followed is returned as it is.
std::wstring ResolveStationStreamUrl(const RadioSearchResult& result);
// The streams a TuneIn or iHeartRadio result offers, playlist addresses followed.
std::vector<StreamCandidate> CollectStationStreams(const RadioSearchResult& result);

// The first stream of the playlist at url, following playlists that lead to playlists; after
// three downloads the playlist address reached is returned. An HLS playlist (a body with
// "#EXT-X-" lines) is the stream: its address is returned as it is, for the player reads HLS
// itself. Empty when nothing was found.
std::wstring ResolvePlaylistUrl(const std::wstring& url);
// The streams of a TuneIn tune link's playlist (one nested playlist followed, an HLS one kept as
// it is), without playlist addresses other than HLS ones (".m3u8") and without duplicates. A
// tune link that answers with an HLS playlist itself is the one stream.
std::vector<StreamCandidate> ResolveTuneInStreams(const std::wstring& tuneLink);
// An iHeartRadio station's stream addresses; an id that is not all digits asks for nothing.
std::vector<StreamCandidate> ListLiveStationStreams(const std::wstring& stationId);
