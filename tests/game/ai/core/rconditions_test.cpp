/*
 * Checks that a ship's flee and attack conditions are parsed, evaluated and acted on as expected.
 * Condition lines arrive in postfix order between begin and end: comparisons are pushed on an
 * instruction stack, and/or combine two entries into one, and end turns the single remaining entry
 * into the program's root. Some tests feed the lines through ship text, others straight through
 * ParseConditionLine, and parser complaints are read back from testdebug::text. The last test puts
 * both programs under a monitor that posts to the agent's planner.
 */
#include "game/ai/core/rconditions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <limits>
#include <string>
#include <vector>

#include "game/ai/core/rorders.h"
#include "game/ai/core/rshipai.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "tests/support/rcells.h"
#include "zwk/debug.h"

namespace {

// Life Support is here for its space: a condition line splits at spaces, so a test has to name it
// as Life_Support.
constexpr const char* kSystems = "Resource: Hull:default:default:default:default:1000:0:on\n"
                                 "Resource: Warp:default:default:default:default:1000:0:on\n"
                                 "Resource: Life Support:default:default:default:default:1000:0:on\n";

class ConditionProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        debug_set_output(testdebug::capture);
        ship = world.AddShipFromText("Wolf", 1, RVector(), kSystems);
        // Cleared after the ship is built, so that tests comparing the whole captured text see
        // only what their own lines produced.
        testdebug::text.clear();
    }
    void TearDown() override { debug_set_output(nullptr); }

    // The slot is a pointer to a pointer because begin creates the program and stores it there;
    // without begin the slot stays null. A test that passes a local slot must delete the program
    // itself, while one stored in the ship is freed with the ship's AI.
    void Lines(const std::vector<const char*>& lines, RConditionProgram** slot)
    {
        for (const char* line : lines) {
            ParseConditionLine(ship, line, slot);
        }
    }
    // The lookup result is used unchecked, so the system has to be one of those in kSystems.
    void SetEfficiency(const char* system, float e) { shipFindResource(ship, system)->efficiency = e; }

    aiworld::World world;
    Ship* ship = nullptr;
};

// Counts its evaluations; answers a fixed value.
class Fixed : public RInstruction {
public:
    Fixed(int value, int* count) : value_(value), count_(count) {}
    int Evaluate(Ship*) override
    {
        // Counting inside Evaluate makes a skipped operand visible: its counter simply does not
        // move.
        ++*count_;
        return value_;
    }

private:
    int value_;
    int* count_;
};

