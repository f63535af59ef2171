// Built on its own, not batched with the other test files: its file-local names repeat theirs.
#include "game/qvnet/packetsock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host_net.h"
#include "host/host_time.h"
#include "net_fixture.h"

namespace {

using nettest::advertPort;
using nettest::machine;
using nettest::NetTest;
using nettest::pumpUntil;
using nettest::streamPort;

// One message as a handler saw it. Client and server streams share the same handler, so `stream`
// tells which end received it.
struct Received {
    PacketSockStream* stream;
    int32_t playerId;
    uint8_t type;
    std::vector<uint8_t> body;
    // What the handler read: one string from type 40, two shorts from type 41.
    std::string text = "unread";
    // Starts at -1 so that a 0 delivered by a read can be told from a field that was not touched.
    int16_t shorts[2] = {-1, -1};
};

std::vector<Received> g_received;
// In the order of acceptance; tests pair the entries with their clients by index. The pointers are
// not owned.
std::vector<PacketSockStream*> g_accepted;
int g_connects = 0;
uint32_t g_clock = 0;

void recordMessage(PacketSockStream* stream, const NetAddress& /*peer*/, int32_t playerId, NetPacket& message)
{
    // The body is copied out of the packet, skipping the 4 header bytes, before the reads below
    // move through the message.
    Received r{stream, playerId, message.Type(),
               std::vector<uint8_t>(message.Data() + 4, message.Data() + message.WireSize())};
    if (r.type == 40) {
        // Filled beforehand, so an empty result proves that ReadString wrote to the buffer.
        char text[256] = "junk";
        message.ReadString(text);
        r.text = text;
    } else if (r.type == 41) {
        message.ReadShort(r.shorts[0]).ReadShort(r.shorts[1]);
    }
    g_received.push_back(r);
}

void recordAccept(PacketSockStream* stream)
{
    g_accepted.push_back(stream);
}

void countConnect(PacketSockStream* /*stream*/)
{
    ++g_connects;
}

NetAddress at(uint32_t ip, uint16_t port)
{
    NetAddress a;
    a.SetIPv4(ip, port);
    return a;
}

// Builds a finished message with a 4-byte body, high byte first: 0xA1B2C3D4 goes out as A1 B2 C3
// D4.
NetPacket message(uint8_t type, uint32_t value)
{
    NetPacket p;
    p.Begin(type).WriteInt(value).Finish();
    return p;
}

class PacketSockTest : public NetTest {
protected:
    // Machines are told apart by the local address in force when a socket is made. The listener is
    // created while it is machine 2's; the address then goes back to machine 1, so sockets made by
    // the tests act as the client side.
    void SetUp() override
    {
        NetTest::SetUp();
        g_received.clear();
        g_accepted.clear();
        g_connects = 0;
        sockSetLocalAddress(machine(2));
        listener = new PacketSockListenStream(&manager, kSockFamilyTCP);
        ASSERT_EQ(listener->Listen(at(machine(2), streamPort())), kSockOk);
        listener->SetInputHandler(recordMessage);
        listener->SetAcceptCallback(recordAccept);
        sockSetLocalAddress(machine(1));
    }

    // A message stream from machine 1 to machine 2 and the stream machine 2 accepted for it.
    void connectPair()
    {
        client = new PacketSockStream(&manager, kSockFamilyTCP);
        client->SetInputHandler(recordMessage);
        client->SetConnectCallback(countConnect);
        // The blocking connect completes the client's side only. The accept is seen while polling,
        // so the helper pumps before it takes the server stream.
        ASSERT_EQ(client->ConnectBlocking(at(machine(2), streamPort())), kSockOk);
        ASSERT_TRUE(pumpUntil([] { return !g_accepted.empty(); }));
        // Index 0 is right only if the list was empty before. A test that connects again has to
        // clear g_accepted first.
        server = g_accepted[0];
    }

