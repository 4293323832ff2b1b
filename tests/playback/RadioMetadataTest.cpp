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
#include "tests/support/LoopbackListener.h"
#include "tests/support/RunProcess.h"

#include <optional>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr std::size_t MetaInterval = 4096;
constexpr int TitleChangeBlock = 4;

// Each connection gets the headers, then the MP3 in a loop with a metadata block every
// MetaInterval bytes: "First Song", then from TitleChangeBlock on a title in Latin-1, as many
// stations send it.
class IcyStation {
public:
    explicit IcyStation(std::string mp3) : mp3_(std::move(mp3))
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

private:
    void Accept()
    {
        while (!stop_) {
            pollfd ready{listener_, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0)
                continue;
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection >= 0)
                workers_.emplace_back([this, connection] { Serve(connection); });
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
        for (int block = 0; !stop_; ++block) {
            std::string chunk;
            while (chunk.size() < MetaInterval) {
                const std::size_t n = std::min(MetaInterval - chunk.size(), mp3_.size() - at);
                chunk.append(mp3_, at, n);
                at = (at + n) % mp3_.size();
            }
            if (!Send(connection, chunk + Metadata(block)))
                return;
        }
    }

    static std::string Metadata(int block)
    {
        if (block != 0 && block != TitleChangeBlock)
            return std::string(1, '\0');
        std::string text = block == 0 ? "StreamTitle='First Song';" : "StreamTitle='Ann Example - Caf\xE9 Song';";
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
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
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

TEST_F(RadioMetadata, ANewStreamTitleIsAnnouncedAndEntersTheSongHistoryOnce)
{
    ASSERT_TRUE(AnnounceTrackChanges);
    IcyStation station(StationMp3(folder_));
    Playlist = {Utf8ToWide(station.Url())};
    CurrentTrackIndex = 0;
    ASSERT_TRUE(OpenMediaUrl(Playlist[0]));
    ASSERT_TRUE(urlOpens_.FinishNext());

    const std::string newTitle = "Ann Example - Caf\xC3\xA9 Song";
    const auto until = std::chrono::steady_clock::now() + 30s;
    while ((metaMessages_ == 0 || GetStreamTitle(TagChannel()) != newTitle) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(GetStreamTitle(TagChannel()), newTitle);

    // The window handles each notification it is sent; the same title twice is one history row.
    EXPECT_EQ(speech_.Hear(OnStreamMetaChanged), newTitle);
    EXPECT_EQ(speech_.Hear(OnStreamMetaChanged), newTitle);
    const std::vector<SongHistoryEntry> history = DbLoadSongHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].title, Utf8ToWide(newTitle));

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

} // namespace
