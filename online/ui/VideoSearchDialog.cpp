/*
 * Shows a modeless dialog that takes a query, a playlist link or a video link, and lists or plays
 * the results. At most one instance exists, tracked in OpenVideoSearchDialog from construction
 * until destruction. The result list is kept by the VideoSearch functions, and Fill copies it into
 * the list box. Listing work goes through results_ and stream lookups through stream_; each
 * request's second function receives the first one's result and updates the list or starts
 * playback. Closing cancels both requests before Destroy, so no answer reaches the dialog while it
 * awaits deletion.
 */
#include "online/ui/VideoSearchDialog.h"

#include "core/AppSettings.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "core/VideoMode.h"
#include "core/WindowPort.h"
#include "online/OnlineRequest.h"
#include "online/VideoSearch.h"
#include "online/YtdlpRunner.h"
#include "playback/MediaOpen.h"
#include "playback/ui/BatchListBox.h"
#include "playback/ui/DialogBuilder.h"

#include <wx/button.h>
#include <wx/textctrl.h>

namespace {

// The query field reads at most this many characters.
constexpr unsigned long MaxQueryLength = 511;

void Say(const char* english)
{
    Speak(TranslateUtf8(english), true);
}

void SayCount(const char* english, int count)
{
    SpeakWide(CountedText(english, count), true);
}

// The address of the video's audio stream, empty when yt-dlp gives none. Any thread.
std::wstring AudioStreamUrl(const std::wstring& videoId)
{
    std::wstring url;
    ResolveAudioStreamUrl(videoId, url);
    return url;
}

void PlayAudioStream(const std::wstring& url)
{
    // An empty address means the lookup failed, so nothing is opened.
    if (url.empty()) {
        Say("Failed to get stream URL");
        return;
    }
    OpenMediaUrl(url);
    Say("Playing");
}

// Where yt-dlp is looked for and how to get it.
std::wstring YtdlpMissingText()
{
    // Joins the folders with commas, for example "A, B", and puts them in place of the first %s in
    // the translated text. A translation without %s is returned unchanged.
    std::wstring folders;
    for (const std::wstring& folder : YtdlpFolders())
        folders += (folders.empty() ? L"" : L", ") + folder;
    std::wstring text = Translate("yt-dlp was not found. It is looked for in %s, then on the PATH. Install the yt-dlp "
                                  "package of your distribution (on Debian: apt install yt-dlp) or put the yt-dlp "
                                  "program in one of those folders, then open this dialog again.");
    if (const std::size_t at = text.find(L"%s"); at != std::wstring::npos)
        text.replace(at, 2, folders);
    return text;
}

class VideoSearchDialog : public wxDialog {
public:
    explicit VideoSearchDialog(wxWindow* owner);
    ~VideoSearchDialog() override;

private:
    void OnKey(wxKeyEvent& event);
    void OnSize(wxSizeEvent& event);
    void Enter();
    void LoadMore();
    void PlaySelected();
    void PlayVideo(const std::wstring& videoId);
    void ShowSearch(VideoPage page);
    void ShowPlaylist(VideoPage page);
    void ShowMore(VideoPage page);
    bool CancelRequests();
    void Fill();

    wxTextCtrl* query_ = nullptr;
    BatchListBox* list_ = nullptr;
    wxButton* loadMore_ = nullptr;
    OnlineRequest results_{Translate("Still searching")}; // a search, a playlist or a further page
    OnlineRequest stream_{Translate("Still loading")};    // the audio address of a video
};

VideoSearchDialog* OpenVideoSearchDialog = nullptr;

VideoSearchDialog::VideoSearchDialog(wxWindow* owner)
{
    // The controls come from a layout and are looked up by id afterwards.
    CreateDialogFromLayout(*this, owner, VideoSearchLayout());
    SetMinSize(wxSize(400, 300));
    query_ = FindControl<wxTextCtrl>(*this, IDC_VIDEO_QUERY);
    list_ = FindControl<BatchListBox>(*this, IDC_VIDEO_RESULTS);
    loadMore_ = FindControl<wxButton>(*this, IDC_VIDEO_LOAD_MORE);
    query_->SetMaxLength(MaxQueryLength);
    Bind(wxEVT_CHAR_HOOK, &VideoSearchDialog::OnKey, this);
    Bind(wxEVT_SIZE, &VideoSearchDialog::OnSize, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        CancelRequests(); // the window is deleted later: nothing may reach it meanwhile
        Destroy();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, wxID_CANCEL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { LoadMore(); }, WindowIdOf(IDC_VIDEO_LOAD_MORE));
    list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { PlaySelected(); });
    // Registered so that ShowVideoSearch raises this window instead of opening a second one; the
    // destructor clears it.
    OpenVideoSearchDialog = this;
    ResetVideoResults();
    Fill();
    query_->SetFocus();
}

VideoSearchDialog::~VideoSearchDialog()
{
    OpenVideoSearchDialog = nullptr;
}

// Enter acts on the control that has the focus; the dialog has no default button.
void VideoSearchDialog::OnKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    wxWindow* focus = FindFocus();
    // The first Escape cancels any pending request and keeps the dialog open; an Escape with
    // nothing pending closes it.
    if (key == WXK_ESCAPE && CancelRequests())
        Say("Cancelled");
    else if (key == WXK_ESCAPE)
        Close();
    else if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && focus == query_)
        Enter();
    else if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && focus == list_)
        PlaySelected();
    else
        event.Skip();
}