    // A plain socket connected to the listener, for writing raw bytes.
    int rawConnection()
    {
        // Bound to machine 1 with port 0, which lets the system pick a free port. The caller
        // closes the handle.
        const int handle = host_net_socket(kHostFamilyIPv4, kHostSockStream);
        EXPECT_EQ(host_net_bind(handle, machine(1), 0), 0);
        EXPECT_EQ(host_net_connect_wait(handle, machine(2), streamPort(), 2000), 0);
        EXPECT_TRUE(pumpUntil([] { return !g_accepted.empty(); }));
        return handle;
    }

    // Sets the time the socket code sees and runs one update at that moment, so keepalives and
    // time-outs are decided against exactly `now`. The tick source reads g_clock on each call, and
    // time stands still between calls.
    void useClock(uint32_t now)
    {
        g_clock = now;
        host_set_tick_source([] { return g_clock; });
        sockUpdate(&manager);
    }

    // Compares addresses and does not follow `sock`, so it can be asked about a stream that
    // sockUpdate has already removed.
    bool inList(const Sock* sock) const
    {
        for (const Sock* s = manager.sockets; s != nullptr; s = s->Next()) {
            if (s == sock) {
                return true;
            }
        }
        return false;
    }

    PacketSockListenStream* listener = nullptr;
    PacketSockStream* client = nullptr;
    PacketSockStream* server = nullptr;
};

TEST(PacketInterval, WrapsAroundTheClock)
{
    struct Case {
        uint32_t start, span, now;
        bool passed;
    };
    // The bound itself does not count as passed: 1000 + 5000 gives false at 6000 and true at 6001.
    // Across the wrap, 0xFFFFF000 + 5000 is 0x388, so 0x389 is the first passed tick. A `now` just
    // before `start` reads as almost a full turn of the clock, hence passed. The last row has a
    // span that would be negative if it were taken as signed.
    const Case cases[] = {
        {1000, 5000, 6000, false},
        {1000, 5000, 6001, true},
        {1000, 5000, 999, true},
        {0xFFFFF000u, 5000, 0xFFFFFFFFu, false},
        {0xFFFFF000u, 5000, 0x388, false},
        {0xFFFFF000u, 5000, 0x389, true},
        {0xFFFFF000u, 5000, 0xFFFFEFFFu, true},
        {0x10, 0x80000000u, 0x7FFFFFFFu, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(packetIntervalPassed(c.start, c.span, c.now), c.passed) << c.start << " " << c.span << " " << c.now;
    }
}

TEST_F(PacketSockTest, MessagesFlowBothWaysWithThePlayerId)
{
    connectPair();
    EXPECT_EQ(g_connects, 1);
    // The id reported to the handler is that of the receiving stream, so it is set before anything
    // is sent.
    server->SetPlayerId(3);
    client->Send(message(13, 0xA1B2C3D4));
    client->Send(message(20, 7));
    ASSERT_TRUE(pumpUntil([] { return g_received.size() == 2; }));
    EXPECT_EQ(g_received[0].stream, server);
    EXPECT_EQ(g_received[0].playerId, 3);
    EXPECT_EQ(g_received[0].type, 13);
    EXPECT_EQ(g_received[0].body, (std::vector<uint8_t>{0xA1, 0xB2, 0xC3, 0xD4}));
    EXPECT_EQ(g_received[1].type, 20);

    server->Send(message(4, 1));
    ASSERT_TRUE(pumpUntil([] { return g_received.size() == 3; }));
    EXPECT_EQ(g_received[2].stream, client);
    // The client stream was not given a player id, and -1 is what it reports.
    EXPECT_EQ(g_received[2].playerId, -1);
    EXPECT_TRUE(server->PeerAddress().ipAddress == machine(1));
}

TEST_F(PacketSockTest, FramesSplitAndMergedAcrossReads)
{
    const int raw = rawConnection();
    NetPacket a = message(13, 1);
    NetPacket b = message(14, 2);
    std::vector<uint8_t> both(a.Data(), a.Data() + a.WireSize());
    both.insert(both.end(), b.Data(), b.Data() + b.WireSize());
    // Two messages in one write: the receiver has to find the boundary from the first header's
    // length.
    ASSERT_EQ(host_net_send(raw, both.data(), both.size()), static_cast<long>(both.size()));
    ASSERT_TRUE(pumpUntil([] { return g_received.size() == 2; }));
    EXPECT_EQ(g_received[0].type, 13);
    EXPECT_EQ(g_received[1].type, 14);

    NetPacket c;
    c.Begin(15).WriteString("split in three").Finish();
    const uint8_t* bytes = c.Data();
    // Offset and length of each piece. The first ends inside the 4-byte header, the second ends
    // after 5 body bytes, and the third holds the remaining 11 of the 20.
    const long pieces[][2] = {{0, 3}, {3, 6}, {9, c.WireSize() - 9}};
    for (const auto& piece : pieces) {
        EXPECT_EQ(g_received.size(), 2u);
        ASSERT_EQ(host_net_send(raw, bytes + piece[0], static_cast<size_t>(piece[1])), piece[1]);
        // Waits until the receiver holds this piece before sending the next, or the pieces could
        // merge into one read. The last piece completes the message and empties the buffer, so for
        // it the message count ends the wait.
        pumpUntil([&] { return g_accepted[0]->BytesHeld() >= piece[0] + piece[1] || g_received.size() == 3; });
    }
    ASSERT_TRUE(pumpUntil([] { return g_received.size() == 3; }));
    EXPECT_EQ(g_received[2].type, 15);
    // One length byte, 14 characters and a closing zero.
    EXPECT_EQ(g_received[2].body.size(), 16u);
    // Further polling must not hand the same message out again.
    for (int i = 0; i < 20; ++i) {
        sockPoll();
    }
    EXPECT_EQ(g_received.size(), 3u);
    EXPECT_FALSE(g_accepted[0]->IsDead());
    host_net_close(raw);
}

TEST_F(PacketSockTest, OversizedHeaderKillsTheStream)
{
    const int raw = rawConnection();
    // 16381 body bytes announced: more than any message can hold.
    const uint8_t header[] = {0x3F, 0xFD, 0, 13};
    // The first two bytes are the length, high byte first: 0x3FFD is 16381. The header alone is
    // sent, so the stream has to die on the announced length without waiting for a body.
    ASSERT_EQ(host_net_send(raw, header, 4), 4);
    ASSERT_TRUE(pumpUntil([] { return g_accepted[0]->IsDead(); }));
    EXPECT_TRUE(g_received.empty());
    sockUpdate(&manager);
    host_net_close(raw);

    // 16380 is the largest body and passes.
    g_accepted.clear();
    // The list was cleared, so this waits for the new accept and index 0 below means the new
    // stream.
    const int second = rawConnection();
    NetPacket largest;
    largest.Begin(17);
    for (int i = 0; i < kNetBodyMax; ++i) {
        largest.WriteByte(static_cast<uint8_t>(i));
    }
    largest.Finish();
    // Filling the body to its last byte is not an overflow; that would take one byte more.
    ASSERT_FALSE(largest.Overflowed());
    ASSERT_EQ(host_net_send(second, largest.Data(), kNetPacketMax), kNetPacketMax);
    ASSERT_TRUE(pumpUntil([] { return g_received.size() == 1; }));
    EXPECT_EQ(g_received[0].body.size(), static_cast<size_t>(kNetBodyMax));
    EXPECT_FALSE(g_accepted[0]->IsDead());
    host_net_close(second);
}

TEST_F(PacketSockTest, HandlersReadingPastTheEndGetZerosAndKeepTheStream)
{
    const int raw = rawConnection();
    // Type 40 holds a string whose terminator is not zero; type 41 holds one short but is read as
    // two. A message after them shows the connection still stands.
    const uint8_t bytes[] = {0, 5, 0, 40, 3, 'a', 'b', 'c', 0x58, 0, 2, 0, 41, 0, 7, 0, 4, 0, 13, 1, 2, 3, 4};
    // The three messages travel in one write: 9 bytes with a 5-byte body, 6 bytes with a 2-byte
    // body, and 8 bytes with a 4-byte body. The lengths are right; it is the reads inside the
    // handler that go wrong.
    ASSERT_EQ(host_net_send(raw, bytes, sizeof bytes), static_cast<long>(sizeof bytes));
    ASSERT_TRUE(pumpUntil([] { return g_received.size() == 3; }));
    EXPECT_EQ(g_received[0].type, 40);
    // The bad terminator turns the whole string into an empty one that replaces "junk"; the
    // characters before it are not delivered.
    EXPECT_EQ(g_received[0].text, "");
    EXPECT_EQ(g_received[1].type, 41);
    EXPECT_EQ(g_received[1].shorts[0], 7);
    // The second short lies past the end of the body and is read as 0, replacing the initial -1.
    EXPECT_EQ(g_received[1].shorts[1], 0);
    EXPECT_EQ(g_received[2].type, 13);
    // An update takes dead streams off the list, so being listed after it shows the stream was not
    // marked dead.
    sockUpdate(&manager);
    EXPECT_FALSE(g_accepted[0]->IsDead());
    EXPECT_TRUE(inList(g_accepted[0]));
    host_net_close(raw);
}

TEST_F(PacketSockTest, KeepaliveAfterMoreThanFiveSecondsOfSilence)
{
    // The second start lies 4096 ticks before the clock wraps, so each interval in that round
    // crosses zero.
    for (const uint32_t start : {1000u, 0xFFFFF000u}) {
        g_accepted.clear();
        g_received.clear();
        // The clock is set before connecting, so both ends stamp their first send and receive
        // times with `start`.
        useClock(start);
        connectPair();
        EXPECT_EQ(client->LastSendTime(), start);
        EXPECT_EQ(server->LastReceiveTime(), start);

        // Exactly 5000 ms of silence is not enough; the keepalive goes out at 5001.
        useClock(start + 5000);
        EXPECT_EQ(client->LastSendTime(), start);
        useClock(start + 5001);
        EXPECT_EQ(client->LastSendTime(), start + 5001);
        EXPECT_EQ(server->LastSendTime(), start + 5001);
        ASSERT_TRUE(pumpUntil([this, start] { return server->LastReceiveTime() != start; }));
        EXPECT_EQ(server->LastReceiveTime(), start + 5001);
        // The keepalive moves the receive time but is not passed on to the message handler.
        EXPECT_TRUE(g_received.empty());

        // A receive time-out, when one is set, kills the silent stream.
        server->SetReceiveTimeout(8000);
        // Without this the client would be due for another keepalive at the next update, having
        // been silent for 8001 ms.
        client->SetKeepaliveInterval(60000);
        // 8001 ms after the server last received something, one more than its limit of 8000. The
        // client has no time-out set and stays.
        useClock(start + 5001 + 8001);
        EXPECT_FALSE(inList(server));
        EXPECT_TRUE(inList(client));
        // Clears this round's client away before the next one replaces the pointer.
        client->Kill("done");
        sockUpdate(&manager);
    }
}

TEST_F(PacketSockTest, BackedUpQueueResumesInOrderAndHoldsOffKeepalives)
{
    useClock(5000);
    connectPair();
    NetPacket big;
    int sent = 0;
    // Nothing is polled here, so the receiver does not read and the system's buffers fill until
    // messages stay in the stream's own queue. The limit of 2000 ends the loop if that never
    // happens.
    while (client->QueuedMessages() < 3 && sent < 2000) {
        big.Begin(17).WriteInt(static_cast<uint32_t>(sent));
        for (int i = 0; i < 16000; ++i) {
            big.WriteByte(static_cast<uint8_t>(i));
        }
        big.Finish();
        client->Send(big);
        ++sent;
    }
    ASSERT_GE(client->QueuedMessages(), 3);
    const int queued = client->QueuedMessages();
    // Fifteen seconds on, well past the keepalive interval. Queued messages already stand for
    // traffic, so no keepalive may be added behind them.
    useClock(20000);
    EXPECT_EQ(client->QueuedMessages(), queued);
    EXPECT_FALSE(client->KeepaliveDue());

    ASSERT_TRUE(pumpUntil([sent] { return static_cast<int>(g_received.size()) == sent; }));
    for (int i = 0; i < sent; ++i) {
        const std::vector<uint8_t>& body = g_received[static_cast<size_t>(i)].body;
        ASSERT_EQ(body.size(), 16004u);
        // Byte 3 is the low byte of the message number, so order is checked modulo 256: message
        // 300 carries 44.
        EXPECT_EQ(body[3], static_cast<uint8_t>(i));
    }
    EXPECT_EQ(client->QueuedMessages(), 0);
}

TEST_F(PacketSockTest, KilledStreamStillDeliversItsLastMessage)
{
    connectPair();
    NetPacket leave;
    leave.Begin(7).Finish();
    client->Send(leave);
    // Killed right after the send. The stream leaves the list at the next update, yet the message
    // must still reach the other side.
    client->Kill("leaving");
    sockUpdate(&manager);
    EXPECT_FALSE(inList(client));
    // The server dies when it sees the connection close, and by then the last message has to have
    // been handed out.
    ASSERT_TRUE(pumpUntil([this] { return server->IsDead(); }));
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].type, 7);
}

