/*
 * Lets the processes of one reactor coordinate through named situations and numbered guard slots.
 * An asserting process puts an instance in a situation's list and returns that instance's state
 * from each step, while other processes look the situation up by name to read the newest instance,
 * mark one succeeded or failed, or hold the situation inhibited. A situation record is created on
 * first assert or inhibit, and is deleted when its last instance is removed or its inhibition is
 * lifted, provided nothing else still needs it. Guard slots go from free to in use to killed and
 * back to free, and Launch pairs a process with a guard whose slot number is the handle for ending
 * it.
 */
#include "game/ai/core/rreactive_situations.h"

#include <cstring>
#include <new>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/motion/rvector.h"
#include "zwk/debug.h"

namespace {

// One counter for all reactors.
int32_t gNextSituationId = 0;

// Slot 0 holds the name by convention. The cell's type is not checked, so callers must put a
// string there. A null result makes the situation lookups find nothing.
const char* NameOf(const RRSVarList* list)
{
    const RRSVar* cell = list != nullptr ? list->Slot(0) : nullptr;
    return cell != nullptr ? static_cast<const char*>(cell->value.p) : nullptr;
}

// Instance ids count up from 0, so -1 matches no instance.
int32_t IdOf(const RRSVarList* list)
{
    const RRSVar* cell = list != nullptr ? list->Slot(1) : nullptr;
    return cell != nullptr ? cell->value.i : -1;
}

// The steps look the situation up afresh each time instead of keeping a pointer, because the
// record may be deleted between two steps.
RSituation* FindNamed(RProcess* process, RRSVarList* inputs)
{
    RReactor* reactor = process->Reactor();
    const char* name = NameOf(inputs);
    return reactor != nullptr ? reactor->FindSituation(name) : nullptr;
}

// Does not touch the list links: the instance must already be out of its situation's list, or the
// list would point at freed memory.
void FreeInstance(RSituationInstance* instance)
{
    delete instance->bindings;
    delete instance;
}

void Unlink(RSituationInstance* instance)
{
    RSituation* s = instance->situation;
    if (instance->prev != nullptr) {
        // An instance without a predecessor is the head, so the situation's own pointer has to
        // move instead.
        instance->prev->next = instance->next;
    } else if (s != nullptr) {
        s->instances = instance->next;
    }
    if (instance->next != nullptr) {
        instance->next->prev = instance->prev;
    }
    instance->next = nullptr;
    instance->prev = nullptr;
}

// The output takes the binding's type and value. An owned vector or matrix is copied, so the
// binding and the output each free their own; an array's length is not known, so it is not read.
void CopyBinding(RRSVar* out, const RRSVar* from)
{
    // Copying a cell onto itself must stop here, since DropPayload below would free the value
    // about to be read.
    if (out == nullptr || from == nullptr || out == from) {
        return;
    }
    if (from->type == RRSVar::kArray) {
        debug_print("R_SIT: an array binding cannot be read into an output\n");
        return;
    }
    void* copy = nullptr;
    if (from->type == RRSVar::kVector && from->value.p != nullptr) {
        copy = new (std::nothrow) RVector(*static_cast<const RVector*>(from->value.p));
    } else if (from->type == RRSVar::kMatrix && from->value.p != nullptr) {
        copy = new (std::nothrow) RMatrix(*static_cast<const RMatrix*>(from->value.p));
    }
    // The copy is checked before the output is touched, so running out of memory throws while the
    // output still has its old value. A vector or matrix cell with a null payload is no failure
    // and gives a null output.
    const bool owned = from->type == RRSVar::kVector || from->type == RRSVar::kMatrix;
    if (owned && from->value.p != nullptr && copy == nullptr) {
        throw MemoryExhausted();
    }
    out->DropPayload();
    out->type = from->type;
    out->value = from->value;
    if (owned) {
        out->value.p = copy;
    }
}

// Waits by returning RUNNING. The newest instance is at the head of the list, and reading does not
// consume it, so several processes can read the same one.
int16_t SitStep(RRSVarList* inputs, RRSVarList* outputs, RProcess* process)
{
    RSituation* s = FindNamed(process, inputs);
    if (s == nullptr || s->instances == nullptr || s->inhibited != 0) {
        return RProcess::RUNNING;
    }
    const RSituationInstance* instance = s->instances;
    if (RRSVar* out = outputs != nullptr ? outputs->Slot(0) : nullptr) {
        out->DropPayload();
        out->type = RRSVar::kInt;
        out->value.i = instance->id;
    }
    // Output i takes binding i, starting at 1 because binding 0 is the name. With bindings (name,
    // x, y), three outputs receive the id, x and y. A fourth output has no binding and throws,
    // after the first three were filled.
    for (int32_t i = 1; outputs != nullptr && i < outputs->Count(); ++i) {
        const RRSVar* binding = instance->bindings != nullptr ? instance->bindings->Slot(i) : nullptr;
        if (binding == nullptr) {
            throw RRSVarList::IndexOutOfRange();
        }
        CopyBinding(outputs->Slot(i), binding);
    }
    return RProcess::SUCCEEDED;
}

// Returns the instance's state, not a fixed success. While the situation is inhibited a running
// instance keeps this step RUNNING, and one already marked failed makes it return FAILED.
int16_t SucceedStep(RRSVarList* inputs, RRSVarList*, RProcess* process)
{
    RSituation* s = FindNamed(process, inputs);
    RSituationInstance* instance = s != nullptr ? s->FindInstance(IdOf(inputs)) : nullptr;
    if (instance == nullptr) {
        return RProcess::RUNNING;
    }
    if (s->inhibited == 0) {
        instance->state = RProcess::SUCCEEDED;
    }
    return instance->state;
}

int16_t FailStep(RRSVarList* inputs, RRSVarList*, RProcess* process)
{
    RSituation* s = FindNamed(process, inputs);
    RSituationInstance* instance = s != nullptr ? s->FindInstance(IdOf(inputs)) : nullptr;
    if (instance == nullptr) {
        return RProcess::RUNNING;
    }
    instance->state = RProcess::FAILED;
    // The marking itself worked, so this process succeeds; the failure shows up in the R_ASSERT
    // that holds the instance.
    return RProcess::SUCCEEDED;
}

int16_t WaitStep(RRSVarList* inputs, RRSVarList*, RProcess* process)
{
    const RSituation* s = FindNamed(process, inputs);
    return s == nullptr || s->instances == nullptr ? RProcess::SUCCEEDED : RProcess::RUNNING;
}

int16_t InhibitStep(RRSVarList* inputs, RRSVarList*, RProcess* process)
{
    RReactor* reactor = process->Reactor();
    // The record is created if needed, so an inhibition can be set before anyone asserts the
    // situation, and a later instance is then held back from SitStep.
    RSituation* s = reactor != nullptr ? reactor->FindOrCreateSituation(NameOf(inputs)) : nullptr;
    if (s != nullptr) {
        s->inhibited = 1;
    }
    return RProcess::SUCCEEDED;
}

int16_t UninhibitStep(RRSVarList* inputs, RRSVarList*, RProcess* process)
{
    RSituation* s = FindNamed(process, inputs);
    if (s != nullptr) {
        s->inhibited = 0;
        // Without instances the record existed just to carry the flag. Reactor() is not null here,
        // because FindNamed got the situation from it.
        if (s->instances == nullptr) {
            process->Reactor()->DeleteSituation(s);
        }
    }
    return RProcess::SUCCEEDED;
}

// The test and the inhibition happen in one call, so no other process gets a step between them to
// assert a new instance.
int16_t WaitInhibitStep(RRSVarList* inputs, RRSVarList* outputs, RProcess* process)
{
    const RSituation* s = FindNamed(process, inputs);
    if (s != nullptr && s->instances != nullptr) {
        return RProcess::RUNNING;
    }
    return InhibitStep(inputs, outputs, process);
}

}  // namespace

