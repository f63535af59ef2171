// The concrete sockets of the socket layer: the stream that connects to a peer and receives bytes
// into its buffer, the listening socket that accepts connections, and the datagram socket that
// receives and broadcasts datagrams. All run non-blocking and report through the virtual
// operations of Sock; the message sockets derive from them.
#pragma once

#include <cstdint>

#include "game/qvnet/netaddress.h"
#include "game/qvnet/quoll.h"

constexpr int32_t kSockStreamBufferSize = 16384;
constexpr int32_t kSockDatagramBufferSize = 4096;
// How long a blocking connect waits for the peer.
constexpr uint32_t kSockConnectTimeoutMs = 5000;
// Listening sockets queue at most this many connections.
constexpr int kSockListenBacklog = 8;
// Loopback broadcasts reach the hosts 1..this of the local address's /24.
constexpr int kSockLoopbackMachines = 15;

class SockStream : public Sock {
public:
    // An outgoing stream: no handle until a connect makes one.
    SockStream(SockManager* manager, int32_t family);
    // A stream on an accepted handle: connected to peer.
    SockStream(SockManager* manager, int32_t family, int acceptedHandle, const NetAddress& peer);

    void OnRead() override;
    bool WantsWrite() override;
    void OnConnect() override;

    // Result codes of quoll.h.
    virtual int ConnectBlocking(const NetAddress& address);
    virtual int ConnectNonBlocking(const NetAddress& address);
    // hostText is a dotted IPv4 address or a host name (resolved here, which may block).
    virtual int Connect(const char* hostText, uint16_t port, bool blocking);
    // Runs after received bytes were appended; this plain stream discards them.
    virtual void OnData();

    const NetAddress& PeerAddress() const { return peer_; }
    bool IsNotConnected() const { return state_ != kSockConnected; }
    void SetNoDelay(bool on);
    int32_t BytesHeld() const { return held_; }

protected:
    NetAddress peer_;
    int32_t held_ = 0;
    uint8_t buffer_[kSockStreamBufferSize];

private:
    // Makes the handle for a connect; 0, or kSockErrNoSocket.
    int PrepareConnect(const NetAddress& address, bool* made);
};

class SockListenStream : public Sock {
public:
    SockListenStream(SockManager* manager, int32_t family);

    virtual int Listen(const NetAddress& address);
    // Accepts one connection into a plain SockStream.
    void OnRead() override;
    // The accepted handle, registered for reading, or -1 when none waits.
    int Accept(NetAddress* peer);

    const NetAddress& LocalAddress() const { return local_; }

protected:
    NetAddress local_;
};

class SockDGRAM : public Sock {
public:
    SockDGRAM(SockManager* manager, int32_t family);

    int Open(uint16_t port);
    void OnRead() override;
    virtual void OnDatagram(const NetAddress& from, const uint8_t* data, int32_t length);
    void SendTo(const NetAddress& address, const void* data, int32_t length);
    // To every machine on the local network at the template's port.
    void Broadcast(const NetAddress& templateAddress, const void* data, int32_t length);

    const NetAddress& LocalAddress() const { return local_; }

protected:
    NetAddress local_;
};
