// Script AI commands: the three-step protocol, the slots kept between commands, the reading of
// typed arguments, the keyword table, and ShipAIOrder.
#include "game/ai/core/rcommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>
#include <string>

#include "engine/object.h"
#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/followplans.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/plans/waitplan.h"
#include "game/ai/statbat.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/script/scriptasm.h"
#include "game/ship/ship.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

uint32_t FloatBits(float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// A command word and whether it must call a fighter back.
struct LineCaseR {
    const char* command;
    bool retrieves;
};

// Drives the commands through their global record, which is reset before and after each test.
// Run() makes the three steps: it sets the word, fills the slots from 1 upward and executes. Slots
// it is not given keep what earlier commands in the same test left there, and some tests rely on
// that. Ships travel as handles under an integer tag, floats as their bits.
class ScriptAICommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        aiCommandReset();
        alpha = world.AddShip("Alpha", 1, RVector(0, 0, 0));
        bravo = world.AddShip("Bravo", 2, RVector(0, 0, 3000));
        aiworld::World::MakeEnemies(1, 2);
    }
    void TearDown() override
    {
        aiCommandReset();
        debug_set_output(nullptr);
    }

    // Sets the command and slots 1.. in order, then executes.
    int Run(const char* command, std::initializer_list<std::pair<uint16_t, uint32_t>> slots)
    {
        // The word travels as an address inside the integer value, so the call needs no separate
        // string parameter.
        processAICommand(nullptr, kAICommandSetWord, 0, reinterpret_cast<uintptr_t>(command));
        int k = 1;
        for (const auto& [tag, value] : slots) {
            // With {alpha, bravo} Alpha lands in slot 1 and Bravo in slot 2.
            processAICommand(nullptr, k++, tag, value);
        }
        return processAICommand(nullptr, kAICommandExecute, 0, 0);
    }
    static std::pair<uint16_t, uint32_t> ShipSlot(Ship* ship) { return {kTagInt, interpretGetShipHandle(ship)}; }
    // A negative number keeps its two's complement bits: -3 is stored as 0xFFFFFFFD.
    static std::pair<uint16_t, uint32_t> Int(int32_t v) { return {kTagInt, static_cast<uint32_t>(v)}; }
    static std::pair<uint16_t, uint32_t> Float(float f) { return {kTagFloat, FloatBits(f)}; }

    // A ship without an agent and an agent without a plan both give "", so tests can compare the
    // result directly.
    std::string Root(Ship* ship) const
    {
        const char* name = ship->ai != nullptr ? ship->ai->RootPlanName() : nullptr;
        return name != nullptr ? name : "";
    }

    aiworld::World world;
    Ship* alpha = nullptr;
    Ship* bravo = nullptr;
};

