/*
 * Groups processes into binary trees and advances those trees one step at a time. A parent's Step
 * calls Step on the children it selects, keeps what they return in childState_, then stores its
 * own result as its state and returns it to its caller. The remembered states decide which child
 * runs next and keep an ended child from being stepped again until a reset. Reset, cloning,
 * printing and reactor assignment travel down the same tree through the shared template.
 */
#include "game/ai/core/rreactive_operators.h"

#include <array>
#include <cstdio>
#include <memory>

namespace {

// Builds the subtree over p[0..n): a single process is itself, more are split by the table
// (split[n] processes go left) into a node made by make.
RProcess* BuildTree(RProcess* const* p, int n, const int* split, RMakePairFn make)
{
    if (n == 1) {
        return p[0];
    }
    // split[n] must lie between 1 and n - 1 here, or the recursion would not end. With
    // kRSequentialSplit, four processes split 2 and 2, giving ((p0 p1) (p2 p3)).
    const int k = split[n];
    RProcess* left = BuildTree(p, k, split, make);
    RProcess* right = BuildTree(p + k, n - k, split, make);
    return make(left, right);
}

void SetReactorWhereUnset(RProcess* child, RReactor* reactor)
{
    // A child that already has a reactor keeps it, and its subtree is not visited.
    if (child != nullptr && child->Reactor() == nullptr) {
        child->SetReactor(reactor);
    }
}

int32_t ChildVarRefCount(RProcess* child)
{
    return child != nullptr ? child->VarRefCount() : 0;
}

void PrintChild(RProcess* child, int indent)
{
    if (child != nullptr) {
        child->Print(indent);
    }
}

int16_t ResetChild(RProcess* child)
{
    if (child != nullptr) {
        return child->Reset();
    }
    return RProcess::NOT_STARTED;
}

std::unique_ptr<RProcess> CloneChild(RProcess* child)
{
    return std::unique_ptr<RProcess>(child != nullptr ? child->Clone() : nullptr);
}

}  // namespace

RChildPair RSplitChildren(std::initializer_list<RProcess*> ps, const int* split, RMakePairFn make)
{
    const int n = static_cast<int>(ps.size());
    RProcess* const* p = ps.begin();
    // No node is made for the top split, because the operator under construction is itself the
    // root. Five processes under kRSequentialSplit give the pair (p0 p1) and (p2 (p3 p4)).
    const int k = split[n];
    return {BuildTree(p, k, split, make), BuildTree(p + k, n - k, split, make)};
}

// --- the children of any operator ---

template <int N>
ROperatorOver<N>::ROperatorOver(const char* name, const Children& children) : RProcess(name), child_(children)
{
    // NOT_STARTED is not zero, and a zero state would count as neither live nor ended, so the
    // child would never be stepped.
    childState_.fill(NOT_STARTED);
}

template <int N>
ROperatorOver<N>::~ROperatorOver()
{
    for (int i = N - 1; i >= 0; --i) {
        delete child_[i];
    }
}

template <int N>
void ROperatorOver<N>::SetReactor(RReactor* reactor)
{
    RProcess::SetReactor(reactor);
    for (RProcess* child : child_) {
        SetReactorWhereUnset(child, reactor);
    }
}

template <int N>
RProcess* ROperatorOver<N>::Clone()
{
    // The copies stay owned here until MakeSame returns, so an exception from a later clone or
    // from the allocation frees those already made.
    std::array<std::unique_ptr<RProcess>, N> copies;
    Children children{};
    for (int i = 0; i < N; ++i) {
        copies[i] = CloneChild(child_[i]);
        children[i] = copies[i].get();
    }
    ROperatorOver* copy = MakeSame(children);
    // The new operator now owns the children; without the release they would be deleted twice.
    for (std::unique_ptr<RProcess>& child : copies) {
        child.release();
    }
    return copy;
}

template <int N>
int16_t ROperatorOver<N>::Reset()
{
    for (RProcess* child : child_) {
        ResetChild(child);
    }
    childState_.fill(NOT_STARTED);
    SetState(NOT_STARTED);
    return NOT_STARTED;
}

template <int N>
void ROperatorOver<N>::Print(int indent)
{
    PrintName(indent);
    for (RProcess* child : child_) {
        PrintChild(child, indent + 4);
    }
}

template <int N>
int32_t ROperatorOver<N>::VarRefCount()
{
    int32_t count = 0;
    for (RProcess* child : child_) {
        count += ChildVarRefCount(child);
    }
    return count;
}

template <int N>
void ROperatorOver<N>::ResetChildrenOnFirstStep()
{
    if (State() == NOT_STARTED) {
        for (RProcess* child : child_) {
            ResetChild(child);
        }
    }
}

// The header declares these instantiations extern, so another child count needs a line both there
// and here.
template class ROperatorOver<1>;
template class ROperatorOver<2>;
template class ROperatorOver<3>;

// --- two children ---

int16_t RSequential::Step()
{
    ResetChildrenOnFirstStep();
    StepWhileLive(A);
    int16_t result = RUNNING;
    // A failed A starts B just as a successful one does.
    if (!IsLive(childState_[A])) {
        StepWhileLive(B);
        result = childState_[B];
    }
    SetState(result);
    return result;
}

