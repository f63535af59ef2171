/*
 * Runs an agent's plans, a tree of leaf, sequence and choice nodes in which activeChild_ links
 * mark the path now being followed. RIA::Think steps the reactor and then works through the
 * planner's queue: a leaf-ended message makes Advance look for the next leaf, a restart enters the
 * tree anew, and a load-plan message replaces the root. Children are held by reference count, and
 * each live node is also on a global list used for printing and counting. That list has no lock,
 * so plans must not be created or deleted on two threads at once.
 */
#include "game/ai/core/ria.h"

#include <cmath>
#include <cstring>
#include <new>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/motion/rmath.h"
#include "zwk/debug.h"

namespace {

RPlan* gPlanHead = nullptr;
int32_t gPlanCount = 0;

// Think acts on these three kinds. PostMessage uses the last as its upper limit, so a kind above 8
// needs that limit moved too.
constexpr int32_t kMessageLeafEnded = 6;
constexpr int32_t kMessageLoadPlan = 7;
constexpr int32_t kMessageRestart = 8;

// Gives the node its own copy, so the caller's text need not live on. Null becomes an empty
// string, which lets the reports print name_ without a check.
char* CopyPlanName(const char* name)
{
    if (name == nullptr) {
        name = "";
    }
    const size_t length = std::strlen(name) + 1;
    char* copy = new (std::nothrow) char[length];
    if (copy == nullptr) {
        throw MemoryExhausted();
    }
    std::memcpy(copy, name, length);
    return copy;
}

bool SameTextIgnoringCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char ca = *a;
        char cb = *b;
        // Only A to Z are folded, whatever the locale; other bytes must match exactly.
        if (ca >= 'A' && ca <= 'Z') {
            ca = static_cast<char>(ca - 'A' + 'a');
        }
        if (cb >= 'A' && cb <= 'Z') {
            cb = static_cast<char>(cb - 'A' + 'a');
        }
        if (ca != cb) {
            return false;
        }
        if (ca == '\0') {
            return true;
        }
    }
}

// "%x" takes an unsigned int, so a wider address loses its upper bits; the result is for reading
// in a log, not for identifying a node.
unsigned ShortAddress(const void* p)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

// Number of parent links from the node up to the top, and the node at the top.
int ParentDepth(const RPlan* node, const RPlan** top)
{
    int depth = 0;
    while (node->Parent() != nullptr) {
        node = node->Parent();
        ++depth;
    }
    *top = node;
    return depth;
}

// Gets back the plan that Activate stored in the first input cell of the wrapper; null if there is
// no such cell.
RPlan* PlanOfWrapper(const RProcess* process)
{
    RRSVarList* inputs = process->Inputs();
    RRSVar* cell = inputs != nullptr ? inputs->Slot(0) : nullptr;
    return cell != nullptr ? static_cast<RPlan*>(cell->value.p) : nullptr;
}

}  // namespace

// --- plan nodes ---

RPlan::RPlan(const char* name, RIA* agent) : RPlan(name, kLeaf, agent) {}

// The name is copied before the body runs, so if that throws, the node is neither on the global
// list nor counted. New nodes go to the head, so PrintAll lists the newest first.
RPlan::RPlan(const char* name, int32_t type, RIA* agent) : type_(type), name_(CopyPlanName(name)), agent_(agent)
{
    globalNext_ = gPlanHead;
    if (gPlanHead != nullptr) {
        gPlanHead->globalPrev_ = this;
    }
    gPlanHead = this;
    ++gPlanCount;
}

RPlan::~RPlan()
{
    // The agent is told first, while the node still has its children and its name.
    if (agent_ != nullptr) {
        agent_->OnPlanDeleted(this);
    }
    ReleaseChildren();
    --gPlanCount;
    if (globalPrev_ != nullptr) {
        globalPrev_->globalNext_ = globalNext_;
    } else {
        gPlanHead = globalNext_;
    }
    if (globalNext_ != nullptr) {
        globalNext_->globalPrev_ = globalPrev_;
    }
    if (agent_ != nullptr && agent_->Reactor() != nullptr) {
        agent_->Reactor()->Remove(process_);
    }
    process_ = nullptr;
    activeChild_ = nullptr;
    delete[] name_;
}