TEST_F(ScriptAICommand, ProtocolLinesAndTheCommandsThatCannotMatch)
{
    struct Case {
        const char* command;
        const char* line;
    };
    // Both slots hold valid ships, so a refusal can come only from the word. The blank in "attack
    // " is enough to keep it from matching.
    const Case cases[] = {
        {nullptr, "Null command passed to processAICommand!\n"},
        {"", "Command passed to processAICommand has 0 characters!\n"},
        {"jump", ""},
        {"Kill", ""},
        {"nope", ""},
        {"quit", ""},
        {"vanish", ""},
        {"9attack", ""},
        {"attack ", ""},
        {"zzz", ""},
    };
    for (const Case& c : cases) {
        testdebug::text.clear();
        // Here the slots are filled before the word, the reverse of Run(); only the execute step
        // has to come last.
        processAICommand(nullptr, 1, kTagInt, interpretGetShipHandle(alpha));
        processAICommand(nullptr, 2, kTagInt, interpretGetShipHandle(bravo));
        processAICommand(nullptr, kAICommandSetWord, 0, reinterpret_cast<uintptr_t>(c.command));
        EXPECT_EQ(processAICommand(nullptr, kAICommandExecute, 0, 0), 0) << (c.command ? c.command : "null");
        EXPECT_EQ(testdebug::text.rfind(c.line, 0), 0u) << testdebug::text;
        // The starts-with check above holds for an empty line whatever was written, so silence is
        // checked separately.
        if (c.line[0] == '\0') {
            EXPECT_EQ(testdebug::text, "") << c.command;
        }
        EXPECT_EQ(Root(alpha), "") << (c.command ? c.command : "null");
    }
    // 33 is one past the last slot; slot 32 is filled successfully at the end of the test.
    for (int whatToDo : {33, -2, 1000}) {
        testdebug::text.clear();
        EXPECT_EQ(processAICommand(nullptr, whatToDo, kTagFloat, 5), 0);
        EXPECT_EQ(testdebug::text, "Invalid WhatToDo passed to processAICommand!\n");
    }
    // The refused calls carried a float tag, so the integer tag from the loop above shows that
    // slot 1 was not touched.
    EXPECT_EQ(aiCommandRecord().tags[1], kTagInt) << "nothing stored";
    processAICommand(nullptr, 32, kTagFloat, 0x12345678u);
    EXPECT_EQ(aiCommandRecord().tags[32], kTagFloat);
    EXPECT_EQ(aiCommandRecord().values[32], 0x12345678u);
}

TEST_F(ScriptAICommand, AttackInAnyCaseGivesTheFightPlan)
{
    for (const char* word : {"attack", "ATTACK", "AtTaCk"}) {
        testdebug::text.clear();
        EXPECT_EQ(Run(word, {ShipSlot(alpha), ShipSlot(bravo)}), 1) << word;
        EXPECT_EQ(Root(alpha), "FightPlan");
        EXPECT_NE(testdebug::text.find("Alpha ordered to attack Bravo\n"), std::string::npos) << testdebug::text;
    }
    // Cleared because the loop left the same line in the buffer, which would satisfy the check
    // below without a second run.
    testdebug::text.clear();
    EXPECT_EQ(processAICommand(nullptr, kAICommandExecute, 0, 0), 1) << "executing again runs the same command";
    EXPECT_NE(testdebug::text.find("Alpha ordered to attack Bravo\n"), std::string::npos);
}

TEST_F(ScriptAICommand, SlotOneMustHoldAShipHandle)
{
    Object3D* object = objNew();
    // A valid handle of the wrong kind: it names an object that is not a ship.
    const uint32_t objectHandle = interpretGetObjectHandle(object);
    // Each row spoils one thing: the tag, the two top bits that mark a handle, the index, or the
    // kind of thing named.
    const std::pair<uint16_t, uint32_t> notShips[] = {
        {kTagFloat, interpretGetShipHandle(alpha)},          // the right bits under a float tag
        {kTagInt, interpretGetShipHandle(alpha) & 0x3FFFFFFFu},  // no handle bits
        {kTagInt, 0xC0000000u | 0x3FFFFFFFu},                 // out of the table
        {kTagInt, objectHandle},
    };
    for (const auto& slot : notShips) {
        testdebug::text.clear();
        EXPECT_EQ(Run("clearavoidship", {slot}), 0);
        EXPECT_EQ(Run("TractorOff", {slot}), 0);
        // The agent must still be missing, which shows that the slot is checked before an agent is
        // made.
        EXPECT_EQ(alpha->ai, nullptr) << std::hex << slot.second;
        EXPECT_EQ(testdebug::text, "");
    }
    EXPECT_EQ(Run("clearavoidship", {ShipSlot(alpha)}), 1);
    ASSERT_NE(alpha->ai, nullptr) << "the agent is made for the command";
    EXPECT_EQ(alpha->ai->avoidShip, nullptr);
    objFree(object);
}

