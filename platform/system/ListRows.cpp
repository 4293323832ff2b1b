#include "platform/system/ListRows.h"

#include "platform/system/ListTreeView.h"

GtkTreeView* ListTreeView(void* gtkList)
{
    if (gtkList == nullptr || !GTK_IS_WIDGET(gtkList))
        return nullptr;
    GtkWidget* widget = GTK_WIDGET(gtkList);
    if (GTK_IS_SCROLLED_WINDOW(widget))
        widget = gtk_bin_get_child(GTK_BIN(widget));
    return widget != nullptr && GTK_IS_TREE_VIEW(widget) ? GTK_TREE_VIEW(widget) : nullptr;
}

GtkTreeView* ListTreeViewWithRows(void* gtkList)
{
    GtkTreeView* view = ListTreeView(gtkList);
    return view != nullptr && gtk_tree_view_get_model(view) != nullptr ? view : nullptr;
}

void KeepRowsOneHeight(void* gtkList, int columnWidth)
{
    GtkTreeView* view = ListTreeView(gtkList);
    if (view == nullptr)
        return;
    // The fixed-height mode needs every column of a fixed width.
    for (int i = 0; GtkTreeViewColumn* column = gtk_tree_view_get_column(view, i); ++i) {
        gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
        gtk_tree_view_column_set_fixed_width(column, columnWidth > 0 ? columnWidth : 1);
        gtk_tree_view_column_set_expand(column, TRUE);
    }
    gtk_tree_view_set_fixed_height_mode(view, TRUE);
}

void* TakeRowsFromView(void* gtkList)
{
    GtkTreeView* view = ListTreeViewWithRows(gtkList);
    if (view == nullptr)
        return nullptr;
    // The view holds the store's only reference.
    GtkTreeModel* store = GTK_TREE_MODEL(g_object_ref(gtk_tree_view_get_model(view)));
    gtk_tree_view_set_model(view, nullptr);
    return store;
}

void GiveRowsToView(void* gtkList, void* store)
{
    if (store == nullptr)
        return;
    if (GtkTreeView* view = ListTreeView(gtkList))
        gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
    g_object_unref(store);
}

void EmptyRowsApartFromView(void* gtkList, const std::function<void()>& emptyStore)
{
    void* store = TakeRowsFromView(gtkList);
    emptyStore();
    GiveRowsToView(gtkList, store);
}

void SelectEveryRow(void* gtkList)
{
    if (GtkTreeView* view = ListTreeViewWithRows(gtkList))
        gtk_tree_selection_select_all(gtk_tree_view_get_selection(view));
}
