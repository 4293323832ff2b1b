#include "platform/system/ListCaret.h"

#include "platform/system/ListTreeView.h"

namespace {

// Setting the cursor selects its row only; the selection is put back as it was around it.
void KeepSelectedRow(GtkTreeModel*, GtkTreePath* path, GtkTreeIter*, gpointer rows)
{
    static_cast<GList**>(rows)[0] = g_list_prepend(static_cast<GList**>(rows)[0], gtk_tree_path_copy(path));
}

} // namespace

int ListCaretLine(void* gtkList)
{
    GtkTreeView* view = ListTreeViewWithRows(gtkList);
    if (view == nullptr)
        return -1;
    GtkTreePath* path = nullptr;
    gtk_tree_view_get_cursor(view, &path, nullptr);
    if (path == nullptr)
        return -1;
    const int line = gtk_tree_path_get_depth(path) > 0 ? gtk_tree_path_get_indices(path)[0] : -1;
    gtk_tree_path_free(path);
    return line;
}

void SetListCaretLine(void* gtkList, int line)
{
    GtkTreeView* view = ListTreeViewWithRows(gtkList);
    if (view == nullptr || line < 0)
        return;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
    GList* selected = nullptr;
    gtk_tree_selection_selected_foreach(selection, KeepSelectedRow, &selected);
    GtkTreePath* path = gtk_tree_path_new_from_indices(line, -1);
    gtk_tree_view_set_cursor(view, path, nullptr, FALSE);
    const bool caretWasSelected = g_list_find_custom(selected, path,
        [](gconstpointer a, gconstpointer b) { return gtk_tree_path_compare(static_cast<const GtkTreePath*>(a), static_cast<const GtkTreePath*>(b)); }) != nullptr;
    if (!caretWasSelected)
        gtk_tree_selection_unselect_path(selection, path);
    for (GList* node = selected; node != nullptr; node = node->next)
        gtk_tree_selection_select_path(selection, static_cast<GtkTreePath*>(node->data));
    g_list_free_full(selected, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
    gtk_tree_path_free(path);
}

void SelectOnlyListLine(void* gtkList, int line)
{
    GtkTreeView* view = ListTreeViewWithRows(gtkList);
    if (view == nullptr || line < 0)
        return;
    GtkTreePath* path = gtk_tree_path_new_from_indices(line, -1);
    gtk_tree_view_set_cursor(view, path, nullptr, FALSE);
    gtk_tree_path_free(path);
}
