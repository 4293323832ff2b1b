/*
 * Checks the registered translation rows, grouped by their four registration functions. It
 * verifies each group's size and that no key is repeated, that Translate returns each row's text
 * in English and French, and that French keeps the English placeholders, key hints and number of
 * mnemonics. It also verifies that mnemonics are unique within each menu, menu bar and dialog
 * page, and that specific French texts are as stated. Finally it checks that every key found in
 * the program's sources has a French row that differs from English. The helpers Placeholders,
 * LabelPart, HintPart and Mnemonics pick texts apart; ExpectUniqueMnemonics reports clashes, and
 * the fixture's French helper switches the language only for one lookup.
 */
#include "UsedTranslationKeys.h"

#include "core/EffectParams.h"
#include "core/HotkeySettings.h"
#include "core/Translation.h"
#include "core/TranslationTable.h"

#include "platform/system/TextHelpers.h"
#include "resources/OptionsDialogLayout.h"
#include "resources/PodcastsDialogLayout.h"
#include "resources/SchedulerDialogLayout.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// One group of rows copied out of its registration function, with the name used in failure
// messages and as the key into expectedSizes.
struct Group {
    const char* name;
    std::vector<TranslationRow> rows;
};

// Concatenates the rows of all sections in section order, keeping duplicates so the counting test
// can find them.
std::vector<TranslationRow> RowsOf(std::span<const TranslationSection> sections)
{
    std::vector<TranslationRow> rows;
    for (const TranslationSection& section : sections)
        rows.insert(rows.end(), section.rows.begin(), section.rows.end());
    return rows;
}

// The four groups in registration order.
std::vector<Group> Groups()
{
    // The button rows are held in a local first, so both iterators come from the same object.
    const auto buttons = ButtonTranslationRows();
    return {
        { "buttons", { buttons.begin(), buttons.end() } },
        { "messages", RowsOf(MessageTranslationSections()) },
        { "menus and dialogs", RowsOf(MenuTranslationSections()) },
        { "dialog messages", RowsOf(DialogTranslationSections()) },
    };
}

// Rows of all four groups in Groups order; a key registered twice appears twice here.
std::vector<TranslationRow> AllRows()
{
    std::vector<TranslationRow> rows;
    for (const Group& group : Groups())
        rows.insert(rows.end(), group.rows.begin(), group.rows.end());
    return rows;
}

// printf conversions in order, "%%" included. A '%' followed by a blank is the percent sign of
// a label ("-50% to"), not a conversion: the program never uses the blank flag.
std::vector<std::wstring> Placeholders(const std::wstring& text)
{
    // Example: "Volume %d%%" yields "%d" and then "%%"; "%.0f" is taken whole because '.' and '0'
    // are skipped before 'f'; "%Y" yields nothing because 'Y' is not a conversion.
    static const std::wstring flags = L"-+#0";
    static const std::wstring lengths = L"hlLzjt";
    static const std::wstring conversions = L"diouxXeEfFgGaAcsp%";
    std::vector<std::wstring> found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%')
            continue;
        // Flags, width and precision may come in any mix before the length letters, so "%-5.2lf"
        // is read as one conversion.
        size_t end = i + 1;
        while (end < text.size() && (flags.find(text[end]) != std::wstring::npos || std::iswdigit(text[end])
                                        || text[end] == L'.'))
            ++end;
        while (end < text.size() && lengths.find(text[end]) != std::wstring::npos)
            ++end;
        // On no match, i is left unchanged, so the scan resumes at the character after the '%'. A
        // '%' at the end of the text is ignored.
        if (end < text.size() && conversions.find(text[end]) != std::wstring::npos) {
            found.push_back(text.substr(i, end - i + 1));
            // Skips past the conversion, so the second '%' of "%%" is not read as the start of
            // another conversion.
            i = end;
        }
    }
    return found;
}

// The label part before a menu item's tab, and the key hint after it.
std::wstring LabelPart(const std::wstring& text)
{
    // Without a tab, find returns npos and the whole text is the label.
    return text.substr(0, text.find(L'\t'));
}

std::wstring HintPart(const std::wstring& text)
{
    const size_t tab = text.find(L'\t');
    // The hint keeps its leading tab: "E&xit\tAlt+F4" gives "\tAlt+F4", so a label with no hint
    // never matches one with an empty hint.
    return tab == std::wstring::npos ? std::wstring() : text.substr(tab);
}

