#pragma once
// What the radio tests share: fake directories on 127.0.0.1 that the services point at, the
// texts the program speaks, and a library database of the test's own.
#include "core/Database.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/SpeechCapture.h"
#include "tests/support/TempFolder.h"

#include <functional>
#include <map>
#include <string>

namespace onlinetest {

// One server answering by target; every directory host points at it while the object lives,
// with time-outs short enough for a test. A target without an entry gets a 404.
class FakeDirectories {
public:
    explicit FakeDirectories(std::map<std::string, HttpServerReply> replies);
    ~FakeDirectories();
    LocalHttpServer& Server() { return server_; }
    std::string Base() const { return server_.Base(); }

private:
    std::map<std::string, HttpServerReply> replies_;
    LocalHttpServer server_;
};

HttpServerReply Ok(std::string body);

// Answers are spoken through a private speech-dispatcher; English texts.
class SpokenTexts {
public:
    SpokenTexts();
    ~SpokenTexts();
    const std::string& StartError() const { return capture_.StartError(); }
    // Runs what speaks, drains the queue and gives what reached the service (answers queued
    // together joined by ", "); empty when nothing did within 20 seconds.
    std::string Hear(const std::function<void()>& speak);

private:
    SpeechCapture capture_;
    std::size_t seen_ = 0;
};

// A database file of the test's own, open while the object lives.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    // Closes and opens the file again, as a restart of the program does.
    void Reopen();
    const TempFolder& Folder() const { return folder_; }

private:
    TempFolder folder_;
};

} // namespace onlinetest
