/*
 * Runs an agent's processes step by step and manages the counted value cells they read and write.
 * A reactor steps its chain of processes in order and deletes those that have ended; a process
 * owns its input and output lists, and each list holds references to cells. When the last
 * reference goes, the cell returns to a pool for reuse. Messages pass from a process through its
 * reactor to the planner. The pool, the counters and the list of living processes are plain
 * globals shared by every reactor and used without a lock.
 */
#include "game/ai/core/rreactive.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "game/ai/core/ria.h"
#include "game/ai/core/rreactive_situations.h"
#include "game/ai/motion/rvector.h"
#include "zwk/debug.h"

namespace {

// A cell released while this many are waiting is deleted instead.
constexpr int kPoolCapacity = 256;

// Released cells wait here for reuse, last in first out.
struct CellPool {
    // Both flags must be set for cells to be taken from the pool or put back; otherwise New and
    // Release go straight to the heap.
    bool exists = true;
    bool recycling = true;
    int count = 0;
    RRSVar* stack[kPoolCapacity] = {};
};

CellPool gPool;
// Cells that exist, in use or waiting: gRecords equals gInUse plus the pool's count after every
// New, Release and ShutdownPool.
int32_t gRecords = 0;
int32_t gInUse = 0;
int32_t gLists = 0;
// References held through lists, counting a cell once for each slot that holds it.
int32_t gReferences = 0;
// A serial is given when a cell is allocated and stays with it through reuse, so it names the
// record and not the value in it.
int32_t gNextSerial = 0;

RProcess* gProcessHead = nullptr;
int32_t gProcessCount = 0;

// The cell's type decides how the payload is deleted, so type and pointer must always be changed
// together. Other types own nothing; an object pointer stored in a cell is not deleted here. The
// pointer is nulled so that a second call does no harm.
void FreePayload(RRSVar* cell)
{
    switch (cell->type) {
    case RRSVar::kVector:
        delete static_cast<RVector*>(cell->value.p);
        cell->value.p = nullptr;
        break;
    case RRSVar::kMatrix:
        delete static_cast<RMatrix*>(cell->value.p);
        cell->value.p = nullptr;
        break;
    case RRSVar::kArray:
        delete[] static_cast<double*>(cell->value.p);
        cell->value.p = nullptr;
        break;
    default:
        break;
    }
}

// Gives null for a null name and also when memory runs out. A process then just goes without a
// name, and the printing routines show "(null)".
char* CopyName(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    const size_t length = std::strlen(name) + 1;
    char* copy = new (std::nothrow) char[length];
    if (copy != nullptr) {
        std::memcpy(copy, name, length);
    }
    return copy;
}

}  // namespace

// --- cells ---

void RRSVar::InitPool()
{
    // Also reopens a pool closed by ShutdownPool, which left the stack empty, so the count needs
    // no reset.
    gPool.exists = true;
    gPool.recycling = true;
}

// Hands out a waiting cell if there is one. It comes with the type int and its old serial, and a
// plain number it held before is still in it, so the value has to be set before it is read.
RRSVar* RRSVar::New()
{
    RRSVar* cell = nullptr;
    if (gPool.exists && gPool.recycling && gPool.count > 0) {
        cell = gPool.stack[--gPool.count];
    } else {
        cell = new (std::nothrow) RRSVar;
        if (cell == nullptr) {
            throw MemoryExhausted();
        }
        cell->serial = gNextSerial++;
        ++gRecords;
    }
    ++gInUse;
    return cell;
}

// Doesn't look at the reference count: the caller must know that nobody holds the cell any more,
// as the list destructor does when the count reaches zero.
void RRSVar::Release(RRSVar* cell)
{
    if (cell == nullptr) {
        return;
    }
    FreePayload(cell);
    --gInUse;
    if (gPool.exists && gPool.recycling && gPool.count < kPoolCapacity) {
        cell->type = kInt;
        gPool.stack[gPool.count++] = cell;
        return;
    }
    delete cell;
    --gRecords;
}

