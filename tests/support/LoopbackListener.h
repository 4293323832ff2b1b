#pragma once
// A listening TCP socket on 127.0.0.1 with a port the system chose, for the tests' own servers.
#include <cstdint>

// The socket, with its port in port; -1 when it cannot be made.
int OpenLoopbackListener(std::uint16_t& port);
