// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// The lobby's pages on a started network session (loopback machine 1): page flow, the joining
// pages, the game list, the set-up page's chat and lock, the scenario choice, the ship purchase
// and the command-line start. Buttons are clicked through the control container; a small
// scenario catalogue and ship catalogue stand in for the game's.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/base/driver.h"
#include "game/base/tracked.h"
#include "game/qvnet/lobby.h"
#include "game/qvnet/lobby_internal.h"
#include "game/qvnet/netscript.h"
#include "game/qvnet/quoll.h"
#include "game/qvnet/sceninfo.h"
#include "game/qvnet/scrctrl.h"
#include "game/qvnet/session.h"
#include "game/qvnet/sessionmsg.h"
#include "game/qvnet/shipcfg.h"
#include "game/qvnet/slot.h"
#include "game/script/export.h"
#include "game/script/interpret.h"
#include "game/script/scriptasm.h"
#include "game/ship/ship_catalog.h"
#include "game/ui/mainmenu.h"
#include "host/host_time.h"
#include "session_fixture.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"

namespace {

using sessiontest::message;
using sessiontest::pump;

int g_quits = 0;
void countQuit()
{
    ++g_quits;
}

std::string proc(const char* name, const std::string& body, int arguments = 0)
{
    return std::string(".proc ") + name + " " + std::to_string(arguments) + "\n push_base\n" + body + " leave\n";
}

std::string value(const char* name, const std::string& v)
{
    return proc(name, " push " + v + "\n");
}

class LobbyBase : public sessiontest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        dir_ = testtmp::freshDir("lobby");
        std::filesystem::create_directories(dir_ / "patch");
        ASSERT_TRUE(testtmp::openPatchDatabase(dir_));
        interpretShutdown();
        exportReset();
        interpretInit();
        interpretSetPathHook(nullptr);
        netInitScriptOps();
        shipCatalogClear();
        shipCatalogAdd("demo", "Vanguard");
        shipCatalogAdd("demo", "Kite");
        netResetCommandLine();
        netSetQuitHandler(countQuit);
        g_quits = 0;
        scenarioCatalog().Clear();
    }
    void TearDown() override
    {
        lobbyResetState();
        scenarioCatalog().Clear();
        netSetQuitHandler(nullptr);
        netResetCommandLine();
        shipCatalogClear();
        interpretShutdown();
        exportReset();
        trackedCloseAll();
        db_shutdown();
        SessionTest::TearDown();
    }

    // The catalogue: a campaign "Patrol" (Vanguard and Kite) and a quick match "Duel" (Vanguard
    // alone; steps of 5 kills, 100 points).
    void writeCatalogue(bool withQuickMatch = true)
    {
        info("C", value("mscenarioGetType", "0") + value("mscenarioGetName", "\"Patrol\"") +
                      value("mscenarioGetDesc", "\"Hold the line.\"") + value("mscenarioGetStartScript", "\"c.int\"") +
                      value("mscenarioGetDefaultDiff", "3") +
                      proc("mscenarioGetShips", " push 0\n push \"Vanguard\"\n push 300\n op 0x81ff\n pop\n"
                                                " push 0\n push \"Kite\"\n addShipToScenario\n pop\n"
                                                " push 0\n push \"Nowhere\"\n addShipToScenario\n pop\n push 1\n"));
        std::string list = "C";
        if (withQuickMatch) {
            info("Q", value("mscenarioGetType", "1") + value("mscenarioGetName", "\"Duel\"") +
                          value("mscenarioGetStartScript", "\"q.int\"") + value("mscenarioGetDefaultKills", "10") +
                          value("mscenarioGetDefaultMaxShipPointValue", "500") +
                          proc("mscenarioModifyKills", " push 15\n", 2) +
                          proc("mscenarioGetShips", " push 0\n push \"Vanguard\"\n push 300\n op 0x81ff\n pop\n push 1\n"));
            list += "\nQ";
        }
        testtmp::writeFile(dir_ / "patch" / "netscen.lst", list);
        scenarioCatalog().Reload();
    }
    void info(const std::string& folder, const std::string& procs)
    {
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(scriptAssemble(".entry\n halt\n" + procs, &image, &error)) << error;
        testtmp::writeFile(dir_ / "patch" / folder / (folder + "info.int"), std::string(image.begin(), image.end()));
    }

    // The session's host connection made again to the raw host of becomeClient.
    void reconnect()
    {
        acceptedHost() = nullptr;
        ASSERT_TRUE(ConnectToHost(sessiontest::at(nettest::machine(1), nettest::streamPort())));
        ASSERT_TRUE(pump([] { return acceptedHost() != nullptr; }));
        hostSide.stream = acceptedHost();
    }
    static ControlContainer& c() { return controlContainer(); }
    static void click(int id)
    {
        ScreenButton* b = c().FindButton(id);
        ASSERT_NE(b, nullptr) << "button " << id << " on page " << lobbyCurrentPage();
        b->Click();
    }
    static std::string box() { return c().MessageBoxOpen() ? c().messageText : ""; }
    // The file written into the loose files, "" when none.
    std::string options() const
    {
        std::ifstream in(dir_ / "patch" / "options.cfg");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;
};

class LobbyFlow : public LobbyBase {};
class JoinPages : public LobbyBase {};
class GameList : public LobbyBase {};
class SetupPage : public LobbyBase {};
class ScenarioChoice : public LobbyBase {};
class ShipPurchase : public LobbyBase {};
class CommandLineStart : public LobbyBase {};
class LobbyHostile : public LobbyBase {};

// ---- Flow ----

TEST_F(LobbyFlow, OpeningShowsPageZeroAndClosingLeavesNoPage)
{
    EXPECT_EQ(lobbyFrame(42), 42) << "no page: the code comes back as it came";
    lobbyOpen();
    EXPECT_EQ(lobbyCurrentPage(), 0);
    EXPECT_STREQ(lobbyPlayerName(), "Default");
    EXPECT_NE(c().FindButton(2), nullptr);
    lobbySetScreen(1);
    lobbySetScreen(6);
    lobbyClose();
    EXPECT_EQ(lobbyCurrentPage(), -1);
    EXPECT_EQ(c().FindButton(0), nullptr) << "the page's controls went with it";
    EXPECT_EQ(lobbyFrame(7), 7);
    lobbyOpen();
    EXPECT_EQ(lobbyCurrentPage(), 0) << "whatever page was current when it closed";
}

