/*
 * Keeps one shared set of repair rates for the listed systems and steers their sum back to the sum
 * of their base rates. engRatesList fills the list that the other functions index; engRateChange
 * moves a difference to or from the unlocked systems and ends in engRatesRebalance, which hands
 * out what is left over and saves the rates. Locks and saved rates outlive the list and are
 * matched by list position. engineerRestoreDCValues sets the saved rates again, and engRatesFrame
 * repeats that for four frames.
 */
#include "game/station/engineering_rates.h"

#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/station/columns.h"
#include "game/station/station.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

namespace {

constexpr float kMinRate = 500.0f;

struct Rates {
    Resource** list = nullptr;
    int count = 0;
    bool locked[kEngRateSaved] = {};
    float saved[kEngRateSaved] = {};
    bool savedAny = false;
    // While set, engRatesRebalance leaves saved alone, so the rates of a newly set up ship cannot
    // replace the player's.
    bool restoring = false;
    int restoreCountdown = 0;
    int resetCountdown = 0;
};
Rates g_rates;

float base(const Resource* r)
{
    // The floor makes the base at least 500 and so the top at least 1500, which keeps the divisor
    // in engRateFraction above zero.
    return std::max(r->defaultRepairRate, kMinRate);
}

float top(const Resource* r)
{
    return 3.0f * base(r);
}

bool takes_part(const Resource* r)
{
    if (r == nullptr) {
        return false;
    }
    // A system with a place on the model is one the screens' 3D view can pick.
    if (strcasecmp(r->name, "shields") == 0 || r->modelPartCount > 0) {
        return true;
    }
    // A system that does not qualify itself still takes part when something below it, at any
    // depth, does.
    for (int32_t i = 0; i < r->numResources; ++i) {
        if (takes_part(r->subresources[i])) {
            return true;
        }
    }
    return false;
}

bool locked(int i)
{
    // Systems from index 20 on have no lock entry and count as unlocked.
    return i < kEngRateSaved && g_rates.locked[i];
}

void set_rate(Resource* r, float rate)
{
    r->repairRate = rate;
    // Subsystems one level down get the same rate, except hidden ones; deeper levels are not
    // touched.
    for (int32_t i = 0; i < r->numResources; ++i) {
        Resource* sub = r->subresources[i];
        if (sub != nullptr && (sub->flags & kResHiddenSystem) == 0) {
            sub->repairRate = rate;
        }
    }
}

}  // namespace

int engRatesList(Ship* ship)
{
    engRatesFree();
    Resource** all = nullptr;
    int count = 0;
    stationListResources(ship, &all, &count);
    int kept = 0;
    // Filters in place: kept never passes i, so no entry is overwritten before it is read.
    for (int i = 0; i < count; ++i) {
        if (takes_part(all[i])) {
            all[kept++] = all[i];
        }
    }
    if (kept == 0) {
        std::free(all);
        all = nullptr;
    }
    g_rates.list = all;
    g_rates.count = kept;
    return kept;
}

void engRatesFree()
{
    std::free(g_rates.list);
    g_rates.list = nullptr;
    g_rates.count = 0;
}

int engRatesCount()
{
    return g_rates.count;
}

Resource* engRatesSystem(int index)
{
    return index >= 0 && index < g_rates.count ? g_rates.list[index] : nullptr;
}

float engRateFraction(const Resource* r)
{
    if (r == nullptr || (r->flags & kResDestroyed) != 0) {
        return 0.0f;
    }
    // For a base of 1000 the top is 3000: rate 500 gives 1, rate 1000 gives 1 - 500 / 2500 = 0.8
    // and rate 3000 gives 0. A lower rate is thus a larger fraction.
    const float a = 1.0f - (r->repairRate - kMinRate) / (top(r) - kMinRate);
    return std::max(a, 0.0f);
}

void engRateChange(int index, float target)
{
    Resource* s = engRatesSystem(index);
    if (s == nullptr || locked(index) || target == s->repairRate) {
        return;
    }
    target = std::clamp(target, kMinRate, top(s));
    // Positive when the system gives up rate, negative when it takes some. Take three systems with
    // base and rate 1000, the first to go to 1600: d is -600, part -300, the others drop to 700,
    // taken is -600 and the first ends at 1600, so the sum is still 3000.
    const float d = s->repairRate - target;
    int n = 0;
    float roomUp = 0.0f;
    float roomDown = 0.0f;
    for (int i = 0; i < g_rates.count; ++i) {
        const Resource* r = g_rates.list[i];
        if (i != index && !locked(i)) {
            ++n;
            roomUp += top(r) - r->repairRate;
            roomDown += r->repairRate - kMinRate;
        }
    }
    // Refused when the others cannot take in the whole change, and also when it would use up their
    // room exactly. In the example a target of 2000 needs 1000 and the room down is 2 * 500 =
    // 1000, so no rate moves.
    if (n == 0 || (d > 0.0f && d >= roomUp) || (d < 0.0f && -d >= roomDown)) {
        engRatesRebalance();
        return;
    }
    // What the others take in; one held at its limit takes less, and S gives up only that much.
    const float part = d / static_cast<float>(n);
    float taken = 0.0f;
    for (int i = 0; i < g_rates.count; ++i) {
        Resource* r = g_rates.list[i];
        if (i == index || locked(i)) {
            continue;
        }
        const float now = std::clamp(r->repairRate + part, kMinRate, top(r));
        taken += now - r->repairRate;
        set_rate(r, now);
    }
    // With the others at 600 and 1400, a change from 1000 to 1400 has part -200: they go to 500
    // and 1200, taken is -300 and the system ends at 1300.
    set_rate(s, std::clamp(s->repairRate - taken, kMinRate, top(s)));
    engRatesRebalance();
}

