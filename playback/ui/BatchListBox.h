#pragma once
// A list box that is filled and emptied in time linear in its rows however many there are (a
// feed of 50,000 episodes, a playlist of 100,000 entries), the window answering throughout: its
// rows all have one height; they go into the row store apart from the view, in slices of a few
// milliseconds with the window's events handled between them, and the view takes them in at once
// at the end; they are emptied apart from the view too (also when the window goes); its best size
// is measured on its widest row alone. It reads to the screen reader as any list box does. While
// rows are still to come it shows none and has no selection. User-interface thread only.
#include <wx/listbox.h>
#include <wx/timer.h>

#include <cstddef>
#include <functional>
#include <vector>

class BatchListBox : public wxListBox {
public:
    BatchListBox(wxWindow* parent, wxWindowID id, long style, const wxPoint& at = wxDefaultPosition,
        const wxSize& size = wxDefaultSize);
    ~BatchListBox() override;

    // The rows become these, none selected and no caret. The first slice is added at once and
    // the rest as the window's events allow; whenFilled runs once every row is in (at once for a
    // short list) and is dropped when another call or EmptyRows comes first. True while rows are
    // still to come.
    bool ReplaceRows(std::vector<wxString> rows, std::function<void()> whenFilled = {});
    // No rows, and none to come.
    void EmptyRows();
    bool Filling() const { return !pending_.empty(); }
    void SelectEveryRow();

    int GetSelections(wxArrayInt& selections) const override;
    bool IsSelected(int line) const override;

protected:
    wxSize DoGetBestSize() const override;
    void DoSetSelection(int line, bool select) override;

private:
    void AppendSlice();
    void ShowRows();

    std::vector<wxString> pending_; // the rows of the fill under way
    std::size_t next_ = 0;          // the first of them not yet in the list
    std::function<void()> whenFilled_;
    void* rowStore_ = nullptr; // the store, taken from the view while a fill is under way
    wxTimer slices_;
    int widestRow_ = 0; // in pixels, as the list's font draws it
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
