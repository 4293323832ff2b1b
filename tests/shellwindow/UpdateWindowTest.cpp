// The update check as the user meets it, against a release server over verified HTTPS: the Help
// menu's check answers for newer, same and older releases; the silent check at start speaks up
// only for a release that differs; an accepted update shows its progress until it is cancelled.
#include "WindowTestSupport.h"

#include "DialogScript.h"

#include "core/AppSettings.h"
#include "core/Translation.h"
#include "online/ReleaseCheck.h"
#include "playback/ui/DialogBuilder.h"
#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"
#include "tests/support/LocalHttpsServer.h"
#include "tests/support/SpeechCapture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <filesystem>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// A releases list whose latest release names this version in its notes and offers this machine's
// archive.
std::string ReleasesNaming(const std::string& version)
{
    // The archive name follows this build's machine, so the check finds an asset for this
    // computer; for example ReleasesNaming("9.0") offers "larkspindle-9.0-linux-" plus
    // CurrentBuild().machine plus ".tar.gz".
    const std::string archive = "larkspindle-" + version + "-linux-" + CurrentBuild().machine + ".tar.gz";
    // The version is given twice, as the tag with a "v" in front ("v9.0") and in the release
    // notes.
    const nlohmann::json release = {{"tag_name", "v" + version}, {"body", "**Version:** " + version},
        {"assets", {{{"name", archive}, {"browser_download_url", "https://127.0.0.1:1/" + archive}}}}};
    // A one-element array, so the list holds only this release.
    return nlohmann::json::array({release}).dump();
}

// Answers the releases list as told and serves one file at /files/update.
class ReleaseServer {
public:
    // Points the update code at this local server and at a fresh downloads folder; the destructor
    // resets it with empty services, so no later test reaches a server that is gone.
    ReleaseServer()
    {
        UpdateServices services;
        services.releasesApi = server_.Base();
        services.downloadFolder = downloads_.Path().string();
        SetUpdateServices(services);
    }
    ~ReleaseServer() { SetUpdateServices({}); }
    // Sets the reply for every path except /files/update, which ServeFile sets. The lock is needed
    // because the server's handler reads these replies.
    void Answer(int status, std::string body)
    {
        std::lock_guard lock(lock_);
        reply_ = HttpServerReply{status, "", std::move(body)};
    }
    void ServeFile(HttpServerReply file)
    {
        std::lock_guard lock(lock_);
        file_ = std::move(file);
    }
    std::string FileUrl() const { return server_.Base() + "/files/update"; }
    const TempFolder& Downloads() const { return downloads_; }

private:
    std::mutex lock_;
    HttpServerReply reply_; // guarded by lock_
    HttpServerReply file_;  // guarded by lock_
    TempFolder downloads_;
    // Declared last, so it is built after the mutex, the replies and the folder its handler uses,
    // and destroyed before any of them.
    LocalHttpsServer server_{[this](const std::string& target, const std::string&) {
        std::lock_guard lock(lock_);
        return target == "/files/update" ? file_ : reply_;
    }};
};

// Finds the download dialog by its English title. A dialog already being deleted is skipped, so a
// cancelled dialog counts as gone before it is destroyed. Returns nullptr if there is none.
wxDialog* ProgressDialog()
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog != nullptr && !dialog->IsBeingDeleted() && dialog->GetTitle() == "Downloading Update")
            return dialog;
    }
    return nullptr;
}

// Returns an empty string when the dialog has no status label.
std::string ProgressStatus(wxDialog* dialog)
{
    auto* status = FindControl<wxStaticText>(*dialog, IDC_UPDATE_STATUS);
    return status == nullptr ? std::string() : status->GetLabel().ToStdString();
}

const std::string UpToDate = "No updates available. You are running the latest version.";

