// Online work on a worker: its result reaches the window's thread only through the window port,
// a cancel aborts a held transfer and a running child at once and drops the result, a second
// start replaces the first, and a progress tick is asked for while the work runs.
#include "online/OnlineRequest.h"

#include "core/WindowPort.h"
#include "platform/net/HttpClient.h"
#include "platform/system/ChildProcess.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>

using namespace std::chrono_literals;

namespace {

// A window port that keeps what the workers queue.
class QueuedMessages {
public:
    // Installs a window port whose queueMessage hook records each message with its int value and
    // drops the long one. The destructor removes the port, so the object has to outlive every
    // request the test starts.
    QueuedMessages()
    {
        WindowPort port;
        // Workers call this hook from their own threads while the test thread reads the vector
        // through First, so both sides take the same mutex.
        port.queueMessage = [this](WindowMessage message, int value, long) {
            std::lock_guard lock(lock_);
            queued_.emplace_back(message, value);
        };
        InstallWindowPort(port);
    }
    ~QueuedMessages() { RemoveWindowPort(); }

    // The serial of the first message of the kind, once one came.
    std::optional<int> First(WindowMessage kind)
    {
        std::lock_guard lock(lock_);
        for (const auto& [message, value] : queued_)
            if (message == kind)
                return value;
        return std::nullopt;
    }
    // Polls First until a message of the kind arrives or the timeout passes, and returns false on
    // timeout. The tests wrap the call in ASSERT so they stop instead of reading an empty
    // optional.
    bool Wait(WindowMessage kind, std::chrono::milliseconds timeout = 10s)
    {
        return WaitUntil([&] { return First(kind).has_value(); }, timeout);
    }

private:
    std::mutex lock_;
    std::vector<std::pair<WindowMessage, int>> queued_;
};

// Counts requests and answers none: each reply is marked silent, which is what keeps the transfer
// held until it is aborted.
struct HeldServer {
    std::atomic<int> asked{0};
    // asked is atomic because the test polls it while requests are being served.
    LocalHttpServer server{[this](const std::string&, const std::string&) {
        ++asked;
        HttpServerReply reply;
        reply.silent = true;
        return reply;
    }};
};

} // namespace

TEST(OnlineRequest, TheResultIsHandedOverOnTheWindowsTurn)
{
    QueuedMessages port;
    OnlineRequest request(L"Still working");
    int delivered = 0;
    // The first lambda is the work run on the worker. The second lambda takes its result, and it
    // may run only when FinishOnlineRequest is given the serial from the Done message.
    request.Start<int>([] { return 42; }, [&](int value) { delivered = value; });
    ASSERT_TRUE(port.Wait(WindowMessage::OnlineRequestDone));
    EXPECT_EQ(delivered, 0) << "nothing runs on the worker's side";
    // Running is already false once Done is queued, before the window has taken the result.
    EXPECT_FALSE(request.Running());
    FinishOnlineRequest(*port.First(WindowMessage::OnlineRequestDone));
    EXPECT_EQ(delivered, 42);
    // Finishing with a serial that was already used must not deliver again.
    FinishOnlineRequest(*port.First(WindowMessage::OnlineRequestDone));
    EXPECT_EQ(delivered, 42) << "handed over once";
}

// The transfer is held by the server for good; the worker's limits would keep it a minute.
TEST(OnlineRequest, CancelAbortsAHeldTransferAndDropsTheResult)
{
    QueuedMessages port;
    HeldServer held;
    // -1 marks that HttpGet has not returned yet. The variable lives outside the block because the
    // worker can still write it after the request object is gone.
    std::atomic<int> ended{-1};
    bool delivered = false;
    {
        OnlineRequest request(L"Still working");
        const std::string url = held.server.Base() + "/held";
        request.Start<int>([url, &ended] {
            ended = static_cast<int>(HttpGet(url).error);
            return ended.load();
        }, [&](int) { delivered = true; });
        // Waits until the server holds the request, so the cancel meets a transfer in flight
        // rather than one that has not started.
        ASSERT_TRUE(WaitUntil([&] { return held.asked == 1; }));
        ASSERT_TRUE(port.Wait(WindowMessage::OnlineRequestTick)) << "a progress tick while it runs";
        EXPECT_TRUE(request.Running());
        // The first Cancel reports true because work was running. The second finds nothing to
        // cancel and reports false.
        EXPECT_TRUE(request.Cancel());
        EXPECT_FALSE(request.Cancel()) << "nothing left to cancel";
    }
    // The worker's HttpGet must come back Aborted within 5 seconds, far under the limits. On
    // failure the stream prints the error value that was seen.
    EXPECT_TRUE(WaitUntil([&] { return ended == static_cast<int>(HttpError::Aborted); }, 5s)) << ended;
    // A cancelled request queues no Done message, so its result callback can never run.
    EXPECT_FALSE(port.First(WindowMessage::OnlineRequestDone).has_value());
    EXPECT_FALSE(delivered);
}

TEST(OnlineRequest, ClosingTheOwnerEndsARunningChild)
{
    QueuedMessages port;
    std::atomic<bool> cancelled{false};
    {
        OnlineRequest request(L"Still working");
        request.Start<bool>([&cancelled] {
            // With a two-minute limit on a 60-second sleep, only cancellation can end the child
            // within the 10-second wait below.
            cancelled = RunChildProcess({"/bin/sleep", "60"}, "", std::chrono::minutes(2)).cancelled;
            return cancelled.load();
        }, [](bool) {});
        ASSERT_TRUE(request.Running());
    }
    EXPECT_TRUE(WaitUntil([&] { return cancelled.load(); }, 10s));
}

TEST(OnlineRequest, ASecondStartReplacesTheFirst)
{
    QueuedMessages port;
    HeldServer held;
    std::atomic<int> firstEnded{-1};
    std::vector<std::string> delivered;
    OnlineRequest request(L"Still working");
    const std::string url = held.server.Base() + "/first";
    request.Start<std::string>([url, &firstEnded] {
        firstEnded = static_cast<int>(HttpGet(url).error);
        return std::string("first");
    }, [&](std::string text) { delivered.push_back(text); });
    // Makes sure the first transfer is held open before the second start, so the replacement has
    // to abort work that is in flight.
    ASSERT_TRUE(WaitUntil([&] { return held.asked == 1; }));
    // Starting again while the first work runs must abort the first transfer and drop its result.
    request.Start<std::string>([] { return std::string("second"); }, [&](std::string text) { delivered.push_back(text); });
    EXPECT_TRUE(WaitUntil([&] { return firstEnded == static_cast<int>(HttpError::Aborted); }, 5s));
    ASSERT_TRUE(port.Wait(WindowMessage::OnlineRequestDone));
    FinishOnlineRequest(*port.First(WindowMessage::OnlineRequestDone));
    // The first work still returns "first", yet only the second start's result reaches the
    // callback.
    EXPECT_EQ(delivered, std::vector<std::string>{"second"}) << "the first, replaced, reports nothing";
}
