// Built on its own, not batched with the other test files: its file-local names repeat theirs.
#include "game/qvnet/sockstream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/host_net.h"
#include "net_fixture.h"

namespace {

using nettest::advertPort;
using nettest::machine;
using nettest::NetTest;
using nettest::pumpUntil;
using nettest::streamPort;

// Keeps what it receives until the test consumes it.
class KeepingStream : public SockStream {
public:
    explicit KeepingStream(SockManager* m) : SockStream(m, kSockFamilyTCP) {}
    // Counts the call and leaves the bytes where they are, so the buffer can fill up.
    void OnData() override { ++dataCalls; }
    // Drops the held bytes in one go, which gives the next read the whole buffer again.
    void Consume() { held_ = 0; }
    const uint8_t* Bytes() const { return buffer_; }
    int dataCalls = 0;
};

// Stores senders and datagrams in step, so the same index in both vectors belongs to one arrival.
class RecordingDGRAM : public SockDGRAM {
public:
    explicit RecordingDGRAM(SockManager* m) : SockDGRAM(m, kSockFamilyTCP) {}
    void OnDatagram(const NetAddress& from, const uint8_t* data, int32_t length) override
    {
        senders.push_back(from);
        // The bytes are copied, so a test can compare them long after the call has returned.
        datagrams.emplace_back(data, data + length);
    }
    std::vector<NetAddress> senders;
    std::vector<std::vector<uint8_t>> datagrams;
};

// The address is a number with the first part in the top byte, so 0x7F000001 stands for 127.0.0.1.
NetAddress at(uint32_t ip, uint16_t port)
{
    NetAddress a;
    a.SetIPv4(ip, port);
    return a;
}

// The stream the listener made for the latest connection (new sockets link at the head).
SockStream* acceptedStream(SockManager& manager, Sock* except)
{
    // Both ends of a connection are on the same manager's list, so the caller passes its own
    // client as the one to skip; it is a connected stream too.
    for (Sock* s = manager.sockets; s != nullptr; s = s->Next()) {
        auto* stream = dynamic_cast<SockStream*>(s);
        if (stream != nullptr && s != except && stream->State() == kSockConnected) {
            return stream;
        }
    }
    // Null means that nothing has been accepted yet, which lets callers use this as the condition
    // of pumpUntil.
    return nullptr;
}

class SockStreamTest : public NetTest {
protected:
    // A listener on machine 2 at the stream port; later sockets bind to machine 1.
    SockListenStream* listenOnMachine2()
    {
        // The local address is a global setting that new sockets take up, so it must be changed
        // before the listener is opened and set back afterwards.
        sockSetLocalAddress(machine(2));
        auto* listener = new SockListenStream(&manager, kSockFamilyTCP);
        EXPECT_EQ(listener->Listen(at(machine(2), streamPort())), kSockOk);
        EXPECT_EQ(listener->State(), kSockListening);
        sockSetLocalAddress(machine(1));
        return listener;
    }
};

// The client is connected as soon as the call returns, but the server side exists only after the
// listener has been polled.
TEST_F(SockStreamTest, BlockingConnectIsAcceptedWithTheCallersAddress)
{
    listenOnMachine2();
    auto* client = new KeepingStream(&manager);
    ASSERT_EQ(client->ConnectBlocking(at(machine(2), streamPort())), kSockOk);
    EXPECT_EQ(client->State(), kSockConnected);
    EXPECT_FALSE(client->IsNotConnected());
    EXPECT_TRUE(client->PeerAddress().Equals(at(machine(2), streamPort())));

    SockStream* server = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (server = acceptedStream(manager, client)) != nullptr; }));
    EXPECT_EQ(server->PeerAddress().ipAddress, machine(1));

    // Bytes sent by the accepted side arrive at the client.
    const char hello[] = "hello";
    // Sends straight through the host layer on the accepted handle, so the test depends on the
    // client's receiving side alone.
    ASSERT_EQ(host_net_send(server->Handle(), hello, 5), 5);
    ASSERT_TRUE(pumpUntil([&] { return client->BytesHeld() == 5; }));
    EXPECT_EQ(std::memcmp(client->Bytes(), hello, 5), 0);

    // The peer closing is a close here, not an endless stream of empty reads.
    server->Kill("test");
    // The update pass deals with the killed socket first; the client then has to notice the close
    // through its own polling.
    sockUpdate(&manager);
    ASSERT_TRUE(pumpUntil([&] { return client->IsDead(); }));
}

