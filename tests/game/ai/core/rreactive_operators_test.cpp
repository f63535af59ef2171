/*
 * Steps small process trees built mostly from scripted leaves, then compares the states reported
 * by the root with a log of which leaf ran or was reset, in order. Leaves append to one string in
 * the fixture, so a log such as "abb" shows who ran and who was left out. Operators own the
 * operands passed to them, and the fixture compares the live process count before and after each
 * test, so a tree or copy left undeleted fails it. Further tests cover the shapes built from many
 * operands, copying, printing, handing down reactors and counting variable references.
 */
#include "game/ai/core/rreactive_operators.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/ai/core/ria.h"
#include "zwk/debug.h"

namespace rreactive_operators_test {

namespace {

constexpr int16_t S = RProcess::SUCCEEDED;
constexpr int16_t F = RProcess::FAILED;
constexpr int16_t R = RProcess::RUNNING;

std::string gDebug;

// Matches the debug output hook, so text printed by processes collects in gDebug, where a test can
// compare it as one string.
int Capture(const char* text)
{
    gDebug += text;
    return 1;
}

// A leaf that plays back its script (repeating the last state) and logs its name on every
// step and "<name>*" on every reset.
class Leaf : public RProcess {
public:
    Leaf(const char* name, std::vector<int16_t> script, std::string* log)
        : RProcess(name, nullptr, nullptr, nullptr, nullptr), script_(std::move(script)), log_(log)
    {
    }
    int16_t Execute() override
    {
        *log_ += Name();
        // Past the end of the script the last entry repeats: with {R, S} the third call still uses
        // index 1 and gives S. The script needs at least one entry, because the clamp takes size()
        // - 1.
        const size_t i = step_ < script_.size() ? step_ : script_.size() - 1;
        ++step_;
        return script_[i];
    }
    int16_t Reset() override
    {
        // A leaf that has not run since its last reset stays silent, so a "*" in the log means
        // that progress was really thrown away. The step count is tested too, as it shows that
        // Execute ran whatever the state says.
        if (State() != NOT_STARTED || step_ != 0) {
            *log_ += Name();
            *log_ += "*";
        }
        // Rewinding the script makes a restarted leaf answer from its first entry again, which the
        // repeating operators below depend on.
        step_ = 0;
        return RProcess::Reset();
    }
    // The copy gets the full script from its first entry but shares the log pointer, so steps of
    // original and copy land in the same string.
    RProcess* Clone() override { return new Leaf(Name(), script_, log_); }

private:
    std::vector<int16_t> script_;
    std::string* log_;
    size_t step_ = 0;
};

class OperatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gDebug.clear();
        previous_ = debug_get_output();
        debug_set_output(Capture);
        // The baseline is taken before the test body builds anything; TearDown runs after the
        // body's local trees are gone, so the two counts must match.
        processes_ = RProcess::LiveCount();
    }
    void TearDown() override
    {
        // The earlier output function goes back in place, so later tests do not write into gDebug.
        debug_set_output(previous_);
        EXPECT_EQ(RProcess::LiveCount(), processes_);
    }
    Leaf* L(const char* name, std::vector<int16_t> script) { return new Leaf(name, std::move(script), &log_); }
    // Steps the tree n times and returns the states it reported.
    std::vector<int16_t> Run(RProcess& tree, int n)
    {
        std::vector<int16_t> states;
        for (int i = 0; i < n; ++i) {
            states.push_back(tree.Step());
        }
        return states;
    }
    std::string log_;
    DebugOutputFn previous_ = nullptr;
    int32_t processes_ = 0;
};

using States = std::vector<int16_t>;