TEST_F(LobbyFlow, PageMinusOneFromAnyPageDropsTheHostConnection)
{
    becomeClient();
    for (int page : {1, 3, 5, 8}) {
        if (netSession().hostConnection == nullptr) {
            reconnect();
        }
        lobbyOpen();
        lobbySetScreen(page);
        ASSERT_NE(netSession().hostConnection, nullptr);
        lobbySetScreen(-1);
        EXPECT_EQ(netSession().hostConnection, nullptr) << page;
        EXPECT_EQ(lobbyCurrentPage(), -1) << page;
    }
}

// Escape goes back as the page's own back button does: Back, Leave or Cancel; the pages that wait
// on the network have none and stay.
TEST_F(LobbyFlow, EscapeGoesBackAsThePagesBackButton)
{
    writeCatalogue();
    struct Case {
        int page, back;
    };
    const Case cases[] = {{1, 0}, {2, 1}, {3, 1}, {5, 1}, {6, 0}, {7, 7}, {8, 3}, {9, 3}, {10, 3}};
    for (const Case& k : cases) {
        lobbyOpen();
        lobbySetScreen(3);
        lobbyTakeSlot("Captain", 0, false, kSlotHuman, NetAddress{}, 0, 0, 0, -1, false);
        lobbyState().configSlot = 0;
        lobbyState().subPage = true;
        lobbySetScreen(k.page);
        ASSERT_EQ(lobbyCurrentPage(), k.page);
        EXPECT_EQ(lobbyFrame(27), 27) << "the key stays the lobby's";
        EXPECT_EQ(lobbyCurrentPage(), k.back) << "from page " << k.page;
        lobbyClose();
    }
    lobbyOpen();
    lobbyFrame('x');
    EXPECT_EQ(lobbyCurrentPage(), 0) << "another key does not go back";
    lobbyFrame(27);
    EXPECT_EQ(lobbyCurrentPage(), -1) << "from the first page Escape leaves the lobby";
}

// Over the message box Escape closes the box (its continuation runs), in help mode it ends help
// mode; only the next Escape goes back.
TEST_F(LobbyFlow, EscapeClosesTheMessageBoxAndHelpModeFirst)
{
    becomeClient();
    lobbyOpen();
    lobbySetScreen(6);
    lobbyConnectionFailed("Could not connect to host");
    ASSERT_TRUE(c().MessageBoxOpen());
    lobbyFrame(27);
    EXPECT_FALSE(c().MessageBoxOpen());
    EXPECT_EQ(lobbyCurrentPage(), 1) << "the failure's continuation ran: back to the game list";
    c().SetHelpMode(1);
    lobbyFrame(27);
    EXPECT_FALSE(c().HelpMode());
    EXPECT_EQ(lobbyCurrentPage(), 1);
    lobbyFrame(27);
    EXPECT_EQ(lobbyCurrentPage(), 0);
}

// Settings on the set-up page opens the scenario choice on the host only: a client stays on the
// page, where the description panel shows it the settings the host sent.
TEST_F(LobbyFlow, SettingsOpensTheChoiceOnTheHostAndIsInertOnAClient)
{
    writeCatalogue();
    lobbyOpen();
    lobbySetScreen(3);
    click(0);
    EXPECT_EQ(lobbyCurrentPage(), 8) << "the host's Settings: the campaign choice";
    EXPECT_TRUE(lobbyState().subPage);
    click(1);  // Cancel keeps the agreed settings
    EXPECT_EQ(lobbyCurrentPage(), 3);
    lobbyClose();

    becomeClient();
    lobbyOpen();
    SetLocalPlayerId(1);
    lobbySetScreen(3);
    lobbyTakeSlot("Bea", 1, false, kSlotHuman, NetAddress{}, -1, -1, -1, -1, false);
    GameSettings hosts;
    hosts.campaignIndex = 0;
    hosts.difficulty = 4;
    NetPacket settings = message(kNetMsgGameSettings);
    hosts.write(settings);
    hostSide.stream->Send(settings.Finish());
    ASSERT_TRUE(pump([] { return lobbyAgreedSettings().difficulty == 4; }));
    click(0);
    EXPECT_EQ(lobbyCurrentPage(), 3) << "a client's Settings opens nothing";
    EXPECT_FALSE(lobbyState().subPage);
    EXPECT_EQ(c().FindButton(0)->on, 0) << "and is not left pressed";
    EXPECT_STREQ(lobbyDescriptionLine(2), "Patrol");
    EXPECT_STREQ(lobbyDescriptionLine(3), "Hold the line.");
    EXPECT_STRNE(lobbyDescriptionLine(6), "");
    sessiontest::settle();
    EXPECT_EQ(hostSide.count(kNetMsgGameSettings), 0) << "nothing goes to the host";
}

// The lobby row stops the game clock and the menu's turning column for as long as the lobby is up,
// and leaves what the menu had stopped stopped.
TEST_F(LobbyFlow, TheLobbyRowPausesTheClockAndTheColumnUntilItIsLeft)
{
    DriverServices services{};
    services.pause_game = [](int pause) { mainSetPaused(pause); };
    mainSetDriverServices(services);
    mainSetPaused(0);
    netLobbyEnter();
    EXPECT_EQ(mainIsPaused(), 1);
    EXPECT_EQ(lobbyCurrentPage(), 0);
    netLobbyLeave();
    EXPECT_EQ(mainIsPaused(), 0);
    EXPECT_EQ(lobbyCurrentPage(), -1);

    mainSetPaused(1);
    netLobbyEnter();
    EXPECT_EQ(mainIsPaused(), 1);
    netLobbyLeave();
    EXPECT_EQ(mainIsPaused(), 1) << "the menu's own pause outlives the lobby";

    // The menu's turning column stands still under the pages, and only a turning one turns again.
    menuScrollResume();
    netLobbyEnter();
    EXPECT_EQ(menuScrollActive(), 0);
    netLobbyLeave();
    EXPECT_EQ(menuScrollActive(), 1);
    menuScrollPause();
    netLobbyEnter();
    netLobbyLeave();
    EXPECT_EQ(menuScrollActive(), 0) << "a column not yet turning stays so";

    mainSetDriverServices(DriverServices{});
    mainResetDriverState();
}

// ---- Joining pages ----

