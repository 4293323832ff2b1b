#include "playback/Id3Chapters.h"

#include "platform/system/TextHelpers.h"
#include "playback/Id3v2Reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace {

// After the element id's zero: start, end, start offset and end offset, four bytes each.
constexpr std::size_t TimesSize = 16;
constexpr double MillisecondsPerSecond = 1000;
// What the titles of all of a tag's chapters may hold: thousands of chapters keep their titles,
// while a tag of many small compressed titles cannot inflate into gigabytes of them.
constexpr std::size_t MaxTitleCharacters = 1 << 20;

std::string FirstTitle(std::string_view subFrames, unsigned version, Id3v2InflateBudget& budget)
{
    std::string title;
    ForEachId3v2SubFrame(subFrames, version, "TIT2", budget, [&](const Id3v2Frame& frame) {
        if (frame.body.size() <= 1)
            return true;
        title = CutUtf8(DecodeId3ChapterTitle(frame.body), MaxId3v2Text);
        return false;
    });
    return title;
}

std::optional<Chapter> ReadChapterFrame(
    std::string_view body, unsigned version, bool withTitle, Id3v2InflateBudget& budget)
{
    const std::size_t idLength = body.find('\0');
    if (idLength == std::string_view::npos || body.size() < idLength + 1 + TimesSize)
        return std::nullopt;
    const double start = Id3v2BigEndian32(body, idLength + 1) / MillisecondsPerSecond;
    if (!withTitle)
        return Chapter{start, {}};
    const std::string title = FirstTitle(body.substr(idLength + 1 + TimesSize), version, budget);
    return Chapter{start, WithoutControlCharacters(Utf8ToWide(title))};
}

} // namespace

std::vector<Chapter> ParseId3Chapters(std::string_view tag)
{
    std::vector<Chapter> chapters;
    const unsigned version = Id3v2Version(tag);
    std::size_t titleCharacters = 0;
    // The chapters and their titles share one budget: a tag of thousands of chapters, each with
    // a compressed title, costs what one reading may.
    Id3v2InflateBudget budget = Id3v2ReadingBudget("CHAP");
    ForEachId3v2Frame(tag, "CHAP", budget, [&](const Id3v2Frame& frame) {
        if (auto chapter = ReadChapterFrame(frame.body, version, titleCharacters < MaxTitleCharacters, budget)) {
            titleCharacters += chapter->title.size();
            chapters.push_back(std::move(*chapter));
        }
        return true;
    });
    return chapters;
}
