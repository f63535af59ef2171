#include "game/ai/core/ria_learning.h"

#include <cmath>
#include <new>

#include "game/ai/core/ria_memory.h"
#include "zwk/debug.h"

namespace {

LearningPlan* gLearningPlans = nullptr;

constexpr double kHuge = 1e30;

unsigned ShortAddress(const void* p)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

double* NewFeatures(int32_t n)
{
    return new (std::nothrow) double[n > 0 ? static_cast<size_t>(n) : 1]();
}

bool Usable(double v)
{
    return std::isfinite(v) && std::fabs(v) < kHuge;
}

bool AllUsable(const double* values, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        if (!Usable(values[i])) {
            return false;
        }
    }
    return true;
}

// Scales to unit Euclidean length; a vector whose squares sum to 0 stays.
void Normalise(double* values, int32_t n)
{
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        sum += values[i] * values[i];
    }
    if (sum == 0.0) {
        return;
    }
    const double length = std::sqrt(sum);
    for (int32_t i = 0; i < n; ++i) {
        values[i] /= length;
    }
}

void Step(double* weights, const double* features, int32_t n, double rate, double error)
{
    for (int32_t i = 0; weights != nullptr && i < n; ++i) {
        weights[i] += rate * error * features[i];
    }
}

}  // namespace

LearningPlan::LearningPlan(const char* name, int32_t type, RIA* agent, int32_t nReward, int32_t nHarm)
    : RPlan(name, type, agent), nReward_(nReward), nHarm_(nHarm)
{
    rewardFeatures_ = NewFeatures(nReward);
    harmFeatures_ = NewFeatures(nHarm);
    if (rewardFeatures_ == nullptr || harmFeatures_ == nullptr) {
        delete[] rewardFeatures_;
        delete[] harmFeatures_;
        // The node part is made: its own destructor runs as the exception leaves.
        throw MemoryExhausted();
    }
    learningNext_ = gLearningPlans;
    if (gLearningPlans != nullptr) {
        gLearningPlans->learningPrev_ = this;
    }
    gLearningPlans = this;
}

LearningPlan::~LearningPlan()
{
    // The monitor reads this plan every tick; it must not outlive it.
    RemoveMonitor();
    delete[] rewardFeatures_;
    delete[] harmFeatures_;
    if (learningPrev_ != nullptr) {
        learningPrev_->learningNext_ = learningNext_;
    } else {
        gLearningPlans = learningNext_;
    }
    if (learningNext_ != nullptr) {
        learningNext_->learningPrev_ = learningPrev_;
    }
}

RMemoryNode* LearningPlan::GetMemoryNode()
{
    RMemoryFile* agentFile = agent_ != nullptr ? agent_->MemoryFile() : nullptr;
    if (agentFile == nullptr || agentFile->Directory() == nullptr) {
        return nullptr;
    }
    RMemoryDirectory* directory = RMemoryDirectory::GetOrCreate(agentFile->Directory()->Name());
    RMemoryFile* file = directory != nullptr ? directory->GetOrCreateFile(agentFile->Name()) : nullptr;
    return file != nullptr ? file->GetOrCreateNode(name_, nReward_, nHarm_) : nullptr;
}

void LearningPlan::EnsureOwnNode()
{
    const RMemoryFile* agentFile = agent_ != nullptr ? agent_->MemoryFile() : nullptr;
    if (memoryNode_ != nullptr && !memoryNode_->Matches(name_, nReward_, nHarm_, agentFile)) {
        RMemoryNode* foreign = memoryNode_;
        memoryNode_ = nullptr;
        // Nodes are shared by every plan of the name whose agent uses the file: the node leaves
        // its file only when no plan holds it any more.
        bool held = false;
        for (const LearningPlan* p = gLearningPlans; p != nullptr && !held; p = p->learningNext_) {
            held = p->memoryNode_ == foreign;
        }
        if (!held) {
            delete foreign;
        }
    }
    if (memoryNode_ == nullptr) {
        memoryNode_ = GetMemoryNode();
    }
}

double* LearningPlan::RewardWeights()
{
    EnsureOwnNode();
    return memoryNode_ != nullptr ? memoryNode_->RewardWeights() : nullptr;
}

double* LearningPlan::HarmWeights()
{
    EnsureOwnNode();
    return memoryNode_ != nullptr ? memoryNode_->HarmWeights() : nullptr;
}

void LearningPlan::RemoveMonitor()
{
    if (monitor_ != nullptr && agent_ != nullptr && agent_->Reactor() != nullptr) {
        agent_->Reactor()->Remove(monitor_);
    }
    monitor_ = nullptr;
}

bool LearningPlan::IsLearningOn() const
{
    return agent_ != nullptr && (agent_->Flags() & RIA::kLearningOn) != 0;
}

