// Message sockets: whole NetPacket messages over the sockets of the socket layer. The stream
// splits its received bytes into messages for an input handler, queues outgoing messages and sends
// them as the connection takes them, and keeps an idle connection alive; the listener makes such
// streams for accepted connections; the datagram socket takes datagrams that hold exactly one
// message; the group sends one message to all its members. The session owns them all.
#pragma once

#include <cstdint>

#include "game/qvnet/netpacket.h"
#include "game/qvnet/sockstream.h"

class PacketSockStream;
class PacketSockDGRAM;

// Called for every received message but keepalives. Reading past the message's end is harmless
// (zeros and empty strings) and leaves the connection up.
using PacketInputHandler = void (*)(PacketSockStream* stream, const NetAddress& peer, int32_t playerId,
                                    NetPacket& message);
using PacketStreamCallback = void (*)(PacketSockStream* stream);
using PacketDatagramHandler = void (*)(PacketSockDGRAM* socket, const NetAddress& from, NetPacket& message);

constexpr uint32_t kPacketKeepaliveIntervalMs = 5000;
// A stream's send queue holds at most this many bytes (messages and their bookkeeping): a peer
// that stops reading while this machine keeps sending is dropped, as a lost connection, when its
// queue would pass it. The largest burst a peer is sent at once, the full slot table of a join
// (15 records with 32 texts of 255 characters each, about 130 KiB at most) with the settings,
// fits four times over.
constexpr int32_t kPacketSendQueueLimit = 512 * 1024;
// A listener takes at most this many waiting connections per read notification.
constexpr int kPacketAcceptsPerRead = 64;
// Practically never: the receive time-out is off unless someone sets one.
constexpr uint32_t kPacketReceiveTimeoutMs = 0x80000000u;

// What the start of received stream bytes holds: a whole message (its wire size in *size), not yet
// a whole message, or a header announcing a body over the limit (the stream is then broken).
enum class PacketFrame { kIncomplete, kComplete, kTooLong };
PacketFrame packetFrameAt(const uint8_t* data, int32_t held, int32_t* size);

// Whether more than span milliseconds have passed from start to now, on the wrapping 32-bit clock.
bool packetIntervalPassed(uint32_t start, uint32_t span, uint32_t now);

class PacketSockStream : public SockStream {
public:
    // For an outgoing connection.
    PacketSockStream(SockManager* manager, int32_t family);
    // On an accepted connection.
    PacketSockStream(SockManager* manager, int32_t family, int acceptedHandle, const NetAddress& peer);
    // Whatever is still queued on a live connection is handed to the system before the close, so a
    // last message (a leave) sent just before the socket was killed still goes out.
    ~PacketSockStream() override;

    bool WantsWrite() override;
    void OnWrite() override;
    void OnConnect() override;
    void Tick() override;
    int ConnectBlocking(const NetAddress& address) override;
    int ConnectNonBlocking(const NetAddress& address) override;
    void OnData() override;

    // Queues a copy of a finished message, as it stands (fields that did not fit were left out).
    void Send(const NetPacket& message);
    void CheckKeepalive();

    void SetPlayerId(int32_t id) { playerId_ = id; }
    int32_t PlayerId() const { return playerId_; }
    void SetInputHandler(PacketInputHandler handler) { inputHandler_ = handler; }
    void SetConnectCallback(PacketStreamCallback callback) { connectCallback_ = callback; }
    void SetKeepaliveInterval(uint32_t ms) { keepaliveInterval_ = ms; }
    void SetReceiveTimeout(uint32_t ms) { receiveTimeout_ = ms; }
    bool KeepaliveDue() const;
    bool ReceiveTimedOut() const;
    void TouchTimes();
    uint32_t LastSendTime() const { return lastSendTime_; }
    uint32_t LastReceiveTime() const { return lastReceiveTime_; }
    // Messages waiting in the send queue, and the bytes they take.
    int QueuedMessages() const;
    int32_t QueuedBytes() const { return queuedBytes_; }
    // The largest queue this stream has had, in bytes.
    int32_t QueuedBytesPeak() const { return queuedPeak_; }
    // True once the stream was dropped because its queue passed the limit.
    bool Overflowed() const { return overflowed_; }
    // When the stream was made (the network clock): an accepted one, when it was accepted.
    uint32_t CreatedTime() const { return createdTime_; }

private:
    struct Entry;
    void ParseFrames();
    void FreeQueue();

    int32_t playerId_ = -1;
    Entry* head_ = nullptr;
    Entry* tail_ = nullptr;
    int32_t sentOfHead_ = 0;
    int32_t queuedBytes_ = 0;
    int32_t queuedPeak_ = 0;
    bool overflowed_ = false;
    uint32_t createdTime_ = sockNow;
    PacketInputHandler inputHandler_ = nullptr;
    PacketStreamCallback connectCallback_ = nullptr;
    uint32_t lastSendTime_ = 0;
    uint32_t lastReceiveTime_ = 0;
    uint32_t keepaliveInterval_ = kPacketKeepaliveIntervalMs;
    uint32_t receiveTimeout_ = kPacketReceiveTimeoutMs;
    bool wasConnected_ = false;
    NetPacket incoming_;
};

class PacketSockListenStream : public SockListenStream {
public:
    PacketSockListenStream(SockManager* manager, int32_t family);

    void OnRead() override;
    void SetInputHandler(PacketInputHandler handler) { inputHandler_ = handler; }
    void SetAcceptCallback(PacketStreamCallback callback) { acceptCallback_ = callback; }

private:
    PacketInputHandler inputHandler_ = nullptr;
    PacketStreamCallback acceptCallback_ = nullptr;
};

class PacketSockDGRAM : public SockDGRAM {
public:
    PacketSockDGRAM(SockManager* manager, int32_t family);

    void OnDatagram(const NetAddress& from, const uint8_t* data, int32_t length) override;
    void SetDatagramHandler(PacketDatagramHandler handler) { datagramHandler_ = handler; }
    using SockDGRAM::SendTo;
    void SendTo(const NetAddress& address, const NetPacket& message);

private:
    PacketDatagramHandler datagramHandler_ = nullptr;
    NetPacket incoming_;
};

// A group whose members are all PacketSockStream objects.
class PacketSockGroupStream : public SockGroup {
public:
    explicit PacketSockGroupStream(SockManager* manager) : SockGroup(manager) {}

    int SendToAll(const NetPacket& message);
    void SendToAllExcept(int32_t playerId, const NetPacket& message);
    PacketSockStream* FindByPlayerId(int32_t id) const;
    PacketSockStream* Member(int index) const { return static_cast<PacketSockStream*>(At(index)); }
};