// Stores a copy, so the caller keeps its own array. A negative count is treated as 0, and even
// then one element is allocated. The count itself isn't stored in the cell, so readers must know
// it from elsewhere.
void RRSVar::SetArray(const double* values, int count)
{
    if (count < 0) {
        count = 0;
    }
    double* copy = new (std::nothrow) double[count > 0 ? count : 1];
    if (copy == nullptr) {
        throw MemoryExhausted();
    }
    if (count > 0) {
        std::memcpy(copy, values, sizeof(double) * static_cast<size_t>(count));
    }
    // The old payload goes only after the copy is made. The values may therefore lie in this
    // cell's own array, and running out of memory leaves the cell as it was.
    if (type == kVector || type == kMatrix || type == kArray) {
        FreePayload(this);
    }
    // The reference count stays: resetting it would corrupt a cell already held by lists.
    type = kArray;
    value.p = copy;
}

// Frees what the cell owns and makes it an int cell holding zero, while the lists holding it keep
// their references.
void RRSVar::DropPayload()
{
    FreePayload(this);
    type = kInt;
    value.d = 0.0;
}

void RRSVar::ShutdownPool()
{
    // Recycling goes off first, so nothing can join the stack while it is emptied. Cells still in
    // use are not touched; Release deletes them directly later on. The waiting cells gave up their
    // payloads when they were released.
    gPool.recycling = false;
    while (gPool.count > 0) {
        RRSVar* cell = gPool.stack[--gPool.count];
        delete cell;
        --gRecords;
    }
    gPool.exists = false;
}

void RRSVar::PrintPool()
{
    if (!gPool.exists) {
        return;
    }
    std::printf("Recycled stuff:\n");
    for (int i = 0; i < gPool.count; ++i) {
        std::printf("%d\n", gPool.stack[i]->serial);
    }
    std::printf("---------------\n");
}

void RRSVar::PrintSerial(const RRSVar* cell)
{
    std::printf("%d\n", cell->serial);
}

int32_t RRSVar::RecordCount()
{
    return gRecords;
}

int32_t RRSVar::InUseCount()
{
    return gInUse;
}

int32_t RRSVar::PooledCount()
{
    return gPool.count;
}

int32_t RRSVar::NextSerial()
{
    return gNextSerial;
}

// --- lists ---

void RRSVarList::Allocate(int32_t count)
{
    // Short lists use the array inside the object and need no allocation. The destructor compares
    // slots_ with inline_ to tell whether there is heap memory to free.
    if (count <= kInlineSlots) {
        slots_ = inline_;
        return;
    }
    slots_ = new (std::nothrow) RRSVar*[count];
    if (slots_ == nullptr) {
        throw MemoryExhausted();
    }
}

// Takes one reference for each slot, so a cell given twice is counted twice. A null cell is
// reported but keeps its slot, and the others keep their indices. The allocation comes first, so a
// failure changes no counts.
void RRSVarList::Init(RRSVar* const* cells, int32_t count)
{
    Allocate(count);
    count_ = count;
    for (int32_t i = 0; i < count; ++i) {
        slots_[i] = cells[i];
        if (cells[i] == nullptr) {
            debug_print("Bad RRSVar in RRSVarList!\n");
            continue;
        }
        ++cells[i]->refCount;
        ++gReferences;
    }
    ++gLists;
}

RRSVarList::~RRSVarList()
{
    for (int32_t i = 0; i < count_; ++i) {
        RRSVar* cell = slots_[i];
        if (cell == nullptr) {
            debug_print("Zero pointer to RRSVar in RRSVarList!\n");
            continue;
        }
        --gReferences;
        // The last reference frees the cell. A cell held in two slots of this list with a count of
        // 2 drops to 1 at the first slot and is released at the second.
        if (--cell->refCount == 0) {
            RRSVar::Release(cell);
            slots_[i] = nullptr;
        }
    }
    if (slots_ != inline_) {
        delete[] slots_;
    }
    --gLists;
}

