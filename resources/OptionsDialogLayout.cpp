/*
 * Holds the Options dialog's pages and the global-hotkey dialog as constexpr data in an unnamed
 * namespace, handed out by OptionsPages and HotkeyLayout. Unlike the other dialog layouts, an
 * option control has only an id, a kind and a text, with no position, and each page is a tab title
 * plus a span over its control array. A Label row names the control right after it, so each Label
 * is followed by the field it describes. Several check boxes use raw numeric ids that other code
 * reaches through the ranges and the SeekUnitCheckIds table in the header.
 */
#include "resources/OptionsDialogLayout.h"

namespace {

using enum OptionKind;

// Every Choice and Number here comes right after its Label; the check boxes carry their own text
// and need no label.
constexpr OptionControl PlaybackControls[] = {
    {-1, Label, "&Output device:"},
    {IDC_OPT_DEVICE, Choice, nullptr},
    {IDC_OPT_AMPLIFY, Check, "&Allow volume above 100%"},
    {IDC_OPT_REMEMBER_STATE, Check, "&Remember playback state on exit"},
    {-1, Label, "Remember &position if longer than:"},
    {IDC_OPT_REMEMBER_POS, Choice, nullptr},
    {IDC_OPT_BRING_TO_FRONT, Check, "&Bring window to front when opening files"},
    {IDC_OPT_LOAD_FOLDER, Check, "&Load all files in folder when opening single file"},
    {IDC_OPT_TRAY, Check, "&Minimize to system tray"},
    {IDC_OPT_TITLE, Check, "Show &track name in window title"},
    {IDC_OPT_AUTO_ADVANCE, Check, "Auto-ad&vance to next playlist item"},
    {IDC_OPT_FOLLOW, Check, "&Follow playback in playlist dialog"},
    {IDC_OPT_UPDATES, Check, "Check for &updates on startup"},
    {IDC_OPT_INSTANCES, Check, "Allow multiple &instances"},
    {IDC_OPT_FILE_TYPES, Check, "Register all supported file t&ypes"},
    {-1, Label, "Re&wind on pause (ms):"},
    {IDC_OPT_REWIND, Number, nullptr},
    {-1, Label, "Volume &step:"},
    {IDC_OPT_VOLUME_STEP, Choice, nullptr},
    {-1, Label, "Lan&guage:"},
    {IDC_OPT_LANGUAGE, Choice, nullptr},
};

// The strftime hint follows the template edit it explains, so it is a Hint, not a Label; the
// Browse button comes after the folder edit in tab order.
constexpr OptionControl RecordingControls[] = {
    {-1, Hint, "Record audio output to file. Press R to toggle recording."},
    {-1, Label, "&Output folder:"},
    {IDC_OPT_REC_PATH, Edit, nullptr},
    {IDC_OPT_REC_BROWSE, Button, "&Browse..."},
    {-1, Label, "Filename &template:"},
    {IDC_OPT_REC_TEMPLATE, Edit, nullptr},
    {-1, Hint, "(Uses strftime format: %Y=year, %m=month, %d=day, %H=hour, %M=min, %S=sec)"},
    {-1, Label, "&Format:"},
    {IDC_OPT_REC_FORMAT, Choice, nullptr},
    {-1, Label, "B&itrate:"},
    {IDC_OPT_REC_BITRATE, Choice, nullptr},
    {-1, Hint, "(Bitrate only applies to MP3 and OGG formats)"},
};

// The same Label, field and Browse pattern as Recording, except that this field cannot be typed
// in.
constexpr OptionControl DownloadsControls[] = {
    {-1, Hint, "Configure podcast episode download settings."},
    {-1, Label, "&Downloads folder:"},
    {IDC_OPT_DOWNLOADS, ReadOnly, nullptr},
    {IDC_OPT_DOWNLOADS_BROWSE, Button, "&Browse..."},
    {IDC_OPT_BY_FEED, Check, "&Organize downloads into folders by feed title"},
};

constexpr OptionControl SpeechControls[] = {
    {-1, Hint, "Configure speech feedback for various events."},
    {IDC_OPT_ANNOUNCE, Check, "&Announce track changes"},
    {IDC_OPT_SPEAK_VOLUME, Check, "Speak &volume when adjusted"},
    {IDC_OPT_SPEAK_EFFECT, Check, "Speak &effect value when adjusted"},
};

// The ids follow SeekUnitCheckIds exactly: the i-th check after the hint has id
// SeekUnitCheckIds[i], so 30 minutes, the eighth, is 545 and 1 track, the tenth, is 517. The
// chapter check, 900, lies outside that table.
constexpr OptionControl MovementControls[] = {
    {-1, Hint, "Seek amounts (use , and . to cycle):"},
    {510, Check, "&1 second"},
    {511, Check, "&5 seconds"},
    {512, Check, "1&0 seconds"},
    {513, Check, "&30 seconds"},
    {514, Check, "1 &minute"},
    {515, Check, "5 m&inutes"},
    {516, Check, "10 min&utes"},
    {545, Check, "30 minute&s"},
    {546, Check, "1 &hour"},
    {517, Check, "1 &track"},
    {518, Check, "5 t&racks"},
    {519, Check, "10 trac&ks"},
    {IDC_OPT_CHAPTER, Check, "1 &chapter (if available)"},
};

// No Label comes before the list, so its text, Global Hotkeys, is the only text it has.
constexpr OptionControl HotkeyControls[] = {
    {IDC_OPT_HOTKEYS_ON, Check, "Enable &global hotkeys"},
    {IDC_OPT_HOTKEY_LIST, List, "Global Hotkeys"},
    {IDC_OPT_HOTKEY_ADD, Button, "&Add..."},
    {IDC_OPT_HOTKEY_EDIT, Button, "&Edit..."},
    {IDC_OPT_HOTKEY_REMOVE, Button, "&Remove"},
};

// 550 to 553 are IDC_OPT_STREAM_FIRST plus 0 to 3. 561 to 565 are IDC_OPT_GROUP_FIRST plus 0 to 4,
// so group n is 560 + n; Compressor, for example, is group 3, id 563. Reverb, 560, sits just below
// that range and 3D Audio, 566, just above it.
constexpr OptionControl EffectsControls[] = {
    {-1, Hint, "Stream effects ([ ] to cycle, Up/Down to adjust):"},
    {550, Check, "&Volume (0-400%)"},
    {551, Check, "&Pitch (-12 to +12 semitones)"},
    {552, Check, "&Tempo (-75% to +200%)"},
    {553, Check, "Playback &Rate (0.25x - 4x)"},
    {-1, Label, "Step:"},
    {IDC_OPT_RATE_STEP, Choice, nullptr},
    {-1, Hint, "DSP effects (enable to add their parameters to cycle list):"},
    {-1, Label, "Rever&b:"},
    {IDC_OPT_REVERB, Choice, nullptr},
    {561, Check, "&Echo"},
    {562, Check, "E&Q (Bass/Mid/Treble)"},
    {563, Check, "&Compressor"},
    {564, Check, "&Stereo Width (0-200%)"},
    {565, Check, "Ce&nter Cancel (-100 to +100%)"},
    {IDC_OPT_SPATIAL, Check, "&3D Audio (HRTF/Binaural)"},
    {IDC_OPT_CONVOLUTION, Check, "C&onvolution Reverb"},
    {-1, Label, "IR File:"},
    {IDC_OPT_IR_FILE, ReadOnly, nullptr},
    {IDC_OPT_IR_CHOOSE, Button, "..."},
};

// Each Label is placed right before its field so that it names the field; the EQ ranges appear
// only in the label texts.
constexpr OptionControl AdvancedControls[] = {
    {-1, Hint, "Audio buffer settings (changes apply on next file load):"},
    {-1, Label, "&Buffer size:"},
    {IDC_OPT_BUFFER, Choice, nullptr},
    {-1, Label, "&Update period:"},
    {IDC_OPT_UPDATE, Choice, nullptr},
    {-1, Hint, "Lower values reduce latency but may cause audio glitches."},
    {-1, Label, "Tempo/pitch &algorithm (changes apply on next file load):"},
    {IDC_OPT_TEMPO_KIND, Choice, nullptr},
    {-1, Hint, "EQ frequencies (Hz) - changes apply on next EQ enable:"},
    {-1, Label, "Bass (20-500):"},
    {IDC_OPT_EQ_BASS, Number, nullptr},
    {-1, Label, "Mid (200-5k):"},
    {IDC_OPT_EQ_MID, Number, nullptr},
    {-1, Label, "Treble (2k-20k):"},
    {IDC_OPT_EQ_TREBLE, Number, nullptr},
    {IDC_OPT_LEGACY_VOLUME, Check, "&Legacy volume (faster, but affects recordings)"},
    {IDC_OPT_BATCH_DELAY, Check, "&Disable batch delay (only catches one file at a time)"},
    {IDC_OPT_RESET_ORDER, Button, "Reset station/podcast &order to alphabetical"},
};

// The Label before the Password field names it; the two hints after it name nothing.
constexpr OptionControl YouTubeControls[] = {
    {-1, Label, "YouTube Data &API key (optional, enables search):"},
    {IDC_OPT_API_KEY, Password, nullptr},
    {-1, Hint, "Get an API key from: console.cloud.google.com"},
    {-1, Hint, "Without API key, yt-dlp will be used for search (slower)."},
};

// The three Number fields share one hint after them, which says that 0 means automatic for two of
// them.
constexpr OptionControl SoundTouchControls[] = {
    {-1, Hint, "SoundTouch settings (changes apply on next file load):"},
    {IDC_OPT_ANTI_ALIAS, Check, "&Anti-alias filter"},
    {-1, Label, "AA filter &length:"},
    {IDC_OPT_AA_LENGTH, Choice, nullptr},
    {IDC_OPT_QUICK, Check, "&Quick algorithm (lower quality, less CPU)"},
    {IDC_OPT_PREVENT_CLICK, Check, "&Prevent click (reduces artifacts)"},
    {-1, Label, "&Interpolation:"},
    {IDC_OPT_INTERPOLATION, Choice, nullptr},
    {-1, Label, "&Sequence (ms):"},
    {IDC_OPT_SEQUENCE, Number, nullptr},
    {-1, Label, "See&k window:"},
    {IDC_OPT_SEEK_WINDOW, Number, nullptr},
    {-1, Label, "&Overlap:"},
    {IDC_OPT_OVERLAP, Number, nullptr},
    {-1, Hint, "(0 = automatic for Sequence/Seek window)"},
};

constexpr OptionControl SonicControls[] = {
    {-1, Hint, "Sonic algorithm settings:"},
    {-1, Hint, "Sonic uses nonlinear speedup optimized for speech."},
    {-1, Hint, "It compresses vowels more than consonants for clarity."},
    {IDC_OPT_NONLINEAR, Check, "&Enable nonlinear speedup (recommended for speech)"},
};

// The tonality field is followed by a Hint, which names nothing, so the Label before the field is
// its only name.
constexpr OptionControl RubberBandControls[] = {
    {-1, Hint, "Rubber Band settings (changes apply on next file load):"},
    {-1, Label, "&Quality preset:"},
    {IDC_OPT_PRESET, Choice, nullptr},
    {-1, Label, "&Tonality limit (Hz, 0 = auto):"},
    {IDC_OPT_TONALITY, Number, nullptr},
    {-1, Hint, "Rubber Band does not use this value: it is only kept in the settings."},
};

// The SoundFont field is a plain Edit, unlike the ReadOnly downloads folder, so it can be typed in
// as well as chosen through Browse.
constexpr OptionControl MidiControls[] = {
    {-1, Hint, "MIDI playback settings (FluidSynth):"},
    {-1, Label, "&SoundFont (.sf2/.sf3):"},
    {IDC_OPT_SOUNDFONT, Edit, nullptr},
    {IDC_OPT_SOUNDFONT_BROWSE, Button, "&Browse..."},
    {-1, Label, "Ma&x voices (polyphony):"},
    {IDC_OPT_VOICES, Number, nullptr},
    {-1, Hint, "(1-1000, default 128)"},
    {IDC_OPT_SINC, Check, "Use s&inc interpolation (higher quality, more CPU)"},
};

// The row order is the tab order of the dialog's pages; each span takes its array's full length.
constexpr OptionPage Pages[] = {
    {"Playback", PlaybackControls},
    {"Recording", RecordingControls},
    {"Downloads", DownloadsControls},
    {"Speech", SpeechControls},
    {"Movement", MovementControls},
    {"Global Hotkeys", HotkeyControls},
    {"Effects", EffectsControls},
    {"Advanced", AdvancedControls},
    {"YouTube", YouTubeControls},
    {"SoundTouch", SoundTouchControls},
    {"Sonic", SonicControls},
    {"Rubber Band", RubberBandControls},
    {"MIDI", MidiControls},
};

// Laid out like the other small prompts: both fields span 60 to 210, and Cancel ends at 160 + 50 =
// 210, 7 units inside the 217-unit width.
constexpr ControlLayout HotkeyControls600[] = {
    {-1, ControlKind::Label, 7, 10, 50, 10, "&Action:", nullptr},
    {IDC_HOTKEY_ACTION, ControlKind::Choice, 60, 8, 150, 100, nullptr, nullptr},
    {-1, ControlKind::Label, 7, 30, 50, 10, "&Hotkey:", nullptr},
    {IDC_HOTKEY_ENTRY, ControlKind::Edit, 60, 28, 150, 14, nullptr, nullptr},
    {IDC_OK, ControlKind::DefaultButton, 106, 52, 50, 14, "OK", nullptr},
    {IDC_CANCEL, ControlKind::Button, 160, 52, 50, 14, "Cancel", nullptr},
};

constexpr DialogLayout Hotkey{600, "Assign Global Hotkey", 217, 73, false, HotkeyControls600};

} // namespace

// Both accessors return references to namespace-scope constants, valid for the life of the
// program.
const DialogLayout& HotkeyLayout()
{
    return Hotkey;
}

std::span<const OptionPage> OptionsPages()
{
    return Pages;
}
