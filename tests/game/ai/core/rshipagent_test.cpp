/*
 * Checks the ship agent through a small simulated world: how it is created from a ship's data, how
 * it tracks other ships by pointer and name, whom it treats as an enemy, and how it takes on
 * plans. A later group loads a script and registers an opcode that records the plan names passed
 * to the plan-done callback. Those tests concentrate on order: a replaced plan is reported once,
 * and a new plan may arrive during a tick or from inside the notification itself. A few free
 * helper functions are tested without a world.
 */
#include "game/ai/core/rshipai.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/object.h"
#include "game/ai/core/ria_memory.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/qvnet/quaternion.h"
#include "game/script/handles.h"
#include "game/ship/ship.h"
#include "game/space/galaxy.h"
#include "game/ship/team.h"
#include "tests/game/script/script_fixture.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

// A leaf plan whose process runs until removed.
class HoldPlan : public RPlan {
public:
    HoldPlan(const char* name, RIA* agent) : RPlan(name, agent) {}
    // A bare process has no callback and keeps running, so the plan does not end by itself and a
    // test decides when it is replaced.
    RProcess* CreateProcess() override { return new RProcess("hold"); }
};

class ShipAgent : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    // The world is a member and is destroyed after this runs, so what it prints on the way out is
    // not captured.
    void TearDown() override { debug_set_output(nullptr); }

    aiworld::World world;
};

// The first GetShipAI call creates the agent, so personality and flags must be set on the ship
// before it. Later calls return the same agent.
TEST_F(ShipAgent, NewAgentStartsFromItsTableAndLeavesTheAIOff)
{
    Ship* s = world.AddShip("Lance", 1, RVector(10, 20, 30));
    s->personality[0] = 0.25f;
    s->personality[1] = 2.0f;  // clamped
    s->personality[2] = 0.75f;
    // The extra 0x10 bit shows that creation clears the two AI bits and leaves others alone.
    s->aiFlags = kShipAIOn | kShipAIFlies | 0x10;
    RShipAI* ai = GetShipAI(s);
    EXPECT_EQ(GetShipAI(s), ai);
    EXPECT_EQ(s->ai, ai);
    EXPECT_EQ(s->aiFlags, 0x10u) << "AI on and AI flies cleared, nothing else";
    EXPECT_EQ(ai->ship, s);
    EXPECT_EQ(ai->GetIdentity(), s);
    EXPECT_EQ(ai->flags, 0x10000000u);
    EXPECT_EQ(ai->flags2, 0u);
    EXPECT_EQ(ai->gunnerMode, 2);
    EXPECT_EQ(ai->avoidShipDist, 10000.0);
    EXPECT_EQ(ai->target, nullptr);
    EXPECT_STREQ(ai->targetName, "");
    EXPECT_EQ(ai->perceptions, nullptr);
    EXPECT_EQ(ai->motionSync, nullptr);
    ASSERT_EQ(ai->pathCount, 96);
    // Checks both ends of the path arrays, which start out filled with the ship's own position.
    for (int i : {0, 95}) {
        EXPECT_EQ(ai->pathPositions[i].z, 30.0);
        EXPECT_EQ(ai->pathForward[i].z, 1.0);
        EXPECT_EQ(ai->pathLength[i], 0.0);
    }
    EXPECT_EQ(ai->RewardWeight(), 0.25);
    // The table held 2.0, and weights are limited to the range 0 to 1.
    EXPECT_EQ(ai->HarmWeight(), 1.0);
    EXPECT_EQ(ai->Temperature(), 0.75);
    EXPECT_EQ(GetShipGunnerMode(s), 2);
}

TEST_F(ShipAgent, AShipFilesPersonalityBecomesItsAgentsWeights)
{
    // The three numbers become reward, harm and temperature in that order; -3 falls below the
    // range and ends up as 0.
    Ship* s = world.AddShipFromText("Filed", 1, RVector(), "Personality: 0.125 0.5 -3\n");
    RShipAI* ai = GetShipAI(s);
    EXPECT_EQ(ai->RewardWeight(), 0.125);
    EXPECT_EQ(ai->HarmWeight(), 0.5);
    EXPECT_EQ(ai->Temperature(), 0.0) << "clamped into [0, 1]";
    world.Step(3);
    EXPECT_EQ(world.Failure(), "");
}

