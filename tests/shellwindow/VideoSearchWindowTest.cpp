// The "YouTube" dialog driven by the keyboard alone: a search through a stand-in yt-dlp, every
// focusable object named over AT-SPI, a chosen result played from the local stream the stand-in
// names (heard at the output), closed with Escape; and the refusal while yt-dlp is missing.
#include "DialogScript.h"
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "platform/system/TextHelpers.h"
#include "playback/Playlist.h"
#include "resources/CommandIds.h"
#include "resources/DialogLayout.h"
#include "shell/CommandDispatch.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SpeechCapture.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <signal.h>

namespace {

wxListBox* Results()
{
    return dynamic_cast<wxListBox*>(wxWindow::FindWindowById(IDC_VIDEO_RESULTS));
}

// Texts queued together reach the speech service as one line.
bool Spoke(const SpeechCapture& speech, const std::string& text)
{
    const std::vector<std::string> lines = speech.Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind("say ", 0) == 0 && line.find(text) != std::string::npos;
    });
}

} // namespace

TEST(VideoSearchWindow, SearchAndPlayAResultFromTheKeyboard)
{
    TempFolder folder;
    const auto mp3 = folder / "tone.mp3";
    RunOrFail({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=30", "-c:a",
        "libmp3lame", "-b:a", "64k", mp3.string()});
    const std::string tone = ReadFileBytes(mp3);
    LocalHttpServer server([&](const std::string& target, const std::string&) -> HttpServerReply {
        return target == "/tone.mp3" ? HttpServerReply{200, "Content-Type: audio/mpeg\r\n", tone} : HttpServerReply{404, "", ""};
    });
    const auto standIn = folder / "yt-dlp";
    WriteFileBytes(standIn, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (folder / "args.txt").string() + "'\n"
        "if [ \"$1\" = -f ]; then echo 'WARNING: slow'; echo '" + server.Base() + "/tone.mp3'; exit 0; fi\n"
        "echo '{\"id\":\"v1\",\"title\":\"First tone\",\"channel\":\"Tones\",\"duration_string\":\"0:30\"}'\n"
        "echo '{\"id\":\"v2\",\"title\":\"Second tone\"}'\n");
    std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);

    SpeechCapture speech;
    ASSERT_EQ(speech.StartError(), "");
    speech.Release();
    DiskAudio audio(folder);
    OpenWindow window([&] { ReplaceYtdlpPath(Utf8ToWide(standIn.string())); });

    DialogScript script;
    script.WaitForModelessDialog("YouTube")
        .ReadAccessibleDialogHolding({"Search or paste URL:", "Results:"})
        .Type("cats & \"dogs\"")
        .Keys({"Return"})
        .WaitUntil([] { return Results() != nullptr && Results()->GetCount() == 2; })
        // Before the next key, whose speech may cut it off.
        .WaitUntil([&] { return Spoke(speech, "2 results"); })
        .Keys({"Tab"})
        .WaitUntil([] { return wxWindow::FindFocus() == Results(); })
        .Keys({"Home", "Return"})
        .WaitUntil([&] { return Spoke(speech, "Playing"); })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_YOUTUBE));
    // Each step has its own limit for a stall; the whole script only needs to end.
    ASSERT_TRUE(PumpUntil([&] { return script.Finished() && Results() == nullptr; }, std::chrono::seconds(240)));

    EXPECT_EQ(script.UnnamedFocusable(), "");
    EXPECT_TRUE(script.HasObjectNamed("Search or paste URL:"));
    EXPECT_TRUE(script.HasObjectNamed("Results:"));
    EXPECT_TRUE(Spoke(speech, "2 results"));
    EXPECT_EQ(ReadFileBytes(folder / "args.txt"), "-f\nbestaudio\n--get-url\nhttps://www.youtube.com/watch?v=v1\n");
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<float> samples = audio.Samples();
        return std::any_of(samples.begin(), samples.end(), [](float sample) { return std::fabs(sample) > 0.1f; });
    }, std::chrono::seconds(60))) << "the chosen result's stream is heard";
    window.CloseAndWait();
    ReplaceYtdlpPath(L"");
}

