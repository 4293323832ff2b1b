// The saved playlist at 1,000, 10,000 and 100,000 entries: SavePlaylistState writing the
// settings file's [Playlist] and [State] sections at exit, and LoadPlaylistState reading them
// back from the file at start (the item to open does not exist, so nothing plays).
#include <benchmark/benchmark.h>

#include "core/AppSettings.h"
#include "core/SettingsStore.h"
#include "playback/PlaybackState.h"
#include "playback/Playlist.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path Folder()
{
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("larkspindle-bench-" + std::to_string(getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

void FillPlaylist(std::int64_t entries)
{
    Playlist.clear();
    for (std::int64_t i = 0; i < entries; ++i)
        Playlist.push_back(L"/home/listener/Music/Album " + std::to_wstring(i / 12) + L"/" + std::to_wstring(i) + L" Track.flac");
    CurrentTrackIndex = static_cast<int>(entries / 2);
}

// Each save goes into a store read from a file that holds the playlist, as the save at exit does
// after a start on it. Saving twice into one store costs the square of the entries: the INI
// library frees each text it made by looking for it among all it made, and the second save
// erases the first one's; the program saves the playlist once a run.
void BM_SavePlaylistState(benchmark::State& state)
{
    RememberState = true;
    const fs::path first = Folder() / "save-a.ini";
    const fs::path second = Folder() / "save-b.ini";
    SettingsPath = first.wstring();
    FillPlaylist(state.range(0));
    SavePlaylistState();
    fs::copy_file(first, second, fs::copy_options::overwrite_existing);
    bool useSecond = true;
    for (auto _ : state) {
        state.PauseTiming();
        SettingsPath = (useSecond ? second : first).wstring();
        useSecond = !useSecond;
        // Another path makes the store read its file, as the start does.
        ReadSettingInt(L"State", L"TrackCount", 0);
        state.ResumeTiming();
        SavePlaylistState();
    }
    state.SetComplexityN(state.range(0));
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(SettingsPath));
}

void BM_LoadPlaylistState(benchmark::State& state)
{
    RememberState = true;
    const fs::path saved = Folder() / "load-a.ini";
    const fs::path copy = Folder() / "load-b.ini";
    SettingsPath = saved.wstring();
    FillPlaylist(state.range(0));
    SavePlaylistState();
    fs::copy_file(saved, copy, fs::copy_options::overwrite_existing);
    bool first = true;
    for (auto _ : state) {
        state.PauseTiming();
        Playlist.clear();
        // Another path makes the store read its file again, as a start does.
        SettingsPath = (first ? copy : saved).wstring();
        first = !first;
        state.ResumeTiming();
        LoadPlaylistState();
    }
    if (Playlist.size() != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("the playlist did not come back whole");
    state.SetComplexityN(state.range(0));
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    bench->ArgName("entries")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity();
}

} // namespace

BENCHMARK(BM_SavePlaylistState)->Apply(Sizes);
BENCHMARK(BM_LoadPlaylistState)->Apply(Sizes);
