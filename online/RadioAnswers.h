#pragma once
// Readers of the station directories' answers (JSON from the open and the commercial directory,
// OPML from the other) and of the commercial directory's stream list. Pure functions over the
// answer bytes (UTF-8), safe on any thread; an answer that is not of the expected kind, is cut
// off or nested absurdly deep yields nothing rather than an error.
#include <string>
#include <string_view>
#include <vector>

// The positions of the Source box.
enum RadioSource : int { RadioSourceRadioBrowser = 0, RadioSourceTuneIn = 1, RadioSourceIHeartRadio = 2 };

struct RadioSearchResult {
    std::wstring name;
    std::wstring streamUrl; // RadioBrowser: the stream; TuneIn: the tune link; iHeartRadio: empty
    std::wstring stationId; // iHeartRadio only
    std::wstring location;
    std::wstring codec;     // RadioBrowser only
    int bitrate = 0;        // kbit/s, 0 when unknown
    RadioSource source = RadioSourceRadioBrowser;
};

// A stream offered for a station, labelled for the choice menu.
struct StreamCandidate {
    std::wstring url;
    std::wstring label;
};

// Stations with a name and a stream address, in the answer's order.
std::vector<RadioSearchResult> ReadRadioBrowserStations(std::string_view answer);
// Country names, most stations first as the directory sorts them.
std::vector<std::wstring> ReadRadioBrowserCountries(std::string_view answer);
// The outlines of type "audio" with a name and a tune link, nested ones included.
std::vector<RadioSearchResult> ReadTuneInStations(std::string_view answer);
// True when the answer has a "hits" member; without one the search endpoint is asked instead.
bool HasIHeartHits(std::string_view answer);
// Stations with a name and an id, from the first array from "hits" on; without "hits", from
// "results" on when it comes after "stations", else from "stations" on.
std::vector<RadioSearchResult> ReadIHeartStations(std::string_view answer);
// The stream addresses of a live station's answer, one per kind, labelled by kind.
std::vector<StreamCandidate> ReadIHeartStreams(std::string_view answer);
