/*
 * Runs plan graphs inside an agent and checks which child is chosen, in what order leaves are
 * activated, how planner messages are queued, and that nothing is left allocated. Entering a plan
 * makes its process; RIA::Think steps the processes in the reactor, then the planner handles its
 * messages and moves the graph on. Test leaves write both events into one string, so a tick logged
 * as 1+2 means leaf 1 took a step and leaf 2 was then activated. Debug text, random sequence and
 * live counters are global, so PlanTest sets or samples them around a test.
 */
#include "game/ai/core/ria.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/motion/rmath.h"
#include "zwk/debug.h"

namespace {

constexpr int16_t S = RProcess::SUCCEEDED;
constexpr int16_t R = RProcess::RUNNING;

std::string gDebug;

int Capture(const char* text)
{
    gDebug += text;
    return 1;
}

// Every test must give back every process, plan, list and cell it made.
class PlanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RMathReset();
        RRSVar::InitPool();
        gDebug.clear();
        previous_ = debug_get_output();
        debug_set_output(Capture);
        processes_ = RProcess::LiveCount();
        plans_ = RPlan::LiveCount();
        lists_ = RRSVarList::ListCount();
        cells_ = RRSVar::InUseCount();
    }
    // By now the locals of the test body are destroyed, agents and stack plans included, so the
    // counters must be back at their starting values.
    void TearDown() override
    {
        debug_set_output(previous_);
        EXPECT_EQ(RProcess::LiveCount(), processes_);
        EXPECT_EQ(RPlan::LiveCount(), plans_);
        EXPECT_EQ(RRSVarList::ListCount(), lists_);
        EXPECT_EQ(RRSVar::InUseCount(), cells_);
        RMathReset();
    }
    DebugOutputFn previous_ = nullptr;
    int32_t processes_ = 0;
    int32_t plans_ = 0;
    int32_t lists_ = 0;
    int32_t cells_ = 0;
};

// A leaf process that logs its name and plays back a script of states.
class Scripted : public RProcess {
public:
    Scripted(const char* name, std::vector<int16_t> script, std::string* log)
        : RProcess(name, nullptr, nullptr, nullptr, nullptr), script_(std::move(script)), log_(log)
    {
    }
    int16_t Execute() override
    {
        *log_ += Name();
        // After the script's end its last state repeats: {R, S} plays R, S, S and so on. The
        // script must not be empty, or size() - 1 wraps round and the index is out of range.
        const size_t i = step_ < script_.size() ? step_ : script_.size() - 1;
        ++step_;
        return script_[i];
    }

private:
    std::vector<int16_t> script_;
    std::string* log_;
    size_t step_ = 0;
};

// A leaf plan whose process runs a script; logs "+name" on activation.
class LeafPlan : public RPlan {
public:
    LeafPlan(const char* name, RIA* agent, std::vector<int16_t> script, std::string* log)
        : RPlan(name, agent), script_(std::move(script)), log_(log)
    {
    }
    // The name is logged before the script is looked at, so a leaf without a process still shows
    // its activation. Otherwise a new Scripted is made per activation and starts its script from
    // the beginning.
    RProcess* CreateProcess() override
    {
        *log_ += "+";
        *log_ += Name();
        if (script_.empty()) {
            return nullptr;
        }
        return new Scripted(Name(), script_, log_);
    }

private:
    std::vector<int16_t> script_;
    std::string* log_;
};

// A choice candidate with a fixed value and status; counts how often it was asked.
class ValuePlan : public RPlan {
public:
    ValuePlan(const char* name, double value, int status = kChoose)
        : RPlan(name, nullptr), value_(value), status_(status)
    {
    }
    double EstimateValue() override { return value_; }
    int VetoMandateOrChooseStatus() override
    {
        ++asked;
        return status_;
    }
    void OnSelected() override { ++selected; }
    int asked = 0;
    int selected = 0;

private:
    double value_;
    int status_;
};

// --- choice ---

struct Frequencies {
    std::vector<double> shares;
};

