/*
 * Brings GTK top-level windows to the front and tells whether a widget holds its window's focus.
 * ActivateWindow presents a mapped window at once; otherwise it hooks a one-shot map-event handler
 * that presents the window when it appears.
 */
#include "platform/system/WindowActivation.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace {

void Present(GtkWidget* window)
{
    GdkWindow* own = gtk_widget_get_window(window);
    // Off X11, or before the window is realized, GDK_CURRENT_TIME is used in place of the server's
    // timestamp.
    const guint32 now = own != nullptr && GDK_IS_X11_WINDOW(own) ? gdk_x11_get_server_time(own) : GDK_CURRENT_TIME;
    gtk_window_present_with_time(GTK_WINDOW(window), now);
}

gboolean PresentOnceMapped(GtkWidget* window, GdkEvent*, gpointer)
{
    // Disconnecting first makes the handler run only once; returning FALSE lets the event reach
    // other handlers.
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(PresentOnceMapped), nullptr);
    Present(window);
    return FALSE;
}

} // namespace

void ActivateWindow(void* gtkWindow)
{
    if (gtkWindow == nullptr || !GTK_IS_WINDOW(gtkWindow))
        return;
    GtkWidget* window = GTK_WIDGET(gtkWindow);
    if (gtk_widget_get_mapped(window)) {
        Present(window);
        return;
    }
    // Repeated calls made before the window is mapped connect only one handler.
    if (g_signal_handler_find(window, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, reinterpret_cast<gpointer>(PresentOnceMapped), nullptr) == 0)
        g_signal_connect(window, "map-event", G_CALLBACK(PresentOnceMapped), nullptr);
}

bool IsFocusOfItsWindow(void* gtkWidget)
{
    if (gtkWidget == nullptr || !GTK_IS_WIDGET(gtkWidget))
        return false;
    GtkWidget* widget = GTK_WIDGET(gtkWidget);
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GtkWidget* focus = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
    return focus != nullptr && (focus == widget || gtk_widget_is_ancestor(focus, widget));
}
