#include "core/SpeechQueue.h"

#include "platform/speech/ScreenReader.h"
#include "platform/system/TextHelpers.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

namespace {

// A function-local static so the lock exists before the first producer and is never destroyed
// while a worker thread may still call in (std::mutex has no run-time destructor here).
std::mutex& SpeechQueueLock()
{
    static std::mutex lock;
    return lock;
}

// Guarded by SpeechQueueLock.
std::deque<SpeechRequest> SpeechQueue;
std::function<void()> SpeechPendingNotifier;
// Written under SpeechQueueLock, so no request joins the queue after shut-down emptied it; read
// without it on the user-interface thread.
std::atomic<bool> SpeechQueueEnabled{false};
// User-interface thread: SpeakLastWords ran, so the shut-down leaves that speech to finish.
bool LastWordsSpoken = false;

template <typename MakeText>
void QueueRequest(MakeText makeText, bool interrupt)
{
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> hold(SpeechQueueLock());
        if (!SpeechQueueEnabled || !SpeechPendingNotifier)
            return;
        SpeechQueue.push_back(SpeechRequest{makeText(), interrupt ? 1 : 0});
        notify = SpeechPendingNotifier;
    }
    notify();
}

// Everything queued as one text joined by ", ", with the oldest request's interrupt flag; the
// queue is then empty.
std::pair<std::wstring, bool> TakeQueuedText()
{
    std::wstring joined;
    std::lock_guard<std::mutex> hold(SpeechQueueLock());
    if (SpeechQueue.empty())
        return {};
    const bool interrupt = SpeechQueue.front().interrupt != 0;
    for (const SpeechRequest& request : SpeechQueue) {
        if (!joined.empty())
            joined += L", ";
        joined += request.text;
    }
    SpeechQueue.clear();
    return {joined, interrupt};
}

} // namespace

void SetSpeechPendingNotifier(std::function<void()> notifier)
{
    std::lock_guard<std::mutex> hold(SpeechQueueLock());
    SpeechPendingNotifier = std::move(notifier);
}

bool InitSpeechQueue()
{
    std::lock_guard<std::mutex> hold(SpeechQueueLock());
    SpeechQueueEnabled = true;
    return true;
}

bool SpeechQueueRunning()
{
    std::lock_guard<std::mutex> hold(SpeechQueueLock());
    return SpeechQueueEnabled && SpeechPendingNotifier;
}

void SpeakLastWords(const std::wstring& text)
{
    if (!SpeechQueueEnabled)
        return;
    ScreenReaderSpeak(text, !LastWordsSpoken);
    LastWordsSpoken = true;
}

void SpeakQueuedAsLastWords()
{
    const std::wstring queued = TakeQueuedText().first;
    if (!queued.empty())
        SpeakLastWords(queued);
}

void ShutdownSpeechQueue()
{
    if (SpeechQueueEnabled && !LastWordsSpoken)
        ScreenReaderStop();
    {
        std::lock_guard<std::mutex> hold(SpeechQueueLock());
        SpeechQueueEnabled = false;
        SpeechQueue.clear();
    }
    ScreenReaderClose();
}

void Speak(const std::string& utf8, bool interrupt)
{
    SpeakUtf8(utf8.c_str(), interrupt);
}

void SpeakUtf8(const char* utf8, bool interrupt)
{
    if (utf8 == nullptr)
        return;
    QueueRequest([utf8] { return Utf8ToWide(utf8); }, interrupt);
}

void SpeakWide(const std::wstring& text, bool interrupt)
{
    QueueRequest([&text] { return text; }, interrupt);
}

void SpeakWideText(const wchar_t* text, bool interrupt)
{
    if (text == nullptr)
        return;
    QueueRequest([text] { return std::wstring(text); }, interrupt);
}

void DrainSpeechQueue()
{
    if (!SpeechQueueEnabled)
        return;
    const auto [joined, interrupt] = TakeQueuedText();
    if (joined.empty())
        return;
    if (interrupt)
        ScreenReaderStop();
    ScreenReaderSpeak(joined, interrupt);
}
