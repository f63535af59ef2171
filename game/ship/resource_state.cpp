/*
 * Turns requests to switch on or use a ship system into flag bits, then settles those bits in a
 * state pass. A request asks the script procedure and a request callback, then either sets the
 * wanted bits (on, in use) with a one-pass pulse or queues a timed event that sets them later. The
 * state pass weighs the wanted bits against power, procedures, callbacks and terrain, and from
 * that moves the actual bits, online and use started. Requests do not touch the actual bits, so
 * their effect shows only after a pass.
 */
#include "game/ship/resource_state.h"

#include <cstdlib>

#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/base/eventq.h"
#include "game/ship/power.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/space/space.h"

namespace {

// Crew report rows of this module.
constexpr int kRowOff = 1;
constexpr int kRowDestroyed = 5;
constexpr int kRowActivate = 8;

// Status bits handed to the state-pass callbacks.
constexpr int kStatusUnpowered = 0x1;
constexpr int kStatusRefused = 0x2;
constexpr int kStatusStruck = 0x4;

// Lifts the desired output to the low power mark that state_step tests the current power against,
// and never lowers it. With a mark of 0.25, a desired 0 becomes 0.25 while 0.8 stays. A held
// output is only lifted out of the negative, to 0.
void raise_desired(Resource* r)
{
    if ((r->flags & kResHeldOutput) != 0) {
        if (r->desiredOutput < 0.0f) {
            r->desiredOutput = 0.0f;
        }
    } else {
        const float powerLow = resourceGetPowerLow(r);
        if (r->desiredOutput < powerLow) {
            r->desiredOutput = powerLow;
        }
    }
}

void post(Resource* r, int row)
{
    shipPostReport(resourceFindReportSet(r), r->ship, r, row, nullptr, __FILE__, __LINE__);
}

int call(Resource* r, int slot, int a, int b, int fallback)
{
    return r->callbacks[slot] != nullptr ? r->callbacks[slot](r, a, b) : fallback;
}

// No program counts as consent, but an existing one must answer with a nonzero integer (kind 3); a
// result of another kind refuses.
int run_program(ScriptProgram* program, int32_t offset, const ScriptCallArg* args, int count)
{
    if (program == nullptr) {
        return 1;
    }
    ScriptCallResult result{};
    interpretCallWithResult(program, offset, &result, args, count);
    return result.kind == 3 && result.i != 0 ? 1 : 0;
}

int run_use_program(Resource* r, unsigned handle, int value)
{
    const ScriptCallArg args[2] = {{3, nullptr, 0.0f, static_cast<int32_t>(handle)}, {3, nullptr, 0.0f, value}};
    return run_program(r->useProgram, r->useOffset, args, 2);
}

// The timed event's data block holds only the resource; the queue frees the block.
void* event_data(Resource* r)
{
    auto* data = static_cast<Resource**>(std::malloc(sizeof(Resource*)));
    if (data != nullptr) {
        *data = r;
    }
    return data;
}

void activate_timeout(void* data)
{
    Resource* r = *static_cast<Resource**>(data);
    // The event has fired, so its pointer is dropped first; left set, it would block the next
    // queued activation and let cancel_pending remove a spent event.
    r->pendingActivation = nullptr;
    if (!resourceIsOnline(r)) {
        r->flags |= kResOn | kResPulseActivate;
        raise_desired(r);
    }
}

// If the system came online during the wait, only the use is requested; otherwise activation and
// use are pulsed together so that one pass can settle both.
void use_activate_timeout(void* data)
{
    Resource* r = *static_cast<Resource**>(data);
    r->pendingActivation = nullptr;
    if (!resourceIsOnline(r)) {
        r->flags |= kResOn | kResInUse | kResPulseUse | kResPulseActivate;
        raise_desired(r);
    } else if ((r->flags & kResUseStarted) == 0) {
        r->flags |= kResInUse | kResPulseUse;
    }
}

void cancel_pending(Resource* r)
{
    if (r->pendingActivation != nullptr) {
        eventQueueRemove(static_cast<TimedEvent*>(r->pendingActivation));
        r->pendingActivation = nullptr;
    }
}

void queue_pending(Resource* r, TimedEventFn fn)
{
    void* data = event_data(r);
    if (data != nullptr) {
        r->pendingActivation = eventQueueAdd(fn, data, static_cast<uint32_t>(r->activateTime), __FILE__, __LINE__);
    }
}

void go_offline(Resource* r)
{
    if (resourceIsOnline(r)) {
        r->flags &= ~kResOnline;
        resourceRunActivateProgram(r, 0);
    }
}

// The nearest ancestor with a report set, else the topmost one.
const Resource* report_ancestor(const Resource* r)
{
    const Resource* a = r->parent;
    while (a->reports == nullptr && a->parent != nullptr) {
        a = a->parent;
    }
    return a;
}

bool has_online_subresource(const Resource* r)
{
    for (int32_t i = 0; i < r->numResources; ++i) {
        if (resourceIsOnline(r->subresources[i])) {
            return true;
        }
    }
    return false;
}

void state_step(Resource* r)
{
    // Remembers that the system has been online, so a return after lost power takes the resume
    // slot instead of the plain power-up. The bit outlasts the outage and is cleared by an
    // activate pulse or by switching off.
    if (resourceIsOnline(r)) {
        r->flags |= kResResume;
    }
    const bool powered = resourceGetPowerLow(r) <= r->currentPower;
    // True while power suffices but the online bit is not yet set; a system refused below
    // therefore tries again each pass as long as it stays on.
    const bool startsNow = powered && !resourceIsOnline(r);
    // A failure effect of a body the ship is in may strike the system now (and damage it when on).
    const bool terrainOk = spaceCheckTerrainEffect(r, 1) != 0;
    int status = 0;

    if ((r->flags & kResOn) != 0) {
        bool allowed = true;
        bool ok = true;
        // settle says whether the online bit must be decided afresh below. It stays true for a
        // system that is online and powered with no pulse, so that a terrain strike can still take
        // it off.
        bool settle = true;
        if ((r->flags & kResPulseActivate) != 0) {
            allowed = resourceRunActivateProgram(r, 1) != 0;
            status = (powered ? 0 : kStatusUnpowered) | (allowed ? 0 : kStatusRefused) | (terrainOk ? 0 : kStatusStruck);
            ok = call(r, kResActivatePulse, startsNow ? 1 : 0, status, 1) != 0;
            r->flags &= ~kResResume;
        } else if (startsNow) {
            allowed = resourceRunActivateProgram(r, 1) != 0;
            status = (powered ? 0 : kStatusUnpowered) | (allowed ? 0 : kStatusRefused) | (terrainOk ? 0 : kStatusStruck);
            const int slot = (r->flags & kResResume) != 0 ? kResPowerUpResume : kResPowerUp;
            ok = call(r, slot, status, 0, 1) != 0;
        } else if (!resourceIsOnline(r)) {
            settle = false;
        } else if (!powered) {
            call(r, kResPowerLost, 0, 0, 0);
            go_offline(r);
            settle = false;
        }
        if (settle) {
            // The on bit is read again because a procedure or callback above may have cleared it.
            if (powered && allowed && ok && terrainOk && (r->flags & kResOn) != 0) {
                if (!resourceIsOnline(r)) {
                    r->flags |= kResOnline;
                    resourceRunActivateProgram(r, 2);
                }
            } else {
                go_offline(r);
            }
        }
    } else {
        go_offline(r);
        r->flags &= ~kResResume;
    }

    if ((r->flags & kResInUse) != 0) {
        // For the use callbacks the unpowered bit means not online for whatever reason, so it is
        // also set when power is enough but activation was refused.
        const int useStatus = status | (resourceIsOnline(r) ? 0 : kStatusUnpowered);
        bool allowedU = true;
        bool okU = true;
        if ((r->flags & kResPulseUse) != 0) {
            allowedU = resourceRunUseProgram(r, 1) != 0;
            const int s = useStatus | (allowedU ? 0 : kStatusRefused);
            okU = call(r, kResUseStep, s, 0, 1) != 0;
            r->flags &= ~kResAlternateUseStart;
        } else if (startsNow) {
            allowedU = resourceRunUseProgram(r, 1) != 0;
            const int s = useStatus | (allowedU ? 0 : kStatusRefused);
            const int slot = (r->flags & kResAlternateUseStart) != 0 ? kResUseStartAlternate : kResUseStart;
            okU = call(r, slot, s, 0, 1) != 0;
        }
        if (resourceIsOnline(r) && allowedU && okU && terrainOk && (r->flags & kResInUse) != 0) {
            // The started bit makes the value 2 call run once per use, and ensures that only a use
            // that began gets the value 0 call.
            if ((r->flags & kResUseStarted) == 0) {
                resourceRunUseProgram(r, 2);
                r->flags |= kResUseStarted;
            }
        } else if ((r->flags & kResUseStarted) != 0) {
            resourceRunUseProgram(r, 0);
            r->flags &= ~kResUseStarted;
        }
    } else {
        if ((r->flags & kResUseStarted) != 0) {
            resourceRunUseProgram(r, 0);
            r->flags &= ~kResUseStarted;
        }
        r->flags &= ~kResAlternateUseStart;
    }

    // Pulses last one pass; one that a callback sets on this resource during the step is dropped
    // here too, while the on and in-use bits remain.
    r->flags &= ~(kResPulseActivate | kResPulseUse);
    if ((r->flags & (kResInUse | kResUseStarted)) != 0 && r->callbacks[kResInUseFrame] != nullptr) {
        r->callbacks[kResInUseFrame](r, 0, 0);
    }
    if (!terrainOk) {
        call(r, kResDeactivate, 0, 0, 0);
        r->desiredOutput = 0.0f;
        r->flags &= ~(kResOn | kResInUse);
    }
    if (resourceIsOnline(r) && r->ship != nullptr) {
        // The alert is only raised here: a red system lifts 0 or 1 to 2, a yellow one lifts 0 to
        // 1, and higher levels stay.
        int32_t& level = r->ship->alertLevel;
        if ((r->flags & kResRedAlert) != 0) {
            level = level < 2 ? 2 : level;
        } else if ((r->flags & kResYellowAlert) != 0) {
            level = level < 1 ? 1 : level;
        }
    }
    resourceUpdateCharge(r);
}

}  // namespace

