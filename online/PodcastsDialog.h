#pragma once
// The podcasts dialog: subscriptions, episodes and downloads.

class wxWindow;

void ShowPodcastsDialog(wxWindow* owner);
