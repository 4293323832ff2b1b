// The language label, the status-bar texts, the tray and video popup menus, and the messages and
// labels of presets, the song history, folder pickers, the scheduler, the playlist manager,
// bookmarks, seek units, the readme and window creation.
#include "core/TranslationTable.h"

namespace {

// TRANSLATION_ROW uses one literal for both the key and the English column (prefixed with L""), so
// the two can never differ. Keys ending in a space ("Loaded preset ") keep that space, and a
// caller must include it to find the row. The "%s" row is filled by NamedText, and its French
// keeps exactly one "%s".
constexpr TranslationRow StatusRows[] = {
    TRANSLATION_ROW("Lan&guage:", L"Lan&gue :"),
    TRANSLATION_ROW("Paused", L"En pause"),
    TRANSLATION_ROW("Stopped", L"Arrêté"),
    TRANSLATION_ROW("Video", L"Vidéo"),
    TRANSLATION_ROW("Vol", L"Vol"),
    TRANSLATION_ROW("REC", L"ENR"),
    TRANSLATION_ROW("files loaded", L"fichiers chargés"),
    TRANSLATION_ROW("No audio files found", L"Aucun fichier audio trouvé"),
    TRANSLATION_ROW("Saved preset", L"Préréglage enregistré"),
    TRANSLATION_ROW("Loaded preset ", L"Préréglage chargé "),
    TRANSLATION_ROW("Deleted preset ", L"Préréglage supprimé "),
    TRANSLATION_ROW("A file named \"%s\" already exists. Do you want to replace it?",
        L"Un fichier nommé « %s » existe déjà. Voulez-vous le remplacer ?"),
    TRANSLATION_ROW("A preset with this name already exists. Replace it?",
        L"Un préréglage porte déjà ce nom. Le remplacer ?"),
    TRANSLATION_ROW("Preset names cannot contain [ ] = ; / \\ or control characters.",
        L"Les noms de préréglages ne peuvent pas contenir [ ] = ; / \\ ni de caractères de contrôle."),
};

// A popup menu whose first two rows carry no mnemonic. The two commands use D and S in English and
// S and E in French, so neither language repeats a letter within this menu.
constexpr TranslationRow PresetMenuRows[] = {
    TRANSLATION_ROW("Presets", L"Préréglages"),
    TRANSLATION_ROW("(No presets saved)", L"(Aucun préréglage enregistré)"),
    TRANSLATION_ROW("&Delete preset", L"&Supprimer un préréglage"),
    TRANSLATION_ROW("&Save current as new preset...", L"&Enregistrer les réglages actuels comme nouveau préréglage..."),
};

// These tray labels match the text before the tab of several menu-bar keys, so
// MenuKeyForHintlessLabel("&Stop") returns "&Stop\tV", and likewise for "P&revious", "&Next" and
// "E&xit". They are still separate keys for Translate, which is why the tray's "&Stop" becomes
// "&Arrêt" while the menu's "&Stop\tV" becomes "Arrê&ter\tV".
constexpr TranslationRow TrayMenuRows[] = {
    TRANSLATION_ROW("&Restore", L"&Restaurer"),
    TRANSLATION_ROW("&Play/Pause", L"&Lecture/Pause"),
    TRANSLATION_ROW("&Stop", L"&Arrêt"),
    TRANSLATION_ROW("P&revious", L"&Précédent"),
    TRANSLATION_ROW("&Next", L"&Suivant"),
    TRANSLATION_ROW("E&xit", L"&Quitter"),
};

// The right-click menu of a video, whose items have no mnemonics.
constexpr TranslationRow VideoContextMenuRows[] = {
    TRANSLATION_ROW("Fullscreen\tF11", L"Plein écran\tF11"),
    TRANSLATION_ROW("Cycle Subtitles", L"Sous-titres suivants"),
    TRANSLATION_ROW("Load Subtitle File...", L"Charger un fichier de sous-titres..."),
    TRANSLATION_ROW("Cycle Audio Track", L"Piste audio suivante"),
    TRANSLATION_ROW("Cycle Aspect Ratio", L"Format d'image suivant"),
    TRANSLATION_ROW("Take Screenshot", L"Faire une capture d'écran"),
};

// The French questions put a space before "?", just as the French labels put one before ":". The
// keys keep the English punctuation, so callers must ask with the English form.
constexpr TranslationRow HistoryAndPickerRows[] = {
    TRANSLATION_ROW("Song copied", L"Chanson copiée"),
    TRANSLATION_ROW("Clear all song history?", L"Effacer tout l'historique des chansons ?"),
    TRANSLATION_ROW("Select folder to add to playlist", L"Choisissez le dossier à ajouter à la liste de lecture"),
    TRANSLATION_ROW("Order reset to alphabetical", L"Ordre alphabétique rétabli"),
    TRANSLATION_ROW("Language change will fully apply after restart.",
        L"Le changement de langue s'appliquera entièrement après le redémarrage."),
    TRANSLATION_ROW("Select recording output folder", L"Choisissez le dossier de sortie des enregistrements"),
    TRANSLATION_ROW("Select downloads folder", L"Choisissez le dossier de téléchargement"),
    TRANSLATION_ROW("Select yt-dlp executable", L"Choisissez l'exécutable yt-dlp"),
    TRANSLATION_ROW("Select SoundFont file", L"Choisissez le fichier SoundFont"),
    TRANSLATION_ROW("Select Impulse Response file", L"Choisissez le fichier de réponse impulsionnelle"),
};

// "%d min" is a counted key: CountedText puts the number in place of "%d", so a count of 30 reads
// "30 min" in both languages. "Enabled"/"Disabled" and "[On]"/"[Off]" are four separate keys, each
// with its own French text.
constexpr TranslationRow SchedulerRows[] = {
    TRANSLATION_ROW("Scheduled event ended", L"Événement planifié terminé"),
    TRANSLATION_ROW("Scheduled playback ended", L"Lecture planifiée terminée"),
    TRANSLATION_ROW("Scheduled recording ended", L"Enregistrement planifié terminé"),
    TRANSLATION_ROW("Scheduled event:", L"Événement planifié :"),
    TRANSLATION_ROW("Enabled", L"Activé"),
    TRANSLATION_ROW("Disabled", L"Désactivé"),
    TRANSLATION_ROW("Schedule removed", L"Planification supprimée"),
    TRANSLATION_ROW("Schedule added", L"Planification ajoutée"),
    TRANSLATION_ROW("Schedule updated", L"Planification modifiée"),
    TRANSLATION_ROW("No schedule selected", L"Aucune planification sélectionnée"),
    TRANSLATION_ROW("File", L"Fichier"),
    TRANSLATION_ROW("Radio", L"Radio"),
    TRANSLATION_ROW("Once", L"Une fois"),
    TRANSLATION_ROW("Daily", L"Quotidien"),
    TRANSLATION_ROW("Weekly", L"Hebdomadaire"),
    TRANSLATION_ROW("Weekdays", L"Jours de semaine"),
    TRANSLATION_ROW("Weekends", L"Week-ends"),
    TRANSLATION_ROW("Monthly", L"Mensuel"),
    TRANSLATION_ROW("[On]", L"[Activé]"),
    TRANSLATION_ROW("[Off]", L"[Désactivé]"),
    TRANSLATION_ROW("Record", L"Enregistrer"),
    TRANSLATION_ROW("Play+Record", L"Lire+Enregistrer"),
    TRANSLATION_ROW("Unknown", L"Inconnu"),
    TRANSLATION_ROW("%d min", L"%d min"),
    TRANSLATION_ROW("Playback only", L"Lecture seulement"),
    TRANSLATION_ROW("Recording only", L"Enregistrement seulement"),
    TRANSLATION_ROW("Select Audio File", L"Choisir un fichier audio"),
    TRANSLATION_ROW("Please enter a name.", L"Veuillez saisir un nom."),
    TRANSLATION_ROW("Please select a file.", L"Veuillez choisir un fichier."),
    TRANSLATION_ROW("Please select a radio station.", L"Veuillez choisir une station de radio."),
    TRANSLATION_ROW("Add Schedule", L"Ajouter une planification"),
    TRANSLATION_ROW("Edit Schedule", L"Modifier la planification"),
    TRANSLATION_ROW("Failed to update scheduled event.", L"Impossible de modifier l'événement planifié."),
    TRANSLATION_ROW("Failed to add scheduled event.", L"Impossible d'ajouter l'événement planifié."),
};

// Each impulse-response sentence covers one reason a file is refused. A caller must pass the key
// exactly as written, final period included; any other text misses both maps and comes back as the
// English key itself.
constexpr TranslationRow PlaylistAndEffectRows[] = {
    TRANSLATION_ROW("Bookmark removed", L"Signet retiré"),
    TRANSLATION_ROW("removed", L"retiré"),
    TRANSLATION_ROW("files pasted", L"fichiers collés"),
    TRANSLATION_ROW("Playlist is empty.", L"La liste de lecture est vide."),
    TRANSLATION_ROW("Save Playlist", L"Enregistrer la liste de lecture"),
    TRANSLATION_ROW("Playlist saved", L"Liste de lecture enregistrée"),
    TRANSLATION_ROW("Failed to save playlist.", L"Impossible d'enregistrer la liste de lecture."),
    TRANSLATION_ROW("Enter the time as mm:ss, hh:mm:ss or seconds.",
        L"Saisissez la position sous la forme mm:ss, hh:mm:ss ou en secondes."),
    TRANSLATION_ROW("Error", L"Erreur"),
    TRANSLATION_ROW("3D Audio Error", L"Erreur de l'audio 3D"),
    TRANSLATION_ROW("The impulse response is longer than 20 seconds and was not loaded.",
        L"La réponse impulsionnelle dure plus de 20 secondes et n'a pas été chargée."),
    TRANSLATION_ROW("The impulse response file holds no sound and was not loaded.",
        L"Le fichier de réponse impulsionnelle ne contient aucun son et n'a pas été chargé."),
    TRANSLATION_ROW("The impulse response file could not be read as audio and was not loaded.",
        L"Le fichier de réponse impulsionnelle n'a pas pu être lu comme de l'audio et n'a pas été chargé."),
    TRANSLATION_ROW("No parameters available", L"Aucun paramètre disponible"),
    TRANSLATION_ROW("Not available for live streams", L"Indisponible pour les flux en direct"),
};

// Seek amounts without mnemonics. OptionsMovementRows holds the checkbox forms, so "1 second" and
// "&1 second" are two different keys. The amounts "20 minutes", "45 minutes" and "60 minutes"
// appear only here.
constexpr TranslationRow SeekUnitRows[] = {
    TRANSLATION_ROW("1 chapter", L"1 chapitre"),
    TRANSLATION_ROW("1 second", L"1 seconde"),
    TRANSLATION_ROW("5 seconds", L"5 secondes"),
    TRANSLATION_ROW("10 seconds", L"10 secondes"),
    TRANSLATION_ROW("30 seconds", L"30 secondes"),
    TRANSLATION_ROW("1 minute", L"1 minute"),
    TRANSLATION_ROW("5 minutes", L"5 minutes"),
    TRANSLATION_ROW("10 minutes", L"10 minutes"),
    TRANSLATION_ROW("20 minutes", L"20 minutes"),
    TRANSLATION_ROW("30 minutes", L"30 minutes"),
    TRANSLATION_ROW("45 minutes", L"45 minutes"),
    TRANSLATION_ROW("60 minutes", L"60 minutes"),
    TRANSLATION_ROW("1 hour", L"1 heure"),
    TRANSLATION_ROW("1 track", L"1 piste"),
    TRANSLATION_ROW("5 tracks", L"5 pistes"),
    TRANSLATION_ROW("10 tracks", L"10 pistes"),
};

// The "already running" key is two adjacent narrow literals. TRANSLATION_ROW prefixes only the
// first with L"", yet the English column is still one wide literal, because adjacent literals
// concatenate as wide when any of them is wide. The French column marks each piece with L itself.
constexpr TranslationRow WindowRows[] = {
    TRANSLATION_ROW("Loaded Plugins", L"Modules chargés"),
    TRANSLATION_ROW("Formats this build plays:", L"Formats que cette version lit :"),
    TRANSLATION_ROW("(none)", L"(aucun)"),
    TRANSLATION_ROW("HLS streams", L"Flux HLS"),
    TRANSLATION_ROW("MP4 audio", L"Audio MP4"),
    TRANSLATION_ROW("Could not open readme.txt. Make sure the docs folder is present alongside larkspindle.",
        L"Impossible d'ouvrir readme.txt. Vérifiez que le dossier docs est présent à côté de larkspindle."),
    TRANSLATION_ROW("Readme", L"Lisez-moi"),
    TRANSLATION_ROW("Open", L"Ouvrir"),
    TRANSLATION_ROW("Bookmark added", L"Signet ajouté"),
    TRANSLATION_ROW("Shuffle on", L"Lecture aléatoire activée"),
    TRANSLATION_ROW("Shuffle off", L"Lecture aléatoire désactivée"),
    TRANSLATION_ROW("Hidden to the notification area: start Larkspindle again to show it",
        L"Masqué dans la zone de notification : relancez Larkspindle pour l'afficher"),
    TRANSLATION_ROW("Failed to register window class.", L"Impossible d'enregistrer la classe de fenêtre."),
    TRANSLATION_ROW("Failed to create window.", L"Impossible de créer la fenêtre."),
    TRANSLATION_ROW("Larkspindle is already running but does not answer. Wait a moment and try again, or end the "
                    "running Larkspindle.",
        L"Larkspindle est déjà ouvert mais ne répond pas. Patientez un instant et réessayez, ou fermez le "
        L"Larkspindle ouvert."),
    TRANSLATION_ROW("Language", L"Langue"),
    TRANSLATION_ROW("Player", L"Lecteur"),
};

// Registration follows this array's order, and RegisterTranslations runs these sections after the
// menu sections, so a key repeated here would take these texts. Three entries (preset, tray and
// video) are PopupMenu, and the other six are Texts.
constexpr TranslationSection DialogSections[] = {
    { "status bar and files", TranslationSectionKind::Texts, StatusRows },
    { "preset menu", TranslationSectionKind::PopupMenu, PresetMenuRows },
    { "tray menu", TranslationSectionKind::PopupMenu, TrayMenuRows },
    { "video menu", TranslationSectionKind::PopupMenu, VideoContextMenuRows },
    { "song history and pickers", TranslationSectionKind::Texts, HistoryAndPickerRows },
    { "scheduler", TranslationSectionKind::Texts, SchedulerRows },
    { "playlist and effects", TranslationSectionKind::Texts, PlaylistAndEffectRows },
    { "seek units", TranslationSectionKind::Texts, SeekUnitRows },
    { "main window", TranslationSectionKind::Texts, WindowRows },
};

} // namespace

// Returns a span over the nine sections. The array has static storage, so the span stays valid for
// the whole run.
std::span<const TranslationSection> DialogTranslationSections()
{
    return DialogSections;
}