// Shares come back in the order of children. A null or unlisted result is counted nowhere, so the
// shares then add up to less than 1; draws must be above 0.
Frequencies Choose(RPlan& choice, const std::vector<ValuePlan*>& children, int draws)
{
    std::vector<int> counts(children.size(), 0);
    for (int i = 0; i < draws; ++i) {
        RPlan* c = choice.ChooseChild();
        for (size_t k = 0; k < children.size(); ++k) {
            if (c == children[k]) {
                ++counts[k];
            }
        }
    }
    Frequencies f;
    for (int n : counts) {
        f.shares.push_back(static_cast<double>(n) / draws);
    }
    return f;
}

TEST_F(PlanTest, ChoiceFrequenciesFollowTheTemperature)
{
    RIA agent("chooser");
    auto* a = new ValuePlan("a", 0.0);
    auto* b = new ValuePlan("b", 1.0);
    auto* c = new ValuePlan("c", 2.0);
    RPlan choice("choice", RPlan::kChoice, a, b, c, &agent);
    const std::vector<ValuePlan*> kids = {a, b, c};
    struct Case {
        double temperature;
        std::vector<double> expected;
    };
    // At 0.5 the base is −1 and the weights 1/3, 2/3 and 1.
    for (const Case& k : {Case{0.5, {1.0 / 6, 2.0 / 6, 3.0 / 6}}, Case{1.0, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
                          Case{0.0, {0.0, 0.0, 1.0}}, Case{0.25, {1.0 / 36, 8.0 / 36, 27.0 / 36}}}) {
        // Temperature 1 makes the children equal and 0 leaves just the highest value. At 0.25 the
        // weights are the cubes of those at 0.5, that is 1/27, 8/27 and 1, and dividing by their
        // sum 36/27 gives 1/36, 8/36 and 27/36.
        agent.SetWeights(0.5, 0.5, k.temperature);
        RandomUniform(-12345);
        const Frequencies f = Choose(choice, kids, 30000);
        for (size_t i = 0; i < kids.size(); ++i) {
            EXPECT_NEAR(f.shares[i], k.expected[i], 0.01) << "T " << k.temperature << " child " << i;
        }
    }
    EXPECT_DOUBLE_EQ(b->Value(), 1.0);
}

TEST_F(PlanTest, GreedyChoiceSplitsTiesAndIgnoresVetoedValues)
{
    RIA agent("greedy");
    agent.SetWeights(0.5, 0.5, 0.0);
    // The vetoed child has the highest value but takes no part in lo and hi.
    auto* vetoed = new ValuePlan("vetoed", 9.0, RPlan::kVeto);
    auto* low = new ValuePlan("low", 1.0);
    auto* top1 = new ValuePlan("top1", 2.0);
    auto* top2 = new ValuePlan("top2", 2.0);
    RPlan choice("choice", RPlan::kChoice, vetoed, low, top1, top2, &agent);
    RandomUniform(-99);
    const Frequencies f = Choose(choice, {vetoed, low, top1, top2}, 20000);
    // Exact zeros: at temperature 0 a lower value has no weight at all, and the vetoed child is
    // out of the draw. The two equal highest values share it evenly.
    EXPECT_EQ(f.shares[0], 0.0);
    EXPECT_EQ(f.shares[1], 0.0);
    EXPECT_NEAR(f.shares[2], 0.5, 0.02);
    EXPECT_NEAR(f.shares[3], 0.5, 0.02);
    EXPECT_TRUE(vetoed->IsVetoed());
    EXPECT_EQ(vetoed->Value(), 0.0);
}

TEST_F(PlanTest, MandateEndsTheChoiceWithoutADraw)
{
    RIA agent("mandate");
    auto* first = new ValuePlan("first", 1.0);
    auto* second = new ValuePlan("second", 0.0, RPlan::kMandate);
    auto* third = new ValuePlan("third", 5.0);
    RPlan choice("choice", RPlan::kChoice, first, second, third, &agent);
    // Notes the first number of the random sequence and rewinds. If that number is still next
    // after ChooseChild, the choice used no draw.
    const double next = RandomUniform(0);
    RMathReset();
    EXPECT_EQ(choice.ChooseChild(), second);
    EXPECT_EQ(second->selected, 1);
    // Children are asked in order and a mandate stops the asking, so third is not reached, and
    // second wins in spite of having the lowest value.
    EXPECT_EQ(third->asked, 0);
    EXPECT_TRUE(second->IsMandated());
    EXPECT_EQ(RandomUniform(0), next);
}

TEST_F(PlanTest, NoCandidatesReportsAndStillDraws)
{
    RIA agent("none");
    auto* a = new ValuePlan("a", 1.0, RPlan::kVeto);
    auto* b = new ValuePlan("b", 1.0, RPlan::kVeto);
    RPlan choice("allvetoed", RPlan::kChoice, a, b, &agent);
    RandomUniform(0);
    // The second number is noted here, because a choice without candidates must use up exactly one
    // draw before it returns null.
    const double second = RandomUniform(0);
    RMathReset();
    EXPECT_EQ(choice.ChooseChild(), nullptr);
    EXPECT_EQ(gDebug, "ERROR: no plan selected below node allvetoed\n");
    EXPECT_EQ(RandomUniform(0), second);
}

TEST_F(PlanTest, VetoedLastChildFallsBackToTheFirstCandidate)
{
    RIA agent("fallback");
    agent.SetWeights(0.5, 0.5, 0.0);
    // Weight 0 for "a", 1 for "b": a draw that passes b would need the last child; it is
    // vetoed, so whenever b is not reached the first candidate is taken. Every draw ends on b.
    auto* a = new ValuePlan("a", 0.0);
    auto* b = new ValuePlan("b", 1.0);
    auto* last = new ValuePlan("last", 3.0, RPlan::kVeto);
    RPlan choice("choice", RPlan::kChoice, a, b, last, &agent);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(choice.ChooseChild(), b);
    }
}

