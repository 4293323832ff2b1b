/*
 * Adjusts GTK menus for keyboard and screen-reader use. GiveOpenMenusTheirKeys finds the first
 * menu bar under a widget and hooks its generic "event" signal. NamePopupMenu sets a menu's
 * accessible name and, through a "map" handler, selects an item once the menu is shown.
 * ShowKeyHint writes a key into an item's accelerator label.
 */
#include "platform/system/MenuAccess.h"

#include <gtk/gtk.h>

namespace {

bool CarriesCommandModifier(const GdkEventKey& key)
{
    // Meta counts as well as the three modifiers the header names; any of them leaves the key to
    // the usual handlers.
    return (key.state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK)) != 0;
}

// A submenu without a selected item passes its keys to the bar, where wx's handler, connected
// before the toolkit's own, would take them; this runs before both.
gboolean OnMenuBarEvent(GtkWidget* bar, GdkEvent* event, gpointer)
{
    if (event->type != GDK_KEY_PRESS && event->type != GDK_KEY_RELEASE)
        return FALSE;
    // No selected item means no menu of the bar is open, so the key takes its normal path.
    if (gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(bar)) == nullptr || CarriesCommandModifier(event->key))
        return FALSE;
    GtkWidgetClass* own = GTK_WIDGET_GET_CLASS(bar);
    // The bar's class handler is called directly. Returning TRUE then stops the emission, so no
    // key handler connected to the bar sees the key.
    auto* handler = event->type == GDK_KEY_PRESS ? own->key_press_event : own->key_release_event;
    if (handler != nullptr)
        handler(bar, &event->key);
    return TRUE;
}

GtkWidget* MenuBarIn(GtkWidget* widget)
{
    // Searches depth-first, and the first menu bar found wins.
    if (GTK_IS_MENU_BAR(widget))
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* node = children; node != nullptr && found == nullptr; node = node->next)
            found = MenuBarIn(GTK_WIDGET(node->data));
        g_list_free(children);
    }
    return found;
}

void SelectItemOnMap(GtkWidget* menu, gpointer position)
{
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    // The position counts every child, separators included; a position past the end selects
    // nothing.
    GList* item = g_list_nth(items, GPOINTER_TO_UINT(position));
    if (item != nullptr)
        gtk_menu_shell_select_item(GTK_MENU_SHELL(menu), GTK_WIDGET(item->data));
    g_list_free(items);
}

} // namespace

void GiveOpenMenusTheirKeys(void* gtkMenuBar)
{
    if (gtkMenuBar == nullptr || !GTK_IS_WIDGET(gtkMenuBar))
        return;
    if (GtkWidget* bar = MenuBarIn(GTK_WIDGET(gtkMenuBar)))
        g_signal_connect(bar, "event", G_CALLBACK(OnMenuBarEvent), nullptr);
}

void NamePopupMenu(void* gtkMenu, const std::string& name, int selectedItem)
{
    if (gtkMenu == nullptr || !GTK_IS_MENU(gtkMenu))
        return;
    atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(gtkMenu)), name.c_str());
    if (selectedItem >= 0)
        g_signal_connect(gtkMenu, "map", G_CALLBACK(SelectItemOnMap), GUINT_TO_POINTER(static_cast<unsigned>(selectedItem)));
}

void ShowKeyHint(void* gtkMenuItem, const char* keyName)
{
    if (gtkMenuItem == nullptr || !GTK_IS_MENU_ITEM(gtkMenuItem) || keyName == nullptr)
        return;
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(gtkMenuItem));
    const guint key = gdk_keyval_from_name(keyName);
    // An unknown key name gives GDK_KEY_VoidSymbol, and the label is then left as it was.
    if (label != nullptr && GTK_IS_ACCEL_LABEL(label) && key != GDK_KEY_VoidSymbol)
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, static_cast<GdkModifierType>(0));
}
