#pragma once
// The timing of a Standard MIDI File (also inside an RMI wrapper): its tempo map and the tick of
// its last event, so that a MIDI stream knows its length and can seek by time.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace audio {

class MidiTiming {
public:
    // The SMF bytes (an RMI file's data chunk is taken out); nullopt when they are no SMF.
    static std::optional<MidiTiming> Parse(const std::string& bytes);

    const std::string& Smf() const { return smf_; }
    double LengthSeconds() const { return TickToSeconds(lastTick_); }
    double TickToSeconds(std::uint32_t tick) const;
    std::uint32_t SecondsToTick(double seconds) const;

private:
    struct TempoChange {
        std::uint32_t tick;
        double seconds; // time at that tick
        double secondsPerTick;
    };
    bool ReadTrack(std::size_t at, std::size_t end);
    std::uint32_t ReadTempo(std::size_t at);
    void BuildTempoMap(std::vector<std::pair<std::uint32_t, std::uint32_t>> changes);

    std::string smf_;
    std::uint32_t ticksPerQuarter_ = 0;
    double smpteSecondsPerTick_ = 0; // non-zero for SMPTE division
    std::uint32_t lastTick_ = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rawTempos_; // tick, µs per quarter
    std::vector<TempoChange> tempoMap_;
};

} // namespace audio
