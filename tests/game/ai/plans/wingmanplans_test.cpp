/*
 * Checks how a wingman stays with its boss: which child of the follow plan the boss's situation
 * selects, where the wingman comes out of a warp, and how the monitors react to cloaking, to the
 * boss leaving the system and to a capture. Flight sets up both ships with the escort link, and
 * each table row changes one circumstance on a new Flight. Most checks step a single process or
 * read plan statuses, then look at the messages queued for the planner without running it. One
 * test lets the agent fly, to show that loitering ends and starts again.
 */
#include "game/ai/plans/wingmanplans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/warpstate.h"
#include "game/ai/tasks/procvars.h"
#include "game/ship/escort.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/game/ai/plans/plan_tree.h"
#include "tests/game/ai/tasks/task_world.h"
#include "tests/support/ai_weapons.h"

namespace wingmanplans_test {

namespace {

using tasktest::MakeShip;

// A wingman with a Warp system in its boss's formation, both in the same system.
struct Flight {
    aiworld::World world{0.05};
    Ship* boss = MakeShip(world, "Boss", 1, RVector());
    Ship* own = MakeShip(world, "Wing", 1, RVector(0, 0, -1000));
    RShipAI* agent = GetShipAI(own);
    int32_t destination[9] = {};  // the boss's warp destination triples