// The mnemonic letters of a label in lower case; "&&" is a literal ampersand.
std::vector<wchar_t> Mnemonics(const std::wstring& text)
{
    const std::wstring label = LabelPart(text);
    std::vector<wchar_t> found;
    // Stops one character short, so a final '&' has no letter and adds nothing.
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != L'&')
            continue;
        // Example: "C&lear" gives 'l', and "A&&B" gives nothing because the pair is consumed
        // together.
        if (label[i + 1] != L'&')
            found.push_back(static_cast<wchar_t>(std::towlower(label[i + 1])));
        // Skips the character after every '&', so "&&x" does not make x a mnemonic.
        ++i;
    }
    return found;
}

// Reports every mnemonic that two of the given labels share.
void ExpectUniqueMnemonics(const std::string& where, const std::vector<std::wstring>& labels)
{
    // Maps each letter to the first label that used it. A later label with the same letter fails
    // emplace and is reported together with that first label.
    std::map<wchar_t, std::wstring> seen;
    for (const std::wstring& label : labels) {
        for (wchar_t letter : Mnemonics(label)) {
            // A label with the same mnemonic twice is reported against itself.
            const auto [it, fresh] = seen.emplace(letter, label);
            EXPECT_TRUE(fresh) << where << ": \"" << WideToUtf8(label) << "\" and \"" << WideToUtf8(it->second)
                               << "\" share the mnemonic " << WideToUtf8(std::wstring(1, letter));
        }
    }
}

// What one Options page shows that can carry a mnemonic: every text of its controls but the
// list's accessible name, then the dialog's buttons.
std::vector<std::wstring> OptionsPageTexts(const OptionPage& page)
{
    std::vector<std::wstring> texts;
    for (const OptionControl& control : page.controls) {
        // Controls without text are skipped. Texts are translated in whatever language is current,
        // so the caller sets it first.
        if (control.text != nullptr && control.kind != OptionKind::List)
            texts.push_back(Translate(control.text));
    }
    // The dialog's buttons are added to every page, because they are shown alongside each page and
    // a page label may not reuse their letters.
    for (const OptionButton& button : OptionsButtons)
        texts.push_back(Translate(button.text));
    return texts;
}

class TranslationTable : public ::testing::Test {
protected:
    // Registered once for the whole suite, before any test of it runs.
    static void SetUpTestSuite() { RegisterTranslations(); }
    // Restores English after every test, even one that stopped while French was on.
    void TearDown() override { SetLanguage("en"); }

    // Returns to English after the lookup, so callers can keep comparing with the English text.
    static std::wstring French(const char* key)
    {
        SetLanguage("fr");
        std::wstring text = Translate(key);
        SetLanguage("en");
        return text;
    }
};

} // namespace

TEST_F(TranslationTable, RegistersEveryKeyOnceInItsGroup)
{
    // The sizes add up to 13 + 403 + 282 + 122 = 820. The final count therefore equals this sum
    // only when no key is registered twice, even across groups.
    const std::map<std::string, size_t> expectedSizes = {
        { "buttons", 13 }, { "messages", 403 }, { "menus and dialogs", 282 }, { "dialog messages", 122 }
    };
    std::map<std::string, std::string> groupOfKey;
    for (const Group& group : Groups()) {
        // at() throws for a group name missing from the map, so adding a group requires adding its
        // size here.
        EXPECT_EQ(group.rows.size(), expectedSizes.at(group.name)) << group.name;
        for (const TranslationRow& row : group.rows) {
            const auto [it, fresh] = groupOfKey.emplace(row.key, group.name);
            EXPECT_TRUE(fresh) << "\"" << row.key << "\" is registered again in " << group.name << ", first in "
                               << it->second;
        }
    }
    EXPECT_EQ(groupOfKey.size(), 820u);
}

TEST_F(TranslationTable, EveryKeyTranslatesToItsRowInBothLanguages)
{
    // The language is set for each row, because Translate reads the current language.
    for (const TranslationRow& row : AllRows()) {
        SetLanguage("en");
        EXPECT_EQ(Translate(row.key), row.english) << row.key;
        SetLanguage("fr");
        EXPECT_EQ(Translate(row.key), row.french) << row.key;
    }
}

