/*
 * Reads and moves the tree view's cursor, which serves as the list's caret. SetListCaretLine saves
 * the selection before it sets the cursor and restores it afterwards. WatchListenerMoves connects
 * to the view's key-binding and button-press signals, each with its own MoveWatch that GLib frees
 * on disconnect. ForgetListenerMoves removes those handlers by their function.
 */
#include "platform/system/ListCaret.h"

#include "platform/system/ListTreeView.h"

#include <initializer_list>

namespace {

// Setting the cursor selects its row only; the selection is put back as it was around it.
void KeepSelectedRow(GtkTreeModel*, GtkTreePath* path, GtkTreeIter*, gpointer rows)
{
    // Each copy is prepended, so the list ends up reversed; every path is selected again
    // afterwards, so the order does not matter.
    static_cast<GList**>(rows)[0] = g_list_prepend(static_cast<GList**>(rows)[0], gtk_tree_path_copy(path));
}

struct MoveWatch {
    void (*moved)(void*);
    void* data;
};

// "move-cursor" is the key binding's signal: the program's own moves never raise it.
void OnMoveKey(GtkTreeView*, GtkMovementStep, int, gpointer watch)
{
    const auto* w = static_cast<const MoveWatch*>(watch);
    w->moved(w->data);
}

gboolean OnPress(GtkWidget*, GdkEventButton*, gpointer watch)
{
    const auto* w = static_cast<const MoveWatch*>(watch);
    w->moved(w->data);
    // FALSE lets the view handle the press, so the caret moves after moved has run.
    return FALSE;
}

void FreeWatch(gpointer watch, GClosure*)
{
    delete static_cast<MoveWatch*>(watch);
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
    // The line is the top-level index; a path of depth 0 gives -1.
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
    // g_list_find_custom treats 0 as a match, which is what gtk_tree_path_compare returns for
    // equal paths.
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

void WatchListenerMoves(void* gtkList, void (*moved)(void* data), void* data)
{
    GtkTreeView* view = ListTreeView(gtkList);
    if (view == nullptr)
        return;
    const auto flags = GConnectFlags {};
    // Each connection owns its MoveWatch, which FreeWatch deletes when that handler is
    // disconnected or the view is destroyed.
    g_signal_connect_data(view, "move-cursor", G_CALLBACK(OnMoveKey), new MoveWatch{moved, data}, FreeWatch, flags);
    g_signal_connect_data(view, "button-press-event", G_CALLBACK(OnPress), new MoveWatch{moved, data}, FreeWatch, flags);
}

void ForgetListenerMoves(void* gtkList)
{
    GtkTreeView* view = ListTreeView(gtkList);
    if (view == nullptr)
        return;
    // Matches on the function only, so handlers from every earlier WatchListenerMoves on the view
    // go, and their watches are freed.
    for (const auto handler : {reinterpret_cast<gpointer>(OnMoveKey), reinterpret_cast<gpointer>(OnPress)})
        g_signal_handlers_disconnect_matched(view, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, handler, nullptr);
}