    Flight()
    {
        aiworld::World::MakeEnemies(1, 2);
        own->warp = aiweapons::AddSystem(own, "Warp");
        shipAttachEscort(boss, own);
    }
    ~Flight()
    {
        // Also runs for flights whose case has already detached the wingman, so a second detach
        // must do no harm.
        shipDetachEscort(own, 1);
        // The array is declared after the world and so is destroyed before it; the boss must not
        // keep a pointer into it.
        boss->warpDestination = nullptr;
    }
    // The boss warping out to the given spot of this system (elsewhere: of the next system).
    void BossWarpsTo(const RVector& arrival, bool elsewhere = false)
    {
        boss->flags |= kWarpingOut;
        // Fitted at most once, so a second call for the same boss adds no further drive.
        if (boss->warp == nullptr) {
            boss->warp = aiweapons::AddSystem(boss, "Warp");  // on: its drive engaged
        }
        for (int i = 0; i < 3; ++i) {
            destination[i] = own->quadrant[i];
            destination[3 + i] = own->sector[i];
            // A warp elsewhere differs from the wingman's own system in the first coordinate
            // alone.
            destination[6 + i] = own->system[i] + (elsewhere && i == 0 ? 1 : 0);
            // Packs quadrant, sector and system into one number per axis, two decimal digits for
            // each of the lower parts: 1, 2 and 3 give 10203.
            boss->warpGalacticDestination[i] =
                static_cast<float>(destination[i] * 10000 + destination[3 + i] * 100 + destination[6 + i]);
        }
        boss->warpDestination = destination;
        boss->warpPosition[0] = static_cast<float>(arrival.x);
        boss->warpPosition[1] = static_cast<float>(arrival.y);
        boss->warpPosition[2] = static_cast<float>(arrival.z);
    }
    // The four statuses, in child order: formation, in-system warp, warp after, loiter.
    std::string Statuses()
    {
        FollowAsWingmanPlan plan(agent);
        std::string s;
        for (RPlan* c = plan.FirstChild(); c != nullptr; c = c->NextSibling()) {
            // Indexing the text relies on the status values: choose is 0, veto is 1, mandate is 2.
            s += "cvm"[c->VetoMandateOrChooseStatus()];
        }
        return s;
    }
};

TEST(WingmanCapturePlans, TheBossConditionsChooseTheFormationChild)
{
    struct Case {
        const char* what;
        void (*set)(Flight&);
        const char* statuses;  // c choose, v veto, m mandate
    };
    // Formation holds up to and including 60000. For a warping boss the distance runs from the
    // wingman at z -1000 to the arrival: 68999 gives 69999 and keeps formation, 69001 gives 70001
    // and calls for the in-system warp or the warp after, as the mandated letter shows.
    const Case cases[] = {
        {"boss exactly 60000 away", [](Flight& f) { motiontest::SetPosition(f.own, 0, 0, -60000); }, "mccc"},
        {"boss 60001 away", [](Flight& f) { motiontest::SetPosition(f.own, 0, 0, -60001); }, "cmcc"},
        {"boss arrives 69999 away in this system", [](Flight& f) { f.BossWarpsTo(RVector(0, 0, 68999)); }, "mccc"},
        {"boss arrives 70001 away", [](Flight& f) { f.BossWarpsTo(RVector(0, 0, 69001)); }, "ccmc"},
        {"boss warps away, own Warp destroyed",
         [](Flight& f) {
             f.BossWarpsTo(RVector(), true);
             f.own->warp->flags |= kResDestroyed;
         },
         "cccm"},
        {"boss warps away, no Warp at all",
         [](Flight& f) {
             // Without any Warp system both warp children veto, whereas a destroyed one leaves
             // them at choose; loitering is mandated in either case.
             f.BossWarpsTo(RVector(), true);
             f.own->warp = nullptr;
         },
         "cvvm"},
        {"boss is a hulk", [](Flight& f) { f.boss->flags2 |= kShip2Hulk; }, "cccm"},
        {"no escort slot: a boss gone", [](Flight& f) { shipDetachEscort(f.own, 1); }, "cccm"},
    };
    for (const Case& c : cases) {
        Flight f;
        c.set(f);
        EXPECT_EQ(f.Statuses(), c.statuses) << c.what;
    }
}

TEST(WingmanCapturePlans, WarpArrivalOffsetAndBoss)
{
    struct Case {
        const char* what;
        bool slot;
        RVector offset;
        RVector expected;
    };
    // The last row traced: (3000, 0, -4000) has length 5000 and direction (0.6, 0, -0.8). Pushing
    // it 7000 outward gives (7200, 0, -9600), and 7000 back gives z -16600. A zero offset has no
    // direction to push along, so only the 7000 back remains.
    const Case cases[] = {
        {"no escort slot", false, RVector(), RVector(0, 0, -5000)},
        {"zero offset adds nothing along itself", true, RVector(), RVector(0, 0, -7000)},
        {"offset pushed 7000 out and 7000 back", true, RVector(3000, 0, -4000), RVector(7200, 0, -16600)},
    };
    for (const Case& c : cases) {
        Flight f;
        if (!c.slot) {
            shipDetachEscort(f.own, 1);
        } else {
            EscortSlot* slot = shipGetEscortSlot(f.own);
            slot->offset[0] = static_cast<float>(c.offset.x);
            slot->offset[1] = static_cast<float>(c.offset.y);
            slot->offset[2] = static_cast<float>(c.offset.z);
        }
        // Starts at a value that no row expects, so a process that leaves the cell unwritten is
        // caught.
        RRSVar* out = NewVectorCell(RVector(-1, -1, -1));
        GetWingmanRelativePositionForWarping relative(out);
        EXPECT_EQ(aiworld::StepFor(f.agent, relative), RProcess::SUCCEEDED);
        const RVector v = tasktest::VectorOf(out);
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.z)) << c.what;
        EXPECT_NEAR(v.x, c.expected.x, 1e-6) << c.what;
        EXPECT_NEAR(v.y, c.expected.y, 1e-6) << c.what;
        EXPECT_NEAR(v.z, c.expected.z, 1e-6) << c.what;

        RRSVar* boss = NewObjectCell(nullptr);
        GetWingmansBoss get(boss);
        EXPECT_EQ(aiworld::StepFor(f.agent, get), RProcess::SUCCEEDED);
        EXPECT_EQ(boss->value.p, c.slot ? f.boss : nullptr) << c.what;
    }
}

