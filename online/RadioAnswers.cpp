// The directories' answers are read with real parsers; which fields are taken, with which
// fallbacks and in which order, follows what each directory sends.
#include "online/RadioAnswers.h"

#include "online/JsonDepth.h"
#include "online/RadioPlaylists.h"
#include "platform/system/NumberText.h"
#include "platform/system/TextHelpers.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <limits>

namespace {

using OrderedJson = nlohmann::ordered_json; // keeps members in the answer's order

// Deeper answers are refused before they are parsed: no directory nests more than a few levels,
// and walking a hostile depth would only cost stack.
constexpr int MaxDepth = 64;

// A cut-off array keeps the elements that arrived whole.
OrderedJson Parse(std::string_view answer)
{
    if (!JsonDepthWithin(answer, MaxDepth))
        return OrderedJson();
    OrderedJson parsed = OrderedJson::parse(answer.begin(), answer.end(), nullptr, false);
    if (!parsed.is_discarded())
        return parsed;
    const std::string complete = CompleteArrayElements(answer);
    return complete.empty() ? OrderedJson() : OrderedJson::parse(complete, nullptr, false);
}

// The first member with this key, in the order the answer writes them.
const OrderedJson* FindMember(const OrderedJson& node, const std::string& key, int depth = 0)
{
    if (depth > MaxDepth)
        return nullptr;
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (it.key() == key)
                return &it.value();
            if (const OrderedJson* found = FindMember(it.value(), key, depth + 1))
                return found;
        }
    } else if (node.is_array()) {
        for (const OrderedJson& item : node)
            if (const OrderedJson* found = FindMember(item, key, depth + 1))
                return found;
    }
    return nullptr;
}

std::wstring RawString(const OrderedJson& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return Utf8ToWide(it->get_ref<const std::string&>());
}

// A name or place, as it is listed, spoken and kept among the favourites.
std::wstring String(const OrderedJson& object, const char* key)
{
    return WithoutControlCharacters(RawString(object, key));
}

std::wstring HttpString(const OrderedJson& object, const char* key)
{
    std::wstring url = RawString(object, key);
    return IsHttpAddress(url) ? url : std::wstring();
}

int Number(const OrderedJson& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return 0;
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>() > static_cast<std::uint64_t>(high) ? static_cast<int>(high) : it->get<int>();
    if (it->is_number()) {
        const double value = it->get<double>();
        return value <= low ? static_cast<int>(low) : value >= high ? static_cast<int>(high) : static_cast<int>(value);
    }
    return 0;
}

// A value as its text: a string without its quotes, anything else as the answer writes it.
std::wstring ValueText(const OrderedJson& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return {};
    return it->is_string() ? Utf8ToWide(it->get_ref<const std::string&>()) : Utf8ToWide(it->dump());
}

// The objects of an array, or the answer itself when it is one object.
std::vector<const OrderedJson*> Objects(const OrderedJson& node)
{
    std::vector<const OrderedJson*> objects;
    if (node.is_object())
        objects.push_back(&node);
    else if (node.is_array())
        for (const OrderedJson& item : node)
            if (item.is_object())
                objects.push_back(&item);
    return objects;
}

// Names come escaped once more than XML needs (an ampersand entity inside the attribute); the
// parser takes one level off, this the other.
std::wstring DecodeOutlineName(std::wstring name)
{
    name = ReplaceAll(name, L"&amp;", L"&");
    name = ReplaceAll(name, L"&apos;", L"'");
    return ReplaceAll(name, L"&quot;", L"\"");
}

// Collects the audio outlines in document order; pugixml's walker is iterative.
class StationOutlineWalker : public pugi::xml_tree_walker {
public:
    std::vector<RadioSearchResult> results;

    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() != pugi::node_element || std::string_view(node.name()) != "outline"
            || std::string_view(node.attribute("type").value()) != "audio")
            return true;
        RadioSearchResult result;
        result.name = WithoutControlCharacters(DecodeOutlineName(Utf8ToWide(node.attribute("text").value())));
        result.streamUrl = Utf8ToWide(node.attribute("URL").value());
        if (!IsHttpAddress(result.streamUrl))
            result.streamUrl.clear();
        result.location = WithoutControlCharacters(Utf8ToWide(node.attribute("subtext").value()));
        result.bitrate = ReadLeadingInt(Utf8ToWide(node.attribute("bitrate").value()));
        result.source = RadioSourceTuneIn;
        if (!result.name.empty() && !result.streamUrl.empty())
            results.push_back(std::move(result));
        return true;
    }
};

RadioSearchResult IHeartStation(const OrderedJson& object)
{
    RadioSearchResult result;
    result.source = RadioSourceIHeartRadio;
    result.name = String(object, "name");
    if (result.name.empty())
        result.name = String(object, "description");
    result.stationId = ValueText(object, "id");
    result.location = String(object, "city");
    const std::wstring state = String(object, "state");
    if (!state.empty())
        result.location += (result.location.empty() ? L"" : L", ") + state;
    const std::wstring callLetters = String(object, "callLetters");
    if (!callLetters.empty() && result.name.find(callLetters) == std::wstring::npos)
        result.name = callLetters + L" - " + result.name;
    return result;
}

