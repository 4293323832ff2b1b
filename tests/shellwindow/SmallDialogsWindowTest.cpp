// The small dialogs and the text viewer opened by their commands and driven by keys alone: Jump to
// Time, Open URL, the preset-name prompt, Song History and the tag viewer. Bad input gets its
// message and changes nothing.
#include "DialogScript.h"
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/Translation.h"
#include "effects/EffectPresets.h"
#include "playback/MediaOpen.h"
#include "playback/PlayTrack.h"
#include "playback/Playlist.h"
#include "playback/TagText.h"
#include "platform/system/TextHelpers.h"
#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"
#include "shell/MainWindow.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

namespace {

// Fixture for the dialog tests. Each test runs against the one open main window and the global
// playlist, so TearDown closes the window and empties Playlist and CurrentTrackIndex; otherwise
// the next test's playlist checks would see this test's items.
class SmallDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        // The expected message and caption texts below are English, so translations are registered
        // and English chosen before any dialog opens.
        RegisterTranslations();
        SetLanguage("en");
        tone_ = (folder_ / "tone.wav").string();
        // The tone lasts 200 s so that the jump to 2:05 (125 s) in JumpToTime lands inside the
        // track.
        RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", tone_, "synth", "200", "sine", "440"});
    }
    void TearDown() override
    {
        window_.CloseAndWait();
        Playlist.clear();
        CurrentTrackIndex = -1;
    }
    void PlayTone()
    {
        // Replaces the playlist with the single tone, current index 0, and pumps events until it
        // has opened, so tests can read its position and caption.
        ReplacePlaylistAndPlay({Utf8ToWide(tone_)}, 0, true);
        ASSERT_TRUE(PumpUntilOpened());
    }

    // Returns "(none)" when the dialog has no text control with that id, so a missing field shows
    // up as a mismatched value in the expectation rather than a null dereference.
    static std::string FieldText(wxDialog* dialog, int id)
    {
        auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
        return field == nullptr ? "(none)" : field->GetValue().utf8_string();
    }
    static void PutOnClipboard(const std::string& text)
    {
        // The locker keeps the clipboard open for the call; wxWidgets' clipboard takes ownership
        // of the data object passed to SetData.
        wxClipboardLocker locker;
        wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
    }

    TempFolder folder_;
    OpenWindow window_;
    std::string tone_;
};

// Two bad entries, "abc" and "-10", each get the same refusal box and the dialog opens again.
// Playback must still be under 20 s before the good entry, and "2:05" means 2*60+5 = 125 s,
// checked within 3 s.
TEST_F(SmallDialogs, JumpToTimeRefusesBadTimesAndSeeksToAGoodOne)
{
    PlayTone();
    ASSERT_EQ(CurrentTrackIndex, 0);
    std::string initial;
    double positionAfterRefusals = -1;
    // The script is built before the command is dispatched; once DispatchCommand returns, the
    // script is expected to have finished.
    DialogScript script;
    script.WaitForDialog("Jump to Time")
        .Then([&] { initial = FieldText(script.Dialog(), 661); })
        .Keys({"ctrl+a"}).Type("abc").Keys({"Return"})
        .AnswerMessageBox({"Return"})
        .WaitForDialog("Jump to Time")
        .Keys({"ctrl+a"}).Type("-10").Keys({"Return"})
        .AnswerMessageBox({"Return"})
        .WaitForDialog("Jump to Time")
        .Then([&] { positionAfterRefusals = GetPlaybackPosition(); })
        .Keys({"ctrl+a"}).Type("2:05").Keys({"Return"});
    ASSERT_TRUE(DispatchCommand(IDM_JUMP_TO_TIME));
    ASSERT_TRUE(script.Finished());
    // The field opens on the current position, which may already have passed one second.
    EXPECT_TRUE(initial == "0:00" || initial == "0:01") << initial;
    const std::string refusal = "Jump to Time|Enter the time as mm:ss, hh:mm:ss or seconds.";
    EXPECT_EQ(script.MessageBoxes(), (std::vector<std::string>{refusal, refusal}));
    EXPECT_LT(positionAfterRefusals, 20);
    EXPECT_NEAR(GetPlaybackPosition(), 125, 3);
}

