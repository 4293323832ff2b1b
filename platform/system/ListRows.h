#pragma once
// What keeps a long list box quick on GTK, where a list is a tree view over a row store: the view
// otherwise measures every row to size its scroll bar, and follows each row removed one by one
// (removing the caret's row moves the caret and the selection to the next row every time). The
// widget argument is the list's GtkWidget (its scrolled window or its tree view); null does
// nothing. User-interface thread only.
#include <cstddef>
#include <vector>

// Every row gets the height of the first, and the text column this width in pixels, so that
// adding rows measures none of them.
void KeepRowsOneHeight(void* gtkList, int columnWidth);

// Gives the view a new, empty row store with the columns of the one it shows, and returns that
// old one, whose rows the view lets go of at once, at a fraction of a microsecond a row. The
// caller empties it with DropLastRows or frees it with ReleaseRows. Null, and nothing changed,
// when the view has no store.
void* SwapInEmptyRows(void* gtkList);
// The row store the view shows, null when none.
void* RowStoreOfView(void* gtkList);
// Removes up to count rows from the end of a row store the view no longer shows; true once it
// has none.
bool DropLastRows(void* rowStore, std::size_t count);
// Frees a row store the view no longer shows, with the rows it still has.
void ReleaseRows(void* rowStore);

// Selects every row in one step.
void SelectEveryRow(void* gtkList);

// The selected rows in order, read in one pass over the view's record of its rows.
std::vector<int> SelectedRows(void* gtkList);