// A value of the answer in the order the answer writes it, with the key it stands under (empty
// for the whole answer and for the items of arrays).
struct JsonPlace {
    std::string_view key;
    const OrderedJson* value;
};

void ListInOrder(const OrderedJson& node, std::string_view key, std::vector<JsonPlace>& places, int depth = 0)
{
    places.push_back({key, &node});
    if (depth > MaxDepth)
        return;
    if (node.is_object())
        for (auto it = node.begin(); it != node.end(); ++it)
            ListInOrder(it.value(), it.key(), places, depth + 1);
    else if (node.is_array())
        for (const OrderedJson& item : node)
            ListInOrder(item, {}, places, depth + 1);
}

std::size_t FirstKeyFrom(const std::vector<JsonPlace>& places, std::string_view key, std::size_t from)
{
    for (std::size_t i = from; i < places.size(); ++i)
        if (places[i].key == key)
            return i;
    return places.size();
}

// The first array written at or after the place.
const OrderedJson* FirstArrayFrom(const std::vector<JsonPlace>& places, std::size_t from)
{
    for (std::size_t i = from; i < places.size(); ++i)
        if (places[i].value->is_array())
            return places[i].value;
    return nullptr;
}

// The first array from "hits" on; else from "results" when it comes after "stations" (the search
// endpoint lists artists and others beside the stations), else from "stations".
const OrderedJson* IHeartStationArray(const OrderedJson& answer)
{
    std::vector<JsonPlace> places;
    ListInOrder(answer, {}, places);
    if (const std::size_t hits = FirstKeyFrom(places, "hits", 0); hits < places.size())
        return FirstArrayFrom(places, hits);
    const std::size_t stations = FirstKeyFrom(places, "stations", 0);
    if (stations == places.size())
        return nullptr;
    const std::size_t results = FirstKeyFrom(places, "results", stations + 1);
    return FirstArrayFrom(places, results < places.size() ? results : stations);
}

} // namespace

std::vector<RadioSearchResult> ReadRadioBrowserStations(std::string_view answer)
{
    std::vector<RadioSearchResult> results;
    const OrderedJson parsed = Parse(answer);
    for (const OrderedJson* object : Objects(parsed)) {
        RadioSearchResult result;
        result.name = String(*object, "name");
        result.streamUrl = HttpString(*object, "url_resolved");
        if (result.streamUrl.empty())
            result.streamUrl = HttpString(*object, "url");
        result.location = String(*object, "country");
        result.codec = String(*object, "codec");
        result.bitrate = Number(*object, "bitrate");
        if (!result.name.empty() && !result.streamUrl.empty())
            results.push_back(std::move(result));
    }
    return results;
}

std::vector<std::wstring> ReadRadioBrowserCountries(std::string_view answer)
{
    std::vector<std::wstring> countries;
    const OrderedJson parsed = Parse(answer);
    for (const OrderedJson* object : Objects(parsed)) {
        std::wstring name = String(*object, "name");
        if (!name.empty())
            countries.push_back(std::move(name));
    }
    return countries;
}

std::vector<RadioSearchResult> ReadTuneInStations(std::string_view answer)
{
    pugi::xml_document document;
    // A cut-off answer keeps what was read before the cut, as a partial page would.
    document.load_buffer(answer.data(), answer.size(), pugi::parse_default, pugi::encoding_utf8);
    StationOutlineWalker walker;
    document.traverse(walker);
    return std::move(walker.results);
}

bool HasIHeartHits(std::string_view answer)
{
    return FindMember(Parse(answer), "hits") != nullptr;
}

std::vector<RadioSearchResult> ReadIHeartStations(std::string_view answer)
{
    std::vector<RadioSearchResult> results;
    const OrderedJson parsed = Parse(answer);
    const OrderedJson* array = IHeartStationArray(parsed);
    if (array == nullptr)
        return results;
    for (const OrderedJson& item : *array) {
        if (!item.is_object())
            continue;
        RadioSearchResult result = IHeartStation(item);
        if (!result.name.empty() && !result.stationId.empty())
            results.push_back(std::move(result));
    }
    return results;
}

std::vector<StreamCandidate> ReadIHeartStreams(std::string_view answer)
{
    static constexpr std::pair<const char*, const wchar_t*> kinds[] = {
        {"shoutcast_stream", L"Shoutcast"},
        {"secure_shoutcast_stream", L"Shoutcast (Secure)"},
        {"pls_stream", L"PLS"},
        {"hls_stream", L"HLS"},
        {"stw_stream", L"STW"},
        {"flv_stream", L"FLV"},
        {"secure_pls_stream", L"PLS (Secure)"},
        {"secure_hls_stream", L"HLS (Secure)"},
    };
    std::vector<StreamCandidate> candidates;
    const OrderedJson parsed = Parse(answer);
    const OrderedJson* streams = FindMember(parsed, "streams");
    if (streams == nullptr || !streams->is_object())
        return candidates;
    for (const auto& [key, label] : kinds) {
        const std::wstring url = HttpString(*streams, key);
        bool seen = url.empty();
        for (const StreamCandidate& candidate : candidates)
            seen = seen || candidate.url == url;
        if (!seen)
            candidates.push_back({url, label});
    }
    return candidates;
}
