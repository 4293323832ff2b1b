// The page keys of the tabbed dialogs, pressed through xdotool from a control inside the first
// page: the page the screen reader reads as selected over AT-SPI changes and the focus lands
// inside it, where the screen reader says the page; the program does not say it a second time.
#include "DialogScript.h"
#include "WindowTestSupport.h"

#include "core/Translation.h"
#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"
#include "tests/support/SpeechCapture.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/notebook.h>

#include <algorithm>

namespace {

// Returns the first direct child of the window that is a wxNotebook, or null when there is none;
// grandchildren are not searched.
wxNotebook* NotebookOf(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* notebook = dynamic_cast<wxNotebook*>(child))
            return notebook;
    }
    return nullptr;
}

// True when the focused window is the page or lies anywhere below it: the walk climbs parents from
// the focus until it meets the page or runs out, so no focus at all gives false.
bool PageFocusInside(wxWindow* page)
{
    for (wxWindow* at = wxWindow::FindFocus(); at != nullptr; at = at->GetParent()) {
        if (at == page)
            return true;
    }
    return false;
}

// Captured lines carry a "say " prefix, so the text must match a whole spoken line exactly, not
// part of one.
bool Spoken(const SpeechCapture& speech, const std::string& text)
{
    const std::vector<std::string> lines = speech.Lines();
    return std::find(lines.begin(), lines.end(), "say " + text) != lines.end();
}

struct TabbedDialog {
    int command;
    const char* caption;
};

constexpr TabbedDialog TabbedDialogs[] = {
    {IDM_RADIO, "Internet Radio"},
    {IDM_PODCASTS, "Podcasts"},
    {IDM_OPTIONS, "Options"},
};

// The speech capture is declared before the window, so it is built first and destroyed last, and
// hears the window's whole life.
class PageKeys : public testing::TestWithParam<TabbedDialog> {
protected:
    SpeechCapture speech_;
    OpenWindow window_;
};

TEST_P(PageKeys, ChangeThePageFromAControlInsideIt)
{
    ASSERT_EQ(speech_.StartError(), "");
    const std::string caption = TranslateUtf8(GetParam().caption);
    wxNotebook* notebook = nullptr;
    std::string pages[2];
    std::vector<int> selections;
    std::vector<bool> focusInside;
    // After each key, records which page is selected and whether the focus sits inside it; run
    // four times, it fills both vectors in key order.
    const auto note = [&] {
        selections.push_back(notebook->GetSelection());
        focusInside.push_back(PageFocusInside(notebook->GetCurrentPage()));
    };
    DialogScript script;
    script.WaitForDialog(caption)
        .Then([&] {
            notebook = NotebookOf(script.Dialog());
            pages[0] = notebook->GetPageText(0).utf8_string();
            pages[1] = notebook->GetPageText(1).utf8_string();
        })
        // The Options dialog opens on its page list; the test starts inside its first page.
        .Then([&] {
            // Focuses the first child that accepts keyboard focus; once the focus is inside the
            // page, the check skips the rest.
            for (wxWindow* control : notebook->GetCurrentPage()->GetChildren()) {
                if (!PageFocusInside(notebook->GetCurrentPage()) && control->AcceptsFocusFromKeyboard())
                    control->SetFocus();
            }
        })
        .WaitUntil([&] { return PageFocusInside(notebook->GetCurrentPage()); })
        .Keys({"ctrl+Tab"})
        .ReadSelectedPageTabs()
        .Then(note)
        .Keys({"ctrl+shift+Tab"})
        .ReadSelectedPageTabs()
        .Then(note)
        .Keys({"ctrl+Page_Down"})
        .ReadSelectedPageTabs()
        .Then(note)
        .Keys({"ctrl+Page_Up"})
        .ReadSelectedPageTabs()
        .Then(note)
        .Keys({"Escape"});
    // The script acts on the dialog this command opens; Finished then checks that every step ran.
    ASSERT_TRUE(DispatchCommand(GetParam().command));
    ASSERT_TRUE(script.Finished());
    // Ctrl+Tab and Ctrl+Page_Down move to the second page and their reverse keys move back, so the
    // selections alternate 1, 0, 1, 0.
    EXPECT_EQ(selections, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(focusInside, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(script.SelectedPageTabs(),
        (std::vector<std::string>{pages[1] + "\n", pages[0] + "\n", pages[1] + "\n", pages[0] + "\n"}));
    EXPECT_FALSE(Spoken(speech_, pages[1])) << pages[1];
    EXPECT_FALSE(Spoken(speech_, pages[0])) << pages[0];
}

// Test names allow no spaces, so the one caption with a space gets a shorter name; the other
// captions are used as they stand.
INSTANTIATE_TEST_SUITE_P(Dialogs, PageKeys, testing::ValuesIn(TabbedDialogs),
    [](const testing::TestParamInfo<TabbedDialog>& info) { return std::string(info.param.caption == std::string("Internet Radio") ? "Radio" : info.param.caption); });

} // namespace
