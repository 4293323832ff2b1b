#pragma once
// Podcast subscription lists exchanged with other programs as OPML files.
#include "core/Database.h"

#include <string>
#include <string_view>
#include <vector>

struct OpmlFeedEntry {
    std::wstring name;    // may be empty
    std::wstring feedUrl; // never empty; an http or https address
    bool operator==(const OpmlFeedEntry&) const = default;
};

// The feeds of an OPML file (1 byte to 10 MiB) in file order: every outline with an xmlUrl
// address, named by its text (or title) without control characters, attribute names in any case; outlines of type "link" or
// "source" (a page, another list) are no feeds. A file with a fault in its XML is read outline by
// outline, so the fault costs only the outline it is in. Empty when the file cannot be read, has a
// size outside the limits or holds no usable outline.
std::vector<OpmlFeedEntry> ReadOpmlFeeds(const std::wstring& path);
// The same over the file's bytes.
std::vector<OpmlFeedEntry> ReadOpmlText(std::string_view bytes);

// The subscriptions as an OPML 2.0 file: UTF-8 with a byte-order mark, LF line ends, one outline
// per subscription in list order; names and addresses lose their control characters, a line break
// or tab between words becoming a space.
std::string FormatOpmlFile(const std::vector<PodcastSubscription>& subscriptions);
// Written to a temporary file renamed over path; false when any step fails (path is then
// untouched), so a failed export is never announced as done.
bool WriteOpmlFile(const std::wstring& path, const std::vector<PodcastSubscription>& subscriptions);
