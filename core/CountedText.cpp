/*
 * Builds translated messages that carry a count or a name. FormOf chooses the wording: a singular
 * form from the local table when the count takes the singular in the current language, else the
 * translated plural key. PutNumber then writes numbers over the "%d" markers, left to right, and
 * NamedText fills the first "%s".
 */
#include "core/Translation.h"

#include <string_view>

namespace {

struct SingularForm {
    const char* key; // the plural message, as the translation table holds it
    const wchar_t* english;
    const wchar_t* french;
};

// Looked up by comparing key text, so a key must match its plural message exactly to get a
// singular form.
constexpr SingularForm SingularForms[] = {
    {"Found %d stations", L"Found %d station", L"%d station trouvée"},
    {"Imported %d stations", L"Imported %d station", L"%d station importée"},
    {"%d entries skipped", L"%d entry skipped", L"%d entrée ignorée"},
    {"Exported %d stations", L"Exported %d station", L"%d station exportée"},
    {"Imported %d feeds", L"Imported %d feed", L"%d flux importé"},
    {"%d skipped", L"%d skipped", L"%d ignoré"},
    {"%d complete", L"%d complete", L"%d terminé"},
    {"%d downloads complete", L"%d download complete", L"%d téléchargement terminé"},
    {"Exported %d subscriptions", L"Exported %d subscription", L"%d abonnement exporté"},
    {"Playing %d episodes", L"Playing %d episode", L"Lecture de %d épisode"},
    {"%d episodes", L"%d episode", L"%d épisode"},
    {"%d results", L"%d result", L"%d résultat"},
    {"Downloading %d episodes", L"Downloading %d episode", L"Téléchargement de %d épisode"},
    {"%d more loaded", L"%d more loaded", L"%d résultat supplémentaire chargé"},
    {"Could not play %d items.", L"Could not play %d item.", L"Impossible de lire %d élément."},
    {"Feed loaded with errors: %d of %d episodes", L"Feed loaded with errors: %d of %d episode",
        L"Flux chargé avec des erreurs : %d sur %d épisode"},
};

bool TakesSingular(int count)
{
    // French treats 0 and 1 as singular, other languages only 1: count 0 gives "%d station
    // trouvée" in French but the plural in English.
    return CurrentLanguage() == "fr" ? (count == 0 || count == 1) : count == 1;
}

std::wstring FormOf(const char* key, int count)
{
    if (TakesSingular(count)) {
        for (const SingularForm& form : SingularForms) {
            if (std::string_view(form.key) == key)
                return CurrentLanguage() == "fr" ? form.french : form.english;
        }
    }
    // Keys missing from the table, and plural counts, fall back to the translation table.
    return Translate(key);
}

// The first "%d" from at on replaced by the number; the position after it.
std::size_t PutNumber(std::wstring& text, std::size_t at, int number)
{
    at = text.find(L"%d", at);
    if (at == std::wstring::npos)
        return at;
    const std::wstring digits = std::to_wstring(number);
    text.replace(at, 2, digits);
    // For "%d of %d" with number 3, the text becomes "3 of %d" and 1 is returned, so the next
    // search starts at the second marker.
    return at + digits.size();
}

} // namespace

std::wstring CountedText(const char* key, int count)
{
    std::wstring text = FormOf(key, count);
    PutNumber(text, 0, count);
    return text;
}

std::wstring CountedText(const char* key, int part, int count)
{
    // Singular or plural follows count, not part: in French, part 2 and count 1 give "2 sur 1
    // épisode".
    std::wstring text = FormOf(key, count);
    const std::size_t after = PutNumber(text, 0, part);
    // Text with no first marker gets no number at all.
    if (after != std::wstring::npos)
        PutNumber(text, after, count);
    return text;
}

std::wstring NamedText(const char* key, const std::wstring& text)
{
    std::wstring filled = Translate(key);
    if (const std::size_t at = filled.find(L"%s"); at != std::wstring::npos)
        filled.replace(at, 2, text);
    return filled;
}