TEST_F(ConditionProgram, ShipFileFleeConditionReadsAndEvaluatesWithShortCircuit)
{
    // Both conditions come from one ship text, each key feeding its own program. The lower-case
    // attackwhen on the begin line must reach the same program as the AttackWhen lines after it.
    Ship* s = world.AddShipFromText("Fox", 1, RVector(),
                                    "Resource: Hull:default:default:default:default:1000:0:on\n"
                                    "Resource: Warp:default:default:default:default:1000:0:on\n"
                                    "FleeWhen: begin\n"
                                    "FleeWhen: Hull < 0.25\n"
                                    "FleeWhen: Warp <= 0\n"
                                    "FleeWhen: or\n"
                                    "FleeWhen: end\n"
                                    "attackwhen: begin\n"
                                    "AttackWhen: Hull >= 0.5\n"
                                    "AttackWhen: end\n");
    ASSERT_NE(s->fleeWhen, nullptr);
    ASSERT_NE(s->fleeWhen->root, nullptr);
    // After end the parsing stack is gone and only the root remains, which is how a finished
    // program differs from one still being read.
    EXPECT_EQ(s->fleeWhen->stack, nullptr);
    ASSERT_NE(s->attackWhen, nullptr);
    // The last two rows sit on the limits. Hull 0.25 is not < 0.25 and warp 0.5 is not <= 0, so
    // flee is 0, and 0.25 >= 0.5 fails too. Hull 0.5 meets >= 0.5 while warp -1 meets <= 0, so
    // both programs answer 1: they are independent and may hold together.
    const struct {
        float hull, warp;
        int flee, attack;
    } cases[] = {
        {1.0f, 1.0f, 0, 1}, {0.2f, 1.0f, 1, 0}, {1.0f, 0.0f, 1, 1}, {0.25f, 0.5f, 0, 0}, {0.5f, -1.0f, 1, 1},
    };
    for (const auto& c : cases) {
        shipFindResource(s, "Hull")->efficiency = c.hull;
        shipFindResource(s, "Warp")->efficiency = c.warp;
        EXPECT_EQ(EvaluateConditionProgram(s->fleeWhen), c.flee) << c.hull << " " << c.warp;
        EXPECT_EQ(EvaluateConditionProgram(s->attackWhen), c.attack) << c.hull << " " << c.warp;
    }

    testdebug::text.clear();
    s->fleeWhen->Print("Flee");
    // The printout is framed by two rows of 43 slashes, with the operator first and its operands
    // indented by two spaces beneath it, although the source lines gave the operator last.
    const std::string slashes(43, '/');
    EXPECT_EQ(testdebug::text, slashes +
                                   "\nFlee instructions for Fox\nOR\n  Resource Hull < 0.250000\n"
                                   "  Resource Warp <= 0.000000\n" +
                                   slashes + "\n");

    // The two left operands share one counter and the two right operands the other. An or whose
    // left is 1 and an and whose left is 0 are both decided at once, so left reaches 2 and right
    // stays 0.
    int left = 0;
    int right = 0;
    RCompoundInstruction orTrue(RCompoundInstruction::kOr, new Fixed(1, &left), new Fixed(1, &right));
    EXPECT_EQ(orTrue.Evaluate(s), 1);
    RCompoundInstruction andFalse(RCompoundInstruction::kAnd, new Fixed(0, &left), new Fixed(1, &right));
    EXPECT_EQ(andFalse.Evaluate(s), 0);
    EXPECT_EQ(left, 2);
    EXPECT_EQ(right, 0) << "the right operand is not evaluated once the left decides";
    // Code 7 is neither kAnd nor kOr. Both operands are true, so a result of 0 can only come from
    // the operator being unknown. This runs after the counter checks because its operands use the
    // same counters.
    RCompoundInstruction unknown(7, new Fixed(1, &left), new Fixed(1, &right));
    EXPECT_EQ(unknown.Evaluate(s), 0);
}

TEST_F(ConditionProgram, DemoShipsCarryBothPrograms)
{
    for (const char* file : {"/demo/ships/warship/warship.shp", "/demo/ships/escort/escort.shp"}) {
        std::ifstream in(std::string(VH_SOURCE_DIR) + file);
        ASSERT_TRUE(in.good()) << file;
        std::stringstream text;
        text << in.rdbuf();
        // Cleared for each file, so a complaint found below belongs to this ship. Not every parser
        // message contains the word condition; the root checks further down catch a program that
        // ended with an empty or overfull stack.
        testdebug::text.clear();
        Ship* s = world.AddShipFromText("Demo", 1, RVector(), text.str().c_str());
        EXPECT_EQ(testdebug::text.find("condition"), std::string::npos) << file << testdebug::text;
        ASSERT_NE(s->fleeWhen, nullptr) << file;
        ASSERT_NE(s->attackWhen, nullptr) << file;
        EXPECT_NE(s->fleeWhen->root, nullptr) << file;
        EXPECT_NE(s->attackWhen->root, nullptr) << file;
        EXPECT_EQ(EvaluateConditionProgram(s->fleeWhen), 0) << "an undamaged ship does not flee: " << file;
        EXPECT_EQ(EvaluateConditionProgram(s->attackWhen), 1) << "an undamaged ship attacks: " << file;
        // Lowering the hull alone to 0.1 has to swap both answers, from attack to flee.
        shipFindResource(s, "Hull")->efficiency = 0.1f;
        EXPECT_EQ(EvaluateConditionProgram(s->fleeWhen), 1) << file;
        EXPECT_EQ(EvaluateConditionProgram(s->attackWhen), 0) << file;
    }
}

