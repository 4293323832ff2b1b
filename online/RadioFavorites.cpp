/*
 * Keeps a cached copy of the stored favourites and changes them only through the database. After
 * each successful change it reloads the copy, so the indexes that callers pass always match the
 * stored order. A search is sent to one of three directories by source and returns an outcome, and
 * a separate call speaks that outcome. The same pattern of speaking after a database call, then
 * reloading, covers adding a playing stream or a search result, and the import and export reports.
 */
#include "online/RadioFavorites.h"

#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "online/RadioSearch.h"
#include "platform/system/TextHelpers.h"
#include "playback/PlayTrack.h"
#include "playback/Playlist.h"

#include <algorithm>
#include <cwctype>

namespace {

// Callers' indexes point into this vector, and each reload replaces its whole contents. A
// reference from RadioFavoriteList stays bound to this object, but what it holds changes.
std::vector<RadioFavorite> Favorites; // user-interface thread

void SayWide(const char* text)
{
    SpeakWide(Translate(text), true);
}

// Only spaces and tabs are cut, so newlines stay. For example, "  Jazz\t" gives "Jazz", and an
// all-blank field gives empty.
std::wstring TrimmedField(const std::wstring& text)
{
    const std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return {};
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

bool ValidIndex(int index)
{
    // The negative test comes first, so the cast to size_t never turns -1 into a huge index.
    return index >= 0 && static_cast<std::size_t>(index) < Favorites.size();
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b)
{
    // The sizes must match before any character is compared, and each pair is compared after
    // std::towlower.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
        return std::towlower(x) == std::towlower(y);
    });
}

} // namespace

const std::vector<RadioFavorite>& RadioFavoriteList()
{
    return Favorites;
}

void ReloadRadioFavorites()
{
    Favorites = DbLoadRadioFavorites();
}

void PlayStationAddress(const std::wstring& url)
{
    ReplacePlaylistAndPlay({url}, 0, true);
}

int MoveRadioFavorite(int index, int delta)
{
    // With index 2 and delta -1 the target is 1. Moving past either end makes target invalid and
    // returns -1 before anything is stored.
    const int target = index + delta;
    if (!ValidIndex(index) || !ValidIndex(target))
        return -1;
    // The swap is done on a copy, so a failed save leaves the cached list as it was.
    std::vector<RadioFavorite> reordered = Favorites;
    std::swap(reordered[static_cast<std::size_t>(index)], reordered[static_cast<std::size_t>(target)]);
    if (!DbSaveRadioOrder(reordered))
        return -1;
    // The name is copied here because the reload below replaces the vector.
    const std::wstring name = reordered[static_cast<std::size_t>(target)].name;
    ReloadRadioFavorites();
    // The neighbour is read from the reloaded list, so the speech follows the stored order. Moving
    // to index 1 says "X moved below" the station at index 0.
    if (target > 0)
        SpeakWide(name + Translate(" moved below ") + Favorites[static_cast<std::size_t>(target - 1)].name, true);
    else
        SpeakWide(name + Translate(" moved to top"), true);
    return target;
}

bool RemoveRadioFavorite(int index)
{
    // The id is read before the reload, and a database failure returns false without any speech.
    if (!ValidIndex(index) || !DbDeleteRadioFavorite(Favorites[static_cast<std::size_t>(index)].id))
        return false;
    SayWide("Station removed");
    ReloadRadioFavorites();
    return true;
}

bool EditRadioFavorite(int index, const std::wstring& name, const std::wstring& url)
{
    const std::wstring newName = TrimmedField(name);
    const std::wstring newUrl = TrimmedField(url);
    // The database is not called when a trimmed field is empty, because the || short-circuits.
    if (!ValidIndex(index) || newName.empty() || newUrl.empty()
        || !DbUpdateRadioFavorite(Favorites[static_cast<std::size_t>(index)].id, newName, newUrl))
        return false;
    SayWide("Station updated");
    ReloadRadioFavorites();
    return true;
}