TEST_F(JoinPages, PageZeroRefusesBlankNamesAndIpxAndWritesTheName)
{
    lobbyOpen();
    struct Case {
        const char* name;
        int button;
        int page;
        const char* box;
    };
    const Case cases[] = {
        {"", 1, 0, "You must enter a name to continue."},
        {" ", 1, 0, "You must enter a name to continue."},
        // IPX does not exist here: the page stays, and says so.
        {"Ann Lee", 0, 0, "IPX/SPX is not available: only TCP/IP is offered."},
    };
    for (const Case& k : cases) {
        std::strcpy(lobbyState().playerName, k.name);
        click(k.button);
        EXPECT_EQ(lobbyCurrentPage(), k.page) << "\"" << k.name << "\"";
        EXPECT_EQ(box(), k.box) << "\"" << k.name << "\"";
        c().CloseMessageBox();
    }
    click(1);
    EXPECT_EQ(lobbyCurrentPage(), 1) << "a blank inside the name is fine";
    EXPECT_NE(options().find("defaultPlayerName = Ann Lee"), std::string::npos) << options();
}

TEST_F(JoinPages, AnswerReasonsAndTheThirdWrongPassword)
{
    struct Case {
        bool password, free, open;
        const char* reason;
    };
    const Case refusals[] = {{true, false, false, "Game closed"},
                             {true, false, true, "Game full"}};
    becomeClient();
    for (const Case& k : refusals) {
        if (netSession().hostConnection == nullptr) {
            reconnect();
        }
        lobbyOpen();
        lobbyNewGameReset();
        lobbySetScreen(4);
        EXPECT_FALSE(lobbyJoinAnswer(k.password, k.free, k.open));
        EXPECT_EQ(box(), k.reason);
        EXPECT_EQ(netSession().hostConnection, nullptr);
        c().CloseMessageBox();
        EXPECT_EQ(lobbyCurrentPage(), 1) << "a game-list join goes back to the list";
    }
    reconnect();
    lobbyOpen();
    lobbyNewGameReset();
    lobbySetScreen(4);
    // The first refusal is of the join sent before any password was asked: the page only asks.
    // A typed password refused says so on the page; Enter sends the page as Ok does.
    for (int retry = 1; retry <= 2; ++retry) {
        EXPECT_TRUE(lobbyJoinAnswer(false, true, true));
        EXPECT_EQ(lobbyCurrentPage(), 5);
        EXPECT_FALSE(c().MessageBoxOpen());
        const ScreenTextControl* said = c().FindText(2);
        if (retry == 1) {
            EXPECT_EQ(said, nullptr);
        } else {
            ASSERT_NE(said, nullptr);
            EXPECT_EQ(std::string(said->text), "Incorrect password");
        }
        std::strcpy(lobbyState().passwordEntry, "guess");
        if (retry == 1) {
            click(0);
        } else {
            lobbyFrame(13);
        }
        EXPECT_EQ(lobbyCurrentPage(), 4);
    }
    ASSERT_TRUE(pump([this] { return hostSide.count(kNetMsgJoin) == 2; }));
    EXPECT_FALSE(lobbyJoinAnswer(false, true, true));
    EXPECT_EQ(box(), "Incorrect password");
    c().CloseMessageBox();
    EXPECT_EQ(lobbyCurrentPage(), 1);
}

// A command-line joiner refused for want of a password is asked for it, not told it was wrong;
// the password is typed masked, and Cancel ends the program as the command line's other ends do.
TEST_F(JoinPages, ACommandLineJoinerIsAskedForThePassword)
{
    becomeClient();
    lobbyOpen();
    CommandLineJoinGame("127.0.0.1");
    lobbyNewGameReset();
    lobbySetScreen(4);
    EXPECT_TRUE(lobbyJoinAnswer(false, true, true));
    ASSERT_EQ(lobbyCurrentPage(), 5);
    EXPECT_FALSE(c().MessageBoxOpen());
    ASSERT_NE(c().FindTextInput(0), nullptr);
    EXPECT_NE(c().FindTextInput(0)->masked, 0);
    click(1);
    EXPECT_EQ(g_quits, 1);
}

// The host closing the connection while the password is typed is said at once, not when Ok sends
// the password over the dead link.
TEST_F(JoinPages, AHostThatClosesWhileThePasswordIsTypedIsToldAtOnce)
{
    becomeClient();
    reconnect();
    lobbyOpen();
    lobbyNewGameReset();
    lobbySetScreen(4);
    EXPECT_TRUE(lobbyJoinAnswer(false, true, true));
    ASSERT_EQ(lobbyCurrentPage(), 5);
    hostSide.stream->Kill("Not joined in time");
    ASSERT_TRUE(pump([] { return c().MessageBoxOpen(); }));
    EXPECT_EQ(box(), "Connection to host lost");
    EXPECT_EQ(netSession().hostConnection, nullptr);
    lobbyFrame(13);
    EXPECT_EQ(lobbyCurrentPage(), 1);
}

TEST_F(JoinPages, JoiningByAddressSendsTheRequestOrShowsTheFailure)
{
    lobbyOpen();
    std::strcpy(lobbyState().playerName, "Pilot");
    lobbySetScreen(6);
    char address[32];
    std::snprintf(address, sizeof address, "%u.%u.%u.%u", nettest::machine(7) >> 24, (nettest::machine(7) >> 16) & 255,
                  (nettest::machine(7) >> 8) & 255, nettest::machine(7) & 255);
    std::strcpy(lobbyState().hostAddress, address);
    click(0);
    ASSERT_EQ(lobbyCurrentPage(), 4);
    lobbyFrame(0);
    EXPECT_EQ(box(), "Could not connect to host");
    lobbyFrame(13);
    EXPECT_FALSE(c().MessageBoxOpen()) << "Enter closes the box";
    EXPECT_EQ(lobbyCurrentPage(), 6) << "a join by address goes back to the address";
    EXPECT_STREQ(lobbyState().hostAddress, address) << "kept, to be mended";

    // The same with a host listening: the join request carries the name and no password.
    SetHost(false);
    delete netSession().listener;
    netSession().listener = nullptr;
    auto* listener = new PacketSockListenStream(&netSession(), kSockFamilyTCP);
    ASSERT_EQ(listener->Listen(sessiontest::at(nettest::machine(1), nettest::streamPort())), kSockOk);
    listener->SetInputHandler(sessiontest::record);
    listener->SetAcceptCallback([](PacketSockStream* stream) { acceptedHost() = stream; });
    acceptedHost() = nullptr;
    sessiontest::peers().push_back(&hostSide);
    lobbySetScreen(6);
    std::snprintf(address, sizeof address, "%u.%u.%u.%u", nettest::machine(1) >> 24,
                  (nettest::machine(1) >> 16) & 255, (nettest::machine(1) >> 8) & 255, nettest::machine(1) & 255);
    std::strcpy(lobbyState().hostAddress, address);
    lobbyFrame(13);
    ASSERT_EQ(lobbyCurrentPage(), 4) << "Enter sends the address as Ok does";
    lobbyFrame(0);
    ASSERT_TRUE(pump([] { return acceptedHost() != nullptr; }));
    hostSide.stream = acceptedHost();
    ASSERT_TRUE(pump([this] { return hostSide.count(kNetMsgJoin) == 1; }));
    NetPacket join = hostSide.last(kNetMsgJoin);
    char name[32];
    char password[32];
    join.ReadString(name).ReadString(password);
    EXPECT_STREQ(name, "Pilot");
    EXPECT_STREQ(password, "");
    lobbyFrame(0);
    EXPECT_EQ(hostSide.count(kNetMsgJoin), 1) << "one request while the connect is in progress";
}