// --- traversal ---

class GraphTest : public PlanTest {
protected:
    // Runs n ticks and returns the log, one "|" per tick.
    std::string Ticks(RIA& agent, int n)
    {
        std::string out;
        for (int i = 0; i < n; ++i) {
            // Cleared at the start of a tick, so activations logged by AddPlan beforehand do not
            // show up in the result, and log_ afterwards holds just the last tick.
            log_.clear();
            agent.Think();
            out += log_ + "|";
        }
        return out;
    }
    LeafPlan* Leaf(const char* name, RIA* agent, std::vector<int16_t> script = {S})
    {
        return new LeafPlan(name, agent, std::move(script), &log_);
    }
    std::string log_;
};

TEST_F(GraphTest, SequenceRootRunsForever)
{
    RIA agent("seq");
    auto* root = new RPlan("root", RPlan::kSequence, Leaf("1", &agent), Leaf("2", &agent), &agent);
    agent.AddPlan(root);
    EXPECT_EQ(gDebug, "Adding plan root to agent seq\n");
    EXPECT_EQ(log_, "+1");
    // Each leaf succeeds in its first step; the next starts when the planner advances.
    EXPECT_EQ(Ticks(agent, 4), "1+2|2+1|1+2|2+1|");
    EXPECT_EQ(root->TimesEntered(), 1);
}

TEST_F(GraphTest, RepeatCountOfAnInnerSequence)
{
    for (int repeat : {1, 2}) {
        RIA agent("repeat");
        auto* inner = new RPlan("inner", RPlan::kSequence, Leaf("1", &agent), Leaf("2", &agent), &agent);
        inner->SetRepeatCount(repeat);
        agent.AddPlan(new RPlan("root", RPlan::kSequence, inner, Leaf("3", &agent), &agent));
        // With one pass inner gives 1, 2 and hands over to 3. With two passes the 2+1 in the
        // second tick is inner starting over, and 3 follows after the second 2. After 3 the root
        // wraps back to 1.
        const std::string expected = repeat == 1 ? "1+2|2+3|3+1|1+2|2+3|" : "1+2|2+1|1+2|2+3|3+1|";
        EXPECT_EQ(Ticks(agent, 5), expected) << repeat;
        EXPECT_EQ(gDebug.find("Error"), std::string::npos) << gDebug;
    }
}