TEST_F(ScriptAICommand, NumbersTakeIntegersAndFloatsAndCountAnythingElseAsZero)
{
    // A wrong tag in a number slot is reported and read as 0, but the command still runs and
    // answers 1.
    EXPECT_EQ(Run("avoidship", {ShipSlot(alpha), ShipSlot(bravo), {kTagString, 0}}), 1);
    EXPECT_EQ(testdebug::text, "Floating point argument expected but not passed in script!\n");
    EXPECT_EQ(alpha->ai->avoidShip, bravo);
    EXPECT_EQ(alpha->ai->avoidShipDist, 0.0);

    // Integers are converted with their sign and are not limited to positive distances.
    EXPECT_EQ(Run("avoidship", {ShipSlot(alpha), ShipSlot(bravo), Int(-4000)}), 1);
    EXPECT_EQ(alpha->ai->avoidShipDist, -4000.0);
    EXPECT_EQ(Run("AvoidShipDist", {ShipSlot(alpha), Float(2.5f)}), 1);
    EXPECT_EQ(alpha->ai->avoidShipDist, 2.5);
    EXPECT_EQ(Run("avoidship20000", {ShipSlot(alpha), ShipSlot(bravo)}), 1);
    EXPECT_EQ(alpha->ai->avoidShipDist, 20000.0);

    testdebug::text.clear();
    // One slot of each sort: the integer and the float are read, and the string tag gives the
    // message and z = 0.
    Run("xgoto", {ShipSlot(alpha), Int(100), Float(-2.5f), {kTagDynString, 0}});
    EXPECT_EQ(testdebug::text.find("Floating point argument expected but not passed in script!\n"), 0u);
    const RVector p = ShipPosition(alpha);
    EXPECT_EQ(p.x, 100.0);
    EXPECT_EQ(p.y, -2.5);
    EXPECT_EQ(p.z, 0.0);

    // The dynamic bit on the float tag is ignored, so 0.5 is read. Tag 0 is no number, so its
    // value 99 counts as 0 and gives the one message.
    const uint16_t tags[3] = {kTagInt, kTagFloat | kTagDynamicBit, 0};
    const uint32_t values[3] = {static_cast<uint32_t>(-3), FloatBits(0.5f), 99};
    testdebug::text.clear();
    const RVector v = readScriptVector(tags, values);
    EXPECT_EQ(v.x, -3.0);
    EXPECT_EQ(v.y, 0.5);
    EXPECT_EQ(v.z, 0.0);
    EXPECT_EQ(testdebug::text, "Floating point argument expected but not passed in script!\n");
}

TEST_F(ScriptAICommand, ACommandReadsWhatEarlierCommandsLeftInSlotsItWasNotGiven)
{
    // Leaves 300 in slot 3 and 150 in slot 4 for the next command.
    ASSERT_EQ(Run("xfollow", {ShipSlot(alpha), ShipSlot(bravo), Int(300), Float(150.0f)}), 1);
    // Charlie is new and has no plan yet, so the plan examined below must come from the second
    // command.
    Ship* charlie = world.AddShip("Charlie", 1, RVector(900, 0, 0));
    // Only slots 1 and 2 are set, so distance and offset are read from what the first command
    // left. A script that means other values has to send them.
    ASSERT_EQ(Run("xfollow", {ShipSlot(charlie), ShipSlot(bravo)}), 1);
    const auto* plan = dynamic_cast<const XFollowPlan*>(charlie->ai->Planner()->Root());
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->distance, 300.0);
    EXPECT_EQ(plan->offset, 150.0);
}

TEST_F(ScriptAICommand, WaitSentWithAShipAloneWaitsWithTheNumberLeftInSlotTwo)
{
    // Puts 5 into slot 2. The "wait" below fills slot 1 only and so takes that 5 as its search
    // distance.
    Run("LaunchFighter", {ShipSlot(bravo), Int(5)});
    testdebug::text.clear();
    ASSERT_EQ(Run("wait", {ShipSlot(alpha)}), 1);
    const auto* plan = dynamic_cast<const WaitPlan*>(alpha->ai->Planner()->Root());
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->SearchDistance(), 5.0);
}

