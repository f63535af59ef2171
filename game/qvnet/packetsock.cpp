/*
 * Carries length-prefixed messages over the session's sockets. On a stream, Send copies a finished
 * message into a linked queue, and OnWrite pushes that queue out as far as the socket accepts.
 * Received bytes collect in a buffer that ParseFrames cuts into messages for the input handler,
 * dropping keepalives on the way. Both directions stamp times from the shared clock sockNow, from
 * which Tick decides when to send a keepalive or give the peer up. The listener turns accepted
 * connections into streams, the datagram socket takes one message per datagram, and the group
 * sends one message to many streams.
 */
#include "game/qvnet/packetsock.h"

#include <cstring>

#include "host/host_net.h"
#include "zwk/bytes.h"
#include "zwk/debug.h"
#include "zwk/memory.h"

// A queued message is one allocation: this header with the wire bytes directly behind it, where
// data() points. Freeing the entry frees both.
struct PacketSockStream::Entry {
    Entry* next;
    Entry* prev;
    int32_t size;
    uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// Decides from the length field at the front whether a whole message is held. The length excludes
// the header, so a body of 5 is complete once kNetHeaderSize + 5 bytes are held. *size stays 0
// unless the result is kComplete.
PacketFrame packetFrameAt(const uint8_t* data, int32_t held, int32_t* size)
{
    *size = 0;
    // The length field must not be read until the whole header is there.
    if (held < kNetHeaderSize) {
        return PacketFrame::kIncomplete;
    }
    const int32_t length = bytes_be16(data);
    if (held < length + kNetHeaderSize) {
        // Such a message could never fit the receive buffer.
        return length > kNetBodyMax ? PacketFrame::kTooLong : PacketFrame::kIncomplete;
    }
    *size = length + kNetHeaderSize;
    return PacketFrame::kComplete;
}

// True once now lies strictly beyond start + span on a 32-bit clock that may wrap. With start 100
// and span 50, 150 is not yet past and 151 is. A span of 0 never passes.
bool packetIntervalPassed(uint32_t start, uint32_t span, uint32_t now)
{
    const uint32_t end = start + span;
    // Without a wrap, a now below start means the clock itself has wrapped since, so the interval
    // is over.
    if (end > start) {
        return now > end || now < start;
    }
    // Here the end has wrapped: start 0xFFFFFFF0 with span 0x20 ends at 0x10. Both 0xFFFFFFF5 and
    // 5 are still inside, while 0x11 is past.
    return now > end && now < start;
}

// --- PacketSockStream ---

PacketSockStream::PacketSockStream(SockManager* manager, int32_t family) : SockStream(manager, family) {}

// An accepted socket is already connected, so no OnConnect is needed to start the times or to let
// the destructor flush.
PacketSockStream::PacketSockStream(SockManager* manager, int32_t family, int acceptedHandle, const NetAddress& peer)
    : SockStream(manager, family, acceptedHandle, peer), lastSendTime_(sockNow), lastReceiveTime_(sockNow),
      wasConnected_(true)
{
}

PacketSockStream::~PacketSockStream()
{
    // One last attempt to hand over what is queued, for instance a farewell sent just before
    // deletion. It does not wait: the first refusal or partial send ends it, and FreeQueue
    // discards the rest.
    if (handle_ != -1 && wasConnected_) {
        while (head_ != nullptr) {
            const long n =
                host_net_send(handle_, head_->data() + sentOfHead_, static_cast<size_t>(head_->size - sentOfHead_));
            if (n <= 0) {
                break;
            }
            sentOfHead_ += static_cast<int32_t>(n);
            if (sentOfHead_ < head_->size) {
                break;
            }
            Entry* done = head_;
            head_ = done->next;
            queuedBytes_ -= static_cast<int32_t>(sizeof(Entry)) + done->size;
            mem_free(done);
            sentOfHead_ = 0;
        }
        // Unread input would make the close a reset, which can cost the peer what was just sent.
        host_net_drain(handle_);
    }
    FreeQueue();
}

void PacketSockStream::FreeQueue()
{
    while (head_ != nullptr) {
        Entry* next = head_->next;
        mem_free(head_);
        head_ = next;
    }
    tail_ = nullptr;
    sentOfHead_ = 0;
    queuedBytes_ = 0;
}

// A partly sent head still counts as one message.
int PacketSockStream::QueuedMessages() const
{
    int count = 0;
    for (const Entry* e = head_; e != nullptr; e = e->next) {
        ++count;
    }
    return count;
}

// A pending connect also waits for writability, since OnWrite is where its completion is noticed.
bool PacketSockStream::WantsWrite()
{
    return head_ != nullptr || state_ == kSockConnecting;
}

// Queues a copy, so the caller keeps its message. When nothing was waiting, it tries to send at
// once, which can run OnConnect or OnError inside this call.
void PacketSockStream::Send(const NetPacket& message)
{
    const int32_t size = message.WireSize();
    if (overflowed_) {
        return;
    }
    // The limit counts the entry headers too, so a flood of tiny messages is bounded as well.
    const int32_t bytes = static_cast<int32_t>(sizeof(Entry)) + size;
    if (queuedBytes_ + bytes > kPacketSendQueueLimit) {
        // The peer does not take what is sent: it is dropped like a lost connection, and what
        // waited for it is given back now rather than at the reaping.
        debug_print("PacketSockStream::Send: %d bytes wait for a peer that does not read: dropped\n", queuedBytes_);
        // FreeQueue may discard a half-sent message. The flag blocks later sends, whose bytes the
        // peer would otherwise read as the rest of that message.
        overflowed_ = true;
        FreeQueue();
        Kill("send queue over its limit");
        return;
    }
    auto* entry = static_cast<Entry*>(mem_malloc(static_cast<uint32_t>(sizeof(Entry) + static_cast<size_t>(size))));
    if (entry == nullptr) {
        debug_print("PacketSockStream::Send: out of memory\n");
        return;
    }
    entry->next = nullptr;
    entry->prev = tail_;
    entry->size = size;
    std::memcpy(entry->data(), message.Data(), static_cast<size_t>(size));
    const int32_t announced = bytes_be16(entry->data());
    if (announced != message.BodyLength()) {
        // An unfinished message would break the framing of everything after it.
        debug_print("PacketSockStream::Send: message type %u was not finished\n", message.Type());
        // Writes the true body length high byte first: 300 becomes 1 and 44.
        entry->data()[0] = static_cast<uint8_t>(message.BodyLength() >> 8);
        entry->data()[1] = static_cast<uint8_t>(message.BodyLength());
    }
    lastSendTime_ = sockNow;
    queuedBytes_ += bytes;
    queuedPeak_ = queuedBytes_ > queuedPeak_ ? queuedBytes_ : queuedPeak_;
    const bool wasEmpty = head_ == nullptr;
    if (tail_ != nullptr) {
        tail_->next = entry;
    } else {
        head_ = entry;
    }
    tail_ = entry;
    // With older messages waiting, the new one must go behind them, and a later OnWrite gets to
    // it.
    if (wasEmpty) {
        OnWrite();
    }
}

// Sends from the head until the queue is empty or the socket takes no more, and switches write
// notification off or on to match. If 60 bytes of a 100-byte entry are taken, sentOfHead_ is 60
// and the next send offers the remaining 40.
void PacketSockStream::OnWrite()
{
    if (state_ == kSockConnecting) {
        // Only a connect that has really completed counts; otherwise its notification follows.
        const long status = handle_ != -1 ? host_net_connect_status(handle_) : kHostNetError;
        if (status == 0) {
            OnConnect();
        } else if (status == kHostNetError) {
            OnError("FD_CONNECT fail event");
        }
        return;
    }
    if (handle_ == -1) {
        return;
    }
    for (;;) {
        if (head_ == nullptr) {
            sockSelect(handle_, false);
            return;
        }
        const long n =
            host_net_send(handle_, head_->data() + sentOfHead_, static_cast<size_t>(head_->size - sentOfHead_));
        // Zero bytes taken is treated like a full socket, or the loop would spin.
        if (n == kHostNetWouldBlock || n == 0) {
            sockSelect(handle_, true);
            return;
        }
        if (n == kHostNetError) {
            debug_print("PacketSockStream::OnWrite: %s\n", host_net_error_text());
            OnError("Error on send");
            return;
        }
        sentOfHead_ += static_cast<int32_t>(n);
        if (sentOfHead_ >= head_->size) {
            Entry* done = head_;
            head_ = done->next;
            if (head_ != nullptr) {
                head_->prev = nullptr;
            } else {
                tail_ = nullptr;
            }
            queuedBytes_ -= static_cast<int32_t>(sizeof(Entry)) + done->size;
            mem_free(done);
            sentOfHead_ = 0;
        }
    }
}

void PacketSockStream::OnConnect()
{
    SockStream::OnConnect();
    wasConnected_ = true;
    // The timeouts count from the completed connection, not from the start of the attempt. The
    // callback comes last, so a Send from it finds this state already set.
    TouchTimes();
    if (connectCallback_ != nullptr) {
        connectCallback_(this);
    }
}

void PacketSockStream::Tick()
{
    CheckKeepalive();
}

void PacketSockStream::CheckKeepalive()
{
    // Streams that are not connected have nothing to keep alive and no times yet.
    if (state_ != kSockConnected) {
        return;
    }
    const uint32_t now = sockNow;
    if (packetIntervalPassed(lastReceiveTime_, receiveTimeout_, now)) {
        Kill("Receive Keepalive Timeout");
        return;
    }
    // Waiting bytes already stand for traffic, and a keepalive behind them would only lengthen the
    // queue.
    if (head_ != nullptr) {
        return;
    }
    if (packetIntervalPassed(lastSendTime_, keepaliveInterval_, now)) {
        NetPacket keepalive;
        keepalive.Begin(kNetMsgKeepalive).Finish();
        // Send stamps the time only when it queues the message; stamping here keeps attempts an
        // interval apart even if it returns early.
        lastSendTime_ = now;
        Send(keepalive);
    }
}

// The test CheckKeepalive applies before sending, without acting on it. It does not look at
// state_, so the times must have been set first.
bool PacketSockStream::KeepaliveDue() const
{
    return head_ == nullptr && packetIntervalPassed(lastSendTime_, keepaliveInterval_, sockNow);
}

bool PacketSockStream::ReceiveTimedOut() const
{
    return packetIntervalPassed(lastReceiveTime_, receiveTimeout_, sockNow);
}

void PacketSockStream::TouchTimes()
{
    lastSendTime_ = sockNow;
    lastReceiveTime_ = sockNow;
}

int PacketSockStream::ConnectBlocking(const NetAddress& address)
{
    const int result = SockStream::ConnectBlocking(address);
    TouchTimes();
    return result;
}

int PacketSockStream::ConnectNonBlocking(const NetAddress& address)
{
    const int result = SockStream::ConnectNonBlocking(address);
    TouchTimes();
    return result;
}

void PacketSockStream::OnData()
{
    ParseFrames();
}

// Delivers every complete message in the buffer, in order. The handler may kill the stream, which
// dead_ catches before the next frame, but must not delete it, because the loop still uses its
// members.
void PacketSockStream::ParseFrames()
{
    int32_t offset = 0;
    while (!dead_) {
        const uint8_t* frame = buffer_ + offset;
        int32_t size = 0;
        const PacketFrame found = packetFrameAt(frame, held_ - offset, &size);
        if (found == PacketFrame::kTooLong) {
            debug_print("PacketSockStream::ParseFrames: message of %d bytes is over the limit\n", bytes_be16(frame));
            Kill("message over the size limit");
        }
        if (found != PacketFrame::kComplete) {
            break;
        }
        // Any complete message, a keepalive included, proves the peer alive; a partial one does
        // not.
        lastReceiveTime_ = sockNow;
        // incoming_ is reused for each frame, so a handler must not hold on to it after returning.
        incoming_.LoadFromWire(frame, size - kNetHeaderSize);
        offset += size;
        if (incoming_.Type() == kNetMsgKeepalive) {
            continue;
        }
        if (inputHandler_ != nullptr) {
            // Reading past the end yields zeros and keeps the connection: a peer may send fewer
            // trailing fields than this machine reads.
            inputHandler_(this, peer_, playerId_, incoming_);
        }
    }
    if (offset > 0) {
        // The unfinished tail moves to the front once, after the loop. With 50 bytes held and two
        // messages of 20, the last 10 move and held_ becomes 10.
        std::memmove(buffer_, buffer_ + offset, static_cast<size_t>(held_ - offset));
        held_ -= offset;
    }
}

// --- PacketSockListenStream ---

PacketSockListenStream::PacketSockListenStream(SockManager* manager, int32_t family) : SockListenStream(manager, family)
{
}

void PacketSockListenStream::OnRead()
{
    // Every connection waiting is taken (a few dozen at most per notification): the queue of 8
    // waiting connections is soon full under a burst, and a player's connection behind it would
    // wait for its retry. The accept callback closes what is too many.
    for (int i = 0; i < kPacketAcceptsPerRead; ++i) {
        NetAddress peer;
        const int accepted = Accept(&peer);
        if (accepted == -1) {
            return;
        }
        auto* stream = new PacketSockStream(manager_, family_, accepted, peer);
        if (inputHandler_ != nullptr) {
            // Set before the accept callback runs, so that callback can still replace it.
            stream->SetInputHandler(inputHandler_);
        }
        if (acceptCallback_ != nullptr) {
            acceptCallback_(stream);
        }
    }
}

// --- PacketSockDGRAM ---

PacketSockDGRAM::PacketSockDGRAM(SockManager* manager, int32_t family) : SockDGRAM(manager, family) {}

void PacketSockDGRAM::OnDatagram(const NetAddress& from, const uint8_t* data, int32_t length)
{
    // The first test also keeps the length from being read out of a datagram shorter than the
    // header. A datagram with nothing after its header is dropped.
    if (length <= kNetHeaderSize || length != bytes_be16(data) + kNetHeaderSize) {
        debug_print("PacketSockDGRAM::OnDatagram: datagram of %d bytes is not one message\n", length);
        return;
    }
    if (!incoming_.LoadFromWire(data, length - kNetHeaderSize)) {
        return;
    }
    if (datagramHandler_ != nullptr) {
        datagramHandler_(this, from, incoming_);
    }
}

// The message must be finished: unlike the stream's Send, nothing here corrects its length field.
void PacketSockDGRAM::SendTo(const NetAddress& address, const NetPacket& message)
{
    SockDGRAM::SendTo(address, message.Data(), message.WireSize());
}

// --- PacketSockGroupStream ---

int PacketSockGroupStream::SendToAll(const NetPacket& message)
{
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        Member(i)->Send(message);
    }
    return count;
}

// Lets a message be passed on without echoing it to the player it came from. Every member carrying
// that id is skipped.
void PacketSockGroupStream::SendToAllExcept(int32_t playerId, const NetPacket& message)
{
    for (int i = 0; i < Count(); ++i) {
        if (Member(i)->PlayerId() != playerId) {
            Member(i)->Send(message);
        }
    }
}

// Gives the first match in member order, or null when no member has the id.
PacketSockStream* PacketSockGroupStream::FindByPlayerId(int32_t id) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Member(i)->PlayerId() == id) {
            return Member(i);
        }
    }
    return nullptr;
}