TEST_F(GraphTest, LeafWithoutProcessWaits)
{
    RIA agent("wait");
    // An empty script makes CreateProcess return null, so there is no process whose end could move
    // the sequence on, and the leaf after it is not activated.
    agent.AddPlan(new RPlan("root", RPlan::kSequence, Leaf("idle", &agent, {}), Leaf("never", &agent), &agent));
    EXPECT_EQ(Ticks(agent, 3), "|||");
    EXPECT_EQ(agent.Reactor()->First(), nullptr);
    // The empty reactor tells the planner every tick; message 5 changes nothing.
    EXPECT_EQ(log_, "");
}

TEST_F(GraphTest, InnerNodeProcessRunsBesideItsLeaves)
{
    class Monitored : public RPlan {
    public:
        Monitored(RIA* agent, std::string* log, RPlan* a, RPlan* b)
            : RPlan("monitored", kSequence, a, b, agent), log_(log)
        {
        }
        RProcess* CreateProcess() override { return new Scripted("m", {R}, log_); }

    private:
        std::string* log_;
    };
    RIA agent("inner");
    auto* monitored = new Monitored(&agent, &log_, Leaf("1", &agent), Leaf("2", &agent));
    agent.AddPlan(new RPlan("root", RPlan::kSequence, monitored, Leaf("3", &agent), &agent));
    // The monitor starts once per entry, ahead of the leaf below it, and runs while 1 and 2
    // come and go; it is removed when the node finishes.
    EXPECT_EQ(Ticks(agent, 4), "m1+2|m2+3|3+1|m1+2|");
    // What remains is the monitor of the second entry and leaf 2, activated at the end of the
    // fourth tick.
    EXPECT_EQ(agent.Reactor()->TopLevelCount(), 2);
}

TEST_F(GraphTest, RestartChoosesAgain)
{
    RIA agent("restart");
    agent.AddPlan(new RPlan("root", RPlan::kChoice, Leaf("a", &agent, {R}), &agent));
    EXPECT_EQ(log_, "+a");
    log_.clear();
    // Message 8 enters the root again. The old process takes its step before the planner reads the
    // queue, hence a, then +a; it is then removed, so one process remains although the root was
    // entered twice.
    agent.SendPlannerMessage(8, 0, nullptr);
    agent.Think();
    EXPECT_EQ(log_, "a+a");
    EXPECT_EQ(agent.Reactor()->TopLevelCount(), 1);
    EXPECT_EQ(agent.Planner()->Root()->TimesEntered(), 2);
}

TEST_F(GraphTest, MissingChildrenAreReportedWithoutDescending)
{
    RIA agent("broken");
    agent.AddPlan(new RPlan("emptyseq", RPlan::kSequence, &agent));
    EXPECT_NE(gDebug.find("Error EPG001: No child off sequence node emptyseq.\n"), std::string::npos);
    gDebug.clear();
    agent.AddPlan(new RPlan("emptychoice", RPlan::kChoice, &agent));
    EXPECT_NE(gDebug.find("ERROR: no plan selected below node emptychoice\n"), std::string::npos);
    EXPECT_NE(gDebug.find("Error EPG004a: null current node found at plan node emptychoice.\n"), std::string::npos);
    agent.Think();
}

TEST_F(GraphTest, SharedNodesAndUsageReport)
{
    RIA agent("usage");
    LeafPlan* shared = Leaf("shared", &agent);
    auto* left = new RPlan("left", RPlan::kSequence, shared, &agent);
    auto* right = new RPlan("right", RPlan::kSequence, shared, &agent);
    auto* root = new RPlan("root", RPlan::kSequence, left, right, &agent);
    EXPECT_EQ(shared->RefCount(), 2);
    agent.AddPlan(root);
    // AddPlan enters left and shared once; the three ticks then enter right, left and right, with
    // shared below them. That makes left 2, right 2 and shared 4, so shared stands at 4 of 2, or
    // 200% of right, and left at 2 of 1 for the root.
    Ticks(agent, 3);
    gDebug.clear();
    left->PrintNodeUsage();
    EXPECT_EQ(gDebug, "Can't call PrintNodeUsage using non-root plan graph.\n");
    gDebug.clear();
    root->PrintNodeUsage();
    EXPECT_EQ(gDebug.rfind("PLAN NODE USAGE:\n 0 root    1\n", 0), 0u) << gDebug;
    EXPECT_NE(gDebug.find("   1 left    2  200.00% parent root\n"), std::string::npos) << gDebug;
    // Written once, under the parent it was last entered through.
    EXPECT_NE(gDebug.find("    2 shared    4  200.00% parent right\n"), std::string::npos) << gDebug;
    EXPECT_EQ(gDebug.find("parent left"), std::string::npos);
    gDebug.clear();
    RPlan::PrintAll();
    EXPECT_NE(gDebug.find(" shared"), std::string::npos);
}

