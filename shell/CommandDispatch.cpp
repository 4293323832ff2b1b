/*
 * Sends each command identifier to one area handler by searching a table of inclusive identifier
 * ranges. The first range that holds the identifier picks the area, HandlerOf turns that area into
 * a handler function, and the handler decides whether it knows the identifier. Only after a
 * handler accepts the identifier is the observer told. The observer lives in a function-local
 * static, so it exists before the first dispatch or SetCommandObserver call, whatever order
 * globals are set up in.
 */
#include "shell/CommandDispatch.h"

#include "resources/CommandIds.h"

#include <algorithm>
#include <utility>

namespace {

using Area = CommandArea;

// Each entry covers first..last inclusive, and a single identifier repeats itself as both ends.
// Because the search stops at the first hit, ranges must not overlap. A wide range such as
// IDM_EXIT..IDM_OPTIONS hands every identifier between those two values to the Window handler,
// which may then decline some of them.
constexpr CommandRoute Routes[] = {
    {IDM_OPEN, IDM_OPEN, Area::Playlist},
    {IDM_EXIT, IDM_OPTIONS, Area::Window},
    {IDM_OPEN_URL, IDM_OPEN_URL, Area::Playlist},
    {IDM_YOUTUBE, IDM_YOUTUBE, Area::Online},
    {IDM_HIDE_TO_TRAY, IDM_HIDE_TO_TRAY, Area::Window},
    {IDM_RADIO, IDM_SCHEDULE, Area::Online},
    {IDM_LOADED_PLUGINS, IDM_LOADED_PLUGINS, Area::Help},
    {IDM_ADD_FOLDER, IDM_PLAYLIST, Area::Playlist},
    {IDM_CHECK_UPDATES, IDM_CHECK_UPDATES, Area::Help},
    {IDM_ADD_FAVORITE, IDM_ADD_FAVORITE, Area::Online},
    {IDM_README, IDM_README, Area::Help},
    {IDM_PLAY_PAUSE, IDM_PAUSE, Area::Transport},
    {IDM_SPEAK_TITLE_HOTKEY, IDM_SPEAK_TITLE_HOTKEY, Area::Playlist},
    {IDM_SHUFFLE, IDM_SEEK_UNIT_NEXT, Area::Transport},
    {IDM_EFFECT_PREV, IDM_EFFECT_MAX, Area::Effects},
    {IDM_DEVICE_MENU, IDM_DEVICE_MENU, Area::Transport},
    {IDM_PRESET_MENU, IDM_PRESET_MENU, Area::Effects},
    {IDM_TOGGLE_VOLUME, IDM_TOGGLE_CENTER_CANCEL, Area::Effects},
    {IDM_SPEAK_SEEK_UNIT, IDM_SPEAK_SEEK_UNIT, Area::Transport},
    {IDM_TOGGLE_3D_AUDIO, IDM_TOGGLE_CONVOLUTION, Area::Effects},
    {IDM_SPEAK_FILENAME, IDM_VIEW_FILENAME, Area::Playlist},
    {IDM_TRAY_RESTORE, IDM_TOGGLE_WINDOW, Area::Window},
    {IDM_ADD_BOOKMARK, IDM_BOOKMARKS, Area::Playlist},
    {IDM_RECORD, IDM_RECORD, Area::Transport},
    {IDM_PODCASTS, IDM_PODCASTS, Area::Online},
    {IDM_SONG_HISTORY, IDM_SONG_HISTORY, Area::Window},
    {IDM_VIDEO_FULLSCREEN, IDM_VIDEO_SUBTITLES_OFF, Area::Video},
    {IDM_VIDEO_CYCLE_AUDIO, IDM_VIDEO_CYCLE_AUDIO, Area::Video},
    {IDM_VIDEO_CYCLE_ASPECT, IDM_VIDEO_CYCLE_ASPECT, Area::Video},
    {IDM_VIDEO_SCREENSHOT, IDM_VIDEO_SCREENSHOT, Area::Video},
    {IDM_DEVICE_FIRST, IDM_DEVICE_LAST, Area::Transport},
    {IDM_RECENT_FIRST, IDM_RECENT_LAST, Area::Playlist},
    {IDM_PRESET_LOAD_FIRST, IDM_PRESET_SAVE, Area::Effects},
};

using AreaHandler = bool (*)(int, long);

// The nullptr return is reached only for a value outside the seven listed areas.
AreaHandler HandlerOf(CommandArea area)
{
    switch (area) {
    case Area::Window: return HandleWindowCommand;
    case Area::Playlist: return HandlePlaylistCommand;
    case Area::Transport: return HandleTransportCommand;
    case Area::Effects: return HandleEffectsCommand;
    case Area::Video: return HandleVideoCommand;
    case Area::Online: return HandleOnlineCommand;
    case Area::Help: return HandleHelpCommand;
    }
    return nullptr;
}

// Function-local static, made on first use and shared by DispatchCommand and SetCommandObserver.
CommandObserver& Observer()
{
    static CommandObserver observer;
    return observer;
}

} // namespace

std::span<const CommandRoute> CommandRoutes()
{
    return Routes;
}

bool DispatchCommand(int id, long param)
{
    const auto route = std::find_if(std::begin(Routes), std::end(Routes),
        [id](const CommandRoute& r) { return id >= r.first && id <= r.last; });
    if (route == std::end(Routes))
        return false;
    // A declined identifier makes the whole dispatch return false, and the observer hears nothing
    // of it.
    if (!HandlerOf(route->area)(id, param))
        return false;
    // An empty std::function tests false, so with no observer set, or after an empty one is set,
    // this call is skipped.
    if (Observer())
        Observer()(id, route->area);
    return true;
}

void SetCommandObserver(CommandObserver observer)
{
    Observer() = std::move(observer);
}
