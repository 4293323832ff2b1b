#pragma once
// The rows behind Translate: every user-visible text of the program in English and French.
// The rows are constant data so that RegisterTranslations and the tests walk the same table.
#include <span>

struct TranslationRow {
    const char* key; // UTF-8; for nearly every row the English text itself
    const wchar_t* english;
    const wchar_t* french;
};

enum class TranslationSectionKind {
    Texts, // messages, captions and labels
    MenuBarMenu, // a menu of the menu bar: its title first, then its items
    PopupMenu, // the items of one popup menu
};

// A run of rows registered together. Menus are sections of their own so that a menu's
// mnemonics can be checked against each other.
struct TranslationSection {
    const char* name;
    TranslationSectionKind kind;
    std::span<const TranslationRow> rows;
};

// The groups in registration order; a key that a later row repeats takes the later texts.
std::span<const TranslationRow> ButtonTranslationRows();
std::span<const TranslationSection> MessageTranslationSections();
std::span<const TranslationSection> MenuTranslationSections();
std::span<const TranslationSection> DialogTranslationSections();

// Each registers its group, English then French for every row.
void RegisterMessageTranslations();
void RegisterMenuTranslations();
void RegisterDialogTranslations();

// Most rows use their English text as the key; this spells the English column from it.
#define TRANSLATION_ROW(text, french) { text, L"" text, french }
