// Escape closes every dialog wherever the focus is: each dialog is opened again for each control
// that Tab reaches from where it opens, and Escape pressed there (xdotool, keys only).
#include "DialogScript.h"
#include "WindowTestSupport.h"

#include "core/Translation.h"
#include "playback/PlayTrack.h"
#include "playback/Playlist.h"
#include "platform/system/TextHelpers.h"
#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/timer.h>

namespace {

struct EscapableDialog {
    int command;
    const char* caption; // translation key
};

constexpr EscapableDialog EscapableDialogs[] = {
    {IDM_JUMP_TO_TIME, "Jump to Time"},
    {IDM_OPEN_URL, "Open URL"},
    {IDM_PRESET_SAVE, "Save Effect Preset"},
    {IDM_SONG_HISTORY, "Song History"},
    {IDM_PLAYLIST, "Playlist Manager"},
    {IDM_BOOKMARKS, "Bookmarks"},
    {IDM_SCHEDULE, "Scheduler"},
    {IDM_PODCASTS, "Podcasts"},
    {IDM_RADIO, "Internet Radio"},
    {IDM_OPTIONS, "Options"},
};

// More controls than any dialog shows at once: past it the test stops walking.
constexpr int MostTabs = 12;

// The focused control across openings of one dialog: its kind, id and text.
std::string DescribeFocus(wxWindow* window)
{
    if (window == nullptr)
        return "nothing";
    return wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " " + std::to_string(window->GetId() > 0 ? window->GetId() : 0) +
        " " + window->GetLabel().utf8_string();
}

// Ends a dialog that Escape left open, so the test goes on and reports it.
class StayedOpenGuard {
public:
    StayedOpenGuard()
    {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<wxDialog*>(window);
                if (dialog != nullptr && dialog->IsModal()) {
                    stayed_ = true;
                    dialog->EndModal(wxID_CANCEL);
                }
            }
        });
        timer_.StartOnce(20000);
    }
    bool Stayed() const { return stayed_; }

private:
    wxTimer timer_;
    bool stayed_ = false;
};

class DialogEscape : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterTranslations();
        SetLanguage("en");
        const std::string tone = (folder_ / "tone.wav").string();
        RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", tone, "synth", "120", "sine", "440"});
        ReplacePlaylistAndPlay({Utf8ToWide(tone)}, 0, true);
    }
    void TearDown() override
    {
        window_.CloseAndWait();
        Playlist.clear();
        CurrentTrackIndex = -1;
    }
    TempFolder folder_;
    OpenWindow window_;
};

TEST_F(DialogEscape, ClosesEveryDialogFromEveryControl)
{
    for (const EscapableDialog& dialog : EscapableDialogs) {
        const std::string caption = TranslateUtf8(dialog.caption);
        std::string opening;
        for (int tabs = 0; tabs < MostTabs; ++tabs) {
            std::string focused = "nothing";
            DialogScript script;
            script.WaitForDialog(caption);
            for (int i = 0; i < tabs; ++i)
                script.Keys({"Tab"});
            script.Then([&] { focused = DescribeFocus(wxWindow::FindFocus()); }).Keys({"Escape"});
            StayedOpenGuard guard;
            ASSERT_TRUE(DispatchCommand(dialog.command)) << caption;
            ASSERT_TRUE(script.Finished()) << caption;
            EXPECT_FALSE(guard.Stayed()) << caption << ": Escape after " << tabs << " Tab on " << focused;
            if (tabs == 0)
                opening = focused;
            else if (focused == opening)
                break;
        }
    }
}

} // namespace
