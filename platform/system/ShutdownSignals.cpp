/*
 * Routes end-of-session signals through GLib's main loop to one stored function, installed once
 * and replaceable.
 */
#include "platform/system/ShutdownSignals.h"

#include <glib-unix.h>

#include <csignal>

namespace {

std::function<void()>& ShutdownRequested()
{
    static std::function<void()> onSignal;
    return onSignal;
}

gboolean OnShutdownSignal(gpointer)
{
    if (ShutdownRequested())
        ShutdownRequested()();
    // Keeping the source lets a later signal call the function again.
    return G_SOURCE_CONTINUE;
}

} // namespace

void RouteShutdownSignals(std::function<void()> onSignal)
{
    static bool installed = false;
    ShutdownRequested() = std::move(onSignal);
    if (installed)
        return;
    installed = true;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        g_unix_signal_add(signal, OnShutdownSignal, nullptr);
}
