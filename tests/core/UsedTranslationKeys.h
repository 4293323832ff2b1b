#pragma once
// The translation keys the program's own source looks up, read from the source files themselves:
// every string literal given to Translate or TranslateUtf8, or to a function of the program that
// hands its argument on to them (a function whose text parameter reaches Translate(parameter),
// or such a function, as it stands), and every text of the resource tables (menus and dialog
// layouts).
#include <filesystem>
#include <string>
#include <vector>

struct UsedKey {
    std::string key; // as the program spells it, escapes resolved
    std::string file; // relative to the source folder
};

// The keys in the files of these folders under root (recursively, .cpp and .h).
std::vector<UsedKey> UsedTranslationKeys(const std::filesystem::path& root, const std::vector<std::string>& folders);

// The string literals handed to a call that shows or says a text (speech, message boxes, menu
// entries, titles, labels, status texts, accessible names), or to a function of the program that
// hands a text parameter on to one, with no lookup between: texts the user meets in English
// whatever the language. Texts without a letter outside their printf conversions are left out.
std::vector<UsedKey> UntranslatedShownTexts(const std::filesystem::path& root,
    const std::vector<std::string>& folders);
