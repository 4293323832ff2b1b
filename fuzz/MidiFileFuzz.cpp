// Standard MIDI files, bare or in an RMID wrapper: their tempo map, length and the conversions
// between ticks and seconds a seek makes.
#include "platform/audio/MidiFile.h"

#include <cmath>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto timing = audio::MidiTiming::Parse(bytes);
    if (!timing)
        return 0;
    const double length = timing->LengthSeconds();
    if (!std::isfinite(length) || length < 0)
        __builtin_trap();
    for (double part : {0.0, 0.25, 0.5, 1.0}) {
        const std::uint32_t tick = timing->SecondsToTick(length * part);
        if (!std::isfinite(timing->TickToSeconds(tick)))
            __builtin_trap();
    }
    return 0;
}
