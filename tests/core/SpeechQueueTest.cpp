// The speech queue end to end: requests from any thread, drained on this (the "user-interface")
// thread, spoken by a real speech-dispatcher whose output module writes what it is given.
#include "core/SpeechQueue.h"

#include "platform/speech/ScreenReader.h"
#include "tests/support/SpeechCapture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Lines = std::vector<std::string>;

// Stands in for the main window: counts notifications as its event queue would receive them.
class SpeechQueueTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(capture_.StartError(), "");
        SetSpeechPendingNotifier([this] {
            std::lock_guard<std::mutex> hold(lock_);
            ++notifications_;
            notified_.notify_all();
        });
        ASSERT_TRUE(InitSpeechQueue());
    }

    void TearDown() override
    {
        ShutdownSpeechQueue();
        SetSpeechPendingNotifier({});
    }

    void WaitForNotifications(int count)
    {
        std::unique_lock<std::mutex> hold(lock_);
        notified_.wait(hold, [&] { return notifications_ >= count; });
    }

    int Notifications()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return notifications_;
    }

    SpeechCapture capture_;
    std::mutex lock_;
    std::condition_variable notified_;
    int notifications_ = 0;
};

TEST_F(SpeechQueueTest, AnswerFromAWorkerThreadIsSpokenWhenTheQueueIsDrained)
{
    std::thread worker([] { Speak("Volume 50 percent", true); });
    worker.join();
    WaitForNotifications(1);
    DrainSpeechQueue();
    EXPECT_EQ(capture_.WaitForLines({"say Volume 50 percent"}), Lines({"say Volume 50 percent"}));
}

TEST_F(SpeechQueueTest, EveryProducerQueuesItsText)
{
    Speak(std::string("one"), true);
    SpeakUtf8("d\xC3\xA9j\xC3\xA0", true);
    SpeakWide(L"three", true);
    SpeakWideText(L"four", true);
    SpeakUtf8(nullptr, true);
    SpeakWideText(nullptr, true);
    EXPECT_EQ(Notifications(), 4);
    DrainSpeechQueue();
    const Lines expected = {"say one, d\xC3\xA9j\xC3\xA0, three, four"};
    EXPECT_EQ(capture_.WaitForLines(expected), expected);
}

TEST_F(SpeechQueueTest, InterruptingAnswerCancelsTheOneBeingSpoken)
{
    Speak("Tempo 110 percent", true);
    DrainSpeechQueue();
    ASSERT_EQ(capture_.WaitForLines({"say Tempo 110 percent"}), Lines({"say Tempo 110 percent"}));
    // The first text is still held by the module: the second can only start if it was cancelled.
    Speak("Pitch 2 semitones", true);
    DrainSpeechQueue();
    ASSERT_EQ(capture_.WaitForLines({"say Tempo 110 percent", "say Pitch 2 semitones"}),
        Lines({"say Tempo 110 percent", "say Pitch 2 semitones"}));
    capture_.Release();
    const Lines expected = {"say Tempo 110 percent", "say Pitch 2 semitones", "done Pitch 2 semitones"};
    EXPECT_EQ(capture_.WaitForLines(expected), expected);
}

// The oldest request decides: a quiet first request keeps what is being spoken, although a later
// request of the same burst asked to interrupt; the texts are joined in queue order.
TEST_F(SpeechQueueTest, BurstIsJoinedAndUsesTheOldestRequestsInterruptFlag)
{
    Speak("Playing", true);
    DrainSpeechQueue();
    ASSERT_EQ(capture_.WaitForLines({"say Playing"}), Lines({"say Playing"}));
    Speak("a", false);
    std::thread worker([] { SpeakWide(L"b", true); });
    worker.join();
    SpeakWideText(L"c", true);
    DrainSpeechQueue();
    capture_.Release();
    const Lines expected = {"say Playing", "done Playing", "say a, b, c", "done a, b, c"};
    EXPECT_EQ(capture_.WaitForLines(expected), expected);
}

