#include "platform/system/NativeMenu.h"

#include <gtk/gtk.h>

#include <vector>

namespace {

// The menu shell a shown menu belongs to: the menu bar for a menu opened from it, the outermost
// popup for a submenu, else the menu itself.
GtkMenuShell* OutermostShell(GtkMenu* menu)
{
    GtkMenuShell* shell = GTK_MENU_SHELL(menu);
    for (;;) {
        GtkWidget* item = GTK_IS_MENU(shell) ? gtk_menu_get_attach_widget(GTK_MENU(shell)) : nullptr;
        GtkWidget* parent = item != nullptr && GTK_IS_MENU_ITEM(item) ? gtk_widget_get_parent(item) : nullptr;
        if (parent == nullptr || !GTK_IS_MENU_SHELL(parent))
            return shell;
        shell = GTK_MENU_SHELL(parent);
    }
}

// Each menu lives in a popup window of its own among the toplevels.
std::vector<GtkMenu*> ShownMenus()
{
    std::vector<GtkMenu*> menus;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node != nullptr; node = node->next) {
        GtkWidget* child = GTK_IS_BIN(node->data) ? gtk_bin_get_child(GTK_BIN(node->data)) : nullptr;
        if (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_visible(GTK_WIDGET(node->data)))
            menus.push_back(GTK_MENU(child));
    }
    g_list_free(toplevels);
    return menus;
}

} // namespace

bool CloseShownMenus()
{
    const std::vector<GtkMenu*> menus = ShownMenus();
    for (GtkMenu* menu : menus)
        gtk_menu_shell_cancel(OutermostShell(menu));
    return !menus.empty();
}
