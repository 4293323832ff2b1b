/*
 * Puts TLS in front of a plain LocalHttpServer: each accepted connection gets its own handshake
 * and its own plain connection to the inner server, and bytes are relayed between them until
 * either side closes. The certificate is made once per process with the openssl command, and the
 * server sets the HTTP client's CA-file variable to it while it lives. Members are built in order:
 * the inner server, its port, the trust variable, then the TLS context, before the listener
 * starts. Stopping follows the same pattern as the plain server, with the context freed last.
 */
#include "tests/support/LocalHttpsServer.h"

#include "platform/net/HttpClient.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace {

// A self-signed certificate for the address 127.0.0.1, made with openssl.
struct Certificate {
    // The members below are initialised before this body runs, so the folder and both paths exist
    // when openssl is called.
    Certificate()
    {
        const ProcessResult result = RunProcess({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
            "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
            "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", certificate});
        if (result.exitCode != 0)
            throw std::runtime_error("openssl could not make the test certificate: " + result.output);
    }
    TempFolder folder;
    std::string certificate = (folder / "server.pem").string();
    std::string key = (folder / "server.key").string();
};

// Made once per process, so every server of a test shares the one authority to trust.
const Certificate& ServerCertificate()
{
    static const Certificate made;
    return made;
}

SSL_CTX* ServerContext()
{
    // A client that leaves mid-answer must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    const Certificate& certificate = ServerCertificate();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr || SSL_CTX_use_certificate_chain_file(context, certificate.certificate.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(context, certificate.key.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("cannot load the test certificate");
    return context;
}

std::uint16_t PortOf(const std::string& base)
{
    return static_cast<std::uint16_t>(std::stoi(base.substr(base.rfind(':') + 1)));
}

int ConnectLoopback(std::uint16_t port)
{
    // SOCK_CLOEXEC, so child processes a test starts do not keep the socket open.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

bool SslWriteAll(SSL* ssl, const char* data, int size)
{
    // SSL_write may send less than asked, so the rest is written until done or failed.
    while (size > 0) {
        const int n = SSL_write(ssl, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Moves bytes both ways until either side closes or stop is set; false when a side closed.
bool Relay(SSL* ssl, int client, int plain)
{
    char buffer[16384];
    pollfd ready[2] = {{client, POLLIN, 0}, {plain, POLLIN, 0}};
    // TLS may hold decrypted bytes the socket no longer shows as readable, so poll is skipped
    // while any are pending; a 50 ms timeout returns true so the caller can look at stop_ again.
    if (SSL_pending(ssl) == 0 && poll(ready, 2, 50) <= 0)
        return true;
    if (SSL_pending(ssl) > 0 || (ready[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        // Either a closed TLS side or a short send to the inner server ends the relay.
        if (n <= 0 || send(plain, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n)
            return false;
    }
    if ((ready[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        const ssize_t n = recv(plain, buffer, sizeof buffer, 0);
        // The inner server closing (recv of 0) ends the connection for the TLS client too.
        if (n <= 0 || !SslWriteAll(ssl, buffer, static_cast<int>(n)))
            return false;
    }
    return true;
}

} // namespace

const std::string& LocalHttpsServer::CaFile()
{
    return ServerCertificate().certificate;
}

LocalHttpsServer::LocalHttpsServer(LocalHttpServer::Handler handler)
    : plain_(std::move(handler)), plainPort_(PortOf(plain_.Base())), trust_(HttpCaFileVariable, CaFile().c_str()),
      context_(ServerContext())
{
    listener_ = OpenLoopbackListener(port_);
    acceptor_ = std::thread([this] { Accept(); });
}

LocalHttpsServer::~LocalHttpsServer()
{
    stop_ = true;
    acceptor_.join();
    // As in the plain server, the acceptor is joined first so workers_ no longer changes; plain_
    // outlives these joins because members are destroyed after this body.
    for (std::thread& worker : workers_)
        worker.join();
    close(listener_);
    SSL_CTX_free(context_);
}

void LocalHttpsServer::Accept()
{
    while (!stop_) {
        pollfd ready{listener_, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0)
            continue;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        std::lock_guard<std::mutex> guard(lock_);
        workers_.emplace_back([this, connection] { Serve(connection); });
    }
}

void LocalHttpsServer::Serve(int connection)
{
    // A client that never finishes its handshake cannot hold the server past this.
    const timeval limit{5, 0};
    // The limit applies to every blocking read on this socket, the handshake's included.
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, connection);
    if (SSL_accept(ssl) == 1) {
        // One plain connection per TLS connection; if it cannot be made the loop never runs and
        // the client is shut down after the handshake.
        const int plain = ConnectLoopback(plainPort_);
        while (plain >= 0 && !stop_ && Relay(ssl, connection, plain)) {
        }
        SSL_shutdown(ssl);
        if (plain >= 0)
            close(plain);
    }
    SSL_free(ssl);
    // Clears OpenSSL's error queue for this thread, so errors from one connection are not left
    // behind.
    ERR_clear_error();
    close(connection);
}