TEST_F(TranslationTable, FrenchKeepsThePlaceholdersKeyHintsAndMnemonicsOfTheEnglish)
{
    for (const TranslationRow& row : AllRows()) {
        const std::wstring english = row.english;
        const std::wstring french = row.french;
        // Compares the placeholder sequences, so a conversion reordered, dropped or changed in
        // kind fails, not only one with a different count.
        EXPECT_EQ(Placeholders(french), Placeholders(english)) << row.key;
        EXPECT_EQ(HintPart(french), HintPart(english)) << row.key;
        // Only the number of mnemonics must match, not the letters. Each French letter must be an
        // ASCII letter or digit, so "&Début" passes on 'd' but a mnemonic on 'é' fails.
        const std::vector<wchar_t> mnemonics = Mnemonics(french);
        EXPECT_EQ(mnemonics.size(), Mnemonics(english).size()) << row.key;
        for (wchar_t letter : mnemonics)
            EXPECT_TRUE(letter < 0x80 && std::iswalnum(letter)) << row.key << ": mnemonic not on a plain key";
    }
}

TEST_F(TranslationTable, EnglishTextIsTheKeyExceptForTheButtonsAndTheTemplateHint)
{
    // Keys whose English text differs from the key: symbolic button and language names, and the
    // template hint, whose English row carries its own wording.
    const std::set<std::string> ownKeys = { "BTN_OK", "BTN_CANCEL", "BTN_CLOSE", "BTN_SAVE", "BTN_DELETE",
        "BTN_ADD", "BTN_EDIT", "BTN_REMOVE", "BTN_YES", "BTN_NO", "BTN_BROWSE", "LANG_ENGLISH", "LANG_FRENCH",
        "(Uses strftime format: %Y=year, %m=month, %d=day, %H=hour, %M=min, %S=sec)" };
    for (const TranslationRow& row : AllRows()) {
        if (ownKeys.count(row.key) == 0) {
            // For every other row the English text is the key itself, which the dialog page check
            // below relies on when it uses keys directly as English labels.
            EXPECT_EQ(WideToUtf8(row.english), row.key);
        }
    }
}

TEST_F(TranslationTable, NoTextNamesWindowsLibrariesOrEnginesThatAreNotUsed)
{
    for (const TranslationRow& row : AllRows()) {
        // The English and French texts are both checked against each name.
        for (const std::wstring& text : { std::wstring(row.english), std::wstring(row.french) }) {
            for (const wchar_t* name : { L".exe", L".dll", L"BASS", L"bass_", L"Signalsmith Stretch", L"Google" })
                EXPECT_EQ(text.find(name), std::wstring::npos) << row.key;
        }
    }
}

TEST_F(TranslationTable, MnemonicsAreUniqueWithinEachMenu)
{
    std::vector<std::wstring> menuBarTitles;
    for (auto sections : { MessageTranslationSections(), MenuTranslationSections(), DialogTranslationSections() }) {
        for (const TranslationSection& section : sections) {
            // Sections of plain texts are not menus, so their mnemonics may repeat.
            if (section.kind == TranslationSectionKind::Texts)
                continue;
            auto items = section.rows;
            // In a menu bar menu the first row is the menu's title. It is collected for the menu
            // bar check, and only the rows after it are compared as the menu's items.
            if (section.kind == TranslationSectionKind::MenuBarMenu) {
                menuBarTitles.push_back(items.front().french);
                items = items.subspan(1);
            }
            std::vector<std::wstring> labels;
            for (const TranslationRow& row : items)
                labels.push_back(row.french);
            // Only the French labels are checked here.
            ExpectUniqueMnemonics(section.name, labels);
        }
    }
    // Fails if a menu bar menu is added or lost without this count being updated.
    EXPECT_EQ(menuBarTitles.size(), 4u);
    ExpectUniqueMnemonics("menu bar", menuBarTitles);
}

