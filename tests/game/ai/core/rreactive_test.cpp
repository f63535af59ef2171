/*
 * Exercises the reactive layer from the bottom up: reference-counted cells and their recycling
 * pool, the lists that hold cells, the processes that read them, and the reactor that steps
 * processes. A fixture brackets the tests with live counts, so a leaked or doubly released object
 * shows up at teardown even when the test body passes. Cells are let go by wrapping them in a list
 * and deleting that list. Debug output is redirected into one string, which lets a test compare
 * the exact wording and order of reports.
 */
#include "game/ai/core/rreactive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/core/ria.h"
#include "game/ai/motion/rvector.h"
#include "zwk/debug.h"

namespace rreactive_test {

namespace {

// Grows until cleared, so a test that checks several reports in turn has to clear it between them.
std::string gDebug;

int Capture(const char* text)
{
    gDebug += text;
    return 1;
}

// Checks that every test gives back every process, list, plan and cell it made.
class ReactiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pool has to be running before the baselines are read, because creating and releasing
        // cells in the test body goes through it.
        RRSVar::InitPool();
        gDebug.clear();
        previous_ = debug_get_output();
        debug_set_output(Capture);
        processes_ = RProcess::LiveCount();
        lists_ = RRSVarList::ListCount();
        inUse_ = RRSVar::InUseCount();
        references_ = RRSVarList::ReferenceTotal();
    }
    void TearDown() override
    {
        // Puts the previous sink back before the comparisons, so later output no longer lands in
        // gDebug.
        debug_set_output(previous_);
        EXPECT_EQ(RProcess::LiveCount(), processes_);
        EXPECT_EQ(RRSVarList::ListCount(), lists_);
        EXPECT_EQ(RRSVar::InUseCount(), inUse_);
        EXPECT_EQ(RRSVarList::ReferenceTotal(), references_);
        // Some tests end with the pool shut down; starting it again keeps that state from reaching
        // whatever runs next.
        RRSVar::InitPool();
    }
    DebugOutputFn previous_ = nullptr;
    int32_t processes_ = 0;
    int32_t lists_ = 0;
    int32_t inUse_ = 0;
    int32_t references_ = 0;
};

// Sets both type and value because a recycled cell arrives with its old contents. The result has
// no reference yet, so the caller must hand it to a list, or nothing will ever release it.
RRSVar* IntCell(int32_t v)
{
    RRSVar* c = RRSVar::New();
    c->type = RRSVar::kInt;
    c->value.i = v;
    return c;
}

// A leaf that plays back a list of states and then repeats the last one.
class Scripted : public RProcess {
public:
    // The script needs at least one state: playback falls back to the last entry, which an empty
    // vector does not have.
    Scripted(const char* name, std::vector<int16_t> script, std::string* log = nullptr)
        : RProcess(name, nullptr, nullptr, nullptr, nullptr), script_(std::move(script)), log_(log)
    {
    }
    int16_t Execute() override
    {
        if (log_ != nullptr) {
            *log_ += Name();
        }
        // With {RUNNING, SUCCEEDED}, calls 0 and 1 return entries 0 and 1, and call 2 onwards
        // stays at index 1, SUCCEEDED.
        const size_t i = step_ < script_.size() ? step_ : script_.size() - 1;
        ++step_;
        return script_[i];
    }

private:
    std::vector<int16_t> script_;
    std::string* log_;
    size_t step_ = 0;
};

// --- cells and the pool ---

TEST_F(ReactiveTest, ReleasedCellComesBackWithItsSerial)
{
    RRSVar* cell = IntCell(77);
    const int32_t serial = cell->serial;
    const int32_t records = RRSVar::RecordCount();
    // The list gives the cell its single reference; deleting the list drops the count to zero and
    // sends the cell back to the pool.
    delete new RRSVarList(cell);
    EXPECT_EQ(RRSVar::RecordCount(), records);  // pooled, not deleted
    RRSVar* again = RRSVar::New();
    // The cell released last is the one handed out next.
    EXPECT_EQ(again, cell);
    EXPECT_EQ(again->serial, serial);
    // Recycling resets neither type nor value, so code that takes a cell from New must set both
    // itself.
    EXPECT_EQ(again->type, RRSVar::kInt);
    EXPECT_EQ(again->value.i, 77);
    EXPECT_EQ(again->refCount, 0);
    delete new RRSVarList(again);
}

