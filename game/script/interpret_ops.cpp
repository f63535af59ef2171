// The core opcodes: constants, jumps, calls and returns, frames, variables, critical sections,
// waits, timed and conditional arming, starting other programs and the export opcodes. Every
// index, address and reference taken from a stack is checked before use; a bad one is a run
// error of the program that supplied it.
#include "game/script/export.h"
#include "game/script/interpret.h"
#include "zwk/bytes.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Runs the basic script instructions: handlers take operands from a program's data stack and
// change its pc, flags, stacks or procedure table. interpretCoreHandler looks an opcode up in
// kCoreHandlers. A call into another program has op_call save the state of both programs on the
// target's two stacks, and the return_external handlers pop it in exactly the reverse order, so
// the two sides must change together. For frames, push_base saves the old base on the return
// stack, pop_to_base drops the frame's values and pop_base brings the old base back. The move
// arrays and g_text are shared by all programs and hold their content only until the next use.
constexpr uint32_t kValueSize = 6;
// The number of whole 6-byte values a full stack can hold, plus one spare entry. op_call refuses a
// count larger than the data stack holds before it fills the move arrays.
constexpr int kMaxStackValues = kScriptStackSize / kValueSize + 1;

// Scratch space of the handlers that move values or texts between programs. Static so that a
// run error, which leaves a handler without unwinding, never skips a destructor.
uint16_t g_move_tags[kMaxStackValues];
// Entry i belongs with g_move_tags[i]. Entry 0 is the value popped first, so it was the top of the
// caller's stack.
uint32_t g_move_values[kMaxStackValues];
std::vector<char> g_text;

// Copies the text with its terminator into g_text, which grows when needed and never shrinks. The
// returned pointer is good only until the next call. The text must not be null or lie in g_text
// itself, since growing could free it and memcpy allows no overlap.
const char* keep_text(const char* text)
{
    const size_t length = std::strlen(text);
    if (g_text.size() < length + 1) {
        g_text.resize(length + 1);
    }
    std::memcpy(g_text.data(), text, length + 1);
    return g_text.data();
}

// Compares only the kind bits, so int tags that carry other bits pass as well. Handlers that test
// tag != kTagInt directly are stricter.
bool is_int(uint16_t tag)
{
    return (tag & kTagKindMask) == kTagInt;
}

bool is_string(uint16_t tag)
{
    return (tag & kTagKindMask) == kTagString;
}

// The value goes below its tag, so pop_return_value has to take the tag first.
void push_return_value(ScriptProgram* p, uint32_t value, uint16_t tag)
{
    pushLongReturnStack(p, value);
    pushShortReturnStack(p, tag);
}

void pop_return_value(ScriptProgram* p, uint16_t* tag, uint32_t* value)
{
    *tag = popShortReturnStack(p);
    *value = popLongReturnStack(p);
}

// Drops the tag unchecked; callers treat the entry as a raw number, such as a pc, a handle or
// saved flags.
uint32_t pop_return_int(ScriptProgram* p)
{
    uint16_t tag;
    uint32_t value;
    pop_return_value(p, &tag, &value);
    return value;
}

// Accepts any type and drops the tag. Handlers that must refuse a string operand call
// interpretPopValue and test the tag themselves.
uint32_t pop_any(ScriptProgram* p)
{
    uint16_t tag;
    uint32_t value;
    interpretPopValue(p, &tag, &value);
    return value;
}

// The 6-byte slot k counted from base, which must lie wholly inside the used data stack.
uint8_t* slot_at(ScriptProgram* p, int32_t base, uint32_t k, const char* what)
{
    // Read as signed, so an index such as 0xFFFFFFFF becomes -1 and is refused below. The 64-bit
    // type keeps the multiplication from overflowing.
    const int64_t index = static_cast<int32_t>(k);
    const int64_t offset = static_cast<int64_t>(base) + index * kValueSize;
    // The whole slot has to fit, not just its first byte. With base 12 and k 2 the offset is 24,
    // so data_top must be at least 30.
    if (base < 0 || index < 0 || offset + kValueSize > p->data_top) {
        interpretError("%s: slot %d outside the stack", what, static_cast<int32_t>(k));
        return nullptr;
    }
    return p->data_stack + offset;
}