TEST_F(ShipAgent, SettersCopyAtMostThirtyOneCharactersAndRefindTheSameShip)
{
    Ship* me = world.AddShip("Me", 1);
    Ship* other = world.AddShip("Twin", 1);
    // Differs from the ship before it only in letter case, so a search by name that ignored case
    // would stop at the wrong one.
    Ship* namesake = world.AddShip("twin", 1);
    RShipAI* ai = GetShipAI(me);

    ai->SetEscort(other);
    EXPECT_STREQ(ai->escortName, "Twin");
    EXPECT_EQ(ai->RefindEscort(), other) << "the held ship, not the first of that name";
    ai->SetAvoidShip(namesake);
    EXPECT_EQ(ai->RefindAvoidShip(), namesake);
    // Unlinking comes before freeing so that the lookup is tested while the ship's memory still
    // exists: being absent from the list is enough to lose it.
    shipUnlink(namesake);
    EXPECT_EQ(ai->RefindAvoidShip(), nullptr) << "no longer in the list";
    shipFree(namesake);
    ai->SetAvoidShip(nullptr);
    EXPECT_EQ(ai->avoidShip, nullptr);
    EXPECT_STREQ(ai->avoidShipName, "");

    // Exactly 31 characters, the longest name that fits beside the terminator in a 32-byte buffer;
    // it must arrive whole.
    std::snprintf(other->name, sizeof other->name, "%s", std::string(31, 'n').c_str());
    ai->SetTargetQuiet(other);
    EXPECT_EQ(std::string(ai->targetName), std::string(31, 'n'));
    EXPECT_EQ(me->targetShip, nullptr) << "the quiet form leaves the ship's own target alone";
    // The text has 20 characters and 19 are kept, so the final "s" is dropped.
    ai->SetPreferredChoice("ExactlyNineteenChars");
    EXPECT_STREQ(ai->preferredChoice, "ExactlyNineteenChar");
}

TEST_F(ShipAgent, SetTargetTargetsTheShipOnceItsAttackPointsExist)
{
    Ship* me = world.AddShip("Me", 1);
    Ship* foe = world.AddShip("Foe", 2);
    RShipAI* ai = GetShipAI(me);
    ai->SetTarget(foe);
    EXPECT_EQ(ai->target, foe);
    EXPECT_STREQ(ai->targetName, "Foe");
    EXPECT_EQ(me->targetShip, foe);

    // With the target's list in place, setting the same target again alters nothing at all.
    attackInfoAdopt(foe, new AttackInfo);
    // This call runs with the list in place. The two fields are then altered by hand as markers,
    // and if the next call did any work it would overwrite them.
    ai->SetTarget(foe);
    me->targetShip = nullptr;
    std::snprintf(ai->targetName, sizeof ai->targetName, "changed");
    ai->SetTarget(foe);
    EXPECT_EQ(me->targetShip, nullptr);
    EXPECT_STREQ(ai->targetName, "changed");

    ai->SetTarget(nullptr);
    EXPECT_EQ(ai->target, nullptr);
    EXPECT_STREQ(ai->targetName, "");
}

// The team table gives 0 for friendly, 1 for neutral and 2 for hostile. Being the enemy to kill
// adds hostility without removing the other answer, so in the fourth case a ship is hostile and
// friendly at once.
TEST_F(ShipAgent, HostilityFollowsTheTeamTableOrTheEnemyToKill)
{
    Ship* me = world.AddShip("Me", 1);
    Ship* other = world.AddShip("Other", 2);
    RShipAI* ai = GetShipAI(me);
    struct Case {
        int relationship;
        bool enemyToKill;
        int hostile, friendly, neutral;
    };
    const Case cases[] = {
        {0, false, 0, 1, 0}, {1, false, 0, 0, 1}, {2, false, 1, 0, 0}, {0, true, 1, 1, 0}, {1, true, 1, 0, 1},
    };
    for (const Case& c : cases) {
        teamSetRelationship(1, 2, c.relationship);
        // Fixed at hostile, so reading the table in the wrong direction would turn the cases with
        // 0 and 1 hostile.
        teamSetRelationship(2, 1, 2);  // the other way round never counts
        ai->enemyToKill = c.enemyToKill ? other : nullptr;
        EXPECT_EQ(ai->IsHostile(other), c.hostile) << c.relationship << c.enemyToKill;
        EXPECT_EQ(ai->IsFriendly(other), c.friendly) << c.relationship;
        EXPECT_EQ(ai->IsNeutral(other), c.neutral) << c.relationship;
    }
    EXPECT_EQ(ai->IsHostile(nullptr), 0);
    EXPECT_EQ(ai->IsFriendly(nullptr), 0);
    EXPECT_EQ(ai->IsNeutral(nullptr), 0);
}

