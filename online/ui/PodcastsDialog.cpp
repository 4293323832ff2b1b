/*
 * Runs the modal Podcasts window: a Subscriptions tab (subscriptions, their episodes and the caret
 * episode's description) and a Search tab (a search field and its results). The lists are filled
 * from the shared state that Podcasts() returns, which the library's Begin and Finish calls
 * change. Each network step makes its Begin call on the window's thread and hands the fetch to one
 * of five OnlineRequest members. That request's second closure makes the matching Finish call and
 * refills a list. Enter and a double click, Escape, F5 and the Ctrl keys are told apart in the
 * event handlers.
 */
#include "online/ui/PodcastsDialog.h"

#include "core/FileFilters.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "core/WindowPort.h"
#include "online/EpisodeDownloadCommands.h"
#include "online/OnlineRequest.h"
#include "online/PodcastLibrary.h"
#include "online/PodcastOpmlCommands.h"
#include "online/ui/AddPodcastDialog.h"
#include "online/ui/DialogLabels.h"
#include "platform/system/AccessibleNames.h"
#include "platform/system/ListCaret.h"
#include "playback/ui/BatchListBox.h"
#include "playback/ui/NotebookPageKeys.h"
#include "resources/PodcastsDialogLayout.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <memory>

namespace {

// The toolkit reports Enter in a list as a double click; the event being handled tells them apart.
bool PressedEnter()
{
    // gtk_get_current_event gives a copy of the event being handled, or null outside one, and that
    // copy has to be freed.
    GdkEvent* event = gtk_get_current_event();
    const bool key = event != nullptr && event->type == GDK_KEY_PRESS;
    if (event != nullptr)
        gdk_event_free(event);
    return key;
}

std::vector<int> SelectedRows(const wxListBox* list)
{
    wxArrayInt selections;
    list->GetSelections(selections);
    return {selections.begin(), selections.end()};
}

class PodcastsDialog : public wxDialog {
public:
    PodcastsDialog(wxWindow* owner, const ShowTextFunction& showText)
        : wxDialog(owner, wxID_ANY, Translate(podcastlayout::DialogTitle), wxDefaultPosition, wxSize(760, 560),
              wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
          showText_(showText)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        tabs_ = new wxNotebook(this, IDC_PODCAST_TABS);
        tabs_->AddPage(MakeSubscriptionsPage(), Translate(podcastlayout::SubscriptionsTab));
        tabs_->AddPage(MakeSearchPage(), Translate(podcastlayout::SearchTab));
        // Named once its pages are in: an object the screen reader already knows reports the
        // selection of each page added, which would be read before the window's own name.
        SetAccessibleName(tabs_->GetHandle(), TranslateUtf8(podcastlayout::DialogTitle));
        ChangePagesByKeys(*tabs_);
        sizer->Add(tabs_, 1, wxEXPAND | wxALL, 7);
        sizer->Add(new wxButton(this, wxID_CANCEL, Translate(podcastlayout::CloseButton)), 0, wxALIGN_RIGHT | wxALL, 7);
        SetSizer(sizer);
        SetMinSize(wxSize(400, 250));
        // The Close button carries wxID_CANCEL, so it and Escape both end the modal loop with the
        // same id.
        SetEscapeId(wxID_CANCEL);
        BindEvents();
        // Started before the first fill, which reads the subscriptions from Podcasts().
        StartPodcastSession();
        FillSubscriptions();
        subscriptions_->SetFocus();
    }