// --- situations ---

void RSituationInstance::Dump() const
{
    switch (state) {
    case RProcess::SUCCEEDED:
        debug_print("    (%3d) SUCCEEDED\n", id);
        break;
    case RProcess::FAILED:
        debug_print("    (%3d) FAILED\n", id);
        break;
    case RProcess::RUNNING:
        debug_print("    (%3d) RUNNING\n", id);
        break;
    default:
        debug_print("    (%3d) UNKNOWN\n", id);
        break;
    }
}

void RSituation::Dump() const
{
    debug_print("Situation %s id %d inhibited %d instances:\n", name, id, inhibited);
    for (const RSituationInstance* i = instances; i != nullptr; i = i->next) {
        i->Dump();
    }
}

// Ids are unique within one situation only, so an instance is identified by name and id together.
RSituationInstance* RSituation::FindInstance(int32_t instanceId) const
{
    for (RSituationInstance* i = instances; i != nullptr; i = i->next) {
        if (i->id == instanceId) {
            return i;
        }
    }
    return nullptr;
}

RSituation* RReactor::FindSituation(const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    for (RSituation* s = situations_; s != nullptr; s = s->next) {
        if (std::strcmp(s->name, name) == 0) {
            return s;
        }
    }
    return nullptr;
}

RSituation* RReactor::FindOrCreateSituation(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    if (RSituation* found = FindSituation(name)) {
        return found;
    }
    RSituation* s = new (std::nothrow) RSituation;
    const size_t length = std::strlen(name) + 1;
    char* copy = s != nullptr ? new (std::nothrow) char[length] : nullptr;
    // Covers both failures: if the record could not be allocated, s is null and deleting it does
    // nothing.
    if (copy == nullptr) {
        delete s;
        return nullptr;
    }
    std::memcpy(copy, name, length);
    s->name = copy;
    s->id = gNextSituationId++;
    s->next = situations_;
    if (situations_ != nullptr) {
        situations_->prev = s;
    }
    situations_ = s;
    return s;
}