// Each enemy-team ship added before the first search has one property that rules it out, so a null
// result means that each of these filters works. Adding one ordinary enemy then shows that the
// search can succeed.
TEST_F(ShipAgent, EnemySearchSkipsWhatItMustNotChase)
{
    aiworld::World::MakeEnemies(1, 2);
    Ship* me = world.AddShip("Me", 1);
    Ship* cloaked = world.AddShip("Cloaked", 2);
    cloaked->flags |= kShipCloaked;
    Ship* invulnerable = world.AddShip("Invulnerable", 2);
    invulnerable->flags |= 0x400000;
    Ship* away = world.AddShip("Away", 2);
    away->system[1] = 4;
    Ship* targeted = world.AddShip("Targeted", 2);
    Ship* planet = world.AddShip("Planet", 2);
    planet->flags2 |= kShip2Celestial;
    Ship* camera = world.AddShip("Camera", 2);
    shipSetCameraShip(camera);
    Ship* friendShip = world.AddShip("Friend", 1);
    RShipAI* ai = GetShipAI(me);
    // Already being the target is what excludes this ship; the quiet setter is enough for that.
    ai->SetTargetQuiet(targeted);
    EXPECT_EQ(ai->FindEnemyInSystem(), nullptr);
    Ship* plain = world.AddShip("Plain", 2);
    EXPECT_EQ(ai->FindEnemyInSystem(), plain);
    // A teammate becomes hostile this way. It was added before Plain, so it is found first.
    ai->enemyToKill = friendShip;
    EXPECT_EQ(ai->FindEnemyInSystem(), friendShip) << "the first hostile in list order";
    // The camera ship is set without reference to a world, so it is cleared before the ship it
    // points to goes away.
    shipSetCameraShip(nullptr);
}

// Short names are not padded: "ab" with "cruiser" gives "abcrui", while "frigate" with "cruiser"
// gives "frigcrui". With no opponent the key is the own part alone.
TEST_F(ShipAgent, LearningMemoryKeyJoinsTheFirstFourCharactersOfBothFileNames)
{
    struct Case {
        const char* own;
        const char* opponent;  // null: none
        const char* key;
    };
    const Case cases[] = {
        {"ab", "cruiser", "abcrui"},
        {"ab", nullptr, "ab"},
        {"frigate", "cruiser", "frigcrui"},
        {"frig", "c", "frigc"},
    };
    for (const Case& c : cases) {
        Ship* me = world.AddShip("Me", 1, RVector(), c.own);
        Ship* opponent = c.opponent != nullptr ? world.AddShip("Them", 2, RVector(), c.opponent) : nullptr;
        RShipAI* ai = GetShipAI(me);
        ai->OpenLearningMemory(opponent);
        ASSERT_NE(ai->MemoryFile(), nullptr) << c.key;
        EXPECT_STREQ(ai->MemoryFile()->Name(), c.key);
        // The directory uses the full name of the ship's file, unlike the shortened key.
        EXPECT_EQ(std::string(ai->MemoryFile()->Directory()->Name()), std::string("ships\\") + c.own);
    }
}