int16_t RConcurrent::Step()
{
    ResetChildrenOnFirstStep();
    PrefetchWhileLive(B);
    StepWhileLive(A);
    StepWhileLive(B);
    const int16_t result = HasEnded(childState_[A]) && HasEnded(childState_[B]) ? SUCCEEDED : RUNNING;
    SetState(result);
    return result;
}

int16_t RConditional::Step()
{
    ResetChildrenOnFirstStep();
    StepWhileLive(A);
    int16_t result = FAILED;
    // B is marked FAILED without being stepped. While A is RUNNING, B stays NOT_STARTED and the
    // result is A's state.
    if (childState_[A] == FAILED) {
        childState_[B] = FAILED;
    } else {
        if (childState_[A] == SUCCEEDED && IsLive(childState_[B])) {
            childState_[B] = child_[B]->Step();
        }
        result = childState_[B] == NOT_STARTED ? childState_[A] : childState_[B];
    }
    SetState(result);
    return result;
}

int16_t RDisabling::Step()
{
    ResetChildrenOnFirstStep();
    // A, the monitor, rarely ends: B is nearly always stepped after it.
    PrefetchWhileLive(B);
    StepWhileLive(A);
    int16_t result = childState_[A];
    // When A ends, B is not stepped at all in this step, which is how A wins a tie.
    if (!HasEnded(childState_[A])) {
        StepWhileLive(B);
        result = childState_[B];
    }
    SetState(result);
    return result;
}

int16_t RSynchronousRecurrent::Step()
{
    StepWhileLive(A);
    int16_t result = RUNNING;
    if (childState_[A] == FAILED) {
        result = FAILED;
    } else if (childState_[A] == SUCCEEDED) {
        // A's SUCCEEDED state is kept while B runs, so A is not stepped again until B ends. Either
        // result of B then resets both and leaves the loop RUNNING; A restarts on the next step.
        childState_[B] = child_[B]->Step();
        if (HasEnded(childState_[B])) {
            childState_[A] = child_[A]->Reset();
            childState_[B] = child_[B]->Reset();
        }
    }
    SetState(result);
    return result;
}

int16_t RASynchronousRecurrent::Step()
{
    ResetChildrenOnFirstStep();
    StepWhileLive(A);
    int16_t result = RUNNING;
    if (childState_[A] == FAILED) {
        result = FAILED;
    } else if (childState_[A] == SUCCEEDED) {
        // B itself is never stepped here: it serves as the pattern for the copies. Resetting A
        // lets it run again on the next step, without waiting for earlier copies to end.
        childState_[A] = child_[A]->Reset();
        childState_[B] = child_[B]->Reset();
        RReactor* reactor = child_[B]->Reactor();
        RProcess* copy = child_[B]->Clone();
        if (copy != nullptr && reactor != nullptr) {
            // A cloned operator starts without a reactor of its own, so it is set before the copy
            // joins the top level.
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

int16_t RNegation::Step()
{
    ResetChildrenOnFirstStep();
    StepWhileLive(0);
    int16_t result = childState_[0];
    // Only the two ended states are swapped; a live state passes through unchanged.
    if (childState_[0] == FAILED) {
        result = SUCCEEDED;
    } else if (childState_[0] == SUCCEEDED) {
        result = FAILED;
    }
    SetState(result);
    return result;
}

// --- three children ---

int16_t RIfThenElse::Step()
{
    ResetChildrenOnFirstStep();
    StepWhileLive(C);
    int16_t result = childState_[C];
    // C's ended state stays in childState_, so later steps go straight to the chosen branch.
    if (childState_[C] == SUCCEEDED) {
        StepWhileLive(T);
        result = childState_[T];
    } else if (childState_[C] == FAILED) {
        StepWhileLive(E);
        result = childState_[E];
    }
    SetState(result);
    return result;
}

int16_t RecurrentIfThenElse::Reset()
{
    // With no earlier decision on record, the next step has no abandoned branch to reset.
    lastDecision_ = NOT_STARTED;
    return ROperatorOver::Reset();
}

int16_t RecurrentIfThenElse::Step()
{
    ResetChildrenOnFirstStep();
    // The resets below change the children but not childState_, so the states are read back from
    // the children. This makes C live again after each decision.
    childState_[C] = child_[C]->State();
    childState_[T] = child_[T]->State();
    childState_[E] = child_[E]->State();
    StepWhileLive(C);
    int16_t result = childState_[C];
    if (childState_[C] == SUCCEEDED) {
        child_[C]->Reset();
        // If C succeeded last step and fails now, T is reset and E is stepped in this same step;
        // the opposite change works likewise.
        if (lastDecision_ == FAILED) {
            child_[E]->Reset();
        }
        StepWhileLive(T);
        result = childState_[T];
    } else if (childState_[C] == FAILED) {
        child_[C]->Reset();
        if (lastDecision_ == SUCCEEDED) {
            child_[T]->Reset();
        }
        StepWhileLive(E);
        result = childState_[E];
    } else {
        // C is still undecided, so the branch that was running is abandoned and will start over.
        if (lastDecision_ == SUCCEEDED) {
            child_[T]->Reset();
        } else if (lastDecision_ == FAILED) {
            child_[E]->Reset();
        }
    }
    // childState_[C] still holds what C returned, although C itself has been reset.
    lastDecision_ = childState_[C];
    SetState(result);
    return result;
}
