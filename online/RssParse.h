#pragma once
// A podcast feed's channel title and episodes, and the plain text of an episode's HTML
// description. Any thread.
#include "online/FeedFetch.h"

#include <string>
#include <string_view>
#include <vector>

struct PodcastEpisode {
    std::wstring title;       // the item's title as plain text: references decoded, no markup, no control characters
    std::wstring description; // the item's description, references decoded; HTML markup stays
    std::wstring audioUrl;    // the enclosure's url: always an http or https address
    std::wstring pubDate;     // as written, not parsed
};

// Fetches the feed and reads it. The episodes list is cleared first and holds, in feed order,
// the items with both a title and an enclosure address. channelTitle is replaced by the
// channel's title when the feed has one and left as passed otherwise. True when at least one
// episode was kept; the report (when given) says what the fetch and the parse found.
bool FetchAndParseFeed(const std::wstring& feedUrl, const std::wstring& userName, const std::wstring& password,
    std::wstring& channelTitle, std::vector<PodcastEpisode>& episodes, FeedFetchReport* report = nullptr);

// The reading step of FetchAndParseFeed over a body already fetched (any bytes, in the encoding
// its byte-order mark, the report's contentType charset or its XML declaration names). A body that
// is not well-formed is read item by item, so that a fault costs only the item it is in; the
// report then says so (malformed, damagedItems) and names the first fault in its errorText.
// Titles (the channel's too) are plain text: their HTML references decoded, without markup or
// control characters. An episode's address is that of the item's first enclosure of sound or
// video (by its type, else by its address), blanks around it trimmed.
bool ParseFeed(std::string_view body, std::wstring& channelTitle, std::vector<PodcastEpisode>& episodes,
    FeedFetchReport* report = nullptr);

// The description with line-break, paragraph and division ends as line breaks, other tags
// removed, the common references decoded and CR LF line ends; not trimmed.
std::wstring HtmlToPlainText(const std::wstring& html);
