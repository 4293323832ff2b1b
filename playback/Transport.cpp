#include "playback/Transport.h"

#include "core/AppSettings.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "core/WindowPort.h"
#include "effects/EffectsChain.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/system/TextHelpers.h"
#include "playback/AudioEngine.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "playback/PlayTrack.h"
#include "playback/TempoProcessor.h"
#include "playback/VideoPlayer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace {

constexpr size_t VolumeTextBytes = 64;

// The processor of the open audio item when it has a working stream, else null.
TempoProcessor* ActiveProcessor()
{
    if (PlaybackStream == 0)
        return nullptr;
    TempoProcessor* processor = CurrentTempoProcessor();
    return processor != nullptr && processor->IsActive() ? processor : nullptr;
}

bool IsPlaying()
{
    return PlaybackStream != 0 && BASS_ChannelIsActive(PlaybackStream) == BASS_ACTIVE_PLAYING;
}

void RefreshDisplay()
{
    RefreshWindowTitle();
    RefreshStatusBar();
}

void SpeakTranslated(const char* key)
{
    Speak(TranslateUtf8(key), true);
}

// While the sound device is lost the stream waits for it, and the listener hears why: here when
// it was lost before, from the device-failure sync when the play finds it lost (said once).
void PlayOpenStream()
{
    const bool lost = audio::DeviceLost();
    BASS_ChannelPlay(PlaybackStream, false);
    if (lost && BASS_ChannelIsActive(PlaybackStream) == BASS_ACTIVE_PAUSED_DEVICE)
        SpeakSoundLost();
    RefreshDisplay();
}

// The current item opened directly, without the resume saving, retries and announcement of
// PlayTrackAt; without a current item the list starts at its first. The listener asked for it,
// so a failure is shown as a lone file's is, in a list of any length.
void Reopen()
{
    if (!IsPlaylistIndex(CurrentTrackIndex)) {
        if (!Playlist.empty())
            PlayTrackAt(0, true, ItemRequest::ByKey);
        return;
    }
    const std::wstring path = Playlist[static_cast<size_t>(CurrentTrackIndex)];
    // A file or stream still opening goes on the same way once it has.
    const auto finish = [](bool opened) {
        if (!opened)
            ShowHeldBackFailure();
        if (PlaybackStream != 0) {
            BASS_ChannelPlay(PlaybackStream, false);
            RefreshDisplay();
        }
    };
    const bool opened = IsNetworkUrl(path) ? OpenMediaUrl(path, finish) : OpenMediaFile(path, finish);
    if (!opened || !IsUrlOpenPending())
        finish(opened);
}

void CloseLiveStream()
{
    CloseAudioStreams();
    IsLiveStream = false;
    BitrateAtOpen = 0;
    DestroyTempoProcessor();
}

float LegacyVolumeLevel()
{
    const float volume = PlaybackVolume;
    return Muted ? 0.0f : volume * volume;
}

void ApplyLegacyVolume()
{
    if (LegacyVolume && PlaybackStream != 0)
        BASS_ChannelSetAttribute(PlaybackStream, BASS_ATTRIB_VOL, LegacyVolumeLevel());
}

void SpeakVolume()
{
    std::array<char, VolumeTextBytes> text{};
    const int percent = static_cast<int>(PlaybackVolume * 100 + 0.5f);
    std::snprintf(text.data(), text.size(), TranslateUtf8("Volume %d%%").c_str(), percent);
    Speak(text.data(), true);
}

void SpeakSeconds(double seconds)
{
    Speak(WideToUtf8(FormatDuration(seconds)), true);
}

struct ItemTimes {
    double position = 0;
    double length = 0;
};

// Of the video, else of the audio item with a working stream; nothing when neither is open.
std::optional<ItemTimes> OpenItemTimes()
{
    if (MediaKind == MediaKindVideo)
        return ItemTimes{VideoPlayer::GetPosition(), VideoPlayer::GetDuration()};
    if (TempoProcessor* processor = ActiveProcessor())
        return ItemTimes{processor->GetPositionSeconds(), processor->GetLengthSeconds()};
    return std::nullopt;
}

