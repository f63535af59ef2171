#include "game/qvnet/netsession.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/base/clock.h"
#include "game/base/frame.h"
#include "game/qvnet/peerconn.h"
#include "game/ship/ship.h"
#include "session_fixture.h"

namespace session_test {

namespace {

using sessiontest::message;
using sessiontest::Peer;
using sessiontest::pump;
using sessiontest::SessionTest;
using sessiontest::settle;

class NetSession : public SessionTest {
protected:
    // A joined player's connection on the host, taken into the game's group.
    PacketSockStream* inGame(int id)
    {
        PacketSockStream* s = netSession().AuthSocketGroup->FindByPlayerId(id);
        EXPECT_NE(s, nullptr);
        netSession().PlayerSocketGroup->Add(s);
        return s;
    }
};

TEST_F(NetSession, StartsHostingOnBothPortsAndChangesFamilyOnlyToTcp)
{
    EXPECT_TRUE(IsStarted());
    EXPECT_NE(netSession().advertSocket, nullptr);
    EXPECT_NE(netSession().listener, nullptr);
    EXPECT_EQ(Family(), kSockFamilyTCP);
    EXPECT_TRUE(netSetFamily(kSockFamilyTCP));
    EXPECT_NE(netSession().listener, nullptr);
    // No IPX here: the change fails and leaves no family.
    EXPECT_FALSE(netSetFamily(kSockFamilyIPX));
    EXPECT_EQ(Family(), 0);
    EXPECT_TRUE(netSetFamily(kSockFamilyTCP));
    EXPECT_NE(netSession().listener, nullptr);
}

TEST_F(NetSession, PlayerIdsNameTheOwnerOfNewShips)
{
    SetLocalPlayerId(3);
    EXPECT_EQ(shipNewNetId() >> 24, 3u);
    SetHost(true);
    EXPECT_EQ(LocalPlayerId(), 0);
    EXPECT_LT(shipNewNetId(), 0x01000000u);
}

TEST_F(NetSession, SendingToPlayers)
{
    Peer* a = join("Pilot");
    Peer* b = join("Gunner");
    inGame(1);
    // A connection that claims the host's id is never sent to.
    inGame(2)->SetPlayerId(0);
    sendToPlayer(-1, message(40).Finish());
    sendToPlayer(0, message(41).Finish());
    sendToPlayer(1, message(42).Finish());
    ASSERT_TRUE(pump([a] { return a->count(42) > 0; }));
    settle();
    EXPECT_EQ(a->count(40) + a->count(41) + b->count(40) + b->count(41) + b->count(42), 0);

    // The team sends go to the human slots of the team (or of the others), never to oneself.
    netSession().AuthSocketGroup->FindByPlayerId(0)->SetPlayerId(2);
    SetSlotTeam(1, 0);
    SetSlotTeam(2, 5);
    sendToTeam(message(43).Finish());
    sendToEnemies(message(44).Finish());
    ASSERT_TRUE(pump([a, b] { return a->count(43) > 0 && b->count(44) > 0; }));
    settle();
    EXPECT_EQ(a->count(44) + b->count(43), 0);
}

TEST_F(NetSession, AdvertisementsReachAcceptedConnectionsWithoutTheDatagramSocket)
{
    Peer* p = connect();
    delete netSession().advertSocket;
    netSession().advertSocket = nullptr;
    CommandLineHostGame();
    netAdvertise("Arena", true, false);
    ASSERT_TRUE(pump([p] { return p->count(kNetMsgAdvertise) > 0; }));
    NetPacket m = p->last(kNetMsgAdvertise);
    char name[32];
    bool password = false;
    bool open = true;
    m.ReadString(name).ReadBool(password).ReadBool(open);
    EXPECT_STREQ(name, "Arena");
    EXPECT_TRUE(password);
    EXPECT_FALSE(open);
    netResetCommandLine();
}

int g_advertsHeard = 0;

// A host started from the command line advertises its game on the advertisement port as a host
// made from the menus does, so that it shows in the game lists; a command-line joiner, which goes
// straight to its host's address, opens no advertisement socket.
TEST_F(NetSession, ACommandLineHostAdvertisesItsGameAndAJoinerListensForNone)
{
    g_advertsHeard = 0;
    sockSetLocalAddress(nettest::machine(2));
    auto* player = new PacketSockDGRAM(&netSession(), kSockFamilyTCP);
    ASSERT_EQ(player->Open(netAdvertPort()), kSockOk);
    player->SetDatagramHandler([](PacketSockDGRAM*, const NetAddress&, NetPacket& m) {
        g_advertsHeard += m.Type() == kNetMsgAdvertise ? 1 : 0;
    });
    sockSetLocalAddress(nettest::machine(1));
    CommandLineHostGame();
    ASSERT_TRUE(SetupPorts());
    ASSERT_NE(netSession().advertSocket, nullptr);
    netAdvertise("Arena", false, true);
    ASSERT_TRUE(pump([] { return g_advertsHeard > 0; }));
    netResetCommandLine();
    CommandLineJoinGame("127.0.0.1");
    ASSERT_TRUE(SetupPorts());
    EXPECT_EQ(netSession().advertSocket, nullptr);
    netResetCommandLine();
}

TEST_F(NetSession, SlotTextsAreSentOnlyWhenTheyChange)
{
    Peer* p = join("Pilot");
    inGame(1);
    SetSlotText(1, 3, "Alpha", false);
    SetSlotText(1, 3, "Alpha", false);
    SetSlotText(1, 3, "ALPHA", false);
    SetSlotText(1, 4, "quiet", true);
    ASSERT_TRUE(pump([p] { return p->count(kNetMsgSlotText) >= 2; }));
    settle();
    EXPECT_EQ(p->count(kNetMsgSlotText), 2);
    EXPECT_STREQ(SlotText(1, 3), "ALPHA");
    EXPECT_STREQ(SlotText(1, 4), "quiet");
}

TEST_F(NetSession, KickingAPlayerFreesTheSlotAndEndingTheGameDropsConnections)
{
    Peer* a = join("Pilot");
    Peer* b = join("Gunner");
    ASSERT_EQ(SlotState(2), kSlotHuman);
    KickPlayer(2);
    ASSERT_TRUE(pump([] { return SlotState(2) == kSlotOpen; }));
    EXPECT_NE(testdebug::text.find("Kicking Player"), std::string::npos);
    // The others are told the slot is free.
    ASSERT_TRUE(pump([a] {
        NetPacket m = a->last(kNetMsgSlotRecord);
        int16_t slot = -1;
        m.ReadShort(slot);
        return slot == 2;
    }));
    (void)b;
    inGame(1);
    netSetInGame(true);
    EXPECT_EQ(netIsMultiplayer(), 1);
    netSetInGame(false);
    EXPECT_EQ(netIsMultiplayer(), 0);
    EXPECT_EQ(netSession().PlayerSocketGroup->Count(), 0);
    EXPECT_NE(testdebug::text.find("Game Over Man"), std::string::npos);
    EXPECT_EQ(netGetGamePhase(), 0);
}

TEST_F(NetSession, EndingTheGameQuitsOnlyAProgramStartedForIt)
{
    for (const bool fromCommandLine : {false, true}) {
        mainResetFrameState();
        if (fromCommandLine) {
            CommandLineHostGame();
        }
        netStartGame();
        netEndGame();
        EXPECT_EQ(netIsMultiplayer(), 0);
        EXPECT_EQ(timeGetRate(), 1.0);
        EXPECT_EQ(mainQuitRequested(), fromCommandLine ? 1 : 0) << fromCommandLine;
        netResetCommandLine();
    }
    mainResetFrameState();
}

// Every character the fonts draw and a message carries is taken (the name "Wen#dy_<&>%" whole);
// control codes and the codes past ~ (a layout's accented letters, which no font draws) are not.
TEST_F(NetSession, CharactersTheTextInputsAccept)
{
    for (const char* ok = "azAZ09 !\"'(),-.:;?_#$%&*+/<=>@[\\]^`{|}~"; *ok != '\0'; ++ok) {
        EXPECT_TRUE(textInputCharAllowed(*ok)) << *ok;
    }
    for (int bad : {0, 8, 9, 13, 27, 31, 127, 128, 200, 233, 255, 256, -1}) {
        EXPECT_FALSE(textInputCharAllowed(bad)) << bad;
    }
}

}  // namespace

}  // namespace session_test
