#include "DialogScript.h"

#include "core/Translation.h"
#include "platform/system/TextHelpers.h"
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <unistd.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// GTK can still call a window active after the X server has moved the keyboard focus elsewhere
// (a closing window's focus reverting), and keys follow the X server.
bool HoldsXFocus(GtkWindow* window)
{
    GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window));
    if (own == nullptr || !GDK_IS_X11_WINDOW(own))
        return true;
    Display* display = GDK_WINDOW_XDISPLAY(own);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    const Window target = GDK_WINDOW_XID(own);
    for (Window at = focus; at != None && at != PointerRoot;) {
        if (at == target)
            return true;
        Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, at, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree(children);
        at = parent == root ? None : parent;
    }
    return false;
}

} // namespace

bool Activated(GtkWindow* window)
{
    if (gtk_window_is_active(window) && HoldsXFocus(window))
        return true;
    gtk_window_present(window);
    return false;
}

GtkWidget* ActiveChooserField()
{
    GtkWidget* field = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node != nullptr; node = node->next) {
        GtkWidget* widget = GTK_WIDGET(node->data);
        if (GTK_IS_FILE_CHOOSER_DIALOG(widget) && gtk_widget_get_visible(widget) && Activated(GTK_WINDOW(widget)))
            field = gtk_window_get_focus(GTK_WINDOW(widget));
    }
    g_list_free(toplevels);
    return field;
}

std::string ChooserFieldText()
{
    GtkWidget* field = ActiveChooserField();
    return field != nullptr && GTK_IS_ENTRY(field) ? gtk_entry_get_text(GTK_ENTRY(field)) : "";
}

std::function<bool()> HoldsOrRetype(std::function<std::string()> field, const std::string& text)
{
    auto ticks = std::make_shared<int>(0);
    return [field, text, ticks] {
        if (field() == text)
            return true;
        if (++*ticks % 40 == 0) {
            RunProcess({"/usr/bin/xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"});
            RunProcess({"/usr/bin/xdotool", "type", "--clearmodifiers", text});
        }
        return false;
    };
}

std::string MnemonicKey(const char* label)
{
    const std::wstring text = Translate(label);
    const size_t at = text.find(L'&');
    if (at == std::wstring::npos || at + 1 >= text.size())
        return "";
    return "alt+" + WideToUtf8(std::wstring(1, static_cast<wchar_t>(std::towlower(text[at + 1]))));
}

namespace {

constexpr int TickMs = 20;
constexpr auto StepDeadline = std::chrono::seconds(30);
// Ticks in a row with nothing left to handle before a key counts as acted on.
constexpr int QuietTicks = 3;

// Once xdotool has ended the keys are at the X server; a round trip brings what they caused into
// this client's queue, and the dialog has acted on them when neither that queue, GDK's nor wx's
// pending events hold anything.
bool NothingLeftToHandle()
{
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XSync(display, False);
    return XPending(display) == 0 && !gdk_events_pending() && !wxTheApp->HasPendingEvents();
}

// Counts this tick towards the quiet ones in a row; true once there were enough.
bool SettledAfter(int& quietTicks)
{
    quietTicks = NothingLeftToHandle() ? quietTicks + 1 : 0;
    return quietTicks >= QuietTicks;
}

wxDialog* ActiveDialog(const std::string& caption, bool modal)
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog != nullptr && dialog->IsModal() == modal && dialog->IsShownOnScreen() && dialog->GetTitle().utf8_string() == caption &&
            Activated(GTK_WINDOW(dialog->GetHandle())) && wxWindow::FindFocus() != nullptr)
            return dialog;
    }
    return nullptr;
}

GtkWidget* ActiveMessageBox()
{
    GtkWidget* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node != nullptr; node = node->next) {
        GtkWidget* widget = GTK_WIDGET(node->data);
        if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_visible(widget) && Activated(GTK_WINDOW(widget)))
            found = widget;
    }
    g_list_free(toplevels);
    return found;
}