// ---- Game list and creation ----

TEST_F(GameList, EntriesByAddressAndNameRenewAndExpire)
{
    const NetAddress a = sessiontest::at(nettest::machine(2), 6003);
    const NetAddress b = sessiontest::at(nettest::machine(3), 6003);
    sockNow = 1000;
    lobbyGameAdvertised("Arena", a, false, true);
    lobbyGameAdvertised("Arena", b, false, true);  // same name, another host
    lobbyGameAdvertised("Second", a, true, true);  // same host, another name
    ASSERT_EQ(lobbyGameCount(), 3);
    sockNow = 5000;
    lobbyGameAdvertised("Arena", a, false, true);  // renewed in place
    EXPECT_STREQ(lobbyGameEntryName(0), "Arena");
    sockNow = 11000;
    lobbyExpireGames();
    EXPECT_EQ(lobbyGameCount(), 3) << "10000 ms unseen is not yet more than 10000";
    sockNow = 11001;
    lobbyExpireGames();
    ASSERT_EQ(lobbyGameCount(), 1);
    lobbySelectGame(0);
    NetAddress got;
    ASSERT_TRUE(lobbySelectedGameAddress(&got));
    EXPECT_TRUE(got.Equals(a));
    lobbyGameAdvertised("Arena", a, false, false);  // no longer accepting: gone at once
    EXPECT_EQ(lobbyGameCount(), 0);
    EXPECT_FALSE(lobbySelectedGameAddress(&got));
    // A clock that wrapped since the entry was seen.
    sockNow = 0xFFFFFF00u;
    lobbyGameAdvertised("Late", a, false, true);
    sockNow = 5000;
    lobbyExpireGames();
    EXPECT_EQ(lobbyGameCount(), 1);
    sockNow = 10001;
    lobbyExpireGames();
    EXPECT_EQ(lobbyGameCount(), 0);
}

// Join with no game chosen says what to do; the game-name page's password is typed masked.
TEST_F(GameList, JoinWithNothingChosenSaysSoAndTheGamesPasswordIsMasked)
{
    lobbyOpen();
    lobbySetScreen(1);
    click(1);
    EXPECT_EQ(lobbyCurrentPage(), 1);
    EXPECT_EQ(box(), "Choose a game in the list to join.");
    c().CloseMessageBox();
    lobbySetScreen(2);
    ASSERT_NE(c().FindTextInput(1), nullptr);
    EXPECT_EQ(c().FindTextInput(0)->masked, 0) << "the game's name shows";
    EXPECT_NE(c().FindTextInput(1)->masked, 0);
}

TEST_F(GameList, CreatingUnderTheProposedOrATypedName)
{
    writeCatalogue();
    lobbySetPlayerName("Vera");
    lobbyOpen();
    lobbySetScreen(1);
    click(0);
    ASSERT_EQ(lobbyCurrentPage(), 2);
    EXPECT_STREQ(lobbyGameName(), "Vera's Game");
    std::strcpy(lobbyState().gameName, "   ");
    click(0);
    EXPECT_EQ(box(), "You must enter a name to continue.");
    c().CloseMessageBox();
    std::strcpy(lobbyState().gameName, "Vera's Game");
    click(0);
    EXPECT_TRUE(IsHost());
    EXPECT_EQ(lobbyCurrentPage(), 8) << "a new game opens the scenario choice";
    EXPECT_STREQ(SlotName(0), "Vera");
    EXPECT_STREQ(netGameName(), "Vera's Game");
    EXPECT_EQ(options().find("defaultGameName"), std::string::npos);
    EXPECT_FALSE(lobbyDefaultGameNameSet());

    click(1);  // cancelling the first choice abandons the game
    EXPECT_EQ(lobbyCurrentPage(), 1);
    EXPECT_EQ(netGetGamePhase(), 0);
    click(0);
    std::strcpy(lobbyState().gameName, "Night Run");
    click(0);
    EXPECT_NE(options().find("defaultGameName = Night Run"), std::string::npos);
    lobbyClose();
    lobbyOpen();
    EXPECT_STREQ(lobbyGameName(), "Night Run") << "offered at the next opening";
}

// ---- Set-up page ----

TEST_F(SetupPage, RecipientListsPickWhoSeesTheLine)
{
    struct Case {
        int slot;
        const char* name;
        int team;
        const char* text;
        const char* shown;  // "" when not shown
    };
    const Case cases[] = {
        {1, "Zed", 5, "2,b:hi", "Ann: hi"},    // slot 1 is number 2
        {4, "Zed", 1, "2,b:hi", "Ann: hi"},    // team B
        {4, "bob", 5, "2,b:hi", "Ann: hi"},    // a name starting with b
        {4, "2nd", 5, "2,b:hi", "Ann: hi"},    // and with 2
        {4, "Zed", 5, "2,b:hi", ""},           // nobody else
        {4, "Zed", 5, "hello all", "Ann: hello all"},
        {4, "Zed", 5, ":to nobody", ""},
        {4, "Zed", 5, ",z:x", "Ann: x"},       // an empty recipient matches a named player
        {4, "Zed", 5, "ZE:quiet", "Ann: quiet"},
    };
    for (const Case& k : cases) {
        lobbyResetChat();
        ResetAllSlots();
        lobbyTakeSlot(k.name, k.slot, false, kSlotHuman, NetAddress{}, -1, -1, k.team, -1, false);
        SetLocalPlayerId(k.slot);
        lobbyHandleChat("Ann", k.text);
        EXPECT_STREQ(lobbyLastChatLine(), k.shown) << k.text << " to " << k.name;
    }
    SetLocalPlayerId(0);
}

