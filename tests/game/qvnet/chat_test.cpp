// Built on its own, not batched with the other test files: its file-local names repeat theirs.
#include "game/qvnet/chat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/base/keymap.h"
#include "game/qvnet/dispatch.h"
#include "game/qvnet/quoll.h"
#include "game/qvnet/session.h"
#include "game/shell/main.h"
#include "game/ship/bridge_interface.h"
#include "game/ship/bridge_screen.h"
#include "game/ship/ship.h"
#include "game/station/hud.h"
#include "game/station/hud_draw.h"
#include "game/station/hud_layout.h"
#include "host/host_time.h"
#include "netgame_support.h"
#include "session_fixture.h"
#include "tests/game/station/hud_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scratch.h"

namespace {

using netgametest::received;
using sessiontest::message;
using sessiontest::Peer;
using sessiontest::pump;
using sessiontest::SessionTest;

class Chat : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        chatFreeLines();
        chatClose();
        chatShow(false);
        netStartLocalSession(0);
    }
    void TearDown() override
    {
        while (chatMode() != 0) {
            chatCycleMode();
        }
        chatClose();
        chatShow(false);
        chatFreeLines();
        netEndLocalSession();
        host_set_tick_source(nullptr);
        SessionTest::TearDown();
    }
    static void type(const char* text)
    {
        for (const char* c = text; *c != '\0'; ++c) {
            chatKeyInput(static_cast<unsigned char>(*c));
        }
    }
};

TEST_F(Chat, TheOpenLineRestsTheFireKeys)
{
    ASSERT_NE(netIsMultiplayer(), 0);
    keySetFireEnabled(1);
    mainRouteInput(13);
    EXPECT_TRUE(netChatIsShown());
    EXPECT_EQ(keyFireEnabled(), 0);
    // Typed text and a code the line passes on leave the fire keys resting.
    mainRouteInput('a');
    mainRouteInput(319);
    EXPECT_EQ(keyFireEnabled(), 0);
    // Enter sends the line and gives the fire keys back.
    mainRouteInput(13);
    EXPECT_FALSE(netChatIsShown());
    EXPECT_EQ(keyFireEnabled(), 1);
}

TEST_F(Chat, TheLineOpensTakesAcceptedCharactersAndSendsToItsMode)
{
    // Joined in the lobby, then in the game.
    netEndLocalSession();
    Peer* a = join("Pilot");
    netStartLocalSession(0);
    TakeConnectionsIntoGame();
    ASSERT_EQ(netSession().PlayerSocketGroup->Count(), 1);
    // Enter opens an empty line; Enter on it closes it and sends nothing.
    EXPECT_EQ(chatKeyInput(13), 1);
    EXPECT_EQ(chatInputLength(), 0);
    EXPECT_EQ(chatKeyInput(8), 1);
    EXPECT_EQ(chatInputLength(), 0);
    EXPECT_EQ(chatKeyInput(13), 0);
    EXPECT_EQ(chatInputLength(), -1);
    // Keys the game keeps go on to it.
    for (int code : {319, 322, 344, 348, -2, -1}) {
        EXPECT_EQ(chatKeyInput(code), -1) << code;
    }
    chatKeyInput(13);
    type("hi <#&%>\x01\xE9 1234567890123456789012345678901234567890");
    EXPECT_EQ(chatInputLength(), kChatInputMax);
    EXPECT_EQ(std::string(chatInput()).substr(0, 10), "hi <#&%> 1") << "what no font draws is refused";
    EXPECT_EQ(chatKeyInput(127), 1);
    EXPECT_EQ(chatInputLength(), kChatInputMax - 1);
    EXPECT_EQ(chatKeyInput(13), 0);
    EXPECT_EQ(chatInputLength(), -1);
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgChat) == 1; }));
    NetPacket m = a->last(kNetMsgChat);
    bool directed = true;
    uint32_t ship = 1;
    float effectiveness = 0;
    char text[64];
    m.ReadBool(directed).ReadInt(ship).ReadFloat(effectiveness).ReadString(text);
    EXPECT_FALSE(directed);
    EXPECT_EQ(ship, 0u);
    EXPECT_EQ(effectiveness, 1.0f);
    EXPECT_EQ(std::string(text).substr(0, 10), "hi <#&%> 1");
    EXPECT_EQ(std::string(chatLastLine()).substr(0, 19), "Captain: hi <#&%> 1");
    // Outside a network game the chat keys only close the line.
    netEndLocalSession();
    EXPECT_EQ(chatKeyInput('x'), 0);
}

TEST_F(Chat, ModesCycleThroughTheActivePlayersAndBackToAll)
{
    lobbyTakeSlot("Pilot", 2, false, kSlotHuman, NetAddress{}, -1, -1, -1, -1, false);
    lobbyTakeSlot("Scout", 5, false, kSlotHuman, NetAddress{}, -1, -1, -1, -1, false);
    const char* labels[] = {"Team", "Enemies", "Pilot", "Scout", "All"};
    for (const char* label : labels) {
        chatCycleMode();
        EXPECT_STREQ(chatLabel(), label);
    }
    EXPECT_EQ(chatMode(), 0);
    EXPECT_TRUE(chatIsShown());
    EXPECT_EQ(chatInputLength(), 0);
    // Alone in the game, the single-player mode is skipped.
    ResetSlot(2);
    ResetSlot(5);
    chatCycleMode();
    chatCycleMode();
    chatCycleMode();
    EXPECT_EQ(chatMode(), 0);
}

