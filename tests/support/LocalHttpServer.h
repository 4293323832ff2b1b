#pragma once
// An HTTP/1.0 server of the tests' own on 127.0.0.1: each request is answered by the test's
// handler, which can also make the server stall or stream without end.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct HttpServerReply {
    int status = 200;
    std::string headers; // extra header lines, each ended by "\r\n"; a Content-Length here replaces the body's
    std::string body;
    bool silent = false;  // take the request and never answer
    bool endless = false; // send the headers, then the body over and over until the client leaves
    bool unsized = false; // name no Content-Length: the body ends where the connection does
    // Between repeats of an endless body, so a long download stays unfinished however slow the test runs.
    std::chrono::milliseconds pause{0};
    bool hangUp = false; // take the request and close the connection without a word
};

class LocalHttpServer {
public:
    // The handler gets the target of the request line ("/path?query") and the whole request head;
    // it runs on the server's threads.
    using Handler = std::function<HttpServerReply(const std::string& target, const std::string& head)>;
    explicit LocalHttpServer(Handler handler);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // "http://127.0.0.1:port", without a path.
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The heads of the requests received so far, in order.
    std::vector<std::string> Requests();
    std::vector<std::string> Targets();

private:
    void Accept();
    void Serve(int connection);
    bool Send(int connection, const std::string& bytes);

    Handler handler_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::mutex lock_;
    std::vector<std::thread> workers_;   // guarded by lock_ while the acceptor runs
    std::vector<std::string> requests_;  // guarded by lock_
    std::vector<std::string> targets_;   // guarded by lock_
};