// What was open before a re-initialisation, to open again on the new device.
struct OpenItem {
    std::wstring path;
    double position = 0;
    bool playing = false;
};

OpenItem CloseForReinit()
{
    OpenItem item;
    item.playing = IsPlaying();
    // A stream still connecting connects again on the new device.
    if (IsUrlOpenPending() && IsPlaylistIndex(CurrentTrackIndex)) {
        item = {Playlist[static_cast<size_t>(CurrentTrackIndex)], 0, true};
        CancelUrlOpen();
        return item;
    }
    if (PlaybackStream == 0)
        return item;
    if (TempoProcessor* processor = ActiveProcessor())
        item.position = processor->GetPositionSeconds();
    if (IsPlaylistIndex(CurrentTrackIndex))
        item.path = Playlist[static_cast<size_t>(CurrentTrackIndex)];
    CloseAudioStreams();
    DestroyTempoProcessor();
    return item;
}

void RestorePlace(const OpenItem& item)
{
    if (PlaybackStream == 0)
        return;
    if (TempoProcessor* processor = ActiveProcessor())
        processor->SeekSeconds(item.position);
    if (!item.playing)
        BASS_ChannelPause(PlaybackStream);
    RefreshDisplay();
}

// A stream goes back to its place once it has connected again.
void ReopenAfterReinit(const OpenItem& item)
{
    const auto restore = [item](bool opened) {
        if (opened)
            RestorePlace(item);
    };
    if (!item.path.empty() && OpenMediaFile(item.path, restore) && !IsUrlOpenPending())
        RestorePlace(item);
}

} // namespace

void PausePlayback()
{
    if (MediaKind == MediaKindVideo) {
        VideoPlayer::Pause();
        RefreshStatusBar();
        return;
    }
    if (PlaybackStream == 0)
        return;
    if (IsLiveStream) {
        SpeakTranslated("Cannot pause live stream");
        return;
    }
    BASS_ChannelPause(PlaybackStream);
    if (RewindOnPauseMs > 0)
        SeekBy(-RewindOnPauseMs / 1000.0);
    RefreshDisplay();
}

void StartPlayback()
{
    if (MediaKind == MediaKindVideo) {
        VideoPlayer::Resume();
        RefreshStatusBar();
        return;
    }
    if (PlaybackStream == 0) {
        Reopen();
        return;
    }
    if (IsPlaying()) {
        if (TempoProcessor* processor = ActiveProcessor())
            processor->SeekSeconds(0);
    }
    PlayOpenStream();
}

void TogglePlayPause()
{
    if (MediaKind == MediaKindVideo) {
        VideoPlayer::TogglePause();
        RefreshStatusBar();
        return;
    }
    if (PlaybackStream == 0) {
        Reopen();
        return;
    }
    if (IsPlaying()) {
        if (IsLiveStream)
            StopPlayback();
        else
            PausePlayback();
        return;
    }
    PlayOpenStream();
}

void StopPlayback()
{
    if (IsUrlOpenPending())
        CancelUrlOpen();
    if (MediaKind == MediaKindVideo) {
        VideoPlayer::Stop();
        ShowVideoHost(false);
        MediaKind = MediaKindNone;
        VideoShown = false;
    } else if (PlaybackStream != 0) {
        if (IsLiveStream) {
            CloseLiveStream();
        } else {
            BASS_ChannelStop(PlaybackStream);
            if (TempoProcessor* processor = ActiveProcessor())
                processor->SeekSeconds(0);
        }
    }
    RefreshDisplay();
}

void SeekBy(double seconds)
{
    if (MediaKind == MediaKindVideo) {
        VideoPlayer::SeekRelative(seconds);
        RefreshStatusBar();
        return;
    }
    if (PlaybackStream == 0 || IsChangingTrack || IsOpening)
        return;
    // The stream is gone (freed by the library): forget it completely so the next open rebuilds
    // the chain and the syncs.
    if (BASS_ChannelIsActive(PlaybackStream) == BASS_ACTIVE_STOPPED && BASS_ErrorGetCode() == BASS_ERROR_HANDLE) {
        CloseAudioStreams();
        return;
    }
    TempoProcessor* processor = ActiveProcessor();
    if (processor == nullptr)
        return;
    const double length = processor->GetLengthSeconds();
    if (length <= 0)
        return;
    processor->SeekSeconds(std::clamp(processor->GetPositionSeconds() + seconds, 0.0, length));
    RefreshStatusBar();
}

