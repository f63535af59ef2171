#include "game/ai/core/rreactive_operators.h"

#include <cstdio>
#include <memory>

namespace {

using MakePairFn = RProcess* (*)(RProcess* a, RProcess* b);

// Builds the subtree over p[0..n): a single process is itself, more are split by the table
// (split[n] processes go left) into a node made by make.
RProcess* BuildTree(RProcess* const* p, int n, const int* split, MakePairFn make) {
    if (n == 1) {
        return p[0];
    }
    const int k = split[n];
    RProcess* left = BuildTree(p, k, split, make);
    RProcess* right = BuildTree(p + k, n - k, split, make);
    return make(left, right);
}

RChildPair SplitRoot(std::initializer_list<RProcess*> ps, const int* split, MakePairFn make) {
    const int n = static_cast<int>(ps.size());
    RProcess* const* p = ps.begin();
    const int k = split[n];
    return {BuildTree(p, k, split, make), BuildTree(p + k, n - k, split, make)};
}

// Left-part sizes by process count.
constexpr int kSequentialSplit[] = {0, 0, 1, 1, 2, 2, 3, 4, 4};
constexpr int kDisablingSplit[] = {0, 0, 1, 1, 2, 3, 3, 3, 4, 4};
constexpr int kConditionalSplit[] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};

void SetReactorWhereUnset(RProcess* child, RReactor* reactor) {
    if (child != nullptr && child->Reactor() == nullptr) {
        child->SetReactor(reactor);
    }
}

int32_t ChildVarRefCount(RProcess* child) {
    return child != nullptr ? child->VarRefCount() : 0;
}

void PrintChild(RProcess* child, int indent) {
    if (child != nullptr) {
        child->Print(indent);
    }
}

int16_t ResetChild(RProcess* child) {
    if (child != nullptr) {
        return child->Reset();
    }
    return RProcess::NOT_STARTED;
}

std::unique_ptr<RProcess> CloneChild(RProcess* child) {
    return std::unique_ptr<RProcess>(child != nullptr ? child->Clone() : nullptr);
}

}  // namespace

// --- two children ---

RBinaryOperator::RBinaryOperator(const char* name, RProcess* a, RProcess* b)
    : RProcess(name), a_(a), b_(b) {}

RBinaryOperator::~RBinaryOperator() {
    delete b_;
    delete a_;
}

void RBinaryOperator::SetReactor(RReactor* reactor) {
    RProcess::SetReactor(reactor);
    SetReactorWhereUnset(a_, reactor);
    SetReactorWhereUnset(b_, reactor);
}

RProcess* RBinaryOperator::Clone() {
    std::unique_ptr<RProcess> a = CloneChild(a_);
    std::unique_ptr<RProcess> b = CloneChild(b_);
    RBinaryOperator* copy = MakeSame(a.get(), b.get());
    a.release();
    b.release();
    return copy;
}

int16_t RBinaryOperator::Reset() {
    ResetChild(a_);
    ResetChild(b_);
    stateA_ = NOT_STARTED;
    stateB_ = NOT_STARTED;
    SetState(NOT_STARTED);
    return NOT_STARTED;
}

void RBinaryOperator::Print(int indent) {
    PrintName(indent);
    PrintChild(a_, indent + 4);
    PrintChild(b_, indent + 4);
}

int32_t RBinaryOperator::VarRefCount() {
    return ChildVarRefCount(a_) + ChildVarRefCount(b_);
}

void RBinaryOperator::ResetChildrenOnFirstStep() {
    if (State() == NOT_STARTED) {
        ResetChild(a_);
        ResetChild(b_);
    }
}

RSequential::RSequential(RProcess* a, RProcess* b) : RBinaryOperator("RSequential", a, b) {}

RChildPair RSequential::Split(std::initializer_list<RProcess*> ps) {
    return SplitRoot(ps, kSequentialSplit,
                     [](RProcess* a, RProcess* b) -> RProcess* { return new RSequential(a, b); });
}

