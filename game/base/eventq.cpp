/*
 * Keeps events in a doubly linked list sorted by due time, so a run only has to look at the head
 * until it meets one that is not yet due. Events scheduled while callbacks run go to a second
 * list, which is merged into the sorted one afterwards. During a pause, due holds the time
 * remaining instead of a clock reading, and due_after and eventQueuePause have to agree on that.
 * An event owns its data, and both are freed together.
 */
#include "game/base/eventq.h"

#include "game/base/clock.h"
#include "game/base/tracked.h"

#include <cstdlib>

namespace {

struct List {
    TimedEvent* head = nullptr;
};

List g_due;
List g_new;
bool g_running = false;
bool g_paused = false;

bool in_list(const List& list, const TimedEvent* event)
{
    for (const TimedEvent* e = list.head; e != nullptr; e = e->next) {
        if (e == event) {
            return true;
        }
    }
    return false;
}

// The event must be in this very list: without a predecessor it is taken for the head, and
// list.head is overwritten.
void unlink_from(List& list, TimedEvent* event)
{
    if (event->prev != nullptr) {
        event->prev->next = event->next;
    } else {
        list.head = event->next;
    }
    if (event->next != nullptr) {
        event->next->prev = event->prev;
    }
    event->next = nullptr;
    event->prev = nullptr;
}

void push_front(List& list, TimedEvent* event)
{
    event->prev = nullptr;
    event->next = list.head;
    if (list.head != nullptr) {
        list.head->prev = event;
    }
    list.head = event;
}

// After every event due at or before this one, so equal due times keep their order.
void insert_sorted(TimedEvent* event)
{
    TimedEvent* prev = nullptr;
    TimedEvent* e = g_due.head;
    while (e != nullptr && e->due <= event->due) {
        prev = e;
        e = e->next;
    }
    event->prev = prev;
    event->next = e;
    if (prev != nullptr) {
        prev->next = event;
    } else {
        g_due.head = event;
    }
    if (e != nullptr) {
        e->prev = event;
    }
}

void schedule(TimedEvent* event)
{
    // Keeps an event that a callback adds with no delay out of the current run, which could
    // otherwise go on without end.
    if (g_running) {
        push_front(g_new, event);
    } else {
        insert_sorted(event);
    }
}

uint32_t due_after(uint32_t delay_ms)
{
    // With the clock at 5000 a delay of 300 gives 5300; in a pause it stays 300, and resuming adds
    // the clock.
    return g_paused ? delay_ms : delay_ms + timeGetMs();
}

void destroy(TimedEvent* event)
{
    std::free(event->data);
    std::free(event);
}

}  // namespace

void eventQueueInit() {}

TimedEvent* eventQueueAdd(TimedEventFn callback, void* data, uint32_t delay_ms, const char* file, int line)
{
    auto* event = static_cast<TimedEvent*>(std::calloc(1, sizeof(TimedEvent)));
    if (event == nullptr) {
        debugPrintf("eventQueueAdd: out of memory for event %s,%d", file, line);
        // data belongs to the queue from the call on, even on failure, so the caller must not free
        // it.
        std::free(data);
        return nullptr;
    }
    event->callback = callback;
    event->data = data;
    event->due = due_after(delay_ms);
    event->file = file;
    event->line = line;
    schedule(event);
    return event;
}

// Leaves the event allocated, so the caller then has to free or reschedule it. Both lists are
// searched, since links alone don't tell which head to fix.
void eventQueueUnlink(TimedEvent* event)
{
    if (in_list(g_due, event)) {
        unlink_from(g_due, event);
    } else if (in_list(g_new, event)) {
        unlink_from(g_new, event);
    } else {
        debugPrintf("Event %s,%d not found in any list", event->file, event->line);
    }
}

int eventQueueRemove(TimedEvent* event)
{
    eventQueueUnlink(event);
    destroy(event);
    return 1;
}

void eventQueueReschedule(TimedEvent* event, uint32_t delay_ms, const char* file, int line)
{
    event->due = due_after(delay_ms);
    event->file = file;
    event->line = line;
    eventQueueUnlink(event);
    schedule(event);
}

void eventQueueRun()
{
    if (g_paused) {
        return;
    }
    g_running = true;
    // Read once, so time spent in callbacks makes no further events due in this run.
    const uint32_t now = timeGetMs();
    while (g_due.head != nullptr && g_due.head->due <= now) {
        // The head is read afresh on each pass, because a callback may have removed other events.
        TimedEvent* event = g_due.head;
        unlink_from(g_due, event);
        if (event->callback != nullptr) {
            event->callback(event->data);
        }
        destroy(event);
    }
    g_running = false;
    while (g_new.head != nullptr) {
        TimedEvent* event = g_new.head;
        unlink_from(g_new, event);
        insert_sorted(event);
    }
}

uint32_t eventQueuePause(int pause)
{
    const uint32_t now = timeGetMs();
    for (TimedEvent* e = g_due.head; e != nullptr; e = e->next) {
        // One already due when the pause begins is due at once when it ends, whatever the clock
        // then reads (a new game restarts it under the pause).
        const bool overdue = pause != 0 && static_cast<int32_t>(e->due - now) < 0;
        // Pausing at 4200 turns a due time of 5000 into 800, and resuming at 9000 makes it 9800.
        // Each call shifts the times again, so pause and resume must alternate.
        e->due = pause ? (overdue ? 0u : e->due - now) : e->due + now;
    }
    g_paused = pause != 0;
    return timeGetMs();
}

int eventQueueContains(const TimedEvent* event)
{
    // Null counts as contained.
    return event == nullptr || in_list(g_due, event) ? 1 : 0;
}

void eventQueueDump(FILE* file)
{
    const uint32_t now = timeGetMs();
    for (const TimedEvent* e = g_due.head; e != nullptr; e = e->next) {
        std::fprintf(file, "EVENT: %s,%d time %d (%f)\n", e->file, e->line, static_cast<int>(e->due),
                     (static_cast<double>(e->due) - now) * 0.001);
    }
    for (const TimedEvent* e = g_new.head; e != nullptr; e = e->next) {
        std::fprintf(file, "NEWEVENTS: %s,%d time %d (%f)\n", e->file, e->line, static_cast<int>(e->due),
                     (static_cast<double>(e->due) - now) * 0.001);
    }
}

// Pending callbacks are not called; their events and data are just freed.
void eventQueueFree()
{
    while (g_due.head != nullptr) {
        TimedEvent* event = g_due.head;
        unlink_from(g_due, event);
        destroy(event);
    }
    while (g_new.head != nullptr) {
        TimedEvent* event = g_new.head;
        unlink_from(g_new, event);
        destroy(event);
    }
    g_running = false;
    g_paused = false;
}