void SeekTo(double seconds)
{
    if (MediaKind == MediaKindVideo) {
        VideoPlayer::SeekAbsolute(seconds);
        RefreshStatusBar();
        return;
    }
    TempoProcessor* processor = ActiveProcessor();
    if (processor == nullptr)
        return;
    processor->SeekSeconds(std::min(std::max(seconds, 0.0), processor->GetLengthSeconds()));
    RefreshStatusBar();
}

void MoveTrackBy(int items)
{
    if (Playlist.empty() || IsChangingTrack)
        return;
    const int last = static_cast<int>(Playlist.size()) - 1;
    const int target = std::clamp(CurrentTrackIndex + items, 0, last);
    if (target != CurrentTrackIndex)
        PlayTrackAt(target, true, ItemRequest::ByKey);
}

void SetVolume(float volume)
{
    const float limit = AllowAmplify ? 4.0f : 1.0f;
    PlaybackVolume = std::clamp(volume, 0.0f, limit);
    if (MediaKind == MediaKindVideo)
        VideoPlayer::SetVolume(PlaybackVolume);
    ApplyLegacyVolume();
    if (SpeakVolumeChanges)
        SpeakVolume();
    RefreshStatusBar();
}

void ToggleMute()
{
    Muted = !Muted;
    if (MediaKind == MediaKindVideo)
        VideoPlayer::SetMute(Muted);
    ApplyLegacyVolume();
    SpeakTranslated(Muted ? "Muted" : "Unmuted");
    RefreshStatusBar();
}

void CycleRepeatMode()
{
    static constexpr std::array<const char*, 3> Names = {"Repeat off", "Repeat track", "Repeat all"};
    RepeatMode = RepeatMode >= 0 && RepeatMode < 2 ? RepeatMode + 1 : 0;
    SpeakTranslated(Names[static_cast<size_t>(RepeatMode)]);
    SaveSettings();
}

void SpeakElapsed()
{
    if (const std::optional<ItemTimes> times = OpenItemTimes())
        SpeakSeconds(times->position);
}

void SpeakRemaining()
{
    if (const std::optional<ItemTimes> times = OpenItemTimes())
        SpeakSeconds(std::max(0.0, times->length - times->position));
}

void SpeakTotal()
{
    if (const std::optional<ItemTimes> times = OpenItemTimes())
        SpeakSeconds(times->length);
}

// A device that cannot be opened leaves the one in use, lost or not, and what is open on it: the
// sound comes back where it stopped.
bool ReinitAudioDevice(int device)
{
    if (!audio::OutputDeviceOpens(device))
        return false;
    const OpenItem item = CloseForReinit();
    EndUrlOpens();
    BASS_Free();
    if (BASS_Init(device, OutputSampleRate, 0, nullptr, nullptr)) {
        OutputDeviceIndex = device;
        DeviceName = GetDeviceName(device);
        ReopenAfterReinit(item);
        return true;
    }
    // It went between the try and the switch: back to the device in use, else the default.
    if (BASS_Init(OutputDeviceIndex, OutputSampleRate, 0, nullptr, nullptr)) {
        ReopenAfterReinit(item);
    } else if (OutputDeviceIndex != -1 && BASS_Init(-1, OutputSampleRate, 0, nullptr, nullptr)) {
        OutputDeviceIndex = -1;
        DeviceName.clear();
        ReopenAfterReinit(item);
    }
    return false;
}

void SwitchAudioDevice(int device)
{
    if (device <= 0)
        return;
    const std::wstring name = GetDeviceName(device);
    if (!ReinitAudioDevice(device)) {
        SpeakTranslated("Failed to switch audio device");
        return;
    }
    OutputDeviceIndex = device;
    DeviceName = name;
    SaveSettings();
    Speak(TranslateUtf8("Switched to ") + WideToUtf8(DeviceDisplayName(device, name)), true);
}
