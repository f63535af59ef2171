/*
 * Shares a ship's generator output among its resources and turns each share into charge, light
 * levels and gauge readings. shipPowerPass drives the frame: it raises the focus, walks the
 * resource trees to fill g_table with requests, serves them bucket by bucket, then runs the state
 * pass and puts the focus priorities back. Requests hold pointers to each resource's currentPower,
 * so serving writes straight into the resources. resourceUpdateCharge reads that currentPower, so
 * it gives this frame's result only after serving. The light, gauge and dump functions at the end
 * distribute no power.
 */
#include "game/ship/power.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "game/ai/targeting/rpower.h"
#include "game/base/eventq.h"
#include "game/base/frame.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/sound/soundfx.h"
#include "game/station/hud.h"
#include "zwk/debug.h"

namespace {

// One table for every ship: the pass fills and serves it for one ship at a time.
PowerBucketTable g_table;
// The focus resource's subresources' own above-powerLow priorities, kept across the pass; grown
// once, reused every frame.
std::vector<int32_t> g_focusSaved;

// The result indexes the bucket table, so kResourceMaxPriority has to stay below kPowerBuckets.
int32_t clamp_priority(int32_t p)
{
    return p < 0 ? 0 : (p > kResourceMaxPriority ? kResourceMaxPriority : p);
}

// A cloak-sensitive resource gets no power while its ship is cloaked or changing either way, nor
// while the cloak itself carries kResPulseUse. A resource without a ship, or on a ship without a
// cloak, is never blocked.
bool cloak_blocks(const Resource* r)
{
    const Ship* ship = r->ship;
    if ((r->flags & kResCloakSensitive) == 0 || ship == nullptr || ship->cloak == nullptr) {
        return false;
    }
    return (ship->flags & (kShipCloaked | kShipDecloaking | kShipCloaking)) != 0 ||
           (ship->cloak->flags & kResPulseUse) != 0;
}

// The entry keeps the address of r->currentPower, so the resource must stay alive and in place
// until the table has been served. When the bucket is full the amount is not asked for elsewhere,
// and the resource goes without that part this frame.
void add_entry(PowerBucketTable* table, int32_t bucket, float amount, Resource* r)
{
    bucket = clamp_priority(bucket);
    int32_t& count = table->counts[bucket];
    if (count >= kPowerBucketEntries) {
        debug_print("ERROR: Buckets too small in function OrganizePowerRequestsViaBucketsAux!\n");
        return;
    }
    table->entries[bucket][count++] = PowerRequest{amount, &r->currentPower, r};
}

// Goes by identity: r counts only if it is the very object listed in its ship's shieldFacings.
bool is_shield_facing(const Resource* r)
{
    if (r->ship == nullptr) {
        return false;
    }
    for (const Resource* facing : r->ship->shieldFacings) {
        if (facing == r) {
            return true;
        }
    }
    return false;
}

float generation(const Ship* ship, float (*fn)(const Generator*))
{
    float sum = 0.0f;
    for (const Generator* g : ship->generators) {
        sum += fn(g);
    }
    return sum;
}

// The first subresource of the bank system's group whose name begins with the letter.
const Resource* bank_group_mount(const Resource* bank, char letter)
{
    if (bank == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < bank->numResources; ++i) {
        const Resource* group = bank->subresources[i];
        // Setting bit 0x20 turns an ASCII capital into its small letter, so the letter passed in
        // must be a small one.
        if ((group->name[0] | 0x20) == letter) {
            // The first group with the letter decides: if it is empty the answer is null, and
            // later groups are not tried.
            return group->numResources > 0 ? group->subresources[0] : nullptr;
        }
    }
    return nullptr;
}

float ratio(float value, float whole)
{
    // A gauge over nothing shows empty.
    return whole != 0.0f ? value / whole : 0.0f;
}

// Writes a node before its subresources. The last figure of a charging line is total minus
// remaining time: 10 seconds in total with 4 left prints 6.
void dump_tree(FILE* file, const Resource* r)
{
    if ((r->flags & kResCharging) != 0) {
        const float left = resourceSecondsToFull(r);
        const float total = resourceTotalRechargeTime(r);
        std::fprintf(file, "%s%s recharging, time left %f, total time to recharge %f, started %f\n", "", r->name,
                     static_cast<double>(left), static_cast<double>(total), static_cast<double>(total - left));
    } else {
        std::fprintf(file, "%s%s recharged\n", "", r->name);
    }
    for (int32_t i = 0; i < r->numResources; ++i) {
        dump_tree(file, r->subresources[i]);
    }
}

}  // namespace