TEST_F(ReactiveTest, PoolHoldsAtMost256)
{
    std::vector<RRSVarList*> lists;
    for (int i = 0; i < 300; ++i) {
        lists.push_back(new RRSVarList(RRSVar::New()));
    }
    // Read after the 300 calls to New, which drain the pool before allocating. With a drained pool
    // the count is 0, so 256 of the 300 released cells are kept and 300 - 256 = 44 records are
    // deleted.
    const int32_t pooledBefore = RRSVar::PooledCount();
    const int32_t records = RRSVar::RecordCount();
    for (RRSVarList* l : lists) {
        delete l;
    }
    EXPECT_EQ(RRSVar::PooledCount(), 256);
    EXPECT_EQ(RRSVar::RecordCount(), records - (300 - (256 - pooledBefore)));
}

TEST_F(ReactiveTest, PrintPoolListsSerialsFromTheBottom)
{
    // Stopping and restarting empties the pool, so that the printout holds just the two cells made
    // below.
    RRSVar::ShutdownPool();
    RRSVar::InitPool();
    RRSVar* a = RRSVar::New();
    RRSVar* b = RRSVar::New();
    // Released first, so it lies at the bottom of the pool and its serial is printed first.
    delete new RRSVarList(a);
    delete new RRSVarList(b);
    testing::internal::CaptureStdout();
    RRSVar::PrintPool();
    // Reading the cell after its release works here because a pooled record stays allocated until
    // the pool shuts down.
    RRSVar::PrintSerial(a);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Recycled stuff:\n" + std::to_string(a->serial) + "\n" +
                                                          std::to_string(b->serial) + "\n---------------\n" +
                                                          std::to_string(a->serial) + "\n");
    RRSVar::ShutdownPool();
    testing::internal::CaptureStdout();
    RRSVar::PrintPool();
    // Without a pool not even the heading is printed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ReactiveTest, AfterShutdownNewAllocatesAndReleaseDeletes)
{
    RRSVar::ShutdownPool();
    EXPECT_EQ(RRSVar::PooledCount(), 0);
    const int32_t records = RRSVar::RecordCount();
    const int32_t serial = RRSVar::NextSerial();
    RRSVar* a = RRSVar::New();
    EXPECT_EQ(a->serial, serial);
    EXPECT_EQ(RRSVar::RecordCount(), records + 1);
    delete new RRSVarList(a);
    EXPECT_EQ(RRSVar::RecordCount(), records);
    RRSVar* b = RRSVar::New();
    // Serials keep counting up: the first record is already deleted, yet its number is not given
    // out again.
    EXPECT_EQ(b->serial, serial + 1);
    delete new RRSVarList(b);
}

TEST_F(ReactiveTest, OwnedPayloadsAreFreedOnRelease)
{
    // LeakSanitizer reports the vector, matrix or array if release forgets them.
    RRSVar* v = RRSVar::New();
    v->type = RRSVar::kVector;
    v->value.p = new RVector(1, 2, 3);
    RRSVar* m = RRSVar::New();
    m->type = RRSVar::kMatrix;
    m->value.p = new RMatrix(RMatrix::Identity());
    RRSVar* a = RRSVar::New();
    const double values[3] = {1.5, 2.5, 3.5};
    // The source array is on the stack, so the cell must hold a copy of its own for release to
    // free.
    a->SetArray(values, 3);
    EXPECT_EQ(a->type, RRSVar::kArray);
    EXPECT_EQ(static_cast<double*>(a->value.p)[2], 3.5);
    int object = 5;
    RRSVar* o = RRSVar::New();
    o->type = RRSVar::kObject;
    // An object pointer is borrowed, unlike the three payloads above. It points at a local here,
    // so a release that tried to free it would fail.
    o->value.p = &object;
    delete new RRSVarList(v, m, a, o);
    EXPECT_EQ(object, 5);
}

// --- lists ---

TEST_F(ReactiveTest, SharedCellLivesUntilTheLastList)
{
    RRSVar* shared = IntCell(3);
    auto* first = new RRSVarList(shared, IntCell(4));
    auto* second = new RRSVarList(IntCell(5), shared);
    EXPECT_EQ(shared->refCount, 2);
    // The shared cell counts 2, one for each list, and the cell holding 4 counts 1, which makes 3.
    EXPECT_EQ(first->RefCountSum(), 3);
    const int32_t inUse = RRSVar::InUseCount();
    delete first;
    EXPECT_EQ(shared->refCount, 1);
    // Only the cell holding 4 goes back; the shared one is still held by the second list. Deleting
    // that list then releases the shared cell and the 5, for 3 in total.
    EXPECT_EQ(RRSVar::InUseCount(), inUse - 1);
    EXPECT_EQ(second->Slot(1)->value.i, 3);
    delete second;
    EXPECT_EQ(RRSVar::InUseCount(), inUse - 3);
}

