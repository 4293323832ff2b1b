/*
 * Parses a Standard MIDI File's header and tracks into a tempo map for converting between ticks
 * and seconds. Parse unwraps an RMI container, checks the MThd header and division, and walks each
 * MTrk chunk with ReadTrack. ReadTrack collects tempo events into rawTempos_ and the latest event
 * tick into lastTick_. BuildTempoMap turns those into segments of constant seconds per tick, which
 * TickToSeconds and SecondsToTick find by binary search. A zero tempo is rewritten inside smf_, so
 * the bytes Smf returns can differ from the input there.
 */
#include "platform/audio/MidiFile.h"

#include "platform/audio/ByteOrder.h"

#include <algorithm>

namespace audio {
namespace {

constexpr std::uint32_t DefaultMicrosPerQuarter = 500000; // 120 beats a minute

// Most significant byte first. Every call here is made after the range has been checked.
std::uint32_t BigEndian(const std::string& s, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(s[at + i]);
    return value;
}

// A MIDI variable-length number: seven bits per byte, high bit set on every byte but the last, at
// most four bytes. For example 0x81 0x00 gives 128. It fails if the bytes run past end or the
// fourth byte still has its high bit set.
bool ReadVarLength(const std::string& s, std::size_t& at, std::size_t end, std::uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= end)
            return false;
        std::uint8_t byte = static_cast<std::uint8_t>(s[at++]);
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// The "data" chunk of a RIFF RMID file, else the bytes themselves. Chunks are stepped over in
// 64-bit arithmetic: in 32 bits a size near 4 GiB wraps the step to nothing.
std::string UnwrapRmi(const std::string& bytes)
{
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "RMID") != 0)
        return bytes;
    for (std::uint64_t at = 12; at + 8 <= bytes.size();) {
        std::uint32_t size = LittleEndian32(bytes, at + 4);
        if (bytes.compare(at, 4, "data") == 0)
            return bytes.substr(at + 8, std::min<std::uint64_t>(size, bytes.size() - at - 8));
        at += std::uint64_t{8} + size + (size & 1);
    }
    // An RMID file without a data chunk gives empty bytes, which Parse rejects as too short.
    return {};
}

} // namespace

std::optional<MidiTiming> MidiTiming::Parse(const std::string& bytes)
{
    MidiTiming timing;
    timing.smf_ = UnwrapRmi(bytes);
    const std::string& s = timing.smf_;
    if (s.size() < 14 || s.compare(0, 4, "MThd") != 0)
        return std::nullopt;
    std::uint32_t headerSize = BigEndian(s, 4, 4);
    // The header must hold format, track count and division (6 bytes) and fit in the bytes. A
    // longer header is stepped over.
    if (headerSize < 6 || headerSize > s.size() - 8)
        return std::nullopt;
    std::uint32_t tracks = BigEndian(s, 10, 2);
    std::uint32_t division = BigEndian(s, 12, 2);
    // SMPTE timing: the high byte is the negated frame rate, the low byte the ticks per frame. For
    // example 0xE728 gives 25 frames of 40 ticks, so 0.001 s per tick.
    if (division & 0x8000) {
        int framesPerSecond = -static_cast<std::int8_t>(division >> 8);
        int ticksPerFrame = static_cast<int>(division & 0xFF);
        if (framesPerSecond <= 0 || ticksPerFrame == 0)
            return std::nullopt;
        timing.smpteSecondsPerTick_ = 1.0 / (framesPerSecond * ticksPerFrame);
    } else if (division == 0) {
        return std::nullopt;
    }
    timing.ticksPerQuarter_ = division;
    std::size_t at = 8 + headerSize;
    std::uint32_t tracksRead = 0;
    // At most the declared number of chunks is read. Chunks other than MTrk are stepped over, a
    // chunk running past the bytes is cut at their end, and one failing MTrk fails the whole
    // parse.
    for (std::uint32_t t = 0; t < tracks && at + 8 <= s.size(); ++t) {
        std::uint32_t size = BigEndian(s, at + 4, 4);
        std::size_t end = std::min<std::size_t>(at + 8 + size, s.size());
        if (s.compare(at, 4, "MTrk") == 0) {
            if (!timing.ReadTrack(at + 8, end))
                return std::nullopt;
            ++tracksRead;
        }
        at = end;
    }
    if (tracksRead == 0)
        return std::nullopt;
    timing.BuildTempoMap(std::move(timing.rawTempos_));
    return timing;
}

