#pragma once
// Why a server could not be reached, in the few kinds a listener can act on; the texts they are
// said with are core's (core/NetworkFailureText.h). Any thread.
#include <string_view>

enum class NetworkFailure {
    Other,        // none of the kinds below, or the server was reached
    NoNetwork,    // no route to the server, or no resolver could be asked
    NameNotFound, // the server's name exists nowhere
    Refused,      // nothing takes connections at the server's port
    TimedOut,     // the server took the connection, or the request, and did not answer in time
};

// Why the host of an http or https address has no address of its own, asked of the system's
// resolver again after a lookup failed: NameNotFound or NoNetwork, else Other. It blocks for as
// long as a lookup takes, so it belongs to a worker thread that may wait for the network.
NetworkFailure HostLookupFailure(std::string_view url);
