// A scheduled Record of a radio favourite served by a stream server of the test's own: the
// recording starts once the station has connected and holds the station's tone, also when a
// recording of what played before was running.
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "core/Database.h"
#include "effects/EffectsChain.h"
#include "online/Scheduler.h"
#include "platform/system/TextHelpers.h"
#include "playback/MediaOpen.h"
#include "playback/PlayTrack.h"
#include "playback/Playlist.h"
#include "playback/Recording.h"
#include "playback/Transport.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Mp3Tone(const fs::path& file, int frequency)
{
    RunOrFail({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "sine=frequency=" + std::to_string(frequency) + ":duration=30", "-c:a", "libmp3lame", "-b:a", "64k", "-write_xing", "0",
        "-id3v2_version", "0", file.string()});
    return ReadFileBytes(file);
}

// The recording in the folder other than the one named, once there is one.
fs::path OtherThan(const fs::path& folder, const fs::path& known)
{
    if (fs::is_directory(folder))
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path() != known)
                return entry.path();
    return {};
}

std::uintmax_t SizeOf(const fs::path& file)
{
    std::error_code error;
    const std::uintmax_t size = file.empty() ? 0 : fs::file_size(file, error);
    return error ? 0 : size;
}

// The rate of rising zero crossings over the last two seconds of the file, decoded to mono.
double EndFrequency(const fs::path& file, const fs::path& raw)
{
    RunOrFail({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", file.string(), "-ac", "1", "-ar", "44100", "-f",
        "f32le", raw.string()});
    const std::string bytes = ReadFileBytes(raw);
    std::vector<float> mono(bytes.size() / sizeof(float));
    std::memcpy(mono.data(), bytes.data(), mono.size() * sizeof(float));
    const std::size_t from = mono.size() > 88200 ? mono.size() - 88200 : 0;
    std::size_t crossings = 0, first = 0, last = 0;
    for (std::size_t i = from + 1; i < mono.size(); ++i) {
        if (mono[i - 1] < 0 && mono[i] >= 0) {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    }
    return crossings > 1 ? (crossings - 1) * 44100.0 / double(last - first) : 0;
}

} // namespace

TEST(ScheduledRecordingWindow, ARecordEventRecordsTheStationOnceItHasConnected)
{
    TempFolder folder;
    HttpServerReply stream{200, "Content-Type: audio/mpeg\r\nicy-name: Test Radio\r\n", Mp3Tone(folder / "station.mp3", 440)};
    stream.endless = true;
    LocalHttpServer server([&](const std::string& target, const std::string&) {
        return target == "/radio" ? stream : HttpServerReply{404, "", ""};
    });
    const std::wstring station = Utf8ToWide(server.Base() + "/radio");
    const fs::path before = folder / "before.mp3";
    Mp3Tone(before, 660);
    const fs::path recordings = folder / "rec";
    // Nothing an earlier test left in the playlist is played at the window's start.
    Playlist.clear();
    CurrentTrackIndex = -1;
    OpenWindow window([&] {
        DbClose();
        ASSERT_TRUE(DbOpen((folder / "library.db").wstring()));
        RecordingPath = recordings.wstring();
    });

    // What played before is being recorded when the event comes.
    ReplacePlaylistAndPlay({before.wstring()}, 0, true);
    ASSERT_TRUE(PumpUntil([] { return PlaybackStream != 0 && !IsOpening; }));
    ToggleRecording();
    ASSERT_TRUE(IsRecording);
    const std::uint32_t earlier = RecordingEncoder;
    const fs::path earlierFile = OtherThan(recordings, {});
    // Its name, which counts seconds, is then not the next one's.
    ASSERT_TRUE(PumpUntil([&] { return SizeOf(earlierFile) > 300000; }, 30s));

    const int favorite = DbAddRadioFavorite(L"Test Radio", station);
    ASSERT_GE(favorite, 0);
    const std::int64_t now = std::time(nullptr);
    ASSERT_GE(DbAddScheduledEvent(L"Evening", ScheduleActionRecord, ScheduleSourceRadio, station, favorite, now - 1,
                  RepeatTypeOnce, true, 1, StopActionBoth),
        1);
    FireDueScheduledEvents(now);
    EXPECT_TRUE(PumpUntil([&] { return IsRecording && RecordingEncoder != earlier && !IsOpening; }, 30s))
        << "a recording of the station runs";
    EXPECT_TRUE(Muted) << "a Record event plays muted";
    fs::path recording;
    EXPECT_TRUE(PumpUntil([&] {
        recording = OtherThan(recordings, earlierFile);
        return SizeOf(recording) > 300000;
    }, 30s));
    StopRecording();
    EXPECT_NEAR(EndFrequency(recording, folder / "end.raw"), 440, 10) << "the station's tone is recorded";
    window.CloseAndWait();
    Muted = false;
    Playlist.clear();
    CurrentTrackIndex = -1;
    DbClose();
}
