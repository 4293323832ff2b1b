#pragma once
// The Add Podcast dialog: a feed address and the credentials for fetching it once.
#include <string>

class wxWindow;

struct AddPodcastRequest {
    std::wstring feedUrl;
    std::wstring userName;
    std::wstring password;
};

// Modal, owned by the Podcasts dialog. The fields start with the request's texts; OK refuses an
// address of only spaces and tabs with a box and stays open. True for OK, with the request holding
// the trimmed address and the credentials as typed; the request is unchanged on Cancel.
bool ShowAddPodcastDialog(wxWindow* owner, AddPodcastRequest& request);