int resourceRunActivateProgram(Resource* r, int value)
{
    if (r == nullptr) {
        return 1;
    }
    const ScriptCallArg arg{3, nullptr, 0.0f, value};
    return run_program(r->activateProgram, r->activateOffset, &arg, 1);
}

int resourceRunUseProgram(Resource* r, int value)
{
    if (r == nullptr || r->useProgram == nullptr) {
        return 1;
    }
    unsigned handle = 0;
    // The Comm speaks to whom the player chose in its hail list; every other system works at the
    // ship's target.
    if (r->ship != nullptr && r == r->ship->comm) {
        handle = shipGetCommSelectionHandle(r->ship);
    } else if (r->ship != nullptr && r->ship->targetShip != nullptr) {
        handle = interpretGetShipHandle(r->ship->targetShip);
    }
    return run_use_program(r, handle, value);
}

// The procedure is asked first and the callback gets its answer, even a refusal, so it can react
// to it; either can veto. The pulse makes the state pass ask the procedure again before the system
// comes online.
void resourceActivate(Resource* r)
{
    if (r == nullptr || resourceIsOnline(r)) {
        return;
    }
    const int allowed = resourceRunActivateProgram(r, 1);
    if (r->callbacks[kResActivateRequest] != nullptr && r->callbacks[kResActivateRequest](r, allowed, 0) == 0) {
        return;
    }
    if (allowed == 0) {
        return;
    }
    if (r->activateTime <= 0) {
        r->flags |= kResOn | kResPulseActivate;
        raise_desired(r);
        return;
    }
    post(r, kRowActivate);
    if (r->pendingActivation == nullptr) {
        queue_pending(r, activate_timeout);
    }
}

