#pragma once
// Helpers for tests that open the real main window on the test display.
#include "tests/support/TempFolder.h"

#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _XDisplay Display; // Xlib's

// What the X server shows of a window (the root window for the screen), as 0xRRGGBB pixels row by
// row; empty when it cannot be read.
std::vector<unsigned long> ReadWindowPixels(Display* display, unsigned long window, int width, int height);

class MainWindow;
class wxWindow;

// What the screen reader reads of a multi-line text control, as its ATK object tells AT-SPI: the
// text view's name, where the caret is and how many selections it holds.
struct TextViewState {
    std::string name;
    int caret = -1;
    int selections = -1;
};
TextViewState ReadTextView(wxWindow* textControl);

// Adds count bookmarks of the path at the position to the library file, in one statement on a
// connection of the test's own (a long list through the program's own operation takes too long);
// each is newer than those made before it.
void AddBookmarks(const std::string& database, const std::wstring& path, double seconds, int count);

// Runs the event loop until the condition holds or the time is up; answers the condition.
bool PumpUntil(const std::function<bool()>& condition,
    std::chrono::milliseconds timeout = std::chrono::seconds(10));
void PumpFor(std::chrono::milliseconds duration);
// Runs the event loop until no file or stream is opening: an open ends on the window's thread,
// after the call that began it has returned. False when one still opens after the time.
bool PumpUntilOpened(std::chrono::milliseconds timeout = std::chrono::seconds(20));

// A popup menu (GTK's own window for it) is shown.
bool PopupMenuShown();

// The labels of the shown popup menu's items in order, as GTK shows them ("_Restore": "_" marks
// the mnemonic), "" for a separator; empty while no popup menu is shown.
std::vector<std::string> ShownPopupMenuItems();
// A menu text (a translation key) as GTK shows it in the current language: without its key hint,
// "_" in place of the mnemonic's "&"; "" for the empty key of a separator.
std::string ShownMenuLabel(const char* key);

// While it lives, every modal dialog that opens (wx or GTK's own message dialogs) is closed
// again, and its texts are kept, so commands that show a box can run unattended.
class ModalDismisser {
public:
    ModalDismisser();
    ~ModalDismisser();
    const std::vector<std::string>& Texts() const { return texts_; }

private:
    void Dismiss();
    wxTimer timer_;
    std::vector<std::string> texts_;
};

// A started main window whose settings file lies in a private folder. rightAfterStart runs as
// soon as the window has started, before it is shown and waited for.
class OpenWindow {
public:
    explicit OpenWindow(const std::function<void()>& rightAfterStart = {});
    ~OpenWindow();
    MainWindow* Window() const;
    std::string SettingsFile() const;
    // Closes through the close event and waits until the frame is gone.
    void CloseAndWait();

private:
    TempFolder folder_;
};
