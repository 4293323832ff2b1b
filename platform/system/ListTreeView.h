#pragma once
// The tree view of a list box's GtkWidget (its scrolled window or the tree view itself), or null;
// the second also null while the view has no row store. Shared by the list helpers of this
// folder.
#include <gtk/gtk.h>

GtkTreeView* ListTreeView(void* gtkList);
GtkTreeView* ListTreeViewWithRows(void* gtkList);
