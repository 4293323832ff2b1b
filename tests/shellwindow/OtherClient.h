#pragma once
// A second client of the test display, which grabs keys as other programs do.
// Include after gtest: Xlib's macros (None, Bool) would rename gtest's own names.
#include <X11/Xlib.h>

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