// Frees the plans of an array that no parent has taken, those with a count of 0. In {A, A, B} the
// second A is recognised by comparing pointers alone, and that test comes before refCount_ is
// read, since A may already be deleted.
void RPlan::FreeIgnoredChildren(RPlan* const* children, int n)
{
    for (int i = 0; i < n; ++i) {
        bool repeated = false;
        for (int j = 0; j < i; ++j) {
            repeated = repeated || children[j] == children[i];
        }
        if (!repeated && children[i] != nullptr && children[i]->refCount_ == 0) {
            delete children[i];
        }
    }
}

void RPlan::PrependChildren(RPlan* const* children, int n)
{
    // Going backwards keeps the order of the array: {A, B} put before an existing C gives A, B, C.
    // Null entries are skipped.
    for (int i = n - 1; i >= 0; --i) {
        RPlan* child = children[i];
        if (child == nullptr) {
            continue;
        }
        ++child->refCount_;
        child->nextSibling_ = firstChild_;
        firstChild_ = child;
    }
    for (RPlan* c = firstChild_; c != nullptr; c = c->nextSibling_) {
        c->parent_ = this;
    }
}

RProcess* RPlan::CreateProcess()
{
    return nullptr;
}

double RPlan::EstimateValue()
{
    return 1.0;
}

void RPlan::OnSelected() {}

void RPlan::Learn() {}

void RPlan::PrintActive()
{
    debug_print("Active part of plan\n");
    for (RPlan* node = this; node != nullptr; node = node->activeChild_) {
        debug_print("  plan node %x %s\n", ShortAddress(node), node->name_);
        if (node->process_ != nullptr) {
            node->process_->Print(4);
        }
    }
}

void RPlan::Deactivate()
{
    if (agent_ != nullptr && agent_->Reactor() != nullptr) {
        agent_->Reactor()->Remove(process_);
    }
    process_ = nullptr;
    activeChild_ = nullptr;
}

int RPlan::VetoMandateOrChooseStatus()
{
    return kChoose;
}

// Drops this parent's hold on each child and deletes those that nobody else holds. The chain is
// detached first, and the next link is read before a child can be deleted.
void RPlan::ReleaseChildren()
{
    activeChild_ = nullptr;
    RPlan* child = firstChild_;
    firstChild_ = nullptr;
    while (child != nullptr) {
        RPlan* next = child->nextSibling_;
        --child->refCount_;
        if (child->refCount_ < 0) {
            debug_print("Invalid refcount for plan!\n");
        } else if (child->refCount_ == 0) {
            delete child;
        } else if (child->parent_ == this) {
            // A shared child outlives this parent: it must not point back at it.
            child->parent_ = nullptr;
        }
        child = next;
    }
}

void RPlan::SetAgent(RIA* agent)
{
    agent_ = agent;
    for (RPlan* c = firstChild_; c != nullptr; c = c->nextSibling_) {
        c->SetAgent(agent);
    }
}

void RPlan::SetName(const char* name)
{
    // Copied before the old name is freed, so a failed allocation keeps the old name, and passing
    // the node's own name works.
    char* copy = CopyPlanName(name);
    delete[] name_;
    name_ = copy;
}

// Starts the node's own process, if it has one, joined in an RSequential with a wrapper that
// reports back: RNewLeaf for a leaf, RPlanNodeDone for the other types. A leaf without a process
// stays active but gets no wrapper, so no leaf-ended message comes from it.
void RPlan::Activate()
{
    // Measures how many RRSVar cells CreateProcess takes: with 5 in use before and 8 after, the
    // count is 3. The wrapper's own cell is made later and is not included.
    const int32_t before = RRSVar::InUseCount();
    RProcess* own = CreateProcess();
    const int32_t made = RRSVar::InUseCount() - before;
    if (own == nullptr) {
        return;
    }
    own->SetCreationCount(made);
    RReactor* reactor = agent_ != nullptr ? agent_->Reactor() : nullptr;
    if (reactor == nullptr) {
        debug_print("RPlan::Activate: no agent to run plan %s\n", name_);
        delete own;
        return;
    }
    RRSVar* cell = RRSVar::New();
    cell->type = RRSVar::kObject;
    cell->value.p = this;
    RRSVarList* inputs = new RRSVarList(cell);
    RProcess* wrapper = nullptr;
    if (type_ == kLeaf) {
        wrapper = new RNewLeaf(inputs);
    } else {
        wrapper = new RPlanNodeDone(inputs);
    }
    wrapper->SetCreationCount(made);
    RSequential* sequence = new RSequential(own, wrapper);
    process_ = sequence;
    reactor->Append(sequence);
}

