// Timed events: a function called with an owned data block when the frame clock reaches its due
// time. The queue runs once per frame and is shifted across pauses so no time passes for it.
#pragma once

#include <cstdint>
#include <cstdio>

using TimedEventFn = void (*)(void* data);

struct TimedEvent {
    TimedEventFn callback;
    void* data;  // owned: freed with std::free after the call or on removal
    uint32_t due;
    const char* file;
    int line;
    TimedEvent* next;
    TimedEvent* prev;
};

void eventQueueInit();
TimedEvent* eventQueueAdd(TimedEventFn callback, void* data, uint32_t delay_ms, const char* file, int line);
int eventQueueRemove(TimedEvent* event);
void eventQueueUnlink(TimedEvent* event);
void eventQueueReschedule(TimedEvent* event, uint32_t delay_ms, const char* file, int line);
void eventQueueRun();
uint32_t eventQueuePause(int pause);
int eventQueueContains(const TimedEvent* event);
void eventQueueDump(FILE* file);
void eventQueueFree();
