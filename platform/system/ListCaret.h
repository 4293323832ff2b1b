#pragma once
// The caret line of a multiple-selection list, apart from its selection. The toolkit's list box
// keeps one (the line the arrow keys move from) but does not expose it; on GTK it is the tree
// view's cursor. The widget argument is the list's GtkWidget (its scrolled window or its tree
// view). User-interface thread only.

// The caret's line, or -1 when there is none.
int ListCaretLine(void* gtkList);
// Puts the caret on the line without changing which lines are selected.
void SetListCaretLine(void* gtkList, int line);
// Puts the caret on the line and makes it the only one selected, in one change of the selection
// (a list of several selections is read whole after each change).
void SelectOnlyListLine(void* gtkList, int line);

// Calls moved(data) each time the listener moves the caret, by a key or a click, just before the
// list moves it; never for a move the program makes. Until ForgetListenerMoves.
void WatchListenerMoves(void* gtkList, void (*moved)(void* data), void* data);
void ForgetListenerMoves(void* gtkList);
