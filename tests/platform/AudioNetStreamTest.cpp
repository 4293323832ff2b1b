// URL streams from a server of the test's own on 127.0.0.1 that speaks HTTP with ICY metadata.
#include "tests/support/LoopbackListener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/audio/AudioLibrary.h"
#include "tests/platform/AudioTestSupport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"

using namespace audiotest;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t MetaInterval = 4096;
constexpr int TitleChangeBlock = 6; // about 3 s into a 64 kbps stream

enum class ServerMode { Icy, Silent, NotFound };

// One listening socket; each connection gets a thread that answers by the mode and, for Icy,
// loops the MP3 bytes with a metadata block every MetaInterval bytes: "First Song" at first,
// "Artist - Second Song" from block TitleChangeBlock on.
class IcyServer {
public:
    IcyServer(std::string mp3, ServerMode mode) : mp3_(std::move(mp3)), mode_(mode)
    {
        listener_ = OpenLoopbackListener(port_);
        acceptor_ = std::thread([this] { Accept(); });
    }

    ~IcyServer()
    {
        stop_ = true;
        acceptor_.join();
        {
            std::lock_guard guard(lock_);
            for (int connection : connections_)
                shutdown(connection, SHUT_RDWR);
        }
        for (std::thread& worker : workers_)
            worker.join();
        close(listener_);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/radio"; }

    std::string FirstRequest()
    {
        std::lock_guard guard(lock_);
        return firstRequest_;
    }

private:
    void Accept()
    {
        while (!stop_) {
            pollfd ready{listener_, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0)
                continue;
            int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0)
                continue;
            std::lock_guard guard(lock_);
            connections_.push_back(connection);
            workers_.emplace_back([this, connection] { Serve(connection); });
        }
    }

    void Serve(int connection)
    {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard guard(lock_);
            if (firstRequest_.empty())
                firstRequest_ = request;
        }
        if (mode_ == ServerMode::NotFound)
            Send(connection, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        else if (mode_ == ServerMode::Icy)
            StreamIcy(connection);
        while (mode_ == ServerMode::Silent && !stop_)
            std::this_thread::sleep_for(20ms);
        close(connection);
    }

    void StreamIcy(int connection)
    {
        if (!Send(connection, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Test Radio\r\n"
                              "icy-br: 64\r\nicy-metaint: " + std::to_string(MetaInterval) + "\r\n\r\n"))
            return;
        std::size_t at = 0;
        for (int block = 0; !stop_; ++block) {
            std::string chunk;
            while (chunk.size() < MetaInterval) {
                std::size_t n = std::min(MetaInterval - chunk.size(), mp3_.size() - at);
                chunk.append(mp3_, at, n);
                at = (at + n) % mp3_.size();
            }
            chunk += Metadata(block);
            if (!Send(connection, chunk))
                return;
        }
    }

    static std::string Metadata(int block)
    {
        if (block != 0 && block != TitleChangeBlock)
            return std::string(1, '\0');
        std::string text = block == 0 ? "StreamTitle='First Song';" : "StreamTitle='Artist - Second Song';";
        std::size_t units = (text.size() + 15) / 16;
        text.resize(units * 16, '\0');
        return static_cast<char>(units) + text;
    }

