// What a screen reader reads of each dialog over AT-SPI, in English and in French: every object
// that takes the focus has a name, and a field is named by its label.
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

namespace {

struct NamedDialog {
    int command;
    const char* caption; // English key; the viewer's caption is shown as written
    bool translatedCaption;
    const char* labelKey; // the label (translation key) that names the field, null for a dialog without one
};

constexpr NamedDialog Dialogs[] = {
    {IDM_JUMP_TO_TIME, "Jump to Time", true, "Enter &time (mm:ss or hh:mm:ss):"},
    {IDM_OPEN_URL, "Open URL", true, "Enter stream &URL (http/https):"},
    {IDM_PRESET_SAVE, "Save Effect Preset", true, "Preset &name:"},
    {IDM_SONG_HISTORY, "Song History", true, "Recent songs captured from stream metadata (Ctrl+C to copy):"},
    {IDM_PLAYLIST, "Playlist Manager", true, nullptr},
    {IDM_BOOKMARKS, "Bookmarks", true, "&Show:"},
    {IDM_VIEW_TITLE, "Title", false, nullptr},
};

// The label's translation as the screen reader says it, without the mnemonic.
std::string SpokenLabel(const char* key)
{
    std::string spoken = TranslateUtf8(key);
    std::erase(spoken, '&');
    return spoken;
}

class DialogNames : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        RegisterTranslations();
        SetLanguage(GetParam());
        const std::string tone = (folder_ / "tone.wav").string();
        RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", tone, "synth", "60", "sine", "440"});
        ReplacePlaylistAndPlay({Utf8ToWide(tone)}, 0, true);
    }
    void TearDown() override
    {
        window_.CloseAndWait();
        Playlist.clear();
        CurrentTrackIndex = -1;
        SetLanguage("en");
    }
    TempFolder folder_;
    OpenWindow window_;
};

TEST_P(DialogNames, EveryFocusableControlOfEveryDialogHasAName)
{
    for (const NamedDialog& dialog : Dialogs) {
        const std::string caption = dialog.translatedCaption ? TranslateUtf8(dialog.caption) : dialog.caption;
        DialogScript script;
        script.WaitForDialog(caption).ReadAccessibleDialog().Keys({"Escape"});
        ASSERT_TRUE(DispatchCommand(dialog.command)) << caption;
        ASSERT_TRUE(script.Finished()) << caption;
        EXPECT_FALSE(script.DialogObjects().empty()) << caption;
        EXPECT_EQ(script.UnnamedFocusable(), "") << caption;
        if (dialog.labelKey != nullptr) {
            EXPECT_TRUE(script.HasObjectNamed(SpokenLabel(dialog.labelKey))) << caption << ": " << SpokenLabel(dialog.labelKey);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogNames, testing::Values("en", "fr"));

} // namespace