TEST_F(Chat, MacrosAreSavedUnlessForOnePlayer)
{
    netChatConfigMacro(1, "Ego home");
    EXPECT_STREQ(chatMacroText(1), "go home");
    EXPECT_EQ(chatMacroMode(1), 2);
    std::string long_(300, 'x');
    chatSetMacro(2, long_.c_str(), 0);
    EXPECT_EQ(std::strlen(chatMacroText(2)), static_cast<size_t>(kChatMacroMax));
    chatSetMacro(9, "ignored", 0);
    // Programming a macro for one player: stored with its target, never written.
    lobbyTakeSlot("Pilot", 2, false, kSlotHuman, NetAddress{}, -1, -1, -1, -1, false);
    chatCycleMode();
    chatCycleMode();
    chatCycleMode();
    ASSERT_EQ(chatMode(), 3);
    testdebug::text.clear();
    chatEditMacro(3);
    EXPECT_EQ(chatMacroEditing(), 3);
    type("psst");
    EXPECT_EQ(chatKeyInput(13), 0);
    EXPECT_STREQ(chatMacroText(3), "psst");
    EXPECT_EQ(chatMacroMode(3), 3);
}

TEST_F(Chat, HistoryKeepsFourLinesForTenSeconds)
{
    for (const char* line : {"one", "two", "three", "four", "five"}) {
        chatAddLine(nullptr, line);
    }
    EXPECT_STREQ(chatHistoryLine(0), "two");
    EXPECT_STREQ(chatHistoryLine(3), "five");
    chatAddLine("Pilot", "six");
    EXPECT_STREQ(chatLastLine(), "Pilot: six");
    // Gone ten seconds on, with no new line: the draw expires them.
    sockNow += kChatExpiryMs;
    chatDraw();
    for (int i = 0; i < kChatHistory; ++i) {
        EXPECT_STREQ(chatHistoryLine(i), "") << i;
    }
}

TEST_F(Chat, GarblingFollowsDistanceAndEffectiveness)
{
    struct Case {
        float distance;
        float effectiveness;
        float fraction;
    };
    const Case cases[] = {{2500, 1.0f, 0.0f},   {60000, 1.0f, 0.6f},  {3000, 0.2f, 0.3f},
                          {12000, 0.3f, 0.2f}, {25000, 0.5f, 0.1f}, {50000, 0.1f, 1.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(chatFractionAt(c.distance * c.distance, c.effectiveness), c.fraction, 1e-5) << c.distance;
    }
    // Fraction 0 keeps the text; 1 changes the prefix's length worth of it; a null name never.
    chatAddGarbledLine("Ann", "hello there", 0.0f);
    EXPECT_STREQ(chatLastLine(), "Ann: hello there");
    chatAddGarbledLine(nullptr, "plain", 1.0f);
    EXPECT_STREQ(chatLastLine(), "plain");
    // Fraction 1 replaces every character by one of the alphabet's; the name stays.
    chatAddGarbledLine("Ann", "hello there", 1.0f);
    const std::string g = chatLastLine();
    ASSERT_EQ(g.size(), std::string("Ann: hello there").size());
    EXPECT_EQ(g.substr(0, 5), "Ann: ");
    EXPECT_NE(g, "Ann: hello there");
    EXPECT_EQ(g.find(' ', 5), std::string::npos);
}

TEST_F(Chat, AReceivedLineNamesItsSenderAndABadOneIsDropped)
{
    lobbyTakeSlot("Pilot", 2, false, kSlotHuman, NetAddress{}, -1, -1, -1, -1, false);
    NetPacket m;
    m.Begin(kNetMsgChat).WriteBool(true).WriteInt(0x02000001u).WriteFloat(1.0f).WriteString("far away");
    NetPacket in = received(m.Finish());
    chatReceive(in, 2);
    // Its ship is unknown here: shown as sent.
    EXPECT_STREQ(chatLastLine(), "Pilot: far away");
    for (int32_t cut = 0; cut < m.BodyLength(); ++cut) {
        testdebug::text.clear();
        NetPacket c;
        c.LoadFromWire(m.Data(), cut);
        chatReceive(c, 2);
        EXPECT_NE(testdebug::text.find("message 13 dropped"), std::string::npos) << cut;
    }
    EXPECT_STREQ(chatLastLine(), "Pilot: far away");
}

TEST_F(Chat, TheHostAdvertisesAnOpenGameEveryFiveSeconds)
{
    // The clock moves only when the test moves it: a slow machine's pumping is not five seconds.
    static uint32_t now;
    now = host_time_ms();
    host_set_tick_source([] { return now; });
    // A few idle passes of the update: whatever is on its way arrives.
    const auto passes = [](int n) { sessiontest::pump([&n] { return --n <= 0; }); };
    Peer* a = join("Pilot");
    netSetGameOpen(true);
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgAdvertise) >= 1; }));
    passes(30);
    const int before = a->count(kNetMsgAdvertise);
    EXPECT_EQ(before, 1);
    now += 4999;
    passes(30);
    EXPECT_EQ(a->count(kNetMsgAdvertise), before);
    now += 1;
    ASSERT_TRUE(pump([a, before] { return a->count(kNetMsgAdvertise) == before + 1; }));
    passes(30);
    EXPECT_EQ(a->count(kNetMsgAdvertise), before + 1);
    netSetGameOpen(false);
    host_set_tick_source(nullptr);
}

