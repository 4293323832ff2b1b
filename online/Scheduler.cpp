#include "online/Scheduler.h"

#include "core/Database.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "effects/EffectsChain.h"
#include "online/ScheduleTimes.h"
#include "playback/MediaOpen.h"
#include "playback/PlayTrack.h"
#include "playback/Recording.h"
#include "playback/Transport.h"

#include <memory>

namespace {

// The event whose duration runs: its stop action and its end; a later event with a duration
// replaces it.
StopAction PendingStopAction = StopActionBoth;
std::optional<std::int64_t> EndTime;
// The serial of the Record event whose mute holds (events are numbered as they start, from 1),
// 0 when none does. Its recording's end, or its item failing to open, lifts the mute only while
// it is still that event's: a later Record event takes the mute over, and ending the earlier
// one's recording then leaves it on.
unsigned MutingEvent = 0;
unsigned EventsStarted = 0;

bool Busy()
{
    return IsChangingTrack || IsOpening;
}

void PlayOnly(const ScheduledEvent& event)
{
    ReplacePlaylistAndPlay({event.sourcePath}, 0, true);
}

// Whatever scheduled mute holds goes: the sound never stays muted after the event.
void LiftScheduleMute()
{
    if (MutingEvent == 0)
        return;
    MutingEvent = 0;
    Muted = false;
}

// The mute a Record event set goes with the recording it was for.
void LiftMuteOf(unsigned serial)
{
    if (MutingEvent == serial)
        LiftScheduleMute();
}

void HoldMuteFor(unsigned serial)
{
    Muted = true;
    MutingEvent = serial;
}

// Once the event's item plays (a station only after it has connected), a recording of it
// starts; one still running belongs to what was replaced, so it ends first.
void RecordWhenPlaying(unsigned serial, bool opened)
{
    if (!opened) {
        LiftMuteOf(serial);
        SpeakWide(Translate("Nothing to record"), true);
        return;
    }
    StopRecording();
    ToggleRecording();
    WhenRecordingEnds([serial] { LiftMuteOf(serial); });
}

// A change that another one superseded never says how it ended (the user opened another item
// while the event's station connected): the event then records nothing, and its mute goes once
// nothing is left to say it.
struct EventChange {
    unsigned serial = 0;
    bool reported = false;
    explicit EventChange(unsigned eventSerial) : serial(eventSerial) {}
    EventChange(const EventChange&) = delete;
    EventChange& operator=(const EventChange&) = delete;
    ~EventChange()
    {
        if (!reported)
            LiftMuteOf(serial);
    }
};

void PlayAndRecord(const ScheduledEvent& event, unsigned serial)
{
    auto change = std::make_shared<EventChange>(serial);
    ReplacePlaylistAndPlay({event.sourcePath}, 0, true, [change](bool opened) {
        change->reported = true;
        RecordWhenPlaying(change->serial, opened);
    });
}

// False for an action this program does not know: such an event starts nothing.
bool StartEvent(const ScheduledEvent& event)
{
    const unsigned serial = ++EventsStarted;
    switch (event.action) {
    case ScheduleActionPlay:
        PlayOnly(event);
        return true;
    case ScheduleActionRecord:
        HoldMuteFor(serial);
        PlayAndRecord(event, serial);
        return true;
    case ScheduleActionPlayRecord:
        PlayAndRecord(event, serial);
        return true;
    }
    return false;
}

void MoveToNextTime(const ScheduledEvent& event, std::int64_t now)
{
    if (event.repeatType == RepeatTypeOnce)
        DbSetScheduledEventEnabled(event.id, false);
    else
        DbSetScheduledEventTime(event.id,
            NextOccurrenceAfter(event.scheduledTime, event.repeatType, now, event.wallClock, event.monthDay));
}

void FireEvent(const ScheduledEvent& event, std::int64_t now)
{
    DbSetScheduledEventLastRun(event.id, now);
    if (StartEvent(event) && event.duration > 0) {
        PendingStopAction = event.stopAction;
        EndTime = now + std::int64_t{event.duration} * 60;
    }
    SpeakWide(Translate("Scheduled event:") + L" " + event.name, true);
    MoveToNextTime(event, now);
}

void StopByPendingAction()
{
    switch (PendingStopAction) {
    case StopActionBoth:
        StopPlayback();
        StopRecording();
        SpeakWide(Translate("Scheduled event ended"), true);
        break;
    case StopActionPlaybackOnly:
        StopPlayback();
        SpeakWide(Translate("Scheduled playback ended"), true);
        break;
    case StopActionRecordingOnly:
        if (IsRecording) {
            StopRecording();
            SpeakWide(Translate("Scheduled recording ended"), true);
        }
        break;
    }
}

} // namespace

void FireDueScheduledEvents(std::int64_t now)
{
    if (Busy())
        return;
    for (const ScheduledEvent& event : DbLoadDueScheduledEvents(now))
        FireEvent(event, now);
}

std::optional<std::int64_t> ScheduledEventEnd()
{
    return EndTime;
}

void EndScheduledEventIfDue(std::int64_t now)
{
    if (!EndTime || *EndTime > now || Busy())
        return;
    EndTime.reset();
    LiftScheduleMute();
    StopByPendingAction();
}
