#include "playback/ui/BatchListBox.h"

#include "platform/system/ListRows.h"

#include <wx/settings.h>

#include <algorithm>
#include <chrono>

namespace {

// Room of the text cell around its text.
constexpr int CellPadding = 16;
// A slice ends once it has taken this long, so that keys and the screen reader's questions
// wait no longer; rows go in by the block in between.
constexpr auto SliceTime = std::chrono::milliseconds(30);
constexpr std::size_t RowsAtOnce = 500;

} // namespace

BatchListBox::BatchListBox(wxWindow* parent, wxWindowID id, long style, const wxPoint& at, const wxSize& size)
    : wxListBox(parent, id, at, size, 0, nullptr, style), slices_(this)
{
    KeepRowsOneHeight(GetHandle(), CellPadding);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { AppendSlice(); }, slices_.GetId());
}

BatchListBox::~BatchListBox()
{
    EmptyRows();
}

bool BatchListBox::ReplaceRows(std::vector<wxString> rows, std::function<void()> whenFilled)
{
    EmptyRows();
    // The longest text is as good as the widest for sizing, and costs one measure, not one a row.
    const auto longest = std::max_element(rows.begin(), rows.end(),
        [](const wxString& a, const wxString& b) { return a.length() < b.length(); });
    widestRow_ = longest == rows.end() ? 0 : GetTextExtent(*longest).x;
    KeepRowsOneHeight(GetHandle(), widestRow_ + CellPadding);
    InvalidateBestSize();
    if (rows.empty()) {
        if (whenFilled)
            whenFilled();
        return false;
    }
    pending_ = std::move(rows);
    next_ = 0;
    whenFilled_ = std::move(whenFilled);
    // The list's own selection events would read the rows while the view has none.
    GTKDisableEvents();
    rowStore_ = TakeRowsFromView(GetHandle());
    AppendSlice();
    return Filling();
}

void BatchListBox::AppendSlice()
{
    const auto started = std::chrono::steady_clock::now();
    // A list of several selections reads its whole selection after every insertion, to compare
    // it in its next selection event; nothing is selected while the view has no rows.
    const long style = m_windowStyle;
    m_windowStyle &= ~(wxLB_MULTIPLE | wxLB_EXTENDED);
    while (next_ < pending_.size() && std::chrono::steady_clock::now() - started < SliceTime) {
        const std::size_t count = std::min(RowsAtOnce, pending_.size() - next_);
        Append(static_cast<unsigned int>(count), &pending_[next_]);
        next_ += count;
    }
    m_windowStyle = style;
    if (next_ < pending_.size()) {
        // A timer, not a queued call: the window's own events come first.
        slices_.StartOnce(1);
        return;
    }
    ShowRows();
    if (whenFilled_) {
        const std::function<void()> done = std::move(whenFilled_);
        whenFilled_ = nullptr;
        done();
    }
}

// Ends the fill under way, if any: the view takes in what the store holds.
void BatchListBox::ShowRows()
{
    if (!Filling())
        return;
    pending_.clear();
    next_ = 0;
    GiveRowsToView(GetHandle(), rowStore_);
    rowStore_ = nullptr;
    GTKEnableEvents();
}

void BatchListBox::EmptyRows()
{
    slices_.Stop();
    whenFilled_ = nullptr;
    ShowRows();
    if (IsEmpty())
        return;
    GTKDisableEvents();
    EmptyRowsApartFromView(GetHandle(), [this] { Clear(); });
    GTKEnableEvents();
}

void BatchListBox::SelectEveryRow()
{
    ::SelectEveryRow(GetHandle());
}

int BatchListBox::GetSelections(wxArrayInt& selections) const
{
    if (!Filling())
        return wxListBox::GetSelections(selections);
    selections.Empty();
    return 0;
}

bool BatchListBox::IsSelected(int line) const
{
    return !Filling() && wxListBox::IsSelected(line);
}

void BatchListBox::DoSetSelection(int line, bool select)
{
    if (!Filling())
        wxListBox::DoSetSelection(line, select);
}

wxSize BatchListBox::DoGetBestSize() const
{
    const wxSize letter = GetTextExtent(L"X");
    const int rows = std::clamp(static_cast<int>(GetCount()), 3, 10);
    const wxSize best(widestRow_ + 3 * letter.x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this),
        (letter.y + 4) * rows);
    CacheBestSize(best);
    return best;
}
