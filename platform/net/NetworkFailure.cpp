/*
 * Classifies a failed host lookup by asking the system resolver again for the host taken from the
 * URL.
 */
#include "platform/net/NetworkFailure.h"

#include <netdb.h>
#include <string>
#include <sys/socket.h>

namespace {

// The host of scheme://[user@]host[:port]/..., brackets of an IPv6 literal removed.
std::string HostOf(std::string_view url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return {};
    std::string_view authority = url.substr(scheme + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (authority.starts_with('['))
        return std::string(authority.substr(1, authority.find(']') - 1));
    return std::string(authority.substr(0, authority.find(':')));
}

} // namespace

NetworkFailure HostLookupFailure(std::string_view url)
{
    const std::string host = HostOf(url);
    if (host.empty())
        return NetworkFailure::Other;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (found != nullptr)
        ::freeaddrinfo(found);
    // Both codes mean the name has no address. EAI_AGAIN, a temporary resolver failure, is taken
    // as no network.
    if (result == EAI_NONAME || result == EAI_NODATA)
        return NetworkFailure::NameNotFound;
    return result == EAI_AGAIN ? NetworkFailure::NoNetwork : NetworkFailure::Other;
}
