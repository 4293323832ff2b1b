#pragma once
// English and French texts of the program, looked up by their English text (UTF-8) as the key.
// The maps are filled once at start, before any other thread runs, and only read afterwards, so
// the lookups are safe on any thread.
#include <string>

// Stores a text under the key for "en" or "fr"; other languages and null arguments are ignored.
// The last registration of a key wins.
void AddTranslation(const char* language, const char* key, const wchar_t* text);

// Fills both maps with every text of the program.
void RegisterTranslations();

// The text of the current language, else of the other one, else the key itself. A null key, an
// invalid UTF-8 key or one longer than 511 characters that no map holds yields "".
std::wstring Translate(const char* key);
std::wstring Translate(const std::string& key);
std::string TranslateUtf8(const char* key);
std::string TranslateUtf8(const std::string& key);

// The text of key (a message with one "%d") for the count, with the number in place of "%d": the
// singular form where the current language puts the count in the singular (1 in English; 0 and 1
// in French), else the key's translation.
std::wstring CountedText(const char* key, int count);
// The same for a key with two "%d" ("%d of %d episodes"): part in the first, count in the second,
// the form chosen by count.
std::wstring CountedText(const char* key, int part, int count);

// The translation of key (a message with one "%s") with the text in place of "%s".
std::wstring NamedText(const char* key, const std::wstring& text);

// "fr" when the user's environment asks for French (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, the
// first that is set), else "en".
std::string DefaultLanguage();

// "fr" selects French, anything else English; null keeps the current language.
void SetLanguage(const char* code);

// The menu key whose text before its tab is the label, or "". wx drops a key hint it cannot bind
// (a plain arrow key on GTK), which leaves a label that is no longer a key.
std::string MenuKeyForHintlessLabel(const std::string& label);

// "en" or "fr".
std::string CurrentLanguage();
