#include "playback/ui/BatchListBox.h"

#include "platform/system/ListCaret.h"
#include "platform/system/ListRows.h"

#include <wx/settings.h>

#include <algorithm>
#include <memory>

namespace {

// Room of the text cell around its text.
constexpr int CellPadding = 16;
// A slice ends once it has taken this long, so that keys and the screen reader's questions
// wait no longer; rows go in by the block in between.
constexpr auto SliceTime = std::chrono::milliseconds(30);
constexpr std::size_t RowsAtOnce = 500;

} // namespace

BatchListBox::BatchListBox(wxWindow* parent, wxWindowID id, long style, const wxPoint& at, const wxSize& size)
    : wxListBox(parent, id, at, size, 0, nullptr, style), slices_(this), drops_(this)
{
    KeepRowsOneHeight(GetHandle(), CellPadding);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (Filling())
            AppendSlice(Clock::now());
    }, slices_.GetId());
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { DropRetiredSlice(); }, drops_.GetId());
    // A selection asked for before the listener moved would take the selection back from under
    // the caret, and the screen reader has read the caret's line.
    WatchListenerMoves(GetHandle(), [](void* list) {
        auto* self = static_cast<BatchListBox*>(list);
        if (self->Filling())
            self->askedSelections_.clear();
    }, this);
}

BatchListBox::~BatchListBox()
{
    // Before the toolkit's list box clears its store, which it would do row by row; the rows'
    // destruction calls back into this list box.
    ForgetListenerMoves(GetHandle());
    EmptyRows();
    drops_.Stop();
    for (void* rows : retiredRows_)
        ReleaseRows(rows);
}

bool BatchListBox::ReplaceRows(std::size_t count, RowText text, std::function<void()> whenFilled)
{
    const Clock::time_point started = Clock::now();
    EmptyRows();
    longestRow_ = 0;
    widestRow_ = 0;
    KeepRowsOneHeight(GetHandle(), CellPadding);
    InvalidateBestSize();
    if (count == 0) {
        if (whenFilled)
            whenFilled();
        return false;
    }
    rowText_ = std::move(text);
    count_ = count;
    next_ = 0;
    whenFilled_ = std::move(whenFilled);
    AppendSlice(started);
    return Filling();
}

bool BatchListBox::ReplaceRows(std::vector<wxString> rows, std::function<void()> whenFilled)
{
    const std::size_t count = rows.size();
    auto texts = std::make_shared<std::vector<wxString>>(std::move(rows));
    // Each row is taken once.
    return ReplaceRows(count, [texts](std::size_t row) { return std::move((*texts)[row]); }, std::move(whenFilled));
}

// Adds rows until the slice has taken its time, a block at least, so that a short list is full
// at once.
void BatchListBox::AppendSlice(Clock::time_point started)
{
    // A list of several selections reads its whole selection after every insertion, to compare
    // it in its next selection event; rows added at the end change no selection.
    const long style = m_windowStyle;
    m_windowStyle &= ~(wxLB_MULTIPLE | wxLB_EXTENDED);
    std::vector<wxString> block;
    bool widened = false;
    do {
        block.clear();
        for (const std::size_t end = std::min(count_, next_ + RowsAtOnce); next_ < end; ++next_)
            block.push_back(rowText_(next_));
        widened = NoteWidestRow(block) || widened;
        Append(static_cast<unsigned int>(block.size()), block.data());
    } while (next_ < count_ && Clock::now() - started < SliceTime);
    m_windowStyle = style;
    if (widened) {
        KeepRowsOneHeight(GetHandle(), widestRow_ + CellPadding);
        InvalidateBestSize();
    }
    if (next_ < count_) {
        // A timer, not a queued call: the window's own events come first.
        slices_.StartOnce(1);
        return;
    }
    FinishFill();
}