// Reads the layout that write_slot produces: four value bytes, then two tag bytes, high byte
// first. The slot itself stays unchanged.
void push_slot(ScriptProgram* p, const uint8_t* slot)
{
    const uint32_t value = bytes_be32(slot);
    const uint16_t tag = bytes_be16(slot + 4);
    interpretPushValue(p, value, tag);
}

// Overwrites a slot in place without moving data_top. The byte order must match push_slot: value
// 258 is stored as 0, 0, 1, 2, followed by the tag.
void write_slot(uint8_t* slot, uint32_t value, uint16_t tag)
{
    slot[0] = static_cast<uint8_t>(value >> 24);
    slot[1] = static_cast<uint8_t>(value >> 16);
    slot[2] = static_cast<uint8_t>(value >> 8);
    slot[3] = static_cast<uint8_t>(value);
    slot[4] = static_cast<uint8_t>(tag >> 8);
    slot[5] = static_cast<uint8_t>(tag);
}

// Callers use the result without testing it, so this depends on interpretError leaving the
// handler. pop_proc_index reports failure to its caller instead.
uint32_t checked_proc(ScriptProgram* p, uint32_t index, const char* message)
{
    if (index >= p->proc_count) {
        interpretError("%s", message);
    }
    return index;
}

// Pops an int naming one of the program's procedures; a run error with the message otherwise.
bool pop_proc_index(ScriptProgram* p, const char* message, uint32_t* index)
{
    uint16_t tag;
    interpretPopValue(p, &tag, index);
    if (!is_int(tag) || *index >= p->proc_count) {
        interpretError("%s", message);
        return false;
    }
    return true;
}

// Like checked_proc, this hands its result straight to callers that do not test it for null.
const char* name_operand(ScriptProgram* p, uint32_t offset, const char* what)
{
    const char* name = interpretGetName(p, offset);
    if (name == nullptr) {
        interpretError("%s: bad name offset %u", what, offset);
    }
    return name;
}

// Turns a string value into its text within program p. The same value means nothing in another
// program, which is why push_into passes the text on and not the offset.
const char* string_text(ScriptProgram* p, uint16_t tag, uint32_t value, const char* what)
{
    const char* text = interpretGetString(p, tag, value);
    if (text == nullptr) {
        interpretError("%s: bad string offset %u", what, value);
    }
    return text;
}

// Hands a value to another program: a string arrives as a dynamic string of that program.
void push_into(ScriptProgram* from, ScriptProgram* to, uint16_t tag, uint32_t value)
{
    if (is_string(tag)) {
        // Goes through g_text, so interpretAddString reads from the scratch buffer and not from
        // the source program's storage.
        const char* text = keep_text(string_text(from, tag, value, "call"));
        interpretPushValue(to, interpretAddString(to, text), kTagDynString);
        return;
    }
    interpretPushValue(to, value, tag);
}