// The web address on the clipboard is prefilled as it stands, case and query kept. An emptied
// field and an address without a scheme are each refused with their own box, and a local file path
// is finally accepted as the only playlist item.
TEST_F(SmallDialogs, OpenUrlTakesAWebAddressFromTheClipboardAndOpensAFile)
{
    PutOnClipboard("HTTPS://Radio.Example/Live?x=1");
    std::string prefilled;
    DialogScript script;
    script.WaitForDialog("Open URL")
        .Then([&] { prefilled = FieldText(script.Dialog(), 651); })
        .Keys({"ctrl+a", "BackSpace", "Return"})
        .AnswerMessageBox({"Return"})
        .WaitForDialog("Open URL")
        .Type("radio.example/live").Keys({"Return"})
        .AnswerMessageBox({"Return"})
        .WaitForDialog("Open URL")
        .Keys({"ctrl+a"}).Type(tone_).Keys({"Return"});
    ASSERT_TRUE(DispatchCommand(IDM_OPEN_URL));
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(prefilled, "HTTPS://Radio.Example/Live?x=1");
    EXPECT_EQ(script.MessageBoxes(), (std::vector<std::string>{"Open URL|Please enter a stream URL.",
        "Open URL|Only http:// and https:// URLs are supported."}));
    EXPECT_EQ(Playlist, (std::vector<std::wstring>{Utf8ToWide(tone_)}));
    EXPECT_EQ(CurrentTrackIndex, 0);
}

TEST_F(SmallDialogs, OpenUrlStartsEmptyWithAPathOnTheClipboardAndCancelKeepsThePlaylist)
{
    PlayTone();
    PutOnClipboard(tone_);
    // Starts as "(not read)" so a Then step that never ran cannot pass as the expected empty
    // field.
    std::string prefilled = "(not read)";
    DialogScript script;
    script.WaitForDialog("Open URL").Then([&] { prefilled = FieldText(script.Dialog(), 651); }).Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_OPEN_URL));
    EXPECT_EQ(prefilled, "");
    EXPECT_EQ(Playlist, (std::vector<std::wstring>{Utf8ToWide(tone_)}));
}

// The item that played before is closed once the address is taken: when the stream then fails,
// the caption names the address (whole, as it names no file) and the bar shows nothing playing.
TEST_F(SmallDialogs, AFailedOpenUrlLeavesNothingOfTheItemBeforeInTheCaptionOrTheBar)
{
    // Every request gets a 404, so opening the address fails after the tone has been closed.
    LocalHttpServer server([](const std::string&, const std::string&) { return HttpServerReply{404, "", "gone"}; });
    const std::string address = server.Base() + "/";
    ShowTitleInWindow = true;
    PlayTone();
    ASSERT_EQ(MainWindowHandle->GetTitle(), "Larkspindle - tone.wav");
    DialogScript script;
    script.WaitForDialog("Open URL")
        .Keys({"ctrl+a"}).Type(address)
        .WaitUntil(HoldsOrRetype([&] { return FieldText(script.Dialog(), 651); }, address))
        .Keys({"Return"})
        .AnswerMessageBox({"Return"});
    ASSERT_TRUE(DispatchCommand(IDM_OPEN_URL));
    // Waits up to 30 s, as the script ends only after the failed request's box has been answered.
    ASSERT_TRUE(PumpUntil([&] { return script.Finished(); }, std::chrono::seconds(30)));
    ASSERT_EQ(script.MessageBoxes().size(), 1u);
    EXPECT_TRUE(script.MessageBoxes()[0].starts_with("Larkspindle|Cannot play URL:")) << script.MessageBoxes()[0];
    EXPECT_EQ(MainWindowHandle->GetTitle(), "Larkspindle - " + address);
    // Status field 0 falls back to the blank time and field 2 is emptied.
    EXPECT_TRUE(PumpUntil([] { return StatusBarHandle->GetStatusText(0) == "--:-- / --:--" && StatusBarHandle->GetStatusText(2).empty(); }))
        << StatusBarHandle->GetStatusText(0) << " | " << StatusBarHandle->GetStatusText(2);
}

// "   " trims to nothing and is refused. "  [Night]=Drive  " is trimmed to "[Night]=Drive", then
// '[', ']' and '=' each become '_', giving "_Night__Drive".
TEST_F(SmallDialogs, ThePresetPromptRefusesABlankNameAndSavesACleanedOne)
{
    DialogScript script;
    script.WaitForDialog("Save Effect Preset")
        .Type("   ").Keys({"Return"})
        .AnswerMessageBox({"Return"})
        .WaitForDialog("Save Effect Preset")
        .Keys({"ctrl+a"}).Type("  [Night]=Drive  ").Keys({"Return"});
    ASSERT_TRUE(DispatchCommand(IDM_PRESET_SAVE));
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(script.MessageBoxes(), (std::vector<std::string>{"Save Effect Preset|Please enter a name."}));
    EXPECT_EQ(ReadPresetNames(), (std::vector<std::wstring>{L"_Night__Drive"}));
}