TEST_F(GraphTest, LeafBuiltWithChildrenKeepsNone)
{
    RIA agent("leafkids");
    auto* held = new RPlan("held", RPlan::kSequence, Leaf("h", &agent), &agent);
    RPlan keeper("keeper", RPlan::kSequence, held, &agent);
    // The child nobody holds is freed; the held one stays with its holder.
    RPlan leaf("leaf", RPlan::kLeaf, Leaf("orphan", &agent), held, &agent);
    EXPECT_EQ(leaf.FirstChild(), nullptr);
    EXPECT_EQ(held->RefCount(), 1);
    // Children are dropped by the leaf constructor alone; AddChildren on the finished leaf does
    // attach one.
    leaf.AddChildren(Leaf("late", &agent));
    EXPECT_NE(leaf.FirstChild(), nullptr);
}

// --- planner and agent ---

TEST_F(GraphTest, QueueSixSevenSix)
{
    RIA agent("queue");
    agent.AddPlan(new RPlan("old", RPlan::kSequence, Leaf("1", &agent, {R}), Leaf("2", &agent, {R}), &agent));
    auto* fresh = new RPlan("new", RPlan::kSequence, Leaf("n1", &agent, {R}), Leaf("n2", &agent, {R}), &agent);
    log_.clear();
    // Messages wait in the queue until Think, which first steps the processes, so the log begins
    // with 1. Had the last 6 been carried out, +n2 would follow.
    agent.SendPlannerMessage(6, 0, nullptr);
    agent.SendPlannerMessage(7, 0, fresh);
    agent.SendPlannerMessage(6, 0, nullptr);
    agent.Think();
    // 6 moves the old graph to leaf 2, 7 loads the new root, the last 6 is dropped.
    EXPECT_EQ(log_, "1+2+n1");
    EXPECT_EQ(agent.Planner()->Root(), fresh);
    EXPECT_EQ(agent.Planner()->Count(), 0);
    EXPECT_EQ(agent.Reactor()->TopLevelCount(), 1);
}

TEST_F(GraphTest, PlansAfterALoadAreFreed)
{
    RIA agent("drop");
    auto* kept = new RPlan("kept", RPlan::kSequence, Leaf("k", &agent, {R}), &agent);
    auto* dropped = new RPlan("dropped", RPlan::kSequence, Leaf("d", &agent, {R}), &agent);
    // Counted after both graphs exist. The first load throws away the rest of the queue, and
    // dropped goes with its leaf, two plans in total.
    const int32_t plans = RPlan::LiveCount();
    agent.SendPlannerMessage(7, 0, kept);
    agent.SendPlannerMessage(7, 0, dropped);
    agent.Think();
    EXPECT_EQ(agent.Planner()->Root(), kept);
    EXPECT_EQ(RPlan::LiveCount(), plans - 2);
    EXPECT_EQ(log_, "+k");
}

TEST_F(GraphTest, NoRootIsNeverAdvanced)
{
    RIA agent("empty");
    // Without a root both messages are taken and do nothing. The same must hold after clear has
    // removed the root, which the last Think checks.
    agent.SendPlannerMessage(6, 0, nullptr);
    agent.SendPlannerMessage(8, 0, nullptr);
    agent.Think();
    EXPECT_EQ(agent.Planner()->Root(), nullptr);
    agent.AddPlan(new RPlan("root", RPlan::kSequence, Leaf("x", &agent, {R}), &agent));
    EXPECT_EQ(agent.HandleMessage("clear", 0, nullptr), 1);
    EXPECT_EQ(agent.Planner()->Root(), nullptr);
    EXPECT_EQ(agent.Reactor()->First(), nullptr);
    agent.SendPlannerMessage(6, 0, nullptr);
    agent.Think();
}

