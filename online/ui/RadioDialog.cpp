/*
 * Runs the Internet radio dialog, a modal notebook with a favorites page and a search page.
 * Favorites are re-read from their store and redrawn through ReloadFavorites after every change. A
 * search runs on a worker through search_ and fills RadioResultList, whose indices match the rows
 * of the results list. Turning a result into a playable address may need a second worker request
 * through streams_ and then a popup menu of candidates. The country list loads on another thread,
 * which reaches the dialog only through DialogOpen and OpenRadioDialog; ShowRadioDialog sets both
 * just for the span of ShowModal.
 */
#include "online/ui/RadioDialog.h"

#include "core/FileFilters.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "online/OnlineRequest.h"
#include "online/RadioFavorites.h"
#include "online/RadioPlaylists.h"
#include "online/RadioSearch.h"
#include "online/RadioStreams.h"
#include "online/StationLists.h"
#include "online/ui/DialogLabels.h"
#include "online/ui/StationDialog.h"
#include "platform/system/AccessibleNames.h"
#include "playback/Playlist.h"
#include "platform/system/TextHelpers.h"
#include "playback/ui/BatchListBox.h"
#include "playback/ui/NotebookPageKeys.h"
#include "resources/RadioDialogLayout.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <atomic>
#include <functional>

namespace {

// Row i of the results list shows element i; Search clears both together, and readers still check
// an index against size() before using it.
std::vector<RadioSearchResult> RadioResultList; // the last search's results, for the whole run
class RadioDialog;
// Points at the stack dialog only while ShowRadioDialog's ShowModal runs; code queued from another
// thread must test it for null because it may run after the dialog closed.
RadioDialog* OpenRadioDialog = nullptr;        // user-interface thread
// Only decides whether a call is queued to the user-interface thread; the pointer above is checked
// again there, so a stale true does no harm.
std::atomic<bool> DialogOpen{false};           // read by the country thread

// If the clipboard cannot be opened, this returns with nothing copied and nothing spoken; Flush
// asks the clipboard to keep the text after the program exits.
void CopyToClipboard(const std::wstring& text)
{
    wxClipboardLocker locker;
    if (!locker)
        return;
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Flush();
    SpeakWide(Translate("URL copied"), true);
}

// How taking a result's address ended.
struct TakenAddress {
    // Empty when no address was found or the menu was dismissed; the play and add paths speak a
    // failure only when offered is false.
    std::wstring url;
    bool offered = false; // a menu of candidates was shown (dismissing it says nothing)
};

// Its controls are created by the page builders in the constructor, so every member pointer is set
// before BindEvents and before any handler can run.
class RadioDialog : public wxDialog {
public:
    // The pages must exist before events are bound, favorites are loaded with the first row
    // selected, and the country row is shown or hidden to match the source chosen at start.
    explicit RadioDialog(wxWindow* owner)
        : wxDialog(owner, wxID_ANY, Translate(radiolayout::DialogTitle), wxDefaultPosition, wxSize(700, 560),
              wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        tabs_ = new wxNotebook(this, IDC_RADIO_TABS);
        tabs_->AddPage(MakeFavoritesPage(), Translate(radiolayout::FavoritesTab));
        tabs_->AddPage(MakeSearchPage(), Translate(radiolayout::SearchTab));
        // Named once its pages are in: an object the screen reader already knows reports the
        // selection of each page added, which would be read before the window's own name.
        SetAccessibleName(tabs_->GetHandle(), TranslateUtf8(radiolayout::DialogTitle));
        ChangePagesByKeys(*tabs_);
        sizer->Add(tabs_, 1, wxEXPAND | wxALL, 7);
        auto* close = new wxButton(this, wxID_CANCEL, Translate(radiolayout::CloseButton));
        sizer->Add(close, 0, wxALIGN_RIGHT | wxALL, 7);
        SetSizer(sizer);
        SetMinSize(wxSize(300, 200));
        SetEscapeId(wxID_CANCEL);
        BindEvents();
        ReloadFavorites(0);
        ShowCountryControls();
        favorites_->SetFocus();
    }