TEST_F(ShipAgent, AddPlanSwitchesTheAIOnAndSaysSo)
{
    Ship* s = world.AddShip("Lance", 1);
    RShipAI* ai = GetShipAI(s);
    EXPECT_EQ(GetShipAIPlanName(s), nullptr);
    // Set by hand so that the check below can see AddPlan clear it; left set, it would silence the
    // report when this plan ends.
    ai->flags |= RShipAI::kPlanEndReported;
    ai->AddPlan(new HoldPlan("Patrol", ai));
    EXPECT_NE(s->aiFlags & kShipAIOn, 0u);
    EXPECT_EQ(ai->flags & RShipAI::kPlanEndReported, 0u);
    EXPECT_NE(testdebug::text.find("Lance given plan Patrol\n"), std::string::npos) << testdebug::text;
    EXPECT_STREQ(GetShipAIPlanName(s), "Patrol");
    EXPECT_STREQ(ai->RootPlanName(), "Patrol");
    ClearShipAIFlags(s, kShipAIOn);
    // The ship-level lookup depends on the AI-on bit, so clearing that bit is enough to make it
    // answer null.
    EXPECT_EQ(GetShipAIPlanName(s), nullptr) << "AI off: none";
}

// The record is created on demand by the first received state, and also by ResetMotionSync once it
// has been deleted. Later messages reuse it, so the pointer stays the same between them.
TEST_F(ShipAgent, AMotionRecordComesWithTheFirstReceivedStateAndGoesWithTheAgent)
{
    Ship* s = world.AddShip("Remote", 1, RVector(1, 2, 3));
    RShipAI* ai = GetShipAI(s);
    const float position[3] = {4, 5, 6};
    const float velocity[3] = {0, 0, 1};
    const Quaternion orientation;
    const Quaternion spin;
    ai->ReceiveMotionSync(position, velocity, orientation, spin, 1000);
    MotionSyncRecord* record = ai->motionSync;
    ASSERT_NE(record, nullptr);
    ai->ReceiveMotionSync(position, velocity, orientation, spin, 1016);
    EXPECT_EQ(ai->motionSync, record) << "kept for later messages";
    world.Step(2);
    EXPECT_EQ(world.Failure(), "");
    EXPECT_NE(ai->ResetMotionSync(), nullptr);
    ai->DeleteMotionSync();
    EXPECT_EQ(ai->motionSync, nullptr);
    ai->ResetMotionSync();
    SendShipMotionNow(s);  // no session: nothing to send, the record stays
    EXPECT_NE(ai->motionSync, nullptr);
}

TEST(ShipAgentHelpers, DoubleArrayRangeAndExtremes)
{
    RDoubleArray none(0);
    // With fewer than two values there is no spread, so the range is 0 even for an array of size
    // zero.
    EXPECT_EQ(none.Range(), 0.0);
    RDoubleArray one(1);
    one.values[0] = 5.0;
    EXPECT_EQ(one.Range(), 0.0);
    RDoubleArray a(4);
    EXPECT_EQ(a.values[3], 0.0) << "zeroed";
    const double v[] = {3.0, -1.5, 7.0, 2.0};
    std::copy(std::begin(v), std::end(v), a.values);
    double lo = 0.0;
    double hi = 0.0;
    a.MinMax(lo, hi);
    EXPECT_EQ(lo, -1.5);
    EXPECT_EQ(hi, 7.0);
    // The largest value less the smallest: 7.0 - (-1.5) = 8.5.
    EXPECT_EQ(a.Range(), 8.5);
}

TEST(ShipAgentHelpers, SystemBodiesByNameInAnyCase)
{
    QVBody bodies[3]{};
    std::strcpy(bodies[0].name, "Sol");
    std::strcpy(bodies[1].name, "Vesta Belt");
    std::strcpy(bodies[2].name, "vesta belt");
    QVSystem system{};
    system.bodyCount = 3;
    for (int i = 0; i < 3; ++i) {
        system.bodies[i] = &bodies[i];
    }
    // Bodies 1 and 2 match equally well when case is ignored, and the earlier one wins. The whole
    // name must match, so "Vesta" alone finds nothing.
    EXPECT_EQ(FindSystemBodyByName(&system, "VESTA BELT"), &bodies[1]);
    EXPECT_EQ(FindSystemBodyByName(&system, "Vesta"), nullptr);
    EXPECT_EQ(FindSystemBodyByName(nullptr, "Sol"), nullptr);
    EXPECT_EQ(ShipStarSystem(nullptr), nullptr);
}