RBinaryOperator* RSequential::MakeSame(RProcess* a, RProcess* b) const {
    return new RSequential(a, b);
}

int16_t RSequential::Step() {
    ResetChildrenOnFirstStep();
    if (IsLive(stateA_)) {
        stateA_ = a_->Step();
    }
    int16_t result = RUNNING;
    if (!IsLive(stateA_)) {
        if (IsLive(stateB_)) {
            stateB_ = b_->Step();
        }
        result = stateB_;
    }
    SetState(result);
    return result;
}

RConcurrent::RConcurrent(RProcess* a, RProcess* b) : RBinaryOperator("RConcurrent", a, b) {}

RChildPair RConcurrent::Split(std::initializer_list<RProcess*> ps) {
    return SplitRoot(ps, kSequentialSplit,
                     [](RProcess* a, RProcess* b) -> RProcess* { return new RConcurrent(a, b); });
}

RBinaryOperator* RConcurrent::MakeSame(RProcess* a, RProcess* b) const {
    return new RConcurrent(a, b);
}

int16_t RConcurrent::Step() {
    ResetChildrenOnFirstStep();
    if (IsLive(stateA_)) {
        stateA_ = a_->Step();
    }
    if (IsLive(stateB_)) {
        stateB_ = b_->Step();
    }
    const int16_t result = HasEnded(stateA_) && HasEnded(stateB_) ? SUCCEEDED : RUNNING;
    SetState(result);
    return result;
}

RConditional::RConditional(RProcess* a, RProcess* b) : RBinaryOperator("RConditional", a, b) {}

RChildPair RConditional::Split(std::initializer_list<RProcess*> ps) {
    return SplitRoot(ps, kConditionalSplit,
                     [](RProcess* a, RProcess* b) -> RProcess* { return new RConditional(a, b); });
}

RBinaryOperator* RConditional::MakeSame(RProcess* a, RProcess* b) const {
    return new RConditional(a, b);
}

int16_t RConditional::Step() {
    ResetChildrenOnFirstStep();
    if (IsLive(stateA_)) {
        stateA_ = a_->Step();
    }
    int16_t result = FAILED;
    if (stateA_ == FAILED) {
        stateB_ = FAILED;
    } else {
        if (stateA_ == SUCCEEDED && IsLive(stateB_)) {
            stateB_ = b_->Step();
        }
        result = stateB_ == NOT_STARTED ? stateA_ : stateB_;
    }
    SetState(result);
    return result;
}

RDisabling::RDisabling(RProcess* a, RProcess* b) : RBinaryOperator("RDisabling", a, b) {}

RChildPair RDisabling::Split(std::initializer_list<RProcess*> ps) {
    return SplitRoot(ps, kDisablingSplit,
                     [](RProcess* a, RProcess* b) -> RProcess* { return new RDisabling(a, b); });
}

RBinaryOperator* RDisabling::MakeSame(RProcess* a, RProcess* b) const {
    return new RDisabling(a, b);
}

int16_t RDisabling::Step() {
    ResetChildrenOnFirstStep();
    if (IsLive(stateA_)) {
        stateA_ = a_->Step();
    }
    int16_t result = stateA_;
    if (!HasEnded(stateA_)) {
        if (IsLive(stateB_)) {
            stateB_ = b_->Step();
        }
        result = stateB_;
    }
    SetState(result);
    return result;
}

RSynchronousRecurrent::RSynchronousRecurrent(RProcess* a, RProcess* b)
    : RBinaryOperator("RSynchronousRecurrent", a, b) {}

RBinaryOperator* RSynchronousRecurrent::MakeSame(RProcess* a, RProcess* b) const {
    return new RSynchronousRecurrent(a, b);
}

int16_t RSynchronousRecurrent::Step() {
    if (IsLive(stateA_)) {
        stateA_ = a_->Step();
    }
    int16_t result = RUNNING;
    if (stateA_ == FAILED) {
        result = FAILED;
    } else if (stateA_ == SUCCEEDED) {
        stateB_ = b_->Step();
        if (HasEnded(stateB_)) {
            stateA_ = a_->Reset();
            stateB_ = b_->Reset();
        }
    }
    SetState(result);
    return result;
}