    // Clear also empties the edit text, so the typed country is saved first and put back; with
    // nothing typed, the first item (any country) is selected.
    void FillCountries()
    {
        const wxString typed = country_->GetValue();
        country_->Clear();
        country_->Append(Translate(radiolayout::AnyCountry));
        for (const std::wstring& name : RadioCountries())
            country_->Append(name);
        if (!typed.empty())
            country_->SetValue(typed);
        else
            country_->SetSelection(0);
    }

private:
    // favorites_ is assigned here, so this must run before BindEvents and ReloadFavorites.
    wxPanel* MakeFavoritesPage()
    {
        auto* page = new wxPanel(tabs_);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        favorites_ = new BatchListBox(page, IDC_RADIO_FAVORITES, wxLB_SINGLE);
        NameControl(favorites_, wxString::FromUTF8(TranslateUtf8(radiolayout::FavoritesTab)));
        sizer->Add(favorites_, 1, wxEXPAND | wxALL, 7);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        // Each pair is a button id and its label, so the three buttons line up left to right with
        // 6 pixels between.
        for (const auto& [id, text] : {std::pair{IDC_RADIO_ADD, radiolayout::AddButton},
                 std::pair{IDC_RADIO_IMPORT, radiolayout::ImportButton}, std::pair{IDC_RADIO_EXPORT, radiolayout::ExportButton}})
            row->Add(new wxButton(page, id, Translate(text)), 0, wxRIGHT, 6);
        sizer->Add(row, 0, wxALL, 7);
        sizer->Add(new wxStaticText(page, wxID_ANY, Translate(radiolayout::FavoritesHint)), 0, wxALL, 7);
        page->SetSizer(sizer);
        return page;
    }

