#pragma once
// The 3D audio member of the effects chain. A failure of the 3D library inside the callback ends
// 3D audio instead of the program: the callback records it and leaves the sound dry, and the
// window, told through the window port, switches 3D audio off, takes the callback off the stream
// and speaks what happened, once.
#include <atomic>
#include <cstdint>

// The callback's progress mark (1 to 11), read by the fault report.
extern std::atomic<std::int32_t> SpatialAudioDspStep;

// Stereo channels only: Audio3DEngine::Process with SpatialBlend per cent as 0 .. 1. Update thread.
void SpatialAudioDsp(std::uint32_t handle, std::uint32_t channel, void* buffer, std::uint32_t length, void* user);

// What the window runs after the callback reported a fault: group 7 off, the callback removed, the
// crash text spoken with interruption. Nothing when no fault is waiting. User-interface thread.
void ReportSpatialAudioFault();
