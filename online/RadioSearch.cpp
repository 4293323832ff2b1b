/*
 * Builds each directory's search address from the configured host and fetches it with the
 * services' limits on the calling thread. The bytes go to the directory's parser, and Keep moves
 * the parsed list into the caller's list. The country list is fetched once per run on a detached
 * thread. That thread writes into a state it holds a shared reference to, and flags in that state
 * tell the user-interface side when the names are ready.
 */
#include "online/RadioSearch.h"

#include "online/RadioHttp.h"
#include "platform/system/TextHelpers.h"

#include <atomic>
#include <memory>
#include <system_error>
#include <mutex>
#include <thread>

namespace {

constexpr const char* JsonAccept = "Accept: application/json";

// Shared with the load thread, which is never waited for: it holds the state itself, so a run
// that ends while a request is still out leaves it nothing destroyed to write to.
struct CountryState {
    std::mutex lock;
    std::vector<std::wstring> names; // guarded by lock
    std::atomic<bool> loaded{false};  // set after names is complete
    // This flag is claimed through exchange, so only one load starts. It is cleared when the load
    // ends or when its thread cannot be created.
    std::atomic<bool> loading{false};
};

std::shared_ptr<CountryState>& Countries()
{
    // The shared pointer is never reset. Each caller copies it, so the load thread keeps the state
    // alive on its own.
    static auto state = std::make_shared<CountryState>();
    return state;
}

// The result is false for an empty list, which the outcome's found flag relies on.
bool Keep(std::vector<RadioSearchResult> found, std::vector<RadioSearchResult>& list)
{
    list = std::move(found);
    return !list.empty();
}

// The answer's body, or empty; unreachable, when given, gets why no answer came.
std::string AnswerBytes(const std::wstring& url, std::wstring* unreachable, const char* extraHeader = "")
{
    std::wstring noAnswer;
    std::string bytes = WideToUtf8(HttpGetText(url, extraHeader, noAnswer));
    // The reason is always worked out but copied only when a pointer is given.
    if (unreachable != nullptr)
        *unreachable = std::move(noAnswer);
    return bytes;
}

std::wstring Host(const std::string& host)
{
    return Utf8ToWide(host);
}

void LoadCountries(const std::shared_ptr<CountryState>& state, const std::wstring& url, const HttpLimits& limits,
    const std::function<void()>& done)
{
    // A failed fetch gives empty text to the parser.
    std::vector<std::wstring> countries = ReadRadioBrowserCountries(WideToUtf8(HttpGetText(url, {}, limits)));
    {
        std::lock_guard<std::mutex> guard(state->lock);
        state->names = std::move(countries);
    }
    // The flag is set even after a failed fetch, so the list may be empty and StartCountryLoad
    // will not try again this run. It is set after the names are stored and before done is called.
    state->loaded = true;
    state->loading = false;
    if (done)
        done();
}

} // namespace

bool SearchRadioBrowser(const std::wstring& words, const std::wstring& country, std::vector<RadioSearchResult>& list,
    std::wstring* unreachable)
{
    list.clear();
    // Words "jazz" with country "France" add "&name=jazz&country=France". With neither given, the
    // address carries no filter.
    std::wstring url = Host(CurrentRadioServices().radioBrowser) + L"/json/stations/search?limit=100&hidebroken=true";
    if (!words.empty())
        url += L"&name=" + UrlEncodeQuery(words);
    if (!country.empty()) {
        url += L"&country=" + UrlEncodeQuery(country);
        if (words.empty())
            url += L"&order=clickcount&reverse=true";
    }
    return Keep(ReadRadioBrowserStations(AnswerBytes(url, unreachable)), list);
}

bool SearchTuneIn(const std::wstring& words, std::vector<RadioSearchResult>& list, std::wstring* unreachable)
{
    list.clear();
    // The query parameter is always appended, even when the words are empty.
    const std::wstring url = Host(CurrentRadioServices().tuneIn) + L"/Search.ashx?query=" + UrlEncodeQuery(words);
    return Keep(ReadTuneInStations(AnswerBytes(url, unreachable)), list);
}

bool SearchIHeartRadio(const std::wstring& words, std::vector<RadioSearchResult>& list, std::wstring* unreachable)
{
    list.clear();
    const std::wstring host = Host(CurrentRadioServices().iHeartRadio);
    const std::wstring encoded = UrlEncodeQuery(words);
    std::string answer =
        AnswerBytes(host + L"/api/v2/content/liveStations?countryCode=US&limit=20&q=" + encoded, unreachable, JsonAccept);
    // The fallback also replaces the unreachable reason, so the reason reflects the second
    // request. The fallback's answer is parsed whatever it holds.
    if (answer.empty() || !HasIHeartHits(answer))
        answer = AnswerBytes(host + L"/api/v3/search/all?keywords=" + encoded + L"&startIndex=0&maxRows=20", unreachable,
            JsonAccept);
    return Keep(ReadIHeartStations(answer), list);
}

void StartCountryLoad(std::function<void()> done)
{
    const std::shared_ptr<CountryState> state = Countries();
    // The flags are read on their own, so a load that is finished or already running returns here.
    // The exchange lets only the first caller go on.
    if (state->loaded || state->loading.exchange(true))
        return;
    const std::wstring url =
        Host(CurrentRadioServices().radioBrowser) + L"/json/countries?hidebroken=true&order=stationcount&reverse=true";
    try {
        // std::thread copies its arguments, so the thread owns its own limits and address.
        std::thread(LoadCountries, state, url, CurrentRadioServices().limits, std::move(done)).detach();
    } catch (const std::system_error&) {
        // When the thread cannot be created, done is never called. The flag is cleared so a later
        // call can try again.
        state->loading = false;
    }
}

bool RadioCountriesLoaded()
{
    return Countries()->loaded;
}

std::vector<std::wstring> RadioCountries()
{
    const std::shared_ptr<CountryState> state = Countries();
    // The names are copied under the lock, so the caller gets a snapshot.
    std::lock_guard<std::mutex> guard(state->lock);
    return state->names;
}
