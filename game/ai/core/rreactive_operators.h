// Composition operators: the inner nodes of every process tree. Each decides from its
// children's states which child to step and what the tree reports; a tree is stepped, cloned,
// reset and printed through its root. Operators own their children.
#pragma once

#include <array>
#include <initializer_list>

#include "game/ai/core/rreactive.h"

// An operator over N children that it owns, with the state each child last returned. The
// plumbing (reactor, clone, reset, print, variable references) is the same for every count.
template <int N>
class ROperatorOver : public RProcess {
public:
    ~ROperatorOver() override;
    void SetReactor(RReactor* reactor) override;
    RProcess* Clone() override;
    int16_t Reset() override;
    void Print(int indent) override;
    int32_t VarRefCount() override;

protected:
    using Children = std::array<RProcess*, N>;
    ROperatorOver(const char* name, const Children& children);
    // A new operator of the same class over the given children.
    virtual ROperatorOver* MakeSame(const Children& children) const = 0;
    void ResetChildrenOnFirstStep();
    // Child i, about to be stepped after another: its fetch overlaps the other's step.
    void PrefetchWhileLive(int i) const
    {
        if (IsLive(childState_[i])) {
            Prefetch(child_[i]);
        }
    }
    // Steps child i while it is live.
    void StepWhileLive(int i)
    {
        if (IsLive(childState_[i])) {
            childState_[i] = child_[i]->Step();
        }
    }

    Children child_;
    std::array<int16_t, N> childState_;
};

extern template class ROperatorOver<1>;
extern template class ROperatorOver<2>;
extern template class ROperatorOver<3>;

// Two children A and B.
class RBinaryOperator : public ROperatorOver<2> {
public:
    RProcess* ChildA() const { return child_[A]; }
    RProcess* ChildB() const { return child_[B]; }

protected:
    enum : int { A, B };
    RBinaryOperator(const char* name, RProcess* a, RProcess* b) : ROperatorOver(name, {a, b}) {}
};

struct RChildPair {
    RProcess* a;
    RProcess* b;
};

using RMakePairFn = RProcess* (*)(RProcess* a, RProcess* b);

// Splits 3 or more processes into the two subtrees of the root: split[n] of n processes go
// left, and every inner node of a subtree is made by make.
RChildPair RSplitChildren(std::initializer_list<RProcess*> ps, const int* split, RMakePairFn make);

// Left-part sizes by process count.
inline constexpr int kRSequentialSplit[] = {0, 0, 1, 1, 2, 2, 3, 4, 4};
inline constexpr int kRDisablingSplit[] = {0, 0, 1, 1, 2, 3, 3, 3, 4, 4};
inline constexpr int kRConditionalSplit[] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// A binary operator class Op named Op::kName. With a split table it also takes 3..MaxChildren
// processes, grouped into a tree of Op nodes by the table.
template <class Op, const int* Split = nullptr, int MaxChildren = 2>
class RBinaryOperatorOf : public RBinaryOperator {
public:
    RBinaryOperatorOf(RProcess* a, RProcess* b) : RBinaryOperator(Op::kName, a, b) {}
    template <class... P>
    requires(sizeof...(P) >= 3 && sizeof...(P) <= MaxChildren) explicit RBinaryOperatorOf(P... ps)
        : RBinaryOperatorOf(RSplitChildren({static_cast<RProcess*>(ps)...}, Split, MakePair))
    {
    }

private:
    explicit RBinaryOperatorOf(RChildPair pair) : RBinaryOperatorOf(pair.a, pair.b) {}
    static RProcess* MakePair(RProcess* a, RProcess* b) { return new Op(a, b); }
    ROperatorOver* MakeSame(const Children& children) const override { return new Op(children[A], children[B]); }
};

// A, then B; B starts in the step in which A ends and the result is B's.
class RSequential : public RBinaryOperatorOf<RSequential, kRSequentialSplit, 7> {
public:
    static constexpr const char* kName = "RSequential";
    using RBinaryOperatorOf::RBinaryOperatorOf;
    int16_t Step() override;
};