    // Three columns with column 1 growable: row one is source label, choice and a spacer; row two
    // is a spacer, the words box and Search; row three is the country label and box, which
    // ShowCountryControls may hide.
    wxPanel* MakeSearchPage()
    {
        auto* page = new wxPanel(tabs_);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* top = new wxFlexGridSizer(3, 6, 6);
        top->AddGrowableCol(1);
        auto* sourceLabel = new wxStaticText(page, wxID_ANY, Translate(radiolayout::SourceLabel));
        source_ = new wxChoice(page, IDC_RADIO_SOURCE);
        for (const wchar_t* name : radiolayout::Sources)
            source_->Append(name);
        source_->SetSelection(0);
        TieLabel(sourceLabel, source_);
        words_ = new wxTextCtrl(page, IDC_RADIO_SEARCH_WORDS, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
        words_->SetMaxLength(255);
        NameControl(words_, Translate("Search terms"));
        top->Add(sourceLabel, 0, wxALIGN_CENTER_VERTICAL);
        top->Add(source_, 0, wxEXPAND);
        top->AddSpacer(0);
        top->AddSpacer(0);
        top->Add(words_, 0, wxEXPAND);
        top->Add(new wxButton(page, IDC_RADIO_SEARCH, Translate(radiolayout::SearchButton)));
        countryLabel_ = new wxStaticText(page, IDC_RADIO_COUNTRY_LABEL, Translate(radiolayout::CountryLabel));
        country_ = new wxComboBox(page, IDC_RADIO_COUNTRY);
        country_->Append(Translate(radiolayout::AnyCountry));
        country_->SetSelection(0);
        TieLabel(countryLabel_, country_);
        top->Add(countryLabel_, 0, wxALIGN_CENTER_VERTICAL);
        top->Add(country_, 0, wxEXPAND);
        sizer->Add(top, 0, wxEXPAND | wxALL, 7);
        auto* resultsLabel = new wxStaticText(page, IDC_RADIO_RESULTS_LABEL, Translate(radiolayout::ResultsLabel));
        results_ = new BatchListBox(page, IDC_RADIO_RESULTS, wxLB_SINGLE);
        TieLabel(resultsLabel, results_);
        sizer->Add(resultsLabel, 0, wxLEFT | wxRIGHT, 7);
        sizer->Add(results_, 1, wxEXPAND | wxALL, 7);
        sizer->Add(new wxButton(page, IDC_RADIO_ADD_FAVORITE, Translate(radiolayout::AddFavoriteButton)), 0, wxALL, 7);
        sizer->Add(new wxStaticText(page, wxID_ANY, Translate(radiolayout::ResultsHint)), 0, wxALL, 7);
        page->SetSizer(sizer);
        return page;
    }

    // The char hook on the dialog sees Escape before any control does, so a running request is
    // cancelled before the list handlers would close the dialog.
    void BindEvents()
    {
        Bind(wxEVT_CHAR_HOOK, &RadioDialog::OnCharHook, this);
        favorites_->Bind(wxEVT_KEY_DOWN, &RadioDialog::OnFavoritesKey, this);
        favorites_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { PlayFavorite(); });
        results_->Bind(wxEVT_KEY_DOWN, &RadioDialog::OnResultsKey, this);
        results_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { PlayResult(); });
        words_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Search(); });
        source_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ShowCountryControls(); });
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Search(); }, IDC_RADIO_SEARCH);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddStation(); }, IDC_RADIO_ADD);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Import(); }, IDC_RADIO_IMPORT);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Export(); }, IDC_RADIO_EXPORT);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddResult(); }, IDC_RADIO_ADD_FAVORITE);
    }

    // Layout on the page gives the hidden country row's space back to the results list.
    void ShowCountryControls()
    {
        const bool shown = source_->GetSelection() == RadioSourceRadioBrowser;
        countryLabel_->Show(shown);
        country_->Show(shown);
        country_->GetParent()->Layout();
    }

    // A selection past the end clamps to the last row, e.g. asking for 5 with 3 favorites selects
    // 2; a negative index or an empty list leaves nothing selected.
    void ReloadFavorites(int select)
    {
        ReloadRadioFavorites();
        favorites_->ReplaceRows(RowsOf(RadioFavoriteList(), [](const RadioFavorite& favorite) { return favorite.name; }));
        const int count = static_cast<int>(RadioFavoriteList().size());
        if (select >= 0 && count > 0)
            favorites_->SelectOnly(std::min(select, count - 1));
    }

    // Escape while a search or a stream lookup runs ends it; the next one closes the dialog.
    void OnCharHook(wxKeyEvent& event)
    {
        if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE && CancelRequests())
            SpeakWide(Translate("Cancelled"), true);
        else
            event.Skip();
    }

    // streams_.Cancel() sits first in the || and search_.Cancel() ran on the line before, so both
    // requests are always cancelled whichever was running.
    bool CancelRequests()
    {
        const bool searching = search_.Cancel();
        return streams_.Cancel() || searching;
    }

    // Escape closes at once. With no selection, Enter, Delete, F2 and every Ctrl combination are
    // swallowed so they do nothing. Deleting reselects the same index, which lands on the next
    // favorite, or the new last one when the last was removed. A Delete the store refuses reaches
    // the final branch and is also swallowed.
    void OnFavoritesKey(wxKeyEvent& event)
    {
        const int selected = favorites_->GetSelection();
        const int key = event.GetKeyCode();
        const bool ctrl = event.GetModifiers() == wxMOD_CONTROL;
        if (key == WXK_ESCAPE)
            EndModal(wxID_CANCEL);
        else if (selected == wxNOT_FOUND)
            event.Skip(key != WXK_RETURN && key != WXK_NUMPAD_ENTER && key != WXK_DELETE && key != WXK_F2 && !ctrl);
        else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
            PlayFavorite();
        else if (key == WXK_F2)
            EditFavorite(selected);
        else if (key == WXK_DELETE && RemoveRadioFavorite(selected))
            ReloadFavorites(selected);
        else if (ctrl && (key == WXK_UP || key == WXK_DOWN))
            MoveFavorite(selected, key == WXK_UP ? -1 : 1);
        else if (ctrl && key == 'C')
            CopyToClipboard(RadioFavoriteList()[static_cast<std::size_t>(selected)].url);
        else
            event.Skip(key != WXK_DELETE);
    }

    void PlayFavorite()
    {
        const int selected = favorites_->GetSelection();
        if (selected != wxNOT_FOUND)
            PlayStationAddress(RadioFavoriteList()[static_cast<std::size_t>(selected)].url);
    }

    // A negative target means nothing moved, and the list is left as it was.
    void MoveFavorite(int selected, int delta)
    {
        const int target = MoveRadioFavorite(selected, delta);
        if (target >= 0)
            ReloadFavorites(target);
    }

    // The name and address are copied because the edit dialog changes them in place; the list is
    // redrawn only if the user confirms and the store accepts the edit.
    void EditFavorite(int selected)
    {
        const RadioFavorite favorite = RadioFavoriteList()[static_cast<std::size_t>(selected)];
        std::wstring name = favorite.name;
        std::wstring url = favorite.url;
        if (ShowEditStationDialog(this, name, url) && EditRadioFavorite(selected, name, url))
            ReloadFavorites(selected);
    }

    // The add dialog is prefilled with the playing track only when the index is inside the
    // playlist and the entry is a network address; otherwise it starts empty.
    void AddStation()
    {
        std::wstring initial;
        if (CurrentTrackIndex >= 0 && static_cast<std::size_t>(CurrentTrackIndex) < Playlist.size()
            && IsNetworkUrl(Playlist[static_cast<std::size_t>(CurrentTrackIndex)]))
            initial = Playlist[static_cast<std::size_t>(CurrentTrackIndex)];
        if (!ShowAddStationDialog(this, initial))
            return;
        ReloadFavorites(favorites_->GetSelection() == wxNOT_FOUND ? 0 : favorites_->GetSelection());
        SpeakWide(Translate("Station added"), true);
    }

    // Old results are cleared only after CanSearch passes, so a refused search leaves the last
    // results in place. The words, source and country are captured by value because the search
    // runs on a worker.
    void Search()
    {
        ShowCountryControls();
        const int source = source_->GetSelection();
        const std::wstring words = words_->GetValue().ToStdWstring();
        const std::wstring country = SearchCountry(source, ChosenCountry());
        if (!CanSearch(words, country))
            return;
        results_->EmptyRows();
        RadioResultList.clear();
        SpeakWide(Translate("Searching"), true);
        search_.Start<RadioSearchOutcome>([source, words, country] { return SearchRadio(source, words, country); },
            [this](RadioSearchOutcome outcome) { ShowResults(std::move(outcome)); });
    }

    // The country typed or chosen; the first item, shown in the user's language, stands for none.
    std::wstring ChosenCountry() const
    {
        const std::wstring shown = country_->GetValue().ToStdWstring();
        return shown == Translate(radiolayout::AnyCountry) ? std::wstring() : shown;
    }

    // A failed search is spoken and leaves the list empty, as Search already cleared it; a found
    // one selects the first row and moves focus there for the screen reader.
    void ShowResults(RadioSearchOutcome outcome)
    {
        SpeakRadioSearchOutcome(outcome);
        if (!outcome.found)
            return;
        RadioResultList = std::move(outcome.results);
        results_->ReplaceRows(RowsOf(RadioResultList, RadioResultLine));
        results_->SetSelection(0);
        results_->SetFocus();
    }

    // Finds the selected result's address, over the network on a worker where it must, and then
    // hands it to use.
    void TakeAddress(std::function<void(const TakenAddress&)> use)
    {
        const int selected = results_->GetSelection();
        if (selected == wxNOT_FOUND || static_cast<std::size_t>(selected) >= RadioResultList.size()) {
            use({});
            return;
        }
        const RadioSearchResult result = RadioResultList[static_cast<std::size_t>(selected)];
        if (result.source == RadioSourceRadioBrowser && !IsPlaylistUrl(result.streamUrl)) {
            use({result.streamUrl});
            return;
        }
        SpeakWide(Translate("Loading"), true);
        if (result.source == RadioSourceRadioBrowser)
            streams_.Start<std::wstring>([result] { return ResolveStationStreamUrl(result); },
                [use](std::wstring url) { use({std::move(url)}); });
        else
            streams_.Start<std::vector<StreamCandidate>>([result] { return CollectStationStreams(result); },
                [this, use](std::vector<StreamCandidate> candidates) { use(OfferedAddress(candidates)); });
    }

    // No candidates yields an empty address with offered false, so a failure is spoken. One
    // candidate is used without a menu, and two or more open the menu.
    TakenAddress OfferedAddress(const std::vector<StreamCandidate>& candidates)
    {
        TakenAddress taken;
        if (candidates.size() == 1)
            taken.url = candidates[0].url;
        else if (candidates.size() > 1) {
            taken.offered = true;
            taken.url = ChooseStream(candidates);
        }
        return taken;
    }

    // Menu ids start at 1 so that id minus one is the candidate index (id 3 picks candidates[2]);
    // a dismissed menu returns an id outside 1 to size and gives an empty address.
    std::wstring ChooseStream(const std::vector<StreamCandidate>& candidates)
    {
        wxMenu menu;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            menu.Append(static_cast<int>(i + 1), candidates[i].label);
        const int chosen = GetPopupMenuSelectionFromUser(menu, ScreenToClient(wxGetMousePosition()));
        if (chosen < 1 || static_cast<std::size_t>(chosen) > candidates.size())
            return {};
        return candidates[static_cast<std::size_t>(chosen - 1)].url;
    }

    // Unlike the favorites list, every other key passes on, including Ctrl+Up and Ctrl+Down.
    void OnResultsKey(wxKeyEvent& event)
    {
        const int key = event.GetKeyCode();
        if (key == WXK_ESCAPE)
            EndModal(wxID_CANCEL);
        else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
            PlayResult();
        else if (event.GetModifiers() == wxMOD_CONTROL && key == 'C')
            CopyResult();
        else
            event.Skip();
    }

    // The early return keeps a click or Enter on no row from speaking a failure.
    void PlayResult()
    {
        if (results_->GetSelection() == wxNOT_FOUND)
            return;
        TakeAddress([](const TakenAddress& taken) {
            if (!taken.url.empty())
                PlayStationAddress(taken.url);
            else if (!taken.offered)
                SpeakWide(Translate("Could not get stream URL"), true);
        });
    }

    // Here an empty address is spoken as a failure even after the menu was dismissed, because
    // offered is not checked.
    void CopyResult()
    {
        if (results_->GetSelection() == wxNOT_FOUND)
            return;
        TakeAddress([](const TakenAddress& taken) {
            if (taken.url.empty())
                SpeakWide(Translate("Could not get stream URL"), true);
            else
                CopyToClipboard(taken.url);
        });
    }

    // The selection is checked here, and not left to TakeAddress, so that no row gives its own
    // spoken hint. The result is captured as it stood when the button was pressed.
    void AddResult()
    {
        const int selected = results_->GetSelection();
        if (selected == wxNOT_FOUND || static_cast<std::size_t>(selected) >= RadioResultList.size()) {
            SpeakWide(Translate("Select a station first"), true);
            return;
        }
        const RadioSearchResult result = RadioResultList[static_cast<std::size_t>(selected)];
        TakeAddress([this, result](const TakenAddress& taken) {
            if (!taken.url.empty()) {
                if (AddResultToFavorites(result, taken.url))
                    ReloadFavorites(std::max(favorites_->GetSelection(), 0));
            } else if (!taken.offered) {
                SpeakWide(Translate("Could not get stream URL"), true);
            }
        });
    }

    // The outcome is spoken before the list is redrawn, and the selection stays where it was, or
    // on the first row if there was none.
    void Import()
    {
        wxFileDialog dialog(this, wxEmptyString, wxEmptyString, wxEmptyString,
            ChooserWildcard(StationListImportFilters), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK)
            return;
        SpeakImportOutcome(ImportStationList(dialog.GetPath().ToStdWstring()));
        ReloadFavorites(std::max(favorites_->GetSelection(), 0));
    }

    // An empty list is refused before any file dialog opens.
    void Export()
    {
        if (RadioFavoriteList().empty()) {
            SpeakWide(Translate("No favorites to export"), true);
            return;
        }
        wxFileDialog dialog(this, wxEmptyString, wxEmptyString, L"radio_favorites.m3u",
            ChooserWildcard(StationListExportFilters), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK)
            return;
        wxString path = dialog.GetPath();
        // Only the text after the last '/' is checked for a dot, so "radio" becomes "radio.m3u"
        // and "radio.pls" is kept as is.
        if (path.AfterLast('/').Find('.') == wxNOT_FOUND)
            path += L".m3u";
        ExportFavorites(path.ToStdWstring());
    }

    wxNotebook* tabs_ = nullptr;
    BatchListBox* favorites_ = nullptr;
    wxChoice* source_ = nullptr;
    wxTextCtrl* words_ = nullptr;
    wxStaticText* countryLabel_ = nullptr;
    wxComboBox* country_ = nullptr;
    BatchListBox* results_ = nullptr;
    // Kept apart from streams_ so that a search and an address lookup can run and be cancelled on
    // their own; Escape's hook cancels both.
    OnlineRequest search_{Translate("Still searching")};
    OnlineRequest streams_{Translate("Still loading")}; // the address of a chosen result
};