TEST_F(SpeechQueueTest, EmptyLaterTextLeavesATrailingSeparator)
{
    SpeakWide(L"", true);
    SpeakWide(L"first", true);
    SpeakWide(L"", true);
    DrainSpeechQueue();
    EXPECT_EQ(capture_.WaitForLines({"say first, "}), Lines({"say first, "}));
}

// Neither an empty drain nor one of only empty texts may silence what is being spoken.
TEST_F(SpeechQueueTest, DrainWithNothingToSayLeavesSpeechAlone)
{
    Speak("Shuffle on", true);
    DrainSpeechQueue();
    ASSERT_EQ(capture_.WaitForLines({"say Shuffle on"}), Lines({"say Shuffle on"}));
    DrainSpeechQueue();
    SpeakWide(L"", true);
    DrainSpeechQueue();
    capture_.Release();
    EXPECT_EQ(capture_.WaitForLines({"say Shuffle on", "done Shuffle on"}),
        Lines({"say Shuffle on", "done Shuffle on"}));
}

TEST_F(SpeechQueueTest, RequestWithoutMainWindowIsLost)
{
    SetSpeechPendingNotifier({});
    Speak("lost", true);
    SetSpeechPendingNotifier([] {});
    Speak("kept", true);
    DrainSpeechQueue();
    EXPECT_EQ(capture_.WaitForLines({"say kept"}), Lines({"say kept"}));
}

TEST_F(SpeechQueueTest, NothingIsQueuedBeforeInitOrAfterShutdown)
{
    ShutdownSpeechQueue();
    Speak("after shut-down", true);
    EXPECT_EQ(Notifications(), 0);
    ASSERT_TRUE(InitSpeechQueue());
    Speak("again", true);
    EXPECT_EQ(Notifications(), 1);
    DrainSpeechQueue();
    EXPECT_EQ(capture_.WaitForLines({"say again"}), Lines({"say again"}));
}

TEST_F(SpeechQueueTest, ShutdownSilencesSpeechAndDiscardsWhatIsQueued)
{
    Speak("Recording", true);
    DrainSpeechQueue();
    ASSERT_EQ(capture_.WaitForLines({"say Recording"}), Lines({"say Recording"}));
    Speak("never spoken", false);
    ShutdownSpeechQueue();
    ASSERT_TRUE(InitSpeechQueue());
    DrainSpeechQueue();
    capture_.Release();
    // A marker spoken afterwards shows the daemon has handled everything sent before it.
    Speak("marker", true);
    DrainSpeechQueue();
    EXPECT_EQ(capture_.WaitForLines({"say Recording", "say marker", "done marker"}),
        Lines({"say Recording", "say marker", "done marker"}));
}

// Workers may go on speaking while the program shuts the queue down; nothing may crash or hang.
TEST_F(SpeechQueueTest, ProducersRacingShutdownAreDropped)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&stop] {
            while (!stop)
                Speak("busy", true);
        });
    WaitForNotifications(100);
    ShutdownSpeechQueue();
    const int afterShutdown = Notifications();
    Speak("late", true);
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_LE(Notifications() - afterShutdown, 4); // at most one request in flight per worker
    DrainSpeechQueue();
    // The daemon speaks later: a marker queued behind whatever was sent shows when all of it is in.
    ASSERT_TRUE(InitSpeechQueue());
    capture_.Release();
    Speak("marker", false);
    DrainSpeechQueue();
    EXPECT_EQ(capture_.WaitForLines({"say marker", "done marker"}), Lines({"say marker", "done marker"}));
}

TEST(ScreenReaderTest, SpeechServiceThatGoesAwayMakesTheCallsDoNothing)
{
    SpeechCapture capture;
    ASSERT_EQ(capture.StartError(), "");
    capture.Release();
    ASSERT_TRUE(ScreenReaderSpeak(L"before", true));
    ASSERT_EQ(capture.WaitForLines({"say before", "done before"}), Lines({"say before", "done before"}));
    capture.Stop();
    EXPECT_FALSE(ScreenReaderSpeak(L"after", true));
    EXPECT_FALSE(ScreenReaderStop());
    EXPECT_FALSE(ScreenReaderSpeak(L"still nothing", false));
    ScreenReaderClose();
}

} // namespace