// Walks down the active path to the leaf that ended and on the way back up looks for the next one.
// fresh turns true once the old leaf is passed, so nodes reached after that are being entered;
// found turns true once a new leaf is active and stops the search. Both are shared by the whole
// recursion, and a node compares them after its child returns to see what happened below.
void RPlan::Advance(bool& fresh, bool& found)
{
    if (found) {
        return;
    }
    // A root with no active child has nothing to resume, so the walk starts as an entry.
    if (parent_ == nullptr && activeChild_ == nullptr) {
        fresh = true;
    }
    if (fresh) {
        ++timesEntered_;
    }
    switch (type_) {
    case kLeaf:
        if (fresh) {
            Activate();
            found = true;
        } else {
            // This is the leaf that was running. Marking the walk fresh without a find sends the
            // parent on to its next choice, and the end of this method deactivates the leaf.
            fresh = true;
        }
        break;
    case kSequence:
        if (fresh) {
            repetitions_ = 0;
            activeChild_ = firstChild_;
            if (activeChild_ == nullptr) {
                debug_print("Error EPG001: No child off sequence node %s.\n", name_);
                break;
            }
            Activate();
            // A child can be shared, so its parent link is set again before each descent; further
            // down, a null parent_ is what marks the root.
            activeChild_->parent_ = this;
            activeChild_->Advance(fresh, found);
            if (!found) {
                debug_print("Error EPG002: no new leaf node found below plan node %s.\n", name_);
            }
            break;
        }
        if (activeChild_ == nullptr) {
            debug_print("Error EPG003: no current leaf node found below plan node %s.\n", name_);
            break;
        }
        activeChild_->parent_ = this;
        activeChild_->Advance(fresh, found);
        if (!fresh) {
            debug_print("Error EPG003: no current leaf node found below plan node %s.\n", name_);
        } else if (!found) {
            // The current child is used up, so its sibling is entered. In a sequence of leaves A
            // and B, the end of A passes through A with fresh set and activates B in the same
            // walk.
            activeChild_ = activeChild_->nextSibling_;
            if (activeChild_ != nullptr) {
                activeChild_->parent_ = this;
                activeChild_->Advance(fresh, found);
                if (!found) {
                    debug_print("Error EPG004: no leaf node found off plan node %s.\n", name_);
                }
            } else {
                activeChild_ = firstChild_;
                // All children are done. Below the root, passes are counted: with repeatCount_ 2
                // the first end gives 1 and starts over, the second gives 2 and leaves found
                // false, so the parent moves on. A root starts over without limit. A repeat does
                // not start the node's own process again.
                if (parent_ != nullptr) {
                    ++repetitions_;
                }
                if (repetitions_ < repeatCount_ || parent_ == nullptr) {
                    firstChild_->parent_ = this;
                    firstChild_->Advance(fresh, found);
                    if (!found) {
                        debug_print("Error EPG004b: no leaf node found off plan node %s.\n", name_);
                    }
                }
            }
        }
        break;
    case kChoice:
        if (fresh) {
            repetitions_ = 0;
            activeChild_ = ChooseChild();
            if (activeChild_ == nullptr) {
                debug_print("Error EPG004a: null current node found at plan node %s.\n", name_);
                break;
            }
            Activate();
            activeChild_->parent_ = this;
            activeChild_->Advance(fresh, found);
            if (!found) {
                debug_print("Error EPG005: no new leaf node found below plan node %s.\n", name_);
            }
            break;
        }
        if (activeChild_ == nullptr) {
            debug_print("Error EPG006: no current leaf node found below plan node %s.\n", name_);
            break;
        }
        activeChild_->parent_ = this;
        activeChild_->Advance(fresh, found);
        if (!fresh) {
            debug_print("Error EPG006: no current leaf node found below plan node %s.\n", name_);
        } else if (!found) {
            // The same pass counting as for a sequence, but each new pass chooses afresh and may
            // take the same child again.
            if (parent_ != nullptr) {
                ++repetitions_;
            }
            if (repetitions_ < repeatCount_ || parent_ == nullptr) {
                activeChild_ = ChooseChild();
                if (activeChild_ == nullptr) {
                    debug_print("Error EPG006a: null current node found at plan node %s.\n", name_);
                    break;
                }
                activeChild_->parent_ = this;
                activeChild_->Advance(fresh, found);
                if (!found) {
                    debug_print("Error EPG006b: no leaf node found off plan node %s.\n", name_);
                }
            }
        }
        break;
    default:
        debug_print("Error EPG008: unrecognized plan node type for node %s.\n", name_);
        break;
    }
    // The walk has gone past this node without finding a leaf in it, so its process and active
    // child are dropped before the parent goes on.
    if (fresh && !found) {
        Deactivate();
    }
}

