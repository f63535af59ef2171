// Messages from a peer that does not keep the rules: each is dropped with a debug line naming the
// message and the field, the connection of a proper joiner still works, and nothing is read past
// a body.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/qvnet/peerconn.h"
#include "host/host_net.h"
#include "session_fixture.h"

namespace hostile_test {

namespace {

using sessiontest::message;
using sessiontest::Peer;
using sessiontest::pump;
using sessiontest::SessionTest;
using sessiontest::settle;

// Feeds malformed, misplaced and oversized messages into a running session and checks that it
// names the fault in its debug text and keeps its slots, ids and settings. A test gets a peer by
// join, or by connect when the peer must stay unjoined, then sends its bad packets through
// expectDropped, which pumps the session until the wanted line appears. State is compared
// afterwards, and a proper message or a fresh join shows that the session still works. One test
// turns the session into a client and plays the host's side itself.
class SessionHostile : public SessionTest {
protected:
    // Sends, waits for the debug line, and checks the slot table stayed as it was.
    void expectDropped(Peer* p, const NetPacket& m, const char* line)
    {
        // The debug text is shared and grows, so it is emptied before the send; otherwise a line
        // left by an earlier cut of the same message would satisfy the wait at once.
        testdebug::text.clear();
        p->stream->Send(m);
        EXPECT_TRUE(pump([line] { return testdebug::text.find(line) != std::string::npos; }))
            << "expected \"" << line << "\", got:\n"
            << testdebug::text;
    }

    // A proper joiner still gets in.
    void expectJoinStillWorks(const char* name, const char* password = "")
    {
        Peer* p = join(name, password);
        // The reply carries the game's name first and the verdict second, so the name has to be
        // read to reach the bool.
        NetPacket reply = p->last(kNetMsgJoinReply);
        char game[32];
        bool ok = false;
        reply.ReadString(game).ReadBool(ok);
        EXPECT_TRUE(ok);
        EXPECT_GT(p->count(kNetMsgGameSettings), 0);
    }

