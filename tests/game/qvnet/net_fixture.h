// Shared set-up of the network tests: a started socket manager whose machines live on loopback
// addresses private to this test process (127.a.b.1, 127.a.b.2, ...), so that parallel test runs
// never share ports, and a bounded pump that polls until a condition holds.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "game/qvnet/quoll.h"
#include "host/host_time.h"

namespace nettest {

// Machine n (1..15) of this process's loopback network.
inline uint32_t machine(uint32_t n)
{
    const uint32_t pid = static_cast<uint32_t>(getpid());
    return 127u << 24 | ((pid >> 8) & 0xFF) << 16 | (pid & 0xFF) << 8 | n;
}

// Polls readiness until done() holds or about two seconds pass; true when done() held.
inline bool pumpUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 2000; ++i) {
        sockPoll();
        if (done()) {
            return true;
        }
        host_sleep_ms(1);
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