// Picks one child: the first mandated one outright, otherwise a random draw among those not
// vetoed, weighted by estimated value and the agent's temperature. The chosen child gets
// OnSelected. Returns null if there are no children or all are vetoed.
RPlan* RPlan::ChooseChild()
{
    int candidates = 0;
    double lo = 0.0;
    double hi = 0.0;
    for (RPlan* c = firstChild_; c != nullptr; c = c->nextSibling_) {
        const int status = c->VetoMandateOrChooseStatus();
        // Any other status leaves both flags as they were, so an earlier veto or mandate stays in
        // force.
        if (status == kChoose) {
            c->flags_ &= ~(kVetoedFlag | kMandatedFlag);
        } else if (status == kVeto) {
            c->flags_ = (c->flags_ | kVetoedFlag) & ~kMandatedFlag;
        } else if (status == kMandate) {
            c->flags_ = (c->flags_ | kMandatedFlag) & ~kVetoedFlag;
        }
        // Ends the search at once: later siblings are not asked for a status or a value.
        if (c->IsMandated()) {
            c->OnSelected();
            return c;
        }
        if (c->IsVetoed()) {
            c->value_ = 0.0;
            continue;
        }
        c->value_ = c->EstimateValue();
        if (candidates == 0) {
            lo = c->value_;
            hi = c->value_;
        } else {
            if (c->value_ < lo) {
                lo = c->value_;
            }
            if (c->value_ > hi) {
                hi = c->value_;
            }
        }
        ++candidates;
    }

    const double temperature = agent_ != nullptr ? agent_->Temperature() : 0.5;
    const bool uniform = temperature >= 1.0 || lo == hi;
    // Places base one average step below the lowest value, so the worst candidate keeps some
    // chance. For values 1, 2 and 3, base is 1 - 2/2 = 0 and the ratios are 1/3, 2/3 and 1. At
    // temperature 0.5 the power is 1, giving chances of 1/6, 1/3 and 1/2. A lower temperature
    // raises the power and favours the best; from 1 up, or with equal values, all weigh the same.
    const double base = lo - (hi - lo) / (candidates > 1 ? candidates - 1 : 1);
    const double power = (1.0 - temperature) / temperature;
    auto weight = [&](double v) {
        if (uniform) {
            return 1.0;
        }
        if (temperature > 0.0) {
            const double ratio = (v - base) / (hi - base);
            return power == 1.0 ? ratio : std::pow(ratio, power);
        }
        // At temperature 0 only the highest value counts, and ties share evenly: 1, 3, 3 gives
        // weights 0, 1, 1.
        return v == hi ? 1.0 : 0.0;
    };
    double sum = 0.0;
    for (RPlan* c = firstChild_; c != nullptr; c = c->nextSibling_) {
        if (!c->IsVetoed()) {
            c->choiceWeight_ = weight(c->value_);
            sum += c->choiceWeight_;
        }
    }

    const double u = RandomUniform(0);
    RPlan* chosen = nullptr;
    RPlan* firstCandidate = nullptr;
    double running = 0.0;
    for (RPlan* c = firstChild_; c != nullptr; c = c->nextSibling_) {
        if (c->IsVetoed()) {
            continue;
        }
        if (firstCandidate == nullptr) {
            firstCandidate = c;
        }
        running += c->choiceWeight_ / sum;
        // Takes the first child whose running share reaches u: with shares 1/6, 1/3 and 1/2, u =
        // 0.4 passes 0.167 and stops at 0.5, the second. The last sibling is taken even if
        // rounding leaves the sum just below u.
        if (u <= running || c->nextSibling_ == nullptr) {
            chosen = c;
            break;
        }
    }
    // Reached with a candidate when the last sibling is vetoed and the sum ends just short of u.
    if (chosen == nullptr) {
        chosen = firstCandidate;
    }
    if (chosen == nullptr) {
        debug_print("ERROR: no plan selected below node %s\n", name_);
        return nullptr;
    }
    chosen->OnSelected();
    return chosen;
}