    static bool Send(int connection, const std::string& bytes)
    {
        for (std::size_t sent = 0; sent < bytes.size();) {
            ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    const std::string mp3_;
    const ServerMode mode_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::mutex lock_;
    std::vector<int> connections_;     // guarded by lock_
    std::vector<std::thread> workers_; // guarded by lock_ while the acceptor runs
    std::string firstRequest_;         // guarded by lock_
};

struct MetaWatch {
    std::mutex lock;
    std::condition_variable changed;
    std::atomic<int> count{0};
    static void Sync(std::uint32_t, std::uint32_t, std::uint32_t, void* user)
    {
        auto* self = static_cast<MetaWatch*>(user);
        std::lock_guard guard(self->lock);
        ++self->count;
        self->changed.notify_all();
    }
};

std::string MakeStreamMp3(const TempFolder& folder)
{
    auto file = folder / "radio.mp3";
    RunOrFail({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "sine=frequency=441:sample_rate=44100:duration=4", "-af", "volume=4", "-c:a", "libmp3lame", "-b:a",
        "64k", "-write_xing", "0", "-id3v2_version", "0", file.string()});
    return ReadFileBytes(file);
}

class AudioNetStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        BASS_SetConfig(BASS_CONFIG_NET_BUFFER, 1000);
        BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 50);
        BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 5000);
        BASS_SetConfigPtr(BASS_CONFIG_NET_AGENT, "LarkspindleTest/1.0");
    }

    TempFolder folder;
    QuietDevice device;
};

TEST_F(AudioNetStream, DecodesTheStationAndRaisesMetaWithTheNewTitle)
{
    IcyServer server(MakeStreamMp3(folder), ServerMode::Icy);
    std::uint32_t stream = BASS_StreamCreateURL(server.Url().c_str(), 0,
        BASS_STREAM_STATUS | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    std::string request = server.FirstRequest();
    EXPECT_NE(request.find("User-Agent: LarkspindleTest/1.0"), std::string::npos) << request;
    EXPECT_NE(request.find("Icy-MetaData: 1"), std::string::npos) << request;

    const char* icy = BASS_ChannelGetTags(stream, BASS_TAG_ICY);
    ASSERT_NE(icy, nullptr);
    EXPECT_NE(std::string(icy).find("icy-name: Test Radio\n"), std::string::npos) << icy;
    const char* http = BASS_ChannelGetTags(stream, BASS_TAG_HTTP);
    ASSERT_NE(http, nullptr);
    EXPECT_NE(std::string(http).find("Content-Type: audio/mpeg\n"), std::string::npos) << http;
    EXPECT_EQ(BASS_ChannelGetLength(stream, BASS_POS_BYTE), ~std::uint64_t{0});
    float bitrate = 0;
    EXPECT_TRUE(BASS_ChannelGetAttribute(stream, BASS_ATTRIB_BITRATE, &bitrate));
    EXPECT_NEAR(bitrate, 64, 1);

    MetaWatch watch;
    ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_META, 0, MetaWatch::Sync, &watch), 0u);
    std::vector<float> samples;
    std::vector<float> block(8192);
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline && (watch.count == 0 || samples.size() < 44100 * 2 * 2)) {
        std::uint32_t got = BASS_ChannelGetData(stream, block.data(), 8192 * 4);
        ASSERT_NE(got, ~std::uint32_t{0}) << BASS_ErrorGetCode();
        if (got == 0)
            std::this_thread::sleep_for(10ms); // stalled: the buffer fills first
        samples.insert(samples.end(), block.begin(), block.begin() + got / 4);
    }
    ASSERT_GE(watch.count, 1);
    EXPECT_STREQ(BASS_ChannelGetTags(stream, BASS_TAG_META), "StreamTitle='Artist - Second Song';");
    BASS_CHANNELINFO info{};
    ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
    EXPECT_EQ(info.chans, 1u); // the station sends mono
    std::vector<float> left = ChannelOf(samples, static_cast<int>(info.chans), 0);
    std::vector<float> middle(left.begin() + 10000, left.begin() + 54100);
    EXPECT_NEAR(ZeroCrossingFrequency(middle, 44100), 441, 2);
    EXPECT_GT(Rms(middle), 0.2);
    BASS_StreamFree(stream);
}

