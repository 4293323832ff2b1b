/*
 * Compile-time constants for the two podcast dialogs: a plain-int enum of widget identifiers and,
 * in podcastlayout, each label, button caption and hint. Dialog code can look a control up by
 * identifier and take its caption from the matching string. Everything here is a constant with no
 * code, so the dialog decides placement and behaviour.
 */
#pragma once
// The Podcasts dialog (950) and the Add Podcast dialog (970): their controls' fixed ids and
// English texts, in tab order. Texts are translated when the dialog is made.

enum PodcastsControlId : int {
    // All identifiers of both dialogs lie between 951 and 978 and no value repeats, so any control
    // can be found by identifier alone.
    IDC_PODCAST_TABS = 951,
    IDC_PODCAST_SUBSCRIPTIONS = 952,
    IDC_PODCAST_EPISODES = 953,
    IDC_PODCAST_DESCRIPTION = 955,
    IDC_PODCAST_REFRESH = 956,
    IDC_PODCAST_SEARCH_TEXT = 960,
    IDC_PODCAST_SEARCH = 961,
    IDC_PODCAST_RESULTS = 962,
    IDC_PODCAST_SUBSCRIBE = 963,
    IDC_PODCAST_ADD_URL = 964,
    // These four Podcasts buttons use 975–978, numerically after the Add Podcast fields, so an
    // identifier's value does not show which dialog it belongs to.
    IDC_PODCAST_DOWNLOAD = 975,
    IDC_PODCAST_IMPORT = 976,
    IDC_PODCAST_DOWNLOAD_ALL = 977,
    IDC_PODCAST_EXPORT = 978,
    // The Add Podcast fields take 972–974, between the Podcasts dialog's 964 and 975.
    IDC_ADD_PODCAST_URL = 972,
    IDC_ADD_PODCAST_USER = 973,
    IDC_ADD_PODCAST_PASSWORD = 974,
};

namespace podcastlayout {

inline constexpr const char* DialogTitle = "Podcasts";
inline constexpr const char* SubscriptionsTab = "Subscriptions";
inline constexpr const char* SearchTab = "Search";
// In a wx label, & marks the next letter as the control's keyboard mnemonic and is not itself
// displayed.
inline constexpr const char* SubscriptionsLabel = "&Subscriptions:";
inline constexpr const char* EpisodesLabel = "&Episodes:";
inline constexpr const char* DescriptionLabel = "Descr&iption:";
inline constexpr const char* SubscriptionsHint = "Enter = load/play, Delete = unsubscribe, F5 = refresh, Escape = close";
inline constexpr const char* DownloadButton = "&Download";
inline constexpr const char* DownloadAllButton = "Download &All";
inline constexpr const char* ExportButton = "E&xport OPML...";
inline constexpr const char* RefreshButton = "&Refresh";
inline constexpr const char* SearchLabel = "&Search iTunes:";
inline constexpr const char* SearchButton = "S&earch";
inline constexpr const char* SearchHint = "Enter = preview, Escape = close";
inline constexpr const char* SubscribeButton = "S&ubscribe";
inline constexpr const char* ImportButton = "&Import OPML...";
inline constexpr const char* AddUrlButton = "&Add URL...";
inline constexpr const char* CloseButton = "Close";

inline constexpr const char* AddTitle = "Add Podcast";
inline constexpr const char* AddUrlLabel = "Feed &URL:";
// Shown beside the URL field as guidance only; example.com is a reserved example domain.
inline constexpr const char* AddUrlHint = "(RSS feed URL, e.g., https://example.com/feed.xml)";
inline constexpr const char* AddUserLabel = "User&name:";
inline constexpr const char* AddPasswordLabel = "&Password:";
inline constexpr const char* AddCredentialsHint = "(Leave blank if feed doesn't require authentication)";

} // namespace podcastlayout