// A and B together; succeeds once both have ended, whatever their results.
class RConcurrent : public RBinaryOperatorOf<RConcurrent, kRSequentialSplit, 8> {
public:
    static constexpr const char* kName = "RConcurrent";
    using RBinaryOperatorOf::RBinaryOperatorOf;
    int16_t Step() override;
};

// A guards B: B starts only when A succeeds; A failing fails the pair.
class RConditional : public RBinaryOperatorOf<RConditional, kRConditionalSplit, 10> {
public:
    static constexpr const char* kName = "RConditional";
    using RBinaryOperatorOf::RBinaryOperatorOf;
    int16_t Step() override;
};

// A monitors B: whichever ends first ends the pair, A winning a tie.
class RDisabling : public RBinaryOperatorOf<RDisabling, kRDisablingSplit, 9> {
public:
    static constexpr const char* kName = "RDisabling";
    using RBinaryOperatorOf::RBinaryOperatorOf;
    int16_t Step() override;
};

// Runs B each time A succeeds, then A again; ends only by A failing.
class RSynchronousRecurrent : public RBinaryOperatorOf<RSynchronousRecurrent> {
public:
    static constexpr const char* kName = "RSynchronousRecurrent";
    using RBinaryOperatorOf::RBinaryOperatorOf;
    int16_t Step() override;
};

// Each time A succeeds, a copy of B is launched as a top-level process of B's reactor.
class RASynchronousRecurrent : public RBinaryOperatorOf<RASynchronousRecurrent> {
public:
    static constexpr const char* kName = "RASynchronousRecurrent";
    using RBinaryOperatorOf::RBinaryOperatorOf;
    int16_t Step() override;
};

class RNegation : public ROperatorOver<1> {
public:
    explicit RNegation(RProcess* child) : ROperatorOver("RNegation", {child}) {}
    int16_t Step() override;

private:
    ROperatorOver* MakeSame(const Children& children) const override { return new RNegation(children[0]); }
};

// Condition C with a then branch T and an else branch E.
class RTernaryOperator : public ROperatorOver<3> {
protected:
    enum : int { C, T, E };
    RTernaryOperator(const char* name, RProcess* c, RProcess* t, RProcess* e) : ROperatorOver(name, {c, t, e}) {}
};

// A ternary operator class Op named Op::kName.
template <class Op>
class RTernaryOperatorOf : public RTernaryOperator {
public:
    RTernaryOperatorOf(RProcess* c, RProcess* t, RProcess* e) : RTernaryOperator(Op::kName, c, t, e) {}

private:
    ROperatorOver* MakeSame(const Children& children) const override
    {
        return new Op(children[C], children[T], children[E]);
    }
};

// The condition is decided once, then one branch runs.
class RIfThenElse : public RTernaryOperatorOf<RIfThenElse> {
public:
    static constexpr const char* kName = "RIfThenElse";
    using RTernaryOperatorOf::RTernaryOperatorOf;
    int16_t Step() override;
};

// The condition is tested afresh every step; the branch left is reset.
class RecurrentIfThenElse : public RTernaryOperatorOf<RecurrentIfThenElse> {
public:
    static constexpr const char* kName = "RecurrentIfThenElse";
    using RTernaryOperatorOf::RTernaryOperatorOf;
    int16_t Step() override;
    int16_t Reset() override;

private:
    int16_t lastDecision_ = NOT_STARTED;
};

// A leaf that ends at once with the same result every time.
template <class Leaf, int16_t Result>
class RConstantOf : public RProcess {
public:
    RConstantOf() : RProcess(Leaf::kName) {}
    int16_t Step() override
    {
        SetState(Result);
        return Result;
    }
    RProcess* Clone() override { return new Leaf; }
    int16_t Reset() override
    {
        SetState(NOT_STARTED);
        return NOT_STARTED;
    }
    void Print(int indent) override { PrintName(indent); }
};

class RSucceed : public RConstantOf<RSucceed, RProcess::SUCCEEDED> {
public:
    static constexpr const char* kName = "RSucceed";
};

class RFail : public RConstantOf<RFail, RProcess::FAILED> {
public:
    static constexpr const char* kName = "RFail";
};
