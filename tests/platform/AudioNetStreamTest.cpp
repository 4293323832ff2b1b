// URL streams from a server of the test's own on 127.0.0.1 that speaks HTTP with ICY metadata.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/audio/AudioLibrary.h"
#include "tests/platform/AudioTestSupport.h"
#include "tests/platform/IcyServer.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

using namespace audiotest;
using namespace std::chrono_literals;

namespace {

// Counts META syncs for a stream; the callback bumps the count under the lock and wakes every
// waiter, and the count is atomic so polling loops can read it without taking the lock. The watch
// is passed as the sync's user pointer, so it must stay alive for as long as the sync can still
// fire.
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

// Writes a 4-second 441 Hz tone at 44100 Hz, raised fourfold in level, as 64 kbps MP3 with no Xing
// header and no ID3v2 tag, and returns its bytes for a server to send. The 64 kbps setting is what
// the bitrate check below expects.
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
    // Network settings are global library state, so each test starts from these: a 1000 ms buffer,
    // 50 % of it filled before playing, a 5000 ms time-out that some tests lower or raise, and the
    // agent string that the first test looks for in the request.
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
    // A live station has no length, so the byte length comes back as all bits set.
    EXPECT_EQ(BASS_ChannelGetLength(stream, BASS_POS_BYTE), ~std::uint64_t{0});
    float bitrate = 0;
    EXPECT_TRUE(BASS_ChannelGetAttribute(stream, BASS_ATTRIB_BITRATE, &bitrate));
    EXPECT_NEAR(bitrate, 64, 1);

    MetaWatch watch;
    ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_META, 0, MetaWatch::Sync, &watch), 0u);
    std::vector<float> samples;
    std::vector<float> block(8192);
    auto deadline = std::chrono::steady_clock::now() + 30s;
    // Reads until at least one title change has arrived and 176400 floats are in hand, which is
    // four seconds of the mono signal checked below, or until 30 s have passed.
    while (std::chrono::steady_clock::now() < deadline && (watch.count == 0 || samples.size() < 44100 * 2 * 2)) {
        // The byte count is divided by 4 below because each sample is a 32-bit float; all bits set
        // means the read failed.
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
    // Exactly one second, 44100 samples, taken after skipping the first 10000.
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
    // Static because the DSP is a lambda without captures, which is what lets it convert to a
    // plain function pointer.
    static std::atomic<int> heardLoud{0};
    BASS_ChannelSetDSP(stream, [](std::uint32_t, std::uint32_t, void* buffer, std::uint32_t length, void*) {
        auto* samples = static_cast<float*>(buffer);
        for (std::uint32_t i = 0; i < length / 4; ++i) {
            // Counts samples louder than 0.3 in magnitude, so the test sees that real sound passed
            // through the device chain, not only that the stream ran.
            if (std::fabs(samples[i]) > 0.3f)
                ++heardLoud;
        }
    }, nullptr, 0);
    MetaWatch watch;
    BASS_ChannelSetSync(stream, BASS_SYNC_META, 0, MetaWatch::Sync, &watch);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    {
        // The predicate is checked under the lock that the sync takes, so a notification arriving
        // between the check and the wait is not missed.
        std::unique_lock guard(watch.lock);
        ASSERT_TRUE(watch.changed.wait_for(guard, 30s, [&] { return watch.count > 0; }));
    }
    EXPECT_STREQ(BASS_ChannelGetTags(stream, BASS_TAG_META), "StreamTitle='Artist - Second Song';");
    EXPECT_STREQ(first, "StreamTitle='First Song';"); // earlier blocks stay valid
    EXPECT_GT(heardLoud, 1000);
    std::uint32_t active = BASS_ChannelIsActive(stream);
    // The network buffer may be drained at the moment of the check, so stalled counts as running
    // too.
    EXPECT_TRUE(active == BASS_ACTIVE_PLAYING || active == BASS_ACTIVE_STALLED) << active;
    EXPECT_TRUE(BASS_StreamFree(stream));
}

