/*
 * Drives the processes that assert, read, mark, inhibit and await named situations, and those that
 * guard and kill launched processes. They do not call each other: a process attached to the
 * agent's reactor leaves its effect in the reactor's situations or guard slots, where the next one
 * finds it. An assertion's instance lives as long as the R_ASSERT that made it, so the tests
 * control lifetimes by deleting processes. The fixture compares counts of processes, cells and
 * lists after the agent is gone to catch anything left behind.
 */
#include "game/ai/core/rreactive_situations.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/ai/core/ria.h"
#include "game/ai/motion/rvector.h"
#include "tests/support/debug_capture.h"
#include "tests/support/rcells.h"
#include "zwk/debug.h"

namespace rreactive_situations_test {

namespace {

constexpr int16_t S = RProcess::SUCCEEDED;
constexpr int16_t F = RProcess::FAILED;
constexpr int16_t R = RProcess::RUNNING;

using testcells::Double;
using testcells::Int;

RRSVar* Name(const char* name)
{
    return testcells::Object(name);
}

class Situations : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        // The agent already exists when these counts are taken but is destroyed before they are
        // compared, so they balance only if a new agent holds none of these objects itself.
        processes = RProcess::LiveCount();
        cells = RRSVar::InUseCount();
        lists = RRSVarList::ListCount();
    }
    void TearDown() override
    {
        debug_set_output(nullptr);
        // The reactor may still own launched processes and situations, so the agent has to go
        // before the counts are compared.
        agent.reset();
        EXPECT_EQ(RProcess::LiveCount(), processes);
        EXPECT_EQ(RRSVar::InUseCount(), cells);
        EXPECT_EQ(RRSVarList::ListCount(), lists);
    }
    // Attaches a process to the agent's reactor (outside its top-level chain) and steps it.
    int16_t Run(RProcess& p)
    {
        // Stepping the same process again must not attach it a second time, as several tests do
        // that to see whether its state has changed.
        if (p.Reactor() == nullptr) {
            p.SetReactor(reactor());
        }
        return p.Step();
    }
    RReactor* reactor() const { return agent->Reactor(); }

    std::unique_ptr<RIA> agent = std::make_unique<RIA>("agent");
    int32_t processes = 0;
    int32_t cells = 0;
    int32_t lists = 0;
};