// The copy has its own slots but shares the cells, so a value written through one list is seen
// through the other.
RRSVarList* RRSVarList::Clone() const
{
    RRSVarList* copy = new (std::nothrow) RRSVarList;
    if (copy == nullptr) {
        throw MemoryExhausted();
    }
    // Counted before the slots are allocated, because deleting the copy after a failure runs the
    // destructor, which counts it off again. The copy's count_ is set only after that, so the
    // destructor then finds no slots to release.
    ++gLists;
    if (count_ == 0) {
        return copy;
    }
    try {
        copy->Allocate(count_);
    } catch (const MemoryExhausted&) {
        delete copy;
        throw;
    }
    copy->count_ = count_;
    for (int32_t i = 0; i < count_; ++i) {
        copy->slots_[i] = slots_[i];
        if (slots_[i] != nullptr) {
            ++slots_[i]->refCount;
            ++gReferences;
        }
    }
    return copy;
}

// A bad index throws, while an empty slot only gives a debug line and null, which makes the
// setters below do nothing.
RRSVar* RRSVarList::Writable(int32_t i) const
{
    if (i < 0 || i >= count_) {
        throw IndexOutOfRange();
    }
    if (slots_[i] == nullptr) {
        debug_print("Bad RRSVar in RRSVarList!\n");
    }
    return slots_[i];
}

// The setters change the value but not the type, so the cell must already be of a fitting type;
// overwriting the pointer of a vector, matrix or array cell would lose its payload. The write
// reaches every list that shares the cell.
void RRSVarList::SetInt(int32_t i, int32_t value)
{
    if (RRSVar* cell = Writable(i)) {
        cell->value.i = value;
    }
}

void RRSVarList::SetObject(int32_t i, void* object)
{
    if (RRSVar* cell = Writable(i)) {
        cell->value.p = object;
    }
}

void RRSVarList::SetWord(int32_t i, uint32_t value)
{
    if (RRSVar* cell = Writable(i)) {
        cell->value.w = value;
    }
}

void RRSVarList::SetDouble(int32_t i, double value)
{
    if (RRSVar* cell = Writable(i)) {
        cell->value.d = value;
    }
}

// The destructor drops one reference per slot, so cells given an extra one here outlive the list
// until that reference is dropped elsewhere.
void RRSVarList::AddRefs()
{
    for (int32_t i = 0; i < count_; ++i) {
        if (slots_[i] == nullptr) {
            debug_print("Bad RRSVar in RRSVarList!\n");
            continue;
        }
        ++slots_[i]->refCount;
        ++gReferences;
    }
}

// Adds up the cells' whole counts, including references from other lists: one cell shared by three
// lists adds 3.
int32_t RRSVarList::RefCountSum() const
{
    int32_t sum = 0;
    for (int32_t i = 0; i < count_; ++i) {
        if (slots_[i] != nullptr) {
            sum += slots_[i]->refCount;
        }
    }
    return sum;
}

int32_t RRSVarList::ListCount()
{
    return gLists;
}

int32_t RRSVarList::ReferenceTotal()
{
    return gReferences;
}

// --- processes ---

RProcess::RProcess()
{
    JoinProcessList(this);
}

RProcess::RProcess(const char* name) : name_(CopyName(name))
{
    JoinProcessList(this);
}

// The process takes over both lists and deletes them in its destructor, so a list must not be
// handed to two processes. The reactor is only pointed to.
RProcess::RProcess(const char* name, RProcessCallback callback, RRSVarList* inputs, RRSVarList* outputs,
                   RReactor* reactor)
    : name_(CopyName(name)), callback_(callback), inputs_(inputs), outputs_(outputs), reactor_(reactor)
{
    JoinProcessList(this);
}

RProcess::RProcess(RProcessCallback callback, RRSVarList* inputs, RRSVarList* outputs, RReactor* reactor)
    : callback_(callback), inputs_(inputs), outputs_(outputs), reactor_(reactor)
{
    JoinProcessList(this);
}