int resourceRearm(Resource* r, int, int)
{
    if (r == nullptr) {
        return 0;
    }
    // Use is dropped and not restored, so after a power loss it has to be requested anew.
    r->flags &= ~(kResOn | kResInUse);
    if (r->activateTime <= 0) {
        r->flags |= kResOn | kResPulseActivate;
        raise_desired(r);
        return 0;
    }
    if (shipGetPlayer() != nullptr) {
        post(r, kRowActivate);
    }
    if (r->pendingActivation == nullptr) {
        queue_pending(r, activate_timeout);
    }
    return 0;
}

int resourceActivateCb(Resource* r, int, int)
{
    resourceActivate(r);
    return 0;
}

// Leaves the online bit alone: the state pass finds the on bit gone, takes the system offline and
// calls the procedure with 0.
void resourceDeactivate(Resource* r, int argument)
{
    if (r == nullptr) {
        return;
    }
    call(r, kResDeactivate, argument, 0, 0);
    r->desiredOutput = 0.0f;
    r->flags &= ~(kResOn | kResInUse);
}

int resourceDeactivateCb(Resource* r, int argument, int)
{
    resourceDeactivate(r, argument);
    return 0;
}

int resourceUse(Resource* r)
{
    if (r == nullptr) {
        return 0;
    }
    const auto started = [r] { return (r->flags & kResUseStarted) != 0 ? 1 : 0; };
    if (resourceIsOnline(r) && started() != 0) {
        return 1;
    }
    const int allowed = resourceRunUseProgram(r, 1);
    if (r->callbacks[kResUseRequest] != nullptr && r->callbacks[kResUseRequest](r, allowed, 0) == 0) {
        return 0;
    }
    if (allowed == 0) {
        return 0;
    }
    if (resourceIsOnline(r)) {
        if (started() == 0) {
            r->flags |= kResInUse | kResPulseUse;
        }
        return started();
    }
    if (r->activateTime < 1) {
        r->flags |= kResOn | kResInUse | kResPulseUse | kResPulseActivate;
        raise_desired(r);
        return 0;
    }
    post(r, kRowActivate);
    // An activation already waiting is replaced, because its handler would only switch the system
    // on; the full delay begins again.
    cancel_pending(r);
    queue_pending(r, use_activate_timeout);
    return 0;
}

