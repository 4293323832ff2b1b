// A radio station of the test's own on 127.0.0.1 that changes its stream title: the new title is
// announced through a real speech-dispatcher and lands in the song history, and the tag texts and
// answers come from the station's headers and metadata.
#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/WindowPort.h"
#include "platform/system/TextHelpers.h"
#include "playback/AudioEngine.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "playback/TagLookup.h"
#include "playback/TagText.h"
#include "playback/TrackInfo.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/playback/TagTestSupport.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/SpeechCapture.h"
#include "tests/support/WaitUntil.h"

#include <optional>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr std::size_t MetaInterval = 4096;
constexpr int TitleChangeBlock = 4;
constexpr int BurstBlocks = 16;
// A block of MetaInterval bytes at 64 kbps.
constexpr auto BlockDuration = std::chrono::milliseconds(512);

// How a station's server ends a connection: never, after the audio of a block, or halfway into
// the metadata block after it.
enum class StationEnd { Never, Cleanly, InMetadata };

// Each connection gets the headers, then the MP3 in a loop with a metadata block every
// MetaInterval bytes: the first title, then, once the test lets them come (ReleaseTitles), every
// TitleChangeBlock blocks the next one until the titles run out. By default "First Song", then a
// title in Latin-1, as many stations send it. A station told to end closes each connection after
// endBlock blocks.
class IcyStation {
public:
    explicit IcyStation(std::string mp3, std::vector<std::string> titles = {"First Song", "Ann Example - Caf\xE9 Song"})
        : mp3_(std::move(mp3)), titles_(std::move(titles))
    {
        listener_ = OpenLoopbackListener(port_);
        thread_ = std::thread([this] { Accept(); });
    }

    ~IcyStation()
    {
        stop_ = true;
        thread_.join();
        for (std::thread& worker : workers_)
            worker.join();
        close(listener_);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/radio"; }
    void ReleaseTitles() { released_ = true; }
    int Connections() const { return connections_; }
    void EndAfter(int block, StationEnd how)
    {
        endBlock_ = block;
        end_ = how;
    }

private:
    void Accept()
    {
        while (!stop_) {
            pollfd ready{listener_, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0)
                continue;
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection >= 0) {
                ++connections_;
                workers_.emplace_back([this, connection] { Serve(connection); });
            }
        }
    }

    void Serve(int connection)
    {
        char request[4096];
        recv(connection, request, sizeof request, 0);
        if (Send(connection, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Test Radio\r\nicy-genre: Jazz\r\n"
                             "icy-br: 64\r\nicy-metaint: " + std::to_string(MetaInterval) + "\r\n\r\n"))
            Stream(connection);
        close(connection);
    }

    void Stream(int connection)
    {
        std::size_t at = 0;
        std::size_t sent = 0;
        for (int block = 0; !stop_; ++block) {
            std::string chunk;
            while (chunk.size() < MetaInterval) {
                const std::size_t n = std::min(MetaInterval - chunk.size(), mp3_.size() - at);
                chunk.append(mp3_, at, n);
                at = (at + n) % mp3_.size();
            }
            if (end_ != StationEnd::Never && block == endBlock_) {
                const std::string cut = MetadataBlock("StreamTitle='Never Finished';");
                Send(connection, end_ == StationEnd::Cleanly ? chunk : chunk + cut.substr(0, cut.size() / 2));
                return;
            }
            if (!Send(connection, chunk + Metadata(block, sent)))
                return;
            // Past a first burst the station keeps to the pace of its audio, as stations do, so
            // that what it sends next is not queued behind minutes of audio in the sockets.
            if (block >= BurstBlocks)
                std::this_thread::sleep_for(BlockDuration);
        }
    }

    // sent: the titles this connection has had so far.
    std::string Metadata(int block, std::size_t& sent) const
    {
        const bool due = sent == 0 || (released_ && block % TitleChangeBlock == 0);
        if (!due || sent >= titles_.size())
            return std::string(1, '\0');
        return MetadataBlock("StreamTitle='" + titles_[sent++] + "';");
    }

