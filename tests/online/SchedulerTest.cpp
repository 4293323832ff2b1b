// Scheduled events fired and ended with the present passed in: the event plays (heard at SDL's
// disk output) or records while muted until its end, is announced, moves to its next time, and
// fires once after a long gap.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <optional>
#include <thread>

#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/SettingsStore.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "effects/EffectsChain.h"
#include "online/ScheduleForm.h"
#include "online/Scheduler.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/system/TextHelpers.h"
#include "playback/AudioEngine.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "playback/PlayTrack.h"
#include "playback/Recording.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SpeechCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr double Rate = 44100;

std::int64_t Now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

// The rate of rising zero crossings of a steady tone.
double Frequency(const std::vector<float>& mono, double rate)
{
    std::size_t crossings = 0, first = 0, last = 0;
    for (std::size_t i = 1; i < mono.size(); ++i) {
        if (mono[i - 1] < 0 && mono[i] >= 0) {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    }
    return crossings > 1 ? (crossings - 1) * rate / double(last - first) : 0;
}

// From the first to the last sample above the silence threshold.
std::vector<float> LoudPart(const std::vector<float>& mono)
{
    const auto loud = [](float s) { return std::fabs(s) > 0.05f; };
    const auto first = std::find_if(mono.begin(), mono.end(), loud);
    const auto last = std::find_if(mono.rbegin(), mono.rend(), loud).base();
    return first < last ? std::vector<float>(first, last) : std::vector<float>{};
}

// Local date and time to the minute, as "2027-03-28 03:30".
std::string LocalText(std::int64_t time)
{
    const auto seconds = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32] = "";
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return std::string(text);
}

// The left channel of a 16-bit WAV file, read through sox as floats.
std::vector<float> WavLeft(const fs::path& file, const fs::path& raw)
{
    RunOrFail({"sox", file.string(), "-t", "f32", "-c", "1", raw.string(), "remix", "1"});
    return ReadFloatFile(raw);
}

class Scheduler : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(speech.StartError(), "");
        speech.Release();
        const fs::path ini = folder / "Larkspindle.ini";
        WriteFileBytes(ini, "");
        SettingsPath = ini.wstring();
        LoadSettings();
        RegisterTranslations();
        SetLanguage("en");
        ASSERT_TRUE(DbOpen((folder / "Larkspindle.db").wstring()));
        ASSERT_TRUE(InitAudioEngine());
        InitSpeechQueue();
        SetSpeechPendingNotifier([] {});
        RecordingPath = (folder / "rec").wstring();
        RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", Tone(), "synth", "20", "sine", "440", "vol", "0.5"});
    }

    void TearDown() override
    {
        StopRecording();
        SetSpeechPendingNotifier({});
        ShutdownSpeechQueue();
        Playlist.clear();
        CurrentTrackIndex = -1;
        ShutdownAudioEngine();
        DbClose();
        Muted = false;
    }

    std::string Tone() const { return (folder / "tone.wav").string(); }

    int AddEvent(const wchar_t* name, ScheduleAction action, std::int64_t time, RepeatType repeat, int duration = 0,
        StopAction stop = StopActionBoth)
    {
        return DbAddScheduledEvent(name, action, ScheduleSourceFile, fs::path(Tone()).wstring(), 0, time, repeat, true,
            duration, stop);
    }

    ScheduledEvent Stored(int id)
    {
        for (const ScheduledEvent& event : DbLoadScheduledEvents()) {
            if (event.id == id)
                return event;
        }
        ADD_FAILURE() << "no event " << id;
        return {};
    }

    // What was spoken since the last call, as the speech service received it, one text after
    // the other joined by " | " (the item's own announcement comes with a scheduled play). Waits
    // for a text when one is expected, else a little while for one that should not come.
    std::string Said(bool expected = true)
    {
        DrainSpeechQueue();
        std::vector<std::string> lines;
        const auto newLines = [&] {
            lines.clear();
            for (const std::string& line : speech.Lines()) {
                if (line.rfind("say ", 0) == 0)
                    lines.push_back(line.substr(4));
            }
            return lines.size() > heard;
        };
        if (expected)
            WaitUntil(newLines, 10s);
        else
            std::this_thread::sleep_for(500ms);
        newLines();
        std::string said;
        for (std::size_t i = heard; i < lines.size(); ++i)
            said += (said.empty() ? "" : " | ") + lines[i];
        heard = lines.size();
        return said;
    }

    ScopedEnvironment zone{"TZ", "Europe/Paris"};
    ScopedEnvironment bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"};
    SpeechCapture speech;
    TempFolder folder;
    std::size_t heard = 0;
};

