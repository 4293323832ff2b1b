// What a screen reader reads of each dialog over AT-SPI, in English and in French: the dialog is
// read as a dialog, every object that takes the focus has a name, each control is named and
// labelled by the label a sighted user reads beside it, and no unlabelled one repeats the
// window's caption or another control's name.
#include "ControlNames.h"
#include "DialogScript.h"
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "core/Translation.h"
#include "online/ProgramRelease.h"
#include "online/ReleaseCheck.h"
#include "playback/PlayTrack.h"
#include "playback/Playlist.h"
#include "platform/system/TextHelpers.h"
#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"
#include "shell/HotkeyDialog.h"
#include "shell/MainWindow.h"
#include "tests/support/LocalHttpsServer.h"
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include <wx/dialog.h>
#include <wx/toplevel.h>

namespace {

struct NamedDialog {
    int command;
    const char* caption; // English key; the viewer's caption is shown as written
    bool translatedCaption;
    const char* labelKey; // the label (translation key) that names the field, null for a dialog without one
    std::vector<std::string> keysToInner = {}; // keys to the button (translation key) that opens a
    const char* opener = nullptr;              // dialog from this one, which is checked instead
    const char* innerCaption = nullptr;
};

const NamedDialog NamedDialogs[] = {
    {IDM_JUMP_TO_TIME, "Jump to Time", true, "Enter &time (mm:ss or hh:mm:ss):"},
    {IDM_OPEN_URL, "Open URL", true, "Enter stream &URL (http/https):"},
    {IDM_PRESET_SAVE, "Save Effect Preset", true, "Preset &name:"},
    {IDM_SONG_HISTORY, "Song History", true, "Recent songs captured from stream metadata (Ctrl+C to copy):"},
    {IDM_PLAYLIST, "Playlist Manager", true, nullptr},
    {IDM_BOOKMARKS, "Bookmarks", true, "&Show:"},
    {IDM_VIEW_TITLE, "Title", false, nullptr},
    {IDM_OPTIONS, "Options", true, nullptr},
    {IDM_SCHEDULE, "Scheduler", true, nullptr},
    {IDM_SCHEDULE, "Scheduler", true, "&Name:", {}, "&Add...", "Add Scheduled Event"},
    {IDM_PODCASTS, "Podcasts", true, "&Subscriptions:"},
    {IDM_PODCASTS, "Podcasts", true, "Feed &URL:", {"ctrl+Page_Down"}, "&Add URL...", "Add Podcast"},
    {IDM_RADIO, "Internet Radio", true, "&Source:"},
    {IDM_RADIO, "Internet Radio", true, "Station &name:", {}, "&Add...", "Add Radio Station"},
};

// The label's translation as the screen reader says it, without the mnemonic.
std::string SpokenLabel(const char* key)
{
    std::string spoken = TranslateUtf8(key);
    std::erase(spoken, '&');
    return spoken;
}

bool WindowOpen(const std::string& caption)
{
    for (wxWindow* window : wxTopLevelWindows) {
        if (!window->IsBeingDeleted() && window->GetLabel().utf8_string() == caption)
            return true;
    }
    return false;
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
        CheckForUpdates = true;
    }
    TempFolder folder_;
    // The start-up check would otherwise ask the update test's release server as well.
    bool startCheckOff_ = (CheckForUpdates = false, true);
    OpenWindow window_;
};

TEST_P(DialogNames, EveryFocusableControlOfEveryDialogHasAName)
{
    for (const NamedDialog& dialog : NamedDialogs) {
        const std::string outer = dialog.translatedCaption ? TranslateUtf8(dialog.caption) : dialog.caption;
        const std::string caption = dialog.innerCaption != nullptr ? TranslateUtf8(dialog.innerCaption) : outer;
        DialogScript script;
        std::string faults;
        if (dialog.innerCaption != nullptr)
            script.WaitForDialog(outer).Keys(dialog.keysToInner).Keys({MnemonicKey(dialog.opener)});
        std::string sharedKeys;
        script.WaitForDialog(caption).ReadAccessibleDialog().Then([&] {
            faults = ControlNameFaults(script.Dialog());
            sharedKeys = SharedMnemonicFaults(script.Dialog());
        }).Keys({"Escape"});
        if (dialog.innerCaption != nullptr)
            script.WaitForDialog(outer).Keys({"Escape"});
        ASSERT_TRUE(DispatchCommand(dialog.command)) << caption;
        ASSERT_TRUE(script.Finished()) << caption;
        EXPECT_FALSE(script.DialogObjects().empty()) << caption;
        EXPECT_EQ(script.DialogRole(), "dialog") << caption;
        EXPECT_EQ(script.UnnamedFocusable(), "") << caption;
        EXPECT_EQ(faults, "") << caption;
        EXPECT_EQ(sharedKeys, "") << caption;
        if (dialog.labelKey != nullptr) {
            EXPECT_TRUE(script.HasObjectNamed(SpokenLabel(dialog.labelKey))) << caption << ": " << SpokenLabel(dialog.labelKey);
        }
    }
}