TEST_F(SetupPage, ChatWhileChoosingArrivesInOrderAfterReturning)
{
    writeCatalogue();
    lobbyOpen();
    lobbySetScreen(3);
    lobbyAddChatLine("first");
    lobbySetScreen(8);
    lobbyAddChatLine("second");
    lobbyAddChatLine("third");
    EXPECT_STREQ(lobbyChatLine(99), "first") << "held while choosing";
    click(0);  // Ok
    ASSERT_EQ(lobbyCurrentPage(), 3);
    lobbyAddChatLine("fourth");
    EXPECT_STREQ(lobbyChatLine(96), "first");
    EXPECT_STREQ(lobbyChatLine(97), "second");
    EXPECT_STREQ(lobbyChatLine(98), "third");
    EXPECT_STREQ(lobbyChatLine(99), "fourth");
}

TEST_F(SetupPage, LockingTwiceSendsOnceAndEnterSendsTheChat)
{
    becomeClient();
    lobbyOpen();
    SetLocalPlayerId(1);
    lobbySetScreen(3);
    lobbyTakeSlot("Bea", 1, false, kSlotHuman, NetAddress{}, -1, -1, -1, -1, false);
    click(2);
    click(2);
    EXPECT_TRUE(SlotLocked(1));
    std::strcpy(lobbyState().chatInput, "ready");
    lobbyFrame(13);
    EXPECT_STREQ(lobbyState().chatInput, "");
    ASSERT_TRUE(pump([this] { return hostSide.count(kNetMsgLobbyChat) == 1; }));
    sessiontest::settle();
    EXPECT_EQ(hostSide.count(kNetMsgSlotSettings), 1);
    NetPacket chat = hostSide.last(kNetMsgLobbyChat);
    char from[32];
    char text[64];
    chat.ReadString(from).ReadString(text);
    EXPECT_STREQ(text, "ready");
}

// The team of a slot's last record among what the peer received, -1 when none came.
int recordedTeam(const sessiontest::Peer& peer, int slot)
{
    int team = -1;
    for (const std::vector<uint8_t>& m : peer.got) {
        if (m.size() < 4 || m[3] != kNetMsgSlotRecord) {
            continue;
        }
        NetPacket in;
        in.LoadFromWire(m.data(), static_cast<int32_t>(m.size()) - kNetHeaderSize);
        static SlotRecordBody body;
        int counts[kNetRaces];
        for (int r = 0; r < kNetRaces; ++r) {
            counts[r] = static_cast<int>(lobbyAgreedSettings().ships[r].size());
        }
        if (netReadSlotRecord(in, body, counts) && body.slot == slot) {
            team = body.team;
        }
    }
    return team;
}

// The TEAM column: a new game's slots each start on a team of their own (slot 0 on A, slot 1 on
// B, ...), whatever the table held before; a player's pick reaches the host in the player's own
// settings, and every player in the slot's record.
TEST_F(SetupPage, TeamsStartApartAndAPickReachesTheHostAndEveryPlayer)
{
    writeCatalogue();
    for (int i = 0; i < kNetSlots; ++i) {
        SetSlotTeam(i, 0);
    }
    lobbySetPlayerName("Vera");
    lobbyOpen();
    lobbySetScreen(1);
    click(0);  // Create
    click(0);  // under the proposed name: the scenario choice
    click(0);  // Ok: the set-up page
    ASSERT_EQ(lobbyCurrentPage(), 3);
    for (int i = 0; i < kNetSlots; ++i) {
        EXPECT_EQ(SlotTeam(i), i) << i;
    }

    sessiontest::Peer* bo = join("Bo");
    ASSERT_EQ(SlotState(1), kSlotHuman);
    EXPECT_EQ(recordedTeam(*bo, 1), 1);
    // Bo picks team C.
    NetPacket settings = message(kNetMsgSlotSettings);
    settings.WriteBool(false)
        .WriteShort(static_cast<uint16_t>(SlotRace(1)))
        .WriteShort(static_cast<uint16_t>(SlotShip(1)))
        .WriteShort(2)
        .WriteShort(static_cast<uint16_t>(-1));
    SlotConfiguration(1)->write(settings);
    bo->stream->Send(settings.Finish());
    ASSERT_TRUE(pump([bo] { return recordedTeam(*bo, 1) == 2; }));
    EXPECT_EQ(SlotTeam(1), 2);
    // The host steps its own team: A becomes B, and Bo hears it.
    click(503);
    EXPECT_EQ(SlotTeam(0), 1);
    ASSERT_TRUE(pump([bo] { return recordedTeam(*bo, 0) == 1; }));
}

// A client's team button steps its own slot's team and sends it to the host.
TEST_F(SetupPage, AClientsTeamPickGoesToTheHost)
{
    becomeClient();
    lobbyOpen();
    SetLocalPlayerId(1);
    lobbySetScreen(3);
    lobbyTakeSlot("Bea", 1, false, kSlotHuman, NetAddress{}, -1, -1, -1, -1, false);
    ASSERT_EQ(SlotTeam(1), 1);
    click(513);
    click(513);
    EXPECT_EQ(SlotTeam(1), 3);
    ASSERT_TRUE(pump([this] { return hostSide.count(kNetMsgSlotSettings) == 2; }));
    NetPacket sent = hostSide.last(kNetMsgSlotSettings);
    static SlotSettingsBody body;
    int counts[kNetRaces];
    for (int r = 0; r < kNetRaces; ++r) {
        counts[r] = static_cast<int>(lobbyAgreedSettings().ships[r].size());
    }
    ASSERT_TRUE(netReadSlotSettings(sent, body, counts));
    EXPECT_EQ(body.team, 3);
    // Another player's button is not this client's to press.
    lobbyTakeSlot("Cy", 2, false, kSlotHuman, NetAddress{}, -1, -1, -1, -1, false);
    click(523);
    EXPECT_EQ(SlotTeam(2), 2);
}

// ---- Scenario choice ----

TEST_F(ScenarioChoice, SpeedSliderEndsAndInverse)
{
    char text[16];
    lobbyShowSpeed(lobbySpeedFromSlider(0, 0, 168), text, sizeof text);
    EXPECT_STREQ(text, "0.833");
    lobbyShowSpeed(lobbySpeedFromSlider(168, 0, 168), text, sizeof text);
    EXPECT_STREQ(text, "1.200");
    EXPECT_EQ(lobbySliderFromSpeed(5.0 / 6.0, 0, 168), 0);
    EXPECT_EQ(lobbySliderFromSpeed(1.0, 0, 168), 76);
}

