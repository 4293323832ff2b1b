#pragma once
// What keeps a long list box quick on GTK, where a list is a tree view over a row store: the view
// otherwise measures every row to size its scroll bar, and follows each row added or removed one
// by one (removing the caret's row moves the caret and the selection to the next row every
// time). The widget argument is the list's GtkWidget (its scrolled window or its tree view);
// null does nothing. User-interface thread only.
#include <functional>

// Every row gets the height of the first, and the text column this width in pixels, so that
// adding rows measures none of them.
void KeepRowsOneHeight(void* gtkList, int columnWidth);

// Takes the list's row store from its view, which then shows no rows, no caret and no selection
// until the store is given back; rows changed meanwhile cost the view nothing. Null when the view
// has no store.
void* TakeRowsFromView(void* gtkList);
// Gives the store back; the view takes in every row at once.
void GiveRowsToView(void* gtkList, void* store);

// Runs emptyStore, which must remove every row of the list's store, while the store is taken from
// the view.
void EmptyRowsApartFromView(void* gtkList, const std::function<void()>& emptyStore);

// Selects every row in one step.
void SelectEveryRow(void* gtkList);