TEST_F(Situations, AssertedInstancesAreReadByTheNewestAndMarkedByOthers)
{
    const char* name = "Alpha";
    auto first = std::make_unique<R_ASSERT>(Name(name), Double(1.5));
    RRSVar* position = RRSVar::New();
    // The type tag tells how to treat the pointer, so both are set together. The cell then owns
    // the vector and frees it when it goes.
    position->type = RRSVar::kVector;
    position->value.p = new RVector(1, 2, 3);
    auto second = std::make_unique<R_ASSERT>(Name(name), Double(2.5), position);
    EXPECT_EQ(Run(*first), R);
    EXPECT_EQ(Run(*second), R);
    RSituation* s = reactor()->FindSituation(name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(first->Instance()->id, 0);
    EXPECT_EQ(second->Instance()->id, 1);

    RRSVar* id = Int(-1);
    RRSVar* value = Double(0);
    RRSVar* where = Double(0);
    // After the name, the first cell receives the instance id and the following ones that
    // instance's bindings in order: 1, 2.5 and the vector. The cell where starts as a double and
    // changes its type to match.
    R_SIT sit(Name(name), id, value, where);
    EXPECT_EQ(Run(sit), S);
    EXPECT_EQ(id->type, RRSVar::kInt);
    EXPECT_EQ(id->value.i, 1) << "the newest instance";
    EXPECT_EQ(value->value.d, 2.5);
    ASSERT_EQ(where->type, RRSVar::kVector);
    EXPECT_NE(where->value.p, position->value.p) << "the output owns its own copy";
    EXPECT_EQ(static_cast<RVector*>(where->value.p)->y, 2.0);

    // The number selects the instance, and its R_ASSERT reports the mark when next stepped: second
    // succeeds while first keeps running.
    R_SUCCEED succeed(Name(name), Int(1));
    EXPECT_EQ(Run(succeed), S);
    EXPECT_EQ(Run(*second), S);
    EXPECT_EQ(Run(*first), R);
    R_FAIL fail(Name(name), Int(0));
    EXPECT_EQ(Run(fail), S);
    EXPECT_EQ(Run(*first), F);
    // No instance has the number 7, so the process keeps running instead of failing.
    R_SUCCEED missing(Name(name), Int(7));
    EXPECT_EQ(Run(missing), R);

    testdebug::text.clear();
    s->Dump();
    // Instances are listed newest first, 1 before 0. The situation's id is read from the object
    // because these ids keep rising as situations are made anew.
    EXPECT_EQ(testdebug::text, "Situation Alpha id " + std::to_string(s->id) +
                                   " inhibited 0 instances:\n    (  1) SUCCEEDED\n    (  0) FAILED\n");
    testdebug::text.clear();
    first->Print(2);
    EXPECT_EQ(testdebug::text, "  R_ASSERT Alpha\n");

    const int32_t oldId = s->id;
    second.reset();  // the instance and its bindings go: the vector is freed once, the output keeps its copy
    EXPECT_EQ(static_cast<RVector*>(where->value.p)->z, 3.0);
    first.reset();
    EXPECT_EQ(reactor()->FindSituation(name), nullptr) << "the last instance took the situation with it";
    R_ASSERT again(Name(name));
    EXPECT_EQ(Run(again), R);
    EXPECT_GT(reactor()->FindSituation(name)->id, oldId);
    // Instance numbers belong to the situation, so they start from 0 again in the new one.
    EXPECT_EQ(again.Instance()->id, 0);

    // The newest instance was asserted without bindings, so there is nothing to read into the
    // second cell and the step throws.
    R_SIT tooMany(Name(name), Int(0), Double(0));
    EXPECT_THROW(Run(tooMany), RRSVarList::IndexOutOfRange);
}

TEST_F(Situations, InhibitionHoldsBackReadersAndSuccessButNotFailure)
{
    enum Op { kAssert, kRetract, kSit, kSucceed, kFail, kWait, kInhibit, kUninhibit, kWaitInhibit };
    // Inhibition does not add up: after two inhibits a single uninhibit lets readers and success
    // through again. While inhibited, R_SUCCEED runs on against a running instance and fails
    // against a failed one, but R_FAIL still works. R_WAITINHIBIT runs while an instance exists;
    // with none it succeeds and leaves an inhibited, empty situation behind. That one outlasts the
    // later assert and retract and goes with the next uninhibit.
    const struct {
        Op op;
        int16_t result;
        int16_t instanceState;  // 0: no instance; -1: no situation at all
    } script[] = {
        {kWait, S, -1},      {kSit, R, -1},        {kSucceed, R, -1},    {kAssert, R, R},  {kWait, R, R},
        {kInhibit, S, R},    {kInhibit, S, R},     {kSit, R, R},         {kSucceed, R, R}, {kFail, S, F},
        {kSucceed, F, F},    {kWaitInhibit, R, F}, {kUninhibit, S, F},   {kSit, S, F},     {kSucceed, S, S},
        {kUninhibit, S, S},  {kRetract, R, -1},    {kWaitInhibit, S, 0}, {kAssert, R, R},  {kRetract, R, 0},
        {kUninhibit, S, -1}, {kUninhibit, S, -1},
    };
    const char* name = "Beta";
    // Kept outside the loop because deleting it is what retracts the instance. The other processes
    // are locals, stepped once and gone at the end of their case.
    std::unique_ptr<R_ASSERT> assertion;
    int step = 0;
    for (const auto& c : script) {
        int16_t result = R;
        switch (c.op) {
        case kAssert:
            assertion = std::make_unique<R_ASSERT>(Name(name));
            result = Run(*assertion);
            break;
        case kRetract:
            assertion.reset();
            break;
        case kSit: {
            R_SIT p(Name(name), Int(-1));
            result = Run(p);
            break;
        }
        case kSucceed: {
            R_SUCCEED p(Name(name), Int(0));
            result = Run(p);
            break;
        }
        case kFail: {
            R_FAIL p(Name(name), Int(0));
            result = Run(p);
            break;
        }
        case kWait: {
            R_WAIT p(Name(name));
            result = Run(p);
            break;
        }
        case kInhibit: {
            R_INHIBIT p(Name(name));
            result = Run(p);
            break;
        }
        case kUninhibit: {
            R_UNINHIBIT p(Name(name));
            result = Run(p);
            break;
        }
        case kWaitInhibit: {
            R_WAITINHIBIT p(Name(name));
            result = Run(p);
            break;
        }
        }
        // Retracting is a deletion, not a step, so the result in those rows is a filler and is not
        // compared.
        if (c.op != kRetract) {
            EXPECT_EQ(result, c.result) << "step " << step;
        }
        const RSituation* s = reactor()->FindSituation(name);
        if (c.instanceState < 0) {
            EXPECT_EQ(s, nullptr) << "step " << step;
        } else {
            ASSERT_NE(s, nullptr) << "step " << step;
            if (c.instanceState == 0) {
                EXPECT_EQ(s->instances, nullptr) << "step " << step;
            } else {
                ASSERT_NE(s->instances, nullptr) << "step " << step;
                EXPECT_EQ(s->instances->state, c.instanceState) << "step " << step;
            }
        }
        ++step;
    }
    // An unknown name is answered with 0, not treated as an error.
    EXPECT_EQ(reactor()->RetractInstance("Nothing", 0), 0);
}

TEST_F(Situations, GuardSlotsAreHandedOutInOrderAndKillALaunchedProcess)
{
    RGuardTable table;
    EXPECT_EQ(table.TakeSlot(), 0);
    EXPECT_EQ(table.TakeSlot(), 1);
    // The rows share one table and run in order, so each depends on those before it. Slot 0
    // refuses release while in use, is killed, accepts a second kill, and is then released once;
    // the second release returns 0.
    const struct {
        const char* what;
        int (RGuardTable::*op)(int32_t);
        int32_t slot;
        int result;
    } cases[] = {
        {"release in use", &RGuardTable::ReleaseSlot, 0, 0}, {"kill free", &RGuardTable::KillSlot, 5, 0},
        {"kill outside", &RGuardTable::KillSlot, 1024, 0},   {"kill negative", &RGuardTable::KillSlot, -1, 0},
        {"kill in use", &RGuardTable::KillSlot, 0, 1},       {"kill killed", &RGuardTable::KillSlot, 0, 1},
        {"release killed", &RGuardTable::ReleaseSlot, 0, 1}, {"release free", &RGuardTable::ReleaseSlot, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((table.*c.op)(c.slot), c.result) << c.what;
    }
    EXPECT_EQ(table.TakeSlot(), 0) << "a released slot is the next handed out";
    for (int i = 2; i < RGuardTable::kSlots; ++i) {
        ASSERT_EQ(table.TakeSlot(), i);
    }
    // Slot 1 was not released, so with 0 taken again the loop fills the rest, and a full table
    // answers -1.
    EXPECT_EQ(table.TakeSlot(), -1);

    // A launched process runs under a guard until an R_KILL over its slot is stepped.
    const int32_t slot = reactor()->Launch(new RProcess("Patrol"));
    EXPECT_EQ(slot, 0);
    reactor()->Step();
    EXPECT_EQ(reactor()->TopLevelCount(), 1);
    R_KILL freeSlot(7);
    EXPECT_EQ(Run(freeSlot), S);
    EXPECT_EQ(reactor()->Guards()->State(7), RGuardTable::kFree) << "a free slot is left alone";
    R_KILL kill(slot);
    std::unique_ptr<RProcess> killCopy(kill.Clone());
    EXPECT_EQ(static_cast<R_KILL*>(killCopy.get())->Slot(), slot) << "a copied kill keeps the number";
    EXPECT_EQ(Run(*killCopy), S);
    // The kill just marks the slot. The process goes when the reactor next steps its guard, and
    // that also frees the slot.
    EXPECT_EQ(reactor()->Guards()->State(slot), RGuardTable::kKilled);
    reactor()->Step();
    EXPECT_EQ(reactor()->TopLevelCount(), 0) << "the guard succeeded and took the process with it";
    EXPECT_EQ(reactor()->Guards()->State(slot), RGuardTable::kFree);

    // A guard has no slot until it is attached, which is why the copy below needs its own
    // SetReactor call before it holds slot 1.
    R_GUARD guard;
    guard.SetReactor(reactor());
    guard.SetReactor(reactor());
    EXPECT_EQ(guard.Slot(), 0) << "attached twice, one slot";
    std::unique_ptr<RProcess> guardCopy(guard.Clone());
    guardCopy->SetReactor(reactor());
    EXPECT_EQ(static_cast<R_GUARD*>(guardCopy.get())->Slot(), 1) << "a copied guard takes its own slot";
    EXPECT_EQ(guard.Step(), R);
    reactor()->Guards()->KillSlot(1);
    guardCopy.reset();
    EXPECT_EQ(reactor()->Guards()->State(1), RGuardTable::kFree) << "a killed guard frees its slot when deleted";
    // Killing slot 1 does not touch the guard in slot 0, which keeps running.
    EXPECT_EQ(guard.Step(), R);
}

}  // namespace

}  // namespace rreactive_situations_test