TEST_F(ConditionProgram, OperatorsCompareEfficiencyAndNotANumberIsFalse)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The limits 0.5 and 1 are exact in binary, so the equality rows do not depend on rounding. A
    // single = means the same as ==, but => and =< are refused. Any comparison with NaN is false,
    // whether it is the efficiency or the limit. Names match in any letter case, and an underscore
    // stands for a space.
    const struct {
        const char* line;
        float efficiency;
        int expected;  // -1: the line is refused, the program gets no root
    } cases[] = {
        {"Hull >= 0.5", 0.5f, 1},  {"Hull >= 0.5", 0.4f, 0}, {"Hull <= 0.5", 0.5f, 1},        {"Hull <= 0.5", 0.6f, 0},
        {"Hull > 0.5", 0.5f, 0},   {"Hull > 0.5", 0.6f, 1},  {"Hull < 0.5", 0.4f, 1},         {"Hull < 0.5", 0.5f, 0},
        {"Hull = 0.5", 0.5f, 1},   {"Hull == 0.5", 0.5f, 1}, {"Hull == 0.5", 0.4f, 0},        {"Hull => 0.5", 0.5f, -1},
        {"Hull =< 0.5", 0.5f, -1}, {"Hull ~ 0.5", 0.5f, -1}, {"Hull >= 0.5", nan, 0},         {"Hull < 0.5", nan, 0},
        {"Hull <= nan", 0.5f, 0},  {"hULL == 1", 1.0f, 1},   {"Life_Support > 0.9", 1.0f, 1},
    };
    for (const auto& c : cases) {
        RConditionProgram* program = nullptr;
        testdebug::text.clear();
        Lines({"begin", c.line, "end"}, &program);
        ASSERT_NE(program, nullptr);
        // Both systems get the same value, since a row may name either one and the other has no
        // influence on it.
        SetEfficiency("Hull", c.efficiency);
        SetEfficiency("Life Support", c.efficiency);
        if (c.expected < 0) {
            // The refused line pushes nothing, so end meets an empty stack and sets no root.
            EXPECT_EQ(program->root, nullptr) << c.line;
            const std::string line = c.line;
            // Skips the five characters of "Hull " and takes everything up to the next space: in
            // "Hull => 0.5" that space is at 7, giving two characters. A refused row naming
            // another system would need a different offset.
            const std::string op = line.substr(5, line.find(' ', 5) - 5);
            // Searched for rather than compared whole, because end adds its own message about the
            // empty stack.
            EXPECT_NE(testdebug::text.find("Operation " + op + " not recognized for Wolf's flee condition\n"),
                      std::string::npos)
                << testdebug::text;
        } else {
            EXPECT_EQ(EvaluateConditionProgram(program), c.expected) << c.line << " at " << c.efficiency;
        }
        delete program;
    }
    // A missing program, a missing resource and an operator code without a comparison all count as
    // false.
    EXPECT_EQ(EvaluateConditionProgram(nullptr), 0);
    RResourceInstruction noResource(nullptr, 0, 0.0);
    EXPECT_EQ(noResource.Evaluate(ship), 0);
    RResourceInstruction badCode(shipFindResource(ship, "Hull"), 5, 0.0);
    EXPECT_EQ(badCode.Evaluate(ship), 0);
}