// Gives 1 up to and including wait_until and 0 after it. If op_wait ran at 1000 with 500 ms, the
// result is still 1 at 1500 and turns 0 at 1501.
int wait_test(ScriptProgram* p)
{
    return interpretClockMs() <= p->wait_until ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------

void op_noop(ScriptProgram*) {}

void op_push_immediate(ScriptProgram* p)
{
    // The first test keeps the unsigned subtraction from wrapping when pc is past the end. With an
    // image of 100 bytes and pc at 97, only 3 bytes are left and the constant is refused.
    if (p->pc > p->image_size || p->image_size - p->pc < 4) {
        interpretError("push_immediate: constant outside the program");
        return;
    }
    const uint8_t* c = p->image + p->pc;
    const uint32_t value = bytes_be32(c);
    p->pc += 4;
    // The opcode word itself becomes the tag, so the instruction carries the type of its constant.
    interpretPushValue(p, value, p->opcode);
}

void op_critical_start(ScriptProgram* p)
{
    p->flags |= kProgCritical;
}

void op_critical_done(ScriptProgram* p)
{
    p->flags &= static_cast<uint16_t>(~kProgCritical);
}

void op_jmp(ScriptProgram* p)
{
    uint16_t tag;
    uint32_t value;
    interpretPopValue(p, &tag, &value);
    if (!is_int(tag)) {
        interpretError("Invalid type given to jmp, %x", tag);
    }
    p->pc = value;
}

// The procedure index is on top of the stack. A local procedure only needs a new pc; an imported
// one is looked up by name on each call and run in the program that exports it. No return address
// is saved here, so the script must have put it on the return stack beforehand.
void op_call(ScriptProgram* p)
{
    uint32_t index;
    if (!pop_proc_index(p, "Invalid address given to call", &index)) {
        return;
    }
    const uint32_t flags = interpretProcFlags(p, index);
    if (!(flags & kProcImported)) {
        p->pc = interpretProcBody(p, index);
        if (flags & kProcCritical) {
            p->flags |= kProgCritical;
        }
        return;
    }
    const char* name = interpretProcName(p, index);
    uint32_t body = 0;
    int32_t expected = 0;
    ScriptProgram* target = exportFindProcedure(name, &body, &expected);
    if (target == nullptr) {
        interpretError("External procedure %s not found", name);
        return;
    }
    // Only imported calls take the count from the stack here. For a local call it stays there for
    // the procedure's own code.
    uint16_t count_tag;
    uint32_t count;
    interpretPopValue(p, &count_tag, &count);
    if (!is_int(count_tag) || static_cast<int32_t>(count) != expected) {
        interpretError("Wrong number of arguments to external procedure %s.Expecting %d, got %d.", name, expected,
                       static_cast<int32_t>(count));
        return;
    }
    // Check room first so that a refused call leaves the target untouched.
    const uint64_t args = count;
    // Worked out in 64 bits because a count of 715827883 times 6 would wrap to 2 in 32 bits. The
    // target needs room for 5 return entries and for the arguments plus 4 data entries: two
    // arguments take 36 bytes. A call that would fill a stack exactly is refused too.
    if (args * kValueSize > p->data_top || target->return_top + 5 * kValueSize >= kScriptStackSize ||
        target->data_top + (args + 4) * kValueSize >= kScriptStackSize) {
        interpretError("call: no room for the call of %s", name);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        interpretPopValue(p, &g_move_tags[i], &g_move_values[i]);
    }
    push_return_value(target, target->pc, kTagInt);
    // Saved before kProgWaitCallee is set below, so release_caller gives the flags back without
    // that bit and the caller no longer waits.
    push_return_value(target, p->flags, kTagInt);
    push_return_value(target, interpretWaitRoutineHandle(p->wait_routine), kTagInt);
    push_return_value(target, interpretProgramHandle(p), kTagInt);
    // Lies on top of the other four entries. When the procedure ends with a plain return, this
    // value becomes the target's pc and the saved caller state is next in line for release_caller.
    push_return_value(target, kStubImportValue, kTagInt);
    // Flags, wait routine and window go on in this order because restore_state pops window,
    // routine and flags. They lie below the arguments, which must be gone before the state is
    // restored.
    interpretPushInt(target, target->flags);
    interpretPushInt(target, static_cast<int32_t>(interpretWaitRoutineHandle(target->wait_routine)));
    interpretPushInt(target, target->current_window);
    target->current_window = p->current_window;
    // Runs backwards, since popping reversed the arguments; the target sees them in the order the
    // caller pushed them.
    for (uint32_t i = count; i-- > 0;) {
        push_into(p, target, g_move_tags[i], g_move_values[i]);
    }
    // The argument count ends up on top of the arguments, where the called procedure finds it.
    interpretPushInt(target, expected);
    const bool critical = (flags & kProcCritical) || (p->flags & kProgCritical);
    p->flags |= kProgWaitCallee;
    // The target's old flags and wait routine are already on its data stack, so they can be
    // cleared. The critical bit has to be set after this line or it would be lost.
    target->flags = 0;
    target->wait_routine = nullptr;
    target->pc = body;
    if (critical) {
        target->flags |= kProgCritical;
    }
}

// Arms a procedure to run after a delay; the index is on top with the seconds below it. Timed and
// conditional arming each add their own bit and keep the others.
void op_call_at(ScriptProgram* p)
{
    uint32_t index;
    if (!pop_proc_index(p, "Invalid procedure type given to call", &index)) {
        return;
    }
    uint16_t tag;
    uint32_t seconds;
    interpretPopValue(p, &tag, &seconds);
    if (!is_int(tag)) {
        interpretError("Invalid time given to call");
        return;
    }
    uint32_t due = seconds * 1000u;
    // While the clock is paused, only the bare delay is stored. With 3 seconds and a running clock
    // at 5000 the due time is 8000; when paused it is 3000.
    if (!interpretClockPaused()) {
        due += interpretClockMs();
    }
    interpretSetProcDueTime(p, index, due);
    interpretSetProcFlags(p, index, interpretProcFlags(p, index) | kProcTimed);
}

void op_call_condition(ScriptProgram* p)
{
    uint32_t index;
    if (!pop_proc_index(p, "Invalid procedure type given to conditional call", &index)) {
        return;
    }
    uint16_t tag;
    uint32_t address;
    interpretPopValue(p, &tag, &address);
    // The address of the condition must lie inside the program image. It is stored with the
    // procedure and nothing is evaluated here.
    if (!is_int(tag) || address >= p->image_size) {
        interpretError("Invalid address given to conditional call");
        return;
    }
    interpretSetProcFlags(p, index, interpretProcFlags(p, index) | kProcConditional);
    interpretSetProcCondition(p, index, address);
}

// The name operand of the four program-starting opcodes, copied out of the program's storage.
const char* script_name_operand(ScriptProgram* p, const char* what)
{
    uint16_t tag;
    uint32_t value;
    interpretPopValue(p, &tag, &value);
    const char* text = is_string(tag) ? interpretGetString(p, tag, value) : nullptr;
    if (text == nullptr) {
        interpretError("Invalid type given to %s", what);
        return nullptr;
    }
    return keep_text(text);
}

// Shared by callstart and spawn, which differ in the wait flag put on the parent. A program can
// have one child at a time, and a second start is a run error.
void start_child(ScriptProgram* p, const char* what, uint16_t wait_flag)
{
    const char* name = script_name_operand(p, what);
    if (p->child != nullptr) {
        interpretError("Error, already have a child process\n");
        return;
    }
    p->flags |= wait_flag;
    // The name moves out of g_text, which the next keep_text call overwrites. At most 259
    // characters are kept, and the zero is written by hand because strncpy adds none when it fills
    // the buffer.
    char copy[260];
    std::strncpy(copy, name, sizeof copy - 1);
    copy[sizeof copy - 1] = 0;
    ScriptProgram* child = interpretStartProgram(copy);
    if (child == nullptr) {
        interpretError("Error spawning child %s", copy);
        return;
    }
    child->parent = p;
    p->child = child;
    child->current_window = p->current_window;
    // A critical parent passes the critical state to a spawned child and runs it right here,
    // inside the handler. A callstart child is only linked.
    if (wait_flag == kProgWaitSpawn && (p->flags & kProgCritical)) {
        child->flags |= kProgCritical;
        interpret(child, -1);
    }
}

void op_callstart(ScriptProgram* p)
{
    start_child(p, "callstart", kProgWaitCallee);
}

void op_spawn(ScriptProgram* p)
{
    start_child(p, "spawn", kProgWaitSpawn);
}

// The new program gets the window but no parent link, and p->child is left alone, so a fork works
// even when a child already exists.
void op_fork(ScriptProgram* p)
{
    char copy[260];
    std::strncpy(copy, script_name_operand(p, "fork"), sizeof copy - 1);
    copy[sizeof copy - 1] = 0;
    ScriptProgram* program = interpretStartProgram(copy);
    if (program == nullptr) {
        interpretError("couldn't fork script '%s'", copy);
        return;
    }
    program->current_window = p->current_window;
}

void op_exec(ScriptProgram* p)
{
    char copy[260];
    std::strncpy(copy, script_name_operand(p, "exec"), sizeof copy - 1);
    copy[sizeof copy - 1] = 0;
    ScriptProgram* program = interpretStartProgram(copy);
    if (program == nullptr) {
        interpretError("couldn't fork script '%s'", copy);
        return;
    }
    program->current_window = p->current_window;
    // The new program takes over this one's place: it gets the parent, and the parent's child link
    // moves to it if it pointed here. This program then lets go of the parent and exits.
    program->parent = p->parent;
    if (p->parent != nullptr && p->parent->child == p) {
        p->parent->child = program;
    }
    p->parent = nullptr;
    p->flags |= kProgExit;
    // cleaned_up makes sure the hooks run once, even if exit_program follows for the same program.
    if (!p->cleaned_up) {
        interpretRunCleanupHooks(p);
        p->cleaned_up = 1;
    }
}

void op_data_to_return(ScriptProgram* p)
{
    uint16_t tag;
    uint32_t value;
    interpretPopValue(p, &tag, &value);
    push_return_value(p, value, tag);
}

void op_return_to_data(ScriptProgram* p)
{
    uint16_t tag;
    uint32_t value;
    pop_return_value(p, &tag, &value);
    interpretPushValue(p, value, tag);
}

void op_exit_program(ScriptProgram* p)
{
    p->flags |= kProgExit;
    // Wakes a parent that waits on a spawn; one that waits with kProgWaitCallee is left as it is.
    if (p->parent != nullptr && (p->parent->flags & kProgWaitSpawn)) {
        p->parent->flags &= static_cast<uint16_t>(~kProgWaitSpawn);
    }
    if (!p->cleaned_up) {
        interpretRunCleanupHooks(p);
        p->cleaned_up = 1;
    }
}

void op_detach(ScriptProgram* p)
{
    ScriptProgram* parent = p->parent;
    if (parent == nullptr) {
        return;
    }
    parent->flags &= static_cast<uint16_t>(~(kProgWaitCallee | kProgWaitSpawn));
    // Cleared only if the link still points here, so another child of the parent is not lost.
    if (parent->child == p) {
        parent->child = nullptr;
    }
}

// Sets the flag alone; unlike exit_program it runs no cleanup hooks and does not touch the parent.
void op_exit(ScriptProgram* p)
{
    p->flags |= kProgExit;
}

void op_halt(ScriptProgram* p)
{
    p->flags |= kProgHalted;
}

void op_fetch_global(ScriptProgram* p)
{
    const uint32_t k = pop_any(p);
    push_slot(p, slot_at(p, p->global_base, k, "fetch_global"));
}

void op_store_global(ScriptProgram* p)
{
    const uint32_t k = pop_any(p);
    uint16_t tag;
    uint32_t value;
    interpretPopValue(p, &tag, &value);
    // The slot is checked after both operands are popped, so the bounds are those of the smaller
    // stack and the value just taken cannot be its own destination.
    write_slot(slot_at(p, p->global_base, k, "store_global"), value, tag);
}

void op_fetch_external(ScriptProgram* p)
{
    const char* name = name_operand(p, pop_any(p), "fetch_external");
    uint16_t tag;
    uint32_t value;
    if (exportGetForScript(p, name, &tag, &value) != 0) {
        interpretError("External variable %s does not exist\n", name);
        return;
    }
    interpretPushValue(p, value, tag);
}

void op_store_external(ScriptProgram* p)
{
    const char* name = name_operand(p, pop_any(p), "store_external");
    uint16_t tag;
    uint32_t value;
    interpretPopValue(p, &tag, &value);
    if (is_string(tag)) {
        // Called only for its check: a bad string offset is reported here, before the export code
        // sees the value.
        string_text(p, tag, value, "store_external");
    }
    if (exportSetFromScript(p, name, tag, value) != 0) {
        interpretError("External variable %s does not exist\n", name);
    }
}

void op_export_var(ScriptProgram* p)
{
    const char* name = name_operand(p, pop_any(p), "export_var");
    if (exportDeclareVariable(p, name) != 0) {
        interpretError("External variable %s already exists", name);
    }
}

void op_export_proc(ScriptProgram* p)
{
    // The procedure index is on top and the argument count below it. The count stored here is the
    // one op_call compares with the caller's.
    const uint32_t index = checked_proc(p, pop_any(p), "export_proc: procedure outside the table");
    const int32_t count = static_cast<int32_t>(pop_any(p));
    const char* name = interpretProcName(p, index);
    if (exportExportProcedure(p, name, interpretProcBody(p, index), count) != 0) {
        interpretError("Error exporting procedure %s", name);
    }
}

void op_swap(ScriptProgram* p)
{
    uint16_t tag_a;
    uint16_t tag_b;
    uint32_t a;
    uint32_t b;
    interpretPopValue(p, &tag_a, &a);
    interpretPopValue(p, &tag_b, &b);
    interpretPushValue(p, a, tag_a);
    interpretPushValue(p, b, tag_b);
}

void op_swap_return(ScriptProgram* p)
{
    uint16_t tag_a;
    uint16_t tag_b;
    uint32_t a;
    uint32_t b;
    pop_return_value(p, &tag_a, &a);
    pop_return_value(p, &tag_b, &b);
    push_return_value(p, a, tag_a);
    push_return_value(p, b, tag_b);
}

void op_pop(ScriptProgram* p)
{
    pop_any(p);
}

void op_dup(ScriptProgram* p)
{
    uint16_t tag;
    uint32_t value;
    interpretPopValue(p, &tag, &value);
    interpretPushValue(p, value, tag);
    interpretPushValue(p, value, tag);
}

// Takes whatever entry is on top of the return stack as the new pc, so everything pushed after the
// return address must have been popped by then.
void op_return(ScriptProgram* p)
{
    p->pc = pop_return_int(p);
}

void op_return_stop(ScriptProgram* p)
{
    p->pc = pop_return_int(p);
    p->flags |= kProgRunStop;
}

void op_pop_return(ScriptProgram* p)
{
    pop_return_int(p);
}

// Undoes the three data stack pushes of op_call. The routine handle is checked before anything is
// written, so a bad one leaves window, routine and flags as they were, though the entries are
// already popped.
void restore_state(ScriptProgram* p)
{
    const uint32_t window = pop_any(p);
    const uint32_t routine_handle = pop_any(p);
    const uint32_t flags = pop_any(p);
    ScriptWaitRoutine routine;
    if (!interpretWaitRoutineFromHandle(routine_handle, &routine)) {
        interpretError("restore_state: bad wait routine %u", routine_handle);
        return;
    }
    p->current_window = static_cast<int32_t>(window);
    p->wait_routine = routine;
    p->flags = static_cast<uint16_t>(flags);
}

// Pops the caller's reference, wait routine and flags from this program's return stack and gives
// the caller its state back. Null when the caller is gone.
ScriptProgram* release_caller(ScriptProgram* p)
{
    const uint32_t handle = pop_return_int(p);
    const uint32_t routine_handle = pop_return_int(p);
    const uint32_t flags = pop_return_int(p);
    ScriptProgram* caller = interpretProgramFromHandle(handle);
    ScriptWaitRoutine routine;
    if (!interpretWaitRoutineFromHandle(routine_handle, &routine)) {
        interpretError("return_external: bad wait routine %u", routine_handle);
        return nullptr;
    }
    // All three entries are popped even when the caller is gone, which leaves the program's own
    // saved pc on top for the return handler.
    if (caller != nullptr) {
        caller->wait_routine = routine;
        caller->flags = static_cast<uint16_t>(flags);
    }
    return caller;
}

void op_restore_state(ScriptProgram* p)
{
    restore_state(p);
}

void op_restore_return(ScriptProgram* p)
{
    restore_state(p);
    p->pc = pop_return_int(p);
}

void op_restore_return_stop(ScriptProgram* p)
{
    op_restore_return(p);
    p->flags |= kProgRunStop;
}

void op_return_external(ScriptProgram* p)
{
    restore_state(p);
    release_caller(p);
    p->pc = pop_return_int(p);
}

void op_return_external_stop(ScriptProgram* p)
{
    op_return_external(p);
    p->flags |= kProgRunStop;
}

void op_return_external_value(ScriptProgram* p)
{
    uint16_t tag;
    uint32_t value;
    // The result lies above the saved state, so it must be popped before restore_state can find
    // the window, routine and flags.
    interpretPopValue(p, &tag, &value);
    restore_state(p);
    ScriptProgram* caller = release_caller(p);
    if (caller != nullptr) {
        // A string result is copied into the caller, because its offset is valid only in this
        // program.
        push_into(p, caller, tag, value);
        if (caller->flags & kProgCritical) {
            p->flags &= static_cast<uint16_t>(~kProgCritical);
        }
    }
    p->pc = pop_return_int(p);
    if (caller != nullptr) {
        // Only this handler also takes the caller's return address from the caller's own stack;
        // the other external returns leave the caller's pc alone.
        caller->pc = pop_return_int(caller);
    }
}

void op_return_value_stop(ScriptProgram* p)
{
    uint16_t tag;
    uint32_t value;
    interpretPopValue(p, &tag, &value);
    restore_state(p);
    p->pc = pop_return_int(p);
    p->flags |= kProgRunStop;
    interpretPushValue(p, value, tag);
}

// The result is pushed back on this program's own stack after the state is restored; the caller
// does not receive it here.
void op_return_external_value_stop(ScriptProgram* p)
{
    uint16_t tag;
    uint32_t value;
    interpretPopValue(p, &tag, &value);
    restore_state(p);
    release_caller(p);
    p->pc = pop_return_int(p);
    p->flags |= kProgRunStop;
    interpretPushValue(p, value, tag);
}

// The count is on top with the procedure index below it. It must match the procedure table
// exactly.
void op_check_arg_count(ScriptProgram* p)
{
    const uint32_t count = pop_any(p);
    const uint32_t index = checked_proc(p, pop_any(p), "check_arg_count: procedure outside the table");
    if (count != interpretProcArgCount(p, index)) {
        interpretError("Wrong number of args to procedure %s\n", interpretProcName(p, index));
    }
}

void op_lookup_string_proc(ScriptProgram* p)
{
    uint16_t tag;
    uint32_t value;
    interpretPopValue(p, &tag, &value);
    const char* text = is_string(tag) ? interpretGetString(p, tag, value) : nullptr;
    if (text == nullptr) {
        interpretError("Wrong type given to lookup_string_proc\n");
        return;
    }
    // The first and the last entries are the compiler's bookends and never match.
    for (uint32_t i = 1; i + 1 < p->proc_count; ++i) {
        if (interpretSameNameIgnoringCase(interpretProcName(p, i), text)) {
            interpretPushInt(p, static_cast<int32_t>(i));
            return;
        }
    }
    interpretError("Couldn't find string procedure %s\n", text);
}

void op_pop_base(ScriptProgram* p)
{
    uint16_t tag;
    uint32_t value;
    pop_return_value(p, &tag, &value);
    if (tag != kTagInt) {
        interpretError("Invalid type given to pop_base: %x", tag);
    }
    p->frame_base = static_cast<int32_t>(value);
}

void op_pop_to_base(ScriptProgram* p)
{
    const int64_t base = p->frame_base;
    // The base must not lie above the top and must be a whole number of 6-byte values below it, or
    // the next pop would start in the middle of a value.
    if (base < 0 || base > p->data_top || (p->data_top - base) % kValueSize != 0) {
        interpretError("pop_to_base: frame base %d does not match the stack", p->frame_base);
        return;
    }
    p->data_top = static_cast<uint32_t>(base);
}

void op_push_base(ScriptProgram* p)
{
    const int64_t count = static_cast<int32_t>(pop_any(p));
    if (count < 0 || count * kValueSize > p->data_top) {
        interpretError("push_base: %d arguments are more than the stack holds", static_cast<int32_t>(count));
        return;
    }
    // The old base is saved before it is replaced; op_pop_base later takes it from the return
    // stack.
    push_return_value(p, static_cast<uint32_t>(p->frame_base), kTagInt);
    // Puts the base under the arguments, so fetch and store reach the first one as slot 0. With
    // data_top 30 and 2 arguments the base becomes 18.
    p->frame_base = static_cast<int32_t>(p->data_top - count * kValueSize);
}

// Marks the current top as the start of the globals, so slot 0 is the next value pushed. It has to
// run before those values are pushed.
void op_set_global_base(ScriptProgram* p)
{
    p->global_base = static_cast<int32_t>(p->data_top);
}

void op_fetch_proc_address(ScriptProgram* p)
{
    uint16_t tag;
    uint32_t index;
    interpretPopValue(p, &tag, &index);
    if (tag != kTagInt) {
        interpretError("Invalid type given to fetch_proc_address, %x", tag);
    }
    checked_proc(p, index, "fetch_proc_address: procedure outside the table");
    interpretPushInt(p, static_cast<int32_t>(interpretProcBody(p, index)));
}

void op_dump(ScriptProgram* p)
{
    uint16_t tag;
    uint32_t count;
    interpretPopValue(p, &tag, &count);
    if (tag != kTagInt) {
        interpretError("Invalid type given to dump, %x", tag);
    }
    // A count of zero or below drops nothing, as the comparison is signed.
    for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
        pop_any(p);
    }
}