void resourceStopUse(Resource* r, int argument)
{
    if (r == nullptr) {
        return;
    }
    call(r, kResStopUse, argument, 0, 0);
    r->flags &= ~kResInUse;
}

// The result is inverted: 0 lets the use go ahead. The handle comes from the caller instead of the
// ship's target, and a refusal by the procedure posts no report from here.
int resourceTryUse(Resource* r, unsigned handle, int consume)
{
    if (r == nullptr || (r->flags & kResUnusable) != 0) {
        return 1;
    }
    const bool destroyed = (r->flags & kResDestroyed) != 0;
    if (!destroyed && resourceIsOnline(r)) {
        if (run_use_program(r, handle, 1) == 0) {
            return 1;
        }
        if (consume != 0 && r->chargeRate <= 0.0f && (r->flags & kResCharging) == 0) {
            r->charge = 0.0f;
        }
        return 0;
    }
    const int row = destroyed ? kRowDestroyed : (r->pendingActivation != nullptr ? kRowActivate : kRowOff);
    if (shipGetPlayer() != nullptr) {
        // A group that still has a working member is not reported as off.
        const bool quiet = row == kRowOff && r->parent != nullptr && has_online_subresource(report_ancestor(r));
        if (!quiet) {
            post(r, row);
        }
    }
    return 1;
}

void resourceForceOn(Resource* r)
{
    if (r == nullptr) {
        return;
    }
    // No pulse is set, so the state pass takes the power-up branch once power suffices instead of
    // the activate pulse.
    r->flags |= kResOn;
    raise_desired(r);
}

int resourceForceOff(Resource* r)
{
    if (r == nullptr) {
        return 0;
    }
    // The in-use bit is kept, unlike in resourceDeactivate, so a use can resume when the system
    // comes back on.
    r->flags &= ~kResOn;
    r->desiredOutput = 0.0f;
    return (r->flags & kResHeldOutput) != 0 ? 1 : 0;
}

void resourceStatePass(Resource* r)
{
    if (r == nullptr) {
        return;
    }
    // The parent goes first, so flags that a group's callbacks set on its subresources are settled
    // in the same pass.
    state_step(r);
    for (int32_t i = 0; i < r->numResources; ++i) {
        resourceStatePass(r->subresources[i]);
    }
}

float resourceGetReadiness(const Resource* resource)
{
    if (resource == nullptr || (resource->flags & kResOn) == 0 || (resource->flags & kResCharging) != 0) {
        return 0.0f;
    }
    return resource->output < 1.0f ? resource->output : 1.0f;
}
