#pragma once
// Reading the podcast directory's search answer (JSON): the podcasts it lists, by name, feed
// address and author.
#include <string>
#include <string_view>
#include <vector>

struct PodcastSearchResult {
    std::wstring collectionName; // never empty
    std::wstring feedUrl;        // never empty
    std::wstring artistName;     // may be empty
};

// The results of the answer's "results" array in their order; a result without a name or a feed
// address of its own is left out, as is everything of an answer that is not JSON.
std::vector<PodcastSearchResult> ReadPodcastSearchAnswer(std::string_view json);