void op_jump_if_zero(ScriptProgram* p)
{
    const uint32_t condition = pop_any(p);
    const uint32_t address = pop_any(p);
    if (condition == 0) {
        p->pc = address;
    }
}

// The address is popped only when the jump is taken; otherwise it stays on the stack.
// op_jump_if_zero removes both operands either way.
void op_jump_if_zero_keep(ScriptProgram* p)
{
    const uint32_t condition = pop_any(p);
    if (condition == 0) {
        p->pc = pop_any(p);
    }
}

void op_store(ScriptProgram* p)
{
    const uint32_t k = pop_any(p);
    uint16_t tag;
    uint32_t value;
    interpretPopValue(p, &tag, &value);
    write_slot(slot_at(p, p->frame_base, k, "store"), value, tag);
}

void op_fetch(ScriptProgram* p)
{
    uint16_t tag;
    uint32_t k;
    interpretPopValue(p, &tag, &k);
    if (tag != kTagInt) {
        interpretError("Invalid type given to fetch, %x", tag);
    }
    push_slot(p, slot_at(p, p->frame_base, k, "fetch"));
}

void op_wait(ScriptProgram* p)
{
    uint16_t tag;
    uint32_t ms;
    interpretPopValue(p, &tag, &ms);
    if (!is_int(tag)) {
        interpretError("Invalid type given to wait\n");
    }
    p->wait_start = interpretClockMs();
    p->wait_until = p->wait_start + ms;
    // Replaces any earlier wait routine. The end time has to be set first, because wait_test reads
    // it from the program.
    p->wait_routine = wait_test;
    p->flags |= kProgWaitRoutine;
}

