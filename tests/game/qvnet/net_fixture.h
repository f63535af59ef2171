// Shared set-up of the network tests: a started socket manager whose machines live on loopback
// addresses private to this test process (127.a.b.1, 127.a.b.2, ...) and use ports of its own,
// so that parallel test runs and games on the same computer never share a port, and a bounded
// pump that polls until a condition holds.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "game/qvnet/quoll.h"
#include "host/host_time.h"
#include "tests/support/free_ports.h"

namespace nettest {

// A loopback /24 drawn once per process, 127.a.b.0.
inline uint32_t network()
{
    static const uint32_t net = [] {
        std::random_device r;
        return 127u << 24 | (r() & 0xFFFFu) << 8;
    }();
    return net;
}

// Machine n (1..15) of this process's loopback network.
inline uint32_t machine(uint32_t n)
{
    return network() | n;
}

// The session's ports in these tests: its advertisement port, the stream port after it.
inline uint16_t advertPort()
{
    return freeports::base();
}

inline uint16_t streamPort()
{
    return static_cast<uint16_t>(freeports::base() + 1);
}

// A port for tests that must use 127.0.0.1.
inline uint16_t privatePort()
{
    return static_cast<uint16_t>(freeports::base() + 2);
}

// Polls readiness until done() holds or about ten idle seconds pass; true when done() held.
inline bool pumpUntil(const std::function<bool()>& done)
{
    // Sockets that stay ready (a full buffer, a closed peer) count as busy: cap the passes too.
    for (int idle = 0, pass = 0; idle < 10000 && pass < 1000000; ++pass) {
        const int delivered = sockPoll();
        if (done()) {
            return true;
        }
        if (delivered == 0) {
            host_sleep_ms(1);
            ++idle;
        }
    }
    return false;
}

class NetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sockSetLocalAddress(machine(1));
        ASSERT_EQ(sockStartup(&manager), 0);
    }
    void TearDown() override
    {
        sockShutdown(&manager);
        host_set_tick_source(nullptr);
    }

    SockManager manager;
};

}  // namespace nettest
