/*
 * Keeps script procedures waiting on the frame clock in a doubly linked list, newest first.
 * countdownTick lowers the remaining times, calls what runs out and sweeps afterwards. The tick,
 * countdownRemove and countdownClear share remove_where, which unlinks an entry and then frees it.
 */
#include "game/station/countdown.h"

#include "game/script/interpret.h"
#include "game/base/frame.h"

#include <cstdlib>

namespace {

CountdownEntry* g_head = nullptr;

void remove_where(bool (*match)(const CountdownEntry*, ScriptProgram*, int), ScriptProgram* program, int procedure)
{
    CountdownEntry* e = g_head;
    while (e != nullptr) {
        // Read beforehand, since unlinking clears the link and the entry is then freed.
        CountdownEntry* next = e->next;
        if (match(e, program, procedure)) {
            countdownUnlink(e);
            std::free(e);
        }
        e = next;
    }
}

}  // namespace

void countdownAdd(ScriptProgram* program, int procedure, double seconds)
{
    auto* e = static_cast<CountdownEntry*>(std::calloc(1, sizeof(CountdownEntry)));
    if (e == nullptr) {
        return;
    }
    e->program = program;
    e->procedure = procedure;
    e->seconds = seconds;
    e->next = g_head;
    if (g_head != nullptr) {
        g_head->previous = e;
    }
    g_head = e;
}

void countdownTick()
{
    const double step = mainGetFrameSeconds();
    // An entry added by a called procedure goes in at the head, behind this walk, and is first
    // counted on the next tick.
    for (CountdownEntry* e = g_head; e != nullptr; e = e->next) {
        if (e->seconds > 0.0) {
            e->seconds -= step;
            if (e->seconds < 0.0) {
                // With 0.02 left and a step of 0.05 the time becomes -0.03; it is set to 0 and the
                // sweep below removes the entry.
                e->seconds = 0.0;
                interpretInterruptCall(e->program, e->procedure);
            }
        }
    }
    remove_where([](const CountdownEntry* e, ScriptProgram*, int) { return e->seconds <= 0.0; }, nullptr, 0);
}

void countdownRemove(ScriptProgram* program, int procedure)
{
    remove_where([](const CountdownEntry* e, ScriptProgram* p, int proc) {
        return e->program == p && e->procedure == proc;
    }, program, procedure);
}

void countdownClear()
{
    remove_where([](const CountdownEntry*, ScriptProgram*, int) { return true; }, nullptr, 0);
}

void countdownUnlink(CountdownEntry* entry)
{
    if (entry == nullptr) {
        return;
    }
    if (entry->previous != nullptr) {
        entry->previous->next = entry->next;
    } else if (g_head == entry) {
        g_head = entry->next;
    }
    if (entry->next != nullptr) {
        entry->next->previous = entry->previous;
    }
    // With both links cleared, unlinking the entry again changes nothing.
    entry->next = nullptr;
    entry->previous = nullptr;
}

CountdownEntry* countdownFirst()
{
    return g_head;
}