// Every page of the Options dialog as it shows in each language, from the dialog's own layout;
// then the labels that one page of another dialog shows together, by key. A text shared between
// dialogs ("&Browse...", "&Add...") is one row and must suit each of them.
TEST_F(TranslationTable, MnemonicsAreUniqueWithinEachDialogPage)
{
    // Options pages are checked in both languages, because their texts come through Translate in
    // the current language.
    for (const char* language : { "en", "fr" }) {
        SetLanguage(language);
        for (const OptionPage& page : OptionsPages())
            ExpectUniqueMnemonics(std::string("Options, ") + page.tab + " (" + language + ")", OptionsPageTexts(page));
    }
    // English again, so each key below works directly as the English label and French() gives the
    // other side.
    SetLanguage("en");
    const struct {
        const char* where;
        std::vector<const char*> keys;
    } pages[] = {
        { "Assign Global Hotkey", { "&Action:", "&Hotkey:" } },
        { "Song History", { "&Copy", "C&lear" } },
        { "YouTube", { "&Search or paste URL:", "&Results:", "&Load More" } },
        { "Internet Radio, Favorites", { "&Add...", "&Import...", "&Export...", "&Source:" } },
        { "Internet Radio, Search", { "&Source:", "S&earch", "Co&untry:", "S&tations:", "Add to &Favorites" } },
        { "Add Radio Station", { "Station &name:", "Stream &URL:" } },
        { "Scheduler", { "&Add...", "&Edit..." } },
        { "Scheduled event",
            { "&Name:", "&Action:", "&Source:", "&File:", "Rad&io:", "&Date:", "&Time:", "&Repeat:", "D&uration:",
                "St&op:", "&Enabled" } },
        { "Podcasts, Subscriptions",
            { "&Subscriptions:", "&Episodes:", "Descr&iption:", "&Download", "Download &All", "E&xport OPML...", "&Refresh" } },
        { "Podcasts, Search", { "&Search iTunes:", "S&earch", "S&ubscribe", "&Import OPML...", "&Add URL..." } },
        { "Add Podcast", { "Feed &URL:", "User&name:", "&Password:" } },
    };
    for (const auto& page : pages) {
        std::vector<std::wstring> english, french;
        for (const char* key : page.keys) {
            english.push_back(Utf8ToWide(key));
            french.push_back(French(key));
            // Every label on these pages must keep at least one mnemonic in French.
            EXPECT_FALSE(Mnemonics(french.back()).empty()) << page.where << ": " << key;
        }
        ExpectUniqueMnemonics(page.where + std::string(" (en)"), english);
        ExpectUniqueMnemonics(page.where + std::string(" (fr)"), french);
    }
    // Export is pressed by its key in English too, not shared with the episode list's label.
    using namespace podcastlayout;
    // These are the layout's own label constants rather than translation keys, so this checks what
    // the page declares in English.
    std::vector<std::wstring> subscriptionsPage;
    for (const char* label : {SubscriptionsLabel, EpisodesLabel, DescriptionLabel, DownloadButton, DownloadAllButton, ExportButton, RefreshButton})
        subscriptionsPage.push_back(Utf8ToWide(label));
    ExpectUniqueMnemonics("Podcasts, Subscriptions (English)", subscriptionsPage);
    // Each field of a scheduled event is reached by its own key in English too.
    using namespace ScheduleEditLayout;
    std::vector<std::wstring> eventFields;
    for (const char* label : {NameLabel, ActionLabel, SourceLabel, FileLabel, RadioLabel, DateLabel, TimeLabel, RepeatLabel,
             DurationLabel, StopLabel, EnabledText})
        eventFields.push_back(Utf8ToWide(label));
    ExpectUniqueMnemonics("Scheduled event (English)", eventFields);
}

