/*
 * Sets up what the online tests share: a local HTTP server that answers from a map of target to
 * reply and stands in for every radio directory host with short time limits, a speech capture that
 * returns each finished answer, and a library database in a temporary folder. Each of the three
 * classes changes process-wide state in its constructor and undoes it in its destructor, so that
 * state lasts only as long as the object.
 */
#include "tests/online/OnlineTestSupport.h"

#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "online/RadioHttp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace onlinetest {

FakeDirectories::FakeDirectories(std::map<std::string, HttpServerReply> replies)
    : replies_(std::move(replies)), server_([this](const std::string& target, const std::string&) {
          const auto it = replies_.find(target);
          return it == replies_.end() ? HttpServerReply{404, "", "no such page"} : it->second;
      })
{
    RadioServices services;
    // All three hosts share one server, so the tests tell the services apart by path alone.
    services.radioBrowser = services.tuneIn = services.iHeartRadio = server_.Base();
    services.limits.connectSeconds = 2;
    services.limits.lowSpeedSeconds = 1;
    services.limits.totalSeconds = 3;
    services.limits.maxBodyBytes = 256 * 1024;
    SetRadioServices(services);
}

FakeDirectories::~FakeDirectories()
{
    // Puts back default-constructed services so later tests do not reach the finished server.
    SetRadioServices(RadioServices());
}

HttpServerReply Ok(std::string body)
{
    return {200, "", std::move(body)};
}

SpokenTexts::SpokenTexts()
{
    RegisterTranslations();
    SetLanguage("en");
    capture_.Release();
    SetSpeechPendingNotifier([] {});
    InitSpeechQueue();
}

SpokenTexts::~SpokenTexts()
{
    ShutdownSpeechQueue();
    SetSpeechPendingNotifier({});
}

std::string SpokenTexts::Hear(const std::function<void()>& speak)
{
    speak();
    // Drains the queue, then polls every 10 ms for up to 20 seconds for a captured line starting
    // "done " beyond seen_. For example, "done Subscribed" gives "Subscribed".
    DrainSpeechQueue();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        const std::vector<std::string> lines = capture_.Lines();
        for (std::size_t i = seen_; i < lines.size(); ++i) {
            if (lines[i].rfind("done ", 0) == 0) {
                // seen_ jumps to the end of all lines read so far, so the next Hear ignores this
                // answer and everything before it.
                seen_ = lines.size();
                return lines[i].substr(5);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

TestDatabase::TestDatabase()
{
    EXPECT_TRUE(DbOpen((folder_ / "library.db").wstring()));
}

TestDatabase::~TestDatabase()
{
    DbClose();
}

void TestDatabase::Reopen()
{
    DbClose();
    // Uses ASSERT here, unlike the constructor, so a failed reopen ends the test before it checks
    // stored data.
    ASSERT_TRUE(DbOpen((folder_ / "library.db").wstring()));
}

} // namespace onlinetest
