// Plan graphs and the agent. An agent (RIA) owns a reactor, which steps its processes, and a
// planner, which holds the root of its plan graph and a queue of planner messages handled
// once per tick after the reactor's step. Plan nodes (RPlan) are choice, sequence or leaf
// nodes, reference-counted by the parent lists that hold them; the planner owns its root
// directly. Global state: the live plan list and its count.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

class RMemoryFile;

class RPlan {
public:
    static constexpr int32_t kChoice = 0;
    static constexpr int32_t kSequence = 1;
    static constexpr int32_t kLeaf = 2;

    // Answers of VetoMandateOrChooseStatus.
    static constexpr int kChoose = 0;
    static constexpr int kVeto = 1;
    static constexpr int kMandate = 2;

    RPlan(const char* name, RIA* agent);
    RPlan(const char* name, int32_t type, RIA* agent);
    // (name, type, c1, ..., cn, agent): the children in argument order, for n from 1 to 15.
    template <class... Args>
    requires(sizeof...(Args) >= 2 && sizeof...(Args) <= 16) RPlan(const char* name, int32_t type, Args... args)
        : RPlan(name, type, static_cast<RIA*>(nullptr))
    {
        const Arg list[] = {Wrap(args)...};
        const int n = static_cast<int>(sizeof...(Args)) - 1;
        agent_ = list[n].agent;
        RPlan* children[15] = {};
        for (int i = 0; i < n; ++i) {
            children[i] = list[i].plan;
        }
        if (type_ == kChoice || type_ == kSequence) {
            PrependChildren(children, n);
        } else {
            FreeIgnoredChildren(children, n);
        }
    }
    virtual ~RPlan();
    RPlan(const RPlan&) = delete;
    RPlan& operator=(const RPlan&) = delete;

    virtual RProcess* CreateProcess();
    virtual double EstimateValue();
    virtual void OnSelected();
    virtual void Learn();
    virtual void PrintActive();
    virtual void Deactivate();
    virtual int VetoMandateOrChooseStatus();

    // Puts the children, in argument order, in front of the existing ones (1 to 20).
    template <class... C>
    requires(sizeof...(C) >= 1 && sizeof...(C) <= 20) void AddChildren(C... children)
    {
        RPlan* const list[] = {static_cast<RPlan*>(children)...};
        PrependChildren(list, static_cast<int>(sizeof...(C)));
    }

    // Lets go of every child (one reference each; a child no other parent holds is deleted). For
    // a node that is not active.
    void ReleaseChildren();
    void SetAgent(RIA* agent);
    void SetName(const char* name);
    void Activate();
    void Advance(bool& fresh, bool& found);
    RPlan* ChooseChild();
    void DeactivateSubtree();
    void Restart();
    void PrintNodeUsage();

    static void PrintAll();
    static int32_t LiveCount();
    // Sets the parent of every plan of the sibling chain that starts at first.
    static void SetParentOfChain(RPlan* first, RPlan* parent);
    // Makes the chain the plan's children: the first of it gains one reference, every plan of it
    // takes the plan as parent.
    static void AttachChildChain(RPlan* plan, RPlan* first);

    int32_t Type() const { return type_; }
    const char* Name() const { return name_; }
    RIA* Agent() const { return agent_; }
    RProcess* Process() const { return process_; }
    void ClearProcess() { process_ = nullptr; }
    RPlan* FirstChild() const { return firstChild_; }
    RPlan* NextSibling() const { return nextSibling_; }
    RPlan* Parent() const { return parent_; }
    RPlan* ActiveChild() const { return activeChild_; }
    double Value() const { return value_; }
    int32_t RefCount() const { return refCount_; }
    int32_t TimesEntered() const { return timesEntered_; }
    int32_t RepeatCount() const { return repeatCount_; }
    void SetRepeatCount(int32_t count) { repeatCount_ = count; }
    int32_t Repetitions() const { return repetitions_; }
    bool IsVetoed() const { return (flags_ & kVetoedFlag) != 0; }
    bool IsMandated() const { return (flags_ & kMandatedFlag) != 0; }

protected:
    static constexpr uint32_t kVetoedFlag = 1;
    static constexpr uint32_t kMandatedFlag = 2;

    int32_t type_ = kLeaf;
    int32_t repeatCount_ = 1;
    int32_t repetitions_ = 0;
    int32_t timesEntered_ = 0;
    char* name_ = nullptr;
    RProcess* process_ = nullptr;
    double value_ = 0.0;
    RPlan* nextSibling_ = nullptr;
    RPlan* firstChild_ = nullptr;
    RPlan* parent_ = nullptr;
    RPlan* activeChild_ = nullptr;
    RIA* agent_ = nullptr;
    int32_t refCount_ = 0;
    uint32_t flags_ = 0;

private:
    friend class RIA;