RProcess::~RProcess()
{
    delete[] name_;
    name_ = nullptr;
    if (joined_) {
        --gProcessCount;
        // Without a predecessor the process is the head, so the head moves on. Only the global
        // list is mended here; a process still in a reactor's chain must be unlinked there first.
        if (globalPrev_ != nullptr) {
            globalPrev_->globalNext_ = globalNext_;
        } else {
            gProcessHead = globalNext_;
        }
        if (globalNext_ != nullptr) {
            globalNext_->globalPrev_ = globalPrev_;
        }
        joined_ = false;
    }
    // Dropping the lists may release cells that no other list holds.
    delete outputs_;
    delete inputs_;
}

void RProcess::JoinProcessList(RProcess* process)
{
    // Joining twice would link a process at the head to itself, and walks of the list would never
    // end.
    if (process == nullptr || process->joined_) {
        return;
    }
    process->globalPrev_ = nullptr;
    process->globalNext_ = gProcessHead;
    if (gProcessHead != nullptr) {
        gProcessHead->globalPrev_ = process;
    }
    gProcessHead = process;
    process->joined_ = true;
    ++gProcessCount;
}

int32_t RProcess::LiveCount()
{
    return gProcessCount;
}

void RProcess::PrintAll()
{
    debug_print("Names of all processes:\n");
    for (RProcess* p = gProcessHead; p != nullptr; p = p->globalNext_) {
        debug_print("%x %s", static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)),
                    p->name_ != nullptr ? p->name_ : "(null)");
    }
    debug_print("\n");
}

// A callback takes precedence over Execute. The state is returned as well as stored, and the
// reactor decides by it whether the process has ended.
int16_t RProcess::Step()
{
    if (callback_ != nullptr) {
        state_ = callback_(inputs_, outputs_, this);
    } else {
        state_ = Execute();
    }
    return state_;
}

// A process with neither a callback nor an override stays in its reactor until it is removed.
int16_t RProcess::Execute()
{
    return RUNNING;
}

void RProcess::SetReactor(RReactor* reactor)
{
    reactor_ = reactor;
}

// The clone gets lists of its own that share the original's cells, and the same callback and
// reactor. It has no name and is not put into the reactor's chain.
RProcess* RProcess::Clone()
{
    RRSVarList* inputs = inputs_ != nullptr ? inputs_->Clone() : nullptr;
    RRSVarList* outputs = nullptr;
    try {
        outputs = outputs_ != nullptr ? outputs_->Clone() : nullptr;
    } catch (const MemoryExhausted&) {
        // The cloned inputs already hold references to their cells; deleting them gives those back
        // before the error goes on.
        delete inputs;
        throw;
    }
    return new RProcess(callback_, inputs, outputs, reactor_);
}

// Only the state goes back; the values in the cells stay as the last step left them.
int16_t RProcess::Reset()
{
    state_ = NOT_STARTED;
    return state_;
}

void RProcess::PrintName(int indent) const
{
    // The width pads an empty string, so an indent of 4 prints four blanks before the name. A
    // negative width would still pad by its size, hence the limit at 0.
    debug_print("%*s%s\n", indent > 0 ? indent : 0, "", name_ != nullptr ? name_ : "(null)");
}

void RProcess::Print(int indent)
{
    PrintName(indent);
}

int32_t RProcess::VarRefCount()
{
    int32_t sum = 0;
    if (inputs_ != nullptr) {
        sum += inputs_->RefCountSum();
    }
    if (outputs_ != nullptr) {
        sum += outputs_->RefCountSum();
    }
    return sum;
}

void RProcess::SendPlannerMessage(int32_t type, int32_t first, RPlan* second)
{
    if (reactor_ == nullptr) {
        debug_print("No reactor for process in routine RProcess::SendPlannerMessage!\n");
        return;
    }
    reactor_->SendPlannerMessage(type, first, second);
}

// Gives null without a reactor, so a process that may run outside one has to check the answer.
RIA* RProcess::GetIA() const
{
    if (reactor_ == nullptr) {
        debug_print("No reactor for process in routine RProcess::GetIA!\n");
        return nullptr;
    }
    return reactor_->Agent();
}