TEST_F(ScenarioChoice, CampaignPageLoadsShipsAndSendsTheChoice)
{
    writeCatalogue();
    lobbyOpen();
    EXPECT_EQ(lobbyWorkingSettings().campaignIndex, 0);
    EXPECT_EQ(lobbyWorkingSettings().difficulty, 3);
    const auto& ships = lobbyWorkingSettings().ships[0];
    ASSERT_EQ(ships.size(), 2u) << "a ship outside the catalogue is not added";
    EXPECT_EQ(ships[0].cost, 300);
    EXPECT_EQ(ships[1].cost, 100) << "no cost given";
    sessiontest::Peer* joined = join("Bea");
    lobbySetScreen(8);
    click(2);
    EXPECT_STREQ(c().FindButton(2)->label, "Voss");
    click(0);
    EXPECT_EQ(lobbyCurrentPage(), 3);
    EXPECT_STREQ(lobbyGetStartScript(), "c.int");
    ASSERT_TRUE(pump([joined] { return joined->count(kNetMsgGameSettings) == 2; }));
    EXPECT_STREQ(lobbyDescriptionLine(2), "Patrol");
    EXPECT_STREQ(lobbyDescriptionLine(6), "Difficulty Level: Voss");
}

TEST_F(ScenarioChoice, QuickMatchStepsAndTheOtherKind)
{
    writeCatalogue(false);
    lobbyOpen();
    lobbySetScreen(8);
    click(3);
    EXPECT_EQ(box(), "No multiplayer games of that type exist.");
    c().CloseMessageBox();

    writeCatalogue(true);
    lobbyWorkingSettings().quickMatchIndex = -1;
    lobbySetScreen(9);
    GameSettings& w = lobbyWorkingSettings();
    EXPECT_EQ(w.quickMatchIndex, 0) << "entry 0 chosen when none is";
    EXPECT_EQ(w.killGoal, 10);
    EXPECT_EQ(w.maxShipPoints, 500);
    EXPECT_EQ(w.victoryCondition, 0);
    click(12);
    EXPECT_EQ(w.victoryCondition, 2) << "down from conquest is time limit";
    click(11);
    click(11);
    EXPECT_EQ(w.victoryCondition, 1);
    click(13);
    EXPECT_EQ(w.killGoal, 15);
    EXPECT_STREQ(c().FindButton(6)->label, "15 Kills");
    w.quickMatchIndex = -1;
    click(13);
    EXPECT_EQ(w.killGoal, 15) << "no quick match chosen: no step";
    w.difficulty = 0;
    click(17);
    click(18);
    click(18);
    EXPECT_EQ(w.difficulty, 5) << "down from 0 wraps to 5";
}

TEST_F(ScenarioChoice, ClientOnThePurchasePageReturnsWhenSettingsArrive)
{
    writeCatalogue();
    becomeClient();
    lobbyOpen();
    SetLocalPlayerId(1);
    lobbySetScreen(3);
    lobbyTakeSlot("Bea", 1, false, kSlotHuman, NetAddress{}, -1, -1, -1, -1, false);
    lobbyState().configSlot = 1;
    lobbyState().subPage = true;
    lobbySetScreen(10);
    NetPacket settings = message(kNetMsgGameSettings);
    lobbyAgreedSettings().write(settings);
    hostSide.stream->Send(settings.Finish());
    ASSERT_TRUE(pump([] { return lobbyCurrentPage() == 3; }));
    EXPECT_STREQ(SlotName(1), "Bea") << "back from a sub-page the slots stay";
}

// Campaign, Quick Match and Campaign again: Ok sends the campaign the page shows, with its own
// start script and ships and no goal, not those of the quick match visited on the way.
TEST_F(ScenarioChoice, TogglingTheKindTwiceSendsTheShownScenario)
{
    writeCatalogue();
    lobbyOpen();
    lobbySetScreen(8);
    click(3);
    ASSERT_EQ(lobbyCurrentPage(), 9);
    EXPECT_STREQ(lobbyWorkingSettings().startScript, "q.int");
    click(12);  // the quick match's time limit
    ASSERT_EQ(lobbyWorkingSettings().victoryCondition, 2);
    click(3);
    ASSERT_EQ(lobbyCurrentPage(), 8);
    click(0);
    ASSERT_EQ(lobbyCurrentPage(), 3);
    EXPECT_STREQ(lobbyGetStartScript(), "c.int");
    EXPECT_EQ(lobbyAgreedSettings().victoryCondition, 0) << "the campaign sends no goal of the quick match";
    EXPECT_STREQ(lobbyDescriptionLine(2), "Patrol");
    ASSERT_EQ(lobbyAgreedSettings().ships[0].size(), 2u);
    EXPECT_EQ(lobbyAgreedSettings().ships[0][1].name, "Kite");
    // Cancel drops the edits: Settings shows the agreed campaign again.
    click(0);  // Settings
    click(3);
    click(1);  // Cancel on the quick match
    EXPECT_EQ(lobbyWorkingSettings().kind, kScenarioCampaign);
    EXPECT_STREQ(lobbyWorkingSettings().startScript, "c.int");
}

// Ok with the ship lists as they were keeps every player's ship; other lists choose every ship
// anew, and the chat says so.
TEST_F(ScenarioChoice, OkKeepsTheShipsUnlessTheListsChange)
{
    writeCatalogue();
    lobbyOpen();
    lobbySetScreen(3);
    lobbyTakeSlot("Captain", 0, false, kSlotHuman, NetAddress{}, -1, -1, -1, -1, false);
    sessiontest::Peer* bea = join("Bea");
    ASSERT_EQ(SlotState(1), kSlotHuman);
    SlotSetShip(1, 1);  // Bea in the Kite, the campaign's second ship
    const std::string said = "New scenario settings: every player's ship was chosen anew.";
    click(0);  // Settings: the campaign
    click(2);  // another difficulty, the same ships
    click(0);  // Ok
    ASSERT_EQ(lobbyCurrentPage(), 3);
    EXPECT_EQ(SlotShip(1), 1);
    EXPECT_NE(lobbyLastChatLine(), said);
    click(0);
    click(3);  // the quick match: the Vanguard alone
    click(0);
    ASSERT_EQ(lobbyCurrentPage(), 3);
    EXPECT_EQ(SlotShip(1), 0);
    EXPECT_STREQ(SlotShipClassName(1), "Vanguard");
    EXPECT_EQ(lobbyLastChatLine(), said);
    ASSERT_TRUE(pump([bea] { return bea->count(kNetMsgGameSettings) == 3; }));
}

