#pragma once
// A list box that is filled and emptied in time linear in its rows however many there are (a
// feed of 50,000 episodes, a playlist of 100,000 entries), the window answering throughout: its
// rows all have one height; they are made and go in by slices of a few milliseconds with the
// window's events handled between them, and are read and walked as they come; emptying hands the
// view a new empty row store in one short step, and the old one's rows are freed by slices in
// the same way (at once when the list goes). Its best size is measured on its widest row alone.
// It reads to the screen reader as any list box does. A selection asked for while rows are still
// to come is made once they are all in, unless the listener moves in the list (a key that moves
// the caret, a click) before then: what they did wins. In a list of one selection the caret goes
// with the selection, so that keys act on the line the screen reader read. User-interface thread
// only.
#include <wx/listbox.h>
#include <wx/timer.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

class BatchListBox : public wxListBox {
public:
    // The text of a row, made when the slice that adds it comes: what it reads must stay as it
    // is until the fill ends or another call comes.
    using RowText = std::function<wxString(std::size_t row)>;

    BatchListBox(wxWindow* parent, wxWindowID id, long style, const wxPoint& at = wxDefaultPosition,
        const wxSize& size = wxDefaultSize);
    ~BatchListBox() override;

    // The rows become these, none selected and no caret. The first slice is added at once and
    // the rest as the window's events allow; whenFilled runs once every row is in (at once for a
    // short list), after the selections asked for meanwhile, and is dropped when another call or
    // EmptyRows comes first. A selection the list should have once filled is asked for after this
    // call, not in whenFilled, so that the listener's moves meanwhile win over it. True while rows
    // are still to come.
    bool ReplaceRows(std::size_t count, RowText text, std::function<void()> whenFilled = {});
    bool ReplaceRows(std::vector<wxString> rows, std::function<void()> whenFilled = {});
    // No rows, and none to come. The rows it had are freed by slices as the window's events
    // allow (at once when the list goes); whenFreed runs once they and those of earlier calls are
    // all gone (at once when there are none).
    void EmptyRows(std::function<void()> whenFreed = {});
    bool Filling() const { return next_ < count_; }
    void SelectEveryRow();
    // Puts the caret on the line and makes it the only one selected, in one change of the
    // selection; a selection asked for as SetSelection's.
    void SelectOnly(int line);

    // The selected rows in order, read in one pass over the view's own record of them (wx asks
    // row by row, which looks each one up, after every change of a list of several selections).
    int GetSelections(wxArrayInt& selections) const override;

protected:
    wxSize DoGetBestSize() const override;
    void DoSetSelection(int line, bool select) override;

private:
    using Clock = std::chrono::steady_clock;
    struct Selection {
        int line;
        bool select;
        bool only; // as SelectOnly asks
    };
    void AppendSlice(Clock::time_point started);
    bool NoteWidestRow(const std::vector<wxString>& block);
    void FinishFill();
    void DropRetiredSlice();
    void Ask(const Selection& asked);
    void Apply(const Selection& asked);

    RowText rowText_;       // of the fill under way
    std::size_t count_ = 0; // the rows of that fill
    std::size_t next_ = 0;  // the first of them not yet in the list
    std::function<void()> whenFilled_;
    std::vector<Selection> askedSelections_; // in the order asked
    std::vector<void*> retiredRows_; // row stores let go of, their rows still to free
    std::vector<std::function<void()>> whenFreed_;
    wxTimer slices_;
    wxTimer drops_;
    std::size_t longestRow_ = 0; // in characters, of the rows in so far
    int widestRow_ = 0;          // in pixels, the longest as the list's font draws it
};

// The rows of a list: the text of each item, in order.
template <typename Items, typename Text>
std::vector<wxString> RowsOf(const Items& items, Text text)
{
    std::vector<wxString> rows;
    rows.reserve(items.size());
    for (const auto& item : items)
        rows.emplace_back(text(item));
    return rows;
}