void engRateSetFraction(int index, float fraction)
{
    const Resource* s = engRatesSystem(index);
    if (s == nullptr) {
        return;
    }
    const float a = std::clamp(fraction, 0.0f, 1.0f);
    // The inverse of engRateFraction: with a top of 3000, a = 0.8 gives 2500 * 0.2 + 500 = 1000.
    engRateChange(index, (top(s) - kMinRate) * (1.0f - a) + kMinRate);
}

void engRatesRebalance()
{
    float sumR = 0.0f;
    float sumB = 0.0f;
    int smallest = -1;
    int largest = -1;
    for (int i = 0; i < g_rates.count; ++i) {
        const Resource* r = g_rates.list[i];
        // Locked systems count in both sums, though they are not candidates for the difference.
        sumR += r->repairRate;
        sumB += base(r);
        if (locked(i)) {
            continue;
        }
        if (smallest < 0 || r->repairRate < g_rates.list[smallest]->repairRate) {
            smallest = i;
        }
        if (largest < 0 || r->repairRate > g_rates.list[largest]->repairRate) {
            largest = i;
        }
    }
    if (smallest >= 0) {
        const float diff = sumB - sumR;
        Resource* r = g_rates.list[diff > 0.0f ? smallest : largest];
        set_rate(r, r->repairRate + diff);
    }
    if (!g_rates.restoring) {
        for (int i = 0; i < g_rates.count && i < kEngRateSaved; ++i) {
            g_rates.saved[i] = g_rates.list[i]->repairRate;
        }
        g_rates.savedAny = true;
    }
}

void engRatesReset()
{
    for (bool& l : g_rates.locked) {
        l = false;
    }
    for (int i = 0; i < g_rates.count; ++i) {
        set_rate(g_rates.list[i], base(g_rates.list[i]));
    }
    engRatesRebalance();
}

void engRatesResetFor(int frames)
{
    g_rates.resetCountdown = frames;
}

Resource** engRatesItems()
{
    return g_rates.list;
}

void engRateSetLocked(int index, bool value)
{
    if (index >= 0 && index < kEngRateSaved) {
        g_rates.locked[index] = value;
    }
}

bool engRateLocked(int index)
{
    return index >= 0 && locked(index);
}

void engRatesFrame()
{
    // The reset comes first, so a pending restore has the last word in the frame.
    if (g_rates.resetCountdown > 0) {
        --g_rates.resetCountdown;
        engRatesReset();
    }
    if (g_rates.restoreCountdown > 0) {
        --g_rates.restoreCountdown;
        if (g_rates.savedAny) {
            for (int i = 0; i < g_rates.count && i < kEngRateSaved; ++i) {
                set_rate(g_rates.list[i], g_rates.saved[i]);
            }
            engRatesRebalance();
        }
        // Once the restore is done the screens save the player's changes again.
        if (g_rates.restoreCountdown == 0) {
            g_rates.restoring = false;
        }
    }
}

void engForgetSavedRates()
{
    for (int i = 0; i < kEngRateSaved; ++i) {
        g_rates.locked[i] = false;
        g_rates.saved[i] = 0.0f;
    }
    g_rates.savedAny = false;
    g_rates.restoring = false;
}

void engineerRestoreDCValues(Ship* ship)
{
    if (ship == nullptr || strcasecmp(ship->name, "external camera") == 0 || !g_rates.savedAny) {
        return;
    }
    g_rates.restoreCountdown = 4;
    g_rates.restoring = true;
    // An open screen already has a list, which must stay; otherwise one is built for this call and
    // freed again.
    const bool opened = g_rates.list == nullptr;
    if (opened) {
        engRatesList(ship);
    }
    for (int i = 0; i < g_rates.count && i < kEngRateSaved; ++i) {
        set_rate(g_rates.list[i], g_rates.saved[i]);
    }
    engRatesRebalance();
    if (opened) {
        engRatesFree();
    }
}

void engineeringShipReplaced()
{
    // From here on nothing is saved until engRatesFrame ends a restore or engForgetSavedRates
    // clears the flag.
    g_rates.restoring = true;
}