TEST_F(AudioNetStream, AMetaSyncMayFreeItsOwnStream)
{
    IcyServer server(MakeStreamMp3(folder), ServerMode::Icy);
    std::uint32_t stream = BASS_StreamCreateURL(server.Url().c_str(), 0, BASS_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    // Static so that a sync arriving late, after a failed wait has already ended the test, never
    // touches a destroyed object.
    static MetaWatch watch;
    BASS_ChannelSetSync(stream, BASS_SYNC_META, 0, [](std::uint32_t sync, std::uint32_t channel, std::uint32_t data, void* user) {
        // The stream is freed from inside its own sync and only then counted, so by the time the
        // waiter wakes the handle is already gone.
        BASS_StreamFree(channel);
        MetaWatch::Sync(sync, channel, data, user);
    }, &watch);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    std::unique_lock guard(watch.lock);
    ASSERT_TRUE(watch.changed.wait_for(guard, 30s, [&] { return watch.count > 0; }));
    BASS_CHANNELINFO info{};
    // The freed handle must be unknown now, which shows that the free inside the sync really took
    // effect.
    EXPECT_FALSE(BASS_ChannelGetInfo(stream, &info));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

// A DSP of a tempo stream over a URL (so inside the update pass) frees it while the stream's
// META handler, on the network thread, stops another channel, which waits for the pass to end.
// Freeing the URL stream ends its network thread, so that must happen after the pass.
TEST_F(AudioNetStream, ATempoStreamOverAUrlFreedInsideTheUpdatePassLetsAMetaHandlerFinish)
{
    IcyServer server(MakeStreamMp3(folder), ServerMode::Icy);
    std::uint32_t source = BASS_StreamCreateURL(server.Url().c_str(), 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT,
        nullptr, nullptr);
    ASSERT_NE(source, 0u) << BASS_ErrorGetCode();
    // These handles and flags are shared with callbacks that take no captures, so they live in
    // static storage.
    static std::uint32_t tempo = 0;
    static std::uint32_t other = 0;
    static std::atomic<bool> inHandler{false};
    static std::atomic<bool> inPass{false};
    static std::atomic<bool> handlerDone{false};
    tempo = BASS_FX_TempoCreate(source, BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE);
    ASSERT_NE(tempo, 0u);
    // A second playing channel that only writes silence, so the META handler has a channel of its
    // own to stop.
    other = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, [](std::uint32_t, void* buffer, std::uint32_t length, void*) {
        std::memset(buffer, 0, length);
        return length;
    }, nullptr);
    ASSERT_TRUE(BASS_ChannelPlay(other, false));
    BASS_ChannelSetSync(source, BASS_SYNC_META, 0, [](std::uint32_t, std::uint32_t, std::uint32_t, void*) {
        // Only the first META acts; a later title change returns at once.
        if (inHandler.exchange(true))
            return;
        // Waits up to 5 s, in 10 ms steps, for the DSP to enter the update pass, so that the stop
        // below has to wait for that pass to end.
        for (int i = 0; i < 500 && !inPass; ++i)
            std::this_thread::sleep_for(10ms);
        BASS_ChannelStop(other);
        handlerDone = true;
    }, nullptr);
    BASS_ChannelSetDSP(tempo, [](std::uint32_t, std::uint32_t channel, void*, std::uint32_t, void*) {
        // Acts once only, and only after the handler has started, so the free happens while the
        // handler is still running.
        if (!inHandler || inPass.exchange(true))
            return;
        std::this_thread::sleep_for(100ms); // the handler is now waiting for this pass
        // With the free-source flag set at creation, freeing the tempo stream frees the URL stream
        // under it as well.
        BASS_StreamFree(channel);
    }, nullptr, 0);
    ASSERT_TRUE(BASS_ChannelPlay(tempo, false));
    // Allows up to 15 s for the handler to finish; a deadlock would leave the flag unset.
    for (int i = 0; i < 1500 && !handlerDone; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(handlerDone);
    BASS_CHANNELINFO info{};
    EXPECT_FALSE(BASS_ChannelGetInfo(tempo, &info));
    // The source is released once the pass has ended, which may come just after the handler.
    EXPECT_TRUE(WaitUntil([&] { return !BASS_ChannelGetInfo(source, &info); }, 5s));
}

// A minute of Ogg Vorbis whose real bit rate is far below the nominal one, as a podcast episode
// served whole: a server that can seek lets the length come from the last granule position; one
// that cannot gives no length at all, never the guess from the nominal rate.
TEST_F(AudioNetStream, AStreamedOggFileHasItsRealLengthOrNone)
{
    const auto file = folder / "episode.ogg";
    RunOrFail({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=44100:duration=60", "-c:a", "libvorbis", "-q:a", "6", file.string()});
    const std::string bytes = ReadFileBytes(file);
    for (bool ranges : {true, false}) {
        SCOPED_TRACE(ranges ? "with ranges" : "without ranges");
        // Without ranges the server always sends the whole file and never offers byte ranges. With
        // ranges, it reads the start from the Range header (13 characters after its start) and
        // answers a start of 0, or a missing header, with the whole file.
        LocalHttpServer server([&](const std::string&, const std::string& head) {
            HttpServerReply reply;
            reply.headers = "Content-Type: audio/ogg\r\n";
            const std::size_t range = head.find("Range: bytes=");
            if (!ranges) {
                reply.body = bytes;
                return reply;
            }
            reply.headers += "Accept-Ranges: bytes\r\n";
            // For example "Range: bytes=5000-" parses to 5000, since the number ends at the dash,
            // and gets a 206 reply with "Content-Range: bytes 5000-(size-1)/size".
            const std::size_t from = range == std::string::npos ? 0 : std::stoul(head.substr(range + 13));
            if (from > 0) {
                reply.status = 206;
                reply.headers += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(bytes.size() - 1) +
                    "/" + std::to_string(bytes.size()) + "\r\n";
            }
            // A start past the end is clamped, which gives an empty body.
            reply.body = bytes.substr(std::min(from, bytes.size()));
            return reply;
        });
        const std::uint32_t stream = BASS_StreamCreateURL((server.Base() + "/episode.ogg").c_str(), 0,
            BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, nullptr, nullptr);
        ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
        const std::uint64_t length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
        // With ranges the length must be the real 60 s; without them it may be unknown, but if any
        // length is given it must still be 60 s.
        if (ranges || length != ~std::uint64_t{0})
            EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, length), 60, 0.1);
        BASS_StreamFree(stream);
    }
}

TEST_F(AudioNetStream, UnreachableOrRefusingServersFailWithTheirCodes)
{
    std::string mp3 = MakeStreamMp3(folder);
    {
        IcyServer server(mp3, ServerMode::Icy);
        // The station sends MP3, so the AAC opener rejects its format.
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
        // The server is destroyed before the open, so its port is closed by the time the URL is
        // tried.
        IcyServer server(mp3, ServerMode::NotFound);
        closedUrl = server.Url();
    }
    EXPECT_EQ(BASS_StreamCreateURL(closedUrl.c_str(), 0, BASS_STREAM_DECODE, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_REFUSED);
    {
        IcyServer server(mp3, ServerMode::Silent);
        // Lowered so that a server that never answers fails in half a second; the setting stays at
        // this value for the rest of the test.
        BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 500);
        EXPECT_EQ(BASS_StreamCreateURL(server.Url().c_str(), 0, BASS_STREAM_DECODE, nullptr, nullptr), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_TIMEOUT);
    }
    // Only these schemes and forms are tried; each must be refused with FILEOPEN.
    for (const char* url : {"ftp://127.0.0.1/a.mp3", "file:///etc/passwd", "concat:http://x|http://y"}) {
        EXPECT_EQ(BASS_StreamCreateURL(url, 0, BASS_STREAM_DECODE, nullptr, nullptr), 0u) << url;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN) << url;
    }
}

// Every distinct title of a stream is news, but a stream that changes it all the time (or a
// hostile one) must not fill memory with them.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

TEST_F(AudioNetStream, TitlesOfALongStreamTakeBoundedMemory)
{
    // The weak declaration leaves this address null when no sanitizer runtime is linked in, and
    // the test is then skipped.
    if (!__sanitizer_get_current_allocated_bytes)
        GTEST_SKIP() << "memory is counted through the sanitizer's allocator";
    IcyServer server(MakeStreamMp3(folder), ServerMode::ManyTitles);
    std::uint32_t stream = BASS_StreamCreateURL(server.Url().c_str(), 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT,
        nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    MetaWatch watch;
    BASS_ChannelSetSync(stream, BASS_SYNC_META, 0, MetaWatch::Sync, &watch);
    std::vector<float> block(8192);
    std::size_t before = 0;
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (watch.count < 1200 && std::chrono::steady_clock::now() < deadline) {
        if (BASS_ChannelGetData(stream, block.data(), 8192 * 4) == 0)
            std::this_thread::sleep_for(1ms);
        // The baseline is taken once, after 200 titles have arrived, so the memory the stream
        // needs to open and its early titles do not count toward the growth.
        if (before == 0 && watch.count >= 200)
            before = __sanitizer_get_current_allocated_bytes();
    }
    ASSERT_GE(watch.count, 1200);
    // A thousand titles of 4000 bytes would be 4 MB.
    EXPECT_LT(__sanitizer_get_current_allocated_bytes() - before, 1u << 20);
    // A prefix test: searching backward from position 0 finds the text only if the title starts
    // with it.
    EXPECT_EQ(std::string(BASS_ChannelGetTags(stream, BASS_TAG_META)).rfind("StreamTitle='Title ", 0), 0u);
    BASS_StreamFree(stream);
}

// Headers trickling in a byte at a time never trip a time-out for one read; the open as a whole
// has the configured time.
TEST_F(AudioNetStream, AnOpenEndsAtItsDeadlineHoweverTheServerTrickles)
{
    IcyServer server("", ServerMode::Trickle);
    // One second for the whole open, while the server sends its headers a byte at a time.
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 1000);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(BASS_StreamCreateURL(server.Url().c_str(), 0, BASS_STREAM_DECODE, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_TIMEOUT);
    // Failing well within 10 s shows that each byte arriving did not start the time-out over
    // again.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

// The program ends an open that waits for a server when its window closes: the open returns at
// once, and opens after that are not affected.
TEST_F(AudioNetStream, AbortEndsThePendingOpensAtOnce)
{
    IcyServer silent("", ServerMode::Silent);
    // A 60 s time-out, so only the abort can end the open within the test's waits.
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 60000);
    // Starts at 1, so a 0 afterward proves the open returned and reported failure, not that the
    // value was never set.
    std::atomic<std::uint32_t> opened{1};
    std::atomic<int> error{0};
    std::atomic<bool> returned{false};
    std::thread opener([&] {
        opened = BASS_StreamCreateURL(silent.Url().c_str(), 0, BASS_STREAM_DECODE, nullptr, nullptr);
        error = BASS_ErrorGetCode();
        returned = true;
    });
    // Waits up to 5 s for the connection, so that the abort hits an open that is really pending.
    for (int i = 0; i < 500 && silent.Connections() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(silent.Connections(), 1);
    EXPECT_FALSE(returned);
    // The aborted open reports BASS_ERROR_TIMEOUT, as checked below.
    BASS_StreamAbortURLOpens();
    for (int i = 0; i < 1000 && !returned; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(returned);
    opener.join();
    EXPECT_EQ(opened, 0u);
    EXPECT_EQ(error, BASS_ERROR_TIMEOUT);

    IcyServer station(MakeStreamMp3(folder), ServerMode::Icy);
    // A fresh station with the usual time-out must open normally, which shows that the abort has
    // no lasting effect.
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 5000);
    std::uint32_t stream = BASS_StreamCreateURL(station.Url().c_str(), 0, BASS_STREAM_DECODE, nullptr, nullptr);
    EXPECT_NE(stream, 0u) << BASS_ErrorGetCode();
    BASS_StreamFree(stream);
}

// The program asks for an AAC stream first and for any stream next; a stream that is not AAC is
// connected to and probed once for both.
TEST_F(AudioNetStream, AStreamThatIsNotAacIsConnectedOnceForBothAttempts)
{
    IcyServer server(MakeStreamMp3(folder), ServerMode::Icy);
    const std::uint32_t flags = BASS_STREAM_STATUS | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;
    EXPECT_EQ(BASS_AAC_StreamCreateURL(server.Url().c_str(), 0, flags, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    std::uint32_t stream = BASS_StreamCreateURL(server.Url().c_str(), 0, flags, nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    // Both attempts together made a single connection to the server.
    EXPECT_EQ(server.Connections(), 1);
    std::vector<float> left;
    std::vector<float> block(8192);
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         left.size() < 66150 && std::chrono::steady_clock::now() < deadline;) {
        std::uint32_t got = BASS_ChannelGetData(stream, block.data(), 8192 * 4);
        ASSERT_NE(got, ~std::uint32_t{0}) << BASS_ErrorGetCode();
        if (got == 0)
            std::this_thread::sleep_for(10ms); // stalled: the buffer fills first
        left.insert(left.end(), block.begin(), block.begin() + got / 4);
    }
    ASSERT_GE(left.size(), 66150u);
    std::vector<float> middle(left.begin() + 10000, left.begin() + 54100);
    EXPECT_NEAR(ZeroCrossingFrequency(middle, 44100), 441, 3);
    BASS_StreamFree(stream);
}

} // namespace
