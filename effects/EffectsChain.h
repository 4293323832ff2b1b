#pragma once
// The chain of effects on the stream the user hears (PlaybackStream). It is built after each new
// stream and removed before a stream is freed or replaced; the switches add and remove single
// members while a stream plays. User-interface thread; the callbacks of the chain run on the
// audio library's update thread.
#include <atomic>
#include <cstdint>

// Set by the mute command; read by the volume callback on every buffer.
extern std::atomic<bool> Muted;

// The members of the chain, in the order of ChannelEffectHandles: seven effects of the audio
// library, then five callbacks of the program's own.
enum ChainMember : int {
    ReverbMember, EchoMember, EqPreampMember, EqBassMember, EqMidMember, EqTrebleMember,
    CompressorMember, StereoWidthMember, CenterCancelMember, ConvolutionMember, SpatialAudioMember,
    SoftwareVolumeMember, ChainMemberCount
};

// Adds every member that the switches ask for and that is not yet on PlaybackStream; members
// already there stay as they are. Nothing without a PlaybackStream. An effect the audio library
// refuses stays absent, and the next call tries again.
void ApplyChannelEffects();

// Takes every member off PlaybackStream and forgets their handles.
void RemoveChannelEffects();

// Takes the members of one effect group (0 reverb ... 7 3D audio) off PlaybackStream.
void RemoveEffectGroupMembers(int group);

// The handle of a member on PlaybackStream, 0 while it is absent.
std::uint32_t ChannelEffectHandle(ChainMember member);

// Writes the parameter with this id (4 to 25) into its effect when that effect is on the stream:
// the reverb's only while the algorithm the id belongs to is the current one.
void RefreshChainEffect(int id);