    ~PodcastsDialog() override
    {
        // The cursor-changed handler was connected straight to the GTK tree view with this dialog
        // as its data, which wx does not track, so it is disconnected before the dialog's members
        // go.
        g_signal_handlers_disconnect_by_data(episodes_->m_treeview, this);
    }

private:
    wxPanel* MakeSubscriptionsPage()
    {
        auto* page = new wxPanel(tabs_);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* lists = new wxBoxSizer(wxHORIZONTAL);
        auto* left = new wxBoxSizer(wxVERTICAL);
        auto* right = new wxBoxSizer(wxVERTICAL);
        subscriptions_ = AddLabelledList(page, left, podcastlayout::SubscriptionsLabel, IDC_PODCAST_SUBSCRIPTIONS, wxLB_SINGLE);
        // Subscriptions allow one selection; episodes allow several (wxLB_EXTENDED), so several
        // can be played or downloaded together.
        episodes_ = AddLabelledList(page, right, podcastlayout::EpisodesLabel, IDC_PODCAST_EPISODES, wxLB_EXTENDED);
        auto* descriptionLabel = new wxStaticText(page, wxID_ANY, Translate(podcastlayout::DescriptionLabel));
        description_ = new wxTextCtrl(page, IDC_PODCAST_DESCRIPTION, wxEmptyString, wxDefaultPosition, wxDefaultSize,
            wxTE_MULTILINE | wxTE_READONLY);
        TieLabel(descriptionLabel, description_);
        right->Add(descriptionLabel, 0, wxTOP | wxBOTTOM, 4);
        right->Add(description_, 1, wxEXPAND);
        lists->Add(left, 1, wxEXPAND | wxRIGHT, 8);
        // Proportions 1 and 2 give the episodes side two thirds of the width.
        lists->Add(right, 2, wxEXPAND);
        sizer->Add(lists, 1, wxEXPAND | wxALL, 7);
        sizer->Add(new wxStaticText(page, wxID_ANY, Translate(podcastlayout::SubscriptionsHint)), 0, wxLEFT | wxRIGHT, 7);
        AddButtonRow(page, sizer,
            {{IDC_PODCAST_DOWNLOAD, podcastlayout::DownloadButton},
                {IDC_PODCAST_DOWNLOAD_ALL, podcastlayout::DownloadAllButton},
                {IDC_PODCAST_EXPORT, podcastlayout::ExportButton},
                {IDC_PODCAST_REFRESH, podcastlayout::RefreshButton}});
        page->SetSizer(sizer);
        return page;
    }

    wxPanel* MakeSearchPage()
    {
        auto* page = new wxPanel(tabs_);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* top = new wxBoxSizer(wxHORIZONTAL);
        auto* label = new wxStaticText(page, wxID_ANY, Translate(podcastlayout::SearchLabel));
        searchText_ = new wxTextCtrl(page, IDC_PODCAST_SEARCH_TEXT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
            wxTE_PROCESS_ENTER);
        searchText_->SetMaxLength(255);
        TieLabel(label, searchText_);
        top->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        top->Add(searchText_, 1, wxEXPAND | wxRIGHT, 6);
        top->Add(new wxButton(page, IDC_PODCAST_SEARCH, Translate(podcastlayout::SearchButton)));
        sizer->Add(top, 0, wxEXPAND | wxALL, 7);
        results_ = new BatchListBox(page, IDC_PODCAST_RESULTS, wxLB_SINGLE);
        // Named directly, as the results list has no label of its own.
        NameControl(results_, Translate("Search results"));
        sizer->Add(results_, 1, wxEXPAND | wxLEFT | wxRIGHT, 7);
        sizer->Add(new wxStaticText(page, wxID_ANY, Translate(podcastlayout::SearchHint)), 0, wxALL, 7);
        AddButtonRow(page, sizer,
            {{IDC_PODCAST_SUBSCRIBE, podcastlayout::SubscribeButton}, {IDC_PODCAST_IMPORT, podcastlayout::ImportButton},
                {IDC_PODCAST_ADD_URL, podcastlayout::AddUrlButton}});
        page->SetSizer(sizer);
        return page;
    }

    static BatchListBox* AddLabelledList(wxWindow* page, wxSizer* sizer, const char* text, int id, long style)
    {
        auto* label = new wxStaticText(page, wxID_ANY, Translate(text));
        auto* list = new BatchListBox(page, id, style);
        TieLabel(label, list);
        sizer->Add(label, 0, wxBOTTOM, 4);
        sizer->Add(list, 1, wxEXPAND);
        return list;
    }

    static void AddButtonRow(wxWindow* page, wxSizer* sizer, std::initializer_list<std::pair<int, const char*>> buttons)
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        for (const auto& [id, text] : buttons)
            row->Add(new wxButton(page, id, Translate(text)), 0, wxRIGHT, 6);
        sizer->Add(row, 0, wxALL, 7);
    }

