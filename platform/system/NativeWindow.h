#pragma once
// The X11 window behind a toolkit widget, for libraries that draw into a window of their own
// choosing (the video player). User-interface thread only.
#include <cstdint>

// The widget (a GtkWidget pointer, wxWindow::GetHandle) is realised and given a native window of
// its own, so that what is drawn into it stays inside the widget; the X11 id of that window, or 0
// for null, a widget whose parent is not realised yet, or a display that is not X11.
std::int64_t NativeWindowId(void* gtkWidget);
