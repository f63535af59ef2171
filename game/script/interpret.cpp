#include "game/script/interpret.h"

#include "game/script/export.h"
#include "game/script/interpret_library.h"
#include "game/script/interpret_ui.h"
#include "game/script/opcodes.h"
#include "game/base/clock.h"
#include "game/base/nevs.h"
#include "game/base/tracked.h"
#include "zwk/bytes.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

ScriptOpHandler g_opcodes[kScriptOpcodeSlots];
ScriptProgram* g_current = nullptr;
bool g_running = true;
bool g_wait_poll = false;

int stdout_output(const char* text)
{
    std::printf("%s", text);
    return 1;
}

ScriptOutputHook g_output = stdout_output;
std::vector<ScriptCleanupHook> g_cleanup_hooks;

// Every loaded program, by handle, so that values read from a stack are checked before use.
std::vector<ScriptProgram*> g_programs;
uint32_t g_next_handle = 1;
std::vector<ScriptWaitRoutine> g_wait_routines;

ScriptProgram* g_list_head = nullptr;

// By default the script clock is the game's frame clock.
ScriptTimeSource g_time_source = timeGetMs;
uint32_t g_ticks_per_second = 1000;
int g_pause_count = 0;
uint32_t g_pause_start = 0;

const char* identity_path(const char* name)
{
    return name;
}

ScriptPathHook g_path_hook = identity_path;

uint16_t get_native16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void put_native16(uint8_t* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}

uint32_t get_native32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void put_native32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

uint8_t* proc_entry(const ScriptProgram* program, uint32_t index)
{
    return program->procedures + 4 + kScriptProcEntrySize * index;
}

constexpr uint16_t kHeapEndMark = 0xFFFF;
constexpr uint32_t kHeapMaxEntry = 0xFFFE;  // 0xFFFF is the end mark

}  // namespace

// ---------------------------------------------------------------------------------------------
// Stacks

void pushShortStack(ScriptProgram* program, uint32_t value)
{
    if (program->data_top + 2 >= kScriptStackSize) {
        interpretError("pushShortStack: Stack overflow.");
        return;
    }
    bytes_put_be16(program->data_stack + program->data_top, static_cast<uint16_t>(value));
    program->data_top += 2;
}

void pushLongStack(ScriptProgram* program, uint32_t value)
{
    if (program->data_top + 4 >= kScriptStackSize) {
        interpretError("pushShortStack: Stack overflow.");
        return;
    }
    bytes_put_be32(program->data_stack + program->data_top, value);
    program->data_top += 4;
}

void scriptPushFloat(ScriptProgram* program, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    pushLongStack(program, bits);
    pushShortStack(program, 0xA001);
}

uint16_t popShortStack(ScriptProgram* program)
{
    if (program->data_top < 2) {
        interpretError("\nStack underflow short.");
        return 0;
    }
    program->data_top -= 2;
    return bytes_be16(program->data_stack + program->data_top);
}

uint32_t popLongStack(ScriptProgram* program)
{
    if (program->data_top < 4) {
        interpretError("\nStack underflow long.");
        return 0;
    }
    program->data_top -= 4;
    return bytes_be32(program->data_stack + program->data_top);
}

void pushShortReturnStack(ScriptProgram* program, uint32_t value)
{
    if (program->return_top + 2 >= kScriptStackSize) {
        interpretError("pushShortStack: Stack overflow.");
        return;
    }
    bytes_put_be16(program->return_stack + program->return_top, static_cast<uint16_t>(value));
    program->return_top += 2;
}

void pushLongReturnStack(ScriptProgram* program, uint32_t value)
{
    if (program->return_top + 4 >= kScriptStackSize) {
        interpretError("pushShortStack: Stack overflow.");
        return;
    }
    bytes_put_be32(program->return_stack + program->return_top, value);
    program->return_top += 4;
}

uint16_t popShortReturnStack(ScriptProgram* program)
{
    if (program->return_top < 2) {
        interpretError("\nStack underflow short.");
        return 0;
    }
    program->return_top -= 2;
    return bytes_be16(program->return_stack + program->return_top);
}

uint32_t popLongReturnStack(ScriptProgram* program)
{
    if (program->return_top < 4) {
        interpretError("\nStack underflow long.");
        return 0;
    }
    program->return_top -= 4;
    return bytes_be32(program->return_stack + program->return_top);
}

void interpretPushValue(ScriptProgram* program, uint32_t value, uint16_t tag)
{
    pushLongStack(program, value);
    pushShortStack(program, tag);
}

void interpretPopValue(ScriptProgram* program, uint16_t* tag, uint32_t* value)
{
    *tag = popShortStack(program);
    *value = popLongStack(program);
}

void interpretPushInt(ScriptProgram* program, int32_t value)
{
    interpretPushValue(program, static_cast<uint32_t>(value), kTagInt);
}

void interpretPushFloat(ScriptProgram* program, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    interpretPushValue(program, bits, kTagFloat);
}

// ---------------------------------------------------------------------------------------------
// Strings and names

const char* interpretGetString(ScriptProgram* program, uint16_t tag, uint32_t offset)
{
    if (program == nullptr) {
        return nullptr;
    }
    if (tag & kTagDynamicBit) {
        const uint8_t* heap = program->dynamic_strings;
        if (heap == nullptr) {
            return nullptr;
        }
        const uint32_t used = get_native32(heap);
        if (offset < 2 || offset >= used) {
            return nullptr;
        }
        const char* text = reinterpret_cast<const char*>(heap + 4 + offset);
        if (std::memchr(text, 0, used - offset) == nullptr) {
            return nullptr;
        }
        return text;
    }
    if (tag & 0x1000) {
        // The loader made sure the block ends with a NUL.
        if (offset >= program->string_size) {
            return nullptr;
        }
        return reinterpret_cast<const char*>(program->static_strings + 4 + offset);
    }
    return nullptr;
}

uint32_t interpretAddString(ScriptProgram* program, const char* text)
{
    if (program == nullptr) {
        return 0;
    }
    const size_t length = std::strlen(text);
    if (length + 1 > kHeapMaxEntry) {
        interpretError("interpretAddString: string of %zu bytes is too long for the heap", length);
        return 0;
    }
    uint8_t* heap = program->dynamic_strings;
    if (heap != nullptr) {
        const uint32_t used = get_native32(heap);
        uint32_t pos = 4;
        while (pos + 2 <= 4 + used) {
            const uint16_t entry = get_native16(heap + pos);
            if (entry == kHeapEndMark) {
                break;
            }
            if (std::strcmp(reinterpret_cast<const char*>(heap + pos + 2), text) == 0) {
                return pos + 2 - 4;
            }
            pos += entry + 2u;
        }
    } else {
        program->heap_capacity = 256;
        heap = static_cast<uint8_t*>(std::calloc(1, program->heap_capacity));
        put_native32(heap, 0);
        put_native16(heap + 4, kHeapEndMark);
        program->dynamic_strings = heap;
    }
    uint32_t entry = static_cast<uint32_t>(length) + 1;
    entry += entry & 1;
    const uint32_t used = get_native32(heap);
    const uint32_t needed = 4 + used + 2 + entry + 2;
    if (needed > program->heap_capacity) {
        uint32_t capacity = program->heap_capacity * 2;
        while (capacity < needed) {
            capacity *= 2;
        }
        heap = static_cast<uint8_t*>(std::realloc(heap, capacity));
        program->dynamic_strings = heap;
        program->heap_capacity = capacity;
    }
    if (get_native16(heap + 4 + used) != kHeapEndMark) {
        interpretError("Internal consistancy error, string table mangled");
        return 0;
    }
    uint8_t* slot = heap + 4 + used;
    put_native16(slot, static_cast<uint16_t>(entry));
    std::memcpy(slot + 2, text, length + 1);
    slot[2 + entry - 1] = 0;
    put_native16(slot + 2 + entry, kHeapEndMark);
    put_native32(heap, used + entry + 2);
    return used + 2;
}