// A client says it too, from the settings alone: not for the first settings of its game, and not
// for settings that leave the lists as they were.
TEST_F(ScenarioChoice, AClientIsToldWhenNewSettingsChooseTheShipsAnew)
{
    writeCatalogue();
    becomeClient();
    lobbyOpen();
    ASSERT_TRUE(lobbyJoinAnswer(true, true, true));
    lobbyTakeSlot("Bea", 1, false, kSlotHuman, NetAddress{}, 0, 0, -1, -1, false);
    const std::string said = "New scenario settings: every player's ship was chosen anew.";
    GameSettings sent;
    sent.kind = kScenarioQuickMatch;
    sent.quickMatchIndex = 0;
    const auto send = [this, &sent] {
        NetPacket settings = message(kNetMsgGameSettings);
        sent.write(settings);
        hostSide.stream->Send(settings.Finish());
    };
    const struct {
        int16_t kind;
        int16_t difficulty;
        bool told;
    } steps[] = {{kScenarioQuickMatch, 0, false}, {kScenarioQuickMatch, 4, false}, {kScenarioCampaign, 4, true}};
    for (const auto& step : steps) {
        lobbyAddChatLine("-");
        sent.kind = step.kind;
        sent.campaignIndex = step.kind == kScenarioCampaign ? 0 : -1;
        sent.difficulty = step.difficulty;
        send();
        ASSERT_TRUE(pump([&step] { return lobbyAgreedSettings().difficulty == step.difficulty &&
                                          lobbyAgreedSettings().kind == step.kind; }));
        EXPECT_EQ(lobbyLastChatLine() == said, step.told) << step.kind << " " << step.difficulty;
    }
}

// ---- Ship purchase ----

TEST_F(ShipPurchase, CrewAndMarinesStepWithinTheCapacity)
{
    struct Case {
        int crew, marines, group, delta, capacity;
        int wantCrew, wantMarines;
    };
    const Case cases[] = {
        {1, 0, 0, -1, 10, 1, 0},    // crew stays at 1
        {0, 0, 1, -1, 10, 0, 0},    // marines stay at 0
        {4, 6, 1, +1, 10, 3, 7},    // marines rise, crew falls
        {1, 9, 1, +1, 10, 1, 9},    // crew at 1: nothing moves
        {10, 0, 0, +1, 10, 10, 0},  // at the capacity
        {5, 5, 0, +1, 10, 6, 4},
    };
    ShipConfiguration& w = lobbyPurchaseConfiguration();
    for (const Case& k : cases) {
        w.crew = static_cast<int16_t>(k.crew);
        w.marines = static_cast<int16_t>(k.marines);
        lobbyPurchaseStepPeople(k.group, k.delta, k.capacity);
        EXPECT_EQ(w.crew, k.wantCrew) << k.crew << "/" << k.marines << " group " << k.group << " " << k.delta;
        EXPECT_EQ(w.marines, k.wantMarines) << k.crew << "/" << k.marines << " group " << k.group << " " << k.delta;
    }
    w.crewExperience = 1.0f;
    lobbyPurchaseStepExperience(0, -0.01f);
    EXPECT_FLOAT_EQ(w.crewExperience, 1.0f);
    w.marinesExperience = 9999.0f;
    lobbyPurchaseStepExperience(1, 0.01f);
    EXPECT_FLOAT_EQ(w.marinesExperience, 9999.0f);
}

TEST_F(ShipPurchase, BudgetDisablesOkAndATeammatesPurchaseUpdatesTheTotal)
{
    writeCatalogue();
    lobbyOpen();
    lobbySetScreen(3);
    lobbyTakeSlot("Captain", 0, false, kSlotHuman, NetAddress{}, 0, 0, 0, -1, false);
    lobbyTakeSlot("Mate", 2, false, kSlotHuman, NetAddress{}, 0, 1, 0, -1, false);
    GameSettings& a = lobbyAgreedSettings();
    a.maxShipPoints = -1;
    a.teamSharePoints = true;
    lobbyState().configSlot = 0;
    lobbyState().subPage = true;
    lobbySetScreen(10);
    ASSERT_EQ(lobbyCurrentPage(), 10);
    EXPECT_EQ(c().FindButton(0)->hasFaces, 0) << "unlimited: Ok enabled";
    const std::string before = c().FindText(6)->text;
    a.maxShipPoints = 50;
    lobbyPurchaseSlotUpdate(2);  // a teammate's record arrived
    EXPECT_NE(c().FindButton(0)->hasFaces, 0) << "over budget: Ok disabled";
    EXPECT_STREQ(c().FindText(6)->text, before.c_str());
    click(0);
    EXPECT_EQ(lobbyCurrentPage(), 10) << "Ok does nothing over budget";
    a.maxShipPoints = -1;
    lobbyPurchaseSlotUpdate(0);
    EXPECT_EQ(lobbyCurrentPage(), 3) << "the configured slot changed elsewhere";
}

// The purchase page enters space for its display (what entering returns is the network queue's
// answer, 0 here) and leaves it again, also when a command-line copy ends the program from the
// page after losing its host.
TEST_F(ShipPurchase, ThePageLeavesTheSpaceItEntered)
{
    mainResetDriverState();  // out of space, whatever ran before
    DriverServices services{};
    services.enter_space = [] {
        mainSetInSpace(1);
        return 0;
    };
    services.leave_space = [] { mainSetInSpace(0); };
    mainSetDriverServices(services);
    writeCatalogue();
    const auto purchase = [] {
        lobbyOpen();
        lobbySetScreen(3);
        lobbyTakeSlot("Captain", 0, false, kSlotHuman, NetAddress{}, 0, 0, 0, -1, false);
        lobbyState().configSlot = 0;
        lobbyState().subPage = true;
        lobbySetScreen(10);
    };
    purchase();
    ASSERT_EQ(lobbyCurrentPage(), 10);
    EXPECT_EQ(mainInSpace(), 1);
    click(1);  // Cancel
    EXPECT_EQ(lobbyCurrentPage(), 3);
    EXPECT_EQ(mainInSpace(), 0);

    CommandLineJoinGame("127.0.0.1");
    purchase();
    ASSERT_EQ(mainInSpace(), 1);
    lobbyConnectionFailed("Connection to host lost");
    c().CloseMessageBox();
    EXPECT_EQ(g_quits, 1);
    EXPECT_EQ(mainInSpace(), 0) << "the page was left before the end";
    mainSetDriverServices(DriverServices{});
    mainResetDriverState();
}

// ---- Command-line start ----

