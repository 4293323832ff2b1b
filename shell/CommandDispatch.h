#pragma once
// The one entry point for commands of the main window. Menus, accelerator keys, the tray and popup
// menus, global hotkeys and the program's own posted commands all arrive here as command
// identifiers; each goes to the handler of the area that owns the feature.
#include <functional>
#include <span>

enum class CommandArea { Window, Playlist, Transport, Effects, Video, Online, Help };

// The identifiers first..last (inclusive) belong to the area.
struct CommandRoute {
    int first;
    int last;
    CommandArea area;
};

// Every listed identifier, by area, in ascending order; an identifier found nowhere does nothing.
std::span<const CommandRoute> CommandRoutes();

// Runs the command on the user-interface thread. param is the command's lParam (204 carries
// whether the next item opens paused). False when the identifier is not listed.
bool DispatchCommand(int id, long param = 0);

// Told of every command after its area handler ran it; an empty function removes the observer.
// Lets a trace (or a test) see which handler took which identifier.
using CommandObserver = std::function<void(int id, CommandArea area)>;
void SetCommandObserver(CommandObserver observer);

// The area handlers; each answers whether it knows the identifier.
bool HandleWindowCommand(int id, long param);
bool HandlePlaylistCommand(int id, long param);
bool HandleTransportCommand(int id, long param);
bool HandleEffectsCommand(int id, long param);
bool HandleVideoCommand(int id, long param);
bool HandleOnlineCommand(int id, long param);
bool HandleHelpCommand(int id, long param);