float resourceGetRequestedPower(const Resource* r)
{
    if (r == nullptr || (r->flags & kResDestroyed) != 0) {
        return 0.0f;
    }
    // A resource that is off may still ask while an activation is pending.
    if ((r->flags & kResOn) == 0 && r->pendingActivation == nullptr) {
        return 0.0f;
    }
    if (cloak_blocks(r)) {
        return 0.0f;
    }
    float d = r->desiredOutput;
    // With kResHeldOutput set, desiredOutput is an output level and has to be converted to the
    // power that yields it; otherwise it is taken as the power itself.
    if ((r->flags & kResHeldOutput) != 0) {
        d = resourcePowerForOutput(r, r->desiredOutput);
    }
    return d > 0.0f ? d : 0.0f;
}

void OrganizePowerRequestsViaBucketsAux(Ship* ship, Resource* r, PowerBucketTable* table)
{
    if (r == nullptr) {
        return;
    }
    // Serving adds to currentPower, since one resource can have two entries, so last frame's value
    // must be cleared first. This happens even for resources that ask for nothing.
    r->currentPower = 0.0f;
    const float d = resourceGetRequestedPower(r);
    if (d > 0.0f) {
        const float powerLow = resourceGetPowerLow(r);
        // The part up to powerLow and the part above it compete at separate priorities. Asking 10
        // with a powerLow of 4 puts 4 in the powerLowPriority bucket and 6 in the
        // abovePowerLowPriority bucket.
        if (d > powerLow) {
            add_entry(table, r->powerLowPriority, powerLow, r);
            add_entry(table, r->abovePowerLowPriority, d - powerLow, r);
        } else {
            add_entry(table, r->powerLowPriority, d, r);
        }
    }
    // Subresources are visited whatever the state of their parent; each one's own flags decide
    // whether it asks.
    for (int32_t i = 0; i < r->numResources; ++i) {
        OrganizePowerRequestsViaBucketsAux(ship, r->subresources[i], table);
    }
}

void shipServePowerRequests(Ship* ship, PowerBucketTable* table)
{
    float avail[kShipGenerators];
    for (int j = 0; j < kShipGenerators; ++j) {
        avail[j] = GetGeneratorOutput(ship->generators[j]);
    }
    for (int b = 0; b < kPowerBuckets; ++b) {
        const int32_t n = table->counts[b];
        if (n == 0) {
            continue;
        }
        const float supply = avail[0] + avail[1] + avail[2];
        // Once the generators are empty no later bucket can get anything, and its resources stay
        // at the zero set while the requests were collected.
        if (supply == 0.0f) {
            break;
        }
        // The whole bucket is summed before anything is handed out, because the fraction must be
        // the same for each entry. With 30 left and two requests of 20, f is 0.75 and both get 15.
        float asked = 0.0f;
        for (int32_t e = 0; e < n; ++e) {
            asked += table->entries[b][e].amount;
        }
        // A short bucket gives every request in it the same fraction.
        const float f = supply < asked ? supply / asked : 1.0f;
        for (int32_t e = 0; e < n; ++e) {
            const PowerRequest& request = table->entries[b][e];
            float a = request.amount * f;
            // Drains the generators in index order, moving to the next when one runs dry. A share
            // of 15 against 10 and 20 left takes 10 from the first and 5 from the second. Any
            // rounding remainder after the last generator is dropped.
            for (float& left : avail) {
                if (a <= left) {
                    left -= a;
                    *request.target += a;
                    break;
                }
                *request.target += left;
                a -= left;
                left = 0.0f;
            }
        }
    }
    ship->spareGeneration = avail[0] + avail[1] + avail[2];
}

