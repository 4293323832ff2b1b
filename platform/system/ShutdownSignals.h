#pragma once
// The signals that ask a desktop program to end (SIGTERM at logout, SIGINT from Ctrl+C in a
// terminal, SIGHUP when the terminal goes) become one call on the user-interface thread, through
// the toolkit's main loop, so the program ends through its normal shut-down. Nothing but GLib's
// own wake-up runs in the signal handler.
#include <functional>

// Installs the handlers (once; a later call replaces the function). Call after the toolkit
// started, on the user-interface thread.
void RouteShutdownSignals(std::function<void()> onSignal);
