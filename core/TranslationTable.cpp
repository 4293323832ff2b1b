/*
 * Feeds every table row to AddTranslation: the button rows first, then the message, menu and
 * dialog sections, giving each row its English text and then its French. AddTranslation
 * overwrites, so a key that appears in more than one group keeps the texts of the group registered
 * last. Registration must be complete before the first Translate or MenuKeyForHintlessLabel call,
 * because the latter builds its index only once.
 */
#include "core/TranslationTable.h"

#include "core/Translation.h"

namespace {

// Names of common buttons and of the two languages, under upper-case keys of their own.
constexpr TranslationRow ButtonRows[] = {
    { "BTN_OK", L"OK", L"OK" },
    { "BTN_CANCEL", L"Cancel", L"Annuler" },
    { "BTN_CLOSE", L"Close", L"Fermer" },
    { "BTN_SAVE", L"Save", L"Enregistrer" },
    { "BTN_DELETE", L"Delete", L"Supprimer" },
    { "BTN_ADD", L"Add", L"Ajouter" },
    { "BTN_EDIT", L"Edit", L"Modifier" },
    { "BTN_REMOVE", L"Remove", L"Retirer" },
    { "BTN_YES", L"Yes", L"Oui" },
    { "BTN_NO", L"No", L"Non" },
    { "BTN_BROWSE", L"Browse...", L"Parcourir..." },
    { "LANG_ENGLISH", L"English", L"Anglais" },
    { "LANG_FRENCH", L"French", L"Français" },
};

void RegisterRows(std::span<const TranslationRow> rows)
{
    for (const TranslationRow& row : rows) {
        // A row with a null column is skipped for that language alone, because AddTranslation
        // ignores null text.
        AddTranslation("en", row.key, row.english);
        AddTranslation("fr", row.key, row.french);
    }
}

void RegisterSections(std::span<const TranslationSection> sections)
{
    for (const TranslationSection& section : sections)
        RegisterRows(section.rows);
}

} // namespace

std::span<const TranslationRow> ButtonTranslationRows()
{
    return ButtonRows;
}

void RegisterMessageTranslations()
{
    RegisterSections(MessageTranslationSections());
}

void RegisterMenuTranslations()
{
    RegisterSections(MenuTranslationSections());
}

void RegisterDialogTranslations()
{
    RegisterSections(DialogTranslationSections());
}

void RegisterTranslations()
{
    // The button keys are upper-case names rather than English texts, so they cannot clash with
    // the text keys registered after them.
    RegisterRows(ButtonRows);
    RegisterMessageTranslations();
    RegisterMenuTranslations();
    RegisterDialogTranslations();
}