// A tempo of 0 µs per quarter note would stop time (and make seeking divide by zero): it is
// read as the default tempo, and written so into the bytes the synthesiser plays too.
std::uint32_t MidiTiming::ReadTempo(std::size_t at)
{
    std::uint32_t micros = BigEndian(smf_, at, 3);
    if (micros != 0)
        return micros;
    smf_[at] = static_cast<char>(DefaultMicrosPerQuarter >> 16);
    smf_[at + 1] = static_cast<char>((DefaultMicrosPerQuarter >> 8) & 0xFF);
    smf_[at + 2] = static_cast<char>(DefaultMicrosPerQuarter & 0xFF);
    return DefaultMicrosPerQuarter;
}

bool MidiTiming::ReadTrack(std::size_t at, std::size_t end)
{
    const std::string& s = smf_;
    std::uint32_t tick = 0;
    // Running status lets an event omit its status byte and reuse the last one. Only channel
    // messages set it.
    std::uint8_t running = 0;
    while (at < end) {
        std::uint32_t delta;
        // A delta time with no event after it fails the track.
        if (!ReadVarLength(s, at, end, delta) || at >= end)
            return false;
        tick += delta;
        std::uint8_t status = static_cast<std::uint8_t>(s[at]);
        if (status & 0x80)
            ++at;
        else if (running)
            status = running;
        else
            return false;
        std::uint32_t length = 0;
        if (status == 0xFF) {
            if (at >= end)
                return false;
            std::uint8_t type = static_cast<std::uint8_t>(s[at++]);
            if (!ReadVarLength(s, at, end, length) || at + length > end)
                return false;
            // Only a tempo meta event of exactly 3 data bytes counts as a tempo change.
            if (type == 0x51 && length == 3)
                rawTempos_.emplace_back(tick, ReadTempo(at));
            lastTick_ = std::max(lastTick_, tick);
            // End of track stops reading, even if bytes remain in the chunk.
            if (type == 0x2F)
                return true;
        } else if (status == 0xF0 || status == 0xF7) {
            if (!ReadVarLength(s, at, end, length) || at + length > end)
                return false;
        } else {
            running = status;
            // Status 0xC0 to 0xDF (program change, channel pressure) carries one data byte; other
            // channel messages carry two.
            length = (status & 0xE0) == 0xC0 ? 1 : 2;
            if (at + length > end)
                return false;
            lastTick_ = std::max(lastTick_, tick);
        }
        at += length;
    }
    return true;
}

void MidiTiming::BuildTempoMap(std::vector<std::pair<std::uint32_t, std::uint32_t>> changes)
{
    // A stable sort keeps changes at the same tick in track order, so the last of them wins below.
    std::stable_sort(changes.begin(), changes.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    auto secondsPerTick = [&](std::uint32_t microsPerQuarter) {
        return smpteSecondsPerTick_ > 0 ? smpteSecondsPerTick_ : microsPerQuarter / 1e6 / ticksPerQuarter_;
    };
    // The map starts at tick 0 at the default tempo, which times any ticks before the first tempo
    // event.
    tempoMap_.push_back({0, 0.0, secondsPerTick(DefaultMicrosPerQuarter)});
    for (const auto& [tick, micros] : changes) {
        const TempoChange& last = tempoMap_.back();
        // A new segment starts where the previous one reaches. At 480 ticks per quarter and the
        // default tempo, each tick is 500000/1e6/480 s, so a change at tick 960 starts at 1.0 s.
        double seconds = last.seconds + (tick - last.tick) * last.secondsPerTick;
        // A change at the same tick as the last segment replaces that segment's rate instead of
        // adding an empty segment.
        if (tick == last.tick)
            tempoMap_.back().secondsPerTick = secondsPerTick(micros);
        else
            tempoMap_.push_back({tick, seconds, secondsPerTick(micros)});
    }
}

double MidiTiming::TickToSeconds(std::uint32_t tick) const
{
    // upper_bound finds the first segment starting after tick, so the one before it holds tick.
    // The first segment starts at 0, so one is always there.
    auto it = std::upper_bound(tempoMap_.begin(), tempoMap_.end(), tick,
        [](std::uint32_t t, const TempoChange& c) { return t < c.tick; });
    const TempoChange& change = *(it - 1);
    return change.seconds + (tick - change.tick) * change.secondsPerTick;
}

std::uint32_t MidiTiming::SecondsToTick(double seconds) const
{
    auto it = std::upper_bound(tempoMap_.begin(), tempoMap_.end(), seconds,
        [](double s, const TempoChange& c) { return s < c.seconds; });
    const TempoChange& change = *(it - 1);
    // Adding 0.5 before truncating rounds to the nearest tick.
    return change.tick + static_cast<std::uint32_t>((seconds - change.seconds) / change.secondsPerTick + 0.5);
}

} // namespace audio
