// One reading of a 2 MiB ID3v2 tag, as the title lookup (FindId3v2Frame) and the chapter reader
// (ParseId3Chapters) do it at every open and every spoken title: a tag of plain frames beside one
// of compressed frames that each inflate to the most a text frame may (256 KiB of zeros), alone
// and as chapter titles, and one of small compressed titles. One reading inflates only so much,
// so the others cost little more than the first.
#include <benchmark/benchmark.h>

#include "playback/Id3Chapters.h"
#include "playback/Id3v2Reader.h"

#include <zlib.h>

#include <cstdint>
#include <string>

namespace {

constexpr std::size_t TagBytes = 2 << 20;
constexpr std::size_t InflatedTitle = 256 << 10;

std::string BigEndian(std::uint32_t n)
{
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

std::string Synchsafe(std::uint32_t n)
{
    return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
        static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}

// A version 3 frame.
std::string Frame(const std::string& id, const std::string& body, char formatFlags = 0)
{
    return id + BigEndian(static_cast<std::uint32_t>(body.size())) + '\0' + formatFlags + body;
}

std::string Tag(const std::string& frames)
{
    return std::string("ID3\x03\0\0", 6) + Synchsafe(static_cast<std::uint32_t>(frames.size())) + frames;
}

std::string CompressedTitle(const std::string& text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
        static_cast<uLong>(text.size()), Z_BEST_COMPRESSION);
    packed.resize(size);
    return Frame("TIT2", BigEndian(static_cast<std::uint32_t>(text.size())) + packed, '\x80');
}

std::string CompressedEmptyTitle()
{
    return CompressedTitle(std::string(InflatedTitle, '\0'));
}

// Frames repeated to fill the tag, then the real title.
std::string FilledTag(const std::string& unit)
{
    std::string frames;
    while (frames.size() + unit.size() <= TagBytes)
        frames += unit;
    return Tag(frames + Frame("TIT2", std::string(1, '\0') + "Night Train"));
}

std::string PlainTag()
{
    return FilledTag(Frame("TPE1", std::string(1, '\0') + std::string(270, 'a')));
}

std::string InflatingTag()
{
    return FilledTag(CompressedEmptyTitle());
}

std::string SmallCompressedTitles()
{
    return FilledTag(CompressedTitle(std::string(1, '\0') + "Same old title"));
}

std::string InflatingChapters()
{
    return FilledTag(Frame("CHAP", std::string("c\0", 2) + std::string(16, '\0') + CompressedEmptyTitle()));
}

void Title(benchmark::State& state, const std::string& tag)
{
    std::string title;
    for (auto _ : state)
        title = FindId3v2Frame(tag, "TIT2");
    if (!title.ends_with("Night Train"))
        state.SkipWithError("the title after the frames was not found");
    state.counters["tag_bytes"] = static_cast<double>(tag.size());
}

void Chapters(benchmark::State& state, const std::string& tag)
{
    std::size_t chapters = 0;
    for (auto _ : state)
        chapters = ParseId3Chapters(tag).size();
    state.counters["chapters"] = static_cast<double>(chapters);
}

void BM_TitleOfPlainTag(benchmark::State& state)
{
    Title(state, PlainTag());
}

void BM_TitleOfInflatingTag(benchmark::State& state)
{
    Title(state, InflatingTag());
}

void BM_TitleOfSmallCompressedTitles(benchmark::State& state)
{
    Title(state, SmallCompressedTitles());
}

void BM_ChaptersOfPlainTag(benchmark::State& state)
{
    Chapters(state, PlainTag());
}

void BM_ChaptersOfInflatingChapters(benchmark::State& state)
{
    Chapters(state, InflatingChapters());
}

} // namespace

BENCHMARK(BM_TitleOfPlainTag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleOfInflatingTag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleOfSmallCompressedTitles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChaptersOfPlainTag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChaptersOfInflatingChapters)->Unit(benchmark::kMillisecond);
