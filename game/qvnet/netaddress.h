// A network address of either protocol family: IPv4 address and port, or IPX network, node and
// socket number. Travels as 19 bytes inside messages (see NetPacket::WriteAddress).
#pragma once

#include <cstdint>

constexpr int32_t kNetAddressIPv4 = 1;
constexpr int32_t kNetAddressIPX = 2;

struct NetAddress {
    int32_t kind = 0;
    uint32_t ipAddress = 0;  // host byte order
    uint16_t ipPort = 0;     // host byte order
    uint8_t ipxNetwork[4] = {};
    uint8_t ipxNode[6] = {};
    uint16_t ipxSocket = 0;

    void Clear();
    void Copy(const NetAddress& from);
    void SetIPv4(uint32_t address, uint16_t port);
    void SetIPX(const uint8_t network[4], const uint8_t node[6], uint16_t socket);
    void SetKind(int32_t newKind);
    // The port of an IPv4 address, the socket number of an IPX one.
    void SetPort(uint16_t port);
    uint16_t Port() const;
    void NextPort();
    void MakeBroadcast();
    bool IsEmpty() const;
    bool Equals(const NetAddress& other) const;
};