    // Its length in 16-byte units, then the text padded with zeros.
    static std::string MetadataBlock(std::string text)
    {
        const std::size_t units = (text.size() + 15) / 16;
        text.resize(units * 16, '\0');
        return static_cast<char>(units) + text;
    }

    static bool Send(int connection, const std::string& bytes)
    {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    const std::string mp3_;
    const std::vector<std::string> titles_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> released_{false};
    std::atomic<int> endBlock_{0};
    std::atomic<int> connections_{0};
    std::atomic<StationEnd> end_{StationEnd::Never};
    std::thread thread_;
    std::vector<std::thread> workers_; // the acceptor's own until it is joined
};

std::string StationMp3(const TempFolder& folder)
{
    const auto file = folder / "radio.mp3";
    tagtest::MakeTaggedTone(file, {"-c:a", "libmp3lame", "-b:a", "64k", "-write_xing", "0", "-id3v2_version", "0"}, 4);
    return ReadFileBytes(file);
}

// Stands in for the window: counts the metadata notifications and records the boxes shown.
class RadioMetadata : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(speech_.StartError(), "");
        settings_.emplace(folder_, "[Speech]\nTrackChange=1\n");
        ASSERT_TRUE(DbOpen((folder_ / "library.db").wstring()));
        WindowPort port;
        port.queueMessage = [this](WindowMessage message, int value, long) {
            if (message == WindowMessage::MetaChanged)
                ++metaMessages_;
            if (message == WindowMessage::UrlOpened)
                urlOpens_.Add(value);
        };
        port.showMessageBox = [this](const std::wstring& text, const std::wstring&, MessageBoxIcon, MessageBoxButtons) {
            ADD_FAILURE() << "box: " << WideToUtf8(text);
            return MessageBoxAnswer::Ok;
        };
        InstallWindowPort(port);
        ASSERT_TRUE(InitAudioEngine());
    }

    void TearDown() override
    {
        ShutdownAudioEngine();
        RemoveWindowPort();
        DbClose();
        Playlist.clear();
        CurrentTrackIndex = -1;
    }

    TempFolder folder_;
    std::optional<playbacktest::LoadedSettings> settings_;
    tagtest::SpokenAnswers speech_;
    std::atomic<int> metaMessages_{0};
    playbacktest::QueuedUrlOpens urlOpens_;
};

TEST_F(RadioMetadata, EachNewStreamTitleIsAnnouncedAndEntersTheSongHistoryInOrder)
{
    ASSERT_TRUE(AnnounceTrackChanges);
    IcyStation station(StationMp3(folder_), {"First Song", "Second Song", "Ann Example - Caf\xE9 Song"});
    Playlist = {Utf8ToWide(station.Url())};
    CurrentTrackIndex = 0;
    ASSERT_TRUE(OpenMediaUrl(Playlist[0]));
    ASSERT_TRUE(urlOpens_.FinishNext());
    station.ReleaseTitles();

    // Both changes arrive before the window handles either, as when it was busy.
    const std::string newTitle = "Ann Example - Caf\xC3\xA9 Song";
    const auto until = std::chrono::steady_clock::now() + 30s;
    while ((metaMessages_ < 2 || GetStreamTitle(TagChannel()) != newTitle) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(GetStreamTitle(TagChannel()), newTitle);
    ASSERT_EQ(metaMessages_, 2);

    // Each notification is handled with the title it came with; the title the station sent while
    // connecting was kept when the stream opened.
    EXPECT_EQ(speech_.Hear(OnStreamMetaChanged), "Second Song");
    EXPECT_EQ(speech_.Hear(OnStreamMetaChanged), newTitle);
    const std::vector<SongHistoryEntry> history = DbLoadSongHistory();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].title, Utf8ToWide(newTitle));
    EXPECT_EQ(history[1].title, L"Second Song");
    EXPECT_EQ(history[2].title, L"First Song");
    EXPECT_EQ(GetTitleText(), Utf8ToWide(newTitle));
    EXPECT_EQ(GetTagValue(TagChannel(), "TITLE"), "Caf\xC3\xA9 Song");
    EXPECT_EQ(GetAlbumText(), L"Test Radio");
    EXPECT_EQ(GetGenreText(), L"Jazz");
    EXPECT_EQ(GetStationBitrate(TagChannel()), 64);
    EXPECT_EQ(GetDurationText(), L"Unknown duration");
    EXPECT_EQ(speech_.Hear([] {
        SpeakTitle();
        SpeakArtist();
        SpeakAlbum();
        SpeakDuration();
        SpeakFileName();
    }), newTitle + ", Artist: Ann Example, Station: Test Radio, Live stream, URL: " + station.Url());
    CloseAudioStreams();
}

