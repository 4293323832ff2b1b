// Spoken texts, message boxes, status texts and formats. A French text keeps the placeholders of
// its English text in the same order, because callers format the translated text.
#include "core/TranslationTable.h"

namespace {

// Device texts. "Switched to " ends in a space in both languages, so any device name appended to
// it stays a separate word; dropping the space on either side would run the two words together.
// The other three rows are whole sentences with no placeholder, so a caller can show them as they
// are, with no formatting step.
constexpr TranslationRow AudioRows[] = {
    TRANSLATION_ROW("No audio devices found", L"Aucun périphérique audio trouvé"),
    TRANSLATION_ROW("Switched to ", L"Basculé vers "),
    TRANSLATION_ROW("Failed to switch audio device", L"Impossible de changer de périphérique audio"),
    TRANSLATION_ROW("Failed to initialize SDL audio output.", L"Impossible d'initialiser la sortie audio SDL."),
};

// Errors met while opening a file, URL or video. Several rows are fragments rather than sentences.
// "Error: " and "code " end in a space, and "Cannot play URL:", "Cannot play file:" and the libmpv
// download line end in a colon, so more text is expected after each of them. The French puts a
// space before each colon, as French typography asks. Library and file names such as
// libfluidsynth.so.3 and libmpv.so.2 stay untranslated because they name files on disk. No row in
// this table holds a format placeholder.
constexpr TranslationRow OpeningRows[] = {
    TRANSLATION_ROW("No SoundFont found: choose one in Options, on the MIDI page, to hear MIDI files",
        L"Aucune SoundFont trouvée : choisissez-en une dans les Options, page MIDI, pour entendre les fichiers MIDI"),
    TRANSLATION_ROW("Only http:// and https:// URLs are supported.",
        L"Seules les URL http:// et https:// sont prises en charge."),
    TRANSLATION_ROW("Failed to create tempo processor.", L"Impossible de créer le processeur de tempo."),
    TRANSLATION_ROW("Failed to create tempo stream for URL.", L"Impossible de créer le flux de tempo pour l'URL."),
    TRANSLATION_ROW("Failed to create tempo stream.", L"Impossible de créer le flux de tempo."),
    TRANSLATION_ROW("No internet connection.", L"Pas de connexion Internet."),
    TRANSLATION_ROW("Could not connect to URL.", L"Impossible de se connecter à l'URL."),
    TRANSLATION_ROW("Unsupported stream format. FFmpeg cannot decode this stream.",
        L"Format de flux non pris en charge. FFmpeg ne sait pas décoder ce flux."),
    TRANSLATION_ROW("Required codec is not available.", L"Le codec nécessaire n'est pas disponible."),
    TRANSLATION_ROW("MIDI files cannot be played because FluidSynth (libfluidsynth.so.3) is missing.",
        L"Les fichiers MIDI ne peuvent pas être lus car FluidSynth (libfluidsynth.so.3) est absent."),
    TRANSLATION_ROW("Unsupported sample format.", L"Format d'échantillon non pris en charge."),
    TRANSLATION_ROW("Connection timed out.", L"Délai de connexion dépassé."),
    TRANSLATION_ROW("SSL/HTTPS not supported.", L"SSL/HTTPS non pris en charge."),
    TRANSLATION_ROW("Could not open stream.", L"Impossible d'ouvrir le flux."),
    TRANSLATION_ROW("Cannot play URL:", L"Impossible de lire l'URL :"),
    TRANSLATION_ROW("Error: ", L"Erreur : "),
    TRANSLATION_ROW("code ", L"code "),
    TRANSLATION_ROW("Could not open the file.", L"Impossible d'ouvrir le fichier."),
    TRANSLATION_ROW("Unsupported file format.", L"Format de fichier non pris en charge."),
    TRANSLATION_ROW("Out of memory.", L"Mémoire insuffisante."),
    TRANSLATION_ROW("3D sound is not available.", L"Le son 3D n'est pas disponible."),
    TRANSLATION_ROW("Unknown error.", L"Erreur inconnue."),
    TRANSLATION_ROW("Cannot play file:", L"Impossible de lire le fichier :"),
    TRANSLATION_ROW("Cannot play video file:", L"Impossible de lire le fichier vidéo :"),
    TRANSLATION_ROW("Larkspindle needs libmpv to play video files.",
        L"Larkspindle a besoin de libmpv pour lire les fichiers vidéo."),
    TRANSLATION_ROW("Install the libmpv2 package, or download libmpv (libmpv.so.2) from:",
        L"Installez le paquet libmpv2, ou téléchargez libmpv (libmpv.so.2) depuis :"),
    TRANSLATION_ROW("Then place libmpv.so.2 in the lib folder of Larkspindle.",
        L"Placez ensuite libmpv.so.2 dans le dossier lib de Larkspindle."),
    TRANSLATION_ROW("Failed to initialize video engine", L"Impossible d'initialiser le moteur vidéo"),
    TRANSLATION_ROW("Failed to load video", L"Impossible de charger la vidéo"),
    TRANSLATION_ROW("Failed to load video URL", L"Impossible de charger l'URL de la vidéo"),
};

// Transport feedback. "Volume %d%%" is the one format row here: %d takes the level and %% prints a
// single percent sign, so the level 40 gives "Volume 40%" in either language. A lone % in the
// French would break the format. "Chapter " ends in a space so that a number or a title can follow
// it. The three repeat rows and the mute pair are complete texts with no placeholder.
constexpr TranslationRow TransportRows[] = {
    TRANSLATION_ROW("Cannot pause live stream", L"Impossible de mettre en pause un flux en direct"),
    TRANSLATION_ROW("Chapter ", L"Chapitre "),
    TRANSLATION_ROW("Beginning", L"Début"),
    TRANSLATION_ROW("Volume %d%%", L"Volume %d%%"),
    TRANSLATION_ROW("Muted", L"Son coupé"),
    TRANSLATION_ROW("Unmuted", L"Son rétabli"),
    TRANSLATION_ROW("Repeat off", L"Répétition désactivée"),
    TRANSLATION_ROW("Repeat track", L"Répéter le morceau"),
    TRANSLATION_ROW("Repeat all", L"Répéter tout"),
    TRANSLATION_ROW("Nothing playing", L"Aucune lecture en cours"),
};

// Track information texts. Channel names appear twice, once lowercase and once capitalised, as
// distinct keys, so "stereo" translates to "stéréo" and "Stereo" to "Stéréo". The three format
// rows end in %s after two numbers. The bitrate form with %.0f takes a double and prints it
// rounded to no decimals, so 127.6, 44100 and "stéréo" give "128 kbps, 44100 Hz, stéréo". The
// duration rows take hours, minutes and seconds in that order, and the French keeps that order: 1,
// 2 and 5 give "Durée : 1 heures, 2 minutes, 5 secondes". The labels end in ": ", which becomes "
// : " in French.
constexpr TranslationRow TrackInfoRows[] = {
    TRANSLATION_ROW("No title", L"Pas de titre"),
    TRANSLATION_ROW("No artist", L"Pas d'artiste"),
    TRANSLATION_ROW("No album", L"Pas d'album"),
    TRANSLATION_ROW("No year", L"Pas d'année"),
    TRANSLATION_ROW("No track number", L"Pas de numéro de piste"),
    TRANSLATION_ROW("No track", L"Pas de piste"),
    TRANSLATION_ROW("No genre", L"Pas de genre"),
    TRANSLATION_ROW("No comment", L"Pas de commentaire"),
    TRANSLATION_ROW("Artist: ", L"Artiste : "),
    TRANSLATION_ROW("Album: ", L"Album : "),
    TRANSLATION_ROW("Station: ", L"Station : "),
    TRANSLATION_ROW("Year: ", L"Année : "),
    TRANSLATION_ROW("Track: ", L"Piste : "),
    TRANSLATION_ROW("Genre: ", L"Genre : "),
    TRANSLATION_ROW("Comment: ", L"Commentaire : "),
    TRANSLATION_ROW("Cannot get info", L"Impossible d'obtenir les informations"),
    TRANSLATION_ROW("mono", L"mono"),
    TRANSLATION_ROW("stereo", L"stéréo"),
    TRANSLATION_ROW("multi-channel", L"multicanal"),
    TRANSLATION_ROW("Mono", L"Mono"),
    TRANSLATION_ROW("Stereo", L"Stéréo"),
    TRANSLATION_ROW("Multi-channel", L"Multicanal"),
    TRANSLATION_ROW("%d kbps, %d Hz, %s", L"%d kbps, %d Hz, %s"),
    TRANSLATION_ROW("%d-bit, %d Hz, %s", L"%d-bit, %d Hz, %s"),
    TRANSLATION_ROW("%.0f kbps, %d Hz, %s", L"%.0f kbps, %d Hz, %s"),
    TRANSLATION_ROW("Unknown bitrate", L"Débit inconnu"),
    TRANSLATION_ROW("Live stream", L"Flux en direct"),
    TRANSLATION_ROW("Unknown duration", L"Durée inconnue"),
    TRANSLATION_ROW("Duration: %d hours, %d minutes, %d seconds", L"Durée : %d heures, %d minutes, %d secondes"),
    TRANSLATION_ROW("Duration: %d minutes, %d seconds", L"Durée : %d minutes, %d secondes"),
    TRANSLATION_ROW("Duration: %d seconds", L"Durée : %d secondes"),
    TRANSLATION_ROW("URL: ", L"URL : "),
    TRANSLATION_ROW("Filename: ", L"Nom de fichier : "),
};

// Recording texts. Each of the three encoder fallback rows holds a \n between the failure and the
// fallback, and the French puts it at the same place, so both languages break the text into the
// same two lines. "Failed to start recording (error %d)" takes one integer error number. The
// French words move around it but still hold exactly one %d, so the caller's single argument still
// fits. The disk-full start row is a separate key with no placeholder. The stop rows differ only
// in the reason given after the colon.
constexpr TranslationRow RecordingRows[] = {
    TRANSLATION_ROW("Recording stopped", L"Enregistrement arrêté"),
    TRANSLATION_ROW("Recording stopped, nothing was recorded", L"Enregistrement arrêté, rien n'a été enregistré"),
    TRANSLATION_ROW("Recording stopped: the disk is full", L"Enregistrement arrêté : le disque est plein"),
    TRANSLATION_ROW("Recording stopped: the file could not be written",
        L"Enregistrement arrêté : le fichier n'a pas pu être écrit"),
    TRANSLATION_ROW("Recording started", L"Enregistrement démarré"),
    TRANSLATION_ROW("Nothing to record", L"Rien à enregistrer"),
    TRANSLATION_ROW("Cannot get stream info", L"Impossible d'obtenir les informations du flux"),
    TRANSLATION_ROW("MP3 encoding failed.\nFalling back to WAV format.",
        L"L'encodage MP3 a échoué.\nRetour au format WAV."),
    TRANSLATION_ROW("OGG encoding failed.\nFalling back to WAV format.",
        L"L'encodage OGG a échoué.\nRetour au format WAV."),
    TRANSLATION_ROW("FLAC encoding failed.\nFalling back to WAV format.",
        L"L'encodage FLAC a échoué.\nRetour au format WAV."),
    TRANSLATION_ROW("Failed to start recording (error %d)", L"Impossible de démarrer l'enregistrement (erreur %d)"),
    TRANSLATION_ROW("Failed to start recording: the disk is full",
        L"Impossible de démarrer l'enregistrement : le disque est plein"),
};

// Video texts. "Subtitle: ", "Audio: " and "Aspect: " are labels that end in a colon and a space,
// so a track or ratio name can follow. The French puts a space before the colon, giving
// "Sous-titre : " and the like, and keeps the trailing space. The other rows are complete status
// texts with no placeholder, paired as on and off or as success and failure.
constexpr TranslationRow VideoRows[] = {
    TRANSLATION_ROW("Fullscreen", L"Plein écran"),
    TRANSLATION_ROW("Windowed", L"Fenêtré"),
    TRANSLATION_ROW("Subtitles off", L"Sous-titres désactivés"),
    TRANSLATION_ROW("Subtitle: ", L"Sous-titre : "),
    TRANSLATION_ROW("Subtitle loaded", L"Sous-titre chargé"),
    TRANSLATION_ROW("Failed to load subtitle", L"Impossible de charger le sous-titre"),
    TRANSLATION_ROW("Audio: ", L"Audio : "),
    TRANSLATION_ROW("Audio off", L"Audio désactivé"),
    TRANSLATION_ROW("Aspect: ", L"Format d'image : "),
    TRANSLATION_ROW("Screenshot saved", L"Capture d'écran enregistrée"),
    TRANSLATION_ROW("Screenshot failed", L"La capture d'écran a échoué"),
};

// Radio texts. "Failed to add station." and "Failed to add station" differ only in the final
// period, so they are two keys, each with its own French text, and a caller has to use the exact
// form. " moved to top" and " moved below " start with a space, and the second also ends with one,
// so they can sit between station names. The count rows put %d first in French: "Imported %d
// stations" with 12 becomes "12 stations importées", still with a single placeholder. "%d entries
// skipped" follows the same pattern.
constexpr TranslationRow RadioRows[] = {
    TRANSLATION_ROW("Please enter a station name.", L"Veuillez saisir un nom de station."),
    TRANSLATION_ROW("Please enter a stream URL.", L"Veuillez saisir l'URL du flux."),
    TRANSLATION_ROW("Failed to add station.", L"Impossible d'ajouter la station."),
    TRANSLATION_ROW("Add Station", L"Ajouter une station"),
    TRANSLATION_ROW("Edit Station", L"Modifier la station"),
    TRANSLATION_ROW("Could not get stream URL", L"Impossible d'obtenir l'URL du flux"),
    TRANSLATION_ROW("URL copied", L"URL copiée"),
    TRANSLATION_ROW("Station updated", L"Station modifiée"),
    TRANSLATION_ROW("Station removed", L"Station retirée"),
    TRANSLATION_ROW("Station added", L"Station ajoutée"),
    TRANSLATION_ROW(" moved to top", L" déplacé en tête"),
    TRANSLATION_ROW(" moved below ", L" déplacé sous "),
    TRANSLATION_ROW("Imported %d stations", L"%d stations importées"),
    TRANSLATION_ROW("No stations found to import", L"Aucune station à importer"),
    TRANSLATION_ROW("%d entries skipped", L"%d entrées ignorées"),
    TRANSLATION_ROW("Exported %d stations", L"%d stations exportées"),
    TRANSLATION_ROW("No favorites to export", L"Aucun favori à exporter"),
    TRANSLATION_ROW("Failed to write file", L"Impossible d'écrire le fichier"),
    TRANSLATION_ROW("Enter a search term", L"Saisissez un terme de recherche"),
    TRANSLATION_ROW("Searching", L"Recherche en cours"),
    TRANSLATION_ROW("Still searching", L"Recherche toujours en cours"),
    TRANSLATION_ROW("Still loading", L"Chargement toujours en cours"),
    TRANSLATION_ROW("Still fetching", L"Récupération toujours en cours"),
    TRANSLATION_ROW("Cancelled", L"Annulé"),
    TRANSLATION_ROW("Found %d stations", L"%d stations trouvées"),
    TRANSLATION_ROW("No stations found", L"Aucune station trouvée"),
    TRANSLATION_ROW("Added to favorites", L"Ajouté aux favoris"),
    TRANSLATION_ROW("Failed to add station", L"Impossible d'ajouter la station"),
    TRANSLATION_ROW("Select a station first", L"Sélectionnez d'abord une station"),
    TRANSLATION_ROW("No stream playing", L"Aucun flux en lecture"),
    TRANSLATION_ROW("Not a stream", L"Ce n'est pas un flux"),
    TRANSLATION_ROW("Stream already in favorites", L"Ce flux est déjà dans les favoris"),
    TRANSLATION_ROW("Favorites", L"Favoris"),
    TRANSLATION_ROW("Search", L"Recherche"),
};

// Podcast texts. "Feed loaded with errors: %d of %d episodes" takes two integers, and the French
// "%d sur %d" keeps them in the same order: the arguments 8 and 10 give "Flux chargé avec des
// erreurs : 8 sur 10 épisodes". "Unsubscribe from \"" ends with an opening double quote, with the
// French escaping it the same way, so more text is expected to follow it. "Playing" and "Playing
// %d episodes" are separate keys, and only the second takes an argument. The same holds for
// "Downloading" and its counted form.
constexpr TranslationRow PodcastRows[] = {
    TRANSLATION_ROW("Loading episodes", L"Chargement des épisodes"),
    TRANSLATION_ROW("%d episodes", L"%d épisodes"),
    TRANSLATION_ROW("Feed loaded with errors: %d of %d episodes", L"Flux chargé avec des erreurs : %d sur %d épisodes"),
    TRANSLATION_ROW("Loading %d episodes", L"Chargement de %d épisodes"),
    TRANSLATION_ROW("Failed to load episodes", L"Impossible de charger les épisodes"),
    TRANSLATION_ROW("Podcast Load Failed", L"Échec du chargement du podcast"),
    TRANSLATION_ROW("Please enter a feed URL.", L"Veuillez saisir l'URL d'un flux."),
    TRANSLATION_ROW("Add Podcast", L"Ajouter un podcast"),
    TRANSLATION_ROW("Unsubscribe from \"", L"Se désabonner de \""),
    TRANSLATION_ROW("Unsubscribe", L"Se désabonner"),
    TRANSLATION_ROW("Unsubscribed", L"Désabonné"),
    TRANSLATION_ROW("Subscriptions", L"Abonnements"),
    TRANSLATION_ROW("Playing", L"Lecture"),
    TRANSLATION_ROW("Playing %d episodes", L"Lecture de %d épisodes"),
    TRANSLATION_ROW("Loading preview", L"Chargement de l'extrait"),
    TRANSLATION_ROW("No episodes found", L"Aucun épisode trouvé"),
    TRANSLATION_ROW("No episode selected", L"Aucun épisode sélectionné"),
    TRANSLATION_ROW("Please set a downloads folder in Options",
        L"Veuillez choisir un dossier de téléchargement dans les Options"),
    TRANSLATION_ROW("All selected episodes already downloaded",
        L"Tous les épisodes sélectionnés sont déjà téléchargés"),
    TRANSLATION_ROW("No episodes to download", L"Aucun épisode à télécharger"),
    TRANSLATION_ROW("Downloading", L"Téléchargement"),
    TRANSLATION_ROW("Downloading %d episodes", L"Téléchargement de %d épisodes"),
    TRANSLATION_ROW("%d skipped", L"%d ignorés"),
    TRANSLATION_ROW("No episodes loaded", L"Aucun épisode chargé"),
    TRANSLATION_ROW("No subscriptions to export", L"Aucun abonnement à exporter"),
    TRANSLATION_ROW("Export OPML", L"Exporter OPML"),
    TRANSLATION_ROW("Import OPML", L"Importer OPML"),
    TRANSLATION_ROW("Exported %d subscriptions", L"%d abonnements exportés"),
    TRANSLATION_ROW("Failed to create file", L"Impossible de créer le fichier"),
    TRANSLATION_ROW("%d results", L"%d résultats"),
    TRANSLATION_ROW("No results", L"Aucun résultat"),
    TRANSLATION_ROW("Subscribed", L"Abonné"),
    TRANSLATION_ROW("Already subscribed or failed", L"Déjà abonné, ou échec"),
    TRANSLATION_ROW("Select a podcast first", L"Sélectionnez d'abord un podcast"),
    TRANSLATION_ROW("Fetching feed", L"Récupération du flux"),
    TRANSLATION_ROW("Unknown Podcast", L"Podcast inconnu"),
    TRANSLATION_ROW("Podcast added", L"Podcast ajouté"),
    TRANSLATION_ROW("Failed to fetch feed", L"Impossible de récupérer le flux"),
    TRANSLATION_ROW("Podcast Fetch Failed", L"Échec de la récupération du podcast"),
    TRANSLATION_ROW("No feeds found in file", L"Aucun flux trouvé dans le fichier"),
    TRANSLATION_ROW("Importing feeds", L"Importation des flux"),
    TRANSLATION_ROW("Imported %d feeds", L"%d flux importés"),
};

// Video search texts. The long not-found row is one string built by joining adjacent literals, and
// each French piece is written with the L prefix. It holds one %s, which stands for the folder
// searched before the PATH, and the French keeps that one %s at the same place in the sentence.
// "%d more loaded" gets a longer French wording, "%d résultats supplémentaires chargés", which
// still holds a single %d.
constexpr TranslationRow VideoSearchRows[] = {
    TRANSLATION_ROW("Playlist loaded", L"Liste de lecture chargée"),
    TRANSLATION_ROW("Loading video", L"Chargement de la vidéo"),
    TRANSLATION_ROW("Playing video", L"Lecture de la vidéo"),
    TRANSLATION_ROW("Failed to get stream URL", L"Impossible d'obtenir l'adresse du flux"),
    TRANSLATION_ROW("No results or search failed", L"Aucun résultat, ou échec de la recherche"),
    TRANSLATION_ROW("Loading more", L"Chargement de la suite"),
    TRANSLATION_ROW("%d more loaded", L"%d résultats supplémentaires chargés"),
    TRANSLATION_ROW("Loading", L"Chargement"),
    TRANSLATION_ROW("yt-dlp was not found. It is looked for in %s, then on the PATH. Install the yt-dlp package "
                    "of your distribution (on Debian: apt install yt-dlp) or put the yt-dlp program in one of "
                    "those folders, then open this dialog again.",
        L"yt-dlp est introuvable. Il est cherché dans %s, puis dans le PATH. Installez le paquet yt-dlp de votre "
        L"distribution (sur Debian : apt install yt-dlp) ou placez le programme yt-dlp dans l'un de ces dossiers, "
        L"puis rouvrez cette fenêtre."),
    TRANSLATION_ROW("YouTube", L"YouTube"),
};

// Names of keys. The French uses the usual short labels, such as "Maj" for Shift, "Suppr" for
// Delete and "Échap" for Escape. "Num" has a row of its own, apart from the numeric keypad rows
// like "Num *" and "Num Lock", which are separate keys, so each one has to be looked up by its
// exact text. "Home" here and "Beginning" in the transport rows both translate to "Début" but stay
// separate keys in separate sections.
constexpr TranslationRow KeyNameRows[] = {
    TRANSLATION_ROW("Shift", L"Maj"),
    TRANSLATION_ROW("Backspace", L"Retour arrière"),
    TRANSLATION_ROW("Enter", L"Entrée"),
    TRANSLATION_ROW("Escape", L"Échap"),
    TRANSLATION_ROW("Space", L"Espace"),
    TRANSLATION_ROW("Page Up", L"Page précédente"),
    TRANSLATION_ROW("Page Down", L"Page suivante"),
    TRANSLATION_ROW("End", L"Fin"),
    TRANSLATION_ROW("Home", L"Début"),
    TRANSLATION_ROW("Left", L"Gauche"),
    TRANSLATION_ROW("Up", L"Haut"),
    TRANSLATION_ROW("Right", L"Droite"),
    TRANSLATION_ROW("Down", L"Bas"),
    TRANSLATION_ROW("Print Screen", L"Impr. écran"),
    TRANSLATION_ROW("Insert", L"Inser"),
    TRANSLATION_ROW("Delete", L"Suppr"),
    TRANSLATION_ROW("Num", L"Pavé num."),
    TRANSLATION_ROW("Num *", L"Pavé num. *"),
    TRANSLATION_ROW("Num +", L"Pavé num. +"),
    TRANSLATION_ROW("Num Separator", L"Pavé num. séparateur"),
    TRANSLATION_ROW("Num -", L"Pavé num. -"),
    TRANSLATION_ROW("Num .", L"Pavé num. ."),
    TRANSLATION_ROW("Num /", L"Pavé num. /"),
    TRANSLATION_ROW("Num Lock", L"Verr. num."),
    TRANSLATION_ROW("Scroll Lock", L"Arrêt défil."),
    TRANSLATION_ROW("Browser Back", L"Navigateur précédent"),
    TRANSLATION_ROW("Browser Forward", L"Navigateur suivant"),
    TRANSLATION_ROW("Browser Refresh", L"Navigateur actualiser"),
    TRANSLATION_ROW("Browser Stop", L"Navigateur arrêter"),
    TRANSLATION_ROW("Browser Search", L"Navigateur rechercher"),
    TRANSLATION_ROW("Browser Favorites", L"Navigateur favoris"),
    TRANSLATION_ROW("Browser Home", L"Navigateur accueil"),
    TRANSLATION_ROW("Mute", L"Muet"),
    TRANSLATION_ROW("Volume Down", L"Volume -"),
    TRANSLATION_ROW("Volume Up", L"Volume +"),
    TRANSLATION_ROW("Next Track", L"Piste suivante"),
    TRANSLATION_ROW("Previous Track", L"Piste précédente"),
    TRANSLATION_ROW("Stop", L"Arrêt"),
    TRANSLATION_ROW("Play/Pause", L"Lecture/Pause"),
    TRANSLATION_ROW("Mail", L"Courrier"),
    TRANSLATION_ROW("Media", L"Média"),
    TRANSLATION_ROW("Launch 1", L"Lancer 1"),
    TRANSLATION_ROW("Launch 2", L"Lancer 2"),
};

// What could not be saved in the library, said as a prefix and then what was lost.
constexpr TranslationRow LibraryRows[] = {
    TRANSLATION_ROW("The library is busy or locked: ", L"La bibliothèque est occupée ou verrouillée : "),
    TRANSLATION_ROW("The library cannot be written: ", L"La bibliothèque ne peut pas être modifiée : "),
    TRANSLATION_ROW("the position was not saved", L"la position n'a pas été enregistrée"),
    TRANSLATION_ROW("the bookmark was not saved", L"le signet n'a pas été enregistré"),
    TRANSLATION_ROW("the bookmark was not removed", L"le signet n'a pas été retiré"),
    TRANSLATION_ROW("the station was not saved", L"la station n'a pas été enregistrée"),
    TRANSLATION_ROW("the station was not removed", L"la station n'a pas été retirée"),
    TRANSLATION_ROW("the order was not saved", L"l'ordre n'a pas été enregistré"),
    TRANSLATION_ROW("the subscription was not saved", L"l'abonnement n'a pas été enregistré"),
    TRANSLATION_ROW("the subscription was not removed", L"l'abonnement n'a pas été retiré"),
    TRANSLATION_ROW("the schedule was not saved", L"la planification n'a pas été enregistrée"),
    TRANSLATION_ROW("the schedule was not removed", L"la planification n'a pas été supprimée"),
    TRANSLATION_ROW("the song title was not saved", L"le titre de la chanson n'a pas été enregistré"),
    TRANSLATION_ROW("the song history was not cleared", L"l'historique des chansons n'a pas été effacé"),
    TRANSLATION_ROW("The library file was damaged. It was kept as %s, and a new, empty library was started.",
        L"Le fichier de la bibliothèque était endommagé. Il a été conservé sous le nom %s, et une nouvelle "
        L"bibliothèque vide a été créée."),
    TRANSLATION_ROW("The library file is damaged and could not be set aside, so nothing can be saved in the "
                    "library. Move %s elsewhere to start a new library.",
        L"Le fichier de la bibliothèque est endommagé et n'a pas pu être mis de côté : rien ne peut être "
        L"enregistré dans la bibliothèque. Déplacez %s ailleurs pour commencer une nouvelle bibliothèque."),
};

// The settings file and the program's own update, as the user is told about them.
constexpr TranslationRow ProgramFileRows[] = {
    TRANSLATION_ROW("The settings could not be saved. Check that the folder of Larkspindle.ini can be written and "
                    "that the disk is not full.",
        L"Les réglages n'ont pas pu être enregistrés. Vérifiez que le dossier de Larkspindle.ini est accessible "
        L"en écriture et que le disque n'est pas plein."),
    TRANSLATION_ROW("The settings could not be saved, so the changes of this session are lost. Check that the "
                    "folder of Larkspindle.ini can be written and that the disk is not full.",
        L"Les réglages n'ont pas pu être enregistrés : les changements de cette session sont perdus. Vérifiez "
        L"que le dossier de Larkspindle.ini est accessible en écriture et que le disque n'est pas plein."),
    TRANSLATION_ROW("The settings file could not be read. It was kept as %s, and Larkspindle starts with its "
                    "default settings.",
        L"Le fichier de réglages n'a pas pu être lu. Il a été conservé sous le nom %s, et Larkspindle démarre "
        L"avec ses réglages par défaut."),
    TRANSLATION_ROW("The settings file is too large to be a settings file. It was kept as %s, and Larkspindle "
                    "starts with its default settings.",
        L"Le fichier de réglages est trop grand pour être un fichier de réglages. Il a été conservé sous le nom "
        L"%s, et Larkspindle démarre avec ses réglages par défaut."),
    TRANSLATION_ROW("The settings file could not be read, and Larkspindle starts with its default settings. The "
                    "file is left as it is, so changes to the settings are not saved.",
        L"Le fichier de réglages n'a pas pu être lu, et Larkspindle démarre avec ses réglages par défaut. Le "
        L"fichier est laissé tel quel : les changements de réglages ne sont pas enregistrés."),
    TRANSLATION_ROW("The update could not be installed: the disk of the program folder is full. The previous "
                    "version was kept; free some space, then check for updates again.",
        L"La mise à jour n'a pas pu être installée : le disque du dossier du programme est plein. La version "
        L"précédente a été conservée ; libérez de la place, puis recherchez à nouveau les mises à jour."),
    TRANSLATION_ROW("The update could not be installed: the downloaded archive is damaged. The previous version "
                    "was kept; check for updates again.",
        L"La mise à jour n'a pas pu être installée : l'archive téléchargée est endommagée. La version "
        L"précédente a été conservée ; recherchez à nouveau les mises à jour."),
    TRANSLATION_ROW("The update could not be installed: the archive holds links or special files, which are "
                    "refused. The previous version was kept.",
        L"La mise à jour n'a pas pu être installée : l'archive contient des liens ou des fichiers spéciaux, qui "
        L"sont refusés. La version précédente a été conservée."),
    TRANSLATION_ROW("The update could not be installed: the program folder could not be written. The previous "
                    "version was kept.",
        L"La mise à jour n'a pas pu être installée : le dossier du programme n'a pas pu être modifié. La version "
        L"précédente a été conservée."),
};

// Section list: each entry pairs a section name with a kind and one of the row arrays above, and
// every entry here uses TranslationSectionKind::Texts. The entries are not in the order the arrays
// are defined: the key names come last, after the library and program file rows. There are twelve
// sections, one for each array in this file. The arrays are reachable only through this list, so a
// new row array needs an entry here too, or its rows are never used.
constexpr TranslationSection MessageSections[] = {
    { "audio devices", TranslationSectionKind::Texts, AudioRows },
    { "opening media", TranslationSectionKind::Texts, OpeningRows },
    { "transport", TranslationSectionKind::Texts, TransportRows },
    { "track information", TranslationSectionKind::Texts, TrackInfoRows },
    { "recording", TranslationSectionKind::Texts, RecordingRows },
    { "video", TranslationSectionKind::Texts, VideoRows },
    { "radio", TranslationSectionKind::Texts, RadioRows },
    { "podcasts", TranslationSectionKind::Texts, PodcastRows },
    { "video search", TranslationSectionKind::Texts, VideoSearchRows },
    { "library", TranslationSectionKind::Texts, LibraryRows },
    { "program files", TranslationSectionKind::Texts, ProgramFileRows },
    { "key names", TranslationSectionKind::Texts, KeyNameRows },
};

} // namespace

// Gives other files read-only access to the message sections. The arrays live in an unnamed
// namespace, so this function is their only way out of this file.
std::span<const TranslationSection> MessageTranslationSections()
{
    // The constexpr array has static storage duration, so the span made from it stays valid for
    // the whole run. Its extent of twelve comes from the array's type.
    return MessageSections;
}