const char* interpretGetName(ScriptProgram* program, uint32_t offset)
{
    if (program == nullptr || offset < 4 || offset >= 4 + program->identifier_size) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(program->identifiers + offset);
}

uint32_t interpretProcFlags(const ScriptProgram* program, uint32_t index)
{
    return bytes_be32(proc_entry(program, index) + 4);
}

void interpretSetProcFlags(ScriptProgram* program, uint32_t index, uint32_t flags)
{
    bytes_put_be32(proc_entry(program, index) + 4, flags);
}

uint32_t interpretProcDueTime(const ScriptProgram* program, uint32_t index)
{
    return bytes_be32(proc_entry(program, index) + 8);
}

void interpretSetProcDueTime(ScriptProgram* program, uint32_t index, uint32_t due)
{
    bytes_put_be32(proc_entry(program, index) + 8, due);
}

uint32_t interpretProcCondition(const ScriptProgram* program, uint32_t index)
{
    return bytes_be32(proc_entry(program, index) + 12);
}

void interpretSetProcCondition(ScriptProgram* program, uint32_t index, uint32_t address)
{
    bytes_put_be32(proc_entry(program, index) + 12, address);
}

uint32_t interpretProcBody(const ScriptProgram* program, uint32_t index)
{
    return bytes_be32(proc_entry(program, index) + 16);
}

uint32_t interpretProcArgCount(const ScriptProgram* program, uint32_t index)
{
    return bytes_be32(proc_entry(program, index) + 20);
}

const char* interpretProcName(ScriptProgram* program, uint32_t index)
{
    return interpretGetName(program, bytes_be32(proc_entry(program, index)));
}

bool interpretSameNameIgnoringCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        int x = static_cast<unsigned char>(*a);
        int y = static_cast<unsigned char>(*b);
        x = (x >= 'A' && x <= 'Z') ? x + 32 : x;
        y = (y >= 'A' && y <= 'Z') ? y + 32 : y;
        if (x != y) {
            return false;
        }
        if (x == 0) {
            return true;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Loading and freeing

ScriptProgram* interpretLoadProgramFromBuffer(const char* name, const uint8_t* data, uint32_t size)
{
    if (data == nullptr || size < kScriptHeaderSize + 8) {
        debug_print("interpretLoadProgram: %s is too short for a script header\n", name);
        return nullptr;
    }
    const uint32_t count = bytes_be32(data + 42);
    if (count > (size - kScriptHeaderSize - 8) / kScriptProcEntrySize) {
        debug_print("interpretLoadProgram: %s: procedure count %u does not fit the file\n", name, count);
        return nullptr;
    }
    const uint32_t id_start = kScriptHeaderSize + kScriptProcEntrySize * count;
    const uint32_t id_size = bytes_be32(data + id_start);
    if (id_size > size - id_start - 8) {
        debug_print("interpretLoadProgram: %s: identifier block of %u bytes does not fit the file\n", name, id_size);
        return nullptr;
    }
    const uint32_t str_start = id_start + 4 + id_size;
    const uint32_t str_size = bytes_be32(data + str_start);
    if (str_size > size - str_start - 4) {
        debug_print("interpretLoadProgram: %s: string block of %u bytes does not fit the file\n", name, str_size);
        return nullptr;
    }
    if ((id_size > 0 && data[id_start + 4 + id_size - 1] != 0) ||
        (str_size > 0 && data[str_start + 4 + str_size - 1] != 0)) {
        debug_print("interpretLoadProgram: %s: a text block does not end with a NUL\n", name);
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + kScriptHeaderSize + kScriptProcEntrySize * i;
        const uint32_t name_offset = bytes_be32(entry);
        const uint32_t flags = bytes_be32(entry + 4);
        const uint32_t condition = bytes_be32(entry + 12);
        const uint32_t body = bytes_be32(entry + 16);
        if (name_offset < 4 || name_offset >= 4 + id_size) {
            debug_print("interpretLoadProgram: %s: procedure %u has a bad name offset %u\n", name, i, name_offset);
            return nullptr;
        }
        if (body >= size || ((flags & kProcConditional) && condition >= size)) {
            debug_print("interpretLoadProgram: %s: procedure %u has an address outside the file\n", name, i);
            return nullptr;
        }
    }

    auto* program = static_cast<ScriptProgram*>(std::calloc(1, sizeof(ScriptProgram)));
    program->name = static_cast<char*>(std::malloc(std::strlen(name) + 1));
    std::strcpy(program->name, name);
    program->image = static_cast<uint8_t*>(std::malloc(size));
    std::memcpy(program->image, data, size);
    program->frame_base = -1;
    program->global_base = -1;
    program->start_time = 0xFFFFFFFFu;
    program->data_stack = static_cast<uint8_t*>(std::calloc(1, kScriptStackSize));
    program->return_stack = static_cast<uint8_t*>(std::calloc(1, kScriptStackSize));
    program->procedures = program->image + 42;
    program->identifiers = program->image + id_start;
    program->static_strings = program->image + str_start;
    program->image_size = size;
    program->proc_count = count;
    program->identifier_size = id_size;
    program->string_size = str_size;
    program->code_start = str_start + 4 + str_size;
    program->handle = g_next_handle++;
    if (g_next_handle == 0) {
        g_next_handle = 1;
    }
    g_programs.push_back(program);
    return program;
}

ScriptProgram* interpretLoadProgram(const char* path)
{
    DbFile* file = trackedDbOpen(path, "rb", "Intrpret", __LINE__);
    if (file == nullptr) {
        interpretError("Couldn't open %s for read\n", path);
        return nullptr;
    }
    const int32_t size = db_file_size(file);
    uint8_t* data = size > 0 ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size))) : nullptr;
    const bool read =
        data != nullptr && db_fread(data, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    trackedDbClose(file);
    ScriptProgram* program = nullptr;
    if (read) {
        program = interpretLoadProgramFromBuffer(path, data, static_cast<uint32_t>(size));
    } else {
        debug_print("interpretLoadProgram: could not read %s\n", path);
    }
    std::free(data);
    return program;
}

static void unlink_program(ScriptProgram* program)
{
    if (!program->listed) {
        return;
    }
    if (program->list_prev != nullptr) {
        program->list_prev->list_next = program->list_next;
    } else {
        g_list_head = program->list_next;
    }
    if (program->list_next != nullptr) {
        program->list_next->list_prev = program->list_prev;
    }
    program->list_next = nullptr;
    program->list_prev = nullptr;
    program->listed = false;
}

