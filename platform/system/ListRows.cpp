/*
 * Finds a list's GtkTreeView, given directly or inside a scrolled window, and works on its
 * columns, row store and selection. SwapInEmptyRows, DropLastRows and ReleaseRows form one path.
 * The old store is detached, emptied from the end in batches, and then released with the reference
 * the caller was given.
 */
#include "platform/system/ListRows.h"

#include "platform/system/ListTreeView.h"

GtkTreeView* ListTreeView(void* gtkList)
{
    if (gtkList == nullptr || !GTK_IS_WIDGET(gtkList))
        return nullptr;
    GtkWidget* widget = GTK_WIDGET(gtkList);
    // A scrolled window whose child is not a tree view gives null.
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
        // A width of zero or less becomes 1 pixel.
        gtk_tree_view_column_set_fixed_width(column, columnWidth > 0 ? columnWidth : 1);
        gtk_tree_view_column_set_expand(column, TRUE);
    }
    gtk_tree_view_set_fixed_height_mode(view, TRUE);
}

void* SwapInEmptyRows(void* gtkList)
{
    GtkTreeView* view = ListTreeViewWithRows(gtkList);
    if (view == nullptr)
        return nullptr;
    // The view holds the old store's only reference, which becomes the caller's.
    GtkTreeModel* old = GTK_TREE_MODEL(g_object_ref(gtk_tree_view_get_model(view)));
    // The fresh store copies the column types only, in the same order, so the view's columns still
    // find their data.
    std::vector<GType> columns(static_cast<std::size_t>(gtk_tree_model_get_n_columns(old)));
    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i] = gtk_tree_model_get_column_type(old, static_cast<int>(i));
    GtkListStore* fresh = gtk_list_store_newv(static_cast<int>(columns.size()), columns.data());
    gtk_tree_view_set_model(view, GTK_TREE_MODEL(fresh));
    // After this the view holds the only reference to the fresh store.
    g_object_unref(fresh);
    return old;
}

void* RowStoreOfView(void* gtkList)
{
    GtkTreeView* view = ListTreeView(gtkList);
    return view != nullptr ? gtk_tree_view_get_model(view) : nullptr;
}

bool DropLastRows(void* rowStore, std::size_t count)
{
    GtkTreeModel* rows = GTK_TREE_MODEL(rowStore);
    int left = gtk_tree_model_iter_n_children(rows, nullptr);
    // Works backward from the last row. Example: with 5 rows and a count of 3, 2 rows are left and
    // the result is false; a second call with 3 removes those 2 and returns true.
    for (; count > 0 && left > 0; --count) {
        GtkTreeIter last;
        if (!gtk_tree_model_iter_nth_child(rows, &last, nullptr, --left))
            break;
        gtk_list_store_remove(GTK_LIST_STORE(rowStore), &last);
    }
    // A store that is already empty gives true, even with a count of 0.
    return left == 0;
}

void ReleaseRows(void* rowStore)
{
    if (rowStore != nullptr)
        g_object_unref(rowStore);
}

void SelectEveryRow(void* gtkList)
{
    if (GtkTreeView* view = ListTreeViewWithRows(gtkList))
        gtk_tree_selection_select_all(gtk_tree_view_get_selection(view));
}

std::vector<int> SelectedRows(void* gtkList)
{
    std::vector<int> rows;
    if (GtkTreeView* view = ListTreeViewWithRows(gtkList)) {
        gtk_tree_selection_selected_foreach(gtk_tree_view_get_selection(view),
            [](GtkTreeModel*, GtkTreePath* path, GtkTreeIter*, gpointer found) {
                // The line is the top-level index; selected_foreach visits the rows in order.
                static_cast<std::vector<int>*>(found)->push_back(gtk_tree_path_get_indices(path)[0]);
            },
            &rows);
    }
    return rows;
}
