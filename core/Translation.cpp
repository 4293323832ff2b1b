/*
 * Keeps one key-to-text map per language. AddTranslation fills the maps during start-up, and
 * Translate only reads them afterwards. Translate looks in the current language's map, which an
 * atomic flag set by SetLanguage selects, then in the other map, and last falls back to the key's
 * own text. MenuKeyForHintlessLabel builds a reverse index from the English keys on its first
 * call, so every registration must have finished before that call.
 */
#include "core/Translation.h"

#include "platform/system/TextHelpers.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

// Longest fallback KeyAsText returns, counted in wide characters. A longer key that neither map
// holds comes back as "" instead.
constexpr size_t FallbackLimit = 511;

// Written only by AddTranslation during start-up; read-only afterwards.
std::unordered_map<std::string, std::wstring>& EnglishTexts()
{
    static std::unordered_map<std::string, std::wstring> texts;
    return texts;
}

std::unordered_map<std::string, std::wstring>& FrenchTexts()
{
    static std::unordered_map<std::string, std::wstring> texts;
    return texts;
}

// True while French is current. SetLanguage stores it and every lookup loads it, so a switch takes
// effect on the next Translate call on any thread.
std::atomic<bool> FrenchCurrent { false };

const std::wstring* Find(const std::unordered_map<std::string, std::wstring>& texts, const char* key)
{
    const auto found = texts.find(key);
    return found == texts.end() ? nullptr : &found->second;
}

std::wstring KeyAsText(const char* key)
{
    const std::string_view text(key);
    if (!IsValidUtf8(text))
        return {};
    std::wstring wide = Utf8ToWide(text);
    if (wide.size() > FallbackLimit)
        return {};
    return wide;
}

// The language part of a locale name such as "fr_CA.UTF-8" or "fr@euro".
std::string LanguagePart(const char* locale)
{
    std::string name(locale);
    return name.substr(0, name.find_first_of("_.@:"));
}

} // namespace

void AddTranslation(const char* language, const char* key, const wchar_t* text)
{
    if (language == nullptr || key == nullptr || text == nullptr)
        return;
    if (std::strcmp(language, "en") == 0)
        EnglishTexts()[key] = text;
    else if (std::strcmp(language, "fr") == 0)
        FrenchTexts()[key] = text;
}

std::wstring Translate(const char* key)
{
    if (key == nullptr)
        return {};
    const bool french = FrenchCurrent.load();
    const auto& current = french ? FrenchTexts() : EnglishTexts();
    const auto& other = french ? EnglishTexts() : FrenchTexts();
    if (const std::wstring* text = Find(current, key))
        return *text;
    if (const std::wstring* text = Find(other, key))
        return *text;
    return KeyAsText(key);
}

std::wstring Translate(const std::string& key)
{
    return Translate(key.c_str());
}

std::string TranslateUtf8(const char* key)
{
    return WideToUtf8(Translate(key));
}

std::string TranslateUtf8(const std::string& key)
{
    return TranslateUtf8(key.c_str());
}

std::string DefaultLanguage()
{
    for (const char* variable : { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* value = std::getenv(variable);
        if (value == nullptr || value[0] == '\0')
            continue;
        // Only the first variable that is set and not empty decides. With LANGUAGE="de:fr",
        // LanguagePart cuts at ':' to "de", so the result is "en" even though French is listed
        // second.
        return LanguagePart(value) == "fr" ? "fr" : "en";
    }
    return "en";
}

void SetLanguage(const char* code)
{
    if (code == nullptr)
        return;
    FrenchCurrent.store(std::strcmp(code, "fr") == 0);
}

std::string MenuKeyForHintlessLabel(const std::string& label)
{
    // Built on first use, after the maps are complete; only the user-interface thread asks.
    static const std::unordered_map<std::string, std::string> keysByText = [] {
        std::unordered_map<std::string, std::string> index;
        for (const auto& [key, text] : EnglishTexts()) {
            const size_t tab = key.find('\t');
            if (tab != std::string::npos)
                index.emplace(key.substr(0, tab), key);
        }
        return index;
    }();
    const auto found = keysByText.find(label);
    return found == keysByText.end() ? std::string() : found->second;
}

std::string CurrentLanguage()
{
    return FrenchCurrent.load() ? "fr" : "en";
}