// The order matters: the focus must be raised before requests are collected, because each request
// is filed under the priority the resource has at that moment, and the state pass must wait until
// currentPower is final.
void shipPowerPass(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    Resource* focus = ship->focus;
    int32_t focusSaved = 0;
    if (focus != nullptr) {
        focusSaved = focus->abovePowerLowPriority;
        // Priority 0 is the first bucket served, so the focus and its direct subresources are
        // supplied ahead of higher numbers. Deeper descendants keep their own priorities.
        focus->powerLowPriority = focus->abovePowerLowPriority = 0;
        g_focusSaved.resize(static_cast<size_t>(focus->numResources));
        for (int32_t i = 0; i < focus->numResources; ++i) {
            Resource* sub = focus->subresources[i];
            g_focusSaved[static_cast<size_t>(i)] = sub->abovePowerLowPriority;
            sub->powerLowPriority = sub->abovePowerLowPriority = 0;
        }
    }
    // Clearing the counts is enough: old entries beyond a count are never read.
    for (int32_t& count : g_table.counts) {
        count = 0;
    }
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        OrganizePowerRequestsViaBucketsAux(ship, ship->resources[i], &g_table);
    }
    shipServePowerRequests(ship, &g_table);
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        resourceStatePass(ship->resources[i]);
    }
    if (focus != nullptr) {
        focus->powerLowPriority = focus->abovePowerLowPriority = clamp_priority(focusSaved);
        // The second bound keeps the loop inside the saved values should the focus have more
        // subresources now than when they were saved.
        for (int32_t i = 0; i < focus->numResources && static_cast<size_t>(i) < g_focusSaved.size(); ++i) {
            Resource* sub = focus->subresources[i];
            sub->powerLowPriority = sub->abovePowerLowPriority = clamp_priority(g_focusSaved[static_cast<size_t>(i)]);
        }
    }
}

void resourceUpdateCharge(Resource* r)
{
    if (r == nullptr) {
        return;
    }
    float values[kResFunctions];
    resourceFunctionValues(r, r->currentPower, values);
    r->output = values[kResFunctionOutput];
    r->chargeRate = values[kResFunctionChargeRate];
    r->maxCharge = values[kResFunctionMaxCharge];
    // Output, charge rate and maximum have been refreshed by now; only the charge and its flag are
    // left alone for such a resource.
    if ((r->flags & kResNoCharging) != 0) {
        return;
    }
    const float dt = static_cast<float>(mainGetFrameSeconds());
    float c = dt;
    // Only the part of the frame after the delay ends counts for charging. A delay of 0.25 in a
    // frame of 0.5 seconds goes to -0.25, so c becomes 0.25 and the delay is reset to 0.
    if (r->chargeDelay > 0.0f) {
        r->chargeDelay -= dt;
        if (r->chargeDelay >= 0.0f) {
            return;
        }
        c = -r->chargeDelay;
        r->chargeDelay = 0.0f;
    }
    if (c <= 0.0f) {
        return;
    }
    const float old = r->charge;
    r->charge += c * r->chargeRate;
    // This also pulls the charge down when the maximum has fallen below it, for instance because
    // less power arrived.
    if (r->charge > r->maxCharge) {
        r->charge = r->maxCharge;
    }
    // Shield facings report each change to the sound code as fractions of the current maximum,
    // before and after.
    if (r->charge != old && is_shield_facing(r)) {
        sfxResourceReport(r, ratio(old, r->maxCharge), ratio(r->charge, r->maxCharge));
    }
    if (r->charge < r->maxCharge) {
        r->flags |= kResCharging;
    } else {
        r->flags &= ~kResCharging;
    }
}

namespace {

// A missing system gives 1, the level of a part that glows as modelled, while one that is present
// but destroyed or offline gives 0.
float system_level(const Resource* r)
{
    if (r == nullptr) {
        return 1.0f;
    }
    if ((r->flags & kResDestroyed) != 0 || !resourceIsOnline(r)) {
        return 0.0f;
    }
    const float most = r->functions[0].ohigh;
    // Written as a negation so that a NaN maximum is caught along with zero and negative ones
    // before the division.
    if (!(most > 0.0f)) {
        return 1.0f;
    }
    const float level = r->output / most;
    return level > 0.0f ? (level < 1.0f ? level : 1.0f) : 0.0f;
}

}  // namespace