void interpretFreeProgram(ScriptProgram* program)
{
    if (program == nullptr) {
        return;
    }
    ScriptProgram* parent = program->parent;
    if (parent != nullptr) {
        parent->flags &= static_cast<uint16_t>(~(kProgWaitCallee | kProgWaitSpawn));
        if (parent->child == program) {
            parent->child = nullptr;
        }
    }
    for (ScriptProgram* d = program->child; d != nullptr;) {
        ScriptProgram* next = d->child;
        if (!d->cleaned_up) {
            interpretRunCleanupHooks(d);
            d->cleaned_up = 1;
        }
        if (d->parent != nullptr && d->parent->child == d) {
            d->parent->child = nullptr;
        }
        d->parent = nullptr;
        d = next;
    }
    if (!program->cleaned_up) {
        interpretRunCleanupHooks(program);
        program->cleaned_up = 1;
    }
    // A detached or replaced child keeps a parent link without being the parent's child: drop
    // every link that would otherwise point at freed memory.
    for (ScriptProgram* other : g_programs) {
        if (other->parent == program) {
            other->parent = nullptr;
        }
        if (other->child == program) {
            other->child = nullptr;
        }
    }
    unlink_program(program);
    for (size_t i = 0; i < g_programs.size(); ++i) {
        if (g_programs[i] == program) {
            g_programs.erase(g_programs.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (g_current == program) {
        g_current = nullptr;
    }
    std::free(program->decoded);
    std::free(program->dynamic_strings);
    std::free(program->image);
    std::free(program->name);
    std::free(program->data_stack);
    std::free(program->return_stack);
    std::free(program);
}

// ---------------------------------------------------------------------------------------------
// Cleanup hooks

void interpretAddCleanupHook(ScriptCleanupHook hook)
{
    for (auto& slot : g_cleanup_hooks) {
        if (slot == nullptr) {
            slot = hook;
            return;
        }
    }
    g_cleanup_hooks.push_back(hook);
}

void interpretRemoveCleanupHook(ScriptCleanupHook hook)
{
    for (auto& slot : g_cleanup_hooks) {
        if (slot == hook) {
            slot = nullptr;
            return;
        }
    }
}

void interpretRunCleanupHooks(ScriptProgram* program)
{
    // The key table, the sound queue and the interface library's handler slots forget the
    // program through hooks their modules register here.
    for (size_t i = 0; i < g_cleanup_hooks.size(); ++i) {
        if (g_cleanup_hooks[i] != nullptr) {
            g_cleanup_hooks[i](program);
        }
    }
}

void interpretClearCleanupHooks()
{
    g_cleanup_hooks.clear();
}

// ---------------------------------------------------------------------------------------------
// Handles

uint32_t interpretProgramHandle(const ScriptProgram* program)
{
    return program != nullptr ? program->handle : 0;
}

ScriptProgram* interpretProgramFromHandle(uint32_t handle)
{
    if (handle == 0) {
        return nullptr;
    }
    for (ScriptProgram* program : g_programs) {
        if (program->handle == handle) {
            return program;
        }
    }
    return nullptr;
}

uint32_t interpretWaitRoutineHandle(ScriptWaitRoutine routine)
{
    if (routine == nullptr) {
        return 0;
    }
    for (size_t i = 0; i < g_wait_routines.size(); ++i) {
        if (g_wait_routines[i] == routine) {
            return static_cast<uint32_t>(i + 1);
        }
    }
    g_wait_routines.push_back(routine);
    return static_cast<uint32_t>(g_wait_routines.size());
}

bool interpretWaitRoutineFromHandle(uint32_t handle, ScriptWaitRoutine* routine)
{
    if (handle == 0) {
        *routine = nullptr;
        return true;
    }
    if (handle > g_wait_routines.size()) {
        return false;
    }
    *routine = g_wait_routines[handle - 1];
    return true;
}

// ---------------------------------------------------------------------------------------------
// Run loop

namespace {

// Each procedure's code is decoded once, on first execution, into one record per code address:
// the hot core opcodes run inline and common pairs (a push feeding fetch, store, add or jmp; a
// comparison feeding jump_if_zero) run as one step that still counts as two opcodes. The image
// stays the reference: every address is a byte offset of the file, records are indexed by it,
// and anything unusual (a guard failing, a replaced handler, the writable procedure table) takes
// the general path through the opcode table, one opcode at a time. What the decoder can prove
// (slot numbers in range, jump targets inside the code) it proves once, so that each step only
// checks what can change while running: the stack height and the values' tags.
enum DecodedKind : uint8_t {
    kDecodeNone = 0,
    kDecodeGeneric,
    kDecodePush,
    kDecodeFetchSlot,
    kDecodeStoreSlot,
    kDecodeFetchGlobal,
    kDecodeStoreGlobal,
    kDecodeAddConst,
    kDecodeJmpConst,
    kDecodeCmpJz,
    kDecodeCmp,
    kDecodeAdd,
    kDecodeJz,
    kDecodeJmp,
    kDecodeNoop,
    kDecodeIncSlot,     // fetch slot, add constant, store slot: "i = i + c"
    kDecodeIncSlotJmp,  // "i = i + c" and a jump back to the loop's test
    // Calls, returns and frames.
    kDecodeCall,
    kDecodeReturn,
    kDecodeDataToReturn,
    kDecodeReturnToData,
    kDecodePop,
    kDecodePushBase,
    kDecodePopBase,
    kDecodePopToBase,
    // Push address, fetch two slots, compare, jump_if_zero: "while (i < n)", one kind for each
    // comparison in code order.
    kDecodeCmpSlotsJz,
    kDecodeCmpSlotsJzLast = kDecodeCmpSlotsJz + 5,
    // A procedure call's sequence: the return address onto the return stack, the call of a
    // constant procedure, and the epilogue (keep the result, drop the frame, restore the
    // caller's base, return) as one record each.
    kDecodePushReturn,
    kDecodeCallConst,
    kDecodeLeave,
    // The whole call sequence a compiled procedure call makes: the argument count, the return
    // address onto the return stack, and the call of a constant procedure.
    kDecodeCallProc,
    // Fetch two slots and add them: "a + b".
    kDecodeAddSlots,
};

// The most opcodes a record covers: a budget this large or larger pays for any record.
constexpr uint32_t kDecodeMaxCount = 8;

struct Decoded {
    void* handler;  // the run loop's code for the record: its decoding step until decoded
    uint8_t kind;
    uint8_t count;   // opcodes covered
    uint16_t word;   // code word of the first opcode (a push's tag)
    uint32_t a;      // constant of a push; byte offset of a slot in its frame
    uint32_t b;      // further operands of the combined records; a comparison's outcomes that hold
    uint32_t c;      // (1 less, 2 equal, 4 greater) and its place in code order (==, !=, <=, >=, <, >)
    uint32_t next;   // address after the covered opcodes (a combined jump's target)
    uint32_t reach;  // the least stack height that holds every slot the record reads or writes
};

uint32_t g_table_generation = 1;
ScriptOpHandler g_core[kScriptCoreOpCount];

bool is_core(unsigned index)
{
    return index < static_cast<unsigned>(kScriptCoreOpCount) && g_core[index] != nullptr &&
           g_opcodes[index] == g_core[index];
}

constexpr unsigned kOpNoop = 0x00;
constexpr unsigned kOpPush = 0x01;
constexpr unsigned kOpJmp = 0x04;
constexpr unsigned kOpCall = 0x05;
constexpr unsigned kOpDataToReturn = 0x0C;
constexpr unsigned kOpReturnToData = 0x0D;
constexpr unsigned kOpPop = 0x1A;
constexpr unsigned kOpReturn = 0x1C;
constexpr unsigned kOpPopBase = 0x29;
constexpr unsigned kOpPopToBase = 0x2A;
constexpr unsigned kOpPushBase = 0x2B;
constexpr unsigned kOpFetchGlobal = 0x12;
constexpr unsigned kOpStoreGlobal = 0x13;
constexpr unsigned kOpJz = 0x2F;
constexpr unsigned kOpStore = 0x31;
constexpr unsigned kOpFetch = 0x32;
constexpr unsigned kOpEqual = 0x33;
constexpr unsigned kOpGreaterThan = 0x38;
constexpr unsigned kOpAdd = 0x39;

// The comparison operators in code order (==, !=, <=, >=, <, >) as the outcomes that make them hold.
constexpr uint8_t kCmpOutcomes[6] = {2, 5, 3, 6, 1, 4};

// Whether the bytes [from, to) can never change: everything but the procedure table and the
// blocks, whose entries the scheduler and the arming opcodes rewrite.
bool immutable(const ScriptProgram* p, uint32_t from, uint32_t to)
{
    return to <= p->image_size && (to <= 42 || from >= p->code_start);
}

// Whether a constant jump target names an address the run loop can decode, so that the step
// jumping there need not check it.
bool decodable(const ScriptProgram* p, uint32_t address)
{
    return p->image_size >= 2 && address < p->image_size - 1;
}

// A slot number whose frame offset the fast path may take on trust: any larger one lies above
// every stack height and fails at run time all the same, on the general path.
bool slot_in_range(uint32_t slot)
{
    return slot < kScriptStackSize;
}

Decoded decode_one(const ScriptProgram* p, uint32_t pc)
{
    Decoded d{};
    d.kind = kDecodeGeneric;
    d.count = 1;
    const uint16_t word = bytes_be16(p->image + pc);
    d.word = word;
    d.next = pc + 2;
    const unsigned index = word & 0x03FFu;
    if (!(word & 0x8000) || !is_core(index)) {
        return d;
    }
    if (index == kOpPush) {
        if (!immutable(p, pc, pc + 6)) {
            return d;
        }
        d.kind = kDecodePush;
        d.a = bytes_be32(p->image + pc + 2);
        d.next = pc + 6;
        if (immutable(p, pc + 6, pc + 8)) {
            const uint16_t w2 = bytes_be16(p->image + pc + 6);
            const unsigned i2 = w2 & 0x03FFu;
            if ((w2 & 0x8000) && is_core(i2)) {
                uint8_t fused = kDecodeNone;
                const bool slot = slot_in_range(d.a);
                if (i2 == kOpFetch && word == kTagInt && slot) {
                    fused = kDecodeFetchSlot;
                } else if (i2 == kOpStore && slot) {
                    fused = kDecodeStoreSlot;
                } else if (i2 == kOpFetchGlobal && slot) {
                    fused = kDecodeFetchGlobal;
                } else if (i2 == kOpStoreGlobal && slot) {
                    fused = kDecodeStoreGlobal;
                } else if (i2 == kOpAdd && word == kTagInt) {
                    fused = kDecodeAddConst;
                } else if (i2 == kOpJmp && (word & kTagKindMask) == kTagInt && decodable(p, d.a)) {
                    fused = kDecodeJmpConst;
                } else if (i2 == kOpDataToReturn) {
                    fused = kDecodePushReturn;
                } else if (i2 == kOpCall && (word & kTagKindMask) == kTagInt) {
                    fused = kDecodeCallConst;
                }
                if (fused != kDecodeNone) {
                    d.kind = fused;
                    d.count = 2;
                    d.next = pc + 8;
                    if (fused == kDecodeFetchSlot || fused == kDecodeStoreSlot || fused == kDecodeFetchGlobal ||
                        fused == kDecodeStoreGlobal) {
                        d.a *= 6;
                    }
                }
            }
        }
        return d;
    }
    if (!immutable(p, pc, pc + 2)) {
        return d;
    }
    if (index >= kOpEqual && index <= kOpGreaterThan) {
        d.kind = kDecodeCmp;
        d.b = kCmpOutcomes[index - kOpEqual];
        d.c = index - kOpEqual;
        if (immutable(p, pc + 2, pc + 4)) {
            const uint16_t w2 = bytes_be16(p->image + pc + 2);
            if ((w2 & 0x8000) && (w2 & 0x03FFu) == kOpJz && is_core(kOpJz)) {
                d.kind = kDecodeCmpJz;
                d.count = 2;
                d.next = pc + 4;
            }
        }
    } else if (index == kOpAdd) {
        d.kind = kDecodeAdd;
    } else if (index == kOpJz) {
        d.kind = kDecodeJz;
    } else if (index == kOpJmp) {
        d.kind = kDecodeJmp;
    } else if (index == kOpNoop) {
        d.kind = kDecodeNoop;
    } else if (index == kOpCall) {
        d.kind = kDecodeCall;
    } else if (index == kOpReturn) {
        d.kind = kDecodeReturn;
    } else if (index == kOpDataToReturn) {
        d.kind = kDecodeDataToReturn;
    } else if (index == kOpReturnToData) {
        d.kind = kDecodeReturnToData;
    } else if (index == kOpPop) {
        d.kind = kDecodePop;
    } else if (index == kOpPushBase) {
        d.kind = kDecodePushBase;
    } else if (index == kOpPopBase) {
        d.kind = kDecodePopBase;
    } else if (index == kOpPopToBase) {
        d.kind = kDecodePopToBase;
    }
    return d;
}

// A record, combined with the records that follow when they form one of the common statements.
Decoded decode_statement(const ScriptProgram* p, uint32_t pc)
{
    Decoded d = decode_one(p, pc);
    auto next_of = [p](const Decoded& r) { return r.next + 2 <= p->image_size ? decode_one(p, r.next) : Decoded{}; };
    if (d.kind == kDecodeFetchSlot) {
        const Decoded second = next_of(d);
        if (second.kind == kDecodeAddConst) {
            const Decoded store = next_of(second);
            if (store.kind == kDecodeStoreSlot) {
                d.kind = kDecodeIncSlot;
                d.count = 6;
                d.b = second.a;
                d.c = store.a;
                d.next = store.next;
                d.reach = std::max(d.a, d.c) + 6;
                const Decoded jump = next_of(d);
                if (jump.kind == kDecodeJmpConst) {
                    d.kind = kDecodeIncSlotJmp;
                    d.count = 8;
                    d.next = jump.a;
                }
            }
        } else if (second.kind == kDecodeFetchSlot) {
            const Decoded add = next_of(second);
            if (add.kind == kDecodeAdd) {
                d.kind = kDecodeAddSlots;
                d.count = 5;
                d.b = second.a;
                d.next = add.next;
                d.reach = std::max(d.a, d.b) + 6;
            }
        }
    } else if (d.kind == kDecodePush) {
        const Decoded first = next_of(d);
        if (first.kind == kDecodeFetchSlot && decodable(p, d.a)) {
            const Decoded second = next_of(first);
            if (second.kind == kDecodeFetchSlot) {
                const Decoded test = next_of(second);
                if (test.kind == kDecodeCmpJz) {
                    d.kind = static_cast<uint8_t>(kDecodeCmpSlotsJz + test.c);
                    d.count = 7;
                    d.b = first.a;
                    d.c = second.a;
                    d.next = test.next;
                    d.reach = std::max(d.b, d.c) + 6;
                }
            }
        } else if (first.kind == kDecodePushReturn) {
            const Decoded call = next_of(first);
            if (call.kind == kDecodeCallConst) {
                // The count's push keeps its constant and tag in a and word, the return address
                // its constant in b and its tag in reach, the procedure its index in c.
                d.kind = kDecodeCallProc;
                d.count = 5;
                d.b = first.a;
                d.reach = first.word;
                d.c = call.a;
                d.next = call.next;
            }
        }
    } else if (d.kind == kDecodeDataToReturn) {
        // data_to_return, pop_to_base, return_to_data, pop_base, return.
        static constexpr uint8_t kLeave[] = {kDecodePopToBase, kDecodeReturnToData, kDecodePopBase, kDecodeReturn};
        Decoded r = d;
        for (const uint8_t kind : kLeave) {
            r = next_of(r);
            if (r.kind != kind) {
                return d;
            }
        }
        d.kind = kDecodeLeave;
        d.count = 5;
        d.next = r.next;
    }
    return d;
}

// A record as the run loop takes it: the addresses it goes on to (the next one and a constant
// jump target) as byte offsets of their records in the table.
Decoded decode(const ScriptProgram* p, uint32_t pc)
{
    Decoded d = decode_statement(p, pc);
    d.next *= static_cast<uint32_t>(sizeof(Decoded));
    if (d.kind == kDecodeJmpConst || (d.kind >= kDecodeCmpSlotsJz && d.kind <= kDecodeCmpSlotsJzLast)) {
        d.a *= static_cast<uint32_t>(sizeof(Decoded));
    }
    return d;
}

inline uint32_t stack_value(const uint8_t* at)
{
    return bytes_be32(at);
}

inline uint16_t stack_tag(const uint8_t* at)
{
    return bytes_be16(at + 4);
}

inline void put_stack_value(uint8_t* at, uint32_t value, uint16_t tag)
{
    bytes_put_be32(at, value);
    bytes_put_be16(at + 4, tag);
}

// Whether a comparison holds of a and b, without a branch on which comparison it is.
inline bool compare_ints(uint8_t outcomes, int32_t a, int32_t b)
{
    const unsigned outcome = static_cast<unsigned>(a >= b) + static_cast<unsigned>(a > b);
    return ((outcomes >> outcome) & 1u) != 0;
}

// a + b as the add operator takes it on the fast path: false where the sum leaves the range the
// operator keeps (-2^31 + 1 to 2^31 - 1; it leaves the rest to the general path).
inline bool add_ints(uint32_t a, uint32_t b, uint32_t* sum)
{
    int32_t s = 0;
    if (__builtin_add_overflow(static_cast<int32_t>(a), static_cast<int32_t>(b), &s)) {
        return false;
    }
    *sum = static_cast<uint32_t>(s);
    return s != INT32_MIN;
}

// The general path: one opcode through the opcode table.
inline void step_generic(ScriptProgram* program)
{
    const uint32_t pc = program->pc;
    if (pc >= program->image_size || program->image_size - pc < 2) {
        interpretError("Program counter %u outside the program.", pc);
        return;
    }
    const uint16_t word = bytes_be16(program->image + pc);
    program->pc = pc + 2;
    program->opcode = word;
    if (!(word & 0x8000)) {
        interpretError("Bad opcode %x %c %d.", word, word, word);
        return;
    }
    const unsigned index = word & 0x03FFu;
    if (index >= static_cast<unsigned>(kScriptOpcodeSlots) || g_opcodes[index] == nullptr) {
        interpretError("Undefined opcode %x.", word);
        return;
    }
    g_opcodes[index](program);
}

// Records' offsets in the table are 32-bit: larger images, and any whose table cannot be had,
// run on the general path alone (null table).
constexpr uint32_t kDecodeImageLimit = 1u << 26;

// One record per code address, and one more for the address just past the image, where a
// record's next address may fall; all zero until the run loop sets every one to be decoded.
Decoded* decoded_table(ScriptProgram* program)
{
    const size_t records = static_cast<size_t>(program->image_size) + 1;
    if (program->image_size >= kDecodeImageLimit) {
        return nullptr;
    }
    if (program->decoded == nullptr || program->decoded_generation != g_table_generation) {
        if (program->decoded == nullptr) {
            program->decoded = std::calloc(records, sizeof(Decoded));
        } else {
            std::memset(program->decoded, 0, records * sizeof(Decoded));
        }
        program->decoded_generation = g_table_generation;
    }
    return static_cast<Decoded*>(program->decoded);
}

// GCC merges the identical tails of the records' code, jumps to the next record included, into
// one shared jump, which the processor then predicts far worse than a jump per record.
#if defined(__GNUC__) && !defined(__clang__)
#define VH_SCRIPT_OWN_JUMPS __attribute__((optimize("no-crossjumping")))
#else
#define VH_SCRIPT_OWN_JUMPS
#endif

// Runs decoded records from the program's pc while they stay on the fast path and the passes
// last; returns the passes used (0 when the first opcode needs the general path). Nothing here
// calls out or raises an error: every guard that fails hands the opcode to the general path,
// which raises any error with the pc where it belongs. Flags and the globals base cannot change
// on this path; the frame base changes only through the program.
VH_SCRIPT_OWN_JUMPS uint32_t run_fast(ScriptProgram* p, Decoded* table, uint32_t avail)
{
    static void* const kLabels[] = {
        &&none,
        &&generic,
        &&push,
        &&fetch_slot,
        &&store_slot,
        &&fetch_global,
        &&store_global,
        &&add_const,
        &&jmp_const,
        &&cmp_jz,
        &&cmp,
        &&add,
        &&jz,
        &&jmp,
        &&noop,
        &&inc_slot,
        &&inc_slot,
        &&call,
        &&ret,
        &&data_to_return,
        &&return_to_data,
        &&pop,
        &&push_base,
        &&pop_base,
        &&pop_to_base,
        &&cmp_slots_eq,
        &&cmp_slots_ne,
        &&cmp_slots_le,
        &&cmp_slots_ge,
        &&cmp_slots_lt,
        &&cmp_slots_gt,
        &&push_return,
        &&call_const,
        &&leave,
        &&call_proc,
        &&add_slots,
    };
    static_assert(sizeof kLabels / sizeof kLabels[0] == kDecodeAddSlots + 1);
    if (table[0].handler == nullptr) {
        for (uint32_t i = 0; i <= p->image_size; ++i) {
            table[i].handler = &&none;
        }
    }
    uint8_t* const stack = p->data_stack;
    const uint32_t limit = p->image_size >= 2 ? p->image_size - 1 : 0;
    // Bases past every stack height where a program has none, so that each slot's bound check
    // fails for it too.
    constexpr uint32_t kNoBase = 0x80000000u;
    auto base_of = [](int32_t base) { return base >= 0 ? static_cast<uint32_t>(base) : kNoBase; };
    uint32_t frame = base_of(p->frame_base);
    uint32_t globals = base_of(p->global_base);
    // The frame's address, as a number until a guard has proved a slot inside the stack.
    uintptr_t frame_at = reinterpret_cast<uintptr_t>(stack) + frame;
    auto slot = [&frame_at](uint32_t offset) { return reinterpret_cast<uint8_t*>(frame_at + offset); };
    uint8_t* const returns = p->return_stack;
    uint32_t pc = p->pc;
    uint32_t top = p->data_top;
    uint32_t rtop = p->return_top;
    uint32_t left = avail;
    // The record at the pc; the pc is its place in the table.
    Decoded* d = nullptr;

    // Records at every decoded record's next address and constant target exist; an address
    // taken from the stack is checked first.
#define VH_SCRIPT_DISPATCH()                                                                                           \
    do {                                                                                                               \
        if (__builtin_expect(left < kDecodeMaxCount, 0) && left < d->count) {                                          \
            goto out;                                                                                                  \
        }                                                                                                              \
        goto * d->handler;                                                                                             \
    } while (0)
#define VH_SCRIPT_DONE(record_offset)                                                                                  \
    do {                                                                                                               \
        left -= d->count;                                                                                              \
        d = reinterpret_cast<Decoded*>(reinterpret_cast<char*>(table) + (record_offset));                              \
        VH_SCRIPT_DISPATCH();                                                                                          \
    } while (0)
#define VH_SCRIPT_JUMP(address)                                                                                        \
    do {                                                                                                               \
        left -= d->count;                                                                                              \
        pc = (address);                                                                                                \
        if (pc >= limit) {                                                                                             \
            goto out_at_pc;                                                                                            \
        }                                                                                                              \
        d = &table[pc];                                                                                                \
        VH_SCRIPT_DISPATCH();                                                                                          \
    } while (0)

    if (pc >= limit) {
        goto out_at_pc;
    }
    d = &table[pc];
    VH_SCRIPT_DISPATCH();
none:
    pc = static_cast<uint32_t>(d - table);
    if (pc >= limit) {
        goto out_at_pc;
    }
    *d = decode(p, pc);
    d->handler = kLabels[d->kind];
    if (left < d->count) {
        goto out;
    }
    goto * d->handler;
generic : {
    // Any other opcode through the opcode table as the general path calls it, with the state
    // handed over first (a run error leaves from inside the handler) and taken back after. A
    // handler that changes the flags, cleans the program up or registers opcodes ends the run
    // here, so that the general loop sees it before the next pass.
    const uint16_t word = d->word;
    const unsigned index = word & 0x03FFu;
    if (!(word & 0x8000) || index >= static_cast<unsigned>(kScriptOpcodeSlots) || g_opcodes[index] == nullptr) {
        goto out;
    }
    const uint16_t flags = p->flags;
    const uint32_t generation = g_table_generation;
    p->pc = static_cast<uint32_t>(d - table) + 2;
    p->opcode = word;
    p->data_top = top;
    p->return_top = rtop;
    left -= 1;
    g_opcodes[index](p);
    if (p->flags != flags || p->cleaned_up || g_table_generation != generation || p->pc >= limit) {
        return avail - left;
    }
    pc = p->pc;
    top = p->data_top;
    rtop = p->return_top;
    frame = base_of(p->frame_base);
    frame_at = reinterpret_cast<uintptr_t>(stack) + frame;
    globals = base_of(p->global_base);
    d = &table[pc];
    VH_SCRIPT_DISPATCH();
}
push:
    if (top + 6 >= kScriptStackSize) {
        goto out;
    }
    put_stack_value(stack + top, d->a, d->word);
    top += 6;
    VH_SCRIPT_DONE(d->next);
    // A slot of the frame or of the globals onto the stack, and the top value into one.
#define VH_SCRIPT_FETCH(label, base)                                                                                   \
    label : {                                                                                                          \
        const uint32_t at = (base) + d->a;                                                                             \
        if (at + 6 > top || top + 6 >= kScriptStackSize) {                                                             \
            goto out;                                                                                                  \
        }                                                                                                              \
        std::memcpy(stack + top, stack + at, 6);                                                                       \
        top += 6;                                                                                                      \
        VH_SCRIPT_DONE(d->next);                                                                                       \
    }
#define VH_SCRIPT_STORE(label, base)                                                                                   \
    label : {                                                                                                          \
        const uint32_t at = (base) + d->a;                                                                             \
        if (at + 12 > top || top + 6 >= kScriptStackSize) {                                                            \
            goto out;                                                                                                  \
        }                                                                                                              \
        std::memcpy(stack + at, stack + top - 6, 6);                                                                   \
        top -= 6;                                                                                                      \
        VH_SCRIPT_DONE(d->next);                                                                                       \
    }
    VH_SCRIPT_FETCH(fetch_slot, frame)
    VH_SCRIPT_FETCH(fetch_global, globals)
    VH_SCRIPT_STORE(store_slot, frame)
    VH_SCRIPT_STORE(store_global, globals)
#undef VH_SCRIPT_FETCH
#undef VH_SCRIPT_STORE
add_const : {
    uint32_t sum = 0;
    if (top < 6 || top + 6 >= kScriptStackSize || stack_tag(stack + top - 6) != kTagInt ||
        !add_ints(stack_value(stack + top - 6), d->a, &sum)) {
        goto out;
    }
    put_stack_value(stack + top - 6, sum, kTagInt);
    VH_SCRIPT_DONE(d->next);
}
jmp_const:
    if (top + 6 >= kScriptStackSize) {
        goto out;
    }
    VH_SCRIPT_DONE(d->a);
cmp_jz : {
    if (top < 18 || stack_tag(stack + top - 6) != kTagInt || stack_tag(stack + top - 12) != kTagInt) {
        goto out;
    }
    const bool result = compare_ints(static_cast<uint8_t>(d->b), static_cast<int32_t>(stack_value(stack + top - 12)),
                                     static_cast<int32_t>(stack_value(stack + top - 6)));
    const uint32_t address = stack_value(stack + top - 18);
    top -= 18;
    if (result) {
        VH_SCRIPT_DONE(d->next);
    }
    VH_SCRIPT_JUMP(address);
}
cmp : {
    if (top < 12 || stack_tag(stack + top - 6) != kTagInt || stack_tag(stack + top - 12) != kTagInt) {
        goto out;
    }
    const bool result = compare_ints(static_cast<uint8_t>(d->b), static_cast<int32_t>(stack_value(stack + top - 12)),
                                     static_cast<int32_t>(stack_value(stack + top - 6)));
    put_stack_value(stack + top - 12, result ? 1 : 0, kTagInt);
    top -= 6;
    VH_SCRIPT_DONE(d->next);
}
add : {
    uint32_t sum = 0;
    if (top < 12 || stack_tag(stack + top - 6) != kTagInt || stack_tag(stack + top - 12) != kTagInt ||
        !add_ints(stack_value(stack + top - 12), stack_value(stack + top - 6), &sum)) {
        goto out;
    }
    put_stack_value(stack + top - 12, sum, kTagInt);
    top -= 6;
    VH_SCRIPT_DONE(d->next);
}
jz : {
    if (top < 12) {
        goto out;
    }
    const uint32_t condition = stack_value(stack + top - 6);
    const uint32_t address = stack_value(stack + top - 12);
    top -= 12;
    if (condition != 0) {
        VH_SCRIPT_DONE(d->next);
    }
    VH_SCRIPT_JUMP(address);
}
jmp : {
    if (top < 6 || (stack_tag(stack + top - 6) & kTagKindMask) != kTagInt) {
        goto out;
    }
    const uint32_t address = stack_value(stack + top - 6);
    top -= 6;
    VH_SCRIPT_JUMP(address);
}
noop:
    VH_SCRIPT_DONE(d->next);
inc_slot : {
    // The largest height on the way is top + 12 (index, value, constant); a jump after it pushes
    // no more than that.
    uint32_t sum = 0;
    if (frame + d->reach > top || top + 12 >= kScriptStackSize || stack_tag(slot(d->a)) != kTagInt ||
        !add_ints(stack_value(slot(d->a)), d->b, &sum)) {
        goto out;
    }
    put_stack_value(slot(d->c), sum, kTagInt);
    VH_SCRIPT_DONE(d->next);
}
// The largest height on the way is top + 18 (address, first value, second index).
#define VH_SCRIPT_CMP_SLOTS(label, relation)                                                                           \
    label : {                                                                                                          \
        if (frame + d->reach > top || top + 18 >= kScriptStackSize || stack_tag(slot(d->b)) != kTagInt ||              \
            stack_tag(slot(d->c)) != kTagInt) {                                                                        \
            goto out;                                                                                                  \
        }                                                                                                              \
        const int32_t xv = static_cast<int32_t>(stack_value(slot(d->b)));                                              \
        const int32_t yv = static_cast<int32_t>(stack_value(slot(d->c)));                                              \
        VH_SCRIPT_DONE(xv relation yv ? d->next : d->a);                                                               \
    }
    VH_SCRIPT_CMP_SLOTS(cmp_slots_eq, ==)
    VH_SCRIPT_CMP_SLOTS(cmp_slots_ne, !=)
    VH_SCRIPT_CMP_SLOTS(cmp_slots_le, <=)
    VH_SCRIPT_CMP_SLOTS(cmp_slots_ge, >=)
    VH_SCRIPT_CMP_SLOTS(cmp_slots_lt, <)
    VH_SCRIPT_CMP_SLOTS(cmp_slots_gt, >)
#undef VH_SCRIPT_CMP_SLOTS
call : {
    // A procedure of this program that is neither imported nor critical; its table entry can
    // change, so it is read here.
    if (top < 6 || (stack_tag(stack + top - 6) & kTagKindMask) != kTagInt) {
        goto out;
    }
    const uint32_t index = stack_value(stack + top - 6);
    if (index >= p->proc_count || (interpretProcFlags(p, index) & (kProcImported | kProcCritical)) != 0) {
        goto out;
    }
    top -= 6;
    VH_SCRIPT_JUMP(interpretProcBody(p, index));
}
ret : {
    if (rtop < 6) {
        goto out;
    }
    rtop -= 6;
    VH_SCRIPT_JUMP(stack_value(returns + rtop));
}
data_to_return:
    if (top < 6 || rtop + 6 >= kScriptStackSize) {
        goto out;
    }
    std::memcpy(returns + rtop, stack + top - 6, 6);
    top -= 6;
    rtop += 6;
    VH_SCRIPT_DONE(d->next);
return_to_data:
    if (rtop < 6 || top + 6 >= kScriptStackSize) {
        goto out;
    }
    std::memcpy(stack + top, returns + rtop - 6, 6);
    rtop -= 6;
    top += 6;
    VH_SCRIPT_DONE(d->next);
pop:
    if (top < 6) {
        goto out;
    }
    top -= 6;
    VH_SCRIPT_DONE(d->next);
push_base : {
    // The argument count, of any tag, names the values below it that become the frame's first
    // slots; the old base goes to the return stack.
    if (top < 6 || rtop + 6 >= kScriptStackSize) {
        goto out;
    }
    const int64_t count = static_cast<int32_t>(stack_value(stack + top - 6));
    if (count < 0 || count * 6 > top - 6) {
        goto out;
    }
    top -= 6;
    put_stack_value(returns + rtop, static_cast<uint32_t>(p->frame_base), kTagInt);
    rtop += 6;
    p->frame_base = static_cast<int32_t>(top - count * 6);
    frame = base_of(p->frame_base);
    frame_at = reinterpret_cast<uintptr_t>(stack) + frame;
    VH_SCRIPT_DONE(d->next);
}
pop_base:
    if (rtop < 6 || stack_tag(returns + rtop - 6) != kTagInt) {
        goto out;
    }
    rtop -= 6;
    p->frame_base = static_cast<int32_t>(stack_value(returns + rtop));
    frame = base_of(p->frame_base);
    frame_at = reinterpret_cast<uintptr_t>(stack) + frame;
    VH_SCRIPT_DONE(d->next);
pop_to_base : {
    const int64_t base = p->frame_base;
    if (base < 0 || base > top || (top - base) % 6 != 0) {
        goto out;
    }
    top = static_cast<uint32_t>(base);
    VH_SCRIPT_DONE(d->next);
}
push_return:
    // The pushed value is left above the data stack's top as the two opcodes leave it.
    if (top + 6 >= kScriptStackSize || rtop + 6 >= kScriptStackSize) {
        goto out;
    }
    put_stack_value(stack + top, d->a, d->word);
    put_stack_value(returns + rtop, d->a, d->word);
    rtop += 6;
    VH_SCRIPT_DONE(d->next);
call_const : {
    const uint32_t index = d->a;
    if (top + 6 >= kScriptStackSize || index >= p->proc_count ||
        (interpretProcFlags(p, index) & (kProcImported | kProcCritical)) != 0) {
        goto out;
    }
    put_stack_value(stack + top, d->a, d->word);
    VH_SCRIPT_JUMP(interpretProcBody(p, index));
}
leave : {
    // The result goes through the return stack's top to the frame's base; under it lie the
    // caller's base and the return address.
    const int64_t base = p->frame_base;
    if (top < 6 || rtop + 6 >= kScriptStackSize || rtop < 12 || base < 0 || base > top - 6 ||
        (top - 6 - base) % 6 != 0 || stack_tag(returns + rtop - 6) != kTagInt) {
        goto out;
    }
    std::memcpy(returns + rtop, stack + top - 6, 6);
    std::memcpy(stack + base, returns + rtop, 6);
    top = static_cast<uint32_t>(base) + 6;
    p->frame_base = static_cast<int32_t>(stack_value(returns + rtop - 6));
    frame = base_of(p->frame_base);
    frame_at = reinterpret_cast<uintptr_t>(stack) + frame;
    rtop -= 12;
    VH_SCRIPT_JUMP(stack_value(returns + rtop));
}
call_proc : {
    // The largest height on the way is top + 12 (count, return address).
    const uint32_t index = d->c;
    if (top + 12 >= kScriptStackSize || rtop + 6 >= kScriptStackSize || index >= p->proc_count ||
        (interpretProcFlags(p, index) & (kProcImported | kProcCritical)) != 0) {
        goto out;
    }
    put_stack_value(stack + top, d->a, d->word);
    top += 6;
    put_stack_value(returns + rtop, d->b, static_cast<uint16_t>(d->reach));
    rtop += 6;
    VH_SCRIPT_JUMP(interpretProcBody(p, index));
}
add_slots : {
    // The largest height on the way is top + 12 (the two values).
    uint32_t sum = 0;
    if (frame + d->reach > top || top + 12 >= kScriptStackSize || stack_tag(slot(d->a)) != kTagInt ||
        stack_tag(slot(d->b)) != kTagInt || !add_ints(stack_value(slot(d->a)), stack_value(slot(d->b)), &sum)) {
        goto out;
    }
    put_stack_value(stack + top, sum, kTagInt);
    top += 6;
    VH_SCRIPT_DONE(d->next);
}
#undef VH_SCRIPT_DISPATCH
#undef VH_SCRIPT_DONE
#undef VH_SCRIPT_JUMP
out:
    pc = static_cast<uint32_t>(d - table);
out_at_pc:
    p->pc = pc;
    p->data_top = top;
    p->return_top = rtop;
    return avail - left;
}

__attribute__((noinline)) void run_loop(ScriptProgram* program, int32_t budget)
{
    uint32_t left = static_cast<uint32_t>(budget);
    if ((program->flags & kProgCritical) && budget < 3) {
        left = 3;
    }
    Decoded* const table = decoded_table(program);
    for (;;) {
        const bool counting = !(program->flags & kProgCritical);
        if (counting) {
            if (left == 0) {
                break;
            }
            --left;
        }
        if ((program->flags & kProgStopMask) || program->cleaned_up) {
            break;
        }
        if (program->flags & kProgWaitRoutine) {
            g_wait_poll = true;
            const int goes_on = program->wait_routine != nullptr ? program->wait_routine(program) : 0;
            g_wait_poll = false;
            if (goes_on) {
                continue;
            }
            program->flags &= static_cast<uint16_t>(~kProgWaitRoutine);
            program->wait_routine = nullptr;
        }
        // This pass is paid for; the fast path may go on for as many passes as are left.
        const uint32_t used = table != nullptr ? run_fast(program, table, counting ? left + 1 : 0xFFFFFFFFu) : 0;
        if (used > 0) {
            if (counting) {
                left = left + 1 - used;
            }
        } else {
            step_generic(program);
        }
        if (table != nullptr && program->decoded_generation != g_table_generation) {
            decoded_table(program);  // a handler registered an opcode: decode afresh
        }
    }
}

}  // namespace

void interpret(ScriptProgram* program, int32_t budget)
{
    if (!g_running || g_wait_poll || program == nullptr || program->cleaned_up ||
        (program->flags & (kProgWaitCallee | kProgWaitSpawn))) {
        return;
    }
    if (program->start_time == 0xFFFFFFFFu) {
        program->start_time = interpretClockMs();
    }
    ScriptProgram* const previous = g_current;
    g_current = program;
    if (setjmp(program->error_context) != 0) {
        debug_write("longjmp must have occurred!");
        g_wait_poll = false;
        program->flags |= kProgExit | kProgError;
        ++program->run_errors;
        g_current = previous;
        return;
    }
    run_loop(program, budget);
    if (program->flags & kProgExit) {
        if (!program->listed) {
            debug_write("Peculiar. . .  interpret invoked for a non-existent program.\n");
        } else if (program->parent != nullptr && (program->parent->flags & kProgWaitCallee)) {
            program->parent->flags &= static_cast<uint16_t>(~kProgWaitCallee);
            if (program->parent->child == program) {
                program->parent->child = nullptr;
            }
            program->parent = nullptr;
        }
    }
    program->flags &= static_cast<uint16_t>(~kProgRunStop);
    g_current = previous;
}

void interpretError(const char* format, ...)
{
    debug_write("Interpreter error encountered, brace yourself.\n");
    g_output = debug_write;
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    interpretPrintf("Error during execution: %s\n", message);
    ScriptProgram* const program = g_current;
    if (program == nullptr) {
        interpretPrintf("No current script");
        return;
    }
    const char* proc_name = "<couldn't find proc>";
    for (uint32_t i = 1; i < program->proc_count; ++i) {
        if (interpretProcBody(program, i - 1) <= program->pc && interpretProcBody(program, i) > program->pc) {
            proc_name = interpretProcName(program, i - 1);
            break;
        }
    }
    interpretPrintf("Current script: %s, procedure %s", program->name, proc_name);
    longjmp(program->error_context, 1);
}

int interpretPrintf(const char* format, ...)
{
    if (g_output == nullptr) {
        return 0;
    }
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_output(text);
    return static_cast<int>(std::strlen(text));
}

void interpretSetOutputHook(ScriptOutputHook hook)
{
    g_output = hook;
}

ScriptOutputHook interpretGetOutputHook()
{
    return g_output;
}

void interpretAddOpcode(uint16_t opcode, ScriptOpHandler handler)
{
    const unsigned index = opcode & 0x03FFu;
    if (index >= static_cast<unsigned>(kScriptOpcodeSlots)) {
        std::printf("Too many opcodes!\n");
        std::exit(1);
    }
    g_opcodes[index] = handler;
    ++g_table_generation;
}

void interpretInit()
{
    g_running = true;
    // The base services that run script procedures reach the interpreter through these.
    nevsSetInterpreter({interpretCallWithResult, interpretInterruptCall, interpretAddCleanupHook,
                        interpretRemoveCleanupHook});
    timeSetDeadlineCall([](ScriptProgram* program, int procedure) { interpretInterruptCallNow(program, procedure); });
    for (const ScriptOpInfo& op : kScriptCoreOps) {
        ScriptOpHandler handler = interpretCoreHandler(op.code);
        if (handler == nullptr) {
            handler = interpretOperatorHandler(op.code);
        }
        if (handler == nullptr) {
            debug_print("interpretInit: no handler for %s\n", op.name);
            continue;
        }
        g_core[op.code & 0x03FFu] = handler;
        interpretAddOpcode(op.code, handler);
    }
    interpretAddCleanupHook(exportCleanupHook);
    // The interface library, which chains on to the game library.
    interpretInitUI();
}

void interpretShutdown()
{
    interpretFreeAll();
    for (auto& slot : g_opcodes) {
        slot = nullptr;
    }
    for (auto& slot : g_core) {
        slot = nullptr;
    }
    ++g_table_generation;
    g_cleanup_hooks.clear();
    g_wait_routines.clear();
    g_current = nullptr;
    g_running = true;
    g_wait_poll = false;
    g_output = stdout_output;
    g_time_source = timeGetMs;
    g_ticks_per_second = 1000;
    g_pause_count = 0;
    g_pause_start = 0;
    g_path_hook = identity_path;
    interpretSetBudget(10);
}

bool interpretCanRunNow(const ScriptProgram* program)
{
    return g_running && !g_wait_poll && program != nullptr && !program->cleaned_up;
}

ScriptProgram* interpretCurrentProgram()
{
    return g_current;
}

bool interpretRunSwitch()
{
    return g_running;
}

void interpretSetRunSwitch(bool running)
{
    g_running = running;
}

// ---------------------------------------------------------------------------------------------
// Program list, clock and path hook

void interpretAddProgram(ScriptProgram* program)
{
    if (program == nullptr || program->listed) {
        return;
    }
    program->flags |= kProgStarted;
    program->list_prev = nullptr;
    program->list_next = g_list_head;
    if (g_list_head != nullptr) {
        g_list_head->list_prev = program;
    }
    g_list_head = program;
    program->listed = true;
}

ScriptProgram* interpretStartProgram(const char* name)
{
    if (!interpretScriptFileNameAllowed(name)) {
        interpretError("Refused file name '%s': outside the data folder\n", name);
        return nullptr;
    }
    char path[260];
    std::snprintf(path, sizeof path, "%s", interpretResolvePath(name));
    ScriptProgram* program = interpretLoadProgram(path);
    if (program == nullptr) {
        return nullptr;
    }
    interpretAddProgram(program);
    interpret(program, 24);
    return program;
}

bool interpretProgramIsListed(const ScriptProgram* program)
{
    return program != nullptr && program->listed;
}

ScriptProgram* interpretFirstProgram()
{
    return g_list_head;
}

void interpretFreeAll()
{
    while (g_list_head != nullptr) {
        ScriptProgram* program = g_list_head;
        unlink_program(program);
        interpretFreeProgram(program);
    }
}

void interpretSetTimeSource(ScriptTimeSource source, uint32_t ticks_per_second)
{
    g_time_source = source != nullptr ? source : timeGetMs;
    g_ticks_per_second = ticks_per_second != 0 ? ticks_per_second : 1000;
}

uint32_t interpretClockMs()
{
    return static_cast<uint32_t>(static_cast<uint64_t>(g_time_source()) * 1000u / g_ticks_per_second);
}

bool interpretClockPaused()
{
    return g_pause_count > 0;
}

void interpretPauseClock()
{
    if (g_pause_count++ == 0) {
        g_pause_start = g_time_source();
    }
}

void interpretResumeClock()
{
    if (g_pause_count <= 0) {
        return;
    }
    if (--g_pause_count > 0) {
        return;
    }
    // The span wraps when a new game restarted the clock under the pause: the due times then
    // move back with it.
    const uint32_t ticks = g_time_source() - g_pause_start;
    const uint32_t span = static_cast<uint32_t>(static_cast<uint64_t>(ticks) * 1000u / g_ticks_per_second);
    const uint32_t start = static_cast<uint32_t>(static_cast<uint64_t>(g_pause_start) * 1000u / g_ticks_per_second);
    for (ScriptProgram* program = g_list_head; program != nullptr; program = program->list_next) {
        for (uint32_t i = 0; i < program->proc_count; ++i) {
            if (interpretProcFlags(program, i) & kProcTimed) {
                uint32_t due = interpretProcDueTime(program, i);
                // One already due when the pause began is due as it ends.
                if (static_cast<int32_t>(due - start) < 0) {
                    due = start;
                }
                interpretSetProcDueTime(program, i, due + span);
            }
        }
    }
}

void interpretSetPathHook(ScriptPathHook hook)
{
    g_path_hook = hook != nullptr ? hook : identity_path;
}

const char* interpretResolvePath(const char* name)
{
    return g_path_hook(name);
}

bool interpretScriptFileNameAllowed(const char* name)
{
    if (name == nullptr) {
        return false;
    }
    const auto is_slash = [](char c) { return c == '/' || c == '\\'; };
    if (is_slash(name[0])) {
        return false;
    }
    const char first = name[0];
    if (((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) && name[1] == ':') {
        return false;
    }
    // Walk the components; only an exact ".." climbs out.
    const char* component = name;
    for (const char* c = name;; ++c) {
        if (*c == 0 || is_slash(*c)) {
            if (c - component == 2 && component[0] == '.' && component[1] == '.') {
                return false;
            }
            if (*c == 0) {
                return true;
            }
            component = c + 1;
        }
    }
}

namespace {

int g_keys_enabled = 1;

}  // namespace

void interpretSetKeysEnabled(int on)
{
    g_keys_enabled = on;
}

int interpretKeysEnabled()
{
    return g_keys_enabled;
}