// Stations that do not send UTF-8 send Windows-1252, and declare nothing: its quotes, ligatures
// and euro sign are spoken as such.
TEST_F(RadioMetadata, TitlesInWindows1252KeepTheirQuotesLigaturesAndEuroSigns)
{
    IcyStation station(StationMp3(folder_), {"First Song", "Don\x92t Stop", "C\x9cur de pirate", "Prix 5\x80"});
    Playlist = {Utf8ToWide(station.Url())};
    CurrentTrackIndex = 0;
    ASSERT_TRUE(OpenMediaUrl(Playlist[0]));
    ASSERT_TRUE(urlOpens_.FinishNext());
    station.ReleaseTitles();
    const std::string euro = "Prix 5\xE2\x82\xAC";
    ASSERT_TRUE(WaitUntil([&] { return metaMessages_ == 3 && GetStreamTitle(TagChannel()) == euro; }, 30s))
        << GetStreamTitle(TagChannel());
    EXPECT_EQ(speech_.Hear(OnStreamMetaChanged), "Don\xE2\x80\x99t Stop");
    EXPECT_EQ(speech_.Hear(OnStreamMetaChanged), "C\xC5\x93ur de pirate");
    EXPECT_EQ(speech_.Hear(OnStreamMetaChanged), euro);
    CloseAudioStreams();
}

// The real program playing a station whose title changes twice after the one it connected with:
// each title is stored once, in the order sent, and each announcement speaks its own title.
TEST(RadioInTheProgram, EveryTitleTheStationSendsIsStoredAndSpokenInOrder)
{
    namespace fs = std::filesystem;
    TempFolder folder;
    SpeechCapture speech;
    ASSERT_EQ(speech.StartError(), "");
    speech.Release();
    const std::vector<std::string> titles = {"First Song", "Second Song", "Third Song"};
    IcyStation station(StationMp3(folder), titles);
    fs::create_directories(folder / "app");
    fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", folder / "app" / "larkspindle");
    WriteFileBytes(folder / "app" / "Larkspindle.ini", "[Playback]\nCheckForUpdates=0\n[Speech]\nTrackChange=1\n");
    WriteFileBytes(folder / "radio.m3u", station.Url() + "\n");
    std::vector<std::string> environment = PrivateSession(folder.Path());
    std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("SPEECHD_ADDRESS="); });
    environment.push_back(std::string("SPEECHD_ADDRESS=") + std::getenv("SPEECHD_ADDRESS"));
    ProgramProcess program({(folder / "app" / "larkspindle").string(), (folder / "radio.m3u").string()},
        folder / "output.txt", environment);
    const auto stored = [&] {
        return RunProcess({"sqlite3", (folder / "app" / "Larkspindle.db").string(), "SELECT title FROM song_history ORDER BY id"})
            .output;
    };
    // The title the station sent while it connected is kept once the stream plays; the changes
    // come after that.
    ASSERT_TRUE(WaitUntil([&] { return stored() == "First Song\n"; }, 60s)) << program.Output() << stored();
    station.ReleaseTitles();

    // Texts queued while one is being handed over go out joined by ", ".
    const auto spoken = [&] {
        std::vector<std::string> parts;
        for (const std::string& line : speech.Lines()) {
            if (!line.starts_with("say "))
                continue;
            for (size_t at = 4, next = 0; at <= line.size(); at = next + 2) {
                next = std::min(line.find(", ", at), line.size());
                parts.push_back(line.substr(at, next - at));
            }
        }
        return parts;
    };
    // Each change speaks its own title.
    const auto changesSpoken = [&] {
        const std::vector<std::string> parts = spoken();
        const auto second = std::find(parts.begin(), parts.end(), "Second Song");
        return second != parts.end() && std::find(second, parts.end(), "Third Song") != parts.end();
    };
    EXPECT_TRUE(WaitUntil(changesSpoken, 60s)) << program.Output() << testing::PrintToString(spoken());
    EXPECT_EQ(program.CloseWindowAndWait(30s), 0) << program.Output();

    EXPECT_EQ(stored(), "First Song\nSecond Song\nThird Song\n");
}