// A clone copies pointers and adds a reference per cell, so a write through one list is seen
// through the other. Three lengths are tried: 3, 9 and 26.
TEST_F(ReactiveTest, CloneHoldsTheSameCellsForAnyLength)
{
    RRSVar* c[26];
    for (int i = 0; i < 26; ++i) {
        c[i] = IntCell(i);
    }
    auto* nine = new RRSVarList(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]);
    RRSVarList* copy = nine->Clone();
    ASSERT_EQ(copy->Count(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(copy->Slot(i), c[i]);
        EXPECT_EQ(c[i]->refCount, 2);
    }
    // A short list keeps its slots inside itself: its clone must have its own.
    auto* three = new RRSVarList(c[0], c[1], c[2]);
    RRSVarList* threeCopy = three->Clone();
    delete three;
    ASSERT_EQ(threeCopy->Count(), 3);
    EXPECT_EQ(threeCopy->Slot(2), c[2]);
    // Reading past the end yields null instead of throwing, which differs from the setters.
    EXPECT_EQ(threeCopy->Slot(3), nullptr);
    delete threeCopy;
    // Long lists clone too.
    auto* all = new RRSVarList(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12], c[13],
                               c[14], c[15], c[16], c[17], c[18], c[19], c[20], c[21], c[22], c[23], c[24], c[25]);
    RRSVarList* allCopy = all->Clone();
    EXPECT_EQ(allCopy->Count(), 26);
    EXPECT_EQ(allCopy->Slot(25), c[25]);
    // This cell is in the 26-slot list and its clone but not in the shorter ones, hence 2; the
    // first cell has 4 holders at this point.
    EXPECT_EQ(c[25]->refCount, 2);
    delete copy;
    delete nine;
    delete all;
    delete allCopy;
}

TEST_F(ReactiveTest, SettersCheckTheIndexAndKeepTheType)
{
    RRSVar* d = RRSVar::New();
    d->type = RRSVar::kDouble;
    d->value.d = 0.0;
    RRSVarList list(IntCell(1), d);
    // Two slots make 0 and 1 the valid indexes, so -1 and 2 mark both edges. The failed writes
    // must leave the cell untouched.
    EXPECT_THROW(list.SetDouble(-1, 2.0), RRSVarList::IndexOutOfRange);
    EXPECT_THROW(list.SetDouble(2, 2.0), RRSVarList::IndexOutOfRange);
    EXPECT_THROW(list.SetInt(2, 9), RRSVarList::IndexOutOfRange);
    EXPECT_EQ(d->value.d, 0.0);
    list.SetDouble(1, 2.5);
    EXPECT_EQ(d->value.d, 2.5);
    EXPECT_EQ(d->type, RRSVar::kDouble);
    list.SetInt(0, -7);
    EXPECT_EQ(list.Slot(0)->value.i, -7);
    EXPECT_EQ(list.Slot(0)->type, RRSVar::kInt);
    int target = 0;
    list.SetObject(0, &target);
    EXPECT_EQ(list.Slot(0)->value.p, &target);
    EXPECT_EQ(list.Slot(5), nullptr);
    list.AddRefs();
    // Each cell goes from one reference to two, so the sum is 4.
    EXPECT_EQ(list.RefCountSum(), 4);
    EXPECT_EQ(list.Slot(1)->refCount, 2);
    // Nothing holds the extra references: drop them by hand so the list releases its cells.
    list.Slot(0)->refCount -= 1;
    list.Slot(1)->refCount -= 1;
    // The class-wide total counted both extra references, and writing refCount directly does not
    // lower it. Raising the baseline by 2 keeps the teardown comparison balanced.
    references_ += 2;
}

TEST_F(ReactiveTest, NullCellsAreReportedAndSkipped)
{
    RRSVar* cell = IntCell(1);
    auto* list = new RRSVarList(cell, static_cast<RRSVar*>(nullptr));
    EXPECT_EQ(gDebug, "Bad RRSVar in RRSVarList!\n");
    EXPECT_EQ(cell->refCount, 1);
    gDebug.clear();
    // The null slot still counts towards the length, otherwise index 1 would throw
    // IndexOutOfRange.
    list->SetInt(1, 5);  // no cell to write: reported, not a crash
    EXPECT_EQ(gDebug, "Bad RRSVar in RRSVarList!\n");
    gDebug.clear();
    delete list;
    EXPECT_EQ(gDebug, "Zero pointer to RRSVar in RRSVarList!\n");
}

