#pragma once
// Dialog layouts as data: each dialog's controls with their fixed ids, kinds, places (in dialog
// units) and English texts (translation keys), in reading order, which is also the tab order.
#include <span>

enum class ControlKind {
    Label,        // static text; it labels the control after it
    Hint,         // static text that labels nothing
    Edit,         // single-line text field
    ReadOnlyText, // multi-line, read-only text in which the caret moves
    List,         // list box, one line selected
    MultiList,    // list box with extended selection
    Choice,       // drop-down list
    Button,
    DefaultButton,
    Progress,     // progress bar, 0 to 100
};

struct ControlLayout {
    int id; // -1 for static texts; 1 is OK, 2 is Cancel / Close
    ControlKind kind;
    int x, y, width, height;
    const char* text; // label or button text; null when none
    const char* name; // accessible name of a control no label names; null when labelled
};

struct DialogLayout {
    int id;
    const char* caption;
    int width, height; // dialog units
    bool resizable;
    std::span<const ControlLayout> controls;
};

// Control ids the dialogs' code looks up.
enum DialogControlId : int {
    IDC_OK = 1,
    IDC_CANCEL = 2,
    IDC_URL_EDIT = 651,
    IDC_TIME_EDIT = 661,
    IDC_TEXT_VIEW = 911,
    IDC_PRESET_NAME_EDIT = 916,
    IDC_SONG_LIST = 992,
    IDC_SONG_COPY = 993,
    IDC_SONG_CLEAR = 994,
    IDC_PLAYLIST_LIST = 931,
    IDC_PLAYLIST_SAVE = 932,
    IDC_BOOKMARK_LIST = 811,
    IDC_BOOKMARK_FILTER = 812,
    IDC_UPDATE_PROGRESS = 996,
    IDC_UPDATE_STATUS = 997,
    IDC_VIDEO_QUERY = 751,
    IDC_VIDEO_RESULTS = 752,
    IDC_VIDEO_LOAD_MORE = 753,
};

const DialogLayout& JumpToTimeLayout();
const DialogLayout& OpenUrlLayout();
const DialogLayout& PresetNameLayout();
const DialogLayout& SongHistoryLayout();
const DialogLayout& TextViewerLayout();
const DialogLayout& PlaylistManagerLayout();
const DialogLayout& BookmarksLayout();
const DialogLayout& UpdateProgressLayout();
const DialogLayout& VideoSearchLayout();
