/*
 * Holds every fixed dialog layout as constexpr arrays in an unnamed namespace, exposed only
 * through accessors that return references. Each control array is wrapped by a DialogLayout whose
 * span covers the whole array, so adding a row needs no count change anywhere. The objects have
 * static storage, so the returned references stay valid for the whole program.
 */
#include "resources/DialogLayout.h"

namespace {

using enum ControlKind;

// Buttons are right-aligned on a 7-unit margin: Cancel spans 143 to 193 in a dialog 200 wide. The
// label before the edit names it, so the edit's name stays null.
constexpr ControlLayout JumpToTimeControls[] = {
    {-1, Label, 7, 10, 150, 10, "Enter &time (mm:ss or hh:mm:ss):", nullptr},
    {IDC_TIME_EDIT, Edit, 7, 24, 186, 14, nullptr, nullptr},
    {IDC_OK, DefaultButton, 89, 48, 50, 14, "OK", nullptr},
    {IDC_CANCEL, Button, 143, 48, 50, 14, "Cancel", nullptr},
};

constexpr ControlLayout OpenUrlControls[] = {
    {-1, Label, 7, 10, 150, 10, "Enter stream &URL (http/https):", nullptr},
    {IDC_URL_EDIT, Edit, 7, 24, 286, 14, nullptr, nullptr},
    {IDC_OK, DefaultButton, 189, 48, 50, 14, "OK", nullptr},
    {IDC_CANCEL, Button, 243, 48, 50, 14, "Cancel", nullptr},
};

constexpr ControlLayout PresetNameControls[] = {
    {-1, Label, 7, 10, 150, 10, "Preset &name:", nullptr},
    {IDC_PRESET_NAME_EDIT, Edit, 7, 24, 206, 14, nullptr, nullptr},
    {IDC_OK, DefaultButton, 105, 48, 50, 14, "OK", nullptr},
    {IDC_CANCEL, Button, 160, 48, 50, 14, "Cancel", nullptr},
};

// This dialog has no OK: its only closing button is Close, which carries the Cancel id and is also
// the default button.
constexpr ControlLayout SongHistoryControls[] = {
    {-1, Label, 7, 8, 320, 10, "Recent songs captured from stream metadata (Ctrl+C to copy):", nullptr},
    {IDC_SONG_LIST, List, 7, 22, 386, 210, nullptr, nullptr},
    {IDC_SONG_COPY, Button, 7, 238, 50, 14, "&Copy", nullptr},
    {IDC_SONG_CLEAR, Button, 62, 238, 50, 14, "C&lear", nullptr},
    {IDC_CANCEL, DefaultButton, 343, 238, 50, 14, "Close", nullptr},
};

// The caller's caption replaces "Tag"; the text view is named after it by the viewer.
constexpr ControlLayout TextViewerControls[] = {
    {IDC_TEXT_VIEW, ReadOnlyText, 7, 7, 286, 36, nullptr, nullptr},
};

// No label comes before the list, so it carries its own accessible name. The hint starts at 65,
// just past Save (7 + 50) plus an 8-unit gap, and ends at 343, the list's right edge (7 + 336).
constexpr ControlLayout PlaylistManagerControls[] = {
    {IDC_PLAYLIST_LIST, MultiList, 7, 7, 336, 205, nullptr, "Playlist"},
    {IDC_PLAYLIST_SAVE, Button, 7, 217, 50, 14, "&Save...", nullptr},
    {-1, Hint, 65, 220, 278, 10,
        "Alt+Up/Down: Move  |  Delete: Remove  |  Enter: Play  |  Ctrl+V: Paste  |  Esc: Close", nullptr},
};

// The list follows a Hint, which labels nothing, so it needs its own name, while the Show label
// names the choice.
constexpr ControlLayout BookmarksControls[] = {
    {-1, Label, 7, 10, 25, 10, "&Show:", nullptr},
    {IDC_BOOKMARK_FILTER, Choice, 35, 8, 120, 60, nullptr, nullptr},
    {-1, Hint, 165, 10, 178, 10, "Enter = jump, Delete = remove, Escape = close", nullptr},
    {IDC_BOOKMARK_LIST, List, 7, 26, 336, 198, nullptr, "Bookmark list"},
    {IDC_CANCEL, DefaultButton, 293, 230, 50, 14, "Close", nullptr},
};

// The status text is the only static text here with a real id, so the code can look it up; its
// text is just the starting message. Cancel is centred: 100 + 50 / 2 = 125, half the 250-unit
// width.
constexpr ControlLayout UpdateProgressControls[] = {
    {IDC_UPDATE_PROGRESS, Progress, 14, 20, 222, 14, nullptr, nullptr},
    {IDC_UPDATE_STATUS, Hint, 14, 40, 222, 10, "Preparing download...", nullptr},
    {IDC_CANCEL, Button, 100, 52, 50, 14, "Cancel", nullptr},
};

// No button here is a default button; the edit and the list are each named by the label before
// them.
constexpr ControlLayout VideoSearchControls[] = {
    {-1, Label, 7, 10, 100, 10, "&Search or paste URL:", nullptr},
    {IDC_VIDEO_QUERY, Edit, 7, 22, 336, 14, nullptr, nullptr},
    {-1, Label, 7, 42, 50, 10, "&Results:", nullptr},
    {IDC_VIDEO_RESULTS, List, 7, 54, 336, 200, nullptr, nullptr},
    {IDC_VIDEO_LOAD_MORE, Button, 7, 260, 60, 14, "&Load More", nullptr},
    {IDC_CANCEL, Button, 293, 260, 50, 14, "Close", nullptr},
};

constexpr DialogLayout JumpToTime{660, "Jump to Time", 200, 70, false, JumpToTimeControls};
constexpr DialogLayout OpenUrl{650, "Open URL", 300, 70, false, OpenUrlControls};
constexpr DialogLayout PresetName{915, "Save Effect Preset", 220, 70, false, PresetNameControls};
constexpr DialogLayout SongHistory{991, "Song History", 400, 260, true, SongHistoryControls};
constexpr DialogLayout TextViewer{910, "Tag", 300, 50, false, TextViewerControls};
constexpr DialogLayout PlaylistManager{930, "Playlist Manager", 350, 250, true, PlaylistManagerControls};
constexpr DialogLayout Bookmarks{810, "Bookmarks", 350, 250, true, BookmarksControls};
constexpr DialogLayout UpdateProgressDialog{995, "Downloading Update", 250, 70, false, UpdateProgressControls};
constexpr DialogLayout VideoSearch{750, "YouTube", 350, 280, true, VideoSearchControls};

} // namespace

const DialogLayout& JumpToTimeLayout() { return JumpToTime; }
const DialogLayout& OpenUrlLayout() { return OpenUrl; }
const DialogLayout& PresetNameLayout() { return PresetName; }
const DialogLayout& SongHistoryLayout() { return SongHistory; }
const DialogLayout& TextViewerLayout() { return TextViewer; }
const DialogLayout& PlaylistManagerLayout() { return PlaylistManager; }
const DialogLayout& BookmarksLayout() { return Bookmarks; }
const DialogLayout& UpdateProgressLayout() { return UpdateProgressDialog; }
const DialogLayout& VideoSearchLayout() { return VideoSearch; }
