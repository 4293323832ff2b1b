#pragma once
// The program's own DSP callbacks of the effects chain. They run on the audio library's update
// thread, read the effect values and settings without a lock (all atomic) and change the buffer
// in place: floats when the channel has the float flag, else 16-bit samples, interleaved.
#include <cstdint>

// Stereo channels only: mid and side, the side scaled by StereoWidth per cent.
void StereoWidthDsp(std::uint32_t handle, std::uint32_t channel, void* buffer, std::uint32_t length, void* user);

// Stereo channels only: CenterCancel per cent handed to the centre-cancel engine as -1 .. 1.
void CenterCancelDsp(std::uint32_t handle, std::uint32_t channel, void* buffer, std::uint32_t length, void* user);

// Stereo channels only: the convolution reverb with ConvolutionMix and ConvolutionGain; the sound
// passes unchanged while no impulse response is loaded.
void ConvolutionDsp(std::uint32_t handle, std::uint32_t channel, void* buffer, std::uint32_t length, void* user);

// Any channel count: PlaybackVolume squared (0 while Muted); nothing at volume 1 or with
// LegacyVolume, which leaves the volume to the stream's attribute.
void SoftwareVolumeDsp(std::uint32_t handle, std::uint32_t channel, void* buffer, std::uint32_t length, void* user);

// The gain the volume takes: 0 while Muted, else PlaybackVolume squared.
float SquaredVolume();