// Builds the "caption|text" form in which the dismissed message boxes are reported, with the
// running version and commit in brackets.
std::string Question(const std::string& version)
{
    return "Update Available|A new version of Larkspindle is available!\n\nCurrent version: " + std::string(BuildVersion)
        + " (" + std::string(BuildCommit) + ")\nLatest version: " + version
        + "\n\nDo you want to download and install the update?";
}

} // namespace

TEST(UpdateWindow, HelpMenuCheckAnswersForNewerSameAndOlderReleases)
{
    SpeechCapture speech;
    ASSERT_EQ(speech.StartError(), "");
    speech.Release();
    ReleaseServer releases;
    CheckForUpdates = false;
    OpenWindow open;
    // The "older" case also asks, so the check asks whenever the version differs, not only when it
    // is higher. A 404 gives "No releases found." and no speech.
    const struct {
        const char* what;
        int status;
        std::string body;
        std::string box;
        std::string spoken;
    } cases[] = {
        {"newer", 200, ReleasesNaming("9.0"), Question("9.0"), "Update available. 9.0"},
        {"same", 200, ReleasesNaming(std::string(BuildVersion)), "Check for Updates|" + UpToDate, UpToDate},
        {"older", 200, ReleasesNaming("0.9"), Question("0.9"), "Update available. 0.9"},
        {"no release", 404, R"({"message":"Not Found"})", "Check for Updates|No releases found.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        releases.Answer(c.status, c.body);
        // Counted before the command, so each case judges only the speech it caused itself.
        const std::size_t spokenBefore = speech.Lines().size();
        ModalDismisser boxes;
        ASSERT_TRUE(DispatchCommand(IDM_CHECK_UPDATES));
        ASSERT_TRUE(PumpUntil([&] { return !boxes.Texts().empty(); }, 30s));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.box});
        // The speech service takes a text sentence by sentence.
        const auto spokenSince = [&] {
            std::string text;
            const std::vector<std::string> lines = speech.Lines();
            // Skips the earlier lines and joins the text of "say " lines with no separator,
            // because one answer can arrive as several sentences.
            for (auto line = lines.begin() + static_cast<long>(spokenBefore); line != lines.end(); ++line)
                if (line->rfind("say ", 0) == 0)
                    text += line->substr(4);
            return text;
        };
        // When nothing should be said, half a second gives any stray speech time to arrive before
        // the check.
        if (!c.spoken.empty())
            PumpUntil([&] { return spokenSince() == c.spoken; });
        else
            PumpFor(500ms);
        EXPECT_EQ(spokenSince(), c.spoken);
    }
    // Restores the setting for the tests that follow.
    CheckForUpdates = true;
}

// In French the question, its caption and what is said are French, not only the buttons.
TEST(UpdateWindow, InFrenchTheUpdateQuestionIsFrench)
{
    SpeechCapture speech;
    ASSERT_EQ(speech.StartError(), "");
    speech.Release();
    ReleaseServer releases;
    releases.Answer(200, ReleasesNaming("9.0"));
    CheckForUpdates = false;
    RegisterTranslations();
    SetLanguage("fr");
    OpenWindow open;
    ModalDismisser boxes;
    ASSERT_TRUE(DispatchCommand(IDM_CHECK_UPDATES));
    ASSERT_TRUE(PumpUntil([&] { return !boxes.Texts().empty(); }, 30s));
    // The string literal is split after "t\xC3\xA9" so that the "c" of "charger" is not read as
    // another hex digit of the escape.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Mise \xC3\xA0 jour disponible|Une nouvelle version de Larkspindle est "
        "disponible !\n\nVersion actuelle : " + std::string(BuildVersion) + " (" + std::string(BuildCommit)
        + ")\nDerni\xC3\xA8re version : 9.0\n\nVoulez-vous t\xC3\xA9l\xC3\xA9" "charger et installer la mise \xC3\xA0 jour ?"});
    // The speech service takes a text sentence by sentence.
    const auto said = [&] {
        std::string text;
        for (const std::string& line : speech.Lines())
            if (line.rfind("say ", 0) == 0)
                text += line.substr(4);
        return text;
    };
    PumpUntil([&] { return said() == "Mise \xC3\xA0 jour disponible. 9.0"; });
    EXPECT_EQ(said(), "Mise \xC3\xA0 jour disponible. 9.0");
    // Resets the language and the setting so later tests start in English with the check on.
    SetLanguage("en");
    CheckForUpdates = true;
}