TEST_F(ScriptAICommand, OtherWordsOfTheLetterRCallAFighterBack)
{
    // "RamAttack" is a keyword of its own. "rAmAttackX" is not, so it falls through to the rule
    // for the letter r, as "Recall" does.
    const LineCaseR cases[] = {
        {"r", true}, {"Recall", true}, {"rAmAttackX", true},
        {"RamAttack", false}, {"RealPhysics", false}, {"RemainInFormation", false},
    };
    for (const LineCaseR& c : cases) {
        testdebug::text.clear();
        // The zeros overwrite slots 3 to 5, so words that read more numbers don't pick up those of
        // an earlier row.
        Run(c.command, {ShipSlot(alpha), Int(2), Int(0), Int(0), Int(0)});
        const bool retrieved = testdebug::text.find("Alpha ordered to retrieve fighter 2\n") != std::string::npos;
        EXPECT_EQ(retrieved, c.retrieves) << c.command << ": " << testdebug::text;
    }
    testdebug::text.clear();
    // Integer 0 is no ship handle, so the command ends before it orders anything.
    EXPECT_EQ(Run("r", {Int(0), Int(2)}), 0) << "no carrier";
    EXPECT_EQ(testdebug::text, "");
}

TEST_F(ScriptAICommand, LaunchFighterTakesWholeNumbersAndTheCarrierAsTarget)
{
    // The float in slot 3 stands where a whole number is expected. That is reported, and the
    // fighter is launched all the same.
    EXPECT_EQ(Run("LaunchFighter", {ShipSlot(alpha), Int(3), Float(2.0f)}), 1);
    EXPECT_EQ(testdebug::text.rfind("Long argument expected but not passed in script!\n", 0), 0u) << testdebug::text;
    EXPECT_NE(testdebug::text.find("Alpha ordered to launch fighter 3\n"), std::string::npos);
}

TEST_F(ScriptAICommand, StatisticalBattlesByNumber)
{
    // These commands take the battle number in slot 1 and the ship in slot 2, unlike the ship
    // orders. The battle must exist first: the same call succeeds after SBNew.
    EXPECT_EQ(Run("SBSideA", {Int(7), ShipSlot(alpha)}), 0);
    EXPECT_EQ(testdebug::text, "No StatBat 7 found so ship Alpha not added to SideA!\n");
    EXPECT_EQ(Run("SBNew", {Int(7)}), 1);
    EXPECT_EQ(Run("SBSideA", {Int(7), ShipSlot(alpha)}), 1);
    EXPECT_EQ(Run("SBSideB", {Int(7), ShipSlot(bravo)}), 1);
    EXPECT_EQ(Run("sbtd", {Int(7), Float(0.5f)}), 1);
    // The side already holds Bravo, and the count of 1 below shows that this call added nothing.
    EXPECT_EQ(Run("SBSideB", {Int(7), Int(0)}), 0) << "no ship in slot 2: nothing";
    const StatBattle* battle = StatBatFind(7);
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(battle->sideA.size(), 1u);
    EXPECT_EQ(battle->sideB.size(), 1u);
    EXPECT_EQ(battle->timeDilation, 0.5);
    testdebug::text.clear();
    EXPECT_EQ(Run("SBStartStat", {Int(7)}), 1);
    EXPECT_EQ(testdebug::text, "StatBat 7 ordered to run statistically!\n");
    // The battles are kept outside the fixture and hold its ships, so they are freed before the
    // world is.
    StatBatFreeAll();
}