TEST_F(SmallDialogs, ThePresetMenuLeadsToThePrompt)
{
    DialogScript script;
    // The menu opens with nothing chosen: Up goes to its last item, the save command.
    script.WaitUntil(PopupMenuShown).Keys({"Up", "Return"}).WaitForDialog("Save Effect Preset").Type("Evening").Keys({"Return"});
    ASSERT_TRUE(DispatchCommand(IDM_PRESET_MENU));
    // A popup menu runs its own loop, so the test pumps until the script is done instead of
    // asserting straight after dispatch.
    ASSERT_TRUE(PumpUntil([&] { return script.Finished(); }, std::chrono::seconds(30)));
    EXPECT_EQ(ReadPresetNames(), (std::vector<std::wstring>{L"Evening"}));
}

// The list shows the newest entry first and selected (marked " *" here). Ctrl+C copies only the
// title, without its time. Alt+L asks to clear, Alt+Y confirms, and the dialog comes back to be
// closed with Escape.
TEST_F(SmallDialogs, SongHistoryListsNewestFirstCopiesTheTitleAndClears)
{
    DbClearSongHistory();
    DbAddSongHistory(L"Older Song");
    DbAddSongHistory(L"Newest Song");
    std::vector<std::string> lines;
    std::string clipboard;
    DialogScript script;
    script.WaitForDialog("Song History")
        .Then([&] {
            auto* list = dynamic_cast<wxListBox*>(script.Dialog()->FindWindow(992));
            for (unsigned int i = 0; list != nullptr && i < list->GetCount(); ++i)
                lines.push_back(list->GetString(i).utf8_string() + (list->IsSelected(static_cast<int>(i)) ? " *" : ""));
        })
        .Keys({"ctrl+c"})
        .Then([&] {
            wxClipboardLocker locker;
            wxTextDataObject text;
            if (wxTheClipboard->GetData(text))
                clipboard = text.GetText().utf8_string();
        })
        .Keys({"alt+l"})
        .AnswerMessageBox({"alt+y"})
        .WaitForDialog("Song History")
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_SONG_HISTORY));
    ASSERT_TRUE(script.Finished());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("Newest Song\t20") && lines[0].ends_with(" *")) << lines[0];
    // Only the sample line's length matters: the time must have the fixed width of a
    // year-month-day hour:minute:second stamp.
    EXPECT_EQ(lines[0].size(), std::string("Newest Song\t2024-05-01 18:30:05 *").size()) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("Older Song\t")) << lines[1];
    EXPECT_EQ(clipboard, "Newest Song");
    EXPECT_EQ(script.MessageBoxes(), (std::vector<std::string>{"Song History|Clear all song history?"}));
    EXPECT_TRUE(DbLoadSongHistory().empty());
}

// The viewer is read from the top: the caret at the start of the text and nothing selected (a
// selection read first would leave the caret at the end, where Down finds nothing).
TEST_F(SmallDialogs, TheTrackViewerShowsTheWholeTextFromItsStartAndEscapeClosesIt)
{
    PlayTone();
    std::string caption, text;
    TextViewState opened;
    DialogScript script;
    script.WaitForDialog("Track")
        .Then([&] {
            caption = script.Dialog()->GetTitle().utf8_string();
            auto* view = dynamic_cast<wxTextCtrl*>(script.Dialog()->FindWindow(911));
            ASSERT_NE(view, nullptr);
            text = view->GetValue().utf8_string();
            opened = ReadTextView(view);
        })
        .Keys({"Escape"});
    // The command at this offset from IDM_VIEW_TITLE opens the viewer captioned "Track"; its text
    // must equal GetTrackText for the playing tone.
    ASSERT_TRUE(DispatchCommand(IDM_VIEW_TITLE + 4));
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(caption, "Track");
    EXPECT_EQ(text, WideToUtf8(GetTrackText()));
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(opened.name, "Text");
    EXPECT_EQ(opened.caret, 0);
    EXPECT_EQ(opened.selections, 0);
}

} // namespace