TEST_F(OperatorTest, BinaryTruthTables)
{
    // Each row gives the scripts of both operands, the states expected from the root and the
    // expected log. The adjacent literals in steps join into one string; they are split to show
    // one step each. In the first row, step one runs a and then b at once, giving "ab", and step
    // two runs b alone, giving "b".
    struct Case {
        const char* op;
        States a;
        States b;
        States expected;
        const char* steps;
    };
    const Case cases[] = {
        // A failing does not stop B; the result is B's.
        {"seq",
         {F},
         {R, S},
         {R, S},
         "ab"
         "b"},
        {"seq",
         {R, S},
         {F},
         {R, F},
         "a"
         "ab"},
        // Concurrency succeeds once both have ended, even when both fail.
        {"conc",
         {F},
         {R, F},
         {R, S},
         "ab"
         "b"},
        {"conc",
         {R, R, S},
         {S},
         {R, R, S},
         "ab"
         "a"
         "a"},
        // A guards B: a failing A fails at once and B never runs.
        {"cond",
         {R, F},
         {S},
         {R, F},
         "a"
         "a"},
        {"cond",
         {S},
         {R, F},
         {R, F},
         "ab"
         "b"},
        {"cond",
         {R, S},
         {S},
         {R, S},
         "a"
         "ab"},
        // The monitor wins a tie and B is not stepped in that step.
        {"dis",
         {R, S},
         {R, F},
         {R, S},
         "ab"
         "a"},
        {"dis",
         {R, R},
         {R, F},
         {R, F},
         "ab"
         "ab"},
        {"dis", {F}, {S}, {F}, "a"},
    };
    for (const Case& c : cases) {
        log_.clear();
        // The tree takes over a and b and is deleted at the end of each round, before the next row
        // builds its own pair.
        std::unique_ptr<RProcess> tree;
        RProcess* a = L("a", c.a);
        RProcess* b = L("b", c.b);
        const std::string op = c.op;
        if (op == "seq") {
            tree = std::make_unique<RSequential>(a, b);
        } else if (op == "conc") {
            tree = std::make_unique<RConcurrent>(a, b);
        } else if (op == "cond") {
            tree = std::make_unique<RConditional>(a, b);
        } else {
            tree = std::make_unique<RDisabling>(a, b);
        }
        // The length of the expected states sets how often the tree is stepped, so a row needs one
        // state per step.
        EXPECT_EQ(Run(*tree, static_cast<int>(c.expected.size())), c.expected) << op << " " << c.steps;
        EXPECT_EQ(log_, c.steps) << op;
        // Once ended, stepping again reports the same end state without stepping children,
        // except the monitor pair that ended through B, which looks at A once more.
        if (op != "dis") {
            log_.clear();
            EXPECT_EQ(tree->Step(), c.expected.back());
            EXPECT_EQ(log_, "");
        }
    }
}

TEST_F(OperatorTest, NegationSwapsEndStates)
{
    // Running passes through unchanged; just the two end states trade places, as {R, S} becoming
    // {R, F} shows.
    for (const auto& [script, expected] :
         std::vector<std::pair<States, States>>{{{R, S}, {R, F}}, {{F}, {S}}, {{R, R}, {R, R}}}) {
        RNegation n(L("x", script));
        EXPECT_EQ(Run(n, static_cast<int>(expected.size())), expected);
    }
}

TEST_F(OperatorTest, SynchronousRecurrentRepeatsUntilAFails)
{
    // Each round takes two steps. The first logs "ab" with b running; in the second b ends, which
    // logs "b" and then the resets "a*b*". As the reset rewinds a, its third entry F is not
    // reached, so five steps all report running.
    RSynchronousRecurrent rec(L("a", {S, S, F}), L("b", {R, S}));
    // a succeeds: b runs (R); b ends: both reset; a again ... a's own script restarts on reset.
    EXPECT_EQ(Run(rec, 5), (States{R, R, R, R, R}));
    EXPECT_EQ(log_, "ab"
                    "b"
                    "a*b*"
                    "ab"
                    "b"
                    "a*b*"
                    "ab");
    // Here a fails on its second step before b has run. That ends the repetition, and a third step
    // keeps reporting the failure.
    RSynchronousRecurrent ends(L("a", {R, F}), L("b", {S}));
    EXPECT_EQ(Run(ends, 3), (States{R, F, F}));
}