TEST_F(ScriptAICommand, FormationKeywordsGiveTheirPlaceAndFpAnOffset)
{
    ASSERT_EQ(Run("fptla", {ShipSlot(alpha), ShipSlot(bravo)}), 1);
    EXPECT_NE(testdebug::text.find("Alpha ordered to follow Bravo at location tla\n"), std::string::npos)
        << testdebug::text;
    // "fptla" carries the place in the word itself, while "fp" reads an offset from slots 3 to 5.
    // The last is sent as a float and becomes z, so integers and floats can be mixed.
    ASSERT_EQ(Run("fp", {ShipSlot(alpha), ShipSlot(bravo), Int(10), Int(20), Float(30)}), 1);
    const auto* plan = dynamic_cast<const FollowShipPlan2*>(alpha->ai->Planner()->Root());
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->offset.z, 30.0);
}

// Goes the whole way from source text to plan: assemble, load the image, find the procedure and
// call it with two ship handles.
TEST_F(ScriptAICommand, AnAssembledScriptOrdersTheAttackEndToEnd)
{
    std::ifstream in(std::string(VH_SOURCE_DIR) + "/tests/game/ai/core/fixtures/aiattack.asm");
    std::stringstream source;
    source << in.rdbuf();
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(scriptAssemble(source.str(), &image, &error)) << error;
    interpretInit();
    ScriptProgram* program =
        interpretLoadProgramFromBuffer("aiattack.int", image.data(), static_cast<uint32_t>(image.size()));
    ASSERT_NE(program, nullptr);
    ScriptCallArg args[2] = {};
    args[0].kind = 3;
    // The cast keeps the handle's bits, although its top bits make the signed number negative.
    args[0].i = static_cast<int32_t>(interpretGetShipHandle(alpha));
    args[1].kind = 3;
    args[1].i = static_cast<int32_t>(interpretGetShipHandle(bravo));
    EXPECT_TRUE(interpretCallWithArgs(program, interpretFindProc(program, "attack"), args, 2));
    EXPECT_EQ(Root(alpha), "FightPlan");
    EXPECT_NE(testdebug::text.find("Alpha ordered to attack Bravo\n"), std::string::npos) << testdebug::text;
    EXPECT_EQ(alpha->ai->target, bravo);
    // The program goes first, while the interpreter it was loaded into is still running.
    interpretFreeProgram(program);
    interpretShutdown();
}

TEST_F(ScriptAICommand, ShipAIOrderRefusesModifierWordsWithoutAnAgent)
{
    EXPECT_EQ(ShipAIOrder(nullptr, "attack", 0, bravo), 0);
    // These words only change an agent that exists, so on a ship without one they are refused and
    // no agent is made for them.
    for (const char* word : {"+", "-", "learn", "on", "off", "save"}) {
        EXPECT_EQ(ShipAIOrder(alpha, word, 0, nullptr), 0) << word;
        EXPECT_EQ(alpha->ai, nullptr) << word;
    }
    // The answer is 0 here too, yet the call made an agent and switched the AI on; the result
    // alone doesn't show that.
    EXPECT_EQ(ShipAIOrder(alpha, "On", 0, nullptr), 0);
    ASSERT_NE(alpha->ai, nullptr) << "byte for byte: \"On\" is no modifier word";
    EXPECT_NE(alpha->aiFlags & kShipAIOn, 0u);
    EXPECT_EQ(ShipAIOrder(alpha, "off", 0, nullptr), 0);
    EXPECT_EQ(alpha->aiFlags & kShipAIOn, 0u) << "with an agent the word goes through";
    // Gives the agent a plan, so the checks below can show that a refused load leaves it in place.
    Run("attack", {ShipSlot(alpha), ShipSlot(bravo)});
    for (const char* word : {"LoadPlan", "loadplan"}) {
        EXPECT_EQ(ShipAIOrder(alpha, word, 0, bravo), 0) << "a ship is never taken for a plan";
        EXPECT_EQ(ShipAIOrder(alpha, word, 6, "text"), 0);
        EXPECT_EQ(Root(alpha), "FightPlan");
    }
    EXPECT_EQ(ShipAIOrder(alpha, "EStop", 0, nullptr), 1);
    EXPECT_GT(alpha->ai->emergencyStopTimer, 0.0);
}

}  // namespace
