#pragma once
// The Podcasts dialog: subscriptions and their episodes, the directory search, OPML files and
// episode downloads.
#include <functional>
#include <string>

class wxWindow;

// Shows a long text (a failed feed's report) read-only, under its caption.
using ShowTextFunction = std::function<void(wxWindow* owner, const std::wstring& caption, const std::wstring& text)>;

// Modal, owned by the main window; the text viewer is the window's own.
void ShowPodcastsDialog(wxWindow* owner, const ShowTextFunction& showText);