// --- processes ---

int16_t SucceedOnThird(RRSVarList* inputs, RRSVarList*, RProcess*)
{
    // The count lives in the input cell, not in the process, so processes that share the cell also
    // share progress. From 0, the calls make it 1, 2 and 3, and the third succeeds.
    RRSVar* counter = inputs->Slot(0);
    return ++counter->value.i >= 3 ? RProcess::SUCCEEDED : RProcess::RUNNING;
}

TEST_F(ReactiveTest, StepRunsTheCallbackOrExecute)
{
    RProcess plain("plain");
    EXPECT_EQ(plain.State(), RProcess::NOT_STARTED);
    // With no callback, Step falls through to Execute, whose base version keeps returning RUNNING.
    EXPECT_EQ(plain.Step(), RProcess::RUNNING);
    EXPECT_EQ(plain.Reset(), RProcess::NOT_STARTED);

    // The process takes over the list, which is why the test never deletes it.
    RProcess counted("counted", SucceedOnThird, new RRSVarList(IntCell(0)), nullptr, nullptr);
    EXPECT_EQ(counted.Step(), RProcess::RUNNING);
    EXPECT_EQ(counted.Step(), RProcess::RUNNING);
    EXPECT_EQ(counted.Step(), RProcess::SUCCEEDED);
    EXPECT_EQ(counted.State(), RProcess::SUCCEEDED);
    EXPECT_EQ(counted.VarRefCount(), 1);
}

TEST_F(ReactiveTest, BaseCloneIsAPlainProcessSharingTheCells)
{
    RRSVar* counter = IntCell(0);
    Scripted leaf("leaf", {RProcess::FAILED});
    // Scripted does not override Clone, so the copy loses the name and the script: it runs on
    // where the original would fail.
    RProcess* leafCopy = leaf.Clone();
    EXPECT_EQ(leafCopy->Name(), nullptr);
    EXPECT_EQ(leafCopy->Step(), RProcess::RUNNING);  // no callback: runs on
    delete leafCopy;

    RReactor reactor(nullptr, nullptr);
    RProcess counted("counted", SucceedOnThird, new RRSVarList(counter), new RRSVarList(IntCell(9)), &reactor);
    RProcess* copy = counted.Clone();
    EXPECT_EQ(copy->Reactor(), &reactor);
    EXPECT_EQ(copy->Inputs()->Slot(0), counter);
    // The clone has its own list over the same cell, so deleting the clone takes the count back to
    // 1.
    EXPECT_EQ(counter->refCount, 2);
    EXPECT_EQ(copy->State(), RProcess::NOT_STARTED);
    copy->Step();
    copy->Step();
    EXPECT_EQ(copy->Step(), RProcess::SUCCEEDED);
    delete copy;
    EXPECT_EQ(counter->refCount, 1);
}

TEST_F(ReactiveTest, PrintAndMessagesWithoutReactor)
{
    RProcess p("leafname");
    p.Print(4);
    EXPECT_EQ(gDebug, "    leafname\n");
    gDebug.clear();
    EXPECT_EQ(p.GetIA(), nullptr);
    p.SendPlannerMessage(6, 0, nullptr);
    EXPECT_EQ(gDebug, "No reactor for process in routine RProcess::GetIA!\n"
                      "No reactor for process in routine RProcess::SendPlannerMessage!\n");
    gDebug.clear();
    RReactor lone(nullptr, nullptr);
    p.SetReactor(&lone);
    // Now the report comes from the reactor, which shows that the process passed the message on.
    p.SendPlannerMessage(6, 0, nullptr);
    EXPECT_EQ(gDebug, "No planner in routine RReactor::SendPlannerMessage!\n");
}

TEST_F(ReactiveTest, LiveProcessListCountsAndPrints)
{
    const int32_t before = RProcess::LiveCount();
    auto* a = new RProcess("alpha");
    auto* b = new RProcess("beta");
    EXPECT_EQ(RProcess::LiveCount(), before + 2);
    RProcess::PrintAll();
    EXPECT_EQ(gDebug.rfind("Names of all processes:\n", 0), 0u);
    // The leading space is part of the printed line and keeps the search from matching inside
    // another name.
    EXPECT_LT(gDebug.find(" beta"), gDebug.find(" alpha"));  // newest first
    delete a;
    EXPECT_EQ(RProcess::LiveCount(), before + 1);
    delete b;
}

