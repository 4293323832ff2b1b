/*
 * Turns yt-dlp's printed output and data API answers into VideoSearchResult lists. ForEachLine
 * reads yt-dlp's output one line at a time; each line that starts with '{' is parsed as a JSON
 * object, and ReadEntry maps it by trying several field names for each value. A data API answer is
 * a single object whose "items" each carry an "id" object and a "snippet". Both readers keep only
 * entries that have an id and a title. FirstStreamAddress scans the same kind of output for the
 * first line that is a bare http address.
 */
#include "online/YtdlpOutput.h"

#include "online/FeedText.h"
#include "online/JsonDepth.h"
#include "online/RadioPlaylists.h"
#include "platform/net/HttpClient.h"
#include "platform/system/TextHelpers.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>

namespace {

using Json = nlohmann::json;

std::wstring NumberText(const Json& value)
{
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // A whole float such as 212.0 becomes "212" rather than dump's "212.0". The 1e15 bound
        // keeps the cast in range and exact; integers and fractions keep dump's JSON text.
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            return std::to_wstring(static_cast<long long>(number));
    }
    return Utf8ToWide(value.dump());
}

// Missing keys and values that are neither strings nor numbers (null, bool, object, array) give
// empty text, which FirstField treats as absent.
std::wstring FieldText(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return {};
    // A line break inside a title would break the list's one line per result.
    if (found->is_string())
        return WithoutControlCharacters(Utf8ToWide(found->get_ref<const std::string&>()));
    if (found->is_number())
        return NumberText(*found);
    return {};
}

// An entry whose "id" is empty but whose "video_id" is set takes its id from "video_id".
std::wstring FirstField(const Json& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (std::wstring text = FieldText(object, key); !text.empty())
            return text;
    return {};
}

// yt-dlp gives "duration" in seconds; it is shown as the site shows a length, m:ss or h:mm:ss.
std::wstring DurationText(const Json& entry)
{
    if (std::wstring text = FieldText(entry, "duration_string"); !text.empty())
        return text;
    const auto found = entry.find("duration");
    // When "duration" is not a number, FieldText gives its text if it is a string, otherwise
    // nothing.
    if (found == entry.end() || !found->is_number())
        return FieldText(entry, "duration");
    const double seconds = found->get<double>();
    // The 1e9 bound keeps llround within long long.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 1e9)
        return {};
    // 3725.4 s rounds to 3725, giving "1:02:05"; 185 gives "3:05". Below an hour the minutes are
    // not padded.
    const long long total = std::llround(seconds);
    const auto twoDigits = [](long long value) { return (value < 10 ? L"0" : L"") + std::to_wstring(value); };
    const std::wstring minutesAndSeconds = twoDigits(total / 60 % 60) + L":" + twoDigits(total % 60);
    if (total >= 3600)
        return std::to_wstring(total / 3600) + L":" + minutesAndSeconds;
    return std::to_wstring(total / 60) + L":" + twoDigits(total % 60);
}

// Anything that does not parse to an object becomes a null Json, so callers test is_object.
Json ParseObject(std::string_view text)
{
    Json parsed = ParseAnswerJson(text);
    return parsed.is_object() ? parsed : Json();
}

// The data API writes its titles as HTML text ("Rock &amp; Roll &#39;77").
std::wstring HtmlFieldText(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return FieldText(object, key);
    // Control characters are removed after decoding, so this also covers any character the
    // decoding yields.
    return WithoutControlCharacters(Utf8ToWide(DecodeHtmlReferences(found->get_ref<const std::string&>())));
}

VideoSearchResult ReadEntry(const Json& entry)
{
    return {FirstField(entry, {"id", "video_id", "display_id"}), FirstField(entry, {"title", "fulltitle"}),
        FirstField(entry, {"channel", "uploader", "uploader_id", "channel_id"}),
        DurationText(entry)};
}

// A line of blanks alone gives an empty view.
std::string_view TrimmedLine(std::string_view line)
{
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// visit returns true to stop. A "\r\n" ending loses its '\r', and a last line without a newline is
// still visited.
template <typename Visit>
void ForEachLine(std::string_view output, Visit visit)
{
    while (!output.empty()) {
        const auto end = output.find('\n');
        std::string_view line = output.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (visit(line))
            return;
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    }
}

} // namespace

void ReadYtdlpEntries(std::string_view output, std::vector<VideoSearchResult>& results, std::size_t maxEntries)
{
    ForEachLine(output, [&](std::string_view line) {
        // results is appended to, not cleared, so entries the caller already holds count toward
        // maxEntries.
        if (results.size() >= maxEntries)
            return true;
        // Warnings and progress text are skipped, and so are lines that fail to parse.
        if (line.empty() || line.front() != '{')
            return false;
        const Json entry = ParseObject(line);
        if (!entry.is_object())
            return false;
        VideoSearchResult result = ReadEntry(entry);
        if (!result.id.empty() && !result.title.empty())
            results.push_back(std::move(result));
        return false;
    });
}

std::wstring FirstStreamAddress(std::string_view output)
{
    std::wstring address;
    ForEachLine(output, [&](std::string_view line) {
        line = TrimmedLine(line);
        // The first trimmed line that is an http address with no inner blank wins, and the scan
        // stops there.
        if (IsHttpUrl(line) && line.find_first_of(" \t") == std::string_view::npos)
            address = Utf8ToWide(line);
        return !address.empty();
    });
    return address;
}

VideoApiPage ReadVideoApiPage(std::string_view answer)
{
    VideoApiPage page;
    const Json body = ParseObject(answer);
    if (!body.is_object())
        return page;
    // The token is read before "items", so it is kept even when the items are missing or
    // malformed.
    page.nextPageToken = FieldText(body, "nextPageToken");
    const auto items = body.find("items");
    if (items == body.end() || !items->is_array())
        return page;
    for (const Json& item : *items) {
        if (!item.is_object())
            continue;
        const auto id = item.find("id");
        const auto snippet = item.find("snippet");
        if (id == item.end() || !id->is_object() || snippet == item.end() || !snippet->is_object())
            continue;
        // The duration stays empty because nothing in the answer read here supplies one.
        VideoSearchResult result{FieldText(*id, "videoId"), HtmlFieldText(*snippet, "title"),
            HtmlFieldText(*snippet, "channelTitle"), {}};
        if (!result.id.empty() && !result.title.empty())
            page.results.push_back(std::move(result));
    }
    return page;
}