    void BindEvents()
    {
        Bind(wxEVT_CHAR_HOOK, &PodcastsDialog::OnCharHook, this);
        subscriptions_->Bind(wxEVT_KEY_DOWN, &PodcastsDialog::OnSubscriptionsKey, this);
        // Enter or a double click opens the subscription and moves the focus to its episodes.
        subscriptions_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OpenSelected(); });
        episodes_->Bind(wxEVT_KEY_DOWN, &PodcastsDialog::OnEpisodesKey, this);
        episodes_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
            // Enter plays every selected episode; a mouse double click plays only the row under
            // the caret, whatever else is selected.
            PlayEpisodes(PressedEnter() ? SelectedRows(episodes_) : std::vector<int>{ListCaretLine(episodes_->GetHandle())});
        });
        // Through the GTK signal, so the description follows the caret even when Ctrl+Up or
        // Ctrl+Down move it without changing the selection.
        g_signal_connect(episodes_->m_treeview, "cursor-changed", G_CALLBACK(OnEpisodeCaret), this);
        description_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
            event.Skip();
            // Deferred so the caret is put at the start after the focus change has run, leaving
            // nothing selected in the text.
            CallAfter([this] { description_->SetSelection(0, 0); });
        });
        searchText_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Search(); });
        results_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
            // In the results, Enter previews the feed while a double click subscribes to it.
            if (PressedEnter())
                Preview();
            else
                Subscribe();
        });
        BindButton(IDC_PODCAST_REFRESH, [this] { Refresh(); });
        BindButton(IDC_PODCAST_DOWNLOAD, [this] {
            const PodcastState& state = Podcasts();
            DownloadSelectedEpisodesCommand(state.episodes, SelectedRows(episodes_), state.subscriptions,
                state.currentSubscriptionId);
        });
        BindButton(IDC_PODCAST_DOWNLOAD_ALL, [] {
            const PodcastState& state = Podcasts();
            DownloadAllEpisodesCommand(state.episodes, state.subscriptions, state.currentSubscriptionId);
        });
        BindButton(IDC_PODCAST_EXPORT, [this] { ExportOpml(); });
        BindButton(IDC_PODCAST_SEARCH, [this] { Search(); });
        BindButton(IDC_PODCAST_SUBSCRIBE, [this] { Subscribe(); });
        BindButton(IDC_PODCAST_IMPORT, [this] { ImportOpml(); });
        BindButton(IDC_PODCAST_ADD_URL, [this] { AddUrl(); });
    }

    void BindButton(int id, std::function<void()> action)
    {
        // The action is moved into a handler that ignores the event and is bound only to buttons
        // with this id.
        Bind(wxEVT_BUTTON, [action = std::move(action)](wxCommandEvent&) { action(); }, id);
    }

    // Escape ends what is being fetched, else closes from every control (lists keep it
    // otherwise); F5 refreshes, as the hint says.
    void OnCharHook(wxKeyEvent& event)
    {
        // A running request takes the first Escape; only an Escape with nothing left to cancel
        // closes the window.
        if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE && CancelRequests())
            SayText("Cancelled");
        else if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE)
            EndModal(wxID_CANCEL);
        else if (event.GetKeyCode() == WXK_F5 && event.GetModifiers() == wxMOD_NONE && tabs_->GetSelection() == 0)
            Refresh();
        else
            event.Skip();
    }

    bool CancelRequests()
    {
        bool cancelled = false;
        for (OnlineRequest* request : {&feed_, &preview_, &search_, &addition_, &import_})
            cancelled = request->Cancel() || cancelled;
        return cancelled;
    }

    void OnSubscriptionsKey(wxKeyEvent& event)
    {
        const int key = event.GetKeyCode();
        const bool ctrl = event.GetModifiers() == wxMOD_CONTROL;
        // Delete asks before unsubscribing; Ctrl alone with Up or Down moves the selected
        // subscription.
        if (key == WXK_DELETE)
            ConfirmUnsubscribe();
        else if (ctrl && (key == WXK_UP || key == WXK_DOWN))
            MoveSelected(key == WXK_UP ? -1 : 1);
        else
            event.Skip();
    }

    // Ctrl+Up and Ctrl+Down move the caret alone, Ctrl+Space adds its row to the selection or
    // takes it out, so that rows apart can be picked from the keyboard.
    void OnEpisodesKey(wxKeyEvent& event)
    {
        const int key = event.GetKeyCode();
        const bool ctrl = event.GetModifiers() == wxMOD_CONTROL;
        if (ctrl && (key == WXK_UP || key == WXK_DOWN))
            MoveEpisodeCaret(key == WXK_UP ? -1 : 1);
        else if (ctrl && key == WXK_SPACE)
            ToggleCaretEpisode();
        else
            event.Skip();
    }

    void MoveEpisodeCaret(int delta)
    {
        const int rows = static_cast<int>(episodes_->GetCount());
        if (rows == 0)
            return;
        // Clamped to the list, e.g. with 5 rows a caret on 4 moved down stays on 4, and a caret on
        // 0 moved up stays on 0.
        const int caret = std::clamp(ListCaretLine(episodes_->GetHandle()) + delta, 0, rows - 1);
        SetListCaretLine(episodes_->GetHandle(), caret);
    }

    void ToggleCaretEpisode()
    {
        const int caret = ListCaretLine(episodes_->GetHandle());
        // Keeps the path built below inside the rows.
        if (caret < 0 || caret >= static_cast<int>(episodes_->GetCount()))
            return;
        // Through the tree view itself, which leaves the caret where it is.
        GtkTreeSelection* selection = gtk_tree_view_get_selection(episodes_->m_treeview);
        GtkTreePath* path = gtk_tree_path_new_from_indices(caret, -1);
        if (gtk_tree_selection_path_is_selected(selection, path))
            gtk_tree_selection_unselect_path(selection, path);
        else
            gtk_tree_selection_select_path(selection, path);
        // The path was allocated by gtk_tree_path_new_from_indices and is freed after use.
        gtk_tree_path_free(path);
    }

    static void OnEpisodeCaret(GtkTreeView*, gpointer dialog)
    {
        // Static so it can serve as the C callback; dialog is the pointer given to
        // g_signal_connect.
        static_cast<PodcastsDialog*>(dialog)->ShowCaretDescription();
    }

    void ShowCaretDescription()
    {
        const int row = ListCaretLine(episodes_->GetHandle());
        const std::vector<PodcastEpisode>& episodes = Podcasts().episodes;
        // The same caret reported again leaves the text alone instead of rewriting it and
        // scrolling it back to the top.
        if (row == shownRow_)
            return;
        shownRow_ = row;
        // A caret outside Podcasts().episodes empties the text.
        if (row < 0 || static_cast<std::size_t>(row) >= episodes.size()) {
            description_->ChangeValue(wxEmptyString);
            return;
        }
        const PodcastEpisode& episode = episodes[static_cast<std::size_t>(row)];
        // Descriptions are HTML; the box shows them as plain text, scrolled to the top.
        description_->ChangeValue(HtmlToPlainText(episode.description));
        description_->ShowPosition(0);
    }

    void FillSubscriptions(int select = 0)
    {
        subscriptions_->ReplaceRows(
            RowsOf(Podcasts().subscriptions, [](const PodcastSubscription& subscription) { return subscription.name; }));
        // The index is checked against the state, so select past the end (e.g. 0 with no
        // subscriptions left) leaves nothing selected.
        if (select >= 0 && static_cast<std::size_t>(select) < Podcasts().subscriptions.size())
            subscriptions_->SelectOnly(select);
    }

    void EmptyEpisodes()
    {
        episodes_->EmptyRows();
        // -2 differs from every caret value, so the next caret report always fills the
        // description.
        shownRow_ = -2;
        description_->ChangeValue(wxEmptyString);
    }

    // The first episode is selected, under the caret and described once every row is in; a long
    // list says meanwhile what it is doing. The rows become the list's texts as they go in:
    // 100,000 of them at once kept the window waiting 0.1 s.
    void FillEpisodes(std::vector<std::wstring> rows, bool focusEpisodes)
    {
        EmptyEpisodes();
        // Shared so the row closure keeps the texts alive while the list goes on filling after
        // this call returns.
        const auto texts = std::make_shared<const std::vector<std::wstring>>(std::move(rows));
        const bool filling = episodes_->ReplaceRows(texts->size(),
            [texts](std::size_t row) { return wxString((*texts)[row]); },
            [this, focusEpisodes] {
                ShowCaretDescription();
                SayEpisodeCount();
                if (focusEpisodes)
                    episodes_->SetFocus();
            });
        if (!texts->empty())
            episodes_->SelectOnly(0);
        // Spoken only when ReplaceRows reports that filling goes on past this call, e.g. "Loading
        // 100000 episodes".
        if (filling)
            SpeakWide(CountedText("Loading %d episodes", static_cast<int>(texts->size())), true);
    }

    // Loads the selected subscription's episodes (then focused when asked); a failed load shows
    // what the server did.
    void LoadSelected(bool touch, bool focusEpisodes)
    {
        // An empty address means nothing is opened and the episode list stays as it is.
        const std::wstring url = BeginOpenSubscription(subscriptions_->GetSelection());
        if (url.empty())
            return;
        EmptyEpisodes();
        feed_.Start<FetchedFeed>([url] { return FetchFeed(url); }, [this, url, touch, focusEpisodes](FetchedFeed feed) {
            // The report and rows are taken out first, since once feed is moved into
            // FinishOpenSubscription they can no longer be read from it.
            const FeedFetchReport report = feed.report;
            std::vector<std::wstring> rows = std::move(feed.rows);
            if (FinishOpenSubscription(std::move(feed), touch))
                FillEpisodes(std::move(rows), focusEpisodes);
            else
                showText_(this, Translate("Podcast Load Failed"), FormatFeedFetchReport(url, report));
        });
    }

    void OpenSelected()
    {
        // Opening focuses the episodes; Refresh passes true for touch and leaves the focus where
        // it is.
        LoadSelected(false, true);
    }

    void Refresh()
    {
        LoadSelected(true, false);
    }

    void ConfirmUnsubscribe()
    {
        const int row = subscriptions_->GetSelection();
        // With nothing selected, or a row past the state's subscriptions, no question is asked.
        if (row == wxNOT_FOUND || static_cast<std::size_t>(row) >= Podcasts().subscriptions.size())
            return;
        const std::wstring question = Translate("Unsubscribe from \"")
            + Podcasts().subscriptions[static_cast<std::size_t>(row)].name + L"\"?";
        // The list is refilled only on Yes and a successful Unsubscribe; the focus goes back to
        // the subscriptions either way.
        if (ShowWindowMessageBox(question, Translate("Unsubscribe"), MessageBoxIcon::Warning, MessageBoxButtons::YesNo)
                == MessageBoxAnswer::Yes
            && Unsubscribe(row))
            FillSubscriptions();
        subscriptions_->SetFocus();
    }

    void MoveSelected(int delta)
    {
        const int row = subscriptions_->GetSelection();
        if (row == wxNOT_FOUND)
            return;
        // A negative target leaves the list as it is; otherwise it is refilled with the moved row
        // selected.
        const int target = MoveSubscription(row, delta);
        if (target < 0)
            return;
        FillSubscriptions(target);
    }

    void Search()
    {
        const std::wstring text = searchText_->GetValue().ToStdWstring();
        // When BeginPodcastSearch refuses the text, the old results stay listed.
        if (!BeginPodcastSearch(text))
            return;
        // Old results are cleared before the search starts, so none stay listed while it runs.
        results_->EmptyRows();
        search_.Start<PodcastSearchOutcome>([text] { return RunPodcastSearch(text); },
            [this](PodcastSearchOutcome outcome) { ShowResults(std::move(outcome)); });
    }

    void ShowResults(PodcastSearchOutcome outcome)
    {
        if (!FinishPodcastSearch(std::move(outcome)))
            return;
        results_->ReplaceRows(RowsOf(Podcasts().searchResults, [](const PodcastSearchResult& result) {
            // E.g. collection "Daily" by artist "Radio" reads "Daily - Radio"; without an artist
            // it reads "Daily".
            return result.artistName.empty() ? result.collectionName : result.collectionName + L" - " + result.artistName;
        }));
        // The first result is selected and focused, so Enter previews it at once.
        results_->SetSelection(0);
        results_->SetFocus();
    }

    void Preview()
    {
        const std::wstring url = BeginPreview(results_->GetSelection());
        if (!url.empty())
            preview_.Start<FetchedFeed>([url] { return FetchFeed(url); }, [](FetchedFeed feed) { FinishPreview(feed); });
    }

    void Subscribe()
    {
        if (SubscribeSearchResult(results_->GetSelection()))
            FillSubscriptions();
    }

    void AddUrl()
    {
        AddPodcastRequest request;
        // The dialog itself refuses empty addresses; a Cancel also returns here.
        if (!ShowAddPodcastDialog(this, request) || request.feedUrl.empty())
            return;
        BeginAddFeed();
        // The fetch closure holds its own copy of the request with the credentials; the finishing
        // closure keeps only the address.
        addition_.Start<FetchedFeed>([request] { return FetchFeed(request.feedUrl, request.userName, request.password); },
            [this, url = request.feedUrl](FetchedFeed feed) {
                const FeedAddition outcome = FinishAddFeed(url, feed);
                // Outcomes other than Added and FetchFailed change nothing in the window.
                if (outcome == FeedAddition::Added)
                    FillSubscriptions();
                else if (outcome == FeedAddition::FetchFailed)
                    showText_(this, Translate("Podcast Fetch Failed"), FormatFeedFetchReport(url, feed.report));
            });
    }

    void ImportOpml()
    {
        wxFileDialog dialog(this, Translate("Import OPML"), wxEmptyString, wxEmptyString,
            ChooserWildcard(OpmlImportFilters), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        // wxFD_FILE_MUST_EXIST keeps the chooser from returning a file that does not exist.
        if (dialog.ShowModal() != wxID_OK)
            return;
        std::vector<OpmlFeedEntry> entries = BeginOpmlImport(dialog.GetPath().ToStdWstring());
        if (entries.empty())
            return;
        // The entries are copied into the fetch closure, which names the feeds; the finish adds
        // them and refills the list.
        import_.Start<std::vector<OpmlFeedEntry>>([entries] { return NameOpmlFeeds(entries); },
            [this](std::vector<OpmlFeedEntry> named) {
                FinishOpmlImport(named);
                FillSubscriptions();
            });
    }

    void ExportOpml()
    {
        // With nothing to export, no chooser is shown.
        if (!HaveSubscriptionsToExport())
            return;
        wxFileDialog dialog(this, Translate("Export OPML"), wxEmptyString, L"podcasts.opml",
            ChooserWildcard(OpmlExportFilters), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK)
            return;
        wxString path = dialog.GetPath();
        // The .opml suffix is added only when the last path part has no dot, e.g.
        // "/home/x.d/feeds" becomes "/home/x.d/feeds.opml", while "feeds.xml" is kept.
        if (path.AfterLast('/').Find('.') == wxNOT_FOUND)
            path += L".opml";
        ExportOpmlFeeds(path.ToStdWstring());
    }

    // A reference to the caller's function, which outlives the dialog because ShowPodcastsDialog
    // runs it modally.
    const ShowTextFunction& showText_;
    wxNotebook* tabs_ = nullptr;
    BatchListBox* subscriptions_ = nullptr;
    BatchListBox* episodes_ = nullptr;
    wxTextCtrl* description_ = nullptr;
    wxTextCtrl* searchText_ = nullptr;
    BatchListBox* results_ = nullptr;
    int shownRow_ = -2; // the episode whose description is shown; -2 forces the next showing
    OnlineRequest feed_{Translate("Still loading")}; // episodes of a subscription
    OnlineRequest preview_{Translate("Still loading")};
    OnlineRequest search_{Translate("Still searching")};
    // Add URL and the titles of an OPML import run side by side: neither ends the other.
    OnlineRequest addition_{Translate("Still fetching")};
    OnlineRequest import_{Translate("Still fetching")};
};

} // namespace

void ShowPodcastsDialog(wxWindow* owner, const ShowTextFunction& showText)
{
    // The dialog lives on the stack, so its lists and requests are destroyed as soon as ShowModal
    // returns.
    PodcastsDialog dialog(owner, showText);
    dialog.ShowModal();
}
