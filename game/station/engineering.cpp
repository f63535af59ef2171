/*
 * Turns the state of a ship's systems into the percentages and rows that a station can draw. The
 * percentage and the powered test share one helper, so a system that counts as unpowered also
 * reads 0 percent. The row builder goes through the ship's system pointers in a fixed order and
 * then appends the weapon banks. Nothing is kept between calls.
 */
#include "game/station/engineering.h"

#include "game/ship/resource.h"
#include "game/ship/ship.h"

namespace {

bool powered(const Resource* r)
{
    // A system with subsystems is judged by them alone; its own online bit is then not read.
    if (r->numResources <= 0) {
        return (r->flags & kResOnline) != 0;
    }
    for (int32_t i = 0; i < r->numResources; ++i) {
        const Resource* sub = r->subresources[i];
        if (sub != nullptr && (sub->flags & kResMarker) == 0 && (sub->flags & kResOnline) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int resourceChargePercent(const Resource* resource)
{
    if (resource == nullptr || !powered(resource)) {
        return 0;
    }
    const float output = resourceGetOutput(resource);
    double percent = 0.0;
    if (resource->ship != nullptr && resource == resource->ship->ecm) {
        percent = 100.0 * output;
    } else {
        // The reference is the output at power-low, so the result can pass 100: an output of 30
        // against 20 at power-low gives 150.
        const float atPowerLow = resourceOutputAtPower(resource, resourceGetPowerLow(resource));
        if (atPowerLow == 0.0f) {
            return 0;
        }
        percent = 100.0 * output / atPowerLow;
    }
    return percent > 0.0 ? static_cast<int>(percent) : 0;
}

int resourceIsPowered(const Resource* resource)
{
    return resource != nullptr && powered(resource) ? 1 : 0;
}

int engineeringRowSpecs(Ship* ship, EngRowSpec* out)
{
    if (ship == nullptr) {
        return 0;
    }
    int count = 0;
    // Rows beyond kEngMaxRows are dropped, so out needs room for that many.
    auto add = [&](const char* label, Resource* r, int kind, int x, int y, int w, int h) {
        if (r != nullptr && count < kEngMaxRows) {
            out[count++] = EngRowSpec{label, r, kind, x, y, w, h};
        }
    };
    add("Damage Control", ship->damageControl, 0, 149, 45, 108, 8);
    add("Security", ship->security, 0, 149, 207, 108, 8);
    add("Transporters", ship->transporter, 0, 149, 224, 108, 8);
    add("Sick Bay", ship->medical, 3, 116, 263, 27, 12);
    add("Sensors", ship->scanners, 0, 149, 302, 108, 8);
    add("ECM", ship->ecm, 0, 149, 319, 108, 8);
    add("Tractor Beam", ship->tractorBeam, 0, 149, 359, 108, 8);
    add("Impulse", ship->impulse, 1, 119, 90, 160, 7);
    add("Warp", ship->warp, 2, 119, 105, 160, 7);
    add("Cloak", ship->cloak, 5, 116, 375, 27, 12);
    add("Shields", ship->shields, 4, 116, 391, 27, 12);
    // The banks follow the shields' row (or take its place); the fourth bank gets none.
    int n = ship->shields != nullptr ? 2 : 1;
    constexpr int kBanks[4] = {0, 1, 2, 4};
    for (int b : kBanks) {
        Resource* bank = ship->weaponBanks[b];
        // A bank that is one of the systems above (a ship may fit its tractor beam as a bank)
        // already has its row: a second row would list and switch the same system twice.
        bool listed = false;
        for (int i = 0; i < count; ++i) {
            listed = listed || out[i].resource == bank;
        }
        if (bank != nullptr && !listed) {
            // n moves on only when a bank gets a row, so a skipped bank leaves no gap: with
            // shields the first bank sits at y 407, without them at 391.
            add(bank->name, bank, 4, 116, 375 + 16 * n, 27, 12);
            ++n;
        }
    }
    return count;
}
