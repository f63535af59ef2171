/*
 * Keeps an address of one of two families, with kind deciding which fields the port, broadcast and
 * comparison methods use. The port and broadcast methods treat every kind other than IPv4 as IPX,
 * while Equals tells the two apart.
 */
#include "game/qvnet/netaddress.h"

#include <cstring>

void NetAddress::Clear()
{
    *this = NetAddress{};
}

void NetAddress::Copy(const NetAddress& from)
{
    *this = from;
}

void NetAddress::SetIPv4(uint32_t address, uint16_t port)
{
    kind = kNetAddressIPv4;
    ipAddress = address;
    ipPort = port;
}

void NetAddress::SetIPX(const uint8_t network[4], const uint8_t node[6], uint16_t socket)
{
    kind = kNetAddressIPX;
    std::memcpy(ipxNetwork, network, sizeof ipxNetwork);
    std::memcpy(ipxNode, node, sizeof ipxNode);
    ipxSocket = socket;
}

// Switching family leaves the old port behind in its own field.
void NetAddress::SetKind(int32_t newKind)
{
    kind = newKind;
}

void NetAddress::SetPort(uint16_t port)
{
    if (kind == kNetAddressIPv4) {
        ipPort = port;
    } else {
        ipxSocket = port;
    }
}

uint16_t NetAddress::Port() const
{
    return kind == kNetAddressIPv4 ? ipPort : ipxSocket;
}

// Port 65535 wraps to 0, which IsEmpty takes for no address.
void NetAddress::NextPort()
{
    SetPort(static_cast<uint16_t>(Port() + 1));
}

void NetAddress::MakeBroadcast()
{
    if (kind == kNetAddressIPv4) {
        ipAddress = 0xFFFFFFFFu;
    } else {
        std::memset(ipxNetwork, 0, sizeof ipxNetwork);
        std::memset(ipxNode, 0xFF, sizeof ipxNode);
    }
}

bool NetAddress::IsEmpty() const
{
    return kind == kNetAddressIPv4 ? ipPort == 0 : ipxSocket == 0;
}

bool NetAddress::Equals(const NetAddress& other) const
{
    if (kind != other.kind) {
        return false;
    }
    if (kind == kNetAddressIPv4) {
        return ipAddress == other.ipAddress && ipPort == other.ipPort;
    }
    if (kind == kNetAddressIPX) {
        return ipxSocket == other.ipxSocket && std::memcmp(ipxNetwork, other.ipxNetwork, 4) == 0 &&
               std::memcmp(ipxNode, other.ipxNode, 6) == 0;
    }
    // Two addresses of the same kind that is neither IPv4 nor IPX are equal whatever their fields
    // hold, as two cleared ones are.
    return true;
}