// The real program playing a station whose server closes the connection, cleanly or inside a
// metadata block: the listener hears once, in the program's language, that the station stopped
// sending, the station's song leaves the window's title, and Play connects again.
TEST(RadioInTheProgram, AStationThatStopsSendingIsSaidOnceAndPlayConnectsAgain)
{
    namespace fs = std::filesystem;
    struct Case {
        StationEnd how;
        const char* language;
        std::string said;
    };
    const Case cases[] = {
        {StationEnd::Cleanly, "en", "The station stopped sending"},
        {StationEnd::InMetadata, "fr", "La station a cess\xC3\xA9 d'\xC3\xA9mettre"},
    };
    for (const auto& [how, language, endText] : cases) {
        SCOPED_TRACE(how == StationEnd::Cleanly ? "closed cleanly" : "closed inside a metadata block");
        TempFolder folder;
        PrivateDisplay display;
        ASSERT_EQ(display.StartError(), "");
        SpeechCapture speech;
        ASSERT_EQ(speech.StartError(), "");
        speech.Release();
        IcyStation station(StationMp3(folder), {"First Song"});
        station.EndAfter(BurstBlocks + 4, how);
        fs::create_directories(folder / "app");
        fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", folder / "app" / "larkspindle");
        WriteFileBytes(folder / "app" / "Larkspindle.ini",
            std::string("[Playback]\nCheckForUpdates=0\n[General]\nLanguage=") + language + "\n");
        WriteFileBytes(folder / "radio.m3u", station.Url() + "\n");
        ProgramProcess program({(folder / "app" / "larkspindle").string(), (folder / "radio.m3u").string()},
            folder / "output.txt", HeardSession(folder / "session", display.Variable()));
        display.FocusProgramWindow(program);
        const auto title = [&] { return NameOfRole(AccessibleTree(program.Pid()), "frame"); };
        ASSERT_TRUE(WaitUntil([&] { return title().find("First Song") != std::string::npos; }, 60s))
            << title() << program.Output();

        const auto said = [&] {
            std::vector<std::string> texts;
            for (const std::string& line : speech.Lines()) {
                if (line.starts_with("say "))
                    texts.push_back(line.substr(4));
            }
            return texts;
        };
        const auto ended = [&] { return std::ranges::count(said(), endText); };
        EXPECT_TRUE(WaitUntil([&] { return ended() > 0; }, 30s)) << testing::PrintToString(said()) << program.Output();
        EXPECT_TRUE(WaitUntil([&] { return title().find("First Song") == std::string::npos; }, 10s)) << title();
        std::this_thread::sleep_for(2s);
        EXPECT_EQ(ended(), 1) << testing::PrintToString(said());

        const int connections = station.Connections();
        display.Xdotool({"key", "--clearmodifiers", "space"});
        EXPECT_TRUE(WaitUntil([&] { return station.Connections() > connections; }, 30s)) << "Play connects again";
        EXPECT_EQ(display.CloseWindowAndWait(program, 30s), 0) << program.Output();
    }
}

} // namespace
