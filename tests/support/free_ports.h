// Ports of a test process's own for the network session: found once, free for streams and
// datagrams on every address when first asked, and below the range the system hands out to
// outgoing connections. A game listening on every address of the computer at the usual ports
// (6002, 6003) cannot stand in a test's way, and neither can another test's connections.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace freeports {

// True when no socket of any program holds the port on any address: a bind to the wildcard
// address without address reuse succeeds.
inline bool portFree(uint16_t port, int type)
{
    const int handle = ::socket(AF_INET, type, 0);
    if (handle < 0) {
        return false;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool free = ::bind(handle, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(handle);
    return free;
}

// The first of three such ports in a row: the session's advertisement port, its stream port after
// it, and one more for the test's own use.
inline uint16_t base()
{
    static const uint16_t first = [] {
        const auto start = static_cast<unsigned>(::getpid());
        for (unsigned i = 0; i < 6000; ++i) {
            const auto port = static_cast<uint16_t>(10000 + (start + i) * 3 % 20000);
            bool free = true;
            for (unsigned p = port; p < port + 3u && free; ++p) {
                free = portFree(static_cast<uint16_t>(p), SOCK_STREAM) && portFree(static_cast<uint16_t>(p), SOCK_DGRAM);
            }
            if (free) {
                return port;
            }
        }
        return static_cast<uint16_t>(10000 + start * 3 % 20000);
    }();
    return first;
}

}  // namespace freeports
