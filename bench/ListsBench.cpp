// The program's lists at 1,000, 10,000 and 100,000 rows in a real window (run under an X display:
// bench/run-lists): the two kinds of list box (one selection; several, as the episodes and the
// playlist), filled and emptied; a feed's answer read and shown as the Podcasts dialog shows it;
// the Playlist Manager opened on a playlist that long and closed again. Times are wall-clock,
// until the window has handled everything the change queued. "longest_gap_ms" is the longest
// wait between two ticks of a 10 ms timer while the row ran: the window's longest silence.
#include <benchmark/benchmark.h>

#include "online/PodcastLibrary.h"
#include "online/RssParse.h"
#include "playback/Playlist.h"
#include "playback/ui/BatchListBox.h"
#include "playback/ui/PlaylistManagerDialog.h"
#include "platform/system/AccessibleNames.h"
#include "resources/DialogLayout.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

wxFrame* Frame()
{
    static wxFrame* frame = [] {
        static int argc = 1;
        static char name[] = "bench_ListsBench";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
        wxEntryStart(argc, argv);
        wxTheApp->CallOnInit();
        // Pending and Dispatch work only while an event loop is active.
        static wxGUIEventLoop loop;
        wxEventLoopBase::SetActive(&loop);
        auto* window = new wxFrame(nullptr, wxID_ANY, "Lists", wxDefaultPosition, wxSize(600, 500));
        window->Show();
        return window;
    }();
    return frame;
}

// Handles every event the window has queued, idle work included.
void Settle()
{
    do {
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
    } while (wxTheApp->ProcessIdle() || wxTheApp->Pending());
}

template <typename Condition>
void PumpUntil(Condition done)
{
    while (!done()) {
        if (wxTheApp->Pending())
            wxTheApp->Dispatch();
        else
            wxTheApp->ProcessIdle();
    }
    Settle();
}

// Ticks every 10 ms and keeps the longest time between two handled ticks.
class Ticker {
public:
    Ticker()
    {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            const Clock::time_point now = Clock::now();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        timer_.Start(10);
    }
    void Restart() { last_ = Clock::now(); }
    // Up to now, as the tick that would come now sees it.
    double LongestMs() const
    {
        return std::chrono::duration<double, std::milli>(std::max(longest_, Clock::now() - last_)).count();
    }

private:
    wxTimer timer_;
    Clock::time_point last_ = Clock::now();
    Clock::duration longest_{};
};

std::vector<wxString> Rows(std::int64_t count)
{
    std::vector<wxString> rows;
    for (std::int64_t i = 0; i < count; ++i)
        rows.emplace_back(std::to_wstring(i + 1) + L". Episode " + std::to_wstring(i) + L" of a long show (02 Jan 2006)");
    return rows;
}

struct ListWindow {
    explicit ListWindow(long style) : list(new BatchListBox(Frame(), wxID_ANY, style, wxDefaultPosition, wxSize(560, 460)))
    {
        // Named as every dialog names its lists, which gives the list its accessible object: the
        // bridge to the screen reader then follows every row added or removed.
        SetControlAccessibleName(list->GetHandle(), "Rows");
        list->SetFocus();
        Settle();
    }
    ~ListWindow() { list->Destroy(); Settle(); }
    void Fill(std::vector<wxString> rows)
    {
        bool filled = false;
        list->ReplaceRows(std::move(rows), [&] { filled = true; });
        PumpUntil([&] { return filled; });
    }
    // Until the rows it had are freed.
    void Empty()
    {
        bool freed = false;
        list->EmptyRows([&] { freed = true; });
        PumpUntil([&] { return freed; });
    }
    BatchListBox* list;
};

void Report(benchmark::State& state, const Ticker& ticker)
{
    state.counters["longest_gap_ms"] = ticker.LongestMs();
    state.SetComplexityN(state.range(0));
}

void BM_FillList(benchmark::State& state, long style)
{
    ListWindow window(style);
    const std::vector<wxString> rows = Rows(state.range(0));
    Ticker ticker;
    for (auto _ : state) {
        state.PauseTiming();
        window.Empty();
        // Made before, as a dialog makes its rows before it fills its list.
        std::vector<wxString> copy = rows;
        ticker.Restart();
        state.ResumeTiming();
        window.Fill(std::move(copy));
    }
    Report(state, ticker);
}