TEST(GameDispatch, EveryGameTypeHasAReceiverAndTheSessionsOwnHaveNone)
{
    for (int type = 0; type < 256; ++type) {
        NetPacket m;
        m.Begin(static_cast<uint8_t>(type)).Finish();
        NetPacket in = received(m);
        const bool session = type == 19 || type == 20 || type == 30 || type == 53 || type == 54 || type == 57 ||
                             type == 61 || type == 62;
        EXPECT_EQ(netDispatchGameMessage(in, 1), type >= 17 && type <= 65 && !session) << type;
    }
}

// ---- The history beside the HUD's message box ----

// The chat history runs from y 40, where the flight screen's message box (a network game's result
// in it) stands at the top: the chat's "Score: ..." lines must not print across the box.
class ChatBesideTheMessageBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        testclock::install(1000);
        hudMessagesFree();
        chatFreeLines();
        ASSERT_TRUE(screen.open(testtmp::freshDir("chatbox"), {10, 0}));
        hudSetFont(110);
        hudSetRampFormat(HudRampFormat{11, 31, 5, 63, 0, 31});
        hudSetEntryColor(7, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    void TearDown() override
    {
        chatFreeLines();
        hudMessagesFree();
        screen.close();
        testclock::uninstall();
    }
    // The frame's order: the chat, then the HUD's box over the view.
    void drawBoxAt(int x, int y, int width, int height)
    {
        screen.clear();
        hudMessagesDraw(x, y, width, height);
    }
    int chatInk(int y0, int y1)
    {
        screen.clear();
        chatDraw();
        return screen.inked(0, y0, 640, y1);
    }

    hudtest::Screen screen;
};

TEST_F(ChatBesideTheMessageBox, TheHistoryGoesBelowTheBoxWhileItShows)
{
    constexpr int kLine = hudtest::kGlyphHeight;
    for (int i = 0; i < kChatHistory; ++i) {
        chatAddLine(nullptr, "Score: Blue 1 Red 0");
    }
    EXPECT_GT(chatInk(40, 40 + kLine), 0) << "no box: the history starts at y 40";

    hudMessageAdd("VICTORY", "Blue wins (Red has no players left), Blue 1 Red 0", -1.0f, 1);
    drawBoxAt(180, 20, 240, 64);  // the flight screen's dialog region
    EXPECT_EQ(chatInk(0, 92), 0) << "nothing of the chat across the box or its backdrop";
    EXPECT_GT(chatInk(92, 92 + kLine), 0) << "the first line just below it";
    EXPECT_GT(chatInk(92 + 3 * kLine, 92 + 4 * kLine), 0) << "and the fourth";
    EXPECT_EQ(chatHistoryTop(kLine), 92);

    drawBoxAt(195, 352, 250, 76);  // a box clear of the history leaves it in place
    EXPECT_EQ(chatHistoryTop(kLine), 40);
    EXPECT_GT(chatInk(40, 40 + kLine), 0);

    // The flight screen's officers' bar under the box (0, 114, 640 x 12): the history goes below
    // that too, clear of its backdrop.
    Ship* ship = shipNew();
    BridgeScreen* flight = shipDefineScreen(ship, "Fullview", nullptr);
    ASSERT_EQ(shipSetBridgeInterface(ship, "Fullview", "verbal", 0, 0, 114, 640, 12, nullptr), 1);
    ASSERT_EQ(shipSetInterfaceRegion(ship, "Fullview", "verbal", 0, 0x2000, 0, nullptr), 1);
    shipEnterScreen(flight);
    shipSetPlayer(ship);
    ship->screenSet->current = flight;
    drawBoxAt(180, 20, 240, 64);
    EXPECT_EQ(chatHistoryTop(kLine), 134);
    EXPECT_EQ(chatInk(0, 134), 0);
    EXPECT_GT(chatInk(134, 134 + kLine), 0);
    shipSetPlayer(nullptr);
    shipFreeAll();
    shipReleaseFreed();

    hudMessagesFree();
    drawBoxAt(180, 20, 240, 64);  // no message: no box
    EXPECT_EQ(chatHistoryTop(kLine), 40);
}

}  // namespace