// Missed for ten days, a daily event fires once, at the first tick, and its next time is its
// time of day after the present; a once event turns off and keeps its time; a tick while an item
// opens marks nothing run.
TEST_F(Scheduler, AfterALongGapEachEventFiresOnceAndMovesPastNow)
{
    const std::int64_t now = Now();
    const std::int64_t tenDaysAgo = now - 10 * 86400 - 3600;
    const int daily = AddEvent(L"Morning", ScheduleActionPlay, tenDaysAgo, RepeatTypeDaily);
    const int once = AddEvent(L"Once only", ScheduleActionPlay, now - 30, RepeatTypeOnce);

    IsOpening = true;
    FireDueScheduledEvents(now);
    IsOpening = false;
    EXPECT_EQ(Stored(daily).lastRun, 0);
    EXPECT_EQ(Said(false), "");

    FireDueScheduledEvents(now);
    const std::string said = Said();
    EXPECT_THAT(said, testing::HasSubstr("Scheduled event: Morning"));
    EXPECT_THAT(said, testing::HasSubstr("Scheduled event: Once only"));
    const ScheduledEvent moved = Stored(daily);
    EXPECT_EQ(moved.lastRun, now);
    EXPECT_GT(moved.scheduledTime, now);
    EXPECT_LE(moved.scheduledTime, now + 86400);
    EXPECT_EQ((moved.scheduledTime - tenDaysAgo) % 3600, 0);
    const ScheduledEvent off = Stored(once);
    EXPECT_FALSE(off.enabled);
    EXPECT_EQ(off.scheduledTime, now - 30);
    EXPECT_EQ(off.listText.rfind(L"[Off] ", 0), 0u) << std::string(off.listText.begin(), off.listText.end());
    // The last event fired is the one that plays.
    EXPECT_EQ(Playlist, std::vector<std::wstring>{fs::path(Tone()).wstring()});
    EXPECT_EQ(CurrentTrackIndex, 0);

    for (std::int64_t later = now + 60; later < now + 600; later += 60)
        FireDueScheduledEvents(later);
    EXPECT_EQ(Said(false), "");
    EXPECT_EQ(Stored(daily).lastRun, now);
}

// A daily event at 02:30 keeps its time across both of Paris's clock changes of 2027: on the
// day whose 02:30 does not exist it is due at 03:30, and from the next day at 02:30 again.
TEST_F(Scheduler, ADailyEventKeepsItsTimeOfDayAcrossBothClockChanges)
{
    const struct {
        std::int64_t first;
        std::vector<std::string> next;
    } seasons[] = {
        {LocalMinuteTime(2027, 3, 27, 2, 30), {"2027-03-28 03:30", "2027-03-29 02:30", "2027-03-30 02:30"}},
        {LocalMinuteTime(2027, 10, 30, 2, 30), {"2027-10-31 02:30", "2027-11-01 02:30"}},
    };
    for (const auto& season : seasons) {
        const int id = AddEvent(L"Night", ScheduleActionPlay, season.first, RepeatTypeDaily);
        for (const std::string& expected : season.next) {
            FireDueScheduledEvents(Stored(id).scheduledTime);
            EXPECT_EQ(LocalText(Stored(id).scheduledTime), expected);
        }
        DbDeleteScheduledEvent(id);
    }
}

// A monthly event keeps its own day: on the 31st it is due on the last day of a shorter month
// and on the 31st again after it, in a leap year's February too.
TEST_F(Scheduler, AMonthlyEventOnTheLastDaysKeepsItsDayThroughShortMonths)
{
    const struct {
        std::int64_t first;
        std::vector<std::string> next;
    } years[] = {
        {LocalMinuteTime(2027, 1, 31, 9, 0), {"2027-02-28 09:00", "2027-03-31 09:00", "2027-04-30 09:00", "2027-05-31 09:00"}},
        {LocalMinuteTime(2028, 1, 31, 9, 0), {"2028-02-29 09:00", "2028-03-31 09:00"}},
    };
    for (const auto& year : years) {
        const int id = AddEvent(L"Rent", ScheduleActionPlay, year.first, RepeatTypeMonthly);
        for (const std::string& expected : year.next) {
            FireDueScheduledEvents(Stored(id).scheduledTime);
            EXPECT_EQ(LocalText(Stored(id).scheduledTime), expected);
        }
        DbDeleteScheduledEvent(id);
    }
}