TEST(WingmanCapturePlans, TheWatchBringsAWingmanBackUnlessItCannotOrMayNotFollow)
{
    struct Case {
        const char* what;
        void (*set)(Flight&);
        bool loads;
    };
    const Case cases[] = {
        {"boss warps elsewhere", [](Flight&) {}, true},
        {"carried fighter", [](Flight& f) { f.own->flags2 |= kShip2Fighter; }, false},
        {"own ship already in a warp sequence", [](Flight& f) { f.own->flags |= kWarpControl; }, false},
        {"own Warp destroyed", [](Flight& f) { f.own->warp->flags |= kResDestroyed; }, false},
        {"no escort slot", [](Flight& f) { shipDetachEscort(f.own, 1); }, false},
    };
    for (const Case& c : cases) {
        Flight f;
        // The boss leaves first and the row's change follows, so each row after the first takes
        // away one condition from a case that would otherwise load the plan.
        f.BossWarpsTo(RVector(), true);
        c.set(f);
        WatchForWingmanBossDoingOutOfSystemWarp watch;
        // The watch keeps running whether or not it acts; its effect shows in the planner's queue.
        EXPECT_EQ(aiworld::StepFor(f.agent, watch), RProcess::RUNNING);
        // Stops the test on a wrong count, because the message read below needs an entry to exist.
        ASSERT_EQ(f.agent->Planner()->Count(), c.loads ? 1 : 0) << c.what;
        if (c.loads) {
            const RPlannerMessage& m = f.agent->Planner()->Message(0);
            EXPECT_EQ(m.type, 7);
            EXPECT_STREQ(m.second->Name(), "FollowAsWingmanPlan");
        }
        f.agent->Planner()->ReleaseQueue();
    }
}

TEST(WingmanCapturePlans, TheWingmansCloakFollowsTheBoss)
{
    Flight f;
    f.own->cloak = aiweapons::AddSystem(f.own, "Cloak");
    // Cleared first, so that finding the bit set after the step shows the monitor's work.
    f.own->cloak->flags &= ~kResInUse;
    MonitorWingmansBossForCloaking monitor;
    f.boss->flags |= kShipCloaking;
    aiworld::StepFor(f.agent, monitor);
    EXPECT_NE(f.own->cloak->flags & kResInUse, 0u) << "the boss cloaking makes the wingman cloak";

    // Already cloaked: the boss showing again makes it decloak.
    f.own->flags = (f.own->flags & ~kShipVisible) | kShipCloaked;
    f.boss->flags = (f.boss->flags & ~kShipCloaking) | kShipVisible;
    // Switched on by hand for the same reason in reverse: the step below has to clear it.
    f.own->cloak->flags |= kResOn;
    aiworld::StepFor(f.agent, monitor);
    EXPECT_EQ(f.own->cloak->flags & kResOn, 0u);
}