void shipLightLevels(const Ship* ship, float levels[kShipLightGroups])
{
    // The defaults come first, so the early return for a null ship and each skipped group below
    // leave a valid level.
    for (int g = 0; g < kShipLightGroups; ++g) {
        levels[g] = 1.0f;
    }
    if (ship == nullptr) {
        return;
    }
    const float most = generation(ship, GetGeneratorMaxOutput);
    // With no generator capacity group 1 keeps its default of 1.
    if (most > 0.0f) {
        const float level = generation(ship, GetGeneratorOutput) / most;
        levels[1] = level > 0.0f ? (level < 1.0f ? level : 1.0f) : 0.0f;
    }
    levels[2] = system_level(ship->warp);
    levels[3] = system_level(ship->impulse);
    levels[7] = system_level(ship->sensors);
    // The three arrays run in parallel: bank 1 lights groups 5 and 9, bank 4 groups 4 and 8, bank
    // 2 groups 6 and 10.
    constexpr int kBanks[3] = {1, 4, 2};
    constexpr int kForeGroups[3] = {5, 4, 6};
    constexpr int kAftGroups[3] = {9, 8, 10};
    for (int i = 0; i < 3; ++i) {
        const Resource* bank = ship->weaponBanks[kBanks[i]];
        if (bank != nullptr) {
            levels[kForeGroups[i]] = system_level(bank_group_mount(bank, 'f'));
            levels[kAftGroups[i]] = system_level(bank_group_mount(bank, 'a'));
        }
    }
}

// Unlike the light levels, most gauges of a missing system read empty instead of full.
void shipFillPowerGauges(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    hudSetGauge(1, ratio(generation(ship, GetGeneratorOutput), generation(ship, GetGeneratorMaxOutput)));

    const float warpEff = ship->warp != nullptr ? ship->warp->efficiency : 0.0f;
    // The warp gauge rests at a quarter of the efficiency. Either of the first two flags raises it
    // to the full efficiency; the third scales it with warpFactor, from 0.25 at factor 0 through
    // 0.625 at 4 to 1 at 8.
    float warp = warpEff * 0.25f;
    if ((ship->flags & (0x1000000u | 0x8000000u)) != 0) {
        warp = warpEff;
    } else if ((ship->flags & 0x800000u) != 0) {
        warp = ship->warp != nullptr ? warpEff * static_cast<float>(ship->warpFactor * 0.125 * 0.75 + 0.25) : 1.0f;
    }
    // A warpFactor above 8 or an efficiency above 1 would overrun the gauge, hence the cap.
    hudSetGauge(2, warp > 1.0f ? 1.0f : warp);

    const float speed = std::sqrt(ship->velocity[0] * ship->velocity[0] + ship->velocity[1] * ship->velocity[1] +
                                  ship->velocity[2] * ship->velocity[2]);
    hudSetGauge(3, ratio(speed, ship->maxVelocity));

    // Same bank order and numbering as in shipLightLevels, but these slots show the stored charge
    // against its maximum, not the output.
    constexpr int kBanks[3] = {1, 4, 2};
    constexpr int kForeSlots[3] = {5, 4, 6};
    constexpr int kAftSlots[3] = {9, 8, 10};
    for (int i = 0; i < 3; ++i) {
        const Resource* bank = ship->weaponBanks[kBanks[i]];
        const Resource* fore = bank_group_mount(bank, 'f');
        hudSetGauge(kForeSlots[i], fore != nullptr ? ratio(fore->charge, fore->functions[kResFunctionMaxCharge].ohigh)
                                                   : 0.0f);
        const Resource* aft = bank_group_mount(bank, 'a');
        hudSetGauge(kAftSlots[i],
                    aft != nullptr ? ratio(aft->charge, resourceGetBestOutput(aft, kResFunctionMaxCharge)) : 0.0f);
    }
    hudSetGauge(7, ship->sensors != nullptr ? ship->sensors->efficiency : 0.0f);
}

void shipDumpCharges()
{
    FILE* file = std::fopen("ships.dmp", "a");
    if (file == nullptr) {
        debug_print("Couldn't open ships.dmp for write\n");
        return;
    }
    // shipNext starts the walk when given null and ends it by returning null.
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        for (int32_t i = 0; i < ship->resourceCount; ++i) {
            dump_tree(file, ship->resources[i]);
        }
    }
    eventQueueDump(file);
    std::fclose(file);
}
