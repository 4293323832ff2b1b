/*
 * Defines ShowBookmarks, which takes the bookmarks dialog's owner window.
 */
#include "playback/BookmarksDialog.h"

void ShowBookmarks(wxWindow*) {}
