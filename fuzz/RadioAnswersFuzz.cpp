// The readers of what station directories, stations and station-list files send: any bytes must
// give results that hold what the readers promise (named, with http or https addresses), never a
// crash. The first byte picks the reader, the rest is the answer or file.
#include "online/RadioAnswers.h"
#include "online/RadioPlaylists.h"
#include "online/StationListReaders.h"
#include "platform/net/HttpClient.h"

namespace {

void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

void CheckStations(const std::vector<RadioSearchResult>& results, bool needsAddress)
{
    for (const RadioSearchResult& result : results) {
        Check(!result.name.empty());
        Check(needsAddress ? IsHttpAddress(result.streamUrl) : !result.stationId.empty());
    }
}

void CheckEntries(const std::vector<StationEntry>& entries)
{
    for (const StationEntry& entry : entries)
        Check(!entry.name.empty() && IsHttpAddress(entry.url));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
    case 0: CheckStations(ReadRadioBrowserStations(text), true); ReadRadioBrowserCountries(text); break;
    case 1: CheckStations(ReadTuneInStations(text), true); break;
    case 2:
        CheckStations(ReadIHeartStations(text), false);
        for (const StreamCandidate& candidate : ReadIHeartStreams(text))
            Check(IsHttpAddress(candidate.url) && !candidate.label.empty());
        break;
    case 3: {
        const std::string first = ExtractFirstStreamUrl(text);
        Check(first.empty() || IsHttpUrl(first));
        for (const StreamCandidate& candidate : ParsePlaylistEntries(text))
            Check(IsHttpAddress(candidate.url) && !candidate.label.empty());
        break;
    }
    case 4: CheckEntries(ReadPlsStationList(text).stations); break;
    default: CheckEntries(ReadM3uStationList(text).stations); break;
    }
    return 0;
}