// Works from the bottom up, because Deactivate clears activeChild_ and the path below could no
// longer be followed.
void RPlan::DeactivateSubtree()
{
    if (activeChild_ != nullptr) {
        activeChild_->DeactivateSubtree();
        activeChild_ = nullptr;
    }
    Deactivate();
}

void RPlan::Restart()
{
    if (activeChild_ != nullptr) {
        if (activeChild_->activeChild_ != nullptr) {
            activeChild_->activeChild_->DeactivateSubtree();
            activeChild_->activeChild_ = nullptr;
        }
        activeChild_->Deactivate();
        activeChild_ = nullptr;
    }
    Deactivate();
    // Starting with fresh set makes Advance enter the node as new, so a sequence begins at its
    // first child and a choice draws again.
    bool fresh = true;
    bool found = false;
    Advance(fresh, found);
}

void RPlan::PrintNodeUsage()
{
    if (parent_ != nullptr) {
        debug_print("Can't call PrintNodeUsage using non-root plan graph.\n");
        return;
    }
    debug_print("PLAN NODE USAGE:\n");
    debug_print("%2d %s %4d\n", 0, name_, timesEntered_);
    // One pass over the global list per depth, keeping the nodes whose parent links lead up to
    // this root. It stops at the first depth where no printed node has children. A shared child
    // shows only under its current parent.
    for (int depth = 1;; ++depth) {
        bool deeper = false;
        for (RPlan* node = gPlanHead; node != nullptr; node = node->globalNext_) {
            const RPlan* top = nullptr;
            if (ParentDepth(node, &top) != depth || top != this) {
                continue;
            }
            const int32_t parentCount = node->parent_->timesEntered_;
            // Share of the parent's entries: 3 entries under a parent entered 4 times print 75.00.
            // A repeating parent can give more than 100, and a parent never entered gives -1.
            const double share = parentCount >= 1 ? 100.0 * node->timesEntered_ / parentCount : -1.0;
            debug_print("%*s%2d %s %4d %7.2f%% parent %s\n", 2 * depth, "", depth, node->name_, node->timesEntered_,
                        share, node->parent_->name_);
            if (node->firstChild_ != nullptr) {
                deeper = true;
            }
        }
        if (!deeper) {
            break;
        }
    }
}

void RPlan::PrintAll()
{
    debug_print("Names of all plans:\n");
    for (RPlan* node = gPlanHead; node != nullptr; node = node->globalNext_) {
        debug_print(" %s", node->name_);
    }
    debug_print("\n");
}

int32_t RPlan::LiveCount()
{
    return gPlanCount;
}

void RPlan::SetParentOfChain(RPlan* first, RPlan* parent)
{
    for (RPlan* p = first; p != nullptr; p = p->nextSibling_) {
        p->parent_ = parent;
    }
}

void RPlan::AttachChildChain(RPlan* plan, RPlan* first)
{
    if (plan == nullptr) {
        return;
    }
    plan->firstChild_ = first;
    if (first != nullptr) {
        ++first->refCount_;
    }
    SetParentOfChain(first, plan);
}

// --- wrapper processes ---

RNewLeaf::RNewLeaf(RRSVarList* inputs) : RProcess("RNewLeaf", nullptr, inputs, nullptr, nullptr) {}

int16_t RNewLeaf::Execute()
{
    // Tells the planner that the running leaf is over; Think answers by calling Advance on the
    // root.
    SendPlannerMessage(kMessageLeafEnded, 0, nullptr);
    if (RPlan* plan = PlanOfWrapper(this)) {
        plan->ClearProcess();
    }
    return SUCCEEDED;
}