TEST_F(ConditionProgram, FaultyProgramsAreReportedAndLeaveNoRoot)
{
    // Messages are compared whole, so an empty string means the lines must pass in silence. In the
    // first row Shields is refused, and "and" finds one entry, reports it and leaves it there, so
    // end can still make Hull < 0.5 the root. Lines before any begin create no program, and the
    // number in the message tells which kind of line it was. A second begin drops what was
    // stacked: otherwise Warp < 2 and Hull < 0.5 would both remain at end and there would be no
    // root.
    const struct {
        std::vector<const char*> lines;
        const char* message;
        bool root;
    } cases[] = {
        {{"begin", "Hull < 0.5", "Shields < 0.5", "and", "end"},
         "Resource/system Shields not found for Wolf's flee condition\n"
         "Error : instruction stack for Wolf has < 2 entries for operation 0\n",
         true},
        {{"begin", "Hull < 0.5", "or", "end"},
         "Error : instruction stack for Wolf has < 2 entries for operation 1\n",
         true},
        {{"begin", "Hull < 0.5", "Warp < 0.5", "end"},
         "Instruction stack has > 1 entries at end of parsing for ship Wolf\n",
         false},
        {{"begin", "end"}, "Instruction stack empty at end of parsing for ship Wolf\n", false},
        {{"Hull < 0.5"}, "(1) AI instruction pointer unexpectedly 0!\n", false},
        {{"end"}, "(2) AI instruction pointer unexpectedly 0!\n", false},
        {{"and"}, "(3) AI instruction pointer unexpectedly 0!\n", false},
        {{"OR"}, "(4) AI instruction pointer unexpectedly 0!\n", false},
        {{"begin", "Warp < 2", "BEGIN", "Hull < 0.5", "End"},
         "(1) AI instruction pointer unexpectedly NONZERO!\n",
         true},
        {{"begin", "Hull < 0.5", "end", "Warp < 2", "or", "and", "end"},
         "Condition line after end ignored for Wolf\n"
         "Condition line after end ignored for Wolf\n"
         "Condition line after end ignored for Wolf\n"
         "Condition line after end ignored for Wolf\n",
         true},
        {{"begin", "Hull < 0.5", "maybe", "", "   ", "Hull", "end"}, "", true},
    };
    for (const auto& c : cases) {
        RConditionProgram* program = nullptr;
        testdebug::text.clear();
        Lines(c.lines, &program);
        EXPECT_EQ(testdebug::text, c.message) << c.lines.front();
        // Only the rows without a begin come here; there is nothing to evaluate or delete.
        if (program == nullptr) {
            EXPECT_FALSE(c.root);
            continue;
        }
        EXPECT_EQ(program->root != nullptr, c.root) << c.message;
        // At 0.1 the surviving Hull condition is true, so a program with a root must answer 1 and
        // one without must answer 0.
        SetEfficiency("Hull", 0.1f);
        EXPECT_EQ(EvaluateConditionProgram(program), c.root ? 1 : 0) << c.message;
        delete program;
    }
}

TEST_F(ConditionProgram, LongWordsAndAFullStackAreRefusedWithoutLoss)
{
    RConditionProgram* program = nullptr;
    // One character over the limit of 63, tried first as the system name and then as the operator.
    const std::string longWord(64, 'H');
    Lines({"begin"}, &program);
    testdebug::text.clear();
    ParseConditionLine(ship, (longWord + " < 0.5").c_str(), &program);
    ParseConditionLine(ship, ("Hull " + longWord + " 0.5").c_str(), &program);
    EXPECT_NE(testdebug::text.find("has a word over 63 characters"), std::string::npos) << testdebug::text;
    EXPECT_EQ(program->stack->Count(), 0);

    // Forty pushes against a capacity of 32, so the last eight must be turned away without
    // disturbing those already stacked.
    for (int i = 0; i < 40; ++i) {
        ParseConditionLine(ship, "Hull < 0.5", &program);
    }
    EXPECT_EQ(program->stack->Count(), RInstructionStack::kCapacity) << "entries past 32 are dropped (and freed)";
    // Each operator replaces two entries by one, so 32 entries need 31 operators to leave the
    // single one that end requires. All operands are the same comparison, so any mix of and/or
    // gives the value of Hull < 0.5.
    for (int i = 0; i < RInstructionStack::kCapacity - 1; ++i) {
        ParseConditionLine(ship, i % 2 == 0 ? "and" : "or", &program);
    }
    ParseConditionLine(ship, "end", &program);
    ASSERT_NE(program->root, nullptr);
    SetEfficiency("Hull", 0.1f);
    EXPECT_EQ(EvaluateConditionProgram(program), 1);
    SetEfficiency("Hull", 0.9f);
    EXPECT_EQ(EvaluateConditionProgram(program), 0);
    delete program;

    // A program left unfinished frees what its stack holds.
    program = nullptr;
    Lines({"begin", "Hull < 0.5", "Warp < 0.5"}, &program);
    delete program;
}

