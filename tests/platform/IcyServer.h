#pragma once
// A radio server of the tests' own on 127.0.0.1: HTTP with ICY metadata over an MP3 the test made,
// or one of the ways a server can fail.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class ServerMode {
    Icy,        // the MP3 looped, "First Song" at first, "Artist - Second Song" from about 3 s on
    ManyTitles, // the MP3 looped with a new title of 4000 bytes in every metadata block, every 256 bytes
    Silent,     // takes the connection and never answers
    Trickle,    // answers one byte of its headers every 100 ms, never finishing them
    NotFound,   // 404
};

// One listening socket; each connection gets a thread that answers by the mode.
class IcyServer {
public:
    IcyServer(std::string mp3, ServerMode mode);
    ~IcyServer();
    IcyServer(const IcyServer&) = delete;
    IcyServer& operator=(const IcyServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/radio"; }
    std::string FirstRequest();
    int Connections();

private:
    void Accept();
    void Serve(int connection);
    void StreamIcy(int connection);
    void Trickle(int connection);
    std::string Metadata(int block) const;
    std::size_t MetaInterval() const;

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
