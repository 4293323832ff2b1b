// Playlist files of 1,000, 10,000 and 100,000 entries: an M3U and a PLS file read as the Open
// dialog and the command line read them (ReadPlaylistFile), and the playlist saved as the Playlist
// Manager saves it (WriteM3uPlaylist; the program writes no PLS). A PLS list keeps its entries
// File1 to File1000, the most the reader takes, however many the file holds.
#include <benchmark/benchmark.h>

#include "platform/system/TextHelpers.h"
#include "playback/PlaylistFiles.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path Folder()
{
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("larkspindle-bench-files-" + std::to_string(getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

std::vector<std::wstring> Entries(std::int64_t count)
{
    std::vector<std::wstring> entries;
    for (std::int64_t i = 0; i < count; ++i)
        entries.push_back(L"/home/listener/Music/Album " + std::to_wstring(i / 12) + L"/" + std::to_wstring(i) + L" Track.flac");
    return entries;
}

void WritePls(const fs::path& path, const std::vector<std::wstring>& entries)
{
    std::ofstream file(path, std::ios::binary);
    file << "[playlist]\r\n";
    for (std::size_t i = 0; i < entries.size(); ++i)
        file << "File" << i + 1 << '=' << WideToUtf8(entries[i]) << "\r\n";
    file << "NumberOfEntries=" << entries.size() << "\r\nVersion=2\r\n";
}

void Read(benchmark::State& state, const fs::path& path, std::size_t expected)
{
    std::size_t read = 0;
    for (auto _ : state)
        read = ReadPlaylistFile(path.wstring()).size();
    if (read != expected)
        state.SkipWithError("the playlist did not come back whole");
    state.SetComplexityN(state.range(0));
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(path));
}

void BM_OpenM3u(benchmark::State& state)
{
    const std::vector<std::wstring> entries = Entries(state.range(0));
    const fs::path path = Folder() / "open.m3u";
    WriteM3uPlaylist(path.wstring(), entries);
    Read(state, path, entries.size());
}

void BM_OpenPls(benchmark::State& state)
{
    const std::vector<std::wstring> entries = Entries(state.range(0));
    const fs::path path = Folder() / "open.pls";
    WritePls(path, entries);
    Read(state, path, std::min<std::size_t>(entries.size(), 1000));
}

void BM_SaveM3u(benchmark::State& state)
{
    const std::vector<std::wstring> entries = Entries(state.range(0));
    const fs::path path = Folder() / "save.m3u";
    for (auto _ : state) {
        if (!WriteM3uPlaylist(path.wstring(), entries))
            state.SkipWithError("the playlist was not saved");
    }
    state.SetComplexityN(state.range(0));
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(path));
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    bench->ArgName("entries")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity();
}

} // namespace

BENCHMARK(BM_OpenM3u)->Apply(Sizes);
BENCHMARK(BM_OpenPls)->Apply(Sizes);
BENCHMARK(BM_SaveM3u)->Apply(Sizes);