TEST_F(PacketSockTest, KilledStreamWithABackedUpQueueStillSendsItAll)
{
    connectPair();
    NetPacket big;
    int sent = 0;
    while (client->QueuedMessages() < 2 && sent < 2000) {
        big.Begin(17).WriteInt(static_cast<uint32_t>(sent));
        for (int i = 0; i < 16000; ++i) {
            big.WriteByte(0);
        }
        big.Finish();
        client->Send(big);
        ++sent;
    }
    ASSERT_GE(client->QueuedMessages(), 2);
    NetPacket leave;
    leave.Begin(7).Finish();
    // Joins the end of a queue that is already backed up, so it can arrive only after all the big
    // messages.
    client->Send(leave);
    client->Kill("leaving");
    // The killed stream has to keep sending while the test polls; the extra one is the leave
    // message.
    ASSERT_TRUE(pumpUntil([sent] { return static_cast<int>(g_received.size()) == sent + 1; }));
    EXPECT_EQ(g_received.back().type, 7);
    sockUpdate(&manager);
    EXPECT_FALSE(inList(client));
}

TEST_F(PacketSockTest, SendWhileConnectingWaitsForTheConnect)
{
    client = new PacketSockStream(&manager, kSockFamilyTCP);
    client->SetConnectCallback(countConnect);
    ASSERT_EQ(client->ConnectNonBlocking(at(machine(2), streamPort())), kSockOk);
    // The connect has been started but not waited for, so the stream has to hold this message
    // until the connection stands.
    client->Send(message(10, 5));
    ASSERT_TRUE(pumpUntil([] { return g_received.size() == 1; }));
    EXPECT_EQ(g_received[0].type, 10);
    EXPECT_EQ(g_connects, 1);
    // More polling after the connection stands must not report the connect a second time.
    for (int i = 0; i < 10; ++i) {
        sockPoll();
    }
    EXPECT_EQ(g_connects, 1);
}