// The longest text is as good as the widest for sizing, and costs one measure, not one a row.
bool BatchListBox::NoteWidestRow(const std::vector<wxString>& block)
{
    const auto longest = std::max_element(block.begin(), block.end(),
        [](const wxString& a, const wxString& b) { return a.length() < b.length(); });
    if (longest == block.end() || longest->length() <= longestRow_)
        return false;
    longestRow_ = longest->length();
    widestRow_ = GetTextExtent(*longest).x;
    return true;
}

void BatchListBox::FinishFill()
{
    rowText_ = nullptr;
    count_ = next_ = 0;
    const std::vector<Selection> asked = std::move(askedSelections_);
    askedSelections_.clear();
    for (const Selection& selection : asked)
        Apply(selection);
    if (whenFilled_) {
        const std::function<void()> done = std::move(whenFilled_);
        whenFilled_ = nullptr;
        done();
    }
}

void BatchListBox::EmptyRows(std::function<void()> whenFreed)
{
    slices_.Stop();
    rowText_ = nullptr;
    count_ = next_ = 0;
    whenFilled_ = nullptr;
    askedSelections_.clear();
    if (!IsEmpty()) {
        GTKDisableEvents();
        void* old = SwapInEmptyRows(GetHandle());
        // The toolkit's list box adds its rows to the store it names, and would otherwise remove
        // the old ones row by row while the view follows each.
        if (old != nullptr) {
            m_liststore = static_cast<_GtkListStore*>(RowStoreOfView(GetHandle()));
            retiredRows_.push_back(old);
            drops_.StartOnce(1);
        } else {
            Clear();
        }
        GTKEnableEvents();
    }
    if (!whenFreed)
        return;
    if (retiredRows_.empty())
        whenFreed();
    else
        whenFreed_.push_back(std::move(whenFreed));
}

// Freeing 100,000 rows at once kept the window waiting over 60 ms. A timer, not idle time: the
// toolkit runs idle handlers back to back, the window's own timers waiting meanwhile.
void BatchListBox::DropRetiredSlice()
{
    const Clock::time_point started = Clock::now();
    while (!retiredRows_.empty() && Clock::now() - started < SliceTime) {
        if (DropLastRows(retiredRows_.back(), RowsAtOnce)) {
            ReleaseRows(retiredRows_.back());
            retiredRows_.pop_back();
        }
    }
    if (!retiredRows_.empty()) {
        drops_.StartOnce(1);
        return;
    }
    const std::vector<std::function<void()>> freed = std::move(whenFreed_);
    whenFreed_.clear();
    for (const auto& done : freed)
        done();
}

void BatchListBox::SelectEveryRow()
{
    ::SelectEveryRow(GetHandle());
}

int BatchListBox::GetSelections(wxArrayInt& selections) const
{
    selections.Empty();
    for (const int row : SelectedRows(GetHandle()))
        selections.Add(row);
    return static_cast<int>(selections.GetCount());
}

void BatchListBox::DoSetSelection(int line, bool select)
{
    Ask({line, select, false});
}

void BatchListBox::SelectOnly(int line)
{
    Ask({line, true, true});
}

void BatchListBox::Ask(const Selection& asked)
{
    if (!Filling()) {
        Apply(asked);
        return;
    }
    // Selecting no line, or only one, undoes what was asked before it.
    if (asked.line == wxNOT_FOUND || asked.only)
        askedSelections_.clear();
    askedSelections_.push_back(asked);
}

void BatchListBox::Apply(const Selection& asked)
{
    if (asked.only) {
        SelectOnlyListLine(GetHandle(), asked.line);
        return;
    }
    wxListBox::DoSetSelection(asked.line, asked.select);
    // A list without a caret takes its selected line as the caret at the first key.
    const int caret = ListCaretLine(GetHandle());
    if (HasMultipleSelection() || !asked.select || asked.line < 0 || caret < 0 || caret == asked.line)
        return;
    GTKDisableEvents();
    SetListCaretLine(GetHandle(), asked.line);
    GTKEnableEvents();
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
