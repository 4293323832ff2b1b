#pragma once
// The Podcasts dialog's OPML commands once the user has chosen a file: every feed of a file
// subscribed, all subscriptions written to one. Each says what happened. User-interface thread.
#include <string>

// Subscribes to every feed of the file, fetching a title for the feeds the file leaves unnamed;
// feeds already subscribed count as skipped. The subscriptions are re-read afterwards.
void ImportOpmlFeeds(const std::wstring& path);
// False, saying so, when there are no subscriptions (before any file is chosen).
bool HaveSubscriptionsToExport();
// Writes the subscriptions to the file; a failed write says "Failed to create file".
void ExportOpmlFeeds(const std::wstring& path);