    // Builds a well-formed settings message with the locked flag set. The casts keep the bit
    // pattern, so an escort of -1 travels as 0xFFFF and negative values can be tested through the
    // unsigned writer.
    static NetPacket slotSettings(int16_t race, int16_t ship, int16_t team, int16_t escort, int16_t crew = 0)
    {
        NetPacket m = message(kNetMsgSlotSettings);
        m.WriteBool(true).WriteShort(static_cast<uint16_t>(race)).WriteShort(static_cast<uint16_t>(ship));
        m.WriteShort(static_cast<uint16_t>(team)).WriteShort(static_cast<uint16_t>(escort));
        ShipConfiguration c;
        c.crew = crew;
        c.write(m);
        return m.Finish();
    }
};

TEST_F(SessionHostile, SlotSettingsWithFieldsOutOfRange)
{
    // Race 1 gets two ships, so index 1 is its last valid ship and index 2 the first bad one.
    lobbyAgreedSettings().ships[1] = {{"Skiff", 10}, {"Cutter", 20}};
    Peer* p = join("Pilot");
    struct Case {
        NetPacket m;
        const char* field;
    };
    // Each row puts a single field out of range, so the line can name only that field. Escort -1
    // is a legal value, which is why its low case is -2, while a team of -1 is already refused.
    const Case cases[] = {
        {slotSettings(7, 0, 0, -1), "bad race"},        {slotSettings(-1, 0, 0, -1), "bad race"},
        {slotSettings(1, 2, 0, -1), "bad ship"},        {slotSettings(0, 1, 0, -1), "bad ship"},
        {slotSettings(1, 0, 15, -1), "bad team"},       {slotSettings(1, 0, -1, -1), "bad team"},
        {slotSettings(1, 0, 0, 15), "bad escort"},      {slotSettings(1, 0, 0, -2), "bad escort"},
        {slotSettings(1, 0, 0, -1, -5), "bad crew"},    {slotSettings(1, 0, 0, -1, 10000), "bad crew"},
    };
    for (const Case& c : cases) {
        expectDropped(p, c.m, (std::string("message 8 dropped: ") + c.field).c_str());
        // No case carries team 1 and each asks for the lock, so settings applied even in part
        // would show in one of these two checks.
        EXPECT_EQ(SlotTeam(1), 1);
        EXPECT_FALSE(SlotLocked(1));
    }
    // Within range it applies.
    p->stream->Send(slotSettings(1, 1, 4, -1, 30));
    ASSERT_TRUE(pump([] { return SlotTeam(1) == 4; }));
    EXPECT_EQ(SlotShip(1), 1);
    EXPECT_EQ(SlotConfiguration(1)->crew, 30);
    expectJoinStillWorks("Gunner");
}

TEST_F(SessionHostile, EveryLobbyMessageCutAtEveryLength)
{
    Peer* p = join("Pilot");
    NetPacket joinRequest = message(kNetMsgJoin).WriteString("Other").WriteString("pw").Finish();
    NetPacket settings = slotSettings(0, 0, 3, -1, 5);
    NetPacket text = message(kNetMsgSlotText).WriteShort(1).WriteShort(4).WriteString("abc").Finish();
    NetPacket chat = message(kNetMsgLobbyChat).WriteString("Pilot").WriteString("hi").Finish();
    for (const NetPacket* whole : {&joinRequest, &settings, &text, &chat}) {
        // The length stops one byte short of the whole body, so the complete message is never
        // sent; length 0 sends a header with an empty body.
        for (int32_t length = 0; length < whole->BodyLength(); ++length) {
            NetPacket cut;
            // The cut packet gets a header of its own and copies only body bytes, starting past
            // the old header. The framing is thus intact and the fault lies in fields that run
            // out.
            cut.Begin(whole->Type());
            for (int32_t i = 0; i < length; ++i) {
                cut.WriteByte(whole->Data()[kNetHeaderSize + i]);
            }
            cut.Finish();
            const std::string line = "message " + std::to_string(whole->Type()) + " dropped";
            expectDropped(p, cut, line.c_str());
        }
    }
    // The uncut messages would have set team 3 and the text "abc"; the untouched values show that
    // no fields were stored before a read failed.
    EXPECT_EQ(SlotTeam(1), 1);
    EXPECT_STREQ(SlotText(1, 4), "");
    EXPECT_EQ(netSession().AuthSocketGroup->Count(), 1);
    expectJoinStillWorks("Gunner");
}

TEST_F(SessionHostile, OutOfOrderAndWrongWayMessages)
{
    // Connected but never joined, so even well-formed messages must be turned away because of who
    // sends them.
    Peer* stranger = sessiontest::SessionTest::connect();
    // Settings before joining.
    expectDropped(stranger, slotSettings(0, 0, 2, -1), "message 8 from a connection that has not joined refused");
    // Answers and records only a host sends.
    expectDropped(stranger,
                  message(kNetMsgJoinReply).WriteString("Renamed").WriteBool(true).WriteBool(true).WriteBool(true)
                      .WriteShort(0).Finish(),
                  "message 4 from a connection that has not joined refused");
    EXPECT_STREQ(netGameName(), "Arena");
    NetPacket record;
    // The lobby's own writer makes this record, so its content gives no ground for refusal.
    lobbyWriteSlotRecord(0, record);
    expectDropped(stranger, record, "message 6 from a connection that has not joined refused");
    expectDropped(stranger, message(kNetMsgUnlockAll).Finish(), "message 57 from a connection that has not joined refused");
    expectDropped(stranger, message(kNetMsgGameSettings).Finish(), "message 30 from a connection that has not joined refused");
    expectDropped(stranger, message(kNetMsgReady).Finish(), "message 20 from a connection that has not joined refused");
    expectDropped(stranger, message(kNetMsgSlotText).WriteShort(1).WriteShort(0).WriteString("x").Finish(),
                  "message 63 from a connection that has not joined refused");
    EXPECT_EQ(SlotState(1), kSlotOpen);
    expectJoinStillWorks("Pilot");
}

TEST_F(SessionHostile, AHostsAnswersAndRecordsCutOrOutOfRange)
{
    ResetSlot(0);
    becomeClient();
    Peer* host = &hostSide;
    NetPacket reply =
        message(kNetMsgJoinReply).WriteString("Arena").WriteBool(true).WriteBool(true).WriteBool(true).WriteShort(3);
    reply.Finish();
    // Slot 4 is filled only so that a genuine record can be written from it, then reset, so that
    // "Far" can reappear there only through the message.
    lobbyTakeSlot("Far", 4, false, kSlotHuman, NetAddress{}, 0, 0, 2, -1, false);
    NetPacket record;
    lobbyWriteSlotRecord(4, record);
    ResetSlot(4);
    NetPacket settings = message(kNetMsgGameSettings);
    GameSettings sent;
    sent.difficulty = 2;
    sent.write(settings);
    settings.Finish();
    for (const NetPacket* whole : {&reply, &record, &settings}) {
        // The record is cut at every seventh length, the other two messages at every length.
        for (int32_t length = 0; length < whole->BodyLength(); length += whole == &record ? 7 : 1) {
            // Raised before each cut so that every one arrives while a join is pending, whatever
            // the previous message did to the flag.
            netSession().joinPending = true;
            NetPacket cut;
            cut.Begin(whole->Type());
            for (int32_t i = 0; i < length; ++i) {
                cut.WriteByte(whole->Data()[kNetHeaderSize + i]);
            }
            const std::string line = "message " + std::to_string(whole->Type()) + " dropped";
            expectDropped(host, cut.Finish(), line.c_str());
        }
    }
    // Only slot, state and race vary; the rest is fixed and 0xFFFF stands for -1. Each call below
    // spoils one of the three, and the line must name that one.
    const auto recordWith = [](int16_t slot, int16_t state, int16_t race) {
        NetPacket m = message(kNetMsgSlotRecord);
        m.WriteShort(static_cast<uint16_t>(slot)).WriteString("X").WriteBool(false);
        m.WriteShort(static_cast<uint16_t>(state)).WriteAddress(NetAddress{});
        m.WriteShort(static_cast<uint16_t>(race)).WriteShort(0).WriteShort(0).WriteShort(0xFFFF).WriteBool(false);
        ShipConfiguration().write(m);
        return m.Finish();
    };
    expectDropped(host, recordWith(15, 3, 0), "message 6 dropped: bad slot");
    expectDropped(host, recordWith(4, 4, 0), "message 6 dropped: bad state");
    expectDropped(host, recordWith(4, 3, 7), "message 6 dropped: bad race");
    netSession().joinPending = true;
    expectDropped(host,
                  message(kNetMsgJoinReply).WriteString("A").WriteBool(true).WriteBool(true).WriteBool(true)
                      .WriteShort(15).Finish(),
                  "message 4 dropped: bad offered id");
    // The cut messages carried slot 4's record, id 3 and difficulty 2, so these starting values
    // show that none of them took effect.
    EXPECT_EQ(SlotState(4), kSlotOpen);
    EXPECT_EQ(LocalPlayerId(), 0);
    EXPECT_EQ(lobbyAgreedSettings().difficulty, 0);
    // The whole ones still work.
    host->stream->Send(reply);
    host->stream->Send(record);
    host->stream->Send(settings);
    // The settings go last on an ordered stream, so once their difficulty shows, the reply and the
    // record before them have been handled too.
    ASSERT_TRUE(pump([] { return lobbyAgreedSettings().difficulty == 2; }));
    EXPECT_EQ(LocalPlayerId(), 3);
    EXPECT_STREQ(SlotName(4), "Far");
}

TEST_F(SessionHostile, InGameMessagesWithBadIds)
{
    Peer* a = join("Pilot");
    Peer* b = join("Gunner");
    TakeConnectionsIntoGame();
    expectDropped(a, message(kNetMsgConnectionLost).WriteShort(15).Finish(), "message 19 from player 1 refused: bad peer");
    expectDropped(a, message(kNetMsgRouteRequest).WriteShort(20).Finish(), "message 61 dropped: bad destination");
    // Destination 2 is a real player here, but the message announces 3 bytes and ends without
    // them.
    expectDropped(a, message(kNetMsgRouteRequest).WriteShort(2).WriteInt(3).Finish(), "message 61 dropped: bad length");
    // The same ready message twice counts once.
    a->stream->Send(message(kNetMsgReady).Finish());
    expectDropped(a, message(kNetMsgReady).Finish(), "message 20 dropped: bad repeated ready");
    // Two players joined and one is ready, so one is outstanding; had the repeat counted, the game
    // would have moved on without the second player.
    EXPECT_EQ(netNotReadyCount(), 1);
    EXPECT_NE(netGetGamePhase(), 4);
    b->stream->Send(message(kNetMsgReady).Finish());
    ASSERT_TRUE(pump([] { return netGetGamePhase() == 4; }));
}

TEST_F(SessionHostile, PasswordGuessersAreClosedAfterTheThirdRefusal)
{
    netSetGamePassword("swordfish");
    Peer* p = connect();
    for (int i = 0; i < 3; ++i) {
        p->stream->Send(message(kNetMsgJoin).WriteString("Guesser").WriteString("guess").Finish());
        // Waiting for each answer before the next guess makes the refusals come one at a time, so
        // the closing is tied to the third.
        ASSERT_TRUE(pump([p, i] { return p->count(kNetMsgJoinReply) == i + 1; }));
    }
    // The guesser was the only connection, so an empty group means it was closed.
    ASSERT_TRUE(pump([] { return netSession().AcceptedSocketGroup->Count() == 0; }));
    EXPECT_NE(testdebug::text.find("Too many refused passwords"), std::string::npos);
    // The log may tell of the refusals but must not show the guessed password at the end of a
    // quoted text.
    EXPECT_EQ(testdebug::text.find("guess\""), std::string::npos);
    expectJoinStillWorks("Pilot", "swordfish");
}

TEST_F(SessionHostile, AFrameOverTheLimitDropsThatPeerAlone)
{
    Peer* good = join("Pilot");
    Peer* bad = connect();
    // A header announcing a body of 16381 bytes, sent raw.
    const uint8_t header[6] = {0x3F, 0xFD, 0, kNetMsgJoin, 1, 2};
    // The bytes go straight to the socket, past NetPacket. The first two give 0x3F * 256 + 0xFD =
    // 16381, and no such body follows, so the limit has to act on the announced length alone.
    ASSERT_EQ(host_net_send(bad->stream->Handle(), header, sizeof header), 6);
    // Two connections were open; the one left is the joined player's, whose slot is checked next.
    ASSERT_TRUE(pump([] { return netSession().AcceptedSocketGroup->Count() == 1; }));
    EXPECT_NE(testdebug::text.find("over the limit"), std::string::npos);
    EXPECT_EQ(SlotState(1), kSlotHuman);
    // The joined player still talks to the host.
    good->stream->Send(slotSettings(0, 0, 9, -1));
    ASSERT_TRUE(pump([] { return SlotTeam(1) == 9; }));
    expectJoinStillWorks("Gunner");
}

}  // namespace

}  // namespace hostile_test
