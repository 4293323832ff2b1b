// Internet streams from a server of the test's own on 127.0.0.1: a stream with a length, a live
// one, and addresses that cannot be played.
#include <gtest/gtest.h>

#include "platform/audio/AudioLibrary.h"
#include "platform/system/TextHelpers.h"
#include "playback/AudioEngine.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "playback/TempoProcessor.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/RunProcess.h"

#include <optional>

using namespace playbacktest;

namespace {

std::string MakeMp3(const TempFolder& folder, double frequency, double seconds)
{
    const auto file = folder / "tone.mp3";
    RunOrFail({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "sine=frequency=" + std::to_string(frequency) + ":sample_rate=44100:duration=" + std::to_string(seconds),
        "-af", "volume=4,pan=stereo|c0=c0|c1=c0", "-c:a", "libmp3lame", "-b:a", "128k", file.string()});
    return ReadFileBytes(file);
}

class MediaOpenUrl : public ::testing::Test {
protected:
    MediaOpenUrl() : output(folder) {}

    void Start(const std::string& ini)
    {
        settings.emplace(folder, ini);
        ASSERT_TRUE(InitAudioEngine());
    }

    void TearDown() override
    {
        Playlist.clear();
        ShutdownAudioEngine();
    }

    TempFolder folder;
    std::optional<LoadedSettings> settings;
    BoxRecorder boxes;
    DiskOutput output;
};

} // namespace

// The prefix in capitals is a URL all the same.
TEST_F(MediaOpenUrl, AnHttpStreamPlays)
{
    Start("");
    HttpServer server("200 OK", "audio/mpeg", MakeMp3(folder, 440, 1.5));
    std::string url = server.Url("/tone.mp3");
    url.replace(0, 4, "HTTP");
    ASSERT_TRUE(OpenMediaFile(Utf8ToWide(url)));
    EXPECT_EQ(MediaKind, MediaKindAudio);
    EXPECT_NE(InfoChannel, 0u);
    EXPECT_NE(MetaSyncHandle, 0u);
    EXPECT_FALSE(IsOpening);
    const Sound sound = Measure(output.PlayToEnd(PlaybackStream));
    EXPECT_NEAR(sound.seconds, 1.5, 0.1);
    EXPECT_NEAR(sound.frequency, 440, 4);
}

// A live stream keeps its tempo and rate; the pitch still applies.
TEST_F(MediaOpenUrl, ALiveStreamIgnoresTempoAndRate)
{
    Start("[Playback]\nTempo=50\nRate=2.0\nPitch=12\n");
    HttpServer server("200 OK", "audio/mpeg", MakeMp3(folder, 440, 1.5), false);
    ASSERT_TRUE(OpenMediaUrl(Utf8ToWide(server.Url("/live"))));
    EXPECT_TRUE(IsLiveStream);
    EXPECT_EQ(CurrentTempoProcessor()->GetLengthSeconds(), 0);
    const Sound sound = Measure(output.PlayToEnd(PlaybackStream));
    EXPECT_NEAR(sound.seconds, 1.5, 0.1);
    EXPECT_NEAR(sound.frequency, 880, 8);
}

// After an answer that is no stream at all, the other ways of opening are not tried.
TEST_F(MediaOpenUrl, AnAddressThatFailsIsShownOnceWithItsCode)
{
    Start("");
    HttpServer server("404 Not Found", "text/html", "<html>gone</html>");
    const std::string url = server.Url("/" + std::string(120, 'a'));
    Playlist = {Utf8ToWide(url), L"/b.wav", L"/c.wav"}; // URL errors show whatever the playlist holds
    EXPECT_FALSE(OpenMediaUrl(Utf8ToWide(url)));
    EXPECT_EQ(PlaybackStream, 0u);
    EXPECT_EQ(SourceStream, 0u);
    EXPECT_EQ(MetaSyncHandle, 0u);
    EXPECT_FALSE(IsOpening);
    EXPECT_EQ(server.Connections(), 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, L"Cannot play URL:\n" + Utf8ToWide(url.substr(0, 100)) +
        L"...\n\nError: Could not connect to URL. (code 2)");
    EXPECT_EQ(boxes.boxes[0].icon, MessageBoxIcon::Error);
}

TEST_F(MediaOpenUrl, ANonAudioAnswerIsAnUnsupportedFormat)
{
    Start("");
    HttpServer server("200 OK", "text/plain", std::string(20000, 'x'));
    EXPECT_FALSE(OpenMediaUrl(Utf8ToWide(server.Url("/text"))));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find(L"\n\nError: Unsupported stream format. FFmpeg cannot decode this stream. (code 41)"),
        std::wstring::npos) << WideToUtf8(boxes.boxes[0].text);
}