RASynchronousRecurrent::RASynchronousRecurrent(RProcess* a, RProcess* b)
    : RBinaryOperator("RASynchronousRecurrent", a, b) {}

RBinaryOperator* RASynchronousRecurrent::MakeSame(RProcess* a, RProcess* b) const {
    return new RASynchronousRecurrent(a, b);
}

int16_t RASynchronousRecurrent::Step() {
    ResetChildrenOnFirstStep();
    if (IsLive(stateA_)) {
        stateA_ = a_->Step();
    }
    int16_t result = RUNNING;
    if (stateA_ == FAILED) {
        result = FAILED;
    } else if (stateA_ == SUCCEEDED) {
        stateA_ = a_->Reset();
        stateB_ = b_->Reset();
        RReactor* reactor = b_->Reactor();
        RProcess* copy = b_->Clone();
        if (copy != nullptr && reactor != nullptr) {
            copy->SetReactor(reactor);
            reactor->Append(copy);
        } else {
            // Nowhere to run it.
            delete copy;
        }
        if (reactor == nullptr || reactor->First() == nullptr) {
            std::printf("Error spawning process!\n");
        }
    }
    SetState(result);
    return result;
}

// --- negation ---

RNegation::RNegation(RProcess* child) : RProcess("RNegation"), child_(child) {}

RNegation::~RNegation() {
    delete child_;
}

int16_t RNegation::Step() {
    if (State() == NOT_STARTED) {
        ResetChild(child_);
    }
    if (IsLive(childState_)) {
        childState_ = child_->Step();
    }
    int16_t result = childState_;
    if (childState_ == FAILED) {
        result = SUCCEEDED;
    } else if (childState_ == SUCCEEDED) {
        result = FAILED;
    }
    SetState(result);
    return result;
}

void RNegation::SetReactor(RReactor* reactor) {
    RProcess::SetReactor(reactor);
    SetReactorWhereUnset(child_, reactor);
}

RProcess* RNegation::Clone() {
    std::unique_ptr<RProcess> child = CloneChild(child_);
    RProcess* copy = new RNegation(child.get());
    child.release();
    return copy;
}

int16_t RNegation::Reset() {
    ResetChild(child_);
    childState_ = NOT_STARTED;
    SetState(NOT_STARTED);
    return NOT_STARTED;
}

void RNegation::Print(int indent) {
    PrintName(indent);
    PrintChild(child_, indent + 4);
}

int32_t RNegation::VarRefCount() {
    return ChildVarRefCount(child_);
}

// --- three children ---

RTernaryOperator::RTernaryOperator(const char* name, RProcess* c, RProcess* t, RProcess* e)
    : RProcess(name), c_(c), t_(t), e_(e) {}

RTernaryOperator::~RTernaryOperator() {
    delete e_;
    delete t_;
    delete c_;
}

void RTernaryOperator::SetReactor(RReactor* reactor) {
    RProcess::SetReactor(reactor);
    SetReactorWhereUnset(c_, reactor);
    SetReactorWhereUnset(t_, reactor);
    SetReactorWhereUnset(e_, reactor);
}

RProcess* RTernaryOperator::Clone() {
    std::unique_ptr<RProcess> c = CloneChild(c_);
    std::unique_ptr<RProcess> t = CloneChild(t_);
    std::unique_ptr<RProcess> e = CloneChild(e_);
    RTernaryOperator* copy = MakeSame(c.get(), t.get(), e.get());
    c.release();
    t.release();
    e.release();
    return copy;
}

int16_t RTernaryOperator::Reset() {
    ResetChild(c_);
    ResetChild(t_);
    ResetChild(e_);
    stateC_ = NOT_STARTED;
    stateT_ = NOT_STARTED;
    stateE_ = NOT_STARTED;
    SetState(NOT_STARTED);
    return NOT_STARTED;
}

