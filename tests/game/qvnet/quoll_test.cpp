// Built on its own, not batched with the other test files: its file-local names repeat theirs.
#include "game/qvnet/quoll.h"

#include <gtest/gtest.h>

#include "host/host_net.h"
#include "net_fixture.h"

namespace {

using nettest::NetTest;

// Counts the callbacks it receives. It has no handle until Adopt or Bind gives it one, so the list
// and group tests run without any network traffic.
class CountingSock : public Sock {
public:
    CountingSock(SockManager* manager, int* destroyed = nullptr) : Sock(manager, kSockFamilyTCP), destroyed_(destroyed)
    {
    }
    ~CountingSock() override
    {
        // The counter belongs to the test and outlives the socket, so a deletion by the manager
        // can still be seen.
        if (destroyed_ != nullptr) {
            ++*destroyed_;
        }
    }
    void OnRead() override { ++reads; }
    void OnWrite() override { ++writes; }
    void OnConnect() override { ++connects; }
    void Tick() override
    {
        ++ticks;
        // Kills the socket while the manager is walking its list.
        if (dieInTick) {
            Kill("tick");
        }
    }
    void Adopt(int h) { SetSocket(h); }

    int reads = 0;
    int writes = 0;
    int connects = 0;
    int ticks = 0;
    bool dieInTick = false;

private:
    int* destroyed_;
};

TEST(SockParseIPv4, AcceptsOnlyFourDottedParts)
{
    uint32_t v = 0;
    EXPECT_TRUE(sockParseIPv4("192.168.0.1", &v));
    // The first part is the highest byte: 192, 168, 0, 1 are C0, A8, 00, 01.
    EXPECT_EQ(v, 0xC0A80001u);
    EXPECT_TRUE(sockParseIPv4("0.0.0.0", &v));
    EXPECT_EQ(v, 0u);
    EXPECT_TRUE(sockParseIPv4("255.255.255.255", &v));
    EXPECT_EQ(v, 0xFFFFFFFFu);
    // Empty, missing and extra parts, signs, spaces and values over 255 all fail. So does 0001,
    // although its value would fit.
    for (const char* bad : {"", "1.2.3", "1..2.3.4", "1.2.3.4.", "1.2.3.1000", "256.1.1.1", "1.2.3.4.5", " 1.2.3.4",
                            "1.2.3.-4", "a.b.c.d", "0001.2.3.4"}) {
        EXPECT_FALSE(sockParseIPv4(bad, &v)) << bad;
    }
    EXPECT_FALSE(sockParseIPv4(nullptr, &v));
}

TEST(NetAddress, PortBroadcastAndEquality)
{
    NetAddress a;
    a.SetIPv4(0x7F000001, 6002);
    a.NextPort();
    EXPECT_EQ(a.ipPort, 6003);
    EXPECT_FALSE(a.IsEmpty());
    NetAddress b = a;
    EXPECT_TRUE(a.Equals(b));
    b.MakeBroadcast();
    EXPECT_EQ(b.ipAddress, 0xFFFFFFFFu);
    EXPECT_FALSE(a.Equals(b));

    NetAddress x;
    const uint8_t net[4] = {1, 2, 3, 4};
    const uint8_t node[6] = {1, 2, 3, 4, 5, 6};
    x.SetIPX(net, node, 0);
    // With socket number 0 the address counts as empty, even though network and node are set.
    EXPECT_TRUE(x.IsEmpty());
    x.SetPort(0x869C);
    EXPECT_EQ(x.ipxSocket, 0x869C);
    x.MakeBroadcast();
    EXPECT_EQ(x.ipxNode[5], 0xFF);
    EXPECT_EQ(x.ipxNetwork[0], 0);
}

TEST_F(NetTest, ReapingDeletesDeadSocketsWithoutSkippingOthers)
{
    int destroyed = 0;
    auto* a = new CountingSock(&manager, &destroyed);
    auto* b = new CountingSock(&manager, &destroyed);
    auto* c = new CountingSock(&manager, &destroyed);
    SockGroup group(&manager);
    group.Add(a);
    group.Add(b);
    group.Add(c);
    // The sockets at both ends die, so the survivor must become the head of the list with nothing
    // after it. Kill only marks them; they stay readable until sockUpdate deletes them.
    a->Kill("test");
    c->Kill("test");
    EXPECT_EQ(a->State(), kSockFailed);
    sockUpdate(&manager);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(manager.sockets, b);
    EXPECT_EQ(b->Next(), nullptr);
    EXPECT_EQ(b->ticks, 1);
    // Deletion also takes a socket out of its groups, so no group keeps a dangling pointer.
    EXPECT_EQ(group.Count(), 1);
    EXPECT_EQ(group.At(0), b);
}

TEST_F(NetTest, ReapCallbackCanKeepASocketAndTheWalkStillEnds)
{
    auto* s = new CountingSock(&manager);
    // Returning false keeps the socket: it goes back to closed, is no longer dead and stays in the
    // manager's list.
    s->SetReapCallback([](Sock*) { return false; });
    s->dieInTick = true;
    sockUpdate(&manager);
    EXPECT_FALSE(s->IsDead());
    EXPECT_EQ(s->State(), kSockClosed);
    // Exactly one tick, although dieInTick stays set: a kept socket must not be visited again in
    // the same update, or the walk would never end.
    EXPECT_EQ(s->ticks, 1);
    sockUpdate(&manager);
    EXPECT_EQ(s->ticks, 2);
}

TEST_F(NetTest, GroupsAddRemoveAndKill)
{
    SockGroup g(&manager);
    SockGroup h(&manager);
    CountingSock* socks[10];
    for (auto*& s : socks) {
        s = new CountingSock(&manager);
        g.Add(s);
    }
    EXPECT_EQ(g.Count(), 10);
    // Adding a member again returns its existing index and makes no second entry.
    EXPECT_EQ(g.Add(socks[3]), 3);
    EXPECT_EQ(g.Count(), 10);
    g.Remove(socks[0]);
    // The last entry fills the gap, so Remove does not keep the order and an index may name
    // another socket afterwards.
    EXPECT_EQ(g.At(0), socks[9]);
    EXPECT_FALSE(g.Contains(socks[0]));
    h.Add(socks[0]);
    h.Add(socks[1]);
    // Socket 1 is already in g and only socket 0 is new, so 9 becomes 10. RemoveAll then takes out
    // both.
    g.AddAll(h);
    EXPECT_EQ(g.Count(), 10);
    g.RemoveAll(h);
    EXPECT_EQ(g.Count(), 8);
    h.KillAll("kill");
    EXPECT_TRUE(socks[0]->IsDead());
    EXPECT_TRUE(socks[1]->IsDead());
    EXPECT_FALSE(socks[2]->IsDead());
    delete socks[5];
    EXPECT_FALSE(g.Contains(socks[5]));
    g.Clear();
    EXPECT_EQ(g.Count(), 0);
    // An emptied group stays registered with the manager; both g and h still count.
    EXPECT_EQ(manager.groupCount, 2);
    // Shutdown deletes the remaining sockets and the groups that are still registered.
    auto* owned = new SockGroup(&manager);
    owned->Add(socks[2]);
    EXPECT_EQ(manager.groupCount, 3);
}

TEST_F(NetTest, NotificationsReachTheSocketHoldingTheHandle)
{
    auto* s = new CountingSock(&manager);
    const int handle = host_net_socket(kHostFamilyIPv4, kHostSockDatagram);
    ASSERT_NE(handle, kHostNoSocket);
    s->Adopt(handle);
    sockWindowProc(&manager, handle, kHostNetRead, 0);
    sockWindowProc(&manager, handle, kHostNetAccept, 0);
    sockWindowProc(&manager, handle, kHostNetWrite, 0);
    sockWindowProc(&manager, handle, kHostNetConnect, 0);
    // Accept is delivered as a read, so the two notifications give two reads.
    EXPECT_EQ(s->reads, 2);
    EXPECT_EQ(s->writes, 1);
    EXPECT_EQ(s->connects, 1);
    EXPECT_FALSE(s->IsDead());
    sockWindowProc(&manager, handle, kHostNetClose, 0);
    EXPECT_TRUE(s->IsDead());

    auto* t = new CountingSock(&manager);
    const int other = host_net_socket(kHostFamilyIPv4, kHostSockDatagram);
    t->Adopt(other);
    // A connect notification with a nonzero error kills the socket and OnConnect is not called.
    sockWindowProc(&manager, other, kHostNetConnect, 111);
    EXPECT_TRUE(t->IsDead());
    EXPECT_EQ(t->connects, 0);

    // A handle nobody holds is simply unselected.
    const int stray = host_net_socket(kHostFamilyIPv4, kHostSockDatagram);
    sockSelect(stray, false);
    sockWindowProc(&manager, stray, kHostNetRead, 0);
    // No Sock owns this handle, so the test closes it itself.
    host_net_close(stray);
}

TEST_F(NetTest, BindRefusesPortZeroAndIPX)
{
    CountingSock tcp(&manager);
    // Refused before a handle is made. The same socket binds below, so the refusal leaves it
    // usable.
    EXPECT_EQ(tcp.Bind(0, kSockTypeStream), kSockErrEmptyAddress);
    EXPECT_EQ(tcp.Handle(), -1);

    // CountingSock fixes its family to TCP, so the IPX case needs a class of its own.
    class IpxSock : public Sock {
    public:
        explicit IpxSock(SockManager* m) : Sock(m, kSockFamilyIPX) {}
        void OnRead() override {}
    } ipx(&manager);
    EXPECT_EQ(ipx.Bind(nettest::streamPort(), kSockTypeStream), kSockErrNoSocket);
    EXPECT_EQ(ipx.State(), kSockClosed);
    EXPECT_EQ(ipx.Handle(), -1);

    EXPECT_EQ(tcp.Bind(nettest::streamPort(), kSockTypeStream), kSockOk);
    EXPECT_EQ(tcp.State(), kSockBound);
}

TEST(SockLocalAddresses, ListsNoLoopbackAndRespectsTheLimit)
{
    uint32_t addresses[4] = {};
    // The result depends on the machine and may be 0, so only the bounds and the entries are
    // checked.
    const int count = sockLocalAddresses(addresses, 4);
    EXPECT_GE(count, 0);
    EXPECT_LE(count, 4);
    for (int i = 0; i < count; ++i) {
        EXPECT_NE(addresses[i] >> 24, 127u);
        EXPECT_NE(addresses[i], 0u);
    }
    EXPECT_EQ(sockLocalAddresses(addresses, 0), 0);
}

TEST_F(NetTest, ClockIsTakenAtEveryUpdate)
{
    // 16 ms before a 32-bit tick count wraps to 0; sockNow must take the value unchanged.
    host_set_tick_source([]() -> uint32_t { return 0xFFFFFFF0u; });
    sockUpdate(&manager);
    EXPECT_EQ(sockNow, 0xFFFFFFF0u);
}

}  // namespace