double LearningPlan::EstimateValue()
{
    rewardEstimate_ = RewardEstimate();
    harmEstimate_ = HarmEstimate();
    const bool usable = Usable(rewardEstimate_) && Usable(harmEstimate_) && AllUsable(rewardFeatures_, nReward_) &&
                        AllUsable(harmFeatures_, nHarm_);
    learningFlags_ = usable ? learningFlags_ & ~kEstimateUnusable : learningFlags_ | kEstimateUnusable;
    const double reward = agent_ != nullptr ? agent_->RewardWeight() : 0.5;
    const double harm = agent_ != nullptr ? agent_->HarmWeight() : 0.5;
    value_ = reward * rewardEstimate_ - harm * harmEstimate_;
    return value_;
}

void LearningPlan::OnSelected()
{
    // A plan chosen again before it was stopped keeps one monitor.
    RemoveMonitor();
    RReactor* reactor = agent_ != nullptr ? agent_->Reactor() : nullptr;
    if (reactor != nullptr) {
        const int32_t before = RRSVar::InUseCount();
        RRSVar* cell = RRSVar::New();
        cell->type = RRSVar::kObject;
        cell->value.p = this;
        RProcess* monitor = new IncorporateExternalRewardAndHarm(new RRSVarList(cell));
        monitor->SetCreationCount(RRSVar::InUseCount() - before);
        reactor->Append(monitor);
        monitor_ = monitor;
    }
    StartReward();
    StartHarm();
    learningFlags_ |= kSelected;
}

void LearningPlan::Deactivate()
{
    Learn();
    RemoveMonitor();
    RPlan::Deactivate();
}

void LearningPlan::Learn()
{
    if (parent_ == nullptr || parent_->Type() != kChoice) {
        return;
    }
    EnsureOwnNode();
    if (!IsLearningOn() || memoryNode_ == nullptr) {
        return;
    }
    learningFlags_ &= ~kSelected;

    AccumulateReward();
    const double oldReward = rewardEstimate_;
    rewardEstimate_ = RewardEstimate();
    const double rewardError = rewardEstimate_ + rewardAccumulated_ - oldReward;
    AccumulateHarm();
    const double oldHarm = harmEstimate_;
    harmEstimate_ = HarmEstimate();
    const double harmError = harmEstimate_ + harmAccumulated_ - oldHarm;

    // One huge feature (two ships at one point give a log distance of -1e30) would move a weight
    // so far that the next updates overflow and the file keeps infinities for good.
    // The same holds for the prediction the plan was chosen by.
    if ((learningFlags_ & kEstimateUnusable) != 0 || !Usable(rewardError) || !Usable(harmError) ||
        !AllUsable(rewardFeatures_, nReward_) || !AllUsable(harmFeatures_, nHarm_)) {
        debug_print("LearningPlan::Learn: %s not updated: error %g %g or a feature out of range\n", name_, rewardError,
                    harmError);
        return;
    }
    Normalise(rewardFeatures_, nReward_);
    Step(memoryNode_->RewardWeights(), rewardFeatures_, nReward_, learningRate_, rewardError);
    Normalise(harmFeatures_, nHarm_);
    Step(memoryNode_->HarmWeights(), harmFeatures_, nHarm_, learningRate_, harmError);
    if (RMemoryFile* file = memoryNode_->File()) {
        file->SetFlags(file->Flags() | RMemoryFile::kAltered);
    }
    memoryNode_->AddError(rewardError, harmError);
}

void LearningPlan::PrintActive()
{
    debug_print("Active part of learning plan\n");
    debug_print("  plan node (learning) %x %s", ShortAddress(this), name_);
    if (monitor_ != nullptr) {
        debug_print(" | Monitor %x %s", ShortAddress(monitor_), monitor_->Name());
    }
    debug_print("\n");
    if (process_ != nullptr) {
        process_->Print(4);
    }
    for (RPlan* node = activeChild_; node != nullptr; node = node->ActiveChild()) {
        debug_print("  plan node %x %s\n", ShortAddress(node), node->Name());
        if (node->Process() != nullptr) {
            node->Process()->Print(4);
        }
    }
}

IncorporateExternalRewardAndHarm::IncorporateExternalRewardAndHarm(RRSVarList* inputs)
    : RProcess("IncorporateExternalRewardAndHarm", nullptr, inputs, nullptr, nullptr)
{
    RRSVar* cell = inputs != nullptr ? inputs->Slot(0) : nullptr;
    plan_ = cell != nullptr ? static_cast<LearningPlan*>(cell->value.p) : nullptr;
}

int16_t IncorporateExternalRewardAndHarm::Execute()
{
    // The plan's agent is the one whose reactor the plan put this monitor in, and that agent is
    // at hand; the plan, usually out of the cache by now, is read only on a tick that brings a
    // reward or a harm. Adding zeros would leave its sums as they are (a sum of values begun at
    // +0 is never -0).
    const RIA* agent = Reactor() != nullptr ? Reactor()->Agent() : nullptr;
    if (agent == nullptr || plan_ == nullptr) {
        return RUNNING;
    }
    const double reward = agent->ExternalReward();
    const double harm = agent->ExternalHarm();
    if (reward != 0.0 || harm != 0.0) {
        plan_->AddExternal(reward, harm);
    }
    return RUNNING;
}