std::wstring RadioResultLine(const RadioSearchResult& result)
{
    // Name "Radio", location "Paris" and bitrate 128 give "Radio (Paris) [128k]". An empty
    // location or a bitrate of 0 or less is left out.
    std::wstring line = result.name;
    if (!result.location.empty())
        line += L" (" + result.location + L")";
    if (result.bitrate > 0)
        line += L" [" + std::to_wstring(result.bitrate) + L"k]";
    return line;
}

std::wstring SearchCountry(int source, const std::wstring& countryText)
{
    // Only Radio Browser takes a country, and the "(Any)" text must match exactly to count as no
    // country.
    return source == RadioSourceRadioBrowser && countryText != L"(Any)" ? countryText : std::wstring();
}

bool CanSearch(const std::wstring& words, const std::wstring& country)
{
    // Either a word or a country is enough to search.
    if (!words.empty() || !country.empty())
        return true;
    SayWide("Enter a search term");
    return false;
}

RadioSearchOutcome SearchRadio(int source, const std::wstring& words, const std::wstring& country)
{
    RadioSearchOutcome outcome;
    std::vector<RadioSearchResult>& results = outcome.results;
    // The pointer is never null, so every search records why its directory did not answer.
    std::wstring* unreachable = &outcome.unreachable;
    // Any source other than TuneIn or iHeartRadio goes to Radio Browser, which alone receives the
    // country.
    outcome.found = source == RadioSourceTuneIn ? SearchTuneIn(words, results, unreachable)
        : source == RadioSourceIHeartRadio      ? SearchIHeartRadio(words, results, unreachable)
                                                : SearchRadioBrowser(words, country, results, unreachable);
    return outcome;
}

void SpeakRadioSearchOutcome(const RadioSearchOutcome& outcome)
{
    // A found outcome is spoken first, and the searches set found only for a non-empty list. Only
    // after that is an unreachable reason spoken.
    if (outcome.found)
        SpeakWide(CountedText("Found %d stations", static_cast<int>(outcome.results.size())), true);
    else if (!outcome.unreachable.empty())
        SpeakWide(NamedText("Cannot reach the station directory: %s", outcome.unreachable), true);
    else
        SayWide("No stations found");
}

bool AddResultToFavorites(const RadioSearchResult& result, const std::wstring& url)
{
    // A negative id means the add failed. The failure message is not spoken when
    // DbLibraryUnreachable reports true.
    if (DbAddRadioFavorite(result.name, url) < 0) {
        if (!DbLibraryUnreachable())
            SayWide("Failed to add station");
        return false;
    }
    ReloadRadioFavorites();
    SayWide("Added to favorites");
    return true;
}

std::wstring PlayingStreamForFavorites()
{
    // A playlist that is empty or has no current track fails this range test.
    if (CurrentTrackIndex < 0 || static_cast<std::size_t>(CurrentTrackIndex) >= Playlist.size()) {
        SayWide("No stream playing");
        return {};
    }
    const std::wstring& entry = Playlist[static_cast<std::size_t>(CurrentTrackIndex)];
    if (!IsNetworkUrl(entry)) {
        SayWide("Not a stream");
        return {};
    }
    // The check reads a fresh load from the database, not the cached list, and compares whole
    // addresses ignoring case.
    for (const RadioFavorite& favorite : DbLoadRadioFavorites()) {
        if (EqualsNoCase(favorite.url, entry)) {
            SayWide("Stream already in favorites");
            return {};
        }
    }
    return entry;
}

void SpeakImportOutcome(const StationImport& outcome)
{
    // With 3 added and 2 skipped it says "Imported 3 stations, 2 entries skipped".
    std::wstring text = outcome.added < 1 ? Translate("No stations found to import") : CountedText("Imported %d stations", outcome.added);
    if (outcome.skipped > 0)
        text += L", " + CountedText("%d entries skipped", outcome.skipped);
    // The list is reloaded only when something was added.
    if (outcome.added >= 1)
        ReloadRadioFavorites();
    SpeakWide(text, true);
}

void ExportFavorites(const std::wstring& path)
{
    // The cached list is written, and the spoken count comes from that same list.
    if (!ExportStationList(path, Favorites)) {
        SayWide("Failed to write file");
        return;
    }
    SpeakWide(CountedText("Exported %d stations", static_cast<int>(Favorites.size())), true);
}