TEST_F(CommandLineStart, NamesAndTheAddressAreCut)
{
    CommandLineSetPlayerName("Kestrel");
    netSetDefaultPlayerName("FromOptions");
    EXPECT_STREQ(lobbyPlayerName(), "Kestrel") << "-n wins over the options file";
    netResetCommandLine();
    netSetDefaultPlayerName("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_STREQ(lobbyPlayerName(), "ABCDEFGHIJKLMNOPQRSTUVWX");
    netSetDefaultGameName("Twenty-five characters!!!");
    EXPECT_STREQ(lobbyGameName(), "Twenty-five characters!!");
    EXPECT_TRUE(lobbyDefaultGameNameSet());
    const std::string address(300, '9');
    CommandLineJoinGame(address.c_str());
    EXPECT_EQ(std::strlen(lobbyHostAddress()), 255u);
    EXPECT_EQ(IsNetGameFromCommandLine(), 1);
    EXPECT_EQ(IsNetGameFromCommandLine2(), 1);
    EXPECT_EQ(IsHostFromCommandLine(), 0);
}

uint32_t g_fakeNow = 0;
uint32_t fakeNow()
{
    return g_fakeNow;
}

TEST_F(CommandLineStart, TheWaitEndsOneMillisecondAfterSixtySeconds)
{
    host_set_tick_source(fakeNow);
    g_fakeNow = 5000;
    EXPECT_FALSE(CommandLineWaitTimedOut());
    g_fakeNow = 65000;
    EXPECT_FALSE(CommandLineWaitTimedOut());
    g_fakeNow = 65001;
    EXPECT_TRUE(CommandLineWaitTimedOut());
    g_fakeNow = 100;  // the clock wrapped: the wait starts over
    EXPECT_FALSE(CommandLineWaitTimedOut());
    g_fakeNow = 60099;
    EXPECT_FALSE(CommandLineWaitTimedOut());
    g_fakeNow = 60100;
    EXPECT_TRUE(CommandLineWaitTimedOut());
    host_set_tick_source(nullptr);
}

TEST_F(CommandLineStart, HostPassesThePagesByItselfAndAClientRetriesUntilTheWaitEnds)
{
    writeCatalogue();
    scenarioCatalog().Clear();  // the lobby's opening reads it
    CommandLineHostGame();
    CommandLineSetPlayerName("PilotA");
    SetHost(false);
    ResetAllSlots();
    lobbyOpen();
    EXPECT_EQ(lobbyCurrentPage(), 8) << "name, list, game name, set-up, then the choice";
    EXPECT_STREQ(lobbyGameName(), "PilotA's Game");
    EXPECT_TRUE(IsHost());
    EXPECT_STREQ(SlotName(0), "PilotA");
    ASSERT_NE(c().FindListBox(0), nullptr);
    EXPECT_EQ(c().FindListBox(0)->Count(), 1) << "the campaign is listed";
    EXPECT_EQ(g_quits, 0);
    lobbySetScreen(0);
    EXPECT_EQ(g_quits, 1) << "page 0 a second time ends the program";

    lobbyResetState();
    netResetCommandLine();
    host_set_tick_source(fakeNow);
    g_fakeNow = 1000;
    char address[32];
    std::snprintf(address, sizeof address, "%u.%u.%u.%u", nettest::machine(7) >> 24, (nettest::machine(7) >> 16) & 255,
                  (nettest::machine(7) >> 8) & 255, nettest::machine(7) & 255);
    CommandLineJoinGame(address);
    SetHost(false);
    g_quits = 0;
    lobbyOpen();
    ASSERT_EQ(lobbyCurrentPage(), 4);
    for (int frame = 0; frame < 3; ++frame) {
        lobbyFrame(0);
        g_fakeNow += 30000;
    }
    EXPECT_FALSE(c().MessageBoxOpen()) << "retried every frame within the wait";
    lobbyFrame(0);
    g_fakeNow += 1;
    lobbyFrame(0);
    EXPECT_EQ(box(), "Could not connect to host");
    c().CloseMessageBox();
    EXPECT_EQ(g_quits, 1) << "dismissing the box ends the program";
    host_set_tick_source(nullptr);
}

// ---- Hostile input ----

TEST_F(LobbyHostile, FloodsLongTextsAndForeignIndexesLeaveTheLobbyGoing)
{
    // Advertisements from many addresses: the list stops at 64.
    for (uint32_t i = 0; i < 80; ++i) {
        lobbyGameAdvertised("Flood", sessiontest::at(nettest::machine(2) + i, 6003), false, true);
    }
    EXPECT_EQ(lobbyGameCount(), kLobbyGamesMax);
    EXPECT_NE(testdebug::text.find("the game list is full"), std::string::npos);

    // Long chat: "%s: %s" of two 255-character texts is cut, never written past.
    lobbyOpen();
    lobbySetScreen(3);
    const std::string name(255, 'n');
    const std::string text(255, 't');
    lobbyHandleChat(name.c_str(), text.c_str());
    EXPECT_EQ(std::strlen(lobbyLastChatLine()), 499u);

    // Settings naming scenarios this catalogue does not have.
    writeCatalogue(false);
    becomeClient();
    GameSettings foreign;
    foreign.kind = 0;
    foreign.campaignIndex = 7;
    foreign.quickMatchIndex = 3;
    NetPacket m = message(kNetMsgGameSettings);
    foreign.write(m);
    m.Finish();
    NetPacket in;
    in.LoadFromWire(m.Data(), m.WireSize() - kNetHeaderSize);
    lobbyReceiveSettings(in);
    EXPECT_EQ(lobbyAgreedSettings().campaignIndex, -1);
    EXPECT_EQ(lobbyAgreedSettings().quickMatchIndex, -1);
    EXPECT_NE(testdebug::text.find("campaign 7 is not in the catalogue"), std::string::npos);
    EXPECT_STREQ(lobbyDescriptionLine(2), "") << "no campaign named";

    // A join answer nobody asked for, with the lobby on the game list.
    lobbySetScreen(1);
    EXPECT_FALSE(lobbyJoinAnswer(true, false, true));
    EXPECT_EQ(box(), "Game full");
    c().CloseMessageBox();
    EXPECT_EQ(lobbyCurrentPage(), 1);
}

}  // namespace

namespace {

// A command-line copy ends the program from inside the lobby (its game over, or the host gone):
// the catalogue's scenario scripts are still loaded then, and the program's exit must not free
// them into an interpreter whose tables are already gone.
TEST_F(CommandLineStart, LeavingTheProgramWithTheCatalogueLoadedExitsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            writeCatalogue();
            lobbyOpen();
            netSetQuitHandler(nullptr);
            QuitGameNow();
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