TEST(ShipAgentHelpers, OrbitRateVectorTurnsWithTheSideOfTheAxis)
{
    const RVector d(0, 1, 0);
    // A zero last argument gives no turn, whichever side the axis is on.
    EXPECT_EQ(OrbitRateVector(RVector(), d, 2.0, RVector(1, 0, 0), RVector(0, 0, 1), 0.0).y, 0.0);
    // (B - A) x axis = (1,0,0) x (0,0,1) = (0,-1,0): against d, so the rate is negative.
    EXPECT_EQ(OrbitRateVector(RVector(), d, 2.0, RVector(1, 0, 0), RVector(0, 0, 1), 4.0).y, -2.0);
    // Flipping the axis flips the cross product to (0,1,0), which lies along d, so the rate turns
    // positive.
    EXPECT_EQ(OrbitRateVector(RVector(), d, 2.0, RVector(1, 0, 0), RVector(0, 0, -1), 4.0).y, 2.0);
}

// --- the script's plan-done slot ---

constexpr uint16_t kRecordOpcode = 0x8240;
std::vector<std::string> g_heard;
// A one-shot request: the ship to give a new plan at the next notification, or null for none.
Ship* g_reorder = nullptr;

// Records the plan name the script was given; when asked, orders the ship anew from inside the
// notification, as a mission script may.
void RecordPlanDone(ScriptProgram* program)
{
    uint16_t tag = 0;
    uint32_t value = 0;
    // Takes the callback's argument off the script stack; the 0 pushed further down is the result
    // left in its place.
    interpretPopValue(program, &tag, &value);
    const char* text = interpretGetString(program, tag, value);
    g_heard.push_back(text != nullptr ? text : "?");
    // Pushed before any new order is given, because AddPlan can run the script again and the stack
    // should be settled by then.
    interpretPushInt(program, 0);
    if (g_reorder != nullptr) {
        RShipAI* ai = GetShipAI(g_reorder);
        // Cleared before AddPlan, which replaces a plan and so leads back into this function. Left
        // set, each report would order another plan, without end.
        g_reorder = nullptr;
        ai->AddPlan(new HoldPlan(("After" + g_heard.back()).c_str(), ai));
    }
}

class ShipAgentScript : public script_test::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        g_heard.clear();
        g_reorder = nullptr;
        // Registered after the base set-up and under the same number that the script text below
        // uses.
        interpretAddOpcode(kRecordOpcode, RecordPlanDone);
        // The entry point just halts. The planDone procedure fetches its first argument, the plan
        // name, and passes it to the recording opcode.
        program_ = load(R"(
.entry
    halt
.proc planDone 1
    push_base
    push 0
    fetch
    op 0x8240
    leave
)");
    }

    void TearDown() override
    {
        // The ships go while the program is still there to hear of their plans.
        world.ShutdownAI();
        // Comes last because shutting down the agents can still report their plans through the
        // loaded program.
        ScriptTest::TearDown();
    }

    aiworld::World world;
    ScriptProgram* program_ = nullptr;
};

TEST_F(ShipAgentScript, EachReplacedRootIsReportedOnceByName)
{
    Ship* s = world.AddShip("Lance", 1);
    // The event name is given in lower case here and in mixed case in other tests; both are
    // accepted.
    ASSERT_EQ(interpretSetShipAICallback(s, "setaiplandonecallback", program_, 1), 1);
    RShipAI* ai = GetShipAI(s);
    ai->AddPlan(new HoldPlan("First", ai));
    // The first plan replaces nothing, so there is nothing to report.
    EXPECT_TRUE(g_heard.empty());
    ai->AddPlan(new HoldPlan("Second", ai));
    ai->AddPlan(new HoldPlan("Third", ai));
    // "Third" is still the root and so is absent; a plan is named when it goes, not when it
    // starts.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"First", "Second"}));

    // Cleared while the flag from the last report is still set: not reported again.
    ai->flags |= RShipAI::kPlanEndReported;
    ai->HandleMessage("Clear", 0, nullptr);
    EXPECT_EQ(g_heard.size(), 2u);

    // AddPlan clears the reported flag, so this plan can be announced when the agent is deleted.
    // "Third" was dropped silently and stays missing from the list.
    ai->AddPlan(new HoldPlan("Fourth", ai));
    DeleteShipAI(s);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"First", "Second", "Fourth"})) << "destroyed with the agent";
}