void VideoSearchDialog::OnSize(wxSizeEvent& event)
{
    // Positions are in dialog units. For example, a client area of 300 by 200 gives the results
    // list 286 by 120 at (7, 54), and places Cancel at x 243.
    const wxSize client = ClientSizeInDialogUnits(*this);
    if (!IsIconized()) {
        PlaceControl(*this, IDC_VIDEO_QUERY, 7, 22, client.x - 14, 14);
        PlaceControl(*this, IDC_VIDEO_RESULTS, 7, 54, client.x - 14, client.y - 80);
        PlaceControl(*this, IDC_VIDEO_LOAD_MORE, 7, client.y - 20, 60, 14);
        PlaceControl(*this, IDC_CANCEL, client.x - 57, client.y - 20, 50, 14);
    }
    // Skipped so that the default size handling still runs.
    event.Skip();
}

void VideoSearchDialog::Enter()
{
    // The text is cut to MaxQueryLength even though the field already limits its length.
    const std::wstring text = query_->GetValue().ToStdWstring().substr(0, MaxQueryLength);
    if (text.empty())
        return;
    BeginVideoQuery(text);
    Fill();
    // ReadVideoRequest sorts the text into a playlist link, a video link or anything else, which
    // is searched for.
    const VideoRequest request = ReadVideoRequest(text);
    if (request.kind == VideoRequestKind::Playlist) {
        Say("Loading");
        // The id and the query are captured by value, so the request's first function does not
        // touch the dialog.
        results_.Start<VideoPage>([id = request.id] { return ListVideoPlaylist(id); },
            [this](VideoPage page) { ShowPlaylist(std::move(page)); });
    } else if (request.kind == VideoRequestKind::Video) {
        Say("Loading video");
        PlayVideo(request.id);
    } else {
        Say("Searching");
        results_.Start<VideoPage>([query = FirstVideoPageQuery()] { return YouTubeSearch(query); },
            [this](VideoPage page) { ShowSearch(std::move(page)); });
    }
}

void VideoSearchDialog::ShowSearch(VideoPage page)
{
    if (ShowVideoPage(std::move(page))) {
        Fill();
        // When ShowVideoPage reports failure, the list is not refilled.
        SayCount("%d results", static_cast<int>(VideoResults().size()));
    } else {
        Say("No results or search failed");
    }
}

void VideoSearchDialog::ShowPlaylist(VideoPage page)
{
    // Unlike a search, the result of ShowVideoPage is ignored here, and "Playlist loaded" is
    // always spoken.
    ShowVideoPage(std::move(page));
    Fill();
    Say("Playlist loaded");
}

void VideoSearchDialog::LoadMore()
{
    if (!HasMoreVideoResults())
        return;
    Say("Loading more");
    results_.Start<VideoPage>([query = NextVideoPageQuery()] { return YouTubeSearch(query); },
        [this](VideoPage page) { ShowMore(std::move(page)); });
}

void VideoSearchDialog::ShowMore(VideoPage page)
{
    // Speaks how many rows the page added, not the total.
    const int added = AppendVideoPage(std::move(page));
    Fill();
    SayCount("%d more loaded", added);
}

// A video plays as video through its watch page in video mode, else as its audio stream.
void VideoSearchDialog::PlayVideo(const std::wstring& videoId)
{
    // Video mode opens the watch page directly; any other mode first looks up the audio address
    // through stream_.
    if (GetVideoMode()) {
        OpenMediaUrl(MakeWatchUrl(videoId));
        Say("Playing video");
        return;
    }
    stream_.Start<std::wstring>([videoId] { return AudioStreamUrl(videoId); }, PlayAudioStream);
}

bool VideoSearchDialog::CancelRequests()
{
    // Both requests are cancelled: the first result is stored, so the || cannot skip
    // stream_.Cancel. The return value is true when either request was pending.
    const bool listing = results_.Cancel();
    return stream_.Cancel() || listing;
}

void VideoSearchDialog::PlaySelected()
{
    const int line = list_->GetSelection();
    // Refuses no selection and any line beyond the current results.
    if (line == wxNOT_FOUND || static_cast<std::size_t>(line) >= VideoResults().size())
        return;
    Say("Loading");
    PlayVideo(VideoResults()[static_cast<std::size_t>(line)].id);
}

void VideoSearchDialog::Fill()
{
    list_->ReplaceRows(RowsOf(VideoResultLines(), [](const std::wstring& line) { return line; }));
    // The Load more button is enabled only while there are more results to fetch.
    loadMore_->Enable(HasMoreVideoResults());
}

} // namespace

void ShowVideoSearch(wxWindow* owner)
{
    // An open dialog is raised rather than duplicated.
    if (OpenVideoSearchDialog != nullptr) {
        OpenVideoSearchDialog->Raise();
        return;
    }
    // yt-dlp installed since the start is found now.
    if (!IsYtdlpAvailable())
        ReplaceYtdlpPath(LocateYtdlp());
    // The tool is looked up again before refusing, so a copy installed after start-up is found.
    if (!IsYtdlpAvailable()) {
        ShowWindowMessageBox(YtdlpMissingText(), Translate("YouTube"), MessageBoxIcon::Warning, MessageBoxButtons::Ok);
        return;
    }
    (new VideoSearchDialog(owner))->Show();
}
