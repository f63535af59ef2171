// Shared set-up of the session tests: the one network session started on this process's own
// loopback machine 1, hosting the game "Arena" from slot 0, the lobby state and slot table fresh,
// the debug output captured; raw message streams on the same socket manager stand in for the
// other machines (joiners, or a host when the session itself joins), recording what reaches them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../support/debug_capture.h"
#include "game/qvnet/lobby.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/packetsock.h"
#include "game/qvnet/peerconn.h"
#include "game/qvnet/protocol.h"
#include "game/qvnet/settings.h"
#include "game/qvnet/shipcfg.h"
#include "host/host_time.h"
#include "net_fixture.h"
#include "zwk/debug.h"

namespace sessiontest {

// One machine on the far side of a connection: what it received, in order.
struct Peer {
    PacketSockStream* stream = nullptr;
    std::vector<std::vector<uint8_t>> got;  // whole messages as on the wire

    int count(uint8_t type) const
    {
        int n = 0;
        for (const auto& m : got) {
            n += m.size() >= 4 && m[3] == type ? 1 : 0;
        }
        return n;
    }
    // The last message of that type, loaded for reading (untyped when none).
    NetPacket last(uint8_t type) const
    {
        NetPacket p;
        for (auto it = got.rbegin(); it != got.rend(); ++it) {
            if ((*it)[3] == type) {
                p.LoadFromWire(it->data(), static_cast<int32_t>(it->size()) - kNetHeaderSize);
                break;
            }
        }
        return p;
    }
};

inline std::vector<Peer*>& peers()
{
    static std::vector<Peer*> list;
    return list;
}

inline void record(PacketSockStream* stream, const NetAddress&, int32_t, NetPacket& message)
{
    for (Peer* p : peers()) {
        if (p->stream == stream) {
            p->got.emplace_back(message.Data(), message.Data() + message.WireSize());
        }
    }
}

inline NetAddress at(uint32_t ip, uint16_t port)
{
    NetAddress a;
    a.SetIPv4(ip, port);
    return a;
}

// Polls and runs the network update until done() holds (bounded as nettest::pumpUntil).
inline bool pump(const std::function<bool()>& done)
{
    return nettest::pumpUntil([&done] {
        netUpdate();
        return done();
    });
}

// Lets whatever is in flight arrive.
inline void settle()
{
    const uint32_t end = host_time_ms() + 60;
    pump([end] { return host_time_ms() >= end; });
}

inline NetPacket message(uint8_t type)
{
    NetPacket p;
    p.Begin(type);
    return p;
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        saved_ = debug_get_output();
        debug_set_output(testdebug::capture);
        sockSetLocalAddress(nettest::machine(1));
        netSetPorts(nettest::advertPort());
        ASSERT_TRUE(netStartup()) << testdebug::text;
        // A game an earlier test started leaves its phase behind; each test starts in the lobby.
        netSetGamePhase(0);
        lobbyResetState();
        ResetAllSlots();
        SetHost(true);
        netSetGameName("Arena");
        netSetGamePassword("");
        lobbyTakeSlot("Captain", 0, false, kSlotHuman, NetAddress{}, -1, -1, -1, -1, false);
    }
    void TearDown() override
    {
        peers().clear();
        owned_.clear();
        netShutdown();
        lobbyResetState();
        shipcfgClearDefaults();
        debug_set_output(saved_);
    }

    // A new machine connected to the session's stream port (or to `to`).
    Peer* connect(uint32_t to = 0)
    {
        auto peer = std::make_unique<Peer>();
        peer->stream = new PacketSockStream(&netSession(), kSockFamilyTCP);
        peer->stream->SetInputHandler(record);
        peers().push_back(peer.get());
        const int result = peer->stream->ConnectBlocking(at(to != 0 ? to : nettest::machine(1), nettest::streamPort()));
        EXPECT_EQ(result, kSockOk);
        owned_.push_back(std::move(peer));
        Peer* p = owned_.back().get();
        if (to == 0) {
            // A new member of the accepted group (the count alone may not move: the session can
            // close an idle connection for it).
            const PacketSockGroupStream& accepted = *netSession().AcceptedSocketGroup;
            std::vector<const Sock*> before;
            for (int i = 0; i < accepted.Count(); ++i) {
                before.push_back(accepted.At(i));
            }
            pump([&accepted, &before] {
                for (int i = 0; i < accepted.Count(); ++i) {
                    if (!accepted.At(i)->IsDead() &&
                        std::find(before.begin(), before.end(), accepted.At(i)) == before.end()) {
                        return true;
                    }
                }
                return false;
            });
        }
        return p;
    }

    // Sends a join request and waits for the reply (4) and, when it joins, the settings (30).
    Peer* join(const char* name, const char* password = "")
    {
        Peer* p = connect();
        p->stream->Send(message(kNetMsgJoin).WriteString(name).WriteString(password).Finish());
        EXPECT_TRUE(pump([p] { return p->count(kNetMsgJoinReply) > 0; }));
        NetPacket reply = p->last(kNetMsgJoinReply);
        char game[32];
        bool ok = false;
        bool free = false;
        bool open = false;
        reply.ReadString(game).ReadBool(ok).ReadBool(free).ReadBool(open);
        if (ok && free && open) {
            EXPECT_TRUE(pump([p] { return p->count(kGameSettingsMessage) > 0; }));
        }
        return p;
    }

    // The session joins instead: a raw host takes over its stream port, and the session's host
    // connection reaches it; hostSide records what the host receives.
    // A client of the test's host; with keepRole the program keeps the role it had (a copy that
    // hosted before and joins now).
    void becomeClient(bool keepRole = false)
    {
        if (!keepRole) {
            SetHost(false);
        }
        delete netSession().listener;
        netSession().listener = nullptr;
        auto* listener = new PacketSockListenStream(&netSession(), kSockFamilyTCP);
        ASSERT_EQ(listener->Listen(at(nettest::machine(1), nettest::streamPort())), kSockOk);
        listener->SetInputHandler(record);
        listener->SetAcceptCallback([](PacketSockStream* stream) { acceptedHost() = stream; });
        acceptedHost() = nullptr;
        peers().push_back(&hostSide);
        ASSERT_TRUE(ConnectToHost(at(nettest::machine(1), nettest::streamPort())));
        ASSERT_TRUE(pump([] { return acceptedHost() != nullptr; }));
        hostSide.stream = acceptedHost();
    }
    static PacketSockStream*& acceptedHost()
    {
        static PacketSockStream* stream = nullptr;
        return stream;
    }

    static constexpr uint8_t kGameSettingsMessage = kNetMsgGameSettings;
    Peer hostSide;
    std::vector<std::unique_ptr<Peer>> owned_;
    DebugOutputFn saved_ = nullptr;
};

}  // namespace sessiontest