TEST_F(PacketSockTest, OverflowedMessagesGoWithoutTheFieldsThatDidNotFitAndUnfinishedOnesAreFramed)
{
    connectPair();
    // Room for 7 more bytes: of the 64-bit field only the high half fits; the byte after it too.
    NetPacket full;
    full.Begin(13);
    // Leaves exactly 7 free bytes in the body.
    for (int i = 0; i < kNetBodyMax - 7; ++i) {
        full.WriteByte(0);
    }
    // The high half takes 4 of the 7 bytes. The low half needs 4 and finds 3, so it is left out,
    // and the single byte after it still goes in. That leaves 2 bytes unused.
    full.WriteInt64((uint64_t{0xA1B2C3D4} << 32) | 5).WriteByte(0x77).Finish();
    client->Send(full);

    NetPacket unfinished;
    // No Finish here, so Send has to complete the header. The message sent after it would not be
    // read correctly if this length were wrong.
    unfinished.Begin(14).WriteInt(9);
    client->Send(unfinished);
    client->Send(message(15, 3));
    ASSERT_TRUE(pumpUntil([] { return g_received.size() == 3; }));
    EXPECT_EQ(g_received[0].type, 13);
    const std::vector<uint8_t>& body = g_received[0].body;
    ASSERT_EQ(body.size(), static_cast<size_t>(kNetBodyMax - 2));
    EXPECT_EQ(std::vector<uint8_t>(body.end() - 5, body.end()), (std::vector<uint8_t>{0xA1, 0xB2, 0xC3, 0xD4, 0x77}));
    EXPECT_EQ(g_received[1].type, 14);
    EXPECT_EQ(g_received[1].body.size(), 4u);
    EXPECT_EQ(g_received[2].type, 15);
}