std::string MessageBoxText(GtkWidget* box)
{
    gchar* text = nullptr;
    g_object_get(box, "text", &text, nullptr);
    std::string caption = gtk_window_get_title(GTK_WINDOW(box)) ?: "";
    caption += "|" + std::string(text != nullptr ? text : "");
    g_free(text);
    return caption;
}

// Only the innermost modal loop can end at once: ending an outer dialog while an inner one runs
// quits the inner loop in its place and leaves the outer one open, so the next dialog out ends
// once the inner loop has returned.
void CloseEverything()
{
    wxDialog* innermost = nullptr;
    int modal = 0;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog != nullptr && dialog->IsModal()) {
            innermost = dialog;
            ++modal;
        }
    }
    if (innermost != nullptr)
        innermost->EndModal(wxID_CANCEL);
    if (modal > 1)
        wxTheApp->CallAfter([] { CloseEverything(); });
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node != nullptr; node = node->next) {
        if (GTK_IS_DIALOG(node->data) && gtk_widget_get_visible(GTK_WIDGET(node->data)))
            gtk_dialog_response(GTK_DIALOG(node->data), GTK_RESPONSE_CANCEL);
    }
    g_list_free(toplevels);
}

// The lines of accessible_tree.py below the window with this caption, and that window's role.
std::vector<DialogObject> DialogPart(const std::string& dump, const std::string& caption, std::string& role)
{
    std::vector<DialogObject> objects;
    std::istringstream lines(dump);
    std::string line;
    int dialogDepth = -1;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string depth, focusable;
        DialogObject object;
        if (!std::getline(fields, depth, '\t') || !std::getline(fields, object.role, '\t') ||
            !std::getline(fields, focusable, '\t'))
            continue;
        std::getline(fields, object.name);
        object.depth = std::stoi(depth);
        object.focusable = focusable == "1";
        if (dialogDepth >= 0 && object.depth <= dialogDepth)
            break;
        if (dialogDepth >= 0)
            objects.push_back(object);
        else if ((object.role == "frame" || object.role == "dialog") && object.name == caption) {
            dialogDepth = object.depth;
            role = object.role;
        }
    }
    return objects;
}

} // namespace

DialogScript::DialogScript()
{
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    timer_.Start(TickMs);
}

DialogScript::~DialogScript()
{
    timer_.Stop();
    // A typist killed between a key's press and its release would leave the key held down, and
    // the display's auto-repeat would then press it into the next dialog.
    for (const auto& typist : typists_)
        (*typist)->WaitForExit(std::chrono::seconds(10));
    if (!Finished())
        ADD_FAILURE() << "the dialog script ended at step " << next_ << " of " << steps_.size();
}

DialogScript& DialogScript::Add(Step step)
{
    steps_.push_back(std::move(step));
    return *this;
}

void DialogScript::Tick()
{
    if (Finished())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - stepStarted_ > StepDeadline) {
        ADD_FAILURE() << "dialog script stuck at step " << next_;
        next_ = steps_.size();
        CloseEverything();
        return;
    }
    // Steps that are done at once (a check, an action) do not wait for the next tick.
    while (!Finished() && steps_[next_]()) {
        ++next_;
        stepStarted_ = now;
    }
}

DialogScript& DialogScript::WaitForDialog(const std::string& caption)
{
    return Add([this, caption] {
        dialog_ = ActiveDialog(caption, true);
        return dialog_ != nullptr;
    });
}

DialogScript& DialogScript::WaitForModelessDialog(const std::string& caption)
{
    return Add([this, caption] {
        dialog_ = ActiveDialog(caption, false);
        return dialog_ != nullptr;
    });
}

DialogScript& DialogScript::AnswerMessageBox(const std::vector<std::string>& keys)
{
    Add([this] {
        GtkWidget* box = ActiveMessageBox();
        if (box == nullptr)
            return false;
        boxes_.push_back(MessageBoxText(box));
        return true;
    });
    return Keys(keys);
}

