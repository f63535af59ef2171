// The AI's process engine: typed, reference-counted value cells (RRSVar) shared through
// variable lists (RRSVarList), with a recycling pool; processes (RProcess), small state
// machines stepped once per AI tick; and the reactor (RReactor) that steps an agent's
// top-level processes and deletes those that end. Global state: the cell pool, the live
// process list and the diagnostic counters read at AI shut-down.
#pragma once

#include <cstdint>

class RIA;
class RPlan;
class RPlanner;
class RReactor;
class RProcess;
class RGuardTable;
struct RSituation;
struct RSituationInstance;

// Thrown when an allocation of the AI core fails. Nothing inside the AI catches it.
class MemoryExhausted {};

// One value cell. The creator sets type and value right after New; release frees the
// payload by type: 4 an RVector made with new, 5 an RMatrix made with new, 6 an array of
// doubles made with new[]; 0, 1 and 3 own nothing.
struct RRSVar {
    static constexpr int32_t kInt = 0;
    static constexpr int32_t kDouble = 1;
    static constexpr int32_t kObject = 3;
    static constexpr int32_t kVector = 4;
    static constexpr int32_t kMatrix = 5;
    static constexpr int32_t kArray = 6;

    union Value {
        int32_t i;
        uint32_t w;
        double d;
        void* p;
    };

    int32_t type = 0;
    Value value{};
    int32_t refCount = 0;
    int32_t serial = 0;

    static void InitPool();
    // A recycled record when one waits in the pool, else a new one with the next serial.
    static RRSVar* New();
    // Only lists call this, when the last reference goes.
    static void Release(RRSVar* cell);
    static void ShutdownPool();
    static void PrintPool();
    static void PrintSerial(const RRSVar* cell);
    void SetArray(const double* values, int count);
    // Frees an owned payload (types 4 to 6); the cell then holds int 0. The reference count stays.
    void DropPayload();

    // Diagnostic counters.
    static int32_t RecordCount();  // in use or pooled
    static int32_t InUseCount();
    static int32_t PooledCount();
    static int32_t NextSerial();
};

class RRSVarList {
public:
    class IndexOutOfRange {};

    // One reference on each non-null cell, in argument order.
    template <class... Cells>
    requires(sizeof...(Cells) >= 1 && sizeof...(Cells) <= 26) explicit RRSVarList(Cells... cells)
    {
        RRSVar* const slots[] = {static_cast<RRSVar*>(cells)...};
        Init(slots, static_cast<int32_t>(sizeof...(Cells)));
    }
    ~RRSVarList();
    RRSVarList(const RRSVarList&) = delete;
    RRSVarList& operator=(const RRSVarList&) = delete;

    RRSVarList* Clone() const;
    void SetInt(int32_t i, int32_t value);
    void SetObject(int32_t i, void* object);
    void SetWord(int32_t i, uint32_t value);
    void SetDouble(int32_t i, double value);
    void AddRefs();
    int32_t RefCountSum() const;

    int32_t Count() const { return count_; }
    // Slot i, or null when i is outside the list.
    RRSVar* Slot(int32_t i) const { return i >= 0 && i < count_ ? slots_[i] : nullptr; }

    static int32_t ListCount();
    static int32_t ReferenceTotal();

private:
    // Short lists keep their slots in the list itself: a process reads its lists every step, and
    // one record is one cache line to fetch instead of two.
    static constexpr int32_t kInlineSlots = 6;

    RRSVarList() = default;
    // Room for count slots: the inline ones or a new array.
    void Allocate(int32_t count);
    void Init(RRSVar* const* cells, int32_t count);
    RRSVar* Writable(int32_t i) const;

    int32_t count_ = 0;
    RRSVar** slots_ = nullptr;
    RRSVar* inline_[kInlineSlots] = {};
};

using RProcessCallback = int16_t (*)(RRSVarList* inputs, RRSVarList* outputs, RProcess* process);

class RProcess {
public:
    static constexpr int16_t SUCCEEDED = 1;
    static constexpr int16_t FAILED = 2;
    static constexpr int16_t RUNNING = 3;
    static constexpr int16_t NOT_STARTED = 4;
    static bool HasEnded(int16_t state) { return state == SUCCEEDED || state == FAILED; }
    static bool IsLive(int16_t state) { return state == RUNNING || state == NOT_STARTED; }

