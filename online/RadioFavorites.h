#pragma once
// What the radio dialog does with the favourites and the search results, apart from its windows.
// User-interface thread only, unless a function says otherwise. Every outcome is spoken here, interrupting, in the user's language.
#include "core/Database.h"
#include "online/RadioAnswers.h"
#include "online/StationLists.h"

#include <string>
#include <vector>

// The favourites as the database orders them; replaced by every reload.
const std::vector<RadioFavorite>& RadioFavoriteList();
void ReloadRadioFavorites();

// Replaces the playlist with the one address and plays it.
void PlayStationAddress(const std::wstring& url);

// Moves the favourite at index one place (delta -1 or +1), stores the whole order and says where
// it went; the new index, or -1 when nothing moved (either end, or a database failure).
int MoveRadioFavorite(int index, int delta);
// Removes the favourite at index; true when it went.
bool RemoveRadioFavorite(int index);
// Trims both texts; an emptied one changes nothing and says nothing. True when stored.
bool EditRadioFavorite(int index, const std::wstring& name, const std::wstring& url);

// "Name (Location) [128k]", the parts present.
std::wstring RadioResultLine(const RadioSearchResult& result);
// False, after saying "Enter a search term", when there is nothing to search for.
bool CanSearch(const std::wstring& words, const std::wstring& country);
struct RadioSearchOutcome {
    bool found = false;
    std::vector<RadioSearchResult> results;
    std::wstring unreachable; // why the directory could not be reached; empty when it answered
};
// Runs the source's search ("(Any)" in the country counts as none); says nothing. Any thread.
RadioSearchOutcome SearchRadio(int source, const std::wstring& words, const std::wstring& country);
// "Found %d stations", "No stations found", or that the directory cannot be reached and why.
void SpeakRadioSearchOutcome(const RadioSearchOutcome& outcome);
std::wstring SearchCountry(int source, const std::wstring& countryText);

// Adds a result's station under its own name; speaks the outcome.
bool AddResultToFavorites(const RadioSearchResult& result, const std::wstring& url);

// The playing stream's address for Add Stream to Favorites, or empty after saying why not.
std::wstring PlayingStreamForFavorites();

void SpeakImportOutcome(const StationImport& outcome);
// Speaks the outcome of writing the favourites to path.
void ExportFavorites(const std::wstring& path);