// The repeater keeps its own b as a pattern and adds copies to the reactor beside itself, so it
// can start over while earlier copies still run.
TEST_F(OperatorTest, AsynchronousRecurrentSpawnsCopiesOfB)
{
    RIA agent("spawner");
    RReactor& reactor = *agent.Reactor();
    auto* rec = new RASynchronousRecurrent(L("a", {R, S}), L("b", {R, R, S}));
    // From here on the reactor owns rec, which is why the test does not delete it.
    reactor.Append(rec);
    reactor.Step();  // a runs
    EXPECT_EQ(reactor.TopLevelCount(), 1);
    reactor.Step();  // a succeeds: one copy of b joins and is stepped in the same walk
    EXPECT_EQ(reactor.TopLevelCount(), 2);
    EXPECT_EQ(log_, "a"
                    "a"
                    "a*b");
    reactor.Step();
    reactor.Step();  // second success: another copy; the first copy is at its third step
    // The count stays at two although a copy was added: the first copy reaches S, the third entry
    // of its script, and leaves, so the repeater and the second copy remain.
    EXPECT_EQ(reactor.TopLevelCount(), 2);
    EXPECT_EQ(rec->State(), R);
    reactor.Clear();
}

TEST_F(OperatorTest, AsynchronousRecurrentWithoutReactorReportsTheSpawnError)
{
    // A copy of b can join only a reactor, and this tree has none. The error goes to standard
    // output rather than the debug hook, so it is captured there, and the repeater still reports
    // running.
    RASynchronousRecurrent rec(L("a", {S}), L("b", {S}));
    testing::internal::CaptureStdout();
    EXPECT_EQ(rec.Step(), R);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error spawning process!\n");
}

TEST_F(OperatorTest, IfThenElseDecidesOnce)
{
    // The branch starts in the same step in which the condition ends, hence "ce" in step three.
    // After that the condition is not asked again: step four logs only "e", and step five logs
    // nothing and repeats the result.
    RIfThenElse slow(L("c", {R, R, F}), L("t", {S}), L("e", {R, S}));
    EXPECT_EQ(Run(slow, 5), (States{R, R, R, S, S}));
    EXPECT_EQ(log_, "c"
                    "c"
                    "ce"
                    "e");
    log_.clear();
    RIfThenElse yes(L("c", {S}), L("t", {F}), L("e", {S}));
    EXPECT_EQ(Run(yes, 1), (States{F}));
    EXPECT_EQ(log_, "ct");
}

TEST_F(OperatorTest, RecurrentIfThenElseSwitchesBranchesFromTheirStart)
{
    // A condition that keeps its place in its answers across resets.
    class Answers : public RProcess {
    public:
        Answers(std::vector<int16_t> a, std::string* log) : RProcess("c"), answers_(std::move(a)), log_(log) {}
        int16_t Execute() override
        {
            *log_ += "c";
            return answers_[i_ < answers_.size() ? i_++ : answers_.size() - 1];
        }

    private:
        std::vector<int16_t> answers_;
        std::string* log_;
        size_t i_ = 0;
    };
    // The t script proves the restart. It has given R twice when the switch to e resets it, so in
    // step four it gives R again; without that reset its third entry S would come up.
    RecurrentIfThenElse rec(new Answers({S, S, F, S, R}, &log_), L("t", {R, R, S}), L("e", {R}));
    EXPECT_EQ(Run(rec, 5), (States{R, R, R, R, R}));
    // yes: t steps; yes: t again; no: t reset, e from its start; yes: e reset, t from its start;
    // undecided: the running branch t is reset.
    EXPECT_EQ(log_, "ct"
                    "ct"
                    "ct*e"
                    "ce*t"
                    "ct*");
}

