#pragma once
// The effect types the layer brings: the DirectX-kind reverbs and the effects add-on's Freeverb,
// echo, volume, peaking equaliser band and compressor, each made for one channel's format.
#include <memory>

#include "platform/audio/ChannelEffect.h"

namespace audio {

std::unique_ptr<ChannelEffect> MakeVolumeEffect(const ChannelFormat& format);
std::unique_ptr<ChannelEffect> MakeCompressorEffect(const ChannelFormat& format);
std::unique_ptr<ChannelEffect> MakePeakEqEffect(const ChannelFormat& format);
std::unique_ptr<ChannelEffect> MakeEchoEffect(const ChannelFormat& format);
std::unique_ptr<ChannelEffect> MakeFreeverbEffect(const ChannelFormat& format);
std::unique_ptr<ChannelEffect> MakeDx8ReverbEffect(const ChannelFormat& format);
std::unique_ptr<ChannelEffect> MakeI3dl2ReverbEffect(const ChannelFormat& format);

// Registers the types above under their numbers; the first call does it, later ones nothing.
void RegisterBuiltInEffectTypes();

} // namespace audio
