// Internet streams from a server of the test's own on 127.0.0.1: a stream with a length, a live
// one, and addresses that cannot be played.
#include <gtest/gtest.h>

#include "core/Translation.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/system/TextHelpers.h"
#include "playback/AudioEngine.h"
#include "playback/MediaOpen.h"
#include "playback/PlayTrack.h"
#include "playback/Playlist.h"
#include "playback/TempoProcessor.h"
#include "playback/Transport.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/RunProcess.h"
#include "tests/support/WaitUntil.h"

#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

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
    EXPECT_TRUE(IsOpening);
    ASSERT_TRUE(boxes.urlOpens.FinishNext());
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
    ASSERT_EQ(boxes.OpenUrl(Utf8ToWide(server.Url("/live"))), true);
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
    EXPECT_EQ(boxes.OpenUrl(Utf8ToWide(url)), false);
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

// A server that cannot be reached is said with why, in the listener's language: nothing listens
// at the port, or the name exists nowhere (one the resolver refuses at once, so nothing leaves
// the machine).
TEST_F(MediaOpenUrl, InFrenchAnAddressThatCannotBeReachedSaysWhy)
{
    Start("");
    std::uint16_t closedPort = 0;
    close(OpenLoopbackListener(closedPort));
    const struct {
        std::string url;
        const wchar_t* reason;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/radio", L"Le serveur a refus\u00e9 la connexion. (code 1004)"},
        {"http://" + std::string(70, 'n') + ".invalid/radio", L"Serveur introuvable. (code 1003)"},
    };
    RegisterTranslations();
    SetLanguage("fr");
    for (const auto& c : cases) {
        boxes.boxes.clear();
        EXPECT_EQ(boxes.OpenUrl(Utf8ToWide(c.url)), false) << c.url;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.url;
        EXPECT_EQ(boxes.boxes[0].text,
            L"Impossible de lire l'URL :\n" + Utf8ToWide(c.url) + L"\n\nErreur : " + c.reason)
            << c.url;
    }
    SetLanguage("en");
}

TEST_F(MediaOpenUrl, ANonAudioAnswerIsAnUnsupportedFormat)
{
    Start("");
    HttpServer server("200 OK", "text/plain", std::string(20000, 'x'));
    EXPECT_EQ(boxes.OpenUrl(Utf8ToWide(server.Url("/text"))), false);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find(L"\n\nError: Unsupported stream format. FFmpeg cannot decode this stream. (code 41)"),
        std::wstring::npos) << WideToUtf8(boxes.boxes[0].text);
}

// A newer open, or a stop, supersedes an open whose stream has connected but not yet been handed
// back: that stream never plays, its caller hears nothing of it, and nothing is shown.
TEST_F(MediaOpenUrl, ASupersededOpensStreamIsDroppedUnheard)
{
    Start("");
    HttpServer low("200 OK", "audio/mpeg", MakeMp3(folder, 440, 1.5));
    HttpServer high("200 OK", "audio/mpeg", MakeMp3(folder, 880, 1.5));
    std::vector<std::string> ended;
    const auto noting = [&ended](const char* name) { return [&ended, name](bool opened) { ended.push_back(name + std::string(opened ? " plays" : " failed")); }; };

    ASSERT_TRUE(OpenMediaUrl(Utf8ToWide(low.Url("/low.mp3")), noting("low")));
    ASSERT_TRUE(WaitUntil([&] { return boxes.urlOpens.Count() == 1; }));
    StopPlayback();
    EXPECT_FALSE(IsOpening);
    ASSERT_TRUE(boxes.urlOpens.FinishNext());
    EXPECT_EQ(PlaybackStream, 0u);

    ASSERT_TRUE(OpenMediaUrl(Utf8ToWide(low.Url("/low.mp3")), noting("low again")));
    ASSERT_TRUE(WaitUntil([&] { return boxes.urlOpens.Count() == 1; }));
    ASSERT_TRUE(OpenMediaUrl(Utf8ToWide(high.Url("/high.mp3")), noting("high")));
    ASSERT_TRUE(boxes.urlOpens.FinishNext());
    EXPECT_EQ(PlaybackStream, 0u) << "the superseded stream was played";
    EXPECT_TRUE(IsOpening);
    ASSERT_TRUE(boxes.urlOpens.FinishNext());
    EXPECT_EQ(ended, std::vector<std::string>{"high plays"});
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_NEAR(Measure(output.PlayToEnd(PlaybackStream)).frequency, 880, 8);
}

// A server that takes the connection and never answers: the open waits without holding the
// caller, and a cancel ends it at once, with no "Connection timed out." box.
TEST_F(MediaOpenUrl, ACancelledOpenOfASilentServerEndsAtOnceAndShowsNothing)
{
    Start("");
    std::uint16_t port = 0;
    const int listener = OpenLoopbackListener(port);
    ASSERT_GE(listener, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/silent";
    bool ended = false;
    ASSERT_TRUE(OpenMediaUrl(Utf8ToWide(url), [&ended](bool) { ended = true; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(IsOpening);
    EXPECT_EQ(boxes.urlOpens.Count(), 0u) << "the open did not wait for the server";

    const auto cancelled = std::chrono::steady_clock::now();
    CancelUrlOpen();
    EXPECT_FALSE(IsOpening);
    ASSERT_TRUE(boxes.urlOpens.FinishNext());
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(5));
    EXPECT_FALSE(ended);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(PlaybackStream, 0u);
    close(listener);
}

// In a playlist, an item whose connection fails gives way to the next item once the connection
// has ended, as a file that cannot be opened does at once; the box shows all the same.
TEST_F(MediaOpenUrl, APlaylistStreamThatFailsGivesWayToTheNextItemOnceItsConnectionEnds)
{
    Start("");
    HttpServer server("404 Not Found", "text/html", "<html>gone</html>");
    const auto tone = folder / "next.wav";
    MakeTone(tone, 440, 0.5);
    Playlist = {Utf8ToWide(server.Url("/gone")), tone.wstring()};
    PlayTrackAt(0, true);
    EXPECT_TRUE(IsOpening);
    EXPECT_FALSE(IsChangingTrack) << "the connection holds up the track change";
    EXPECT_EQ(CurrentTrackIndex, 0);
    ASSERT_TRUE(boxes.urlOpens.FinishNext());
    EXPECT_EQ(CurrentTrackIndex, 1);
    EXPECT_NE(PlaybackStream, 0u);
    EXPECT_FALSE(IsOpening);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}