void op_cancel(ScriptProgram* p)
{
    uint16_t tag;
    uint32_t index;
    interpretPopValue(p, &tag, &index);
    if (!is_int(tag)) {
        interpretError("invalid type given to cancel");
    }
    if (index >= p->proc_count) {
        interpretError("Invalid procedure offset given to cancel");
        return;
    }
    interpretSetProcFlags(p, index, 0);
    interpretSetProcDueTime(p, index, 0);
    interpretSetProcCondition(p, index, 0);
}

void op_cancelall(ScriptProgram* p)
{
    // Goes over the whole table, including the first and last entries that lookup_string_proc
    // skips.
    for (uint32_t i = 0; i < p->proc_count; ++i) {
        interpretSetProcFlags(p, i, 0);
        interpretSetProcDueTime(p, i, 0);
        interpretSetProcCondition(p, i, 0);
    }
}

struct CoreHandler {
    uint16_t code;
    ScriptOpHandler handler;
};

// Codes need not be consecutive, since the lookup compares each one: 0x8032 is followed by 0x8047.
// 0x804A and 0x804B share the critical section handlers with 0x8002 and 0x8003.
constexpr CoreHandler kCoreHandlers[] = {
    {0x8000, op_noop},
    {0x8001, op_push_immediate},
    {0x8002, op_critical_start},
    {0x8003, op_critical_done},
    {0x8004, op_jmp},
    {0x8005, op_call},
    {0x8006, op_call_at},
    {0x8007, op_call_condition},
    {0x8008, op_callstart},
    {0x8009, op_exec},
    {0x800A, op_spawn},
    {0x800B, op_fork},
    {0x800C, op_data_to_return},
    {0x800D, op_return_to_data},
    {0x800E, op_exit_program},
    {0x800F, op_detach},
    {0x8010, op_exit},
    {0x8011, op_halt},
    {0x8012, op_fetch_global},
    {0x8013, op_store_global},
    {0x8014, op_fetch_external},
    {0x8015, op_store_external},
    {0x8016, op_export_var},
    {0x8017, op_export_proc},
    {0x8018, op_swap},
    {0x8019, op_swap_return},
    {0x801A, op_pop},
    {0x801B, op_dup},
    {0x801C, op_return},
    {0x801D, op_return_stop},
    {0x801E, op_pop_return},
    {0x801F, op_restore_state},
    {0x8020, op_restore_return},
    {0x8021, op_restore_return_stop},
    {0x8022, op_return_external},
    {0x8023, op_return_external_stop},
    {0x8024, op_return_external_value},
    {0x8025, op_return_value_stop},
    {0x8026, op_return_external_value_stop},
    {0x8027, op_check_arg_count},
    {0x8028, op_lookup_string_proc},
    {0x8029, op_pop_base},
    {0x802A, op_pop_to_base},
    {0x802B, op_push_base},
    {0x802C, op_set_global_base},
    {0x802D, op_fetch_proc_address},
    {0x802E, op_dump},
    {0x802F, op_jump_if_zero},
    {0x8030, op_jump_if_zero_keep},
    {0x8031, op_store},
    {0x8032, op_fetch},
    {0x8047, op_wait},
    {0x8048, op_cancel},
    {0x8049, op_cancelall},
    {0x804A, op_critical_start},
    {0x804B, op_critical_done},
};

}  // namespace

// Searches the table from the start and returns null for a code that is not in it, so the caller
// must test the result. The code has to match exactly; no type bits are masked off here.
ScriptOpHandler interpretCoreHandler(uint16_t code)
{
    for (const CoreHandler& h : kCoreHandlers) {
        if (h.code == code) {
            return h.handler;
        }
    }
    return nullptr;
}