// Takes ownership of the bindings whether it succeeds or not, so the caller must not use or free
// the list afterwards. Ids start at 0 for each new situation record.
RSituationInstance* RReactor::AssertInstance(RRSVarList* bindings)
{
    RSituation* s = FindOrCreateSituation(NameOf(bindings));
    RSituationInstance* instance = s != nullptr ? new (std::nothrow) RSituationInstance : nullptr;
    if (instance == nullptr) {
        delete bindings;  // handed over: not to be lost
        return nullptr;
    }
    instance->id = s->nextInstanceId++;
    instance->bindings = bindings;
    instance->situation = s;
    // New instances go to the head, which is what lets SitStep take the first one as the newest.
    instance->next = s->instances;
    if (s->instances != nullptr) {
        s->instances->prev = instance;
    }
    s->instances = instance;
    return instance;
}

int RReactor::RetractInstance(const char* name, int32_t id)
{
    RSituation* s = FindSituation(name);
    RSituationInstance* instance = s != nullptr ? s->FindInstance(id) : nullptr;
    if (instance == nullptr) {
        return 0;
    }
    return RemoveInstance(instance);
}

int RReactor::RemoveInstance(RSituationInstance* instance)
{
    if (instance == nullptr) {
        return 1;
    }
    // The situation is read out first because the instance is freed before the test below. An
    // inhibited situation stays without instances, so that its flag is not lost.
    RSituation* s = instance->situation;
    Unlink(instance);
    FreeInstance(instance);
    if (s != nullptr && s->instances == nullptr && s->inhibited == 0) {
        DeleteSituation(s);
    }
    return 1;
}

