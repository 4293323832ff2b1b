#pragma once
// The Options dialog (500) as data: its pages in tab order, each page's controls with their fixed
// ids, kinds and English texts (translation keys) in reading order, which is also the tab order,
// and the fixed item lists of its drop-down lists. Texts are translated when the dialog is made.
#include "resources/DialogLayout.h"

#include <span>

enum class OptionKind {
    Label,    // static text naming the control after it
    Hint,     // static text that names nothing
    Check,
    Choice,   // drop-down list
    Edit,
    Number,   // edit that takes digits only
    ReadOnly, // edit changed only through its button
    Password, // edit whose characters are masked
    List,
    Button,
};

struct OptionControl {
    int id; // -1 for static texts
    OptionKind kind;
    const char* text; // null when none
};

struct OptionPage {
    const char* tab;
    std::span<const OptionControl> controls;
};

enum OptionControlId : int {
    IDC_OPT_DEVICE = 502,
    IDC_OPT_AMPLIFY = 503,
    IDC_OPT_REMEMBER_STATE = 504,
    IDC_OPT_REMEMBER_POS = 505,
    IDC_OPT_VOLUME_STEP = 506,
    IDC_OPT_TITLE = 507,
    IDC_OPT_SEEK_FIRST = 510, // 510 to 519, then 545 and 546: see SeekUnitCheckIds
    IDC_OPT_BRING_TO_FRONT = 531,
    IDC_OPT_LOAD_FOLDER = 532,
    IDC_OPT_TRAY = 539,
    IDC_OPT_HOTKEY_LIST = 540,
    IDC_OPT_HOTKEY_ADD = 541,
    IDC_OPT_HOTKEY_EDIT = 542,
    IDC_OPT_HOTKEY_REMOVE = 543,
    IDC_OPT_HOTKEYS_ON = 544,
    IDC_OPT_FILE_TYPES = 548,
    IDC_OPT_STREAM_FIRST = 550, // 550 to 553
    IDC_OPT_RATE_STEP = 554,
    IDC_OPT_REVERB = 560,
    IDC_OPT_GROUP_FIRST = 561, // groups 1 to 5
    IDC_OPT_SPATIAL = 566,
    IDC_OPT_BUFFER = 570,
    IDC_OPT_UPDATE = 571,
    IDC_OPT_TEMPO_KIND = 572,
    IDC_OPT_EQ_BASS = 573,
    IDC_OPT_EQ_MID = 574,
    IDC_OPT_EQ_TREBLE = 575,
    IDC_OPT_LEGACY_VOLUME = 576,
    IDC_OPT_BATCH_DELAY = 577,
    IDC_OPT_RESET_ORDER = 578,
    IDC_OPT_ANTI_ALIAS = 580,
    IDC_OPT_AA_LENGTH = 581,
    IDC_OPT_QUICK = 582,
    IDC_OPT_SEQUENCE = 583,
    IDC_OPT_SEEK_WINDOW = 584,
    IDC_OPT_OVERLAP = 585,
    IDC_OPT_PREVENT_CLICK = 586,
    IDC_OPT_INTERPOLATION = 587,
    IDC_OPT_NONLINEAR = 610,
    IDC_OPT_PRESET = 615,
    IDC_OPT_TONALITY = 616,
    IDC_OPT_SOUNDFONT = 620,
    IDC_OPT_SOUNDFONT_BROWSE = 621,
    IDC_OPT_VOICES = 622,
    IDC_OPT_SINC = 623,
    IDC_OPT_API_KEY = 762,
    IDC_OPT_REC_PATH = 830,
    IDC_OPT_REC_BROWSE = 831,
    IDC_OPT_REC_TEMPLATE = 832,
    IDC_OPT_REC_FORMAT = 833,
    IDC_OPT_REC_BITRATE = 834,
    IDC_OPT_ANNOUNCE = 840,
    IDC_OPT_SPEAK_VOLUME = 841,
    IDC_OPT_SPEAK_EFFECT = 842,
    IDC_OPT_CHAPTER = 900,
    IDC_OPT_AUTO_ADVANCE = 901,
    IDC_OPT_REWIND = 902,
    IDC_OPT_FOLLOW = 904,
    IDC_OPT_CONVOLUTION = 920,
    IDC_OPT_IR_FILE = 921,
    IDC_OPT_IR_CHOOSE = 922,
    IDC_OPT_DOWNLOADS = 980,
    IDC_OPT_DOWNLOADS_BROWSE = 981,
    IDC_OPT_BY_FEED = 982,
    IDC_OPT_UPDATES = 998,
    IDC_OPT_INSTANCES = 999,
    IDC_OPT_LANGUAGE = 1310,
};

inline constexpr int SeekUnitCheckIds[12] = {510, 511, 512, 513, 514, 515, 516, 545, 546, 517, 518, 519};

std::span<const OptionPage> OptionsPages();

// The dialog's own buttons, shown under every page.
struct OptionButton {
    int id; // IDC_OK or IDC_CANCEL
    const char* text;
};
inline constexpr OptionButton OptionsButtons[] = {{IDC_OK, "OK"}, {IDC_CANCEL, "Cancel"}};

// The Add/Edit dialog of a global hotkey (600); its caption is set by the code.
enum HotkeyControlId : int {
    IDC_HOTKEY_ENTRY = 601,
    IDC_HOTKEY_ACTION = 602,
};
const DialogLayout& HotkeyLayout();

// The fixed lists; an item's position is the value it stands for unless a value list is given.
namespace optionlists {

inline constexpr const wchar_t* RememberPos[] = {L"Off", L"5 minutes", L"10 minutes", L"20 minutes",
    L"30 minutes", L"45 minutes", L"60 minutes"};
inline constexpr int RememberPosValues[] = {0, 5, 10, 20, 30, 45, 60};
inline constexpr int VolumeStepPercents[] = {1, 2, 5, 10, 15, 20, 25};
inline constexpr const wchar_t* Languages[] = {L"English", L"Français"};
inline constexpr const wchar_t* RecordingFormats[] = {L"WAV (lossless)", L"MP3", L"OGG Vorbis", L"FLAC (lossless)"};
inline constexpr int Bitrates[] = {128, 160, 192, 224, 256, 320};
inline constexpr const wchar_t* RateSteps[] = {L"0.01x", L"Semitone"};
inline constexpr const wchar_t* Reverbs[] = {L"Off", L"Freeverb (Musical)", L"DX8 (DirectX)", L"I3DL2 (Environmental)"};
inline constexpr int BufferSizes[] = {100, 200, 300, 500, 1000, 2000};
inline constexpr int UpdatePeriods[] = {5, 10, 20, 50, 100, 200};
inline constexpr const wchar_t* TempoKinds[] = {L"SoundTouch - Fast, good for speech",
    L"Sonic - Nonlinear speech speedup", L"Rubber Band - High quality time/pitch"};
inline constexpr int FilterLengths[] = {8, 16, 32, 64, 128};
inline constexpr const wchar_t* Interpolations[] = {L"Linear", L"Cubic", L"Shannon"};
inline constexpr const wchar_t* QualityPresets[] = {L"Default (higher quality)", L"Cheaper (lower CPU)"};

} // namespace optionlists