// A yt-dlp that does not answer: "Searching" is heard at once, the dialog answers keys while it
// runs, and Escape ends it (the stand-in is ended too) with the dialog still open and nothing listed.
TEST(VideoSearchWindow, AHangingYtdlpLeavesTheDialogAnsweringAndEscapeEndsIt)
{
    TempFolder folder;
    const auto standIn = folder / "yt-dlp";
    const auto pidFile = folder / "pid.txt";
    WriteFileBytes(standIn, "#!/bin/sh\necho $$ > '" + pidFile.string() + ".part'\nmv '" + pidFile.string() + ".part' '"
        + pidFile.string() + "'\nexec sleep 60\n");
    std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
    const auto running = [&] {
        const std::string pid = ReadFileBytes(pidFile);
        return !pid.empty() && kill(std::stoi(pid), 0) == 0;
    };
    SpeechCapture speech;
    ASSERT_EQ(speech.StartError(), "");
    speech.Release();
    // Nothing an earlier test left in the playlist is played at the window's start.
    Playlist.clear();
    CurrentTrackIndex = -1;
    OpenWindow window([&] { ReplaceYtdlpPath(Utf8ToWide(standIn.string())); });

    DialogScript script;
    script.WaitForModelessDialog("YouTube")
        .Type("slow")
        .Keys({"Return"})
        .WaitUntil([&] { return std::filesystem::exists(pidFile) && Spoke(speech, "Searching"); })
        // While yt-dlp runs: a key is answered, and the search has not ended.
        .Keys({"Tab"})
        .WaitUntil([&] { return wxWindow::FindFocus() == Results() && !Spoke(speech, "No results"); })
        .Keys({"Escape"})
        .WaitUntil([&] { return Spoke(speech, "Cancelled") && Results() != nullptr && !running(); })
        .Then([] { EXPECT_EQ(Results()->GetCount(), 0u); })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_YOUTUBE));
    ASSERT_TRUE(PumpUntil([&] { return script.Finished() && Results() == nullptr; }, std::chrono::seconds(90)));
    EXPECT_FALSE(Spoke(speech, "No results"));
    window.CloseAndWait();
    ReplaceYtdlpPath(L"");
}

// The refusal says where yt-dlp is looked for and how to get it; one that appears on the PATH
// later is found at the next opening.
TEST(VideoSearchWindow, RefusesToOpenWithoutYtdlpAndSaysWhereItIsLookedFor)
{
    TempFolder folder;
    const std::string emptyFolder = folder.Path().string();
    ScopedEnvironment path("PATH", emptyFolder.c_str());
    OpenWindow window([] { ReplaceYtdlpPath(L""); });
    {
        ModalDismisser dismisser;
        ASSERT_TRUE(DispatchCommand(IDM_YOUTUBE));
        std::string folders;
        for (const std::wstring& place : YtdlpFolders())
            folders += (folders.empty() ? "" : ", ") + WideToUtf8(place);
        EXPECT_EQ(dismisser.Texts(), (std::vector<std::string>{"YouTube|yt-dlp was not found. It is looked for in " + folders
                                         + ", then on the PATH. Install the yt-dlp package of your distribution (on Debian: "
                                           "apt install yt-dlp) or put the yt-dlp program in one of those folders, then open "
                                           "this dialog again."}));
        EXPECT_EQ(Results(), nullptr);
    }
    WriteFileBytes(folder / "yt-dlp", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(folder / "yt-dlp", std::filesystem::perms::owner_all);
    ASSERT_TRUE(DispatchCommand(IDM_YOUTUBE));
    EXPECT_TRUE(PumpUntil([] { return Results() != nullptr; }, std::chrono::seconds(10)));
    EXPECT_EQ(WideToUtf8(CopyYtdlpPath()), (folder / "yt-dlp").string());
    window.CloseAndWait();
    ReplaceYtdlpPath(L"");
}