TEST_F(TranslationTable, StatedFrenchTextsAreAsGiven)
{
    const struct {
        const char* key;
        const wchar_t* french;
    } cases[] = {
        { "BTN_OK", L"OK" },
        { "BTN_CANCEL", L"Annuler" },
        { "BTN_CLOSE", L"Fermer" },
        { "BTN_SAVE", L"Enregistrer" },
        { "BTN_DELETE", L"Supprimer" },
        { "BTN_ADD", L"Ajouter" },
        { "BTN_EDIT", L"Modifier" },
        { "BTN_REMOVE", L"Retirer" },
        { "BTN_YES", L"Oui" },
        { "BTN_NO", L"Non" },
        { "BTN_BROWSE", L"Parcourir..." },
        { "LANG_ENGLISH", L"Anglais" },
        { "LANG_FRENCH", L"Français" },
        { "(Uses strftime format: %Y=year, %m=month, %d=day, %H=hour, %M=min, %S=sec)",
            L"(Disponibles : {année}, {mois}, {jour}, {heure}, {minute}, {seconde})" },
        { "Switched to ", L"Basculé vers " },
        { "Error: ", L"Erreur : " },
        { "Chapter ", L"Chapitre " },
        { " moved below ", L" déplacé sous " },
        { "Unsubscribe from \"", L"Se désabonner de \"" },
        { "Volume %d%%", L"Volume %d%%" },
        { "Duration: %d hours, %d minutes, %d seconds", L"Durée : %d heures, %d minutes, %d secondes" },
        { "Imported %d stations", L"%d stations importées" },
        { "%d skipped", L"%d ignorés" },
        { "%d more loaded", L"%d résultats supplémentaires chargés" },
        { "MP3 encoding failed.\nFalling back to WAV format.", L"L'encodage MP3 a échoué.\nRetour au format WAV." },
        { "Nothing playing", L"Aucune lecture en cours" },
        { "Playing", L"Lecture" },
        { "Paused", L"En pause" },
        { "Stopped", L"Arrêté" },
        { "REC", L"ENR" },
        { "Vol", L"Vol" },
        { "&File", L"&Fichier" },
        { "&Playback", L"&Lecture" },
        { "&Video", L"&Vidéo" },
        { "&Help", L"&Aide" },
        { "Recent &Files", L"&Fichiers récents" },
        { "E&xit\tAlt+F4", L"&Quitter\tAlt+F4" },
        // Key hints stay as in English: the toolkit reads them as the accelerator.
        { "Play/Pause\tSpace", L"Lecture/Pause\tSpace" },
        { "Seek &Backward\tLeft", L"&Reculer\tLeft" },
        { "Seek &Forward\tRight", L"A&vancer\tRight" },
        { "&Beginning\tHome", L"&Début\tHome" },
        { "Subtitles &Off", L"&Désactiver les sous-titres" },
        { "Song &History...\tCtrl+Shift+H", L"&Historique des chansons...\tCtrl+Shift+H" },
        { "Song History", L"Historique des chansons" },
        { "Song copied", L"Chanson copiée" },
        { "Saved preset", L"Préréglage enregistré" },
        { "Current file", L"Fichier courant" },
        { "Speech", L"Parole" },
        { "Tag", L"Métadonnée" },
        { "Language", L"Langue" },
        { "Lan&guage:", L"Lan&gue :" },
        { "1 &chapter (if available)", L"1 c&hapitre (si disponible)" },
        { "Once", L"Une fois" },
        { "Daily", L"Quotidien" },
        { "Weekly", L"Hebdomadaire" },
        { "Weekdays", L"Jours de semaine" },
        { "Weekends", L"Week-ends" },
        { "Monthly", L"Mensuel" },
        { "Larkspindle needs libmpv to play video files.",
            L"Larkspindle a besoin de libmpv pour lire les fichiers vidéo." },
        { "Could not open readme.txt. Make sure the docs folder is present alongside larkspindle.",
            L"Impossible d'ouvrir readme.txt. Vérifiez que le dossier docs est présent à côté de larkspindle." },
        { "Get an API key from: console.cloud.google.com", L"Obtenez une clé d'API sur : console.cloud.google.com" },
        { "(e.g., http://example.com:8000/radio.mp3)", L"(ex. http://example.com:8000/radio.mp3)" },
        { "(RSS feed URL, e.g., https://example.com/feed.xml)",
            L"(URL de flux RSS, ex. https://example.com/feed.xml)" },
    };
    // Each lookup goes through French(), which leaves English on afterwards.
    for (const auto& c : cases)
        EXPECT_EQ(French(c.key), c.french) << c.key;

    const char* sameInBoth[] = { "OK", "YouTube", "&YouTube...\tCtrl+Y", "&Radio...\tCtrl+R",
        "&Podcasts...\tCtrl+Shift+P", "Pa&use\tC", "Options", "Podcasts", "Radio", "SoundTouch", "Sonic",
        "Rubber Band", "MIDI", "mono", "Mono", "code ", "...", "%d kbps, %d Hz, %s", "%d-bit, %d Hz, %s",
        "%.0f kbps, %d Hz, %s", "1 minute", "5 minutes", "10 minutes", "20 minutes", "30 minutes", "45 minutes",
        "60 minutes" };
    // For these keys the French text must equal the key itself, byte for byte after conversion to
    // UTF-8.
    for (const char* key : sameInBoth)
        EXPECT_EQ(WideToUtf8(French(key)), key);
}