// The hotkey dialog, opened on its own: its action list and combination field carry their labels.
TEST_P(DialogNames, TheHotkeyDialogNamesItsControls)
{
    DialogScript script;
    std::string faults;
    std::string sharedKeys;
    script.WaitForDialog(TranslateUtf8("Add Global Hotkey")).ReadAccessibleDialogHolding({SpokenLabel("&Hotkey:")}).Then([&] {
        faults = ControlNameFaults(script.Dialog());
        sharedKeys = SharedMnemonicFaults(script.Dialog());
    }).Keys({"Escape"});
    HotkeyDialogParams params;
    EXPECT_FALSE(ShowHotkeyDialog(window_.Window(), params));
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(script.UnnamedFocusable(), "");
    EXPECT_EQ(faults, "");
    EXPECT_EQ(sharedKeys, "");
    EXPECT_TRUE(script.HasObjectNamed(SpokenLabel("&Hotkey:")));
}

// The modeless video search dialog, opened with a yt-dlp that is there.
TEST_P(DialogNames, TheVideoSearchDialogNamesItsControls)
{
    const auto standIn = folder_ / "yt-dlp";
    WriteFileBytes(standIn, "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
    ReplaceYtdlpPath(Utf8ToWide(standIn.string()));
    DialogScript script;
    std::string faults;
    script.WaitForModelessDialog(TranslateUtf8("YouTube")).ReadAccessibleDialog().Then([&] {
        faults = ControlNameFaults(script.Dialog());
    }).Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_YOUTUBE));
    EXPECT_TRUE(PumpUntil([&] { return script.Finished(); }, std::chrono::seconds(90)));
    ReplaceYtdlpPath(L"");
    EXPECT_EQ(script.UnnamedFocusable(), "");
    EXPECT_EQ(faults, "");
    for (const char* label : {"&Search or paste URL:", "&Results:"})
        EXPECT_TRUE(script.HasObjectNamed(SpokenLabel(label))) << SpokenLabel(label);
}

// The update's progress dialog, shown while an accepted update downloads from a server that
// never finishes; Escape cancels it.
TEST_P(DialogNames, TheUpdateProgressDialogNamesItsControls)
{
    HttpServerReply endless{200, "Content-Length: 1000000000\r\n", std::string(65536, 'x')};
    endless.endless = true;
    endless.pause = std::chrono::milliseconds(20);
    LocalHttpsServer server([&](const std::string& target, const std::string&) {
        if (target.starts_with("/files/"))
            return endless;
        const std::string archive = "larkspindle-9.0-linux-" + CurrentBuild().machine + ".tar.gz";
        const nlohmann::json release = {{"tag_name", "v9.0"}, {"body", ""}, {"assets", {{{"name", archive},
            {"browser_download_url", server.Base() + "/files/" + archive}, {"digest", "sha256:" + std::string(64, 'a')}}}}};
        return HttpServerReply{200, "", nlohmann::json::array({release}).dump()};
    });
    UpdateServices services;
    services.releasesApi = server.Base();
    services.downloadFolder = folder_.Path().string();
    SetUpdateServices(services);
    DialogScript script;
    std::string faults;
    script.AnswerMessageBox({"Return"})
        .WaitForModelessDialog(TranslateUtf8("Downloading Update"))
        .ReadAccessibleDialog()
        .Then([&] { faults = ControlNameFaults(script.Dialog()); })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_CHECK_UPDATES));
    EXPECT_TRUE(PumpUntil([&] { return script.Finished(); }, std::chrono::seconds(90)));
    EXPECT_TRUE(PumpUntil([] { return !WindowOpen(TranslateUtf8("Downloading Update")); }, std::chrono::seconds(30)));
    SetUpdateServices({});
    EXPECT_FALSE(script.DialogObjects().empty());
    EXPECT_EQ(script.UnnamedFocusable(), "");
    EXPECT_EQ(faults, "");
    EXPECT_TRUE(script.HasObjectNamed(SpokenLabel("Cancel")));
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogNames, testing::Values("en", "fr"));

} // namespace
