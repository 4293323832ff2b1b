/*
 * Describes the main window's four menus and its accelerator table as constexpr data, then turns
 * that data into wx objects. CreateMainMenuBar walks Menus and builds each menu with CreateMenu,
 * while CreateMainAcceleratorTable copies Accelerators into wxAcceleratorEntry values. MainMenus
 * and MainAccelerators hand out the same arrays as spans, so code that reads them sees exactly
 * what was built. The key text in a label and the table entry for that key live in separate
 * arrays, so a key changed in one has to be changed in the other by hand.
 */
#include "resources/MainMenu.h"

#include "resources/CommandIds.h"

#include <wx/accel.h>
#include <wx/menu.h>

#include <vector>

namespace {

// constexpr so the menu tables stay compile-time constants; every entry made here is a plain
// command with no check mark.
constexpr MenuEntry Item(int id, const char* text)
{
    return {MenuEntryKind::Item, id, text};
}

// Id 0 and null text, as the header's MenuEntry rules ask of separators.
constexpr MenuEntry Separator{MenuEntryKind::Separator, 0, nullptr};

// A label's text after its tab becomes a key binding in wx, so it names exactly the key of the
// accelerator table (or is left out): Volume Up and Down are Ctrl+Up and Ctrl+Down, because the
// plain arrows step the effect parameter.
constexpr MenuEntry FileMenu[] = {
    Item(IDM_OPEN, "&Open...\tCtrl+O"),
    Item(IDM_ADD_FOLDER, "Add &Folder...\tCtrl+Shift+O"),
    Item(IDM_PLAYLIST, "&Playlist...\tCtrl+P"),
    Item(IDM_OPEN_URL, "Open &URL...\tCtrl+U"),
    Item(IDM_YOUTUBE, "&YouTube...\tCtrl+Y"),
    Item(IDM_RADIO, "&Radio...\tCtrl+R"),
    Item(IDM_ADD_FAVORITE, "&Add Stream to Favorites...\tCtrl+D"),
    Item(IDM_PODCASTS, "&Podcasts...\tCtrl+Shift+P"),
    Item(IDM_SCHEDULE, "&Schedule...\tCtrl+S"),
    Item(IDM_SONG_HISTORY, "Song &History...\tCtrl+Shift+H"),
    Separator,
    {MenuEntryKind::RecentFilesSubmenu, 0, RecentFilesMenuText},
    Separator,
    Item(IDM_HIDE_TO_TRAY, "&Hide to Tray\tCtrl+H"),
    Separator,
    Item(IDM_OPTIONS, "O&ptions...\tCtrl+,"),
    Separator,
    Item(IDM_EXIT, "E&xit\tAlt+F4"),
};

// Shuffle is the only CheckItem in any menu, so it alone can show a check mark.
constexpr MenuEntry PlaybackMenu[] = {
    Item(IDM_PLAY, "&Play\tX"),
    Item(IDM_PAUSE, "Pa&use\tC"),
    Item(IDM_PLAY_PAUSE, "Play/Pause\tSpace"),
    Item(IDM_STOP, "&Stop\tV"),
    Separator,
    Item(IDM_PREV_TRACK, "P&revious\tZ"),
    Item(IDM_NEXT_TRACK, "&Next\tB"),
    Separator,
    {MenuEntryKind::CheckItem, IDM_SHUFFLE, "S&huffle\tH"},
    Item(IDM_REPEAT, "R&epeat\tE"),
    Separator,
    Item(IDM_SEEK_BACK, "Seek &Backward\tLeft"),
    Item(IDM_SEEK_FORWARD, "Seek &Forward\tRight"),
    Item(IDM_BEGINNING, "&Beginning\tHome"),
    Item(IDM_JUMP_TO_TIME, "&Jump to Time...\tJ"),
    Separator,
    Item(IDM_VOLUME_UP, "Volume &Up\tCtrl+Up"),
    Item(IDM_VOLUME_DOWN, "Volume &Down\tCtrl+Down"),
    Separator,
    Item(IDM_SPEAK_ELAPSED, "Speak &Elapsed\tCtrl+Shift+E"),
    Item(IDM_SPEAK_REMAINING, "Speak &Remaining\tCtrl+Shift+R"),
    Item(IDM_SPEAK_TOTAL, "Speak &Total\tCtrl+Shift+T"),
};

constexpr MenuEntry VideoMenu[] = {
    Item(IDM_VIDEO_FULLSCREEN, "&Fullscreen\tF11"),
    Separator,
    Item(IDM_VIDEO_CYCLE_SUBTITLE, "Cycle &Subtitles"),
    Item(IDM_VIDEO_LOAD_SUBTITLE, "&Load Subtitle File..."),
    Item(IDM_VIDEO_SUBTITLES_OFF, "Subtitles &Off"),
    Separator,
    Item(IDM_VIDEO_CYCLE_AUDIO, "Cycle &Audio Track\tCtrl+Shift+A"),
    Separator,
    Item(IDM_VIDEO_CYCLE_ASPECT, "Cycle Aspect &Ratio"),
    Separator,
    Item(IDM_VIDEO_SCREENSHOT, "Take Scr&eenshot\tCtrl+Shift+S"),
};

// None of these items has a key after a tab, and none of their commands appears in the accelerator
// table.
constexpr MenuEntry HelpMenu[] = {
    Item(IDM_README, "&Readme"),
    Item(IDM_CHECK_UPDATES, "Check for &Updates..."),
    Separator,
    Item(IDM_LOADED_PLUGINS, "&Loaded Plugins..."),
};

// The order here is the left-to-right order of the bar's menus; titles are UTF-8 translation keys
// like the item texts.
constexpr MenuData Menus[] = {
    {"&File", FileMenu},
    {"&Playback", PlaybackMenu},
    {"&Video", VideoMenu},
    {"&Help", HelpMenu},
};

// Short names for the wx modifier flags so each table row fits on one line; Plain is
// wxACCEL_NORMAL, meaning no modifier.
constexpr int Ctrl = wxACCEL_CTRL;
constexpr int CtrlShift = wxACCEL_CTRL | wxACCEL_SHIFT;
constexpr int Shift = wxACCEL_SHIFT;
constexpr int Plain = wxACCEL_NORMAL;

// Searched in this order; Ctrl+Shift+T is bound to Speak Total before Cycle Subtitles, so the key
// always speaks the total time.
constexpr AcceleratorData Accelerators[] = {
    {Ctrl, 'O', IDM_OPEN},
    {CtrlShift, 'O', IDM_ADD_FOLDER},
    {Ctrl, 'P', IDM_PLAYLIST},
    {Ctrl, 'U', IDM_OPEN_URL},
    {Ctrl, 'Y', IDM_YOUTUBE},
    {Ctrl, 'R', IDM_RADIO},
    {Ctrl, 'D', IDM_ADD_FAVORITE},
    {CtrlShift, 'P', IDM_PODCASTS},
    {Ctrl, 'S', IDM_SCHEDULE},
    {CtrlShift, 'H', IDM_SONG_HISTORY},
    {Ctrl, 'H', IDM_HIDE_TO_TRAY},
    {Ctrl, ',', IDM_OPTIONS},
    {Plain, 'X', IDM_PLAY},
    {Plain, 'C', IDM_PAUSE},
    {Plain, WXK_SPACE, IDM_PLAY_PAUSE},
    {Plain, 'V', IDM_STOP},
    {Plain, 'Z', IDM_PREV_TRACK},
    {Plain, 'B', IDM_NEXT_TRACK},
    {Plain, 'H', IDM_SHUFFLE},
    {Plain, 'E', IDM_REPEAT},
    {Plain, WXK_LEFT, IDM_SEEK_BACK},
    {Plain, WXK_RIGHT, IDM_SEEK_FORWARD},
    {Plain, WXK_HOME, IDM_BEGINNING},
    {Plain, 'J', IDM_JUMP_TO_TIME},
    {Ctrl, WXK_UP, IDM_VOLUME_UP},
    {Ctrl, WXK_DOWN, IDM_VOLUME_DOWN},
    {CtrlShift, 'E', IDM_SPEAK_ELAPSED},
    {CtrlShift, 'R', IDM_SPEAK_REMAINING},
    {CtrlShift, 'T', IDM_SPEAK_TOTAL},
    {Plain, WXK_F11, IDM_VIDEO_FULLSCREEN},
    {CtrlShift, 'T', IDM_VIDEO_CYCLE_SUBTITLE},
    {CtrlShift, 'A', IDM_VIDEO_CYCLE_AUDIO},
    {CtrlShift, 'S', IDM_VIDEO_SCREENSHOT},
    {Plain, WXK_UP, IDM_EFFECT_UP},
    {Plain, WXK_DOWN, IDM_EFFECT_DOWN},
    {Plain, ',', IDM_SEEK_UNIT_PREV},
    {Plain, '.', IDM_SEEK_UNIT_NEXT},
    {Plain, '[', IDM_EFFECT_PREV},
    {Plain, ']', IDM_EFFECT_NEXT},
    {Plain, WXK_BACK, IDM_EFFECT_RESET},
    {Ctrl, WXK_HOME, IDM_EFFECT_MIN},
    {Ctrl, WXK_END, IDM_EFFECT_MAX},
    {Ctrl, '1', IDM_TOGGLE_VOLUME},
    {Ctrl, '2', IDM_TOGGLE_PITCH},
    {Ctrl, '3', IDM_TOGGLE_TEMPO},
    {Ctrl, '4', IDM_TOGGLE_RATE},
    {Ctrl, '5', IDM_TOGGLE_REVERB},
    {Ctrl, '6', IDM_TOGGLE_ECHO},
    {Ctrl, '7', IDM_TOGGLE_EQ},
    {Ctrl, '8', IDM_TOGGLE_COMPRESSOR},
    {Ctrl, '9', IDM_TOGGLE_STEREO_WIDTH},
    {Ctrl, '0', IDM_TOGGLE_CENTER_CANCEL},
    {Ctrl, '-', IDM_TOGGLE_CONVOLUTION},
    {Ctrl, '=', IDM_TOGGLE_3D_AUDIO},
    {Plain, 'A', IDM_DEVICE_MENU},
    {Plain, 'P', IDM_PRESET_MENU},
    {Plain, 'U', IDM_MUTE},
    {Plain, 'M', IDM_ADD_BOOKMARK},
    {Ctrl, 'M', IDM_BOOKMARKS},
    {Plain, 'R', IDM_RECORD},
    {Plain, '0', IDM_SPEAK_FILENAME},
    {Plain, '1', IDM_SPEAK_TITLE},
    {Plain, '2', IDM_SPEAK_ARTIST},
    {Plain, '3', IDM_SPEAK_ARTIST + 1},
    {Plain, '4', IDM_SPEAK_ARTIST + 2},
    {Plain, '5', IDM_SPEAK_ARTIST + 3},
    {Plain, '6', IDM_SPEAK_ARTIST + 4},
    {Plain, '7', IDM_SPEAK_ARTIST + 5},
    {Plain, '8', IDM_SPEAK_ARTIST + 6},
    {Plain, '9', IDM_SPEAK_DURATION},
    {Shift, '1', IDM_VIEW_TITLE},
    {Shift, '2', IDM_VIEW_TITLE + 1},
    {Shift, '3', IDM_VIEW_TITLE + 2},
    {Shift, '4', IDM_VIEW_TITLE + 3},
    {Shift, '5', IDM_VIEW_TITLE + 4},
    {Shift, '6', IDM_VIEW_TITLE + 5},
    {Shift, '7', IDM_VIEW_TITLE + 6},
    {Shift, '8', IDM_VIEW_TITLE + 7},
    {Shift, '9', IDM_VIEW_TITLE + 8},
    {Shift, '0', IDM_VIEW_FILENAME},
};

// Builds the placeholder submenu: a single item with id 0 showing the empty text, disabled so it
// cannot be chosen.
wxMenu* CreateRecentFilesSubmenu()
{
    auto* submenu = new wxMenu;
    submenu->Append(0, wxString::FromUTF8(RecentFilesEmptyText));
    submenu->Enable(0, false);
    return submenu;
}

// Creates a new wxMenu on each call and appends every entry according to its kind; the result is
// handed to the bar, which owns it from then on. Labels pass through FromUTF8 because the tables
// hold char text that wx has to decode as UTF-8.
wxMenu* CreateMenu(const MenuData& data)
{
    auto* menu = new wxMenu;
    for (const MenuEntry& entry : data.entries) {
        switch (entry.kind) {
        case MenuEntryKind::Item:
            menu->Append(entry.id, wxString::FromUTF8(entry.text));
            break;
        case MenuEntryKind::CheckItem:
            menu->AppendCheckItem(entry.id, wxString::FromUTF8(entry.text));
            break;
        case MenuEntryKind::Separator:
            menu->AppendSeparator();
            break;
        // The submenu item gets RecentFilesSubmenuId rather than the entry's id of 0, so it can be
        // found by id later; each call builds a fresh placeholder submenu.
        case MenuEntryKind::RecentFilesSubmenu:
            menu->Append(RecentFilesSubmenuId, wxString::FromUTF8(entry.text), CreateRecentFilesSubmenu());
            break;
        }
    }
    return menu;
}

} // namespace

// Spans over the same static arrays the builders read, valid for the life of the program.
std::span<const MenuData> MainMenus()
{
    return Menus;
}

std::span<const AcceleratorData> MainAccelerators()
{
    return Accelerators;
}

// Menus are appended in array order and each one is freshly built, so two calls give two
// independent bars.
wxMenuBar* CreateMainMenuBar()
{
    auto* bar = new wxMenuBar;
    for (const MenuData& data : Menus)
        bar->Append(CreateMenu(data), wxString::FromUTF8(data.title));
    return bar;
}

// Copies the table row by row in its own order, which is the search order the header describes;
// reserve sizes the vector once for all rows.
wxAcceleratorTable CreateMainAcceleratorTable()
{
    std::vector<wxAcceleratorEntry> entries;
    entries.reserve(std::size(Accelerators));
    for (const AcceleratorData& key : Accelerators)
        entries.emplace_back(key.flags, key.keyCode, key.command);
    // wx takes the count as an int, hence the cast; entries.data() points at the contiguous
    // copies.
    return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}