TEST_F(ConditionProgram, MonitorAsksToChooseAgainUntilTheAgentFollows)
{
    // Written straight into the ship's own slots, so these programs belong to the ship and must
    // not be deleted here.
    Lines({"begin", "Hull >= 0.5", "end"}, &ship->attackWhen);
    Lines({"begin", "Warp < 0.5", "end"}, &ship->fleeWhen);
    RShipAI* agent = GetShipAI(ship);
    MonitorFleeAndAttackConditions monitor(testcells::Object(agent));
    EXPECT_STREQ(monitor.Name(), "MonitorFleeAndAttackConditions");

    // Attack holds from hull 0.5 up, flee below warp 0.5. In the fourth row both hold while the
    // ship is attacking and nothing is posted: an attack condition that holds settles the matter
    // before flee is looked at. Otherwise a message appears only when the condition that holds
    // differs from the current mode.
    const struct {
        uint32_t mode;
        float hull, warp;
        const char* message;  // none: no planner message
    } cases[] = {
        {0, 1.0f, 1.0f, "Attack mode/conditions triggered.\n"},
        {0, 0.1f, 0.1f, "Flee mode/conditions triggered.\n"},
        {0, 0.1f, 1.0f, nullptr},
        {RShipAI::kAttacking, 1.0f, 0.1f, nullptr},
        {RShipAI::kFleeing, 1.0f, 1.0f, "Attack mode/conditions triggered.\n"},
        {RShipAI::kFleeing, 0.1f, 0.1f, nullptr},
        {RShipAI::kAttacking, 0.1f, 0.1f, "Flee mode/conditions triggered.\n"},
    };
    for (const auto& c : cases) {
        // Both mode bits are cleared before the row's own is set, so no mode carries over from the
        // row before and the agent's other flags are kept.
        agent->flags = (agent->flags & ~(RShipAI::kAttacking | RShipAI::kFleeing)) | c.mode;
        SetEfficiency("Hull", c.hull);
        SetEfficiency("Warp", c.warp);
        // Without emptying the queue, a message from an earlier row would be counted in this one.
        agent->Planner()->ReleaseQueue();
        testdebug::text.clear();
        EXPECT_EQ(aiworld::StepFor(agent, monitor), RProcess::RUNNING);
        if (c.message == nullptr) {
            EXPECT_EQ(agent->Planner()->Count(), 0) << c.mode << " " << c.hull << " " << c.warp;
            EXPECT_EQ(testdebug::text, "");
        } else {
            ASSERT_EQ(agent->Planner()->Count(), 1) << c.message;
            // Both triggers post the same type; only the debug text tells attack from flee.
            EXPECT_EQ(agent->Planner()->Message(0).type, 8);
            EXPECT_EQ(testdebug::text, c.message);
        }
    }
    agent->Planner()->ReleaseQueue();

    // A ship without programs: nothing holds, nothing is posted.
    Ship* bare = world.AddShipFromText("Bare", 1, RVector(), kSystems);
    RShipAI* bareAgent = GetShipAI(bare);
    MonitorFleeAndAttackConditions bareMonitor(testcells::Object(bareAgent));
    EXPECT_EQ(aiworld::StepFor(bareAgent, bareMonitor), RProcess::RUNNING);
    EXPECT_EQ(bareAgent->Planner()->Count(), 0);

    // The AI teardown frees both programs.
    DeleteShipAI(ship);
    // The slots must be null as well as freed: evaluating a null program answers 0, whereas a
    // stale pointer would be followed.
    EXPECT_EQ(ship->fleeWhen, nullptr);
    EXPECT_EQ(ship->attackWhen, nullptr);
}

}  // namespace
