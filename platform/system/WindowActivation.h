#pragma once
// Top-level windows and the focus inside them. User-interface thread only.

// Makes a shown top-level window (a GtkWindow pointer, wxWindow::GetHandle) the active one, as
// the user's own action would: with the X server's current time, which desktops that keep other
// programs from taking the focus accept. A window still being mapped is activated once it is on
// the screen, where the focus can go. Null does nothing.
void ActivateWindow(void* gtkWindow);

// Whether the widget (a GtkWidget pointer), or the widget inside it that takes the focus, is its
// window's focus widget: the one that gets the keys while the window is active, also at a moment
// when a keyboard grab has taken the window's focus away.
bool IsFocusOfItsWindow(void* gtkWidget);
