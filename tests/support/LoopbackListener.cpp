/*
 * Opens a listening socket on the loopback address at port 0, so the system picks a free port,
 * which getsockname then reports.
 */
#include "tests/support/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int OpenLoopbackListener(std::uint16_t& port)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The address stays zeroed apart from family and host, so port 0 asks the system for any free
    // port; the backlog is 8.
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0
        || listen(listener, 8) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (listener >= 0)
            close(listener);
        return -1;
    }
    // Port is written only on success and stays as it was on failure.
    port = ntohs(address.sin_port);
    return listener;
}