void OnCountriesLoaded()
{
    // The load thread's only act: hand over to the user-interface thread, where the dialog open
    // then (if any) refills its Country box.
    if (DialogOpen && wxTheApp != nullptr)
        wxTheApp->CallAfter([] {
            // Checked here on the user-interface thread because the dialog may have closed between
            // queuing and running.
            if (OpenRadioDialog != nullptr)
                OpenRadioDialog->FillCountries();
        });
}

} // namespace

// The pointer and flag are set before the load starts, so a load that ends at once still finds the
// dialog, and they are cleared after ShowModal returns but before the stack dialog is destroyed.
// If the countries are already loaded, the box is filled at once and no thread starts.
void ShowRadioDialog(wxWindow* owner)
{
    RadioDialog dialog(owner);
    OpenRadioDialog = &dialog;
    DialogOpen = true;
    if (RadioCountriesLoaded())
        dialog.FillCountries();
    else
        StartCountryLoad(OnCountriesLoaded);
    dialog.ShowModal();
    DialogOpen = false;
    OpenRadioDialog = nullptr;
}

// Works without the radio dialog open; an empty address or a cancelled add dialog ends silently.
void AddStreamToFavorites(wxWindow* owner)
{
    const std::wstring url = PlayingStreamForFavorites();
    if (!url.empty() && ShowAddStationDialog(owner, url))
        SpeakWide(Translate("Station added"), true);
}
