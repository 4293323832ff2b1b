// Syncs, DSP callbacks and effects on a channel.
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/ChainFade.h"
#include "platform/audio/Channel.h"
#include "platform/audio/EffectTypes.h"
#include "platform/audio/LastError.h"

using namespace audio;

namespace {

// Maps an effect handle to its channel through the owner table; an owner of 0 or a channel that no
// longer exists sets BASS_ERROR_HANDLE and yields null.
ChannelPtr ChannelOfEffect(std::uint32_t fx)
{
    std::uint32_t owner = OwnerOf(fx);
    ChannelPtr channel = owner ? FindChannel(owner) : nullptr;
    if (!channel)
        SetError(BASS_ERROR_HANDLE);
    return channel;
}

// Heard switches fade out first; one made from inside the chain's own run takes effect at once.
bool RemoveFromChain(std::uint32_t handle, std::uint32_t entry)
{
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return false;
    // When the fade-out path reports true, Remove is skipped here; otherwise the entry is removed
    // at once, and an entry not in the chain fails with BASS_ERROR_HANDLE.
    const bool faded = SwitchIsHeard(*channel) && !channel->chain.InsideRun() && FadeOutAndWait(*channel, entry);
    if (!faded && !channel->chain.Remove(entry))
        return FailFalse(BASS_ERROR_HANDLE);
    // Dropping the owner link afterwards makes later FX parameter calls on this handle fail in
    // ChannelOfEffect.
    ForgetOwner(entry);
    return Succeed();
}

std::uint32_t AddToChain(std::uint32_t handle, ChainEntry entry)
{
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return 0;
    // The new handle is read before the entry is moved into the chain, since the moved-from entry
    // is not used again.
    entry.handle = NewHandle();
    std::uint32_t added = entry.handle;
    // An entry added while the switch is heard is prepared with a chain fade in the channel's
    // format.
    if (SwitchIsHeard(*channel))
        StartChainFade(entry, channel->Format(), false);
    // The owner is recorded before the entry joins the chain, so parameter calls can find the
    // channel by the time the entry can be found.
    SetOwner(added, handle);
    channel->chain.Add(std::move(entry));
    SetError(BASS_OK);
    return added;
}

} // namespace

std::uint32_t BASS_ChannelSetSync(std::uint32_t handle, std::uint32_t type, std::uint64_t,
    SYNCPROC* proc, void* user)
{
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return 0;
    // The position argument is ignored, and only END, META and DEV_FAIL syncs are accepted.
    if (type != BASS_SYNC_END && type != BASS_SYNC_META && type != BASS_SYNC_DEV_FAIL)
        return Fail(BASS_ERROR_ILLTYPE);
    if (!proc)
        return Fail(BASS_ERROR_ILLPARAM);
    SyncEntry entry;
    entry.handle = NewHandle();
    entry.type = type;
    entry.proc = proc;
    entry.user = user;
    std::uint32_t sync = entry.handle;
    SetOwner(sync, handle);
    channel->syncs.Add(entry);
    SetError(BASS_OK);
    return sync;
}

bool BASS_ChannelRemoveSync(std::uint32_t handle, std::uint32_t sync)
{
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return false;
    if (!channel->syncs.Remove(sync))
        return FailFalse(BASS_ERROR_HANDLE);
    ForgetOwner(sync);
    return Succeed();
}

std::uint32_t BASS_ChannelSetDSP(std::uint32_t handle, DSPPROC* proc, void* user, int priority)
{
    if (!proc)
        return Fail(BASS_ERROR_ILLPARAM);
    // A DSP entry carries a callback and no effect, so parameter calls on its handle find it but
    // fail with BASS_ERROR_ILLPARAM.
    ChainEntry entry;
    entry.priority = priority;
    entry.proc = proc;
    entry.user = user;
    return AddToChain(handle, std::move(entry));
}

bool BASS_ChannelRemoveDSP(std::uint32_t handle, std::uint32_t dsp)
{
    return RemoveFromChain(handle, dsp);
}

std::uint32_t BASS_ChannelSetFX(std::uint32_t handle, std::uint32_t type, int priority)
{
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return 0;
    // Built-in types are registered before the lookup, so CreateChannelEffect can find them here.
    RegisterBuiltInEffectTypes();
    ChainEntry entry;
    entry.priority = priority;
    entry.effect = CreateChannelEffect(type, channel->Format());
    if (!entry.effect)
        return Fail(BASS_ERROR_ILLTYPE);
    return AddToChain(handle, std::move(entry));
}

bool BASS_ChannelRemoveFX(std::uint32_t handle, std::uint32_t fx)
{
    return RemoveFromChain(handle, fx);
}

bool BASS_FXSetParameters(std::uint32_t fx, const void* params)
{
    ChannelPtr channel = ChannelOfEffect(fx);
    if (!channel)
        return false;
    if (!params)
        return FailFalse(BASS_ERROR_ILLPARAM);
    bool accepted = false;
    // With reports whether the handle is in the chain, and the lambda runs only then, so a missing
    // handle and rejected parameters give different errors.
    bool found = channel->chain.With(fx, [&](ChainEntry& entry) {
        accepted = entry.effect && entry.effect->SetParameters(params);
    });
    if (!found)
        return FailFalse(BASS_ERROR_HANDLE);
    return accepted ? Succeed() : FailFalse(BASS_ERROR_ILLPARAM);
}

bool BASS_FXGetParameters(std::uint32_t fx, void* params)
{
    ChannelPtr channel = ChannelOfEffect(fx);
    if (!channel)
        return false;
    if (!params)
        return FailFalse(BASS_ERROR_ILLPARAM);
    bool given = false;
    bool found = channel->chain.With(fx, [&](ChainEntry& entry) {
        given = entry.effect && entry.effect->GetParameters(params);
    });
    if (!found)
        return FailFalse(BASS_ERROR_HANDLE);
    return given ? Succeed() : FailFalse(BASS_ERROR_ILLPARAM);
}
