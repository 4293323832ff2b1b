#pragma once
// The Internet Radio dialog (850) and the station dialog (860): their controls' fixed ids and
// English texts, in tab order. Texts are translated when the dialog is made.

enum RadioControlId : int {
    IDC_RADIO_TABS = 851,
    IDC_RADIO_FAVORITES = 852,
    IDC_RADIO_ADD = 853,
    IDC_RADIO_IMPORT = 854,
    IDC_RADIO_SEARCH_WORDS = 855,
    IDC_RADIO_SEARCH = 856,
    IDC_RADIO_RESULTS = 857,
    IDC_RADIO_ADD_FAVORITE = 858,
    IDC_RADIO_SOURCE = 859,
    IDC_STATION_NAME = 861,
    IDC_STATION_URL = 862,
    IDC_RADIO_EXPORT = 863,
    IDC_RADIO_COUNTRY = 864,
    IDC_RADIO_COUNTRY_LABEL = 865,
    IDC_RADIO_RESULTS_LABEL = 866,
};

namespace radiolayout {

inline constexpr const char* DialogTitle = "Internet Radio";
inline constexpr const char* FavoritesTab = "Favorites";
inline constexpr const char* SearchTab = "Search";
inline constexpr const char* AddButton = "&Add...";
inline constexpr const char* ImportButton = "&Import...";
inline constexpr const char* ExportButton = "&Export...";
inline constexpr const char* SourceLabel = "&Source:";
inline constexpr const char* SearchButton = "S&earch";
inline constexpr const char* CountryLabel = "Co&untry:";
inline constexpr const char* ResultsLabel = "S&tations:";
inline constexpr const char* AddFavoriteButton = "Add to &Favorites";
inline constexpr const char* FavoritesHint = "Enter = play, Delete = remove, Escape = close";
inline constexpr const char* ResultsHint = "Enter = play, Escape = close";
inline constexpr const char* CloseButton = "Close";
inline constexpr const char* AnyCountry = "(Any)"; // the first country item: every country
// Positions equal the RadioSource values; the names are not translated.
inline constexpr const wchar_t* Sources[] = {L"RadioBrowser", L"TuneIn", L"iHeartRadio"};

inline constexpr const char* StationTitle = "Add Radio Station";
inline constexpr const char* StationNameLabel = "Station &name:";
inline constexpr const char* StationUrlLabel = "Stream &URL:";
inline constexpr const char* StationHint = "(e.g., http://example.com:8000/radio.mp3)";

} // namespace radiolayout
