/*
 * Plays both machines in one process by changing the local address between listening and
 * connecting. The accept callback hands its stream over through a global, which the final loop
 * polls for. On success the manager is left running for the caller.
 */
#include "bench/support/loopback.h"

#include <benchmark/benchmark.h>

#include <random>

#include "game/qvnet/netaddress.h"
#include "game/qvnet/quoll.h"

namespace {

// A global because the callback is a lambda without captures.
PacketSockStream* g_accepted = nullptr;

}  // namespace

bool BenchLoopbackPair(benchmark::State& state, SockManager* manager, int listenHost, int connectHost,
                       PacketInputHandler listened, PacketInputHandler connected, LoopbackPair* out)
{
    std::random_device random;
    // Random bits fill the middle two bytes and the host number the last: 0x1234 gives
    // 127.18.52.x.
    const uint32_t network = 127u << 24 | (random() & 0xFFFFu) << 8;
    sockSetLocalAddress(network | static_cast<uint32_t>(listenHost));
    sockStartup(manager);
    *out = LoopbackPair{};
    out->listener = new PacketSockListenStream(manager, kSockFamilyTCP);
    NetAddress address;
    address.SetIPv4(network | static_cast<uint32_t>(listenHost), 6003);
    g_accepted = nullptr;
    out->listener->SetInputHandler(listened);
    out->listener->SetAcceptCallback([](PacketSockStream* s) { g_accepted = s; });
    if (out->listener->Listen(address) != kSockOk) {
        state.SkipWithError("listen failed");
        sockShutdown(manager);
        return false;
    }
    sockSetLocalAddress(network | static_cast<uint32_t>(connectHost));
    out->connecting = new PacketSockStream(manager, kSockFamilyTCP);
    if (connected != nullptr) {
        out->connecting->SetInputHandler(connected);
    }
    if (out->connecting->ConnectBlocking(address) != kSockOk) {
        state.SkipWithError("connect failed");
        sockShutdown(manager);
        return false;
    }
    // The connection can be complete on this side before the listener has run its callback, so the
    // socket layer is polled until it has.
    while (g_accepted == nullptr) {
        sockPoll();
    }
    out->accepted = g_accepted;
    return true;
}