void BM_EmptyList(benchmark::State& state, long style)
{
    ListWindow window(style);
    const std::vector<wxString> rows = Rows(state.range(0));
    Ticker ticker;
    for (auto _ : state) {
        state.PauseTiming();
        window.Fill(rows);
        window.list->SetSelection(0);
        ticker.Restart();
        state.ResumeTiming();
        window.Empty();
    }
    Report(state, ticker);
}

std::string FeedBody(std::int64_t episodes)
{
    std::string body = R"(<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel><title>Daily</title>)";
    for (std::int64_t i = 0; i < episodes; ++i)
        body += "<item><title>Episode " + std::to_string(i) + "</title><description>&lt;p&gt;What happened on day "
            + std::to_string(i) + " &amp;amp; why&lt;/p&gt;</description><pubDate>Mon, 02 Jan 2006 15:04:05 GMT</pubDate>"
            "<enclosure url=\"https://example.org/" + std::to_string(i) + ".mp3\" type=\"audio/mpeg\"/></item>";
    return body + "</channel></rss>";
}

// From the feed's answer to its episodes listed: the answer read and its list texts made on a
// worker, as the Podcasts dialog does, then the rows shown.
void BM_FeedShown(benchmark::State& state)
{
    ListWindow window(wxLB_EXTENDED);
    const std::string body = FeedBody(state.range(0));
    Ticker ticker;
    for (auto _ : state) {
        state.PauseTiming();
        window.Empty();
        ticker.Restart();
        state.ResumeTiming();
        // As the dialog's worker does, apart from the window's thread.
        std::future<std::vector<std::wstring>> rows = std::async(std::launch::async, [&body] {
            std::wstring title;
            std::vector<PodcastEpisode> episodes;
            ParseFeed(body, title, episodes);
            std::vector<std::wstring> texts;
            for (const PodcastEpisode& episode : episodes)
                texts.push_back(EpisodeListText(episode));
            return texts;
        });
        PumpUntil([&] { return rows.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        // As the dialog does, the texts become the list's as they go in.
        const auto texts = std::make_shared<const std::vector<std::wstring>>(rows.get());
        bool filled = false;
        window.list->ReplaceRows(texts->size(), [texts](std::size_t row) { return wxString((*texts)[row]); },
            [&] { filled = true; });
        PumpUntil([&] { return filled; });
    }
    Report(state, ticker);
}

// As the listener closes the dialog.
void CloseWithEscape(wxWindow& list)
{
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(&list);
    list.GetEventHandler()->ProcessEvent(escape);
}

// From the command until the dialog has closed again, with every entry listed in between.
void BM_PlaylistManager(benchmark::State& state)
{
    Frame();
    Playlist.clear();
    for (std::int64_t i = 0; i < state.range(0); ++i)
        Playlist.push_back(L"/home/listener/Music/Album " + std::to_wstring(i / 12) + L"/" + std::to_wstring(i) + L" Track.flac");
    CurrentTrackIndex = static_cast<int>(state.range(0) / 2);
    const auto count = static_cast<unsigned int>(state.range(0));
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [count](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(window);
            auto* list = dialog == nullptr ? nullptr : dynamic_cast<BatchListBox*>(dialog->FindWindow(IDC_PLAYLIST_LIST));
            if (dialog != nullptr && dialog->IsModal() && list != nullptr && list->GetCount() == count && !list->Filling())
                CloseWithEscape(*list);
        }
    });
    Ticker ticker;
    for (auto _ : state) {
        ticker.Restart();
        closer.Start(1);
        ShowPlaylistManager(Frame());
        closer.Stop();
        Settle();
    }
    Report(state, ticker);
    Playlist.clear();
    CurrentTrackIndex = -1;
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    bench->ArgName("rows")->Arg(1000)->Arg(10000)->Arg(100000);
    bench->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity();
}

} // namespace

BENCHMARK_CAPTURE(BM_FillList, one_selection, wxLB_SINGLE)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_FillList, several_selections, wxLB_EXTENDED)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_EmptyList, one_selection, wxLB_SINGLE)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_EmptyList, several_selections, wxLB_EXTENDED)->Apply(Sizes);
BENCHMARK(BM_FeedShown)->Apply(Sizes)->Arg(50000);
BENCHMARK(BM_PlaylistManager)->Apply(Sizes);
