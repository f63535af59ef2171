/*
 * Gives every timer a thread that waits out its periods, and a second way to be called, from the
 * clock's steps. The thread makes the calls in real time; under the stepped clock it keeps waiting
 * but leaves them to host_time_clock_stepped. One mutex guards the list and the timers' stop and
 * stepped fields, and is let go around each procedure call, so a procedure may start or kill
 * timers.
 */
#include "host/host_timer.h"

#include "host/host_time.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Timer {
    uint32_t id = 0;
    uint32_t period = 0;
    HostTimerProc proc = nullptr;
    uintptr_t user = 0;
    bool stop = false;
    // Stepped time since the last call made on the clock's steps.
    uint32_t stepped = 0;
    std::thread thread;
};

std::mutex g_mutex;
std::condition_variable g_wake;
std::vector<std::shared_ptr<Timer>> g_timers;
uint32_t g_nextId = 1;
std::atomic<int> g_manual{0};

void run(std::shared_ptr<Timer> timer)
{
    using Clock = std::chrono::steady_clock;
    auto due = Clock::now() + std::chrono::milliseconds(timer->period);
    std::unique_lock<std::mutex> lock(g_mutex);
    while (!timer->stop) {
        // True only once stop is set; a wake meant for another timer goes back to waiting for the
        // same due time.
        if (g_wake.wait_until(lock, due, [&] { return timer->stop; })) {
            break;
        }
        if (g_manual.load() == 0 && !host_clock_is_stepped()) {
            lock.unlock();
            timer->proc(timer->id, 0, timer->user, 0, 0);
            lock.lock();
        }
        // Counted from the due time, not from now, so small delays don't add up: with a period of
        // 20, a tick due at 100 that runs at 103 is followed by one at 120.
        due += std::chrono::milliseconds(timer->period);
        // A late tick is not followed by a burst of catch-up ticks.
        if (due < Clock::now()) {
            due = Clock::now();
        }
    }
}

}  // namespace

uint32_t host_time_set_event(uint32_t periodMs, uint32_t resolutionMs, HostTimerProc proc, uintptr_t user,
                             uint32_t flags)
{
    (void)resolutionMs;
    if (proc == nullptr || periodMs == 0 || (flags & HOST_TIME_PERIODIC) == 0) {
        return 0;
    }
    auto timer = std::make_shared<Timer>();
    timer->period = periodMs;
    timer->proc = proc;
    timer->user = user;
    // Held until the timer is listed: the new thread blocks on this mutex in run, so no call comes
    // before the id is set and can be killed.
    const std::lock_guard<std::mutex> lock(g_mutex);
    timer->id = g_nextId++;
    // 0 means failure to the caller, so the count skips it when it wraps.
    if (g_nextId == 0) {
        g_nextId = 1;
    }
    try {
        timer->thread = std::thread(run, timer);
    } catch (...) {
        return 0;
    }
    g_timers.push_back(timer);
    return timer->id;
}

int host_time_kill_event(uint32_t id)
{
    std::shared_ptr<Timer> timer;
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        for (auto it = g_timers.begin(); it != g_timers.end(); ++it) {
            if ((*it)->id == id) {
                timer = *it;
                g_timers.erase(it);
                break;
            }
        }
        if (timer == nullptr) {
            return 1;
        }
        timer->stop = true;
    }
    g_wake.notify_all();
    // A thread cannot join itself. Detached, it leaves its loop after the current call, and run's
    // own pointer keeps the Timer alive until then.
    if (timer->thread.get_id() == std::this_thread::get_id()) {
        timer->thread.detach();
    } else {
        // Joined with the mutex free, since the thread needs it to see stop and end.
        timer->thread.join();
    }
    return 0;
}

int host_time_event_count()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    return static_cast<int>(g_timers.size());
}

void host_time_set_manual(int manual)
{
    g_manual.store(manual != 0 ? 1 : 0);
}

void host_time_clock_stepped(uint32_t ms)
{
    // Steps made in manual mode are not added up, so no calls are owed when it ends.
    if (g_manual.load() != 0) {
        return;
    }
    std::unique_lock<std::mutex> lock(g_mutex);
    for (const std::shared_ptr<Timer>& timer : g_timers) {
        timer->stepped += ms;
    }
    // One call at a time with the lock let go: a procedure may kill its own timer or another, or
    // start one (which waits for the next step).
    for (;;) {
        std::shared_ptr<Timer> due;
        for (const std::shared_ptr<Timer>& timer : g_timers) {
            if (!timer->stop && timer->stepped >= timer->period) {
                due = timer;
                break;
            }
        }
        if (due == nullptr) {
            return;
        }
        // The remainder is kept: a step of 50 with a period of 20 makes two calls and leaves 10.
        // The search then starts over, as the call may have changed the list.
        due->stepped -= due->period;
        lock.unlock();
        due->proc(due->id, 0, due->user, 0, 0);
        lock.lock();
    }
}