TEST_F(SockStreamTest, NonBlockingConnectCompletesThroughTheNotification)
{
    listenOnMachine2();
    auto* client = new KeepingStream(&manager);
    ASSERT_EQ(client->ConnectNonBlocking(at(machine(2), streamPort())), kSockOk);
    EXPECT_EQ(client->State(), kSockConnecting);
    // A connect in progress is reported by the socket becoming writable, so the stream has to ask
    // for write events until then.
    EXPECT_TRUE(client->WantsWrite());
    ASSERT_TRUE(pumpUntil([&] { return client->State() == kSockConnected; }));
    // A connected socket is writable nearly all the time, so asking on would wake the poll without
    // need.
    EXPECT_FALSE(client->WantsWrite());
}

// No listener is opened in this test, so connecting to machine 2 is refused.
TEST_F(SockStreamTest, ConnectFailuresGiveTheirCodesAndLeaveNoHandle)
{
    KeepingStream blocking(&manager);
    EXPECT_EQ(blocking.ConnectBlocking(at(machine(2), streamPort())), kSockErrConnect);
    EXPECT_EQ(blocking.Handle(), -1);
    EXPECT_EQ(blocking.State(), kSockClosed);

    KeepingStream empty(&manager);
    // Port 0 is turned down with a code of its own, different from that of a refused connection.
    EXPECT_EQ(empty.ConnectBlocking(at(machine(2), 0)), kSockErrEmptyAddress);
    EXPECT_EQ(empty.Connect("", streamPort(), true), kSockErrHostName);
    EXPECT_EQ(empty.Handle(), -1);

    auto* later = new KeepingStream(&manager);
    const int result = later->ConnectNonBlocking(at(machine(2), streamPort()));
    // The refusal may be known at once or come later through polling, depending on the system.
    // Both are accepted, as long as the stream never counts as connected.
    if (result == kSockOk) {
        ASSERT_TRUE(pumpUntil([&] { return later->IsDead(); }));
    } else {
        EXPECT_EQ(result, kSockErrConnect);
    }
    EXPECT_NE(later->State(), kSockConnected);
}

TEST_F(SockStreamTest, ConnectsByDottedTextAndByHostName)
{
    listenOnMachine2();
    char text[32];
    const uint32_t m2 = machine(2);
    // Takes the address apart from the top byte down, which gives the usual dotted order.
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", m2 >> 24, (m2 >> 16) & 255, (m2 >> 8) & 255, m2 & 255);
    auto* dotted = new KeepingStream(&manager);
    EXPECT_EQ(dotted->Connect(text, streamPort(), true), kSockOk);
    EXPECT_EQ(dotted->PeerAddress().ipAddress, m2);

    // "localhost" is 127.0.0.1: listen there on a port of this process's own.
    const uint16_t port = nettest::privatePort();
    // The listener and the client both take this local address, so it is set before either is
    // made.
    sockSetLocalAddress(0x7F000001);
    auto* local = new SockListenStream(&manager, kSockFamilyTCP);
    ASSERT_EQ(local->Listen(at(0x7F000001, port)), kSockOk);
    auto* named = new KeepingStream(&manager);
    // The last argument is false, so kSockOk means only that the attempt has started, and the test
    // pumps until it is finished.
    EXPECT_EQ(named->Connect("localhost", port, false), kSockOk);
    ASSERT_TRUE(pumpUntil([&] { return named->State() == kSockConnected; }));
    EXPECT_EQ(named->PeerAddress().ipAddress, 0x7F000001u);
}

// To the system port 0 means any free port, on which no client would find the listener, so Listen
// refuses it before making a handle.
TEST_F(SockStreamTest, ListenOnPortZeroMakesNoSocket)
{
    SockListenStream listener(&manager, kSockFamilyTCP);
    EXPECT_EQ(listener.Listen(at(machine(1), 0)), kSockErrEmptyAddress);
    EXPECT_EQ(listener.Handle(), -1);

    // The address and port are good this time, so the failure comes from the socket family.
    SockListenStream ipx(&manager, kSockFamilyIPX);
    EXPECT_EQ(ipx.Listen(at(machine(1), streamPort())), kSockErrNoSocket);
}