// Recorded while muted for a minute: the file holds the tone, the end stops playback and the
// recording, lifts the mute and says so; an end whose time has not come does nothing.
TEST_F(Scheduler, AScheduledRecordingRecordsWhileMutedUntilItsEnd)
{
    const std::int64_t at = Now() + 120;
    AddEvent(L"Record it", ScheduleActionRecord, at, RepeatTypeOnce, 1, StopActionBoth);
    FireDueScheduledEvents(at - 60);
    EXPECT_FALSE(ScheduledEventEnd());
    FireDueScheduledEvents(at);
    EXPECT_TRUE(Muted);
    ASSERT_TRUE(IsRecording);
    ASSERT_EQ(ScheduledEventEnd(), at + 60);
    EXPECT_THAT(Said(), testing::HasSubstr("Scheduled event: Record it"));
    std::this_thread::sleep_for(1500ms);

    EndScheduledEventIfDue(at + 59);
    EXPECT_TRUE(IsRecording);
    EndScheduledEventIfDue(at + 60);
    EXPECT_FALSE(IsRecording);
    EXPECT_FALSE(Muted);
    EXPECT_FALSE(ScheduledEventEnd());
    EXPECT_EQ(BASS_ChannelIsActive(PlaybackStream), BASS_ACTIVE_STOPPED);
    EXPECT_THAT(Said(), testing::HasSubstr("Scheduled event ended"));

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder / "rec"))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const std::vector<float> recorded = WavLeft(files[0], folder / "recorded.raw");
    const std::vector<float> loud = LoudPart(recorded);
    EXPECT_GT(loud.size(), Rate);
    EXPECT_NEAR(Frequency(loud, Rate), 440, 3);
}

// Stop action "recording only" while nothing records: the end does nothing and says nothing.
TEST_F(Scheduler, ARecordingOnlyEndWithoutARecordingDoesNothing)
{
    const std::int64_t at = Now();
    AddEvent(L"Listen", ScheduleActionPlay, at, RepeatTypeOnce, 5, StopActionRecordingOnly);
    FireDueScheduledEvents(at);
    EXPECT_THAT(Said(), testing::HasSubstr("Scheduled event: Listen"));
    EndScheduledEventIfDue(at + 300);
    EXPECT_EQ(Said(false), "");
    EXPECT_EQ(BASS_ChannelIsActive(PlaybackStream), BASS_ACTIVE_PLAYING);
}

} // namespace

// The engine playing to SDL's disk output, which must be chosen before the engine starts: suites
// of their own.
class HeardAtTheDisk : public testing::Test {
protected:
    void SetUp() override
    {
        const fs::path ini = folder / "Larkspindle.ini";
        WriteFileBytes(ini, "");
        SettingsPath = ini.wstring();
        LoadSettings();
        RegisterTranslations();
        ASSERT_TRUE(DbOpen((folder / "Larkspindle.db").wstring()));
        ASSERT_TRUE(InitAudioEngine());
        RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", HighTone().string(), "synth", "1", "sine", "660", "vol", "0.5"});
    }

    void TearDown() override
    {
        ShutdownAudioEngine();
        DbClose();
        Muted = false;
    }

    // A second of 660 Hz.
    fs::path HighTone() const { return folder / "high.wav"; }

    // Once what plays has ended, the part of the left channel heard above silence.
    std::vector<float> LoudPartHeard()
    {
        EXPECT_NE(PlaybackStream, 0u);
        EXPECT_TRUE(WaitUntil([] { return BASS_ChannelIsActive(PlaybackStream) == BASS_ACTIVE_STOPPED; }, 20s));
        EXPECT_TRUE(output.WaitForTail());
        std::vector<float> left;
        const std::vector<float> samples = output.Samples();
        for (std::size_t i = 0; i < samples.size(); i += 2)
            left.push_back(samples[i]);
        return LoudPart(left);
    }

    // The high tone was heard for its whole second.
    void ExpectTheHighToneHeard()
    {
        const std::vector<float> loud = LoudPartHeard();
        EXPECT_GT(loud.size() / Rate, 0.9);
        EXPECT_NEAR(Frequency(loud, Rate), 660, 3);
    }

    TempFolder folder;
    DiskAudio output{folder};
    ScopedEnvironment bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"};
};

class ScheduledPlay : public HeardAtTheDisk {};

TEST_F(ScheduledPlay, AScheduledPlayIsHeardAtItsTime)
{
    const std::int64_t at = Now() + 3600;
    ASSERT_GE(DbAddScheduledEvent(L"Later", ScheduleActionPlay, ScheduleSourceFile, HighTone().wstring(), 0, at,
                  RepeatTypeDaily, true, 0, StopActionBoth),
        0);

    FireDueScheduledEvents(at - 1);
    EXPECT_EQ(PlaybackStream, 0u);
    FireDueScheduledEvents(at);
    ExpectTheHighToneHeard();
}