TEST_F(OperatorTest, NaryShapesAndOrder)
{
    // Writes the tree with a pair of brackets for each binary operator and the name for anything
    // else. The lambda receives itself as an argument because a lambda cannot refer to itself by
    // name.
    auto shape = [](RProcess* p, auto&& self) -> std::string {
        if (auto* b = dynamic_cast<RBinaryOperator*>(p)) {
            return "(" + self(b->ChildA(), self) + "," + self(b->ChildB(), self) + ")";
        }
        return p->Name();
    };
    // Takes ownership of the tree: it is deleted once its shape has been read, so callers can pass
    // a fresh allocation directly.
    auto s = [&](RProcess* p) {
        std::string out = shape(p, shape);
        delete p;
        return out;
    };
    // Operands keep their left-to-right order, but the split depends on the operator. Five
    // sequential operands divide into two and three, five disabling ones into three and two; with
    // seven it is four and three against three and four.
    EXPECT_EQ(s(new RSequential(L("a", {S}), L("b", {S}), L("c", {S}))), "(a,(b,c))");
    EXPECT_EQ(s(new RSequential(L("a", {S}), L("b", {S}), L("c", {S}), L("d", {S}), L("e", {S}))), "((a,b),(c,(d,e)))");
    EXPECT_EQ(
        s(new RSequential(L("a", {S}), L("b", {S}), L("c", {S}), L("d", {S}), L("e", {S}), L("f", {S}), L("g", {S}))),
        "(((a,b),(c,d)),(e,(f,g)))");
    EXPECT_EQ(s(new RConcurrent(L("a", {S}), L("b", {S}), L("c", {S}), L("d", {S}), L("e", {S}), L("f", {S}),
                                L("g", {S}), L("h", {S}))),
              "(((a,b),(c,d)),((e,f),(g,h)))");
    EXPECT_EQ(s(new RDisabling(L("a", {S}), L("b", {S}), L("c", {S}), L("d", {S}), L("e", {S}))), "((a,(b,c)),(d,e))");
    EXPECT_EQ(
        s(new RDisabling(L("a", {S}), L("b", {S}), L("c", {S}), L("d", {S}), L("e", {S}), L("f", {S}), L("g", {S}))),
        "((a,(b,c)),((d,e),(f,g)))");
    EXPECT_EQ(s(new RDisabling(L("a", {S}), L("b", {S}), L("c", {S}), L("d", {S}), L("e", {S}), L("f", {S}),
                               L("g", {S}), L("h", {S}), L("i", {S}))),
              "(((a,b),(c,d)),((e,(f,g)),(h,i)))");
    // Conditions nest to the right instead of being balanced, so each guard encloses the rest of
    // the chain.
    EXPECT_EQ(s(new RConditional(L("a", {S}), L("b", {S}), L("c", {S}), L("d", {S}))), "(a,(b,(c,d)))");

    // Zero-duration processes: the whole sequence ends in its first step with the last result.
    log_.clear();
    RSequential seq(L("a", {S}), L("b", {F}), L("c", {S}), L("d", {S}), L("e", {F}));
    EXPECT_EQ(seq.Step(), F);
    EXPECT_EQ(log_, "abcde");
    log_.clear();
    // The failure of c ends the chain in the same step, so d does not appear in the log.
    RConditional chain(L("a", {S}), L("b", {S}), L("c", {F}), L("d", {S}));
    EXPECT_EQ(chain.Step(), F);
    EXPECT_EQ(log_, "abc");
    log_.clear();
    RDisabling first(L("a", {R}), L("b", {R, R}), L("c", {R, S}), L("d", {S}));
    EXPECT_EQ(first.Step(), S);  // d ends first
    EXPECT_EQ(log_, "abcd");
}