TEST_F(SockStreamTest, FullReceiveBufferWaitsUntilItIsConsumed)
{
    listenOnMachine2();
    auto* client = new KeepingStream(&manager);
    ASSERT_EQ(client->ConnectBlocking(at(machine(2), streamPort())), kSockOk);
    SockStream* server = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (server = acceptedStream(manager, client)) != nullptr; }));

    // The data is 3000 bytes more than the stream can hold, so the rest has to wait in the
    // system's own buffers.
    std::vector<uint8_t> data(kSockStreamBufferSize + 3000);
    for (size_t i = 0; i < data.size(); ++i) {
        // The values repeat only after 256 bytes, so lost or shifted data shows up in the
        // comparison.
        data[i] = static_cast<uint8_t>(i * 7);
    }
    ASSERT_EQ(host_net_send(server->Handle(), data.data(), data.size()), static_cast<long>(data.size()));
    ASSERT_TRUE(pumpUntil([&] { return client->BytesHeld() == kSockStreamBufferSize; }));
    // These polls run with a full buffer and data still waiting. A read with no room left would
    // return 0, which looks just like the peer closing, so the stream must not read at all.
    for (int i = 0; i < 20; ++i) {
        sockPoll();
    }
    EXPECT_EQ(client->BytesHeld(), kSockStreamBufferSize);
    EXPECT_FALSE(client->IsDead());
    EXPECT_EQ(std::memcmp(client->Bytes(), data.data(), kSockStreamBufferSize), 0);

    client->Consume();
    ASSERT_TRUE(pumpUntil([&] { return client->BytesHeld() == 3000; }));
    // The second part starts exactly where the first one ended, so nothing was lost or read twice
    // while the buffer was full.
    EXPECT_EQ(std::memcmp(client->Bytes(), data.data() + kSockStreamBufferSize, 3000), 0);
}

TEST_F(SockStreamTest, DatagramsArriveWholeWithTheirSender)
{
    auto* one = new RecordingDGRAM(&manager);
    ASSERT_EQ(one->Open(advertPort()), kSockOk);
    EXPECT_EQ(one->LocalAddress().ipPort, advertPort());
    EXPECT_EQ(one->LocalAddress().kind, kNetAddressIPv4);
    // The second socket uses the same port, which works because it is bound to the address of
    // another machine.
    sockSetLocalAddress(machine(2));
    auto* two = new RecordingDGRAM(&manager);
    ASSERT_EQ(two->Open(advertPort()), kSockOk);
    sockSetLocalAddress(machine(1));

    const uint8_t payload[] = {0, 3, 0, 2, 'a', 'b', 'c'};
    one->SendTo(at(machine(2), advertPort()), payload, sizeof payload);
    ASSERT_TRUE(pumpUntil([&] { return two->datagrams.size() == 1; }));
    EXPECT_EQ(two->datagrams[0], std::vector<uint8_t>(payload, payload + sizeof payload));
    EXPECT_TRUE(two->senders[0].Equals(at(machine(1), advertPort())));

    // Too big for the receive buffer: dropped, and what follows still arrives.
    std::vector<uint8_t> big(kSockDatagramBufferSize + 1, 1);
    one->SendTo(at(machine(2), advertPort()), big.data(), static_cast<int32_t>(big.size()));
    // Sent with 4 bytes instead of 7, so it cannot be mistaken for the first datagram.
    one->SendTo(at(machine(2), advertPort()), payload, 4);
    // Three datagrams were sent to this socket but two are recorded, as the oversized one never
    // reaches OnDatagram.
    ASSERT_TRUE(pumpUntil([&] { return two->datagrams.size() == 2; }));
    EXPECT_EQ(two->datagrams[1].size(), 4u);

    // A broadcast reaches every machine of the loopback network, the sender included.
    NetAddress advertising;
    // The address part is 0 because a broadcast needs only the port from here.
    advertising.SetIPv4(0, advertPort());
    two->Broadcast(advertising, payload, 5);
    // The sender goes from two datagrams to three and the other socket gets its first.
    ASSERT_TRUE(pumpUntil([&] { return one->datagrams.size() == 1 && two->datagrams.size() == 3; }));
    EXPECT_EQ(one->datagrams[0].size(), 5u);
    EXPECT_EQ(one->senders[0].ipAddress, machine(2));

    SockDGRAM taken(&manager, kSockFamilyTCP);
    EXPECT_EQ(taken.Open(0), kSockErrEmptyAddress);
}

}  // namespace