TEST_F(PacketSockTest, GroupsSendToMembersByPlayerId)
{
    connectPair();
    PacketSockStream* second = new PacketSockStream(&manager, kSockFamilyTCP);
    second->SetInputHandler(recordMessage);
    ASSERT_EQ(second->ConnectBlocking(at(machine(2), streamPort())), kSockOk);
    // The first client was accepted before this one connected, so index 1 is the far end of
    // `second`.
    ASSERT_TRUE(pumpUntil([] { return g_accepted.size() == 2; }));
    g_accepted[0]->SetPlayerId(1);
    g_accepted[1]->SetPlayerId(2);

    PacketSockGroupStream group(&manager);
    group.Add(g_accepted[0]);
    group.Add(g_accepted[1]);
    EXPECT_EQ(group.FindByPlayerId(2), g_accepted[1]);
    EXPECT_EQ(group.FindByPlayerId(5), nullptr);
    // Returns the number of members the message went to.
    EXPECT_EQ(group.SendToAll(message(13, 1)), 2);
    group.SendToAllExcept(1, message(14, 2));
    ASSERT_TRUE(pumpUntil([] { return g_received.size() == 3; }));
    int toSecond = 0;
    // Received streams are the client ends. `second` gets the message to all and the one that
    // leaves out player 1; the first client gets just the former.
    for (const Received& r : g_received) {
        toSecond += r.stream == second ? 1 : 0;
    }
    EXPECT_EQ(toSecond, 2);
}

