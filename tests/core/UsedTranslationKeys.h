#pragma once
// The translation keys the program's own source looks up, read from the source files themselves:
// every string literal given to Translate or TranslateUtf8, or to a function of the program that
// hands its argument on to them (a function whose text parameter reaches Translate(parameter)),
// and every text of the resource tables (menus and dialog layouts).
#include <filesystem>
#include <string>
#include <vector>

struct UsedKey {
    std::string key; // as the program spells it, escapes resolved
    std::string file; // relative to the source folder
};

// The keys in the files of these folders under root (recursively, .cpp and .h).
std::vector<UsedKey> UsedTranslationKeys(const std::filesystem::path& root, const std::vector<std::string>& folders);