int RReactor::DeleteSituation(RSituation* situation)
{
    if (situation == nullptr) {
        return 1;
    }
    // The pointer is only compared until it is found in this reactor's list, so one that is not
    // listed is never followed and returns 0.
    bool listed = false;
    for (RSituation* s = situations_; s != nullptr && !listed; s = s->next) {
        listed = s == situation;
    }
    if (!listed) {
        return 0;
    }
    if (situation->prev != nullptr) {
        situation->prev->next = situation->next;
    } else {
        situations_ = situation->next;
    }
    if (situation->next != nullptr) {
        situation->next->prev = situation->prev;
    }
    // The head moves on before each instance is freed, which keeps the list valid throughout.
    while (RSituationInstance* i = situation->instances) {
        situation->instances = i->next;
        FreeInstance(i);
    }
    delete[] situation->name;
    delete situation;
    return 1;
}

void RReactor::DeleteAllSituations()
{
    while (situations_ != nullptr) {
        DeleteSituation(situations_);
    }
}

int32_t RReactor::Launch(RProcess* process)
{
    if (process == nullptr) {
        return -1;
    }
    process->SetReactor(this);
    // A guard has slot -1 until it is attached to a reactor, so the slot is read after Append. The
    // result is also -1 if the guard got no slot.
    R_GUARD* guard = new R_GUARD();
    Append(new RDisabling(guard, process));
    return guard->Slot();
}

// --- guard table ---

RGuardTable::RGuardTable() : top_(kSlots - 1)
{
    // The stack is filled backwards so that low slots come off first: entry 1023 holds slot 0,
    // entry 1022 holds slot 1. A released slot goes on top and is the next one taken.
    for (int32_t i = 0; i < kSlots; ++i) {
        freeStack_[i] = kSlots - 1 - i;
        slotState_[i] = kFree;
    }
}

int32_t RGuardTable::TakeSlot()
{
    if (top_ < 0) {
        return -1;
    }
    const int32_t slot = freeStack_[top_--];
    slotState_[slot] = kInUse;
    return slot;
}

// Killing only marks the slot. It stays out of the free stack until the guard that holds it
// releases it.
int RGuardTable::KillSlot(int32_t slot)
{
    if (slot < 0 || slot >= kSlots || slotState_[slot] == kFree) {
        return 0;
    }
    slotState_[slot] = kKilled;
    return 1;
}

// Accepting killed slots alone means a slot cannot be pushed twice, which keeps top_ inside the
// array.
int RGuardTable::ReleaseSlot(int32_t slot)
{
    if (slot < 0 || slot >= kSlots || slotState_[slot] != kKilled) {
        return 0;
    }
    freeStack_[++top_] = slot;
    slotState_[slot] = kFree;
    return 1;
}

int8_t RGuardTable::State(int32_t slot) const
{
    // A guard without a slot asks with -1 and gets kFree, so it never takes itself for killed.
    return slot >= 0 && slot < kSlots ? slotState_[slot] : kFree;
}

// --- primitives ---

R_ASSERT::R_ASSERT(RRSVarList* owned, bool) : RProcess("R_ASSERT", nullptr, owned, nullptr, nullptr) {}

// The bool has no effect but to select the private constructor, which takes over the list it is
// given.
R_ASSERT::R_ASSERT(const RRSVarList* variables) : R_ASSERT(variables->Clone(), true) {}

R_ASSERT::~R_ASSERT()
{
    if (instance_ != nullptr && Reactor() != nullptr) {
        Reactor()->RemoveInstance(instance_);
    }
    instance_ = nullptr;
}

int16_t R_ASSERT::Execute()
{
    if (instance_ == nullptr) {
        if (Reactor() == nullptr) {
            return RUNNING;
        }
        // The reactor takes ownership of the list, so it gets a clone and this process keeps its
        // inputs. If the assert fails, the next step tries again.
        instance_ = Reactor()->AssertInstance(Inputs()->Clone());
        if (instance_ == nullptr) {
            return RUNNING;
        }
    }
    return instance_->state;
}