    RProcess();
    explicit RProcess(const char* name);
    // Takes ownership of both lists.
    RProcess(const char* name, RProcessCallback callback, RRSVarList* inputs, RRSVarList* outputs, RReactor* reactor);
    RProcess(RProcessCallback callback, RRSVarList* inputs, RRSVarList* outputs, RReactor* reactor);
    virtual ~RProcess();
    RProcess(const RProcess&) = delete;
    RProcess& operator=(const RProcess&) = delete;

    virtual int16_t Step();
    virtual int16_t Execute();
    virtual void SetReactor(RReactor* reactor);
    // The base copy is a plain RProcess (same callback, cloned lists, same reactor).
    virtual RProcess* Clone();
    virtual int16_t Reset();
    virtual void Print(int indent);
    virtual int32_t VarRefCount();
    virtual void SendPlannerMessage(int32_t type, int32_t first, RPlan* second);

    RIA* GetIA() const;
    const char* Name() const { return name_; }
    int16_t State() const { return state_; }
    RRSVarList* Inputs() const { return inputs_; }
    RRSVarList* Outputs() const { return outputs_; }
    RReactor* Reactor() const { return reactor_; }
    int32_t CreationCount() const { return creationCount_; }
    void SetCreationCount(int32_t count) { creationCount_ = count; }

    static void PrintAll();
    static void JoinProcessList(RProcess* process);
    static int32_t LiveCount();

    // Asks the cache for the parts of a process its step reads: the base fields and, where an
    // operator keeps them, its children and their states. Processes live scattered over the heap
    // and are read once a tick, so each one stepped is otherwise a wait on memory; a step that
    // starts this for the process it steps next lets the two overlap.
    static void Prefetch(const RProcess* process)
    {
        const char* p = reinterpret_cast<const char*>(process);
        __builtin_prefetch(p);
        __builtin_prefetch(p + 64);
        __builtin_prefetch(p + 112);
    }

protected:
    void SetState(int16_t state) { state_ = state; }
    // Writes the indent and the name the way every Print does.
    void PrintName(int indent) const;

private:
    friend class RReactor;

    char* name_ = nullptr;
    int16_t state_ = NOT_STARTED;
    RProcessCallback callback_ = nullptr;
    RRSVarList* inputs_ = nullptr;
    RRSVarList* outputs_ = nullptr;
    RReactor* reactor_ = nullptr;
    RProcess* next_ = nullptr;  // the reactor's top-level chain
    int32_t creationCount_ = 0;
    RProcess* globalNext_ = nullptr;
    RProcess* globalPrev_ = nullptr;
    bool joined_ = false;
};

class RReactor {
public:
    RReactor(RIA* agent, RPlanner* planner);
    virtual ~RReactor();
    RReactor(const RReactor&) = delete;
    RReactor& operator=(const RReactor&) = delete;

    virtual void SendPlannerMessage(int32_t type, int32_t first, RPlan* second);

    void Step();
    RProcess* Append(RProcess* process);
    void Remove(RProcess*& process);
    void Clear();
    void PrintTopLevel() const;

    RIA* Agent() const { return agent_; }
    RPlanner* Planner() const { return planner_; }
    void SetPlanner(RPlanner* planner) { planner_ = planner; }
    bool IsBusy() const { return (flags_ & kBusy) != 0; }
    RProcess* First() const { return first_; }
    int TopLevelCount() const;

    // Situations and guards (rreactive_situations.cpp).
    RSituation* FindSituation(const char* name) const;
    // Null only when no memory is left.
    RSituation* FindOrCreateSituation(const char* name);
    // Takes the bindings (binding 0 names the situation); the new instance is RUNNING.
    RSituationInstance* AssertInstance(RRSVarList* bindings);
    // 1 when the instance was there and is gone (with its situation when that is now empty and
    // not inhibited); 0 otherwise.
    int RetractInstance(const char* name, int32_t id);
    int RemoveInstance(RSituationInstance* instance);
    // 0 for a situation not in the list.
    int DeleteSituation(RSituation* situation);
    // Runs the process under a new guard; returns the guard's slot, the handle that kills it.
    int32_t Launch(RProcess* process);
    RSituation* FirstSituation() const { return situations_; }
    RGuardTable* Guards() const { return guards_; }

private:
    static constexpr uint32_t kBusy = 1;

    void DeleteAllSituations();

    RSituation* situations_ = nullptr;
    RGuardTable* guards_ = nullptr;  // owned

    RProcess* first_ = nullptr;
    RIA* agent_ = nullptr;
    RPlanner* planner_ = nullptr;
    uint32_t flags_ = 0;
};