// --- reactor ---

RReactor::RReactor(RIA* agent, RPlanner* planner) : agent_(agent), planner_(planner)
{
    guards_ = new (std::nothrow) RGuardTable();
    if (guards_ == nullptr) {
        throw MemoryExhausted();
    }
}

RReactor::~RReactor()
{
    // Processes first: an assertion removes its instance, a guard frees its slot.
    Clear();
    DeleteAllSituations();
    delete guards_;
}

void RReactor::SendPlannerMessage(int32_t type, int32_t first, RPlan* second)
{
    if (planner_ == nullptr) {
        debug_print("No planner in routine RReactor::SendPlannerMessage!\n");
        return;
    }
    planner_->PostMessage(type, first, second);
}

// One pass steps each process once, including those appended during the pass. A step must not
// remove its own process or the one before it, as both are still used when it returns.
void RReactor::Step()
{
    flags_ |= kBusy;
    RProcess* previous = nullptr;
    RProcess* current = first_;
    while (current != nullptr) {
        if (current->next_ != nullptr) {
            RProcess::Prefetch(current->next_);
        }
        const int16_t state = current->Step();
        // Read the link after the step: the step may have appended behind this process.
        RProcess* following = current->next_;
        // In a chain A, B, C where B ends, A is linked to C, B is deleted and previous stays at A,
        // ready for C to end as well.
        if (RProcess::HasEnded(state)) {
            if (previous == nullptr) {
                first_ = following;
            } else {
                previous->next_ = following;
            }
            current->next_ = nullptr;
            delete current;
        } else {
            previous = current;
        }
        current = following;
    }
    // Posted after every pass that leaves the chain empty, so also when it was empty from the
    // start.
    if (first_ == nullptr && planner_ != nullptr) {
        planner_->PostMessage(5, 0, nullptr);
    }
    flags_ &= ~kBusy;
}

// Accepts a single process or a whole chain and takes it over, setting the reactor in each one.
// The result is the head of the reactor's chain, not the process added. A process already in the
// chain must not be appended again, as that would close it into a ring.
RProcess* RReactor::Append(RProcess* process)
{
    if (process == nullptr) {
        return first_;
    }
    for (RProcess* p = process; p != nullptr; p = p->next_) {
        p->SetReactor(this);
    }
    if (first_ == nullptr) {
        first_ = process;
    } else {
        RProcess* last = first_;
        while (last->next_ != nullptr) {
            last = last->next_;
        }
        last->next_ = process;
    }
    return first_;
}

// Searches only this reactor's own chain. The caller's pointer is nulled when the process was
// found and deleted, and left unchanged otherwise.
void RReactor::Remove(RProcess*& process)
{
    if (process == nullptr) {
        return;
    }
    RProcess* previous = nullptr;
    for (RProcess* p = first_; p != nullptr; previous = p, p = p->next_) {
        if (p != process) {
            continue;
        }
        if (previous == nullptr) {
            first_ = p->next_;
        } else {
            previous->next_ = p->next_;
        }
        p->next_ = nullptr;
        delete p;
        process = nullptr;
        return;
    }
}

void RReactor::Clear()
{
    while (first_ != nullptr) {
        RProcess* p = first_;
        // The chain moves on before the process is deleted, so a destructor that looks at the
        // reactor finds no dying process in it.
        first_ = p->next_;
        p->next_ = nullptr;
        delete p;
    }
}

void RReactor::PrintTopLevel() const
{
    debug_print("Names of top level processes in reactor %x:\n",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
    for (RProcess* p = first_; p != nullptr; p = p->next_) {
        debug_print("  %x %s\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)),
                    p->name_ != nullptr ? p->name_ : "(null)");
    }
}

// Counted afresh by walking the chain, since no total is kept.
int RReactor::TopLevelCount() const
{
    int n = 0;
    for (RProcess* p = first_; p != nullptr; p = p->next_) {
        ++n;
    }
    return n;
}