// Every text the program can show or speak reads in French with French on: each key its source
// looks up, each text of its resource tables and each effect name it announces has a French row
// that says it in French. The failures list the keys with no French row and where they are used.
TEST_F(TranslationTable, EveryTextTheProgramLooksUpHasAFrenchRow)
{
    // Keys of all registered rows, used to tell keys that are missing from those whose French
    // merely repeats the English.
    std::set<std::string> rows;
    for (const TranslationRow& row : AllRows())
        rows.insert(row.key);
    // Names, numbers and marks that French writes as English does.
    const std::set<std::string> sameInFrench = {"OK", "Options", "Podcasts", "Radio", "YouTube", "Volume", "Tempo",
        "Larkspindle", "English", "Français", "MP3", "OGG Vorbis", "DX8 (DirectX)", "Shannon", "0.01x", "...",
        "RadioBrowser", "TuneIn", "iHeartRadio", "SoundTouch", "Sonic", "Rubber Band", "MIDI", "Vol", "Mono", "mono",
        "code ", "Volume %d%%", "%d kbps, %d Hz, %s", "%d-bit, %d Hz, %s", "%.0f kbps, %d Hz, %s", "1 &minute",
        "5 m&inutes", "10 min&utes", "30 minute&s", "BTN_OK",
        "&YouTube...\tCtrl+Y", "&Radio...\tCtrl+R", "&Podcasts...\tCtrl+Shift+P", "Pa&use\tC", "5 minutes",
        "10 minutes", "20 minutes", "30 minutes", "45 minutes", "60 minutes", "1 minute", "%d kbps", "%d ms", "%d min", "%d",
        "%d%%", "%", "x", "ms", "dB", "mB", "s", ":1", "Pause", ""};
    // Each entry found in the listed source folders carries a key and the file it came from, which
    // the failure lists print.
    std::vector<UsedKey> used = UsedTranslationKeys(LARKSPINDLE_SOURCE_DIR,
        {"core", "shell", "playback", "online", "effects", "resources"});
    // Entries from the translation table's own files are dropped, so the table's rows do not count
    // as uses of themselves.
    std::erase_if(used, [](const UsedKey& key) { return key.file.starts_with("core/TranslationTable"); });
    // Effect names and units, and hotkey action names, are looked up from these tables, so they
    // are added as uses and attributed to the files that define them.
    for (const EffectParamInfo& row : EffectParamTable) {
        used.push_back({row.name, "core/EffectParams.cpp"});
        used.push_back({row.unit, "core/EffectParams.cpp"});
    }
    for (const HotkeyAction& action : HotkeyActions)
        used.push_back({action.name, "core/HotkeySettings.cpp"});
    std::string missing, english;
    std::set<std::string> reported;
    for (const UsedKey& key : used) {
        // Keys French writes as English are skipped. The insert on reported keeps each key to one
        // report, naming the first file it was found in.
        if (sameInFrench.count(key.key) != 0 || !reported.insert(key.key).second)
            continue;
        // Translate runs with English on, so the else branch reports rows whose French text is the
        // same as the English.
        if (rows.count(key.key) == 0)
            missing += "\n  \"" + key.key + "\" (" + key.file + ")";
        else if (French(key.key.c_str()) == Translate(key.key.c_str()))
            english += "\n  \"" + key.key + "\" (" + key.file + ")";
    }
    EXPECT_EQ(missing, "") << "keys without a French row";
    EXPECT_EQ(english, "") << "French rows that say the English";

    // Shown or said without the lookup, a text stays English in French. Besides what French writes
    // as English does, these are no language: a header's and a folder's name, address schemes, the
    // prefix of a key's code.
    std::set<std::string> notLanguage = {"icy-name", "/Music", "http://", "https://", "0x"};
    // The texts French writes as English are allowed here too, so they need not be listed twice.
    notLanguage.insert(sameInFrench.begin(), sameInFrench.end());
    std::string shownAsIs;
    // Unlike the key search above, "resources" is not scanned for texts shown without a lookup.
    const std::vector<std::string> folders = {"core", "shell", "playback", "online", "effects"};
    for (const UsedKey& text : UntranslatedShownTexts(LARKSPINDLE_SOURCE_DIR, folders)) {
        if (notLanguage.count(text.key) == 0)
            shownAsIs += "\n  \"" + text.key + "\" (" + text.file + ")";
    }
    EXPECT_EQ(shownAsIs, "") << "texts shown or said without a lookup";
}