// A leaf whose process gives its agent a new plan at its first step, as an order from inside a
// tick does.
class ReplaceOnStepPlan : public RPlan {
public:
    ReplaceOnStepPlan(const char* name, RIA* agent) : RPlan(name, agent) {}
    // The cast relies on the plan being built with a ship agent, as the test below does.
    RProcess* CreateProcess() override { return new Replacer(static_cast<RShipAI*>(Agent())); }

private:
    class Replacer : public RProcess {
    public:
        explicit Replacer(RShipAI* agent) : RProcess("replace"), agent_(agent) {}
        int16_t Execute() override
        {
            // The process calling this belongs to the plan being replaced. Swapping the root at
            // once would destroy the process while its own Execute is running, so the change has
            // to wait until the step is over.
            agent_->AddPlan(new HoldPlan("Queued", agent_));
            return RUNNING;
        }

    private:
        RShipAI* agent_;
    };
};

TEST_F(ShipAgentScript, APlanGivenDuringATickReplacesTheRootAfterTheStep)
{
    Ship* s = world.AddShip("Lance", 1);
    ASSERT_EQ(interpretSetShipAICallback(s, "SetAIPlanDoneCallback", program_, 1), 1);
    RShipAI* ai = GetShipAI(s);
    ai->AddPlan(new ReplaceOnStepPlan("Ticking", ai));
    // Within this one step the process asks for "Queued", the step finishes, the root is swapped
    // and "Ticking" is reported.
    world.Step(1);
    EXPECT_STREQ(ai->RootPlanName(), "Queued");
    EXPECT_EQ(g_heard, (std::vector<std::string>{"Ticking"}));
    world.Step(2);
    // Two more steps add no report: the old process is gone and the new plan just holds.
    EXPECT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(world.Failure(), "");
}

TEST_F(ShipAgentScript, TheDefaultSlotServesShipsWithoutTheirOwn)
{
    Ship* s = world.AddShip("Lance", 1);
    // A null ship selects the default slot, which is consulted for ships that have no callback of
    // their own.
    EXPECT_EQ(interpretSetShipAICallback(nullptr, "SetAIPlanDoneCallback", program_, 1), 1);
    // An unknown event name is refused with 0.
    EXPECT_EQ(interpretSetShipAICallback(s, "NoSuchEvent", program_, 1), 0);
    RShipAI* ai = GetShipAI(s);
    ai->AddPlan(new HoldPlan("Only", ai));
    ai->AddPlan(new HoldPlan("Next", ai));
    EXPECT_EQ(g_heard, (std::vector<std::string>{"Only"}));
    // A freed program's pairs go with it.
    interpretClearShipCallbacks(nullptr, program_);
    // "Next" is replaced here, but with the default pair removed nobody is told, so the count
    // stays at 1.
    ai->AddPlan(new HoldPlan("Last", ai));
    EXPECT_EQ(g_heard.size(), 1u);
}

TEST_F(ShipAgentScript, AScriptThatReordersTheShipHearsAfterTheOldGraphIsGone)
{
    Ship* s = world.AddShip("Lance", 1);
    ASSERT_EQ(interpretSetShipAICallback(s, "SetAIPlanDoneCallback", program_, 1), 1);
    RShipAI* ai = GetShipAI(s);
    ai->AddPlan(new HoldPlan("Old", ai));
    // Armed once "Old" is the root, so the report that "Old" has ended is the one that triggers
    // the new order.
    g_reorder = s;
    ai->AddPlan(new HoldPlan("New", ai));
    // Told of "Old" only once "New" was in place, the script's plan replaced "New", which was
    // reported in its turn; the script's plan stays.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"Old", "New"}));
    ASSERT_NE(ai->RootPlanName(), nullptr);
    EXPECT_STREQ(ai->RootPlanName(), "AfterOld");
    // Steps the plan that was installed from inside the notification, to show that it runs
    // normally afterwards.
    world.Step(2);
    EXPECT_EQ(world.Failure(), "");
}

}  // namespace