TEST_F(AudioNetStream, PlaysOnTheDeviceWhileTheTitleChanges)
{
    IcyServer server(MakeStreamMp3(folder), ServerMode::Icy);
    std::uint32_t stream = BASS_StreamCreateURL(server.Url().c_str(), 0, BASS_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    EXPECT_STREQ(BASS_ChannelGetTags(stream, BASS_TAG_META), "StreamTitle='First Song';");
    const char* first = BASS_ChannelGetTags(stream, BASS_TAG_META);
    static std::atomic<int> heardLoud{0};
    BASS_ChannelSetDSP(stream, [](std::uint32_t, std::uint32_t, void* buffer, std::uint32_t length, void*) {
        auto* samples = static_cast<float*>(buffer);
        for (std::uint32_t i = 0; i < length / 4; ++i) {
            if (std::fabs(samples[i]) > 0.3f)
                ++heardLoud;
        }
    }, nullptr, 0);
    MetaWatch watch;
    BASS_ChannelSetSync(stream, BASS_SYNC_META, 0, MetaWatch::Sync, &watch);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    {
        std::unique_lock guard(watch.lock);
        ASSERT_TRUE(watch.changed.wait_for(guard, 30s, [&] { return watch.count > 0; }));
    }
    EXPECT_STREQ(BASS_ChannelGetTags(stream, BASS_TAG_META), "StreamTitle='Artist - Second Song';");
    EXPECT_STREQ(first, "StreamTitle='First Song';"); // earlier blocks stay valid
    EXPECT_GT(heardLoud, 1000);
    std::uint32_t active = BASS_ChannelIsActive(stream);
    EXPECT_TRUE(active == BASS_ACTIVE_PLAYING || active == BASS_ACTIVE_STALLED) << active;
    EXPECT_TRUE(BASS_StreamFree(stream));
}

TEST_F(AudioNetStream, AMetaSyncMayFreeItsOwnStream)
{
    IcyServer server(MakeStreamMp3(folder), ServerMode::Icy);
    std::uint32_t stream = BASS_StreamCreateURL(server.Url().c_str(), 0, BASS_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    static MetaWatch watch;
    BASS_ChannelSetSync(stream, BASS_SYNC_META, 0, [](std::uint32_t sync, std::uint32_t channel, std::uint32_t data, void* user) {
        BASS_StreamFree(channel);
        MetaWatch::Sync(sync, channel, data, user);
    }, &watch);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    std::unique_lock guard(watch.lock);
    ASSERT_TRUE(watch.changed.wait_for(guard, 30s, [&] { return watch.count > 0; }));
    BASS_CHANNELINFO info{};
    EXPECT_FALSE(BASS_ChannelGetInfo(stream, &info));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(AudioNetStream, UnreachableOrRefusingServersFailWithTheirCodes)
{
    std::string mp3 = MakeStreamMp3(folder);
    {
        IcyServer server(mp3, ServerMode::Icy);
        EXPECT_EQ(BASS_AAC_StreamCreateURL(server.Url().c_str(), 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, nullptr,
            nullptr), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    }
    {
        IcyServer server(mp3, ServerMode::NotFound);
        EXPECT_EQ(BASS_StreamCreateURL(server.Url().c_str(), 0, BASS_STREAM_DECODE, nullptr, nullptr), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    }
    std::string closedUrl;
    {
        IcyServer server(mp3, ServerMode::NotFound);
        closedUrl = server.Url();
    }
    EXPECT_EQ(BASS_StreamCreateURL(closedUrl.c_str(), 0, BASS_STREAM_DECODE, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    {
        IcyServer server(mp3, ServerMode::Silent);
        BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 500);
        EXPECT_EQ(BASS_StreamCreateURL(server.Url().c_str(), 0, BASS_STREAM_DECODE, nullptr, nullptr), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_TIMEOUT);
    }
    for (const char* url : {"ftp://127.0.0.1/a.mp3", "file:///etc/passwd", "concat:http://x|http://y"}) {
        EXPECT_EQ(BASS_StreamCreateURL(url, 0, BASS_STREAM_DECODE, nullptr, nullptr), 0u) << url;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN) << url;
    }
}

} // namespace