// The two lists grow together, so the same index in both means the same datagram.
struct DatagramLog {
    std::vector<uint8_t> types;
    std::vector<NetAddress> senders;
};
DatagramLog g_datagrams;

TEST_F(PacketSockTest, DatagramsMustHoldExactlyOneMessage)
{
    g_datagrams = {};
    // Receiver and sender open the same port, which works because each is bound to a different
    // machine's address.
    sockSetLocalAddress(machine(2));
    auto* receiver = new PacketSockDGRAM(&manager, kSockFamilyTCP);
    ASSERT_EQ(receiver->Open(advertPort()), kSockOk);
    receiver->SetDatagramHandler([](PacketSockDGRAM*, const NetAddress& from, NetPacket& m) {
        g_datagrams.types.push_back(m.Type());
        g_datagrams.senders.push_back(from);
    });
    sockSetLocalAddress(machine(1));
    auto* sender = new PacketSockDGRAM(&manager, kSockFamilyTCP);
    ASSERT_EQ(sender->Open(advertPort()), kSockOk);

    const std::vector<std::vector<uint8_t>> ignored = {
        {0, 0, 0},           // shorter than a header
        {0, 0, 0, 2},        // a header alone
        {0, 2, 0, 2, 1},     // length field says more
        {0, 0, 0, 2, 1, 2},  // length field says less
    };
    for (const auto& d : ignored) {
        // Sent as raw bytes, since a NetPacket could not carry these mismatched lengths.
        sender->SendTo(at(machine(2), advertPort()), d.data(), static_cast<int32_t>(d.size()));
    }
    NetPacket advert;
    advert.Begin(2).WriteString("game").WriteBool(false).WriteBool(true).Finish();
    sender->SendTo(at(machine(2), advertPort()), advert);
    ASSERT_TRUE(pumpUntil([] { return g_datagrams.types.size() == 1; }));
    EXPECT_EQ(g_datagrams.types[0], 2);
    // The sender's address includes the port it opened, so a reply could go straight back to it.
    EXPECT_TRUE(g_datagrams.senders[0].Equals(at(machine(1), advertPort())));

    NetAddress port;
    // Carries the port alone; the IP is left at 0 for Broadcast.
    port.SetIPv4(0, advertPort());
    sender->Broadcast(port, advert.Data(), advert.WireSize());
    ASSERT_TRUE(pumpUntil([] { return g_datagrams.types.size() == 2; }));
}

}  // namespace
