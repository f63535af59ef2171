// A relay between two game copies on loopback that makes the line a poor one: every connection
// accepted at its own address is carried on to the target address (same port), and each
// direction's bytes are cut into pieces of random length at random byte boundaries, each piece
// written on its own and held back by the delay (the order kept, as a stream keeps it). Runs on a
// thread of its own until it is destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace faultrelay {

class Relay {
public:
    // Addresses in host byte order (127.x.y.z); false from ok() when the port could not be taken.
    Relay(uint32_t own, uint32_t target, uint16_t port, int delayMs, unsigned seed);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    bool ok() const { return listener_ >= 0; }
    // Bytes carried, both directions, and the pieces they were written in.
    uint64_t bytes() const { return bytes_; }
    uint64_t pieces() const { return pieces_; }

private:
    void run();

    uint32_t target_;
    uint16_t port_;
    uint32_t own_;
    int delayMs_;
    unsigned seed_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> bytes_{0};
    std::atomic<uint64_t> pieces_{0};
    std::thread thread_;
};

}  // namespace faultrelay