struct MuteCase {
    const char* name;
    bool itemOpens;
};

class ScheduledRecordMute : public HeardAtTheDisk, public testing::WithParamInterface<MuteCase> {};

// A Record event without a duration plays muted while it records. The mute goes with its
// recording (here the user stops it), or at once when its item cannot be opened, so what plays
// after the event is heard.
TEST_P(ScheduledRecordMute, WhatPlaysAfterTheEventIsHeard)
{
    RecordingPath = (folder / "rec").wstring();
    const fs::path item = folder / "item.wav";
    if (GetParam().itemOpens)
        RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", item.string(), "synth", "20", "sine", "440", "vol", "0.5"});
    else
        WriteFileBytes(item, std::string(4000, '\x5a'));
    const std::int64_t at = Now();
    ASSERT_GE(DbAddScheduledEvent(L"Record it", ScheduleActionRecord, ScheduleSourceFile, item.wstring(), 0, at,
                  RepeatTypeOnce, true, 0, StopActionBoth),
        0);

    FireDueScheduledEvents(at);
    EXPECT_FALSE(ScheduledEventEnd()) << "no duration";
    if (GetParam().itemOpens) {
        ASSERT_TRUE(IsRecording);
        EXPECT_TRUE(Muted);
        ToggleRecording();
    }
    EXPECT_FALSE(Muted);
    ReplacePlaylistAndPlay({HighTone().wstring()}, 0, true);
    ExpectTheHighToneHeard();
}

INSTANTIATE_TEST_SUITE_P(Events, ScheduledRecordMute,
    testing::Values(MuteCase{"RecordingStoppedByTheUser", true}, MuteCase{"ItemThatCannotOpen", false}),
    [](const auto& info) { return std::string(info.param.name); });

class ScheduledRecordings : public HeardAtTheDisk {};

// A second Record event while the first one's recording runs: the first recording ends for the
// second one, and the mute, now the second's, stays, so the second event's item plays unheard.
// The mute goes when the second recording ends (here the user stops it).
TEST_F(ScheduledRecordings, ASecondRecordEventStaysMutedUntilItsOwnRecordingEnds)
{
    RecordingPath = (folder / "rec").wstring();
    const fs::path first = folder / "first.wav";
    RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", first.string(), "synth", "20", "sine", "440", "vol", "0.5"});
    const std::int64_t at = Now();
    ASSERT_GE(DbAddScheduledEvent(L"First", ScheduleActionRecord, ScheduleSourceFile, first.wstring(), 0, at,
                  RepeatTypeOnce, true, 0, StopActionBoth),
        0);
    ASSERT_GE(DbAddScheduledEvent(L"Second", ScheduleActionRecord, ScheduleSourceFile, HighTone().wstring(), 0,
                  at + 60, RepeatTypeOnce, true, 0, StopActionBoth),
        0);

    FireDueScheduledEvents(at);
    ASSERT_TRUE(IsRecording);
    FireDueScheduledEvents(at + 60);
    ASSERT_TRUE(IsRecording);
    EXPECT_TRUE(Muted);
    EXPECT_TRUE(LoudPartHeard().empty()) << "a scheduled recording was heard";

    ToggleRecording();
    EXPECT_FALSE(Muted);
    ReplacePlaylistAndPlay({HighTone().wstring()}, 0, true);
    ExpectTheHighToneHeard();
}

// The user opens another item while a Record event's station still connects: the event records
// nothing, and its mute goes with it, so the item the user chose is heard.
TEST_F(ScheduledRecordings, AStationLeftWhileItConnectsTakesItsMuteWithIt)
{
    RecordingPath = (folder / "rec").wstring();
    LocalHttpServer station([](const std::string&, const std::string&) {
        HttpServerReply reply;
        reply.silent = true;
        return reply;
    });
    const std::wstring address = Utf8ToWide(station.Base() + "/live");
    const std::int64_t at = Now();
    ASSERT_GE(DbAddScheduledEvent(L"Radio", ScheduleActionRecord, ScheduleSourceFile, address, 0, at,
                  RepeatTypeOnce, true, 0, StopActionBoth),
        0);

    FireDueScheduledEvents(at);
    ASSERT_TRUE(IsUrlOpenPending());
    EXPECT_TRUE(Muted);
    ReplacePlaylistAndPlay({HighTone().wstring()}, 0, true);
    EXPECT_FALSE(Muted);
    EXPECT_FALSE(IsRecording);
    ExpectTheHighToneHeard();
}
