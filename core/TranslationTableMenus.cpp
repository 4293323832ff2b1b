// The main menu with its key hints, then the captions and labels of the dialogs. A key hint after
// the tab is the same in both languages: the toolkit reads it as the item's accelerator.
#include "core/TranslationTable.h"

namespace {

// The menu title comes first, then the items. Translate matches only a whole key, hint included,
// so asking for "&Open...\tCtrl+Shift+O" would miss both maps and return that English text even in
// French. The French items use fourteen different mnemonic letters, and "Recent &Files" may share
// F with the title because the title sits on the menu bar.
constexpr TranslationRow FileMenuRows[] = {
    TRANSLATION_ROW("&File", L"&Fichier"),
    TRANSLATION_ROW("&Open...\tCtrl+O", L"&Ouvrir...\tCtrl+O"),
    TRANSLATION_ROW("Add &Folder...\tCtrl+Shift+O", L"Ajouter un &dossier...\tCtrl+Shift+O"),
    TRANSLATION_ROW("&Playlist...\tCtrl+P", L"&Liste de lecture...\tCtrl+P"),
    TRANSLATION_ROW("Open &URL...\tCtrl+U", L"Ouvrir une &URL...\tCtrl+U"),
    TRANSLATION_ROW("&YouTube...\tCtrl+Y", L"&YouTube...\tCtrl+Y"),
    TRANSLATION_ROW("&Radio...\tCtrl+R", L"&Radio...\tCtrl+R"),
    TRANSLATION_ROW("&Add Stream to Favorites...\tCtrl+D", L"&Ajouter le flux aux favoris...\tCtrl+D"),
    TRANSLATION_ROW("&Podcasts...\tCtrl+Shift+P", L"&Podcasts...\tCtrl+Shift+P"),
    TRANSLATION_ROW("&Schedule...\tCtrl+S", L"Pla&nificateur...\tCtrl+S"),
    TRANSLATION_ROW("Song &History...\tCtrl+Shift+H", L"&Historique des chansons...\tCtrl+Shift+H"),
    TRANSLATION_ROW("Recent &Files", L"&Fichiers récents"),
    TRANSLATION_ROW("(Empty)", L"(Vide)"),
    TRANSLATION_ROW("&Hide to Tray\tCtrl+H", L"&Masquer dans la zone de notification\tCtrl+H"),
    // "O&ptions" would share its mnemonic with "&Podcasts" in French.
    TRANSLATION_ROW("O&ptions...\tCtrl+,", L"Op&tions...\tCtrl+,"),
    TRANSLATION_ROW("E&xit\tAlt+F4", L"&Quitter\tAlt+F4"),
};

// The hint after the tab ("Space", "Left", "Home") stays in English in the French column, because
// the toolkit parses it as the accelerator. When a plain arrow hint is dropped, the item is left
// showing "Seek &Backward", and MenuKeyForHintlessLabel maps that back to this row's full key. The
// sixteen French mnemonics all differ; "Play/Pause\tSpace" has none.
constexpr TranslationRow PlaybackMenuRows[] = {
    TRANSLATION_ROW("&Playback", L"&Lecture"),
    TRANSLATION_ROW("&Play\tX", L"&Lire\tX"),
    TRANSLATION_ROW("Pa&use\tC", L"Pa&use\tC"),
    TRANSLATION_ROW("Play/Pause\tSpace", L"Lecture/Pause\tSpace"),
    TRANSLATION_ROW("&Stop\tV", L"Arrê&ter\tV"),
    TRANSLATION_ROW("P&revious\tZ", L"&Précédent\tZ"),
    TRANSLATION_ROW("&Next\tB", L"&Suivant\tB"),
    TRANSLATION_ROW("S&huffle\tH", L"Aléat&oire\tH"),
    TRANSLATION_ROW("R&epeat\tE", L"Répét&er\tE"),
    TRANSLATION_ROW("Seek &Backward\tLeft", L"&Reculer\tLeft"),
    TRANSLATION_ROW("Seek &Forward\tRight", L"A&vancer\tRight"),
    TRANSLATION_ROW("&Beginning\tHome", L"&Début\tHome"),
    TRANSLATION_ROW("&Jump to Time...\tJ", L"Aller à la pos&ition...\tJ"),
    TRANSLATION_ROW("Volume &Up\tCtrl+Up", L"Au&gmenter le volume\tCtrl+Up"),
    TRANSLATION_ROW("Volume &Down\tCtrl+Down", L"&Baisser le volume\tCtrl+Down"),
    TRANSLATION_ROW("Speak &Elapsed\tCtrl+Shift+E", L"Annoncer le temps é&coulé\tCtrl+Shift+E"),
    TRANSLATION_ROW("Speak &Remaining\tCtrl+Shift+R", L"Annoncer le te&mps restant\tCtrl+Shift+R"),
    TRANSLATION_ROW("Speak &Total\tCtrl+Shift+T", L"An&noncer la durée totale\tCtrl+Shift+T"),
};

// In both languages each of the seven items has its own mnemonic. "&Fullscreen\tF11" here and
// "Fullscreen\tF11" in the video popup are different keys, so each needs its own row.
constexpr TranslationRow VideoMenuRows[] = {
    TRANSLATION_ROW("&Video", L"&Vidéo"),
    TRANSLATION_ROW("&Fullscreen\tF11", L"&Plein écran\tF11"),
    TRANSLATION_ROW("Cycle &Subtitles", L"&Sous-titres suivants"),
    TRANSLATION_ROW("&Load Subtitle File...", L"&Charger un fichier de sous-titres..."),
    TRANSLATION_ROW("Subtitles &Off", L"&Désactiver les sous-titres"),
    TRANSLATION_ROW("Cycle &Audio Track\tCtrl+Shift+A", L"Piste &audio suivante\tCtrl+Shift+A"),
    TRANSLATION_ROW("Cycle Aspect &Ratio", L"&Format d'image suivant"),
    TRANSLATION_ROW("Take Scr&eenshot\tCtrl+Shift+S", L"Faire une cap&ture d'écran\tCtrl+Shift+S"),
};

// The three items use R, U and L in English and L, m and c in French, so no letter repeats in
// either language.
constexpr TranslationRow HelpMenuRows[] = {
    TRANSLATION_ROW("&Help", L"&Aide"),
    TRANSLATION_ROW("&Readme", L"&Lisez-moi"),
    TRANSLATION_ROW("Check for &Updates...", L"Rechercher des &mises à jour..."),
    TRANSLATION_ROW("&Loaded Plugins...", L"Modules &chargés..."),
};

// A Texts section, not a menu, even though most labels carry a mnemonic for their control. French
// writes percentages with a space before "%" ("100 %") and labels with a space before ":". The
// "Options" key translates to the same word.
constexpr TranslationRow OptionsPlaybackRows[] = {
    TRANSLATION_ROW("Options", L"Options"),
    TRANSLATION_ROW("&Output device:", L"&Périphérique de sortie :"),
    TRANSLATION_ROW("&Allow volume above 100%", L"&Autoriser un volume supérieur à 100 %"),
    TRANSLATION_ROW("&Remember playback state on exit", L"&Mémoriser l'état de lecture à la fermeture"),
    TRANSLATION_ROW("Remember &position if longer than:", L"Mémoriser la p&osition si la durée dépasse :"),
    TRANSLATION_ROW("&Bring window to front when opening files",
        L"Mettre la fenêtre au premier pla&n à l'ouverture de fichiers"),
    TRANSLATION_ROW("&Load all files in folder when opening single file",
        L"&Charger tous les fichiers du dossier à l'ouverture d'un seul fichier"),
    TRANSLATION_ROW("&Minimize to system tray", L"Réduire dans la &zone de notification"),
    TRANSLATION_ROW("Show &track name in window title", L"Afficher le &titre du morceau dans la barre de titre"),
    TRANSLATION_ROW("Auto-ad&vance to next playlist item",
        L"Passer automatiquement à l'élément &suivant de la liste de lecture"),
    TRANSLATION_ROW("&Follow playback in playlist dialog", L"Sui&vre la lecture dans la liste de lecture"),
    TRANSLATION_ROW("Check for &updates on startup", L"Rechercher les mises à jo&ur au démarrage"),
    TRANSLATION_ROW("Allow multiple &instances", L"Autoriser p&lusieurs instances"),
    TRANSLATION_ROW("Register all supported file t&ypes", L"Associer tous les types de &fichiers pris en charge"),
    TRANSLATION_ROW("Re&wind on pause (ms):", L"&Reculer à la mise en pause (ms) :"),
    TRANSLATION_ROW("Volume &step:", L"&Incrément du volume :"),
};

// The template hint is written as a plain initializer because its key differs from its English
// text, and TRANSLATION_ROW would copy the key into the English column. A caller asking for the
// strftime line gets the brace-token list in either language.
constexpr TranslationRow OptionsRecordingRows[] = {
    TRANSLATION_ROW("Record audio output to file. Press R to toggle recording.",
        L"Enregistrer la sortie audio dans un fichier. Appuyez sur R pour lancer ou arrêter l'enregistrement."),
    TRANSLATION_ROW("&Output folder:", L"&Dossier de sortie :"),
    TRANSLATION_ROW("&Browse...", L"&Parcourir..."),
    TRANSLATION_ROW("Filename &template:", L"&Modèle de nom de fichier :"),
    // The hint's key is the template's original text; both languages show the tokens that the
    // recording file name understands.
    { "(Uses strftime format: %Y=year, %m=month, %d=day, %H=hour, %M=min, %S=sec)",
        L"(Available: {year}, {month}, {day}, {hour}, {minute}, {second})",
        L"(Disponibles : {année}, {mois}, {jour}, {heure}, {minute}, {seconde})" },
    TRANSLATION_ROW("&Format:", L"&Format :"),
    TRANSLATION_ROW("WAV (lossless)", L"WAV (sans perte)"),
    TRANSLATION_ROW("FLAC (lossless)", L"FLAC (sans perte)"),
    TRANSLATION_ROW("B&itrate:", L"Dé&bit :"),
    TRANSLATION_ROW("(Bitrate only applies to MP3 and OGG formats)",
        L"(Le débit ne s'applique qu'aux formats MP3 et OGG)"),
};

// Only the second label's mnemonic moves between languages: D and O in English, D and R in French.
constexpr TranslationRow OptionsDownloadsRows[] = {
    TRANSLATION_ROW("Configure podcast episode download settings.",
        L"Réglages du téléchargement des épisodes de podcast."),
    TRANSLATION_ROW("&Downloads folder:", L"&Dossier de téléchargement :"),
    TRANSLATION_ROW("&Organize downloads into folders by feed title",
        L"&Ranger les téléchargements dans un dossier par titre de flux"),
};

// Both languages place the mnemonics on the same letters: A, v and e.
constexpr TranslationRow OptionsSpeechRows[] = {
    TRANSLATION_ROW("Configure speech feedback for various events.",
        L"Réglages des annonces vocales pour divers événements."),
    TRANSLATION_ROW("&Announce track changes", L"&Annoncer les changements de morceau"),
    TRANSLATION_ROW("Speak &volume when adjusted", L"Annoncer le &volume lors d'un réglage"),
    TRANSLATION_ROW("Speak &effect value when adjusted", L"Annoncer la valeur de l'&effet lors d'un réglage"),
};

// Within each language the thirteen checkbox labels carry thirteen different mnemonics. French
// puts "hour" on r and "chapter" on h, while English uses h and c. The heading row has none.
constexpr TranslationRow OptionsMovementRows[] = {
    TRANSLATION_ROW("Seek amounts (use , and . to cycle):", L"Pas de déplacement (, et . pour les parcourir) :"),
    TRANSLATION_ROW("&1 second", L"&1 seconde"),
    TRANSLATION_ROW("&5 seconds", L"&5 secondes"),
    TRANSLATION_ROW("1&0 seconds", L"1&0 secondes"),
    TRANSLATION_ROW("&30 seconds", L"&30 secondes"),
    TRANSLATION_ROW("1 &minute", L"1 &minute"),
    TRANSLATION_ROW("5 m&inutes", L"5 m&inutes"),
    TRANSLATION_ROW("10 min&utes", L"10 min&utes"),
    TRANSLATION_ROW("30 minute&s", L"30 minute&s"),
    TRANSLATION_ROW("1 &hour", L"1 heu&re"),
    TRANSLATION_ROW("1 &track", L"1 &piste"),
    TRANSLATION_ROW("5 t&racks", L"5 pis&tes"),
    TRANSLATION_ROW("10 trac&ks", L"10 pist&es"),
    TRANSLATION_ROW("1 &chapter (if available)", L"1 c&hapitre (si disponible)"),
};

// These keys carry "&" and so differ from BTN_ADD, BTN_EDIT and BTN_REMOVE and from the plain
// "Remove". Their French texts match the button texts but add a mnemonic.
constexpr TranslationRow OptionsHotkeysRows[] = {
    TRANSLATION_ROW("Enable &global hotkeys", L"Activer les raccourcis &globaux"),
    TRANSLATION_ROW("&Add...", L"&Ajouter..."),
    TRANSLATION_ROW("&Edit...", L"&Modifier..."),
    TRANSLATION_ROW("&Remove", L"&Retirer"),
};

// The twelve effect labels use twelve different mnemonics in each language. French writes the
// decimal "0,25x" with a comma and ranges with "à". "Off", "Step:", "Semitone", "IR File:" and
// "..." carry no mnemonic, and "..." translates to itself.
constexpr TranslationRow OptionsEffectsRows[] = {
    TRANSLATION_ROW("Stream effects ([ ] to cycle, Up/Down to adjust):",
        L"Effets du flux ([ ] pour parcourir, Haut/Bas pour régler) :"),
    TRANSLATION_ROW("Off", L"Désactivé"),
    TRANSLATION_ROW("&Volume (0-400%)", L"&Volume (0-400 %)"),
    TRANSLATION_ROW("&Pitch (-12 to +12 semitones)", L"&Hauteur (-12 à +12 demi-tons)"),
    TRANSLATION_ROW("&Tempo (-75% to +200%)", L"&Tempo (-75 % à +200 %)"),
    TRANSLATION_ROW("Playback &Rate (0.25x - 4x)", L"Vitesse de &lecture (0,25x - 4x)"),
    TRANSLATION_ROW("Step:", L"Pas :"),
    TRANSLATION_ROW("Semitone", L"Demi-ton"),
    TRANSLATION_ROW("DSP effects (enable to add their parameters to cycle list):",
        L"Effets DSP (activez-les pour ajouter leurs paramètres à la liste parcourue) :"),
    TRANSLATION_ROW("Rever&b:", L"&Réverbération :"),
    TRANSLATION_ROW("Freeverb (Musical)", L"Freeverb (musicale)"),
    TRANSLATION_ROW("I3DL2 (Environmental)", L"I3DL2 (environnementale)"),
    TRANSLATION_ROW("&Echo", L"É&cho"),
    TRANSLATION_ROW("E&Q (Bass/Mid/Treble)", L"É&galiseur (graves/médiums/aigus)"),
    TRANSLATION_ROW("&Compressor", L"Com&presseur"),
    TRANSLATION_ROW("&Stereo Width (0-200%)", L"Largeur &stéréo (0-200 %)"),
    TRANSLATION_ROW("Ce&nter Cancel (-100 to +100%)", L"Suppression du ce&ntre (-100 à +100 %)"),
    TRANSLATION_ROW("&3D Audio (HRTF/Binaural)", L"Audio &3D (HRTF/binaural)"),
    TRANSLATION_ROW("C&onvolution Reverb", L"Réverbération à c&onvolution"),
    TRANSLATION_ROW("IR File:", L"Fichier de réponse impulsionnelle :"),
    TRANSLATION_ROW("...", L"..."),
};

// The six mnemonics are B, U, a, L, D and o in English and T, P, A, V, d and o in French, so none
// repeats in either language. The repeated phrase "changes apply on next file load" is just part
// of longer, distinct keys.
constexpr TranslationRow OptionsAdvancedRows[] = {
    TRANSLATION_ROW("Audio buffer settings (changes apply on next file load):",
        L"Réglages du tampon audio (appliqués au prochain chargement de fichier) :"),
    TRANSLATION_ROW("&Buffer size:", L"&Taille du tampon :"),
    TRANSLATION_ROW("&Update period:", L"&Période de mise à jour :"),
    TRANSLATION_ROW("Lower values reduce latency but may cause audio glitches.",
        L"Des valeurs plus basses réduisent la latence mais peuvent provoquer des coupures audio."),
    TRANSLATION_ROW("Tempo/pitch &algorithm (changes apply on next file load):",
        L"&Algorithme de tempo et de hauteur (appliqué au prochain chargement de fichier) :"),
    TRANSLATION_ROW("SoundTouch - Fast, good for speech", L"SoundTouch - rapide, adapté à la parole"),
    TRANSLATION_ROW("Sonic - Nonlinear speech speedup", L"Sonic - accélération non linéaire de la parole"),
    TRANSLATION_ROW("Rubber Band - High quality time/pitch", L"Rubber Band - tempo et hauteur de haute qualité"),
    TRANSLATION_ROW("EQ frequencies (Hz) - changes apply on next EQ enable:",
        L"Fréquences de l'égaliseur (Hz) - appliquées à sa prochaine activation :"),
    TRANSLATION_ROW("Bass (20-500):", L"Graves (20-500) :"),
    TRANSLATION_ROW("Mid (200-5k):", L"Médiums (200-5k) :"),
    TRANSLATION_ROW("Treble (2k-20k):", L"Aigus (2k-20k) :"),
    TRANSLATION_ROW("&Legacy volume (faster, but affects recordings)",
        L"&Volume classique (plus rapide, mais agit sur les enregistrements)"),
    TRANSLATION_ROW("&Disable batch delay (only catches one file at a time)",
        L"Désactiver le &délai de regroupement (ne reçoit qu'un fichier à la fois)"),
    TRANSLATION_ROW("Reset station/podcast &order to alphabetical",
        L"Rétablir l'&ordre alphabétique des stations et podcasts"),
};

// In the hint row, the part after the colon is copied unchanged into the French, and only the
// words before it are translated.
constexpr TranslationRow OptionsYouTubeRows[] = {
    TRANSLATION_ROW("&yt-dlp path:", L"Chemin de &yt-dlp :"),
    TRANSLATION_ROW("YouTube Data &API key (optional, enables search):",
        L"Clé d'&API YouTube Data (facultative, active la recherche) :"),
    TRANSLATION_ROW("Get an API key from: console.cloud.google.com",
        L"Obtenez une clé d'API sur : console.cloud.google.com"),
    TRANSLATION_ROW("Without API key, yt-dlp will be used for search (slower).",
        L"Sans clé d'API, la recherche passe par yt-dlp (plus lent)."),
};

// The "0 = automatic" hint uses the two labels' French names without their "&" ("Séquence",
// "Fenêtre de recherche"), so changing either label's French text calls for the same change here.
// Each language's eight mnemonics all differ.
constexpr TranslationRow OptionsSoundTouchRows[] = {
    TRANSLATION_ROW("SoundTouch settings (changes apply on next file load):",
        L"Réglages de SoundTouch (appliqués au prochain chargement de fichier) :"),
    TRANSLATION_ROW("&Anti-alias filter", L"&Filtre anticrénelage"),
    TRANSLATION_ROW("AA filter &length:", L"&Longueur du filtre anticrénelage :"),
    TRANSLATION_ROW("&Quick algorithm (lower quality, less CPU)",
        L"Algorithme &rapide (qualité moindre, moins de processeur)"),
    TRANSLATION_ROW("&Prevent click (reduces artifacts)", L"Em&pêcher les clics (réduit les artefacts)"),
    TRANSLATION_ROW("&Interpolation:", L"&Interpolation :"),
    TRANSLATION_ROW("Linear", L"Linéaire"),
    TRANSLATION_ROW("Cubic", L"Cubique"),
    TRANSLATION_ROW("&Sequence (ms):", L"&Séquence (ms) :"),
    TRANSLATION_ROW("See&k window:", L"Fenêtre de re&cherche :"),
    TRANSLATION_ROW("&Overlap:", L"Che&vauchement :"),
    TRANSLATION_ROW("(0 = automatic for Sequence/Seek window)",
        L"(0 = automatique pour Séquence et Fenêtre de recherche)"),
};

// Tempo kind 1 is Sonic with a nonlinear speed-up, kind 2 Rubber Band, MIDI FluidSynth: the pages
// name the engines the program uses.
constexpr TranslationRow OptionsEngineRows[] = {
    TRANSLATION_ROW("Sonic algorithm settings:", L"Réglages de l'algorithme Sonic :"),
    TRANSLATION_ROW("Sonic uses nonlinear speedup optimized for speech.",
        L"Sonic utilise une accélération non linéaire optimisée pour la parole."),
    TRANSLATION_ROW("It compresses vowels more than consonants for clarity.",
        L"Il compresse davantage les voyelles que les consonnes, pour rester intelligible."),
    TRANSLATION_ROW("&Enable nonlinear speedup (recommended for speech)",
        L"&Activer l'accélération non linéaire (recommandé pour la parole)"),
    TRANSLATION_ROW("Rubber Band settings (changes apply on next file load):",
        L"Réglages de Rubber Band (appliqués au prochain chargement de fichier) :"),
    TRANSLATION_ROW("&Quality preset:", L"&Préréglage de qualité :"),
    TRANSLATION_ROW("Default (higher quality)", L"Par défaut (meilleure qualité)"),
    TRANSLATION_ROW("Cheaper (lower CPU)", L"Économique (moins de calcul)"),
    TRANSLATION_ROW("&Tonality limit (Hz, 0 = auto):", L"Limite de &tonalité (Hz, 0 = auto) :"),
    TRANSLATION_ROW("Rubber Band does not use this value: it is only kept in the settings.",
        L"Rubber Band n'utilise pas cette valeur : elle est seulement gardée dans les réglages."),
    TRANSLATION_ROW("MIDI playback settings (FluidSynth):", L"Réglages de lecture MIDI (FluidSynth) :"),
    TRANSLATION_ROW("&SoundFont (.sf2/.sf3):", L"&SoundFont (.sf2/.sf3) :"),
    TRANSLATION_ROW("Ma&x voices (polyphony):", L"&Nombre maximal de voix (polyphonie) :"),
    TRANSLATION_ROW("(1-1000, default 128)", L"(1-1000, 128 par défaut)"),
    TRANSLATION_ROW("Use s&inc interpolation (higher quality, more CPU)",
        L"Utiliser l'&interpolation sinc (meilleure qualité, plus de processeur)"),
};

// "OK", "Cancel" and "Close" are keys of their own beside the BTN_ rows, with the same texts.
// NamedText("Removed %s", L"x") gives "Retiré : x" in French, since the French moves the text
// after a colon.
constexpr TranslationRow SmallDialogRows[] = {
    TRANSLATION_ROW("OK", L"OK"),
    TRANSLATION_ROW("Cancel", L"Annuler"),
    TRANSLATION_ROW("Close", L"Fermer"),
    TRANSLATION_ROW("Assign Global Hotkey", L"Attribuer un raccourci global"),
    TRANSLATION_ROW("Add Global Hotkey", L"Ajouter un raccourci global"),
    TRANSLATION_ROW("Edit Global Hotkey", L"Modifier le raccourci global"),
    TRANSLATION_ROW("Please enter a hotkey.", L"Veuillez saisir un raccourci."),
    TRANSLATION_ROW("Global hotkeys require at least one modifier key (Ctrl, Alt, or Shift).",
        L"Les raccourcis globaux demandent au moins une touche de modification (Ctrl, Alt ou Maj)."),
    TRANSLATION_ROW("&Action:", L"&Action :"),
    TRANSLATION_ROW("&Hotkey:", L"&Raccourci :"),
    TRANSLATION_ROW("%s is in use by %s", L"%s est déjà utilisé par %s"),
    TRANSLATION_ROW("Removed %s", L"Retiré : %s"),
    TRANSLATION_ROW("Open URL", L"Ouvrir une URL"),
    TRANSLATION_ROW("Enter stream &URL (http/https):", L"Saisissez l'&URL du flux (http/https) :"),
    TRANSLATION_ROW("Jump to Time", L"Aller à la position"),
    TRANSLATION_ROW("Enter &time (mm:ss or hh:mm:ss):", L"Saisissez la &position (mm:ss ou hh:mm:ss) :"),
    TRANSLATION_ROW("Save Effect Preset", L"Enregistrer un préréglage d'effets"),
    TRANSLATION_ROW("Preset &name:", L"&Nom du préréglage :"),
    TRANSLATION_ROW("&Search or paste URL:", L"&Rechercher ou coller une URL :"),
    TRANSLATION_ROW("&Results:", L"Rés&ultats :"),
    TRANSLATION_ROW("&Load More", L"&Charger plus"),
    TRANSLATION_ROW("Bookmarks", L"Signets"),
    TRANSLATION_ROW("Bookmark list", L"Liste des signets"),
    TRANSLATION_ROW("Text", L"Texte"),
    TRANSLATION_ROW("&Show:", L"&Afficher :"),
    TRANSLATION_ROW("Enter = jump, Delete = remove, Escape = close",
        L"Entrée = atteindre, Suppr = retirer, Échap = fermer"),
    TRANSLATION_ROW("Song History", L"Historique des chansons"),
    TRANSLATION_ROW("Recent songs captured from stream metadata (Ctrl+C to copy):",
        L"Chansons récentes relevées dans les métadonnées des flux (Ctrl+C pour copier) :"),
    TRANSLATION_ROW("&Copy", L"&Copier"),
    TRANSLATION_ROW("C&lear", L"&Effacer"),
};

// The two "Enter = play" keys differ only in the Delete part, so each list needs its exact key.
// "(Any)" becomes "(Tous)", and "S&tations:" keeps its letter in French.
constexpr TranslationRow RadioDialogRows[] = {
    TRANSLATION_ROW("Internet Radio", L"Radio Internet"),
    TRANSLATION_ROW("Search terms", L"Termes de recherche"),
    TRANSLATION_ROW("Enter = play, Delete = remove, Escape = close",
        L"Entrée = écouter, Suppr = retirer, Échap = fermer"),
    TRANSLATION_ROW("&Import...", L"&Importer..."),
    TRANSLATION_ROW("&Export...", L"&Exporter..."),
    TRANSLATION_ROW("&Source:", L"&Source :"),
    TRANSLATION_ROW("S&earch", L"&Rechercher"),
    TRANSLATION_ROW("Co&untry:", L"&Pays :"),
    TRANSLATION_ROW("(Any)", L"(Tous)"),
    TRANSLATION_ROW("S&tations:", L"S&tations :"),
    TRANSLATION_ROW("Enter = play, Escape = close", L"Entrée = écouter, Échap = fermer"),
    TRANSLATION_ROW("Add to &Favorites", L"Ajouter aux &favoris"),
    TRANSLATION_ROW("Add Radio Station", L"Ajouter une station de radio"),
    TRANSLATION_ROW("Station &name:", L"&Nom de la station :"),
    TRANSLATION_ROW("Stream &URL:", L"&URL du flux :"),
    TRANSLATION_ROW("(e.g., http://example.com:8000/radio.mp3)", L"(ex. http://example.com:8000/radio.mp3)"),
};

// The nine field labels each have their own mnemonic in both languages. French uses N, F, d, e, H,
// R, u, t and v where English uses N, F, i, D, T, R, u, o and E. "&Repeat:" is a different key
// from the Playback menu's "R&epeat\tE".
constexpr TranslationRow SchedulerDialogRows[] = {
    TRANSLATION_ROW("Scheduler", L"Planificateur"),
    TRANSLATION_ROW("Scheduled events (Enter = toggle, Delete = remove, Escape = close):",
        L"Événements planifiés (Entrée = activer ou désactiver, Suppr = retirer, Échap = fermer) :"),
    TRANSLATION_ROW("Add Scheduled Event", L"Ajouter un événement planifié"),
    TRANSLATION_ROW("Edit Scheduled Event", L"Modifier l'événement planifié"),
    TRANSLATION_ROW("&Name:", L"&Nom :"),
    TRANSLATION_ROW("&File:", L"&Fichier :"),
    TRANSLATION_ROW("Rad&io:", L"Ra&dio :"),
    TRANSLATION_ROW("&Date:", L"Dat&e :"),
    TRANSLATION_ROW("&Time:", L"&Heure :"),
    TRANSLATION_ROW("&Repeat:", L"&Répétition :"),
    TRANSLATION_ROW("D&uration:", L"D&urée :"),
    TRANSLATION_ROW("minutes (0 = no limit)", L"minutes (0 = sans limite)"),
    TRANSLATION_ROW("St&op:", L"Arrê&t :"),
    TRANSLATION_ROW("&Enabled", L"Acti&vé"),
    TRANSLATION_ROW("Playback", L"Lecture"),
    TRANSLATION_ROW("Recording", L"Enregistrement"),
    TRANSLATION_ROW("Both", L"Les deux"),
};

// Filter choices without mnemonics. "Tag" is translated as "Métadonnée".
constexpr TranslationRow BookmarkFilterRows[] = {
    TRANSLATION_ROW("Current file", L"Fichier courant"),
    TRANSLATION_ROW("All bookmarks", L"Tous les signets"),
    TRANSLATION_ROW("Tag", L"Métadonnée"),
};

// The help key separates its parts with two spaces around "|", and French keeps that spacing. A
// caller must pass exactly this spacing to find the row.
constexpr TranslationRow PlaylistDialogRows[] = {
    TRANSLATION_ROW("Playlist Manager", L"Gestionnaire de liste de lecture"),
    TRANSLATION_ROW("Playlist", L"Liste de lecture"),
    TRANSLATION_ROW("&Save...", L"&Enregistrer..."),
    TRANSLATION_ROW("Alt+Up/Down: Move  |  Delete: Remove  |  Enter: Play  |  Ctrl+V: Paste  |  Esc: Close",
        L"Alt+Haut/Bas : déplacer  |  Suppr : retirer  |  Entrée : lire  |  Ctrl+V : coller  |  Échap : fermer"),
};

// Help lines translate key names ("Suppr", "Échap", "Entrée"), unlike menu hints after a tab,
// which stay as the toolkit reads them.
constexpr TranslationRow PodcastsDialogRows[] = {
    TRANSLATION_ROW("Podcasts", L"Podcasts"),
    TRANSLATION_ROW("Search results", L"Résultats de la recherche"),
    TRANSLATION_ROW("&Subscriptions:", L"&Abonnements :"),
    TRANSLATION_ROW("&Episodes:", L"É&pisodes :"),
    TRANSLATION_ROW("Descr&iption:", L"Descr&iption :"),
    TRANSLATION_ROW("Enter = load/play, Delete = unsubscribe, F5 = refresh, Escape = close",
        L"Entrée = charger ou lire, Suppr = se désabonner, F5 = actualiser, Échap = fermer"),
    TRANSLATION_ROW("&Download", L"&Télécharger"),
    TRANSLATION_ROW("Download &All", L"Tout télé&charger"),
    TRANSLATION_ROW("E&xport OPML...", L"E&xporter OPML..."),
    TRANSLATION_ROW("&Refresh", L"Actualise&r"),
    TRANSLATION_ROW("&Search iTunes:", L"Rechercher dans &iTunes :"),
    TRANSLATION_ROW("Enter = preview, Escape = close", L"Entrée = écouter un extrait, Échap = fermer"),
    TRANSLATION_ROW("S&ubscribe", L"S'a&bonner"),
    TRANSLATION_ROW("&Import OPML...", L"Im&porter OPML..."),
    TRANSLATION_ROW("&Add URL...", L"Ajouter une &URL..."),
};

// Tab captions without mnemonics. Four of them ("SoundTouch", "Sonic", "Rubber Band", "MIDI") keep
// the same text in French, so Translate returns them unchanged in either language.
constexpr TranslationRow OptionsTabRows[] = {
    TRANSLATION_ROW("Downloads", L"Téléchargements"),
    TRANSLATION_ROW("Speech", L"Parole"),
    TRANSLATION_ROW("Movement", L"Déplacement"),
    TRANSLATION_ROW("Global Hotkeys", L"Raccourcis globaux"),
    TRANSLATION_ROW("Effects", L"Effets"),
    TRANSLATION_ROW("Advanced", L"Avancé"),
    TRANSLATION_ROW("SoundTouch", L"SoundTouch"),
    TRANSLATION_ROW("Sonic", L"Sonic"),
    TRANSLATION_ROW("Rubber Band", L"Rubber Band"),
    TRANSLATION_ROW("MIDI", L"MIDI"),
};

// "Feed &URL:" has the same French text as the radio dialog's "Stream &URL:". They are two keys
// that happen to share one French value.
constexpr TranslationRow AddPodcastRows[] = {
    TRANSLATION_ROW("Feed &URL:", L"&URL du flux :"),
    TRANSLATION_ROW("(RSS feed URL, e.g., https://example.com/feed.xml)",
        L"(URL de flux RSS, ex. https://example.com/feed.xml)"),
    TRANSLATION_ROW("User&name:", L"&Nom d'utilisateur :"),
    TRANSLATION_ROW("&Password:", L"&Mot de passe :"),
    TRANSLATION_ROW("(Leave blank if feed doesn't require authentication)",
        L"(Laissez vide si le flux ne demande pas d'authentification)"),
};

// The new-version message is one key built from adjacent literals. It keeps its "\n\n" breaks and
// two "%s" slots, current version first and latest second, in both languages.
constexpr TranslationRow UpdateDialogRows[] = {
    TRANSLATION_ROW("Downloading Update", L"Téléchargement de la mise à jour"),
    TRANSLATION_ROW("Preparing download...", L"Préparation du téléchargement..."),
    TRANSLATION_ROW("Downloading: %s MB / %s MB (%s%)", L"Téléchargement : %s Mo sur %s Mo (%s %)"),
    TRANSLATION_ROW("Update Available", L"Mise à jour disponible"),
    TRANSLATION_ROW("Update available. %s", L"Mise à jour disponible. %s"),
    TRANSLATION_ROW("A new version of Larkspindle is available!\n\nCurrent version: %s\nLatest version: %s\n\n"
                    "Do you want to download and install the update?",
        L"Une nouvelle version de Larkspindle est disponible !\n\nVersion actuelle : %s\nDernière version : %s\n\n"
        L"Voulez-vous télécharger et installer la mise à jour ?"),
    TRANSLATION_ROW("Check for Updates", L"Rechercher des mises à jour"),
    TRANSLATION_ROW("No updates available. You are running the latest version.",
        L"Aucune mise à jour disponible. Vous utilisez la dernière version."),
    TRANSLATION_ROW("Failed to connect to GitHub. Please check your internet connection.",
        L"Impossible de joindre GitHub. Vérifiez votre connexion Internet."),
    TRANSLATION_ROW("No releases found.", L"Aucune version publiée trouvée."),
    TRANSLATION_ROW("No Linux download available for this release.",
        L"Aucun téléchargement pour Linux n'est disponible pour cette version."),
    TRANSLATION_ROW("Update", L"Mise à jour"),
    TRANSLATION_ROW("An update is already being downloaded.", L"Une mise à jour est déjà en cours de téléchargement."),
    TRANSLATION_ROW("Failed to download update.", L"Impossible de télécharger la mise à jour."),
    TRANSLATION_ROW("Update Error", L"Erreur de mise à jour"),
    TRANSLATION_ROW("Update file not found. The download may have failed.",
        L"Fichier de mise à jour introuvable. Le téléchargement a peut-être échoué."),
    TRANSLATION_ROW("Failed to launch installer.", L"Impossible de lancer le programme d'installation."),
    TRANSLATION_ROW("Failed to launch update script.", L"Impossible de lancer le script de mise à jour."),
};

// Twenty-four sections. The four menu-bar menus come first, and twenty Texts sections follow.
// RegisterTranslations registers them after the message sections and before DialogSections, so a
// key repeated in the dialog tables would override these rows.
constexpr TranslationSection MenuSections[] = {
    { "File menu", TranslationSectionKind::MenuBarMenu, FileMenuRows },
    { "Playback menu", TranslationSectionKind::MenuBarMenu, PlaybackMenuRows },
    { "Video menu", TranslationSectionKind::MenuBarMenu, VideoMenuRows },
    { "Help menu", TranslationSectionKind::MenuBarMenu, HelpMenuRows },
    { "Options, Playback page", TranslationSectionKind::Texts, OptionsPlaybackRows },
    { "Options, Recording page", TranslationSectionKind::Texts, OptionsRecordingRows },
    { "Options, Downloads page", TranslationSectionKind::Texts, OptionsDownloadsRows },
    { "Options, Speech page", TranslationSectionKind::Texts, OptionsSpeechRows },
    { "Options, Movement page", TranslationSectionKind::Texts, OptionsMovementRows },
    { "Options, Global Hotkeys page", TranslationSectionKind::Texts, OptionsHotkeysRows },
    { "Options, Effects page", TranslationSectionKind::Texts, OptionsEffectsRows },
    { "Options, Advanced page", TranslationSectionKind::Texts, OptionsAdvancedRows },
    { "Options, YouTube page", TranslationSectionKind::Texts, OptionsYouTubeRows },
    { "Options, SoundTouch page", TranslationSectionKind::Texts, OptionsSoundTouchRows },
    { "Options, tempo engine and MIDI pages", TranslationSectionKind::Texts, OptionsEngineRows },
    { "small dialogs", TranslationSectionKind::Texts, SmallDialogRows },
    { "radio dialogs", TranslationSectionKind::Texts, RadioDialogRows },
    { "scheduler dialogs", TranslationSectionKind::Texts, SchedulerDialogRows },
    { "bookmark filter", TranslationSectionKind::Texts, BookmarkFilterRows },
    { "playlist manager", TranslationSectionKind::Texts, PlaylistDialogRows },
    { "podcasts dialog", TranslationSectionKind::Texts, PodcastsDialogRows },
    { "Options tabs", TranslationSectionKind::Texts, OptionsTabRows },
    { "Add Podcast dialog", TranslationSectionKind::Texts, AddPodcastRows },
    { "update dialog", TranslationSectionKind::Texts, UpdateDialogRows },
};

} // namespace

// Span over the static array, valid for the whole run.
std::span<const TranslationSection> MenuTranslationSections()
{
    return MenuSections;
}
