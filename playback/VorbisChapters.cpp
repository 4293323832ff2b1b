/*
 * Reads chapter marks from a list of Vorbis comments. Each item keyed CHAPTER plus a number sets
 * either the start or the name of that chapter in a map keyed by number, so items may come in any
 * order and the last value read for a key wins. The map then gives the chapters in number order.
 * Times are read with from_chars, so the locale has no effect.
 */
#include "playback/VorbisChapters.h"

#include "platform/system/TextHelpers.h"
#include "playback/TagLists.h"

#include <charconv>
#include <cmath>
#include <map>
#include <string>

namespace {

constexpr std::string_view ChapterKey = "CHAPTER";
constexpr std::string_view NameKey = "NAME=";

struct VorbisChapter {
    double start = 0;
    std::string name;
};

// Reads like scanf's %d and %lf: blanks skipped, an optional sign, then the number; false when no
// number is there. Advances text past what was read.
template <typename Number> bool ReadNumber(std::string_view& text, Number& value)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // from_chars rejects a leading '+', so it is skipped here; it reads a '-' itself.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc())
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

bool ReadColon(std::string_view& text)
{
    if (text.empty() || text.front() != ':')
        return false;
    text.remove_prefix(1);
    return true;
}

bool ReadHoursMinutesSeconds(std::string_view text, double& seconds)
{
    int hours = 0;
    int minutes = 0;
    double rest = 0;
    if (!ReadNumber(text, hours) || !ReadColon(text) || !ReadNumber(text, minutes) || !ReadColon(text) ||
        !ReadNumber(text, rest))
        return false;
    // For example, "1:02:03.5" gives 3600 + 120 + 3.5 = 3723.5.
    seconds = hours * 3600.0 + minutes * 60.0 + rest;
    return true;
}

bool ReadMinutesSeconds(std::string_view text, double& seconds)
{
    int minutes = 0;
    double rest = 0;
    if (!ReadNumber(text, minutes) || !ReadColon(text) || !ReadNumber(text, rest))
        return false;
    seconds = minutes * 60.0 + rest;
    return true;
}

// The chapter number after the key; 0 (not a chapter) without digits or past the int range.
int ChapterNumber(std::string_view& rest)
{
    std::size_t digits = 0;
    // Leading zeros are allowed, so CHAPTER001 and CHAPTER1 are the same chapter.
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
        ++digits;
    int number = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + digits, number);
    rest.remove_prefix(digits);
    return error == std::errc() ? number : 0;
}

void ReadItem(std::string_view item, std::map<int, VorbisChapter>& chapters)
{
    if (!StartsWithNoCase(item, ChapterKey))
        return;
    std::string_view rest = item.substr(ChapterKey.size());
    const int number = ChapterNumber(rest);
    if (number <= 0)
        return;
    // After the number comes either NAME= for the title or = for the start; any other text leaves
    // the item unused.
    if (StartsWithNoCase(rest, NameKey))
        chapters[number].name = std::string(rest.substr(NameKey.size()));
    else if (!rest.empty() && rest.front() == '=')
        chapters[number].start = ParseChapterTime(rest.substr(1));
}

} // namespace

double ParseChapterTime(std::string_view text)
{
    double seconds = 0;
    // Each helper takes the text by value, so a failed form does not consume it for the next. For
    // example, "2:30" fails h:m:s at its missing second colon, then m:s gives 150.
    if (ReadHoursMinutesSeconds(text, seconds) || ReadMinutesSeconds(text, seconds) || ReadNumber(text, seconds))
        return std::isfinite(seconds) ? seconds : 0; // "inf" and "nan" are no place to seek to
    return 0;
}

std::vector<Chapter> ParseVorbisChapters(std::string_view list)
{
    std::map<int, VorbisChapter> found;
    ForEachListItem(list, [&](std::string_view item) {
        ReadItem(item, found);
        return true;
    });
    std::vector<Chapter> chapters;
    for (const auto& [number, chapter] : found) {
        // A number that has only a name keeps start 0, so it is dropped unless it is chapter 1.
        if (chapter.start > 0 || number == 1)
            chapters.push_back({chapter.start, WithoutControlCharacters(Utf8ToWide(chapter.name))});
    }
    return chapters;
}