TEST_F(OperatorTest, CloneResetAndPrint)
{
    RIA agent("clone");
    auto* tree = new RSequential(L("a", {S}), new RNegation(L("b", {R, F})),
                                 new RIfThenElse(new RSucceed, new RFail, L("c", {S})));
    tree->SetReactor(agent.Reactor());
    // In the first step a succeeds and b runs; in the second b fails, the negation turns that into
    // success, and the choice goes through RSucceed to RFail. The tree has thus ended in failure
    // before it is copied, which makes the copy's NOT_STARTED meaningful.
    Run(*tree, 2);
    std::unique_ptr<RProcess> copy(tree->Clone());
    const RProcess& copied = *copy;
    // On a reference to a polymorphic class typeid gives the class of the object itself, so a copy
    // made as a mere base class would be noticed.
    EXPECT_EQ(typeid(copied), typeid(RSequential));
    EXPECT_EQ(copy->State(), RProcess::NOT_STARTED);
    EXPECT_EQ(copy->Reactor(), nullptr);
    // Three operands form (first,(second,third)), so ChildB is the inner sequence and its ChildA
    // the negation. The static casts rely on this shape.
    auto* right = static_cast<RBinaryOperator*>(copy.get())->ChildB();
    auto* neg = static_cast<RBinaryOperator*>(right)->ChildA();
    EXPECT_EQ(typeid(*neg), typeid(RNegation));
    EXPECT_EQ(neg->State(), RProcess::NOT_STARTED);

    gDebug.clear();
    copy->Print(0);
    // Each level indents by four spaces. Operators print their class name and scripted leaves
    // their own name.
    EXPECT_EQ(gDebug, "RSequential\n"
                      "    a\n"
                      "    RSequential\n"
                      "        RNegation\n"
                      "            b\n"
                      "        RIfThenElse\n"
                      "            RSucceed\n"
                      "            RFail\n"
                      "            c\n");

    EXPECT_EQ(tree->Reset(), RProcess::NOT_STARTED);
    log_.clear();
    // The reset has to reach b inside the negation: only a rewound script gives R again before F.
    // The third step finds the tree ended and adds nothing to the log.
    EXPECT_EQ(Run(*tree, 3), (States{R, F, F}));
    EXPECT_EQ(log_, "ab"
                    "b"
                    "");
    delete tree;

    // Every operator copies to its own class, so a copied repeater still ends when A fails.
    std::vector<std::unique_ptr<RProcess>> ops;
    ops.emplace_back(new RSynchronousRecurrent(L("a", {F}), L("b", {S})));
    ops.emplace_back(new RASynchronousRecurrent(L("a", {F}), L("b", {S})));
    ops.emplace_back(new RConditional(L("a", {F}), L("b", {S})));
    ops.emplace_back(new RDisabling(L("a", {F}), L("b", {S})));
    ops.emplace_back(new RecurrentIfThenElse(L("a", {F}), L("b", {S}), new RFail));
    // With a failing, each of these ends in failure at its first step; RecurrentIfThenElse gets
    // there through its else branch, RFail.
    for (auto& op : ops) {
        std::unique_ptr<RProcess> c(op->Clone());
        const RProcess& copied = *c;
        const RProcess& original = *op;
        EXPECT_EQ(typeid(copied), typeid(original));
        EXPECT_EQ(c->Step(), F) << typeid(original).name();
    }
}

TEST_F(OperatorTest, PlainLeafCopiesKeepTheirReactor)
{
    RIA agent("copies");
    // Plain RProcess leaves are used because Leaf has its own Clone, which builds a new leaf
    // without a reactor. Here the copied leaf keeps the reactor, while the copied operators around
    // it have none until they are attached.
    RConcurrent tree(new RProcess("p"), new RNegation(new RProcess("q")));
    tree.SetReactor(agent.Reactor());
    Run(tree, 2);
    std::unique_ptr<RProcess> copy(tree.Clone());
    auto* root = static_cast<RBinaryOperator*>(copy.get());
    EXPECT_EQ(root->Reactor(), nullptr);
    EXPECT_EQ(root->ChildA()->Reactor(), agent.Reactor());
    EXPECT_EQ(root->ChildA()->State(), RProcess::NOT_STARTED);
    EXPECT_EQ(root->ChildB()->Reactor(), nullptr);
}

TEST_F(OperatorTest, SetReactorKeepsAnExistingReactor)
{
    RIA one("one");
    RIA two("two");
    Leaf* inner = L("inner", {R});
    // This must come before the parent is attached: the parent hands its reactor down only to
    // operands that have none yet, so inner keeps two and other receives one.
    inner->SetReactor(two.Reactor());
    Leaf* other = L("other", {R});
    RConcurrent c(inner, other);
    c.SetReactor(one.Reactor());
    EXPECT_EQ(c.Reactor(), one.Reactor());
    EXPECT_EQ(inner->Reactor(), two.Reactor());
    EXPECT_EQ(other->Reactor(), one.Reactor());
}

TEST_F(OperatorTest, VarRefCountSumsTheLeaves)
{
    RRSVar* cell = RRSVar::New();
    // Both lists refer to the same cell, and the total is taken leaf by leaf, also through the
    // negation, so a shared cell counts once for each leaf that sees it.
    auto* p = new RProcess("p", nullptr, new RRSVarList(cell), nullptr, nullptr);
    auto* q = new RProcess("q", nullptr, new RRSVarList(cell), nullptr, nullptr);
    RConcurrent c(p, new RNegation(q));
    EXPECT_EQ(c.VarRefCount(), 4);  // each leaf sees the shared cell's count of 2
}

}  // namespace

}  // namespace rreactive_operators_test
