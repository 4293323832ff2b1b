#pragma once
// The station searches of the three directories and the open directory's country list.
// The searches run on the calling thread and block it for one request (two for iHeartRadio when
// the first answer has no hits); each empties the list it is given first. When the directory
// could not be reached at all, unreachable (when given) says why (NoAnswerReason, RadioHttp.h);
// else it is emptied.
#include "online/RadioAnswers.h"

#include <functional>
#include <string>
#include <vector>

// Words, country or both; a country alone lists its most clicked stations first.
bool SearchRadioBrowser(const std::wstring& words, const std::wstring& country, std::vector<RadioSearchResult>& list,
    std::wstring* unreachable = nullptr);
bool SearchTuneIn(const std::wstring& words, std::vector<RadioSearchResult>& list, std::wstring* unreachable = nullptr);
bool SearchIHeartRadio(const std::wstring& words, std::vector<RadioSearchResult>& list,
    std::wstring* unreachable = nullptr);

// The open directory's countries, fetched at most once per run on a thread of its own.
// StartCountryLoad starts the load unless it ran or runs; done is called on that thread when
// it ends (also after a failure) and must only notify the user-interface thread; the thread is
// never waited for. RadioCountriesLoaded() true means RadioCountries() is complete.
void StartCountryLoad(std::function<void()> done);
bool RadioCountriesLoaded();
std::vector<std::wstring> RadioCountries();
