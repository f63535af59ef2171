// Situations and guards: how the processes of one agent coordinate. A reactor keeps a list of
// named situations, each with the instances processes asserted (and the variables they asserted
// them with), and a table of 1024 guard slots that serve as kill handles. The primitives below are
// the leaf processes that act on both. Global state: the situation id counter shared by all
// reactors.
#pragma once

#include <cstdint>
#include <type_traits>

#include "game/ai/core/rreactive.h"

struct RSituation;

struct RSituationInstance {
    int32_t id = 0;
    RSituationInstance* next = nullptr;
    RSituationInstance* prev = nullptr;
    RRSVarList* bindings = nullptr;  // owned; binding 0 holds the situation's name
    int16_t state = RProcess::RUNNING;
    RSituation* situation = nullptr;

    void Dump() const;
};

struct RSituation {
    char* name = nullptr;  // owned copy; the key, compared byte for byte
    int32_t id = 0;
    int32_t nextInstanceId = 0;
    RSituationInstance* instances = nullptr;  // newest first
    RSituation* next = nullptr;
    RSituation* prev = nullptr;
    int16_t inhibited = 0;  // a flag: one uninhibit lifts any number of inhibitions

    void Dump() const;
    RSituationInstance* FindInstance(int32_t instanceId) const;
};

class RGuardTable {
public:
    static constexpr int32_t kSlots = 1024;
    static constexpr int8_t kFree = -1;
    static constexpr int8_t kInUse = 0;
    static constexpr int8_t kKilled = 1;

    RGuardTable();
    // The next free slot, marked in use; -1 when none is free.
    int32_t TakeSlot();
    // 1 when an in-use or killed slot is now killed; 0 for a free slot or one outside the table.
    int KillSlot(int32_t slot);
    // 1 when a killed slot went back to the free stack; 0 otherwise.
    int ReleaseSlot(int32_t slot);
    // kFree, kInUse or kKilled; kFree outside the table.
    int8_t State(int32_t slot) const;

private:
    int32_t freeStack_[kSlots];
    int8_t slotState_[kSlots];
    int32_t top_;
};

// A primitive's variable list from 1 to 11 cells.
template <class... V>
concept RPrimitiveVariables = sizeof...(V) >= 1 && sizeof...(V) <= 11 && (std::is_convertible_v<V, RRSVar*> && ...);

// Asserts an instance of the situation its first variable names, bound to all its variables, and
// reports the instance's state until another process marks it. Deleting it removes the instance.
class R_ASSERT : public RProcess {
public:
    template <class... V>
    requires RPrimitiveVariables<V...>
    explicit R_ASSERT(V... variables) : R_ASSERT(new RRSVarList(static_cast<RRSVar*>(variables)...), true) {}
    // Over a copy of the list (sharing its variables).
    explicit R_ASSERT(const RRSVarList* variables);
    ~R_ASSERT() override;

    int16_t Execute() override;
    // Attaches the reactor and forgets any instance held.
    void SetReactor(RReactor* reactor) override;
    RProcess* Clone() override;
    void Print(int indent) override;

    RSituationInstance* Instance() const { return instance_; }

private:
    R_ASSERT(RRSVarList* owned, bool);
    RSituationInstance* instance_ = nullptr;
};

// Waits for an instance of the named situation (while none or inhibited) and reads the newest:
// output 0 its id, outputs 1.. its bindings 1...
class R_SIT : public RProcess {
public:
    template <class... V>
    requires RPrimitiveVariables<V...> R_SIT(RRSVar* name, V... outputs)
        : R_SIT(name, new RRSVarList(static_cast<RRSVar*>(outputs)...))
    {
    }

private:
    R_SIT(RRSVar* name, RRSVarList* outputs);
};

// Marks the instance (name, id) succeeded, waiting out an inhibition.
class R_SUCCEED : public RProcess {
public:
    R_SUCCEED(RRSVar* name, RRSVar* id);
};

// Marks the instance (name, id) failed, inhibited or not.
class R_FAIL : public RProcess {
public:
    R_FAIL(RRSVar* name, RRSVar* id);
};

// Succeeds once the named situation has no instance.
class R_WAIT : public RProcess {
public:
    explicit R_WAIT(RRSVar* name);
};

class R_INHIBIT : public RProcess {
public:
    explicit R_INHIBIT(RRSVar* name);
};

class R_UNINHIBIT : public RProcess {
public:
    explicit R_UNINHIBIT(RRSVar* name);
};

// Waits until the named situation has no instance, then inhibits it.
class R_WAITINHIBIT : public RProcess {
public:
    explicit R_WAITINHIBIT(RRSVar* name);
};

// Runs until its slot is killed, then frees the slot and succeeds. Takes its slot when attached
// to a reactor (a copy takes its own).
class R_GUARD : public RProcess {
public:
    R_GUARD();
    ~R_GUARD() override;
    int16_t Execute() override;
    void SetReactor(RReactor* reactor) override;
    RProcess* Clone() override;
    int32_t Slot() const { return slot_; }

private:
    int32_t slot_ = -1;
};

// Kills a guard slot of its reactor and succeeds. A copy kills the same slot.
class R_KILL : public RProcess {
public:
    explicit R_KILL(int32_t slot);
    int16_t Execute() override;
    RProcess* Clone() override;
    int32_t Slot() const { return slot_; }

private:
    int32_t slot_;
};
