#pragma once
// Drives a modal dialog from the keyboard while the command that opened it runs: steps run one
// after another on a timer inside the dialog's modal loop. Keys go through xdotool to whatever
// has the focus, as a user's keys would. A step that has not finished 30 seconds after the one
// before closes every modal dialog, so a failing test ends, however long the whole script takes
// on a loaded machine.
#include "tests/support/ProgramProcess.h"
#include "tests/support/TempFolder.h"

#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxDialog;
typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;

// Without a window manager on the test display nothing gives a new window the focus: a shown
// window that is not active is raised, which gives it, as a desktop would. True once it is active.
bool Activated(GtkWindow* window);

// The focused field of the active file chooser, null while none is active.
GtkWidget* ActiveChooserField();

// The text of that field, empty while there is none.
std::string ChooserFieldText();

// A wait step for typed text: under load xdotool's typing can lose the Shift of a character (":"
// comes out as ";"), so what the field holds is typed again until it matches.
std::function<bool()> HoldsOrRetype(std::function<std::string()> field, const std::string& text);

// The key that reaches the control of this label (a translation key) in the current language
// ("alt+a"), "" when the label has no mnemonic.
std::string MnemonicKey(const char* label);

// One object of the dialog as the screen reader reads it, with its depth in the tree.
struct DialogObject {
    int depth = 0;
    std::string role;
    bool focusable = false;
    std::string name;
};

class DialogScript {
public:
    DialogScript();
    ~DialogScript();

    // Waits until a modal dialog with this caption is shown and has the focus.
    DialogScript& WaitForDialog(const std::string& caption);
    // The same for a modeless dialog, which the test's own event loop drives (PumpUntil).
    DialogScript& WaitForModelessDialog(const std::string& caption);
    // Waits until a message box is shown, keeps "caption|text", then presses the keys.
    DialogScript& AnswerMessageBox(const std::vector<std::string>& keys);
    // xdotool key names ("Return", "ctrl+a", "alt+Up"), pressed in order.
    DialogScript& Keys(const std::vector<std::string>& keys);
    DialogScript& Type(const std::string& text);
    // Runs once, in the dialog's modal loop.
    DialogScript& Then(std::function<void()> action);
    DialogScript& WaitUntil(std::function<bool()> condition);
    // Reads this process's accessibility tree over AT-SPI, as a screen reader does, and keeps the
    // objects inside the dialog of the last WaitForDialog.
    DialogScript& ReadAccessibleDialog();
    // As ReadAccessibleDialog, read again until the dialog holds an object of each of these names:
    // under load a dialog just shown can be read before the screen reader's bus has all of it.
    DialogScript& ReadAccessibleDialogHolding(std::vector<std::string> names);
    // Reads, over AT-SPI, the names of the selected page tabs of this process, one a line.
    DialogScript& ReadSelectedPageTabs();

    // A last key that closes the dialog ends its modal loop before xdotool has exited: the script
    // is finished once that key is on its way.
    bool Finished() const { return next_ >= steps_.size() || (next_ + 1 == steps_.size() && keysPending_); }
    // The active modal dialog of the last WaitForDialog.
    wxDialog* Dialog() const { return dialog_; }
    const std::vector<std::string>& MessageBoxes() const { return boxes_; }
    const std::vector<DialogObject>& DialogObjects() const { return objects_; }
    // The role of the dialog's own object as the last ReadAccessibleDialog read it.
    const std::string& DialogRole() const { return role_; }
    // What each ReadSelectedPageTabs read, in order.
    const std::vector<std::string>& SelectedPageTabs() const { return selectedTabs_; }
    // The roles of the focusable objects of the dialog without a name, "" when every one has one.
    std::string UnnamedFocusable() const;
    // Whether an object of the dialog carries this name (a drop-down list's own object does not
    // take the focus: its button inside does, which GTK does not show to the screen reader).
    bool HasObjectNamed(const std::string& name) const;

private:
    using Step = std::function<bool()>;
    void Tick();
    DialogScript& Add(Step step);
    Step Xdotool(std::vector<std::string> arguments);

    TempFolder folder_;
    wxTimer timer_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    std::chrono::steady_clock::time_point stepStarted_ = std::chrono::steady_clock::now();
    bool keysPending_ = false;
    std::vector<std::shared_ptr<std::unique_ptr<ProgramProcess>>> typists_;
    wxDialog* dialog_ = nullptr;
    std::vector<std::string> boxes_;
    std::vector<DialogObject> objects_;
    std::string role_;
    std::vector<std::string> selectedTabs_;
};