void RTernaryOperator::Print(int indent) {
    PrintName(indent);
    PrintChild(c_, indent + 4);
    PrintChild(t_, indent + 4);
    PrintChild(e_, indent + 4);
}

int32_t RTernaryOperator::VarRefCount() {
    return ChildVarRefCount(c_) + ChildVarRefCount(t_) + ChildVarRefCount(e_);
}

void RTernaryOperator::ResetChildrenOnFirstStep() {
    if (State() == NOT_STARTED) {
        ResetChild(c_);
        ResetChild(t_);
        ResetChild(e_);
    }
}

RIfThenElse::RIfThenElse(RProcess* c, RProcess* t, RProcess* e)
    : RTernaryOperator("RIfThenElse", c, t, e) {}

RTernaryOperator* RIfThenElse::MakeSame(RProcess* c, RProcess* t, RProcess* e) const {
    return new RIfThenElse(c, t, e);
}

int16_t RIfThenElse::Step() {
    ResetChildrenOnFirstStep();
    if (IsLive(stateC_)) {
        stateC_ = c_->Step();
    }
    int16_t result = stateC_;
    if (stateC_ == SUCCEEDED) {
        if (IsLive(stateT_)) {
            stateT_ = t_->Step();
        }
        result = stateT_;
    } else if (stateC_ == FAILED) {
        if (IsLive(stateE_)) {
            stateE_ = e_->Step();
        }
        result = stateE_;
    }
    SetState(result);
    return result;
}

RecurrentIfThenElse::RecurrentIfThenElse(RProcess* c, RProcess* t, RProcess* e)
    : RTernaryOperator("RecurrentIfThenElse", c, t, e) {}

RTernaryOperator* RecurrentIfThenElse::MakeSame(RProcess* c, RProcess* t, RProcess* e) const {
    return new RecurrentIfThenElse(c, t, e);
}

int16_t RecurrentIfThenElse::Reset() {
    lastDecision_ = NOT_STARTED;
    return RTernaryOperator::Reset();
}

int16_t RecurrentIfThenElse::Step() {
    ResetChildrenOnFirstStep();
    stateC_ = c_->State();
    stateT_ = t_->State();
    stateE_ = e_->State();
    if (IsLive(stateC_)) {
        stateC_ = c_->Step();
    }
    int16_t result = stateC_;
    if (stateC_ == SUCCEEDED) {
        c_->Reset();
        if (lastDecision_ == FAILED) {
            e_->Reset();
        }
        if (IsLive(stateT_)) {
            stateT_ = t_->Step();
        }
        result = stateT_;
    } else if (stateC_ == FAILED) {
        c_->Reset();
        if (lastDecision_ == SUCCEEDED) {
            t_->Reset();
        }
        if (IsLive(stateE_)) {
            stateE_ = e_->Step();
        }
        result = stateE_;
    } else {
        if (lastDecision_ == SUCCEEDED) {
            t_->Reset();
        } else if (lastDecision_ == FAILED) {
            e_->Reset();
        }
    }
    lastDecision_ = stateC_;
    SetState(result);
    return result;
}

// --- constant leaves ---

RSucceed::RSucceed() : RProcess("RSucceed") {}

int16_t RSucceed::Step() {
    SetState(SUCCEEDED);
    return SUCCEEDED;
}

RProcess* RSucceed::Clone() {
    return new RSucceed;
}

int16_t RSucceed::Reset() {
    SetState(NOT_STARTED);
    return NOT_STARTED;
}

void RSucceed::Print(int indent) {
    PrintName(indent);
}

RFail::RFail() : RProcess("RFail") {}

int16_t RFail::Step() {
    SetState(FAILED);
    return FAILED;
}

RProcess* RFail::Clone() {
    return new RFail;
}

int16_t RFail::Reset() {
    SetState(NOT_STARTED);
    return NOT_STARTED;
}

void RFail::Print(int indent) {
    PrintName(indent);
}
