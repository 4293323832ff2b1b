// Commands of playing and moving: transport, seeking by the seek unit, volume, output devices,
// recording and the spoken times.
#include "shell/CommandDispatch.h"

#include "core/AppSettings.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "playback/AudioEngine.h"
#include "playback/PlayTrack.h"
#include "playback/Recording.h"
#include "playback/SeekUnits.h"
#include "playback/Transport.h"
#include "playback/ui/AudioDeviceMenu.h"
#include "resources/CommandIds.h"
#include "shell/MainWindow.h"
#include "shell/SmallDialogs.h"

namespace {

// Shuffle is one of the few settings written at once.
void ToggleShuffle()
{
    Shuffle = !Shuffle;
    Speak(TranslateUtf8(Shuffle ? "Shuffle on" : "Shuffle off"), true);
    SetShuffleMenuCheck(Shuffle);
    SaveSettings();
}

bool HandleTransportKey(int id, long param)
{
    switch (id) {
    case IDM_PLAY: StartPlayback(); return true;
    case IDM_PAUSE: PausePlayback(); return true;
    case IDM_PLAY_PAUSE: TogglePlayPause(); return true;
    case IDM_STOP: StopPlayback(); return true;
    case IDM_PREV_TRACK: PreviousTrack(); return true;
    // 204 with lParam 1 opens the next item paused; an end of a track posts it with its stream.
    case IDM_NEXT_TRACK: OnNextTrackCommand(param); return true;
    case IDM_SHUFFLE: ToggleShuffle(); return true;
    case IDM_REPEAT: CycleRepeatMode(); return true;
    case IDM_MUTE: ToggleMute(); return true;
    // 820 with lParam 0 toggles; an encoder that ended on its own posts its handle.
    case IDM_RECORD: OnRecordCommand(param); return true;
    default: return false;
    }
}

bool HandlePositionCommand(int id)
{
    switch (id) {
    case IDM_SEEK_BACK: SeekByCurrentUnit(-1); return true;
    case IDM_SEEK_FORWARD: SeekByCurrentUnit(+1); return true;
    case IDM_BEGINNING: SeekTo(0); return true;
    case IDM_JUMP_TO_TIME: ShowJumpToTime(MainWindowHandle); return true;
    case IDM_SEEK_UNIT_PREV: CycleSeekUnit(-1); return true;
    case IDM_SEEK_UNIT_NEXT: CycleSeekUnit(+1); return true;
    case IDM_SPEAK_SEEK_UNIT: SpeakSeekUnit(); return true;
    case IDM_SPEAK_ELAPSED: SpeakElapsed(); return true;
    case IDM_SPEAK_REMAINING: SpeakRemaining(); return true;
    case IDM_SPEAK_TOTAL: SpeakTotal(); return true;
    default: return false;
    }
}

bool HandleOutputCommand(int id)
{
    if (id >= IDM_DEVICE_FIRST && id <= IDM_DEVICE_LAST) {
        SwitchAudioDevice(id - IDM_DEVICE_FIRST);
        return true;
    }
    switch (id) {
    case IDM_VOLUME_UP: SetVolume(PlaybackVolume + VolumeStep); return true;
    case IDM_VOLUME_DOWN: SetVolume(PlaybackVolume - VolumeStep); return true;
    case IDM_DEVICE_MENU: ShowAudioDeviceMenu(MainWindowHandle); return true;
    default: return false;
    }
}

} // namespace

bool HandleTransportCommand(int id, long param)
{
    return HandleTransportKey(id, param) || HandlePositionCommand(id) || HandleOutputCommand(id);
}