    struct Arg {
        RPlan* plan;
        RIA* agent;
    };
    static Arg Wrap(RPlan* plan) { return {plan, nullptr}; }
    static Arg Wrap(RIA* agent) { return {nullptr, agent}; }
    static Arg Wrap(decltype(nullptr)) { return {nullptr, nullptr}; }

    void PrependChildren(RPlan* const* children, int n);
    // A leaf keeps no children; those nobody else holds would be lost, so they go.
    static void FreeIgnoredChildren(RPlan* const* children, int n);

    RPlan* globalNext_ = nullptr;
    RPlan* globalPrev_ = nullptr;
    double choiceWeight_ = 0.0;  // scratch of the parent's ChooseChild
};

// The wrapper that follows a leaf's process: tells the planner the leaf has ended.
class RNewLeaf : public RProcess {
public:
    explicit RNewLeaf(RRSVarList* inputs);
    int16_t Execute() override;
};

// The wrapper that follows an inner node's process: the node forgets it.
class RPlanNodeDone : public RProcess {
public:
    explicit RPlanNodeDone(RRSVarList* inputs);
    int16_t Execute() override;
};

// A planner message. The second value carries a plan (type 7), so it is a pointer.
struct RPlannerMessage {
    int32_t type;
    int32_t first;
    RPlan* second;
};

class RPlanner {
public:
    static constexpr int kCapacity = 64;

    explicit RPlanner(RIA* agent);
    virtual ~RPlanner();
    RPlanner(const RPlanner&) = delete;
    RPlanner& operator=(const RPlanner&) = delete;

    virtual void ReleaseQueue();
    // 1 when queued; 0 for a type outside 0..8 or a full queue (the caller keeps the plan).
    int PostMessage(int32_t type, int32_t first, RPlan* second);
    void ClearRoot();

    RPlan* Root() const { return root_; }
    int Count() const { return count_; }
    const RPlannerMessage& Message(int i) const { return queue_[i]; }
    RIA* Agent() const { return agent_; }
    RReactor* Reactor() const { return reactor_; }
    void SetReactor(RReactor* reactor) { reactor_ = reactor; }

private:
    friend class RIA;

    RPlan* root_ = nullptr;
    RPlannerMessage queue_[kCapacity] = {};
    int count_ = 0;
    RIA* agent_ = nullptr;
    RReactor* reactor_ = nullptr;
};

class RIA {
public:
    static constexpr uint32_t kLearningOn = 1;

    explicit RIA(const char* name);
    virtual ~RIA();
    RIA(const RIA&) = delete;
    RIA& operator=(const RIA&) = delete;

    virtual void AddPlan(RPlan* plan);
    virtual int HandleMessage(const char* text, int32_t first, void* second);
    virtual int HandleOtherMessage(const char* text, int32_t first, void* second);
    virtual const void* GetIdentity();
    virtual void OnPlanDeleted(RPlan* plan);

    void SetWeights(double reward, double harm, double temperature);
    void Think();
    // Asks the cache for what Think reads first, for an agent that thinks soon: stage 0 the
    // reactor and the planner's queue count, stage 1 (once stage 0 had time to arrive) the first
    // top-level process. A hint only: nothing changes.
    void PrefetchThink(int stage) const;
    void SendPlannerMessage(int32_t type, int32_t first, RPlan* second);

    RPlanner* Planner() const { return planner_; }
    RReactor* Reactor() const { return reactor_; }
    double RewardWeight() const { return rewardWeight_; }
    double HarmWeight() const { return harmWeight_; }
    double Temperature() const { return temperature_; }
    double ExternalReward() const { return externalReward_; }
    double ExternalHarm() const { return externalHarm_; }
    void AddExternalReward(double reward) { externalReward_ += reward; }
    void AddExternalHarm(double harm) { externalHarm_ += harm; }
    const char* Name() const { return name_; }
    uint32_t Flags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }
    RMemoryFile* MemoryFile() const { return memoryFile_; }
    void SetMemoryFile(RMemoryFile* file) { memoryFile_ = file; }

private:
    void ClearPlans();
    void LoadRoot(RPlan* plan);
    void DropQueuedPlans(int from);

    RPlanner* planner_ = nullptr;
    RReactor* reactor_ = nullptr;
    double rewardWeight_ = 0.5;
    double harmWeight_ = 0.5;
    double temperature_ = 0.5;
    double externalReward_ = 0.0;
    double externalHarm_ = 0.0;
    char name_[32] = {};
    uint32_t flags_ = 0;
    RMemoryFile* memoryFile_ = nullptr;
};
