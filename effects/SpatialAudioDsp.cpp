/*
 * Runs 3D audio as a stream DSP callback: Body lets only a stereo channel with a ready engine and
 * a positive blend through, and Render feeds the buffer to Audio3DEngine::Process, in place for
 * float samples or through the engine's conversion buffer for 16-bit ones. Each step stores a
 * progress mark, so a caught exception records where it happened. The window then runs
 * ReportSpatialAudioFault, which switches group 7 off, speaks the recorded step, mark and code,
 * and clears the fault.
 */
#include "effects/SpatialAudioDsp.h"

#include <cstdio>

#include "core/EffectGroups.h"
#include "core/EffectParams.h"
#include "core/SpeechQueue.h"
#include "core/WindowPort.h"
#include "effects/Audio3DEngine.h"
#include "effects/EffectsChain.h"
#include "effects/SampleConvert.h"
#include "platform/audio/AudioLibrary.h"

std::atomic<std::int32_t> SpatialAudioDspStep{0};

namespace {

constexpr int SpatialAudioGroupIndex = 7;
// Reported for an exception that did not come from the library's error result.
constexpr std::uint32_t OtherExceptionCode = 0xFFFFFFFF;

// Written by the callback before it sets FaultPending (release); read by the window after it
// saw it set (acquire). While it is set the callback leaves every buffer dry.
std::atomic<bool> FaultPending{false};
std::int32_t FaultStep = 0;
std::int32_t FaultMark = 0;
std::uint32_t FaultCode = 0;

void Mark(std::int32_t step)
{
    SpatialAudioDspStep = step;
}

void Render(Audio3DEngine& engine, std::uint32_t flags, void* buffer, std::uint32_t length, float blend)
{
    if (flags & BASS_SAMPLE_FLOAT) {
        Mark(5);
        // A float stereo frame is 2 channels of 4 bytes, so 4096 bytes give 512 frames.
        engine.Process(static_cast<float*>(buffer), static_cast<int>(length / 8), blend);
        Mark(6);
        return;
    }
    Mark(7);
    // A 16-bit stereo frame is 4 bytes, so 4096 bytes give 1024 frames and 2048 samples.
    const int frames = static_cast<int>(length / 4);
    float* floats = engine.GetConversionBuffer(frames * 2);
    // Without a conversion buffer the block passes through dry.
    if (floats == nullptr)
        return;
    Mark(8);
    Int16ToFloats(static_cast<const std::int16_t*>(buffer), static_cast<std::size_t>(frames) * 2, floats);
    Mark(9);
    engine.Process(floats, frames, blend);
    Mark(10);
    FloatsToInt16(floats, static_cast<std::size_t>(frames) * 2, static_cast<std::int16_t*>(buffer));
    Mark(11);
}

void Body(std::uint32_t channel, void* buffer, std::uint32_t length)
{
    Mark(1);
    BASS_CHANNELINFO info{};
    // A failed query or a channel count other than two leaves the buffer untouched.
    if (!BASS_ChannelGetInfo(channel, &info) || info.chans != 2)
        return;
    Mark(2);
    Audio3DEngine* engine = Audio3DEngine::Instance();
    if (!engine->IsReady())
        return;
    // SpatialBlend is a percentage: 50 gives 0.5, and 0 or less skips processing.
    const float blend = EffectParamValues[EffectParamId::SpatialBlend] / 100.0f;
    Mark(3);
    if (blend <= 0.0f)
        return;
    Mark(4);
    Render(*engine, info.flags, buffer, length, blend);
}

void RecordFault(std::uint32_t code)
{
    FaultStep = SpatialAudioDspStep;
    FaultMark = Audio3DEngine::Instance()->ProgressMark();
    FaultCode = code;
    // The release store comes after the three fields, so a window that sees the flag also sees
    // them.
    FaultPending.store(true, std::memory_order_release);
    QueueWindowMessage(WindowMessage::SpatialAudioFault);
}

} // namespace

void SpatialAudioDsp(std::uint32_t, std::uint32_t channel, void* buffer, std::uint32_t length, void*)
{
    // While a fault waits, every block passes dry, so the engine that threw is not entered again.
    if (FaultPending.load(std::memory_order_acquire))
        return;
    try {
        Body(channel, buffer, length);
    } catch (const SpatialAudioFault& fault) {
        RecordFault(fault.code);
    } catch (...) {
        RecordFault(OtherExceptionCode);
    }
}

void ReportSpatialAudioFault()
{
    if (!FaultPending.load(std::memory_order_acquire))
        return;
    StoreEffectGroupSwitch(SpatialAudioGroupIndex, false);
    RemoveEffectGroupMembers(SpatialAudioGroupIndex);
    char text[256];
    std::snprintf(text, sizeof text,
        "3D Audio crashed at step %d dot %d with exception 0x%08X. 120 is fill, 130 is deinterleave, 150 is "
        "surround, 160 is binaural, 170 is done.",
        FaultStep, FaultMark, FaultCode);
    SpeakUtf8(text, true);
    // Cleared last, so the callback stays dry until group 7 is off and its members are removed.
    FaultPending.store(false, std::memory_order_release);
}