DialogScript::Step DialogScript::Xdotool(std::vector<std::string> arguments)
{
    auto process = std::make_shared<std::unique_ptr<ProgramProcess>>();
    auto quietTicks = std::make_shared<int>(0);
    return [this, process, quietTicks, arguments]() mutable {
        if (!*process) {
            // A dialog just shown may still be settling (its first focus, its layout).
            if (!SettledAfter(*quietTicks))
                return false;
            *quietTicks = 0;
            arguments.insert(arguments.begin(), "/usr/bin/xdotool");
            *process = std::make_unique<ProgramProcess>(arguments, folder_ / "xdotool.txt", std::vector<std::string>{});
            typists_.push_back(process);
            keysPending_ = true;
            return false;
        }
        if ((*process)->Running())
            return false;
        keysPending_ = !SettledAfter(*quietTicks);
        return !keysPending_;
    };
}

DialogScript& DialogScript::Keys(const std::vector<std::string>& keys)
{
    // One process per key, each only once the dialog has acted on what came before, as with a
    // user's keys.
    for (const std::string& key : keys)
        Add(Xdotool({"key", "--clearmodifiers", key}));
    return *this;
}

DialogScript& DialogScript::Type(const std::string& text)
{
    return Add(Xdotool({"type", "--delay", "30", text}));
}

DialogScript& DialogScript::Then(std::function<void()> action)
{
    return Add([action] {
        action();
        return true;
    });
}

DialogScript& DialogScript::WaitUntil(std::function<bool()> condition)
{
    return Add(std::move(condition));
}

DialogScript& DialogScript::ReadAccessibleDialog()
{
    return ReadAccessibleDialogHolding({});
}

DialogScript& DialogScript::ReadAccessibleDialogHolding(std::vector<std::string> names)
{
    auto process = std::make_shared<std::unique_ptr<ProgramProcess>>();
    return Add([this, process, names = std::move(names)] {
        const auto output = folder_ / "tree.txt";
        if (*process && (*process)->Running())
            return false;
        if (*process) {
            objects_ = DialogPart((*process)->Output(), dialog_ != nullptr ? dialog_->GetTitle().utf8_string() : "", role_);
            // A read that AT-SPI let time out on a loaded machine finds no dialog: it is read again.
            if (!objects_.empty()
                && std::all_of(names.begin(), names.end(), [this](const std::string& name) { return HasObjectNamed(name); }))
                return true;
            process->reset();
            std::filesystem::remove(output);
        }
        *process = std::make_unique<ProgramProcess>(std::vector<std::string>{"/usr/bin/python3",
            LARKSPINDLE_SOURCE_DIR "/tests/support/accessible_tree.py", std::to_string(getpid())},
            output, std::vector<std::string>{}, folder_ / "tree.err");
        return false;
    });
}

DialogScript& DialogScript::ReadSelectedPageTabs()
{
    auto process = std::make_shared<std::unique_ptr<ProgramProcess>>();
    auto reads = std::make_shared<int>(0);
    return Add([this, process, reads] {
        if (!*process) {
            ++*reads;
            *process = std::make_unique<ProgramProcess>(std::vector<std::string>{"/usr/bin/python3",
                LARKSPINDLE_SOURCE_DIR "/tests/support/accessible_tree.py", std::to_string(getpid()), "--selected-tabs"},
                folder_ / ("tabs" + std::to_string(selectedTabs_.size()) + ".txt"), std::vector<std::string>{},
                folder_ / "tabs.err");
            return false;
        }
        if ((*process)->Running())
            return false;
        // A loaded machine can let AT-SPI's answers time out, and the read then finds no tab:
        // it is read again, a few times.
        if ((*process)->Output().empty() && *reads < 5) {
            process->reset();
            return false;
        }
        selectedTabs_.push_back((*process)->Output());
        return true;
    });
}

std::string DialogScript::UnnamedFocusable() const
{
    std::string unnamed;
    for (const DialogObject& object : objects_) {
        if (object.focusable && object.name.empty())
            unnamed += object.role + "; ";
    }
    return unnamed;
}

bool DialogScript::HasObjectNamed(const std::string& name) const
{
    for (const DialogObject& object : objects_) {
        if (object.name == name)
            return true;
    }
    return false;
}