RPlanNodeDone::RPlanNodeDone(RRSVarList* inputs) : RProcess("RPlanNodeDone", nullptr, inputs, nullptr, nullptr) {}

// Sends no message: the end of an inner node's own process does not move the plan on, only the end
// of a leaf does.
int16_t RPlanNodeDone::Execute()
{
    if (RPlan* plan = PlanOfWrapper(this)) {
        plan->ClearProcess();
    }
    return SUCCEEDED;
}

// --- planner ---

RPlanner::RPlanner(RIA* agent) : agent_(agent) {}

RPlanner::~RPlanner()
{
    delete root_;
    root_ = nullptr;
    ReleaseQueue();
}

void RPlanner::ReleaseQueue()
{
    for (int i = 0; i < count_; ++i) {
        if (queue_[i].type != kMessageLoadPlan || queue_[i].second == nullptr) {
            continue;
        }
        RPlan* plan = queue_[i].second;
        // The same plan may be queued twice; free it once.
        for (int j = i; j < count_; ++j) {
            if (queue_[j].second == plan) {
                queue_[j].second = nullptr;
            }
        }
        if (plan != root_) {
            delete plan;
        }
    }
    count_ = 0;
}

// On 0 nothing is queued and the plan stays with the caller, as SendPlannerMessage expects when it
// cleans up.
int RPlanner::PostMessage(int32_t type, int32_t first, RPlan* second)
{
    if (type < 0 || type > kMessageRestart) {
        debug_print("Message to planner not recognized!\n");
        return 0;
    }
    if (count_ >= kCapacity) {
        debug_print("Planner message buffer overflow!\n");
        return 0;
    }
    queue_[count_++] = {type, first, second};
    return 1;
}

// Deletes the root together with any siblings chained to it. root_ is cleared first, so nothing
// called during the deletes finds a plan that is going away.
void RPlanner::ClearRoot()
{
    RPlan* plan = root_;
    root_ = nullptr;
    while (plan != nullptr) {
        RPlan* next = plan->NextSibling();
        delete plan;
        plan = next;
    }
}

// --- agent ---

RIA::RIA(const char* name)
{
    if (name != nullptr) {
        std::strncpy(name_, name, sizeof name_ - 1);
    }
    // The reactor is built with the planner, and the planner gets its reactor afterwards, since
    // each needs to know the other.
    planner_ = new RPlanner(this);
    reactor_ = new RReactor(this, planner_);
    planner_->SetReactor(reactor_);
}

RIA::~RIA()
{
    // Plans go first: deleting them removes their processes from the reactor.
    delete planner_;
    planner_ = nullptr;
    reactor_->SetPlanner(nullptr);
    delete reactor_;
    reactor_ = nullptr;
}

void RIA::SetWeights(double reward, double harm, double temperature)
{
    auto clamp = [](double v) {
        // Written as a negation so that NaN also becomes 0; -0.5 gives 0 and 1.7 gives 1.
        if (!(v >= 0.0)) {
            return 0.0;
        }
        return v > 1.0 ? 1.0 : v;
    };
    rewardWeight_ = clamp(reward);
    harmWeight_ = clamp(harm);
    temperature_ = clamp(temperature);
}

void RIA::SendPlannerMessage(int32_t type, int32_t first, RPlan* second)
{
    if (planner_ == nullptr) {
        debug_print("No planner in routine RIA::SendPlannerMessage!\n");
        if (type == kMessageLoadPlan) {
            delete second;
        }
        return;
    }
    if (planner_->PostMessage(type, first, second) == 0 && type == kMessageLoadPlan && second != planner_->root_) {
        // Refused: the plan was handed over for good, so it must not be lost.
        delete second;
    }
}

void RIA::ClearPlans()
{
    reactor_->Clear();
    planner_->ClearRoot();
}

// Installs the plan and enters it at once. fresh can start false, because with parent_ and
// activeChild_ cleared Advance sees an idle root and sets it. A null plan leaves the agent without
// a root.
void RIA::LoadRoot(RPlan* plan)
{
    planner_->root_ = plan;
    if (plan == nullptr) {
        return;
    }
    plan->SetAgent(planner_->Agent());
    plan->parent_ = nullptr;
    plan->activeChild_ = nullptr;
    bool fresh = false;
    bool found = false;
    plan->Advance(fresh, found);
}

