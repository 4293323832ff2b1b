#pragma once
// The Podcasts dialog's OPML commands once the user has chosen a file: every feed of a file
// subscribed, all subscriptions written to one. Each says what happened. User-interface thread,
// except the fetches marked otherwise.
#include "online/Opml.h"

#include <string>
#include <vector>

// The import in three steps. The file's feeds ("No feeds found in file" or "Importing feeds"
// said); then, on a worker, a title fetched for each feed the file leaves unnamed (any thread,
// nothing said; a feed without one stays unnamed); then every feed subscribed, an unnamed one as
// "Unknown Podcast", feeds already subscribed counted as skipped, and the subscriptions re-read.
std::vector<OpmlFeedEntry> BeginOpmlImport(const std::wstring& path);
std::vector<OpmlFeedEntry> NameOpmlFeeds(std::vector<OpmlFeedEntry> entries);
void FinishOpmlImport(const std::vector<OpmlFeedEntry>& entries);
// False, saying so, when there are no subscriptions (before any file is chosen).
bool HaveSubscriptionsToExport();
// Writes the subscriptions to the file; a failed write says "Failed to create file".
void ExportOpmlFeeds(const std::wstring& path);
