/*
 * Checks the game settings record in memory, over the wire and through the checked reader that
 * guards a receiver's agreed copy. A helper writes a record into one packet and loads those bytes
 * into another, so each read works on what a peer would receive. The refusal test spoils one field
 * at a time, captures the debug output and looks for the field's name there. The debug output is
 * process-wide, so that test puts the earlier one back at its end.
 */
#include "game/qvnet/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "../../support/debug_capture.h"
#include "game/qvnet/netpacket.h"
#include "zwk/debug.h"

namespace settings_test {

namespace {

NetPacket received(const GameSettings& settings)
{
    // Finish comes before the length and bytes are taken. LoadFromWire gets data that begins at
    // the header, but a length that counts the body alone.
    NetPacket out;
    out.Begin(kNetMsgGameSettings);
    settings.write(out);
    out.Finish();
    NetPacket in;
    in.LoadFromWire(out.Data(), out.BodyLength());
    return in;
}

TEST(GameSettings, ResetRecordWritesTheThirtySixByteBodyAndReadsBack)
{
    GameSettings s;
    s.reset();
    NetPacket wire = received(s);
    EXPECT_EQ(wire.BodyLength(), 36);

    // The record starts with a kind and a script that differ from the reset ones, so the checks
    // prove that read overwrites old values.
    GameSettings t;
    t.kind = 1;
    t.setStartScript("old");
    t.read(wire);
    EXPECT_EQ(t.kind, 0);
    EXPECT_EQ(t.timeLimit, 1);
    EXPECT_TRUE(t.basesRepair);
    EXPECT_EQ(t.maxShipPoints, -1);
    EXPECT_EQ(t.campaignIndex, -1);
    EXPECT_DOUBLE_EQ(t.gameSpeed, 1.0);
    // An empty script reads as an empty text, not as none.
    ASSERT_NE(t.startScript, nullptr);
    EXPECT_STREQ(t.startScript, "");
}

TEST(GameSettings, BudgetAndCopies)
{
    GameSettings s;
    EXPECT_FALSE(s.isOverBudget(100));
    // The limit is inclusive: 100 points fit a limit of 100 and exceed one of 99.
    s.maxShipPoints = 100;
    EXPECT_FALSE(s.isOverBudget(100));
    s.maxShipPoints = 99;
    EXPECT_TRUE(s.isOverBudget(100));

    s.setStartScript("start.int");
    s.ships[2].push_back({"Lancer", 40});
    GameSettings copy(s);
    // Clearing the source's script shows that the copy holds its own text rather than sharing the
    // pointer.
    s.setStartScript(nullptr);
    ASSERT_NE(copy.startScript, nullptr);
    EXPECT_STREQ(copy.startScript, "start.int");
    ASSERT_EQ(copy.ships[2].size(), 1u);
    EXPECT_EQ(copy.ships[2][0].cost, 40);
    copy.reset();
    // Reset keeps the ship lists.
    EXPECT_EQ(copy.startScript, nullptr);
    EXPECT_EQ(copy.ships[2].size(), 1u);
}

TEST(GameSettings, CheckedReaderRefusesFieldsOutOfRangeAndKeepsTheAgreedCopy)
{
    DebugOutputFn saved = debug_get_output();
    debug_set_output(testdebug::capture);
    struct Case {
        const char* field;
        void (*spoil)(GameSettings&);
    };
    // Each case leaves one field just outside its range, such as difficulty 6 where 5 is accepted.
    // NaN has its own case because every ordered comparison with it is false, so a plain
    // below-or-above test would let it through.
    const Case cases[] = {
        {"kind", [](GameSettings& g) { g.kind = 2; }},
        {"victory condition", [](GameSettings& g) { g.victoryCondition = -1; }},
        {"game type", [](GameSettings& g) { g.gameType = 2; }},
        {"difficulty", [](GameSettings& g) { g.difficulty = 6; }},
        {"game speed", [](GameSettings& g) { g.gameSpeed = 0.8; }},
        {"game speed", [](GameSettings& g) { g.gameSpeed = 1.25; }},
        {"game speed", [](GameSettings& g) { g.gameSpeed = std::numeric_limits<double>::quiet_NaN(); }},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that a message from the previous one cannot satisfy the
        // search.
        testdebug::text.clear();
        GameSettings sent;
        c.spoil(sent);
        GameSettings agreed;
        agreed.difficulty = 3;
        agreed.ships[0].push_back({"Own", 5});
        NetPacket wire = received(sent);
        EXPECT_FALSE(gameSettingsReadChecked(wire, agreed)) << c.field;
        EXPECT_NE(testdebug::text.find(std::string("message 30 dropped: bad ") + c.field), std::string::npos)
            << testdebug::text;
        EXPECT_EQ(agreed.difficulty, 3);
    }

    // The limits themselves pass; the receiver's own ship lists stay.
    GameSettings sent;
    sent.gameSpeed = 5.0 / 6.0;
    sent.difficulty = 5;
    sent.victoryCondition = 2;
    GameSettings agreed;
    agreed.ships[0].push_back({"Own", 5});
    NetPacket wire = received(sent);
    EXPECT_TRUE(gameSettingsReadChecked(wire, agreed));
    EXPECT_EQ(agreed.difficulty, 5);
    EXPECT_EQ(agreed.ships[0].size(), 1u);

    // A body cut short is refused too.
    NetPacket whole = received(sent);
    NetPacket cut;
    cut.LoadFromWire(whole.Data(), whole.BodyLength() - 3);
    EXPECT_FALSE(gameSettingsReadChecked(cut, agreed));
    // The checks above are all EXPECT, which carry on after a failure, so this restore is still
    // reached.
    debug_set_output(saved);
}

}  // namespace

}  // namespace settings_test
