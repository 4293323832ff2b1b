#include "tests/platform/IcyServer.h"

#include "tests/support/LoopbackListener.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr int TitleChangeBlock = 6; // about 3 s into a 64 kbps stream
constexpr std::size_t TitleBytes = 4000;

bool Send(int connection, const std::string& bytes)
{
    for (std::size_t sent = 0; sent < bytes.size();) {
        ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// An ICY metadata block: its length in 16-byte units, then the text padded with zeros.
std::string MetadataBlock(std::string text)
{
    std::size_t units = (text.size() + 15) / 16;
    text.resize(units * 16, '\0');
    return static_cast<char>(units) + text;
}

} // namespace

IcyServer::IcyServer(std::string mp3, ServerMode mode) : mp3_(std::move(mp3)), mode_(mode)
{
    listener_ = OpenLoopbackListener(port_);
    acceptor_ = std::thread([this] { Accept(); });
}

IcyServer::~IcyServer()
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

std::string IcyServer::FirstRequest()
{
    std::lock_guard guard(lock_);
    return firstRequest_;
}

int IcyServer::Connections()
{
    std::lock_guard guard(lock_);
    return static_cast<int>(connections_.size());
}

void IcyServer::Accept()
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

void IcyServer::Serve(int connection)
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
    else if (mode_ == ServerMode::Icy || mode_ == ServerMode::ManyTitles)
        StreamIcy(connection);
    else if (mode_ == ServerMode::Trickle)
        Trickle(connection);
    while (mode_ == ServerMode::Silent && !stop_)
        std::this_thread::sleep_for(20ms);
    close(connection);
}

std::size_t IcyServer::MetaInterval() const
{
    return mode_ == ServerMode::ManyTitles ? 256 : 4096;
}

void IcyServer::StreamIcy(int connection)
{
    if (!Send(connection, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Test Radio\r\n"
                          "icy-br: 64\r\nicy-metaint: " + std::to_string(MetaInterval()) + "\r\n\r\n"))
        return;
    std::size_t at = 0;
    for (int block = 0; !stop_; ++block) {
        std::string chunk;
        while (chunk.size() < MetaInterval()) {
            std::size_t n = std::min(MetaInterval() - chunk.size(), mp3_.size() - at);
            chunk.append(mp3_, at, n);
            at = (at + n) % mp3_.size();
        }
        chunk += Metadata(block);
        if (!Send(connection, chunk))
            return;
    }
}

std::string IcyServer::Metadata(int block) const
{
    if (mode_ == ServerMode::ManyTitles) {
        std::string title = "Title " + std::to_string(block) + " ";
        title.resize(TitleBytes, 'x');
        return MetadataBlock("StreamTitle='" + title + "';");
    }
    if (block != 0 && block != TitleChangeBlock)
        return std::string(1, '\0');
    return MetadataBlock(block == 0 ? "StreamTitle='First Song';" : "StreamTitle='Artist - Second Song';");
}

// Every byte comes well within any time-out for a single read, so only a deadline for the whole
// open ends it.
void IcyServer::Trickle(int connection)
{
    const std::string headers = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nX-Padding: ";
    for (std::size_t at = 0; !stop_; ++at) {
        if (!Send(connection, at < headers.size() ? headers.substr(at, 1) : std::string("x")))
            return;
        std::this_thread::sleep_for(100ms);
    }
}