// --- reactor ---

TEST_F(ReactiveTest, ReactorDeletesEndedProcessesInTheWalk)
{
    // Step 1 logs a, b and c: b fails and is deleted, and c must still be reached after that
    // removal. Step 2 logs a and c, then c succeeds and goes, leaving a. Since one process
    // remains, no message reaches the planner.
    RIA agent("reactor test");
    RReactor& reactor = *agent.Reactor();
    std::string log;
    reactor.Append(new Scripted("a", {RProcess::RUNNING}, &log));
    reactor.Append(new Scripted("b", {RProcess::FAILED}, &log));
    reactor.Append(new Scripted("c", {RProcess::RUNNING, RProcess::SUCCEEDED}, &log));
    const int32_t live = RProcess::LiveCount();
    reactor.Step();
    EXPECT_EQ(log, "abc");
    EXPECT_EQ(reactor.TopLevelCount(), 2);
    EXPECT_EQ(RProcess::LiveCount(), live - 1);
    log.clear();
    reactor.Step();
    EXPECT_EQ(log, "ac");
    EXPECT_EQ(reactor.TopLevelCount(), 1);
    EXPECT_EQ(agent.Planner()->Count(), 0);
    EXPECT_FALSE(reactor.IsBusy());
}

// Adds a process to its own reactor while being stepped, then ends. It must be appended before it
// is stepped, since it uses Reactor() without a check.
class Spawner : public RProcess {
public:
    explicit Spawner(std::string* log) : RProcess("spawner"), log_(log) {}
    int16_t Execute() override
    {
        Reactor()->Append(new Scripted("late", {RProcess::SUCCEEDED}, log_));
        return SUCCEEDED;
    }

private:
    std::string* log_;
};

TEST_F(ReactiveTest, ProcessAppendedDuringTheWalkIsSteppedInIt)
{
    RIA agent("spawn");
    std::string log;
    agent.Reactor()->Append(new Spawner(&log));
    agent.Reactor()->Step();
    // The new process joins behind the spawner, and the walk still reaches it although the spawner
    // has just ended.
    EXPECT_EQ(log, "late");
    EXPECT_EQ(agent.Reactor()->First(), nullptr);
    // Empty after the walk: message 5 is posted, and again on every empty step.
    EXPECT_EQ(agent.Planner()->Count(), 1);
    EXPECT_EQ(agent.Planner()->Message(0).type, 5);
    agent.Reactor()->Step();
    EXPECT_EQ(agent.Planner()->Count(), 2);
}

// A minimal owner of one child, standing in for a composite.
class RNegationLike : public RProcess {
public:
    explicit RNegationLike(RProcess* child) : RProcess("owner"), child_(child) {}
    // The child is never appended to the reactor, so deleting it here is its one deletion.
    ~RNegationLike() override { delete child_; }

private:
    RProcess* child_;
};

// Remove takes the caller's pointer by reference: it deletes the process and nulls the pointer
// when the process is in the top-level chain, and otherwise changes neither.
TEST_F(ReactiveTest, RemoveOnlyTouchesTopLevelProcesses)
{
    RIA agent("remove");
    RReactor& reactor = *agent.Reactor();
    RProcess* top = new RProcess("top");
    RProcess* other = new RProcess("other");
    reactor.Append(top);
    reactor.Append(other);
    EXPECT_EQ(top->Reactor(), &reactor);

    // Lives on the stack, so deleting it by mistake would be an error as well as a wrong answer.
    RProcess notInChain("loose");
    RProcess* loose = &notInChain;
    reactor.Remove(loose);
    EXPECT_EQ(loose, &notInChain);
    RProcess* none = nullptr;
    reactor.Remove(none);

    // A process inside a top-level tree is not top-level either.
    RProcess* child = new RProcess("child");
    RProcess* parent = new RNegationLike(child);
    reactor.Append(parent);
    // A second pointer, so that child still holds the expected address if Remove nulls its
    // argument.
    RProcess* childRef = child;
    reactor.Remove(childRef);
    EXPECT_EQ(childRef, child);
    EXPECT_EQ(reactor.TopLevelCount(), 3);

    reactor.Remove(top);
    EXPECT_EQ(top, nullptr);
    EXPECT_EQ(reactor.First(), other);
    reactor.PrintTopLevel();
    EXPECT_NE(gDebug.find(" other\n"), std::string::npos);
    reactor.Clear();
    EXPECT_EQ(reactor.First(), nullptr);
}

}  // namespace

}  // namespace rreactive_test
