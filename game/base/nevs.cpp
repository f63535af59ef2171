/*
 * Runs handlers registered under a name, either a script procedure or a native function, from one
 * fixed table of slots. nevs_signal only counts a request, and nevs_update later runs the handlers
 * that have one waiting; nevs_invoke calls a script handler at once. An event that is not
 * persistent is cleared after its first run. nevsSetInterpreter must come before nevs_initonce,
 * which registers the cleanup hook through it.
 */
#include "game/base/nevs.h"

#include "game/base/tracked.h"
#include "zwk/text.h"

#include <cstdio>
#include <cstdlib>

namespace {

NevsInterpreter g_interpreter{};
NamedEvent* g_slots = nullptr;
// Nonzero tells nevs_update that a scan is needed. Clearing an event does not lower it, so it can
// exceed what the slots hold until the next update recounts.
int g_pending_total = 0;

// Every operation but the start needs the table; without it the program cannot go on.
void require_slots()
{
    if (g_slots == nullptr) {
        std::exit(99);
    }
}

NamedEvent* find(const char* name)
{
    for (int i = 0; i < kNamedEventSlots; ++i) {
        if (g_slots[i].used && textSameNoCase(g_slots[i].name, name)) {
            return &g_slots[i];
        }
    }
    return nullptr;
}

// A used slot of that name, else the first free one cleared; null when all are used.
NamedEvent* slot_for(const char* name, bool* fresh)
{
    NamedEvent* slot = find(name);
    *fresh = slot == nullptr;
    // Registering a known name again reuses its slot, so signals already pending go to the new
    // handler.
    if (slot != nullptr) {
        return slot;
    }
    for (int i = 0; i < kNamedEventSlots; ++i) {
        if (!g_slots[i].used) {
            g_slots[i] = NamedEvent{};
            g_slots[i].used = 1;
            // Names longer than the slot are cut to it.
            std::snprintf(g_slots[i].name, sizeof g_slots[i].name, "%s", name);
            return &g_slots[i];
        }
    }
    return nullptr;
}

void clear(NamedEvent* slot)
{
    *slot = NamedEvent{};
}

bool has_handler(const NamedEvent& slot)
{
    // A script handler needs both a program and a nonzero procedure.
    return (slot.program != nullptr && slot.procedure != 0) || slot.native != nullptr;
}

}  // namespace

void nevsSetInterpreter(const NevsInterpreter& interpreter)
{
    g_interpreter = interpreter;
}

void nevs_initonce()
{
    if (g_slots != nullptr) {
        return;
    }
    if (g_interpreter.add_cleanup_hook != nullptr) {
        g_interpreter.add_cleanup_hook(nevs_forgetProgram);
    }
    g_slots = static_cast<NamedEvent*>(std::calloc(kNamedEventSlots, sizeof(NamedEvent)));
    if (g_slots == nullptr) {
        std::fputs("nevs_initonce(): out of memory", stderr);
        std::exit(99);
    }
    g_pending_total = 0;
}

int nevs_addevent(const char* name, ScriptProgram* program, int32_t procedure, int persistent)
{
    require_slots();
    bool fresh = false;
    NamedEvent* slot = slot_for(name, &fresh);
    if (slot == nullptr) {
        return 1;
    }
    slot->program = program;
    slot->procedure = procedure;
    // nevs_update prefers a native handler, so an old one left here would run in place of the
    // script.
    slot->native = nullptr;
    slot->persistent = persistent;
    return 0;
}

int nevs_addCevent(const char* name, NamedEventFn native, int persistent)
{
    require_slots();
    debugPrintf("nevs_addCevent( '%s', %p);", name, reinterpret_cast<void*>(native));
    bool fresh = false;
    NamedEvent* slot = slot_for(name, &fresh);
    if (slot == nullptr) {
        return 1;
    }
    slot->program = nullptr;
    slot->procedure = 0;
    slot->native = native;
    slot->persistent = persistent;
    return 0;
}

int nevs_clearevent(const char* name)
{
    require_slots();
    debugPrintf("nevs_clearevent( '%s');", name);
    NamedEvent* slot = find(name);
    if (slot == nullptr) {
        return 1;
    }
    clear(slot);
    return 0;
}

int nevs_signal(const char* name)
{
    require_slots();
    debugPrintf("nevs_signal( '%s');", name);
    NamedEvent* slot = find(name);
    // An event is busy while its handler runs, so a handler cannot signal its own event.
    if (slot == nullptr || !has_handler(*slot) || slot->busy) {
        return 1;
    }
    ++slot->pending;
    ++g_pending_total;
    return 0;
}

int nevs_invoke(const char* name, ScriptCallResult* result, const ScriptCallArg* args, int count)
{
    require_slots();
    NamedEvent* slot = find(name);
    if (slot == nullptr || slot->program == nullptr || slot->procedure == 0) {
        return 1;
    }
    slot->busy = 1;
    if (g_interpreter.call_with_result != nullptr) {
        g_interpreter.call_with_result(slot->program, slot->procedure, result, args, count);
    }
    slot->busy = 0;
    if (!slot->persistent) {
        clear(slot);
    }
    return 0;
}

int nevs_update()
{
    require_slots();
    if (g_pending_total == 0) {
        return 0;
    }
    // Zeroed before the loop so that signals raised by handlers add to the new total. A persistent
    // event signalled three times runs once here, leaving 2 pending and a total of 2 for the next
    // call.
    g_pending_total = 0;
    for (int i = 0; i < kNamedEventSlots; ++i) {
        NamedEvent& slot = g_slots[i];
        if (!slot.used || !has_handler(slot) || slot.busy || slot.pending <= 0) {
            continue;
        }
        --slot.pending;
        g_pending_total += slot.pending;
        slot.busy = 1;
        if (slot.native != nullptr) {
            slot.native(slot.name);
        } else {
            if (g_interpreter.interrupt_call != nullptr) {
                g_interpreter.interrupt_call(slot.program, slot.procedure);
            }
        }
        slot.busy = 0;
        // Signals still waiting for a one-shot event are dropped with its slot.
        if (!slot.persistent) {
            clear(&slot);
        }
    }
    return 0;
}

void nevs_forgetProgram(ScriptProgram* program)
{
    require_slots();
    for (int i = 0; i < kNamedEventSlots; ++i) {
        // Native events have a null program, so the last test keeps a null argument from clearing
        // them.
        if (g_slots[i].used && g_slots[i].program == program && g_slots[i].native == nullptr) {
            clear(&g_slots[i]);
        }
    }
}

void nevs_free()
{
    // The hook must go before the table, because nevs_forgetProgram ends the program when it finds
    // no table.
    if (g_slots != nullptr && g_interpreter.remove_cleanup_hook != nullptr) {
        g_interpreter.remove_cleanup_hook(nevs_forgetProgram);
    }
    std::free(g_slots);
    g_slots = nullptr;
    g_pending_total = 0;
}