TEST_F(GraphTest, LoadPlanAndOtherMessages)
{
    RIA agent("load");
    auto* plan = new RPlan("p", RPlan::kSequence, Leaf("x", &agent, {R}), &agent);
    // Message names match without regard to case. The agent takes over the plan, and the later
    // Clear frees it. A result of 1 means handled, 0 not known.
    EXPECT_EQ(agent.HandleMessage("LOADPLAN", 0, plan), 1);
    EXPECT_EQ(agent.Planner()->Root(), plan);
    EXPECT_EQ(log_, "+x");
    EXPECT_EQ(agent.HandleMessage("attack", 0, nullptr), 0);
    EXPECT_EQ(agent.HandleMessage("Clear", 0, nullptr), 1);
    EXPECT_EQ(agent.Planner()->Root(), nullptr);
}

class PlanAdder : public RProcess {
public:
    explicit PlanAdder(RPlan* plan) : RProcess("adder"), plan_(plan) {}
    int16_t Execute() override
    {
        // A second step would add the same plan again, so the process must not live that long;
        // loading the plan removes it at the end of the first tick.
        GetIA()->AddPlan(plan_);
        return RUNNING;
    }

private:
    RPlan* plan_;
};

TEST_F(GraphTest, AddPlanFromAStepIsQueued)
{
    RIA agent("busy");
    auto* next = new RPlan("next", RPlan::kSequence, Leaf("n", &agent, {R}), &agent);
    // The plan is queued because loading clears the reactor, and here the reactor is still
    // stepping the process that asks for it.
    agent.Reactor()->Append(new PlanAdder(next));
    agent.Think();
    EXPECT_EQ(gDebug, "Queuing plan next to agent busy\nAdding plan next to agent busy\n");
    EXPECT_EQ(agent.Planner()->Root(), next);
    // Loading cleared the reactor, adder included; the new leaf runs.
    EXPECT_EQ(agent.Reactor()->TopLevelCount(), 1);
    EXPECT_EQ(log_, "+n");
}

TEST_F(PlanTest, QueueLimitsAndTypes)
{
    RIA agent("limits");
    RPlanner& planner = *agent.Planner();
    agent.SendPlannerMessage(9, 0, nullptr);
    EXPECT_EQ(gDebug, "Message to planner not recognized!\n");
    EXPECT_EQ(planner.Count(), 0);
    // Type 0 is accepted and type 9 refused. This message and the 63 from the loop fill the
    // queue's 64 places, so the next one returns 0.
    agent.SendPlannerMessage(0, 0, nullptr);
    EXPECT_EQ(planner.Count(), 1);
    for (int i = 1; i < 64; ++i) {
        EXPECT_EQ(planner.PostMessage(4, i, nullptr), 1);
    }
    gDebug.clear();
    EXPECT_EQ(planner.PostMessage(4, 64, nullptr), 0);
    EXPECT_EQ(gDebug, "Planner message buffer overflow!\n");
    // A refused load-plan message does not lose its plan.
    const int32_t plans = RPlan::LiveCount();
    // The caller has given the plan away, so a full queue must free it; otherwise the live count
    // would rise by one.
    agent.SendPlannerMessage(7, 0, new RPlan("late", nullptr));
    EXPECT_EQ(RPlan::LiveCount(), plans);
    agent.Think();
    EXPECT_EQ(planner.Count(), 0);
}

TEST_F(PlanTest, WeightsNameAndExternalReward)
{
    RIA agent("0123456789012345678901234567890123456789");
    // The name is cut to 31 of its 40 characters. Identity is the address of the stored name, so
    // two agents with equal names still differ.
    EXPECT_EQ(std::string(agent.Name()), "0123456789012345678901234567890");
    EXPECT_EQ(agent.GetIdentity(), static_cast<const void*>(agent.Name()));
    EXPECT_EQ(agent.Temperature(), 0.5);
    // Weights are held to the range 0 to 1: -0.5 becomes 0 and 2.0 becomes 1. NaN, which is
    // neither below nor above the range, becomes 0.
    agent.SetWeights(-0.5, 2.0, std::nan(""));
    EXPECT_EQ(agent.RewardWeight(), 0.0);
    EXPECT_EQ(agent.HarmWeight(), 1.0);
    EXPECT_EQ(agent.Temperature(), 0.0);

    static double seen = -1;
    auto reader = [](RRSVarList*, RRSVarList*, RProcess* p) -> int16_t {
        seen = p->GetIA()->ExternalReward();
        return RProcess::RUNNING;
    };
    agent.Reactor()->Append(new RProcess("reader", reader, nullptr, nullptr, nullptr));
    agent.AddExternalReward(2.0);
    agent.AddExternalHarm(1.0);
    // Reward and harm are added up between ticks, visible to the processes during the tick, and
    // set back to 0 once it is over.
    agent.Think();
    EXPECT_EQ(seen, 2.0);
    EXPECT_EQ(agent.ExternalReward(), 0.0);
    EXPECT_EQ(agent.ExternalHarm(), 0.0);
}

