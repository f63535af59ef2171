// Composition operators: the inner nodes of every process tree. Each decides from its
// children's states which child to step and what the tree reports; a tree is stepped, cloned,
// reset and printed through its root. Operators own their children.
#pragma once

#include <initializer_list>

#include "game/ai/core/rreactive.h"

struct RChildPair {
    RProcess* a;
    RProcess* b;
};

// Two children A and B with the states they last returned.
class RBinaryOperator : public RProcess {
public:
    ~RBinaryOperator() override;
    void SetReactor(RReactor* reactor) override;
    RProcess* Clone() override;
    int16_t Reset() override;
    void Print(int indent) override;
    int32_t VarRefCount() override;

    RProcess* ChildA() const { return a_; }
    RProcess* ChildB() const { return b_; }

protected:
    RBinaryOperator(const char* name, RProcess* a, RProcess* b);
    virtual RBinaryOperator* MakeSame(RProcess* a, RProcess* b) const = 0;
    void ResetChildrenOnFirstStep();

    RProcess* a_;
    RProcess* b_;
    int16_t stateA_ = NOT_STARTED;
    int16_t stateB_ = NOT_STARTED;
};

// A, then B; B starts in the step in which A ends and the result is B's.
class RSequential : public RBinaryOperator {
public:
    RSequential(RProcess* a, RProcess* b);
    template <class... P>
        requires(sizeof...(P) >= 3 && sizeof...(P) <= 7)
    explicit RSequential(P... ps) : RSequential(Split({static_cast<RProcess*>(ps)...})) {}
    int16_t Step() override;

private:
    explicit RSequential(RChildPair pair) : RSequential(pair.a, pair.b) {}
    static RChildPair Split(std::initializer_list<RProcess*> ps);
    RBinaryOperator* MakeSame(RProcess* a, RProcess* b) const override;
};

// A and B together; succeeds once both have ended, whatever their results.
class RConcurrent : public RBinaryOperator {
public:
    RConcurrent(RProcess* a, RProcess* b);
    template <class... P>
        requires(sizeof...(P) >= 3 && sizeof...(P) <= 8)
    explicit RConcurrent(P... ps) : RConcurrent(Split({static_cast<RProcess*>(ps)...})) {}
    int16_t Step() override;

private:
    explicit RConcurrent(RChildPair pair) : RConcurrent(pair.a, pair.b) {}
    static RChildPair Split(std::initializer_list<RProcess*> ps);
    RBinaryOperator* MakeSame(RProcess* a, RProcess* b) const override;
};

// A guards B: B starts only when A succeeds; A failing fails the pair.
class RConditional : public RBinaryOperator {
public:
    RConditional(RProcess* a, RProcess* b);
    template <class... P>
        requires(sizeof...(P) >= 3 && sizeof...(P) <= 10)
    explicit RConditional(P... ps) : RConditional(Split({static_cast<RProcess*>(ps)...})) {}
    int16_t Step() override;

private:
    explicit RConditional(RChildPair pair) : RConditional(pair.a, pair.b) {}
    static RChildPair Split(std::initializer_list<RProcess*> ps);
    RBinaryOperator* MakeSame(RProcess* a, RProcess* b) const override;
};

// A monitors B: whichever ends first ends the pair, A winning a tie.
class RDisabling : public RBinaryOperator {
public:
    RDisabling(RProcess* a, RProcess* b);
    template <class... P>
        requires(sizeof...(P) >= 3 && sizeof...(P) <= 9)
    explicit RDisabling(P... ps) : RDisabling(Split({static_cast<RProcess*>(ps)...})) {}
    int16_t Step() override;

private:
    explicit RDisabling(RChildPair pair) : RDisabling(pair.a, pair.b) {}
    static RChildPair Split(std::initializer_list<RProcess*> ps);
    RBinaryOperator* MakeSame(RProcess* a, RProcess* b) const override;
};

// Runs B each time A succeeds, then A again; ends only by A failing.
class RSynchronousRecurrent : public RBinaryOperator {
public:
    RSynchronousRecurrent(RProcess* a, RProcess* b);
    int16_t Step() override;

private:
    RBinaryOperator* MakeSame(RProcess* a, RProcess* b) const override;
};

// Each time A succeeds, a copy of B is launched as a top-level process of B's reactor.
class RASynchronousRecurrent : public RBinaryOperator {
public:
    RASynchronousRecurrent(RProcess* a, RProcess* b);
    int16_t Step() override;

private:
    RBinaryOperator* MakeSame(RProcess* a, RProcess* b) const override;
};

class RNegation : public RProcess {
public:
    explicit RNegation(RProcess* child);
    ~RNegation() override;
    int16_t Step() override;
    void SetReactor(RReactor* reactor) override;
    RProcess* Clone() override;
    int16_t Reset() override;
    void Print(int indent) override;
    int32_t VarRefCount() override;

private:
    RProcess* child_;
    int16_t childState_ = NOT_STARTED;
};

// Condition C with a then branch T and an else branch E.
class RTernaryOperator : public RProcess {
public:
    ~RTernaryOperator() override;
    void SetReactor(RReactor* reactor) override;
    RProcess* Clone() override;
    int16_t Reset() override;
    void Print(int indent) override;
    int32_t VarRefCount() override;

protected:
    RTernaryOperator(const char* name, RProcess* c, RProcess* t, RProcess* e);
    virtual RTernaryOperator* MakeSame(RProcess* c, RProcess* t, RProcess* e) const = 0;
    void ResetChildrenOnFirstStep();

    RProcess* c_;
    RProcess* t_;
    RProcess* e_;
    int16_t stateC_ = NOT_STARTED;
    int16_t stateT_ = NOT_STARTED;
    int16_t stateE_ = NOT_STARTED;
};

// The condition is decided once, then one branch runs.
class RIfThenElse : public RTernaryOperator {
public:
    RIfThenElse(RProcess* c, RProcess* t, RProcess* e);
    int16_t Step() override;

private:
    RTernaryOperator* MakeSame(RProcess* c, RProcess* t, RProcess* e) const override;
};

// The condition is tested afresh every step; the branch left is reset.
class RecurrentIfThenElse : public RTernaryOperator {
public:
    RecurrentIfThenElse(RProcess* c, RProcess* t, RProcess* e);
    int16_t Step() override;
    int16_t Reset() override;

private:
    RTernaryOperator* MakeSame(RProcess* c, RProcess* t, RProcess* e) const override;
    int16_t lastDecision_ = NOT_STARTED;
};

class RSucceed : public RProcess {
public:
    RSucceed();
    int16_t Step() override;
    RProcess* Clone() override;
    int16_t Reset() override;
    void Print(int indent) override;
};

class RFail : public RProcess {
public:
    RFail();
    int16_t Step() override;
    RProcess* Clone() override;
    int16_t Reset() override;
    void Print(int indent) override;
};