TEST(UpdateWindow, SilentCheckAtStartAsksOnlyWhenTheReleaseDiffers)
{
    ReleaseServer releases;
    CheckForUpdates = true;
    // Each pass opens a new window, so the check at start runs again. In the same-release pass,
    // PumpUntil waits the full 8 s and no box may appear.
    for (const bool differs : {true, false}) {
        SCOPED_TRACE(differs ? "newer release" : "same release");
        releases.Answer(200, ReleasesNaming(differs ? "9.0" : std::string(BuildVersion)));
        ModalDismisser boxes;
        OpenWindow open;
        PumpUntil([&] { return !boxes.Texts().empty(); }, 8s);
        EXPECT_EQ(boxes.Texts(), differs ? std::vector<std::string>{Question("9.0")} : std::vector<std::string>{});
    }
}

TEST(UpdateWindow, AnAcceptedUpdateShowsItsProgressAndCancelClosesItQuietly)
{
    ReleaseServer releases;
    // The asset's download address is this server's /files/update, which serves the endless reply
    // set up below.
    const std::string archive = "larkspindle-9.0-linux-" + CurrentBuild().machine + ".tar.gz";
    const nlohmann::json release = {{"tag_name", "v9.0"}, {"body", ""},
        {"assets", {{{"name", archive}, {"browser_download_url", releases.FileUrl()}, {"digest", "sha256:" + std::string(64, 'a')}}}}};
    releases.Answer(200, nlohmann::json::array({release}).dump());
    // The reply announces 1,000,000,000 bytes and keeps sending 64 KiB blocks with 20 ms between
    // them, so the download never finishes and can be cancelled part way. 1,000,000,000 /
    // 1,048,576 gives the "953.7 MB" awaited below.
    HttpServerReply endless;
    endless.headers = "Content-Length: 1000000000\r\n";
    endless.body = std::string(65536, 'x');
    endless.endless = true;
    endless.pause = std::chrono::milliseconds(20);
    releases.ServeFile(endless);
    CheckForUpdates = false;
    OpenWindow open;

    DialogScript script;
    // Return accepts the update question, which starts the download.
    script.AnswerMessageBox({"Return"});
    ASSERT_TRUE(DispatchCommand(IDM_CHECK_UPDATES));
    ASSERT_TRUE(PumpUntil([&] { return script.Finished(); }, 30s));
    wxDialog* progress = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        progress = ProgressDialog();
        // The length is known once the answer's head is in.
        return progress != nullptr && ProgressStatus(progress).find(" MB / 953.7 MB (0%)") != std::string::npos;
    }, 30s)) << (progress == nullptr ? "no progress dialog" : ProgressStatus(progress));
    EXPECT_EQ(ProgressStatus(progress).rfind("Downloading: ", 0), 0u) << ProgressStatus(progress);
    // Only a few blocks have arrived out of 953.7 MB, so the gauge still rounds to 0.
    EXPECT_EQ(FindControl<wxGauge>(*progress, IDC_UPDATE_PROGRESS)->GetValue(), 0);

    ModalDismisser boxes;
    // The Cancel click is sent straight to the dialog's event handler instead of through the
    // mouse.
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    progress->GetEventHandler()->ProcessEvent(cancel);
    ASSERT_TRUE(PumpUntil([] { return ProgressDialog() == nullptr; }, 30s));
    // After the dialog closes, waiting lets any late message box, such as a failure report, appear
    // before the check that there is none.
    PumpFor(500ms);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
    // Cancelling must leave no partial download behind.
    EXPECT_TRUE(std::filesystem::is_empty(releases.Downloads().Path()));
    CheckForUpdates = true;
}