TEST_F(GraphTest, LongRunKeepsProcessesAndCellsBounded)
{
    class CellLeaf : public RPlan {
    public:
        CellLeaf(const char* name, RIA* agent, int16_t end) : RPlan(name, agent), end_(end) {}
        // The body has no captures, so its state lives in cells: the first list holds the tick
        // counter, the second the state to end with. The process takes over both lists, and the
        // cells go back to the pool with them.
        RProcess* CreateProcess() override
        {
            RRSVar* cell = RRSVar::New();
            cell->type = RRSVar::kInt;
            cell->value.i = 0;
            // Runs two ticks, then ends with its given state.
            auto body = [](RRSVarList* in, RRSVarList* out, RProcess*) -> int16_t {
                return ++in->Slot(0)->value.i >= 2 ? static_cast<int16_t>(out->Slot(0)->value.i) : RProcess::RUNNING;
            };
            RRSVar* endCell = RRSVar::New();
            endCell->type = RRSVar::kInt;
            endCell->value.i = end_;
            return new RProcess(Name(), body, new RRSVarList(cell), new RRSVarList(endCell), nullptr);
        }

    private:
        int16_t end_;
    };
    RIA agent("long");
    auto* pick = new RPlan("pick", RPlan::kChoice, new CellLeaf("win", &agent, S),
                           new CellLeaf("lose", &agent, RProcess::FAILED), &agent);
    pick->SetRepeatCount(3);
    agent.AddPlan(new RPlan("root", RPlan::kSequence, pick, new CellLeaf("after", &agent, S), &agent));
    Ticks(agent, 20);
    // A pass takes 8 ticks: three choices and the last leaf, two ticks each. The samples may fall
    // at different points of a pass, hence the margin of 3; a leak of one cell per leaf would add
    // about 500 in 1000 ticks.
    const int32_t processes = RProcess::LiveCount();
    const int32_t cells = RRSVar::InUseCount();
    Ticks(agent, 1000);
    EXPECT_LE(RProcess::LiveCount(), processes + 3);
    EXPECT_LE(RRSVar::InUseCount(), cells + 3);
    EXPECT_EQ(gDebug.find("Error"), std::string::npos) << gDebug;
    // Three choices, then the last leaf, over and over: root entered once, pick many times.
    EXPECT_GT(pick->TimesEntered(), 100);
}

TEST_F(GraphTest, DeletingTheAgentFreesEverything)
{
    // The fixture's counters check processes, plans, lists and cells after this.
    auto* agent = new RIA("teardown");
    auto* inner = new RPlan("inner", RPlan::kChoice, Leaf("a", agent, {R}), Leaf("b", agent, {R}), agent);
    agent->AddPlan(new RPlan("root", RPlan::kSequence, inner, Leaf("c", agent), agent));
    // Loaded by the first tick below, so the graph named root is freed by the load and the queued
    // one by the agent's destructor.
    agent->SendPlannerMessage(7, 0, new RPlan("queued", RPlan::kSequence, Leaf("q", agent), agent));
    Ticks(*agent, 2);
    // The agent is deleted with this message still queued and a composite process still in the
    // reactor, so teardown has to reach nested processes too.
    agent->SendPlannerMessage(4, 0, nullptr);
    agent->Reactor()->Append(new RSequential(new RSucceed, new RProcess("runs")));
    delete agent;
}

}  // namespace
