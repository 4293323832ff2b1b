/*
 * Carries an update from the check's answer to the install. ShowUpdateResult reports an error or
 * an up-to-date program unless silent, or asks whether to download. StartDownload starts the
 * download with a shared UpdateProgress record and opens a modeless progress dialog.
 * ShowUpdateProgress copies the record's counts into the gauge and label, and EndUpdateProgress
 * destroys the dialog and drops the record. InstallUpdate then launches the downloaded installer
 * or archive update and closes the main window. progressDialog and currentProgress are set
 * together in OpenProgressDialog and cleared together in EndUpdateProgress.
 */
#include "shell/UpdateInstall.h"

#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "online/UpdateDownload.h"
#include "online/UpdateInstaller.h"
#include "playback/ui/DialogBuilder.h"
#include "platform/system/ProgramFolders.h"
#include "platform/system/TextHelpers.h"
#include "shell/MainWindow.h"
#include "shell/MessageBox.h"

#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <unistd.h>

#include <charconv>
#include <memory>

namespace {

// The open progress dialog and the record it shows, owned by the user-interface thread; both are
// set while a download runs.
wxDialog* progressDialog = nullptr;
// The same record is handed to StartUpdateDownload. The dialog sets its cancelled flag, and
// ShowUpdateProgress reads its downloaded and total counts.
std::shared_ptr<UpdateProgress> currentProgress;

std::wstring Wide(const std::string& utf8)
{
    return Utf8ToWide(utf8);
}

// The key's text with each "%s" replaced in turn.
std::wstring Filled(const char* key, std::initializer_list<std::wstring> values)
{
    std::wstring text = Translate(key);
    // The search resumes after each inserted value, so a "%s" inside a value is never replaced.
    // Extra values are ignored, and unfilled "%s" marks stay in the text.
    size_t from = 0;
    for (const std::wstring& value : values) {
        const size_t at = text.find(L"%s", from);
        if (at == std::wstring::npos)
            break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

std::wstring UpdateQuestion(const ReleaseInfo& release)
{
    std::string latest = release.version;
    // The commit is cut to its first seven characters, for example "1.4 (abcdef1)".
    if (!release.commit.empty())
        latest += " (" + release.commit.substr(0, 7) + ")";
    // The first %s is this build's version and commit; the second is the release's.
    return Filled("A new version of Larkspindle is available!\n\nCurrent version: %s\nLatest version: %s\n\n"
                  "Do you want to download and install the update?",
        {Wide(std::string(BuildVersion) + " (" + std::string(BuildCommit) + ")"), Wide(latest)});
}

// Megabytes with one decimal, written the same in every locale.
std::string Megabytes(std::uint64_t bytes)
{
    char text[32];
    // std::to_chars ignores the locale, so the decimal point is always a dot; 1572864 bytes gives
    // "1.5".
    const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(bytes) / 1048576.0,
        std::chars_format::fixed, 1).ptr;
    return std::string(text, end);
}

std::wstring ProgressText(std::uint64_t downloaded, std::uint64_t total)
{
    // Filled replaces only "%s", so the trailing "%" stays literal and reads like "(50%)".
    return Filled("Downloading: %s MB / %s MB (%s%)",
        {Wide(Megabytes(downloaded)), Wide(Megabytes(total)), std::to_wstring(UpdateProgressPercent(downloaded, total))});
}

// Cancel, Escape and the close box all ask the download to stop; the dialog stays until the
// download thread says it has ended.
void OpenProgressDialog(wxWindow* owner, std::shared_ptr<UpdateProgress> progress)
{
    // Heap-allocated and shown modeless, so the main window keeps running; EndUpdateProgress or
    // the main window's closing destroys it.
    auto* dialog = new wxDialog;
    CreateDialogFromLayout(*dialog, owner, UpdateProgressLayout());
    // The copy of the shared pointer keeps the record alive for the dialog. The handlers only set
    // cancelled and do not skip the event, so neither Cancel nor the close box closes the dialog.
    const auto cancel = [progress](auto&) { progress->cancelled = true; };
    dialog->Bind(wxEVT_BUTTON, cancel, wxID_CANCEL);
    dialog->Bind(wxEVT_CLOSE_WINDOW, cancel);
    // The dialog goes with the main window when that closes first.
    dialog->Bind(wxEVT_DESTROY, [dialog](wxWindowDestroyEvent& event) {
        // Clears the global only when the destroyed window is this dialog and it is still the one
        // recorded.
        if (event.GetWindow() == dialog && progressDialog == dialog)
            progressDialog = nullptr;
        event.Skip();
    });
    // Recorded before Show, so progress updates arriving from now on find the dialog.
    progressDialog = dialog;
    currentProgress = std::move(progress);
    dialog->Show();
    // Focus on Cancel, so a screen reader lands on the one control that acts.
    if (wxWindow* button = dialog->FindWindow(wxID_CANCEL))
        button->SetFocus();
}

void StartDownload(wxWindow* owner, const ReleaseInfo& release)
{
    auto progress = std::make_shared<UpdateProgress>();
    switch (StartUpdateDownload(release, CurrentBuild().installedCopy, progress)) {
    // The progress record goes to the dialog only when the download started; otherwise it is
    // dropped here.
    case UpdateDownloadStart::Started: OpenProgressDialog(owner, std::move(progress)); return;
    case UpdateDownloadStart::AlreadyRunning:
        ShowMessageBox(owner, Translate("An update is already being downloaded."), Translate("Update"), wxOK | wxICON_INFORMATION);
        return;
    // A missing file and a thread that did not start give the same message.
    case UpdateDownloadStart::NoFile:
    case UpdateDownloadStart::NoThread:
        ShowMessageBox(owner, Translate("Failed to download update."), Translate("Error"), wxOK | wxICON_ERROR);
        return;
    }
}

void ShowInstallError(const char* key)
{
    // Owned by GetOwnerWindow.
    ShowMessageBox(GetOwnerWindow(), Translate(key), Translate("Update Error"), wxOK | wxICON_ERROR);
}

void CloseMainWindow()
{
    // Close rather than Destroy, so the main window's own close handling runs.
    if (MainWindowHandle != nullptr)
        MainWindowHandle->Close();
}

} // namespace

void ShowUpdateResult(wxWindow* owner, const UpdateCheckResult& result, bool silent)
{
    const ReleaseInfo& release = result.release;
    // The error text is used as a translation key; a silent check drops it.
    if (!release.error.empty()) {
        if (!silent)
            ShowMessageBox(owner, Translate(release.error.c_str()), Translate("Check for Updates"), wxOK | wxICON_ERROR);
        return;
    }
    if (!release.available) {
        // Only the up-to-date and error answers are silenced; an available release is always
        // announced and asked about.
        if (silent)
            return;
        const std::wstring upToDate = Translate("No updates available. You are running the latest version.");
        // Spoken as well as shown, so the answer is heard even before the box gets focus.
        SpeakWide(upToDate, true);
        ShowMessageBox(owner, upToDate, Translate("Check for Updates"), wxOK | wxICON_INFORMATION);
        return;
    }
    SpeakWide(Filled("Update available. %s", {Wide(release.version)}), true);
    // Only Yes starts a download; No or closing the box does nothing more.
    if (ShowMessageBox(owner, UpdateQuestion(release), Translate("Update Available"), wxYES_NO | wxICON_QUESTION) == wxID_YES)
        StartDownload(owner, release);
}

void ShowUpdateProgress()
{
    // A call while no dialog is open, including after EndUpdateProgress, does nothing.
    if (progressDialog == nullptr || !currentProgress)
        return;
    // Each count is read once, so the gauge and the label show the same numbers.
    const std::uint64_t downloaded = currentProgress->downloaded;
    const std::uint64_t total = currentProgress->total;
    // Each control is looked up and checked separately, so a layout missing one still updates the
    // other.
    if (auto* bar = FindControl<wxGauge>(*progressDialog, IDC_UPDATE_PROGRESS))
        bar->SetValue(UpdateProgressPercent(downloaded, total));
    if (auto* status = FindControl<wxStaticText>(*progressDialog, IDC_UPDATE_STATUS))
        status->SetLabel(ProgressText(downloaded, total));
}

void EndUpdateProgress()
{
    // Safe to call with no dialog open. The UI thread's reference to the record is dropped either
    // way.
    if (progressDialog != nullptr)
        progressDialog->Destroy();
    progressDialog = nullptr;
    currentProgress.reset();
}

void ReportUpdateDownloadFailure()
{
    std::wstring text = Translate("Failed to download update.");
    // The download's own reason, when there is one, follows after a blank line.
    if (const std::string reason = LastUpdateDownloadError(); !reason.empty())
        text += L"\n\n" + Wide(reason);
    ShowMessageBox(MainWindowHandle, text, Translate("Error"), wxOK | wxICON_ERROR);
}

void InstallUpdate()
{
    const auto update = TakeDownloadedUpdate();
    // Nothing taken means no finished download to install.
    if (!update) {
        ShowInstallError("Update file not found. The download may have failed.");
        return;
    }
    // A package goes to the package installer. An archive update gets the program folder, the
    // executable's file name and this process's id.
    const UpdateLaunch launched = update->isInstaller
        ? LaunchPackageInstaller(update->path)
        : LaunchArchiveUpdate(update->path, WideToUtf8(ProgramDirectory()),
              WideToUtf8(GetFileNamePart(Utf8ToWide(ExecutablePath()))), getpid());
    switch (launched) {
    // The main window closes only when the launch started; every failure leaves it open with a
    // message.
    case UpdateLaunch::Started: CloseMainWindow(); return;
    case UpdateLaunch::FileMissing: ShowInstallError("Update file not found. The download may have failed."); return;
    case UpdateLaunch::LaunchFailed:
        // The message names what failed to launch: the installer or the update script.
        ShowInstallError(update->isInstaller ? "Failed to launch installer." : "Failed to launch update script.");
        return;
    }
}
