#pragma once
// SDL 2.26's PulseAudio driver copies the server's default sink and source names with strdup
// whenever a sink or source changes, on its hot-plug thread; a server with no sink left (its only
// USB or HDMI output unplugged) reports no default name, and the copy of the null name crashes the
// program. SDL's driver is linked against libpulse, so this program's own
// pa_context_get_server_info stands in for libpulse's: it calls the real one and hands the
// callback an info whose missing names read as empty, also when the query failed (SDL reads the
// info it is given without looking whether there is one).

namespace audio {

// Looks up libpulse's own function, before SDL's threads may ask for it; false when libpulse is
// not loaded (no PulseAudio driver, nothing to guard). The stand-in looks it up itself too.
bool GuardPulseServerInfo();

} // namespace audio
