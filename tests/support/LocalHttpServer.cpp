/*
 * Serves each accepted connection on a thread of its own: the head is read, recorded under lock_
 * and handed to the test's handler, whose reply picks the answer. Setting stop_ makes the acceptor
 * and any stalled or streaming worker return; the destructor joins them all.
 */
#include "tests/support/LocalHttpServer.h"

#include "tests/support/LoopbackListener.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

std::string ReadHead(int connection)
{
    std::string head;
    char buffer[4096];
    // Reads until the blank line ending the head, stopping at 64 KiB, at a 5 s silence or at a
    // closed connection.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        pollfd ready{connection, POLLIN, 0};
        if (poll(&ready, 1, 5000) <= 0)
            break;
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    // A POST's body follows its head; read it whole too, so the head a test sees includes it.
    const std::size_t end = head.find("\r\n\r\n");
    const std::size_t length = head.find("Content-Length: ");
    if (end != std::string::npos && length != std::string::npos && length < end) {
        // The body ends Content-Length bytes past the blank line: a blank line at 100 and a length
        // of 20 give 124.
        const std::size_t wanted = end + 4 + std::stoul(head.substr(length + 16));
        while (head.size() < wanted) {
            const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            head.append(buffer, static_cast<std::size_t>(n));
        }
    }
    return head;
}

std::string Target(const std::string& head)
{
    const std::size_t first = head.find(' ');
    const std::size_t second = first == std::string::npos ? first : head.find(' ', first + 1);
    // The text between the first two spaces: "GET /a?b HTTP/1.0" gives "/a?b"; a line with fewer
    // spaces gives "".
    return second == std::string::npos ? std::string() : head.substr(first + 1, second - first - 1);
}

} // namespace

LocalHttpServer::LocalHttpServer(Handler handler) : handler_(std::move(handler))
{
    listener_ = OpenLoopbackListener(port_);
    acceptor_ = std::thread([this] { Accept(); });
}

LocalHttpServer::~LocalHttpServer()
{
    // The acceptor is joined before the workers are walked, so no thread is added to workers_
    // while it is read.
    stop_ = true;
    acceptor_.join();
    for (std::thread& worker : workers_)
        worker.join();
    close(listener_);
}

std::vector<std::string> LocalHttpServer::Requests()
{
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

std::vector<std::string> LocalHttpServer::Targets()
{
    std::lock_guard<std::mutex> guard(lock_);
    return targets_;
}

void LocalHttpServer::Accept()
{
    while (!stop_) {
        pollfd ready{listener_, POLLIN, 0};
        // A 50 ms wait, so stop_ is seen soon after it is set.
        if (poll(&ready, 1, 50) <= 0)
            continue;
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0)
            continue;
        std::lock_guard<std::mutex> guard(lock_);
        workers_.emplace_back([this, connection] { Serve(connection); });
    }
}

void LocalHttpServer::Serve(int connection)
{
    const std::string head = ReadHead(connection);
    const std::string target = Target(head);
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Recorded before the handler runs, so even silent or hung-up requests show in Requests().
        requests_.push_back(head);
        targets_.push_back(target);
    }
    const HttpServerReply reply = handler_(target, head);
    if (reply.silent) {
        // Holds the connection open, unanswered, until the server is destroyed.
        while (!stop_)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } else if (!reply.hangUp) {
        std::string start = "HTTP/1.0 " + std::to_string(reply.status) + " Answer\r\n" + reply.headers;
        // A handler's own Content-Length (a body cut short) stands in for the body's size.
        if (!reply.endless && !reply.unsized && reply.headers.find("Content-Length:") == std::string::npos)
            start += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        start += "\r\n";
        bool sending = Send(connection, start) && Send(connection, reply.body);
        while (sending && reply.endless && !stop_) {
            std::this_thread::sleep_for(reply.pause);
            sending = Send(connection, reply.body);
        }
    }
    close(connection);
}

bool LocalHttpServer::Send(int connection, const std::string& bytes)
{
    for (std::size_t sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL turns a write to a closed client into a failure here instead of a SIGPIPE.
        const ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}