void R_ASSERT::SetReactor(RReactor* reactor)
{
    RProcess::SetReactor(reactor);
    instance_ = nullptr;
}

RProcess* R_ASSERT::Clone()
{
    // The copy starts without an instance and asserts its own on its first step.
    return new R_ASSERT(Inputs());
}

void R_ASSERT::Print(int indent)
{
    debug_print("%*s", indent > 0 ? indent : 0, "");
    if (instance_ != nullptr) {
        const RSituation* s = instance_->situation;
        debug_print("%s %s\n", Name(), s != nullptr ? s->name : "");
    } else {
        debug_print("%s - no instance yet\n", Name());
    }
}

R_SIT::R_SIT(RRSVar* name, RRSVarList* outputs) : RProcess("R_SIT", SitStep, new RRSVarList(name), outputs, nullptr) {}

// The order matters: NameOf reads slot 0 and IdOf reads slot 1.
R_SUCCEED::R_SUCCEED(RRSVar* name, RRSVar* id)
    : RProcess("R_SUCCEED", SucceedStep, new RRSVarList(name, id), nullptr, nullptr)
{
}

R_FAIL::R_FAIL(RRSVar* name, RRSVar* id) : RProcess("R_FAIL", FailStep, new RRSVarList(name, id), nullptr, nullptr) {}

R_WAIT::R_WAIT(RRSVar* name) : RProcess("R_WAIT", WaitStep, new RRSVarList(name), nullptr, nullptr) {}

R_INHIBIT::R_INHIBIT(RRSVar* name) : RProcess("R_INHIBIT", InhibitStep, new RRSVarList(name), nullptr, nullptr) {}

R_UNINHIBIT::R_UNINHIBIT(RRSVar* name) : RProcess("R_UNINHIBIT", UninhibitStep, new RRSVarList(name), nullptr, nullptr)
{
}

R_WAITINHIBIT::R_WAITINHIBIT(RRSVar* name)
    : RProcess("R_WAITINHIBIT", WaitInhibitStep, new RRSVarList(name), nullptr, nullptr)
{
}

R_GUARD::R_GUARD() : RProcess("R_GUARD", nullptr, nullptr, nullptr, nullptr) {}

R_GUARD::~R_GUARD()
{
    // Handles a guard deleted after its slot was killed but before Execute saw it.
    RGuardTable* table = Reactor() != nullptr ? Reactor()->Guards() : nullptr;
    if (table != nullptr && table->State(slot_) == RGuardTable::kKilled) {
        table->ReleaseSlot(slot_);
    }
}

int16_t R_GUARD::Execute()
{
    RGuardTable* table = Reactor() != nullptr ? Reactor()->Guards() : nullptr;
    if (table != nullptr && table->State(slot_) == RGuardTable::kKilled) {
        table->ReleaseSlot(slot_);
        // Forgetting the slot stops the destructor from releasing it again after another guard may
        // have taken it.
        slot_ = -1;
        return SUCCEEDED;
    }
    return RUNNING;
}

void R_GUARD::SetReactor(RReactor* reactor)
{
    RProcess::SetReactor(reactor);
    // A guard holds one slot: attaching it again keeps the slot it has.
    if (slot_ < 0 && reactor != nullptr && reactor->Guards() != nullptr) {
        slot_ = reactor->Guards()->TakeSlot();
    }
}

RProcess* R_GUARD::Clone()
{
    return new R_GUARD();
}

R_KILL::R_KILL(int32_t slot) : RProcess("R_KILL", nullptr, nullptr, nullptr, nullptr), slot_(slot) {}

// Succeeds even if the slot was already free. The guarded process ends later, when its guard next
// runs and sees the mark.
int16_t R_KILL::Execute()
{
    if (Reactor() != nullptr && Reactor()->Guards() != nullptr) {
        Reactor()->Guards()->KillSlot(slot_);
    }
    return SUCCEEDED;
}

RProcess* R_KILL::Clone()
{
    return new R_KILL(slot_);
}
