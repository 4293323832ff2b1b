#pragma once
// Other clients of the test display: a connection that grabs keys as other programs do, and a
// window of another program that holds the focus.
// Include after gtest: Xlib's macros (None, Bool) would rename gtest's own names.
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"

#include <X11/Xlib.h>

#include <string>

// Another program's own connection to the display.
class OtherClient {
public:
    OtherClient() : display_(XOpenDisplay(nullptr)) {}
    ~OtherClient() { XCloseDisplay(display_); }

    // True when the server granted the grab; false when some client holds the combination.
    bool Grab(KeySym sym, unsigned mask)
    {
        refused_ = false;
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent* error) {
            refused_ = refused_ || error->error_code == BadAccess;
            return 0;
        });
        XGrabKey(display_, XKeysymToKeycode(display_, sym), mask, DefaultRootWindow(display_), False,
            GrabModeAsync, GrabModeAsync);
        XSync(display_, False);
        XSetErrorHandler(previous);
        if (refused_)
            return false;
        XUngrabKey(display_, XKeysymToKeycode(display_, sym), mask, DefaultRootWindow(display_));
        XSync(display_, False);
        return true;
    }

    void Hold(KeySym sym, unsigned mask)
    {
        XGrabKey(display_, XKeysymToKeycode(display_, sym), mask, DefaultRootWindow(display_), False,
            GrabModeAsync, GrabModeAsync);
        XSync(display_, False);
    }

private:
    Display* display_;
    static inline bool refused_ = false;
};

// A window of another program, which holds the keyboard focus.
class FocusedOtherWindow {
public:
    FocusedOtherWindow()
        : process_({"/usr/bin/xmessage", "-name", "otherprogram", "another program"}, folder_ / "xmessage.txt", {})
    {
        const ProcessResult found = RunProcess({"xdotool", "search", "--sync", "--classname", "otherprogram"});
        id_ = found.output.substr(0, found.output.find('\n'));
        RunOrFail({"xdotool", "windowfocus", "--sync", id_});
    }

    bool HasFocus() const { return RunProcess({"xdotool", "getwindowfocus"}).output == id_ + "\n"; }

private:
    TempFolder folder_;
    ProgramProcess process_;
    std::string id_;
};
