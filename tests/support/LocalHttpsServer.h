#pragma once
// An HTTPS server of the tests' own on 127.0.0.1: TLS with a certificate made at test time with
// openssl (one per test process, for the address 127.0.0.1), in front of a LocalHttpServer whose
// handler answers each request as there. While a server exists, the program's HTTP client
// trusts that certificate (through its CA-file variable) and verifies it as any other.
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ScopedEnvironment.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

class LocalHttpsServer {
public:
    explicit LocalHttpsServer(LocalHttpServer::Handler handler);
    ~LocalHttpsServer();
    LocalHttpsServer(const LocalHttpsServer&) = delete;
    LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

    // "https://127.0.0.1:port", without a path.
    std::string Base() const { return "https://127.0.0.1:" + std::to_string(port_); }
    // The PEM certificate the server presents, which is also the authority to trust.
    static const std::string& CaFile();
    std::vector<std::string> Requests() { return plain_.Requests(); }
    std::vector<std::string> Targets() { return plain_.Targets(); }

private:
    void Accept();
    void Serve(int connection);

    LocalHttpServer plain_;
    std::uint16_t plainPort_ = 0;
    ScopedEnvironment trust_;
    SSL_CTX* context_ = nullptr;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::mutex lock_;
    std::vector<std::thread> workers_; // guarded by lock_ while the acceptor runs
};
