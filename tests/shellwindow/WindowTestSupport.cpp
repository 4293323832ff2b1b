/*
 * Helpers for shell window tests that drive the real wx/GTK event loop and read back what the
 * screen and screen reader would see. PumpUntil is the loop that the other pumping helpers and
 * OpenWindow build on. The popup menu helpers and ModalDismisser walk GTK's toplevel windows
 * directly, because popup menus, message boxes and file choosers are native GTK windows that wx
 * does not list. OpenWindow points the settings path into its own folder before starting a
 * MainWindow.
 */
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "core/Translation.h"
#include "platform/system/TextHelpers.h"
#include "playback/MediaOpen.h"
#include "shell/MainWindow.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sqlite3.h>

#include <wx/app.h>
#include <wx/dialog.h>

#include <algorithm>
#include <thread>

// Last: Xlib defines macros that clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The condition is checked before the deadline, so one that already holds answers true even with a
// zero timeout; false comes only when it still fails after the deadline.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Each round handles queued wx events, lets GTK do pending work and runs idle handlers,
        // then sleeps 5 ms so the loop does not spin.
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool PumpUntilOpened(std::chrono::milliseconds timeout)
{
    return PumpUntil([] { return !IsUrlOpenPending(); }, timeout);
}

void PumpFor(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    // The pump's own limit is twice the duration so the clock check always ends it first: 100 ms
    // ends at 100 ms, well inside 200 ms. The result is ignored.
    PumpUntil([end] { return std::chrono::steady_clock::now() >= end; }, duration * 2);
}

bool PopupMenuShown()
{
    bool shown = false;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node != nullptr; node = node->next) {
        GtkWidget* widget = GTK_WIDGET(node->data);
        // A GTK popup menu sits in a toplevel window whose child is the GtkMenu; only a visible
        // such window counts.
        GtkWidget* child = GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
        shown = shown || (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_visible(widget));
    }
    g_list_free(toplevels);
    return shown;
}

std::vector<std::string> ShownPopupMenuItems()
{
    std::vector<std::string> items;
    GList* toplevels = gtk_window_list_toplevels();
    // The search stops at the first shown menu that yields items; a shown menu with no children
    // leaves the list empty, so the search goes on.
    for (GList* node = toplevels; node != nullptr && items.empty(); node = node->next) {
        GtkWidget* child = GTK_IS_BIN(node->data) ? gtk_bin_get_child(GTK_BIN(node->data)) : nullptr;
        if (child == nullptr || !GTK_IS_MENU(child) || !gtk_widget_get_visible(GTK_WIDGET(node->data)))
            continue;
        GList* children = gtk_container_get_children(GTK_CONTAINER(child));
        for (GList* item = children; item != nullptr; item = item->next) {
            // Separators and items without a label give "", so positions still match the menu.
            const gchar* label = GTK_IS_SEPARATOR_MENU_ITEM(item->data) ? nullptr : gtk_menu_item_get_label(GTK_MENU_ITEM(item->data));
            items.emplace_back(label != nullptr ? label : "");
        }
        g_list_free(children);
    }
    g_list_free(toplevels);
    return items;
}

std::string ShownMenuLabel(const char* key)
{
    // An empty key skips translation. Text from the first tab on is the key hint: "&Open\tCtrl+O"
    // becomes "&Open", then "_Open". With no tab, find gives npos and the whole text stays.
    std::string label = *key == '\0' ? "" : TranslateUtf8(key);
    label = label.substr(0, label.find('\t'));
    std::replace(label.begin(), label.end(), '&', '_');
    return label;
}

ModalDismisser::ModalDismisser()
{
    // The 50 ms timer fires only while an event loop runs, such as a modal dialog's own loop or
    // PumpUntil, which is what lets it close boxes that block the caller.
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Dismiss(); });
    timer_.Start(50);
}

ModalDismisser::~ModalDismisser()
{
    // Stopping here keeps the timer from calling Dismiss through this after the object is gone.
    timer_.Stop();
}

