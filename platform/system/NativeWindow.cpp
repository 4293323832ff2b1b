/*
 * Finds the X11 id of the native window a toolkit widget draws into, making that window native
 * first.
 */
#include "platform/system/NativeWindow.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

std::int64_t NativeWindowId(void* gtkWidget)
{
    if (gtkWidget == nullptr || !GTK_IS_WIDGET(gtkWidget))
        return 0;
    GtkWidget* widget = GTK_WIDGET(gtkWidget);
    // Realising the widget gives it its GdkWindow; before that the window lookup below returns
    // null.
    gtk_widget_realize(widget);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window == nullptr || !GDK_IS_X11_WINDOW(window) || !gdk_window_ensure_native(window))
        return 0;
    return static_cast<std::int64_t>(gdk_x11_window_get_xid(window));
}