void RIA::AddPlan(RPlan* plan)
{
    if (plan == nullptr) {
        debug_print("RIA::AddPlan: no plan for agent %s\n", name_);
        return;
    }
    plan->SetAgent(this);
    // A busy reactor must not be cleared under its running processes, so the plan waits in the
    // queue until Think has finished stepping.
    if (reactor_->IsBusy()) {
        debug_print("Queuing plan %s to agent %s\n", plan->Name(), name_);
        SendPlannerMessage(kMessageLoadPlan, 0, plan);
        return;
    }
    debug_print("Adding plan %s to agent %s\n", plan->Name(), name_);
    if (plan == planner_->root_) {
        // Reloading the current root would delete it first.
        planner_->root_ = nullptr;
    }
    ClearPlans();
    LoadRoot(plan);
}

// Answers 1 for the two commands handled here, in any letter case; all other text, and null, goes
// to HandleOtherMessage with its answer passed on.
int RIA::HandleMessage(const char* text, int32_t first, void* second)
{
    if (text == nullptr) {
        return HandleOtherMessage(text, first, second);
    }
    if (SameTextIgnoringCase(text, "Clear")) {
        ClearPlans();
        return 1;
    }
    if (SameTextIgnoringCase(text, "LoadPlan")) {
        RPlan* plan = static_cast<RPlan*>(second);
        if (plan == planner_->root_) {
            planner_->root_ = nullptr;
        }
        ClearPlans();
        LoadRoot(plan);
        return 1;
    }
    return HandleOtherMessage(text, first, second);
}

int RIA::HandleOtherMessage(const char*, int32_t, void*)
{
    return 0;
}

const void* RIA::GetIdentity()
{
    return name_;
}

void RIA::OnPlanDeleted(RPlan*) {}

void RIA::DropQueuedPlans(int from)
{
    RPlanner& p = *planner_;
    for (int i = from; i < p.count_; ++i) {
        RPlan* plan = p.queue_[i].second;
        if (p.queue_[i].type != kMessageLoadPlan || plan == nullptr) {
            continue;
        }
        // Clears every later entry with the same plan, so a plan queued twice is deleted once.
        for (int j = i; j < p.count_; ++j) {
            if (p.queue_[j].second == plan) {
                p.queue_[j].second = nullptr;
            }
        }
        if (plan != p.root_) {
            delete plan;
        }
    }
    p.count_ = 0;
}

// Only hints to the cache, with no change of state. Stage 0 asks for the ends of the reactor and
// the queue count; any other stage reads the reactor to reach its first process, which is why it
// should come later.
void RIA::PrefetchThink(int stage) const
{
    if (reactor_ == nullptr || planner_ == nullptr) {
        return;
    }
    if (stage == 0) {
        const char* reactor = reinterpret_cast<const char*>(reactor_);
        __builtin_prefetch(reactor);
        __builtin_prefetch(reactor + sizeof(RReactor) - 1);
        __builtin_prefetch(&planner_->count_);
    } else if (const RProcess* first = reactor_->First(); first != nullptr) {
        RProcess::Prefetch(first);
    }
}

// One turn of the agent. The processes run first, so a leaf that ends in this step is followed by
// its successor in the same call. The loop reads count_ afresh each time, so messages posted while
// it runs are handled too.
void RIA::Think()
{
    reactor_->Step();
    int i = 0;
    for (; i < planner_->count_; ++i) {
        const RPlannerMessage message = planner_->queue_[i];
        RPlan* root = planner_->root_;
        if (message.type == kMessageLeafEnded) {
            if (root != nullptr) {
                bool fresh = false;
                bool found = false;
                root->Advance(fresh, found);
            }
        } else if (message.type == kMessageLoadPlan) {
            // The plan now passes to AddPlan, so the queue must not keep a pointer that a later
            // cleanup would delete.
            planner_->queue_[i].second = nullptr;
            AddPlan(message.second);
            ++i;
            break;
        } else if (message.type == kMessageRestart) {
            if (root != nullptr) {
                root->Restart();
            }
        }
    }
    // Whatever follows a load-plan message is dropped; plans it carried are freed.
    DropQueuedPlans(i);
    // Reward and harm reported from outside count for one turn only.
    externalReward_ = 0.0;
    externalHarm_ = 0.0;
}