void ModalDismisser::Dismiss()
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog != nullptr && dialog->IsModal()) {
            texts_.push_back(dialog->GetTitle().utf8_string());
            dialog->EndModal(wxID_CANCEL);
        }
    }
    // Message boxes on GTK are native dialogs that wx does not list; popup menus are GTK menus
    // in popup windows, cancelled as Escape would.
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node != nullptr; node = node->next) {
        GtkWidget* widget = GTK_WIDGET(node->data);
        GtkWidget* child = GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
        if (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_visible(widget)) {
            texts_.push_back("menu");
            gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
            continue;
        }
        // The file and folder choosers are native dialogs too.
        if (GTK_IS_FILE_CHOOSER_DIALOG(widget) && gtk_widget_get_visible(widget)) {
            // gtk_window_get_title can return null, hence the fallback. File choosers record
            // "title|" with nothing after the bar.
            texts_.push_back(std::string(gtk_window_get_title(GTK_WINDOW(widget)) ?: "") + "|");
            gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
            continue;
        }
        if (!GTK_IS_MESSAGE_DIALOG(widget) || !gtk_widget_get_visible(widget))
            continue;
        gchar* text = nullptr;
        // g_object_get hands back its own copy, released by g_free below. Message boxes record
        // "title|text".
        g_object_get(widget, "text", &text, nullptr);
        texts_.push_back(std::string(gtk_window_get_title(GTK_WINDOW(widget)) ?: "") + "|" + (text ? text : ""));
        g_free(text);
        gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
    }
    g_list_free(toplevels);
}

TextViewState ReadTextView(wxWindow* textControl)
{
    // On GTK a multi-line control's handle is a scrolled window wrapping the GtkTextView, so it is
    // unwrapped first; anything else gets an empty name and -1 for both counts.
    GtkWidget* widget = GTK_WIDGET(textControl->GetHandle());
    if (GTK_IS_SCROLLED_WINDOW(widget))
        widget = gtk_bin_get_child(GTK_BIN(widget));
    if (widget == nullptr || !GTK_IS_TEXT_VIEW(widget))
        return {};
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    const char* name = atk_object_get_name(accessible);
    return {name != nullptr ? name : "", atk_text_get_caret_offset(ATK_TEXT(accessible)),
        atk_text_get_n_selections(ATK_TEXT(accessible))};
}

OpenWindow::OpenWindow(const std::function<void()>& rightAfterStart)
{
    // The path must point into the temporary folder before Start, so the window never touches a
    // real settings file.
    SettingsPath = Utf8ToWide((folder_ / "Larkspindle.ini").string());
    auto* window = new MainWindow;
    EXPECT_TRUE(window->Start());
    if (rightAfterStart)
        rightAfterStart();
    window->Show();
    PumpUntil([window] { return window->IsShownOnScreen(); });
}

OpenWindow::~OpenWindow()
{
    if (MainWindowHandle != nullptr)
        CloseAndWait();
}

MainWindow* OpenWindow::Window() const
{
    return MainWindowHandle;
}

std::string OpenWindow::SettingsFile() const
{
    return WideToUtf8(SettingsPath);
}

void OpenWindow::CloseAndWait()
{
    if (MainWindowHandle != nullptr)
        MainWindowHandle->Close();
    // The wait ends only once MainWindowHandle reads null, within PumpUntil's default ten seconds.
    PumpUntil([] { return MainWindowHandle == nullptr; });
}

std::vector<unsigned long> ReadWindowPixels(Display* display, unsigned long window, int width, int height)
{
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    // The size_t cast keeps width*height from overflowing int. Pixels run row by row, so (x, y)
    // sits at index y*width + x.
    pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

void AddBookmarks(const std::string& database, const std::wstring& path, double seconds, int count)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // The recursive CTE yields 1 through count, and one row is inserted per number with the same
    // path, position and created value. The base row 1 is always produced, so a count below 1
    // still inserts one row.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                  "INSERT INTO bookmarks (path, position, created) SELECT ?, ?, 1700000000 FROM n",
                  -1, &statement, nullptr),
        SQLITE_OK);
    const std::string text = WideToUtf8(path);
    // Parameter 1 is the CTE's limit, 2 the path as UTF-8, 3 the position in seconds.
    // SQLITE_TRANSIENT makes SQLite copy the text.
    sqlite3_bind_int(statement, 1, count);
    sqlite3_bind_text(statement, 2, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(statement, 3, seconds);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}