TEST(WingmanCapturePlans, TreesAndTheLoiterThatAlwaysEnds)
{
    Flight f;
    FollowAsWingmanPlan plan(f.agent);
    EXPECT_EQ(plantree::Tree(plan), "RConcurrent(MonitorWingmansBossForCloaking, SetupShipAIMemory)");
    RPlan* aux = plan.FirstChild();
    EXPECT_EQ(plantree::Tree(*aux),
              "RDisabling(SucceedWhenWingmanBossDies, FollowAsWingman, RUpdateShipCoords, RShootAtEnemies, "
              "PowerManagementWhileGoingTowardsEnemy, MonitorFollowAsWingmanAuxPlan)");
    // The fourth child, after formation, the in-system warp and the warp after the boss.
    RPlan* loiter = aux->NextSibling()->NextSibling()->NextSibling();
    std::string lines;
    std::unique_ptr<RProcess> tree;
    {
        const std::string shape = plantree::Tree(*loiter, &lines);
        EXPECT_EQ(shape,
                  "RSequential(SetLoiteringFlagProcess, RDisabling(MonitorCloaking, LoiterAroundCurrentLocation, "
                  "RUpdateShipCoords, PowerManagementWhileFlyingAwayFrom, SucceedAfterWaitingNSeconds))");
    }
    // A match at position 0 means that the line begins with this text; the number read next is the
    // drawn waiting time.
    EXPECT_EQ(lines.rfind("Running LoiterAroundShip process for ", 0), 0u) << lines;
    const double wait = std::atof(lines.c_str() + std::string("Running LoiterAroundShip process for ").size());
    EXPECT_GE(wait, 6.0);
    EXPECT_LE(wait, 11.0);

    WingmanWaitInFormationForEnemyToAttackPlan waiting(50000.0);
    // The constructor takes the range alone, so the agent must be set before the process is
    // created.
    waiting.SetAgent(f.agent);
    std::unique_ptr<RProcess> wait2(waiting.CreateProcess());
    EXPECT_EQ(plantree::InputOf(wait2.get(), "FindEnemyTarget", 0), 50000.0);
    EXPECT_EQ(plantree::InputOf(wait2.get(), "FindEnemyTarget", 1), 25000.0);

    // A wingman whose boss is gone loiters, and loiters again once the wait is over.
    Ship* target = MakeShip(f.world, "Prize", 2, RVector(0, 0, 8000));
    shipDetachEscort(f.own, 1);
    f.agent->AddPlan(new FollowAsWingmanPlan(f.agent));
    SetShipAIFlags(f.own, kShipAIOn | kShipAIFlies);
    // 500 steps of 0.05 s make 25 s. As a wait lasts at most 11 s, the loiter has time to end and
    // be entered again.
    f.world.Step(20 * 25);
    const RPlan* root = f.agent->Planner()->Root();
    ASSERT_NE(root, nullptr);
    const RPlan* loiterAgain = root->FirstChild()->NextSibling()->NextSibling()->NextSibling();
    EXPECT_GE(loiterAgain->TimesEntered(), 2);
    // With the boss gone, the formation child is not entered even once.
    EXPECT_EQ(root->FirstChild()->TimesEntered(), 0);
    (void)target;
}

TEST(WingmanCapturePlans, CaptureChildrenAndItsMonitor)
{
    Flight f;
    Ship* prize = MakeShip(f.world, "Prize", 2, RVector(0, 0, 8000));
    CaptureShipPlan capture(f.agent, prize, f.boss);
    std::string names;
    for (RPlan* c = capture.FirstChild(); c != nullptr; c = c->NextSibling()) {
        names += std::string(c->Name()) + " ";
    }
    EXPECT_EQ(names,
              "BoardShipPlan FollowShipPlan WarpToWhereTargetShipIsAtPlan WarpToWhereTargetShipIsWarpingToPlan "
              "TractorChooseTargetPlan ");
    EXPECT_EQ(plantree::Tree(capture), "WatchForWingmanBossDoingOutOfSystemWarp");

    MonitorCaptureShip monitor(NewObjectCell(prize), NewObjectCell(f.boss));
    // A mode bit is set so that the first step has something to clear.
    f.agent->flags |= RShipAI::kAttacking;
    aiworld::StepFor(f.agent, monitor);
    EXPECT_EQ(f.agent->flags & RShipAI::kModeBits, 0u);
    aiworld::StepFor(f.agent, monitor);
    EXPECT_EQ(f.agent->Planner()->Count(), 0) << "free of beams, nothing to do";
    // The prize is still of team 2, which makes this a hostile beam.
    f.own->tractoredBy = prize;
    aiworld::StepFor(f.agent, monitor);
    ASSERT_EQ(f.agent->Planner()->Count(), 1);
    EXPECT_EQ(f.agent->Planner()->Message(0).type, 8) << "a hostile beam: choose again";
    // Emptied after each reaction, so that the next count of 1 and the message at index 0 belong
    // to the next step.
    f.agent->Planner()->ReleaseQueue();
    // The beam goes before the prize changes sides, leaving the capture as the one cause of the
    // next message.
    f.own->tractoredBy = nullptr;
    prize->team = f.own->team;
    aiworld::StepFor(f.agent, monitor);
    ASSERT_EQ(f.agent->Planner()->Count(), 1);
    EXPECT_STREQ(f.agent->Planner()->Message(0).second->Name(), "FollowAsWingmanPlan") << "captured";
    f.agent->Planner()->ReleaseQueue();
}

}  // namespace

}  // namespace wingmanplans_test
