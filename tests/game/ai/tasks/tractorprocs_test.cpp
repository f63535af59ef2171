/*
 * Checks the processes that lock a tractor beam on a ship, wait for the hold, watch it and let it
 * go. Each test builds a tug with a working beam, sets up by hand what it holds, runs one step of
 * a process on the tug's agent and compares the result and the ship then held. The two can differ:
 * a step may report success without a lock, or still be running just after making one.
 */
#include "game/ai/tasks/tractorprocs.h"

#include <string>

#include "game/ai/targeting/resparams.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/tractor.h"
#include "tests/game/ai/tasks/task_world.h"
#include "tests/support/scanner_tuning.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

using namespace tasktest;

// A tug at the origin with two other ships 200 away, both within the beam's reach, so a test can
// hold either the target or a wrong ship.
struct Tug {
    aiworld::World world;
    Ship* own = MakeShip(world, "Tug", 1, RVector());
    Ship* other = MakeShip(world, "Towed", 1, RVector(0, 0, 200));
    Ship* third = MakeShip(world, "Third", 1, RVector(0, 200, 0));
    Resource* beam;
    Tug()
    {
        beam = resourceNew("Tractor Beam", 0, 0.0f, 1.0f, nullptr, nullptr);
        beam->output = 1000.0f;
        beam->flags |= kResOnline | kResOn;
        motiontest::AddTopResource(own, beam);
        own->tractorBeam = beam;
        // The beam reaches 1000 beyond both hulls (the defaults file is not read here).
        const_cast<RResourceTuning&>(ResourceTuning()).MaxTractorRange = 1000.0;
        testtuning::EquipToSee(own);
    }
    // The tuning is shared by the whole program, so the raised range must be put back for later
    // tests. The release runs here because the world and its ships are destroyed only after this
    // body; it is skipped when a process has already let go.
    ~Tug()
    {
        ResetResourceTuning();
        if (own->tractorTarget != nullptr) {
            tractorRelease(own);
        }
    }
    // Sets the in-use flag by hand, since the processes tell a beam that merely has a lock from
    // one that is pulling.
    void Hold(Ship* held, bool inUse)
    {
        ASSERT_NE(tractorBeamCreate(own, held, nullptr), nullptr);
        beam->flags = inUse ? beam->flags | kResInUse : beam->flags & ~kResInUse;
    }
};

TEST(TractorProcesses, TractorShipLocksOrOnlySetsTheDistance)
{
    {
        Tug t;
        RTractorShip lock(NewObjectCell(t.other), NewDoubleCell(75.0));
        EXPECT_EQ(StepOn(t.own, lock), RProcess::SUCCEEDED);
        EXPECT_EQ(t.own->tractorTarget, t.other);
        EXPECT_FLOAT_EQ(t.own->tractorDistance, 75.0F);
    }
    {
        // Already held: the hold stays as it is.
        Tug t;
        t.Hold(t.other, false);
        // The same pointer after the step proves that the hold was kept, not released and made
        // anew.
        const void* held = t.own->tractor;
        RTractorShip lock(NewObjectCell(t.other), NewDoubleCell(40.0));
        EXPECT_EQ(StepOn(t.own, lock), RProcess::SUCCEEDED);
        EXPECT_EQ(t.own->tractor, held);
        EXPECT_FLOAT_EQ(t.own->tractorDistance, 40.0F);
    }
    {
        // Out of reach: no lock, still SUCCEEDED.
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        Tug t;
        // Far beyond the reach of 1000, so the lock is refused. Success therefore doesn't prove a
        // hold; only tractorTarget tells.
        t.other->model->position.z = 1.0e7F;
        RTractorShip lock(NewObjectCell(t.other), NewDoubleCell(75.0));
        EXPECT_EQ(StepOn(t.own, lock), RProcess::SUCCEEDED);
        debug_set_output(nullptr);
        EXPECT_EQ(t.own->tractorTarget, nullptr);
        EXPECT_NE(testdebug::text.find("UNRECOGNISED tractor result message\n"), std::string::npos);
    }
}

TEST(TractorProcesses, SucceedWhenTractoredWaitsReleasesAndFails)
{
    enum Held { kNothing, kTarget, kOther };
    struct Case {
        const char* what;
        Held held;
        bool inUse;
        bool hulk;
        bool nullTarget;
        int16_t result;
        Held after;
    };
    // A wrong ship is let go only while the beam is in use, and that step makes no new lock. With
    // nothing held, the step locks the target but still reports RUNNING, as the beam isn't in use
    // yet.
    const Case cases[] = {
        {"held and in use", kTarget, true, false, false, RProcess::SUCCEEDED, kTarget},
        {"held, not yet in use", kTarget, false, false, false, RProcess::RUNNING, kTarget},
        {"hulk held, not in use", kTarget, false, true, false, RProcess::FAILED, kTarget},
        {"another in use", kOther, true, false, false, RProcess::RUNNING, kNothing},
        {"another not in use", kOther, false, false, false, RProcess::RUNNING, kOther},
        {"nothing held", kNothing, false, false, false, RProcess::RUNNING, kTarget},
        {"no ship", kNothing, false, false, true, RProcess::FAILED, kNothing},
    };
    for (const Case& c : cases) {
        Tug t;
        if (c.held != kNothing) {
            t.Hold(c.held == kTarget ? t.other : t.third, c.inUse);
        }
        if (c.hulk) {
            t.other->flags2 |= kShip2Hulk;
        }
        TractorShipSucceedWhenTractored wait(NewObjectCell(c.nullTarget ? nullptr : t.other), NewDoubleCell(60.0));
        EXPECT_EQ(StepOn(t.own, wait), c.result) << c.what;
        const Ship* want = c.after == kTarget ? t.other : c.after == kOther ? t.third : nullptr;
        EXPECT_EQ(t.own->tractorTarget, want) << c.what;
    }
}

TEST(TractorProcesses, MonitorsCompareTheHeldShipAndStopReleases)
{
    Tug t;
    // With no target and nothing held, both sides of the comparison are null and count as a match.
    SucceedWhenShipTractored none(NewObjectCell(nullptr));
    FailWhenShipNotTractored noneHeld(NewObjectCell(nullptr));
    EXPECT_EQ(StepOn(t.own, none), RProcess::SUCCEEDED);
    EXPECT_EQ(StepOn(t.own, noneHeld), RProcess::RUNNING);

    t.Hold(t.other, true);
    SucceedWhenShipTractored held(NewObjectCell(t.other));
    FailWhenShipNotTractored stillHeld(NewObjectCell(t.other));
    EXPECT_EQ(StepOn(t.own, held), RProcess::SUCCEEDED);
    EXPECT_EQ(StepOn(t.own, stillHeld), RProcess::RUNNING);

    // The class keyword names the type even where a function or variable of the same name would
    // hide it.
    class StopTractoringShip stop;
    EXPECT_EQ(StepOn(t.own, stop), RProcess::SUCCEEDED);
    EXPECT_EQ(t.own->tractorTarget, nullptr);
    FailWhenShipNotTractored lost(NewObjectCell(t.other));
    EXPECT_EQ(StepOn(t.own, lost), RProcess::FAILED);
}

}  // namespace
