/*
 * Turns the state of ships and their resources into what the HUD shows: power bands, conditions,
 * distances, labels, weapon mount rows and status icons. Many readings take a level: below a
 * reading's threshold, numbers gain random noise that grows as the level falls, while names and
 * icons are withheld. For weapons, hudMountSlot picks the colour slot of one mount, and both the
 * row width and the row drawing skip the mounts for which it gives -1, so they count the same
 * mounts. Noise is drawn afresh on each call, so two calls with the same input can differ.
 */
#include "game/station/hud_readings.h"

#include "game/station/gauge.h"
#include "game/station/hud_draw.h"
#include "game/station/hud_pictures.h"
#include "game/station/hud_timers.h"
#include "game/ai/targeting/weapons.h"
#include "game/base/random.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "game/ship/weapon.h"

#include "engine/object.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kIconSlot = 7;
// Banks drawn in a mount row after bank 0, with their pictures and widths.
struct RowBank {
    int bank;
    int picture;
    int width;
};
// The pictures are HUD picture slots 7 to 9; bank 0 uses slot 6 and is laid out separately. The
// list order is the drawing order from left to right.
constexpr RowBank kRowBanks[] = {{1, 7, 10}, {2, 8, 10}, {4, 9, 12}};

bool marked(const Resource* r)
{
    return (r->flags & kResMarker) != 0;
}

// Uniform in [-spread / 2, spread / 2).
float offset(float spread)
{
    return randomFloat(spread) - spread * 0.5f;
}

float clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

const Resource* mountOf(const Resource* group, int index)
{
    if (group == nullptr || index < 0 || index >= group->numResources) {
        return nullptr;
    }
    return group->subresources[index];
}

// The firing point that the weapon resource carries (its datum), or null.
const WeaponMount* weaponMountOf(const Resource* weapon)
{
    const auto* mount = static_cast<const WeaponMount*>(weapon->data.p);
    // The datum is an untyped pointer, so it is accepted only if it points back to this same
    // weapon.
    return mount != nullptr && mount->resource == weapon ? mount : nullptr;
}

float chargeFraction(const Resource* r)
{
    // A weapon with no charge capacity counts as fully charged, which also avoids dividing by
    // zero.
    return r->maxCharge != 0.0f ? r->charge / r->maxCharge : 1.0f;
}

const Resource* arcGroup(const Ship* ship, int bank, int arc)
{
    // The arc is range-checked but the bank is not: callers must pass a valid bank index.
    return ship != nullptr && arc >= 0 && arc < 4 ? ship->banks[bank].arcSystems[arc] : nullptr;
}

// Mounts of the group that take a place in the row.
int placedMounts(const Ship* ship, const Resource* group)
{
    int n = 0;
    for (int i = 0; group != nullptr && i < group->numResources; ++i) {
        n += hudMountSlot(ship, group, i) != -1 ? 1 : 0;
    }
    return n;
}

void drawIcon(int picture, int x, int y)
{
    hudDrawPictureSlot(picture, x, y, kIconSlot);
}

bool resourceOn(Ship* ship, const char* name)
{
    const Resource* r = shipFindResource(ship, name);
    return r != nullptr && resourceIsOn(r) != 0;
}

}  // namespace

// Places the current power in one of five bands between the low and high marks, or 0 when it is
// below low or not positive. With low 10 and high 110 the limits are 34, 59, 84 and 109, so a
// power of 60 falls in band 3 and 110 in band 5.
int resourcePowerBand(const Resource* resource)
{
    if (resource == nullptr) {
        return 0;
    }
    const float a = resourceGetPowerLow(resource);
    const float b = resourceGetPowerHigh(resource);
    const float c = resource->currentPower;
    if (a > c || c <= 0.0f) {
        return 0;
    }
    const float span = b - a;
    const float steps[] = {0.24f, 0.49f, 0.74f, 0.99f};
    for (int i = 0; i < 4; ++i) {
        if (c <= a + steps[i] * span) {
            return i + 1;
        }
    }
    return 5;
}

// A resource without parts answers by its own flag. A group answers by its direct parts, and its
// own flag is not read: one part that is on and not a marker is enough.
int resourceIsOn(const Resource* resource)
{
    if (resource == nullptr) {
        return 0;
    }
    if (resource->numResources <= 0) {
        return (resource->flags & kResOn) != 0 ? 1 : 0;
    }
    for (int32_t i = 0; i < resource->numResources; ++i) {
        const Resource* sub = resource->subresources[i];
        if (sub != nullptr && (sub->flags & kResOn) != 0 && !marked(sub)) {
            return 1;
        }
    }
    return 0;
}

float resourceMountCondition(const Resource* bank)
{
    // A mount's weight is its damage modifier (one over its hit points), so a sturdy mount counts
    // for more. A mount without a weight adds nothing rather than an infinity.
    float sum = 0.0f;
    float weights = 0.0f;
    for (int32_t i = 0; bank != nullptr && i < bank->numResources; ++i) {
        const Resource* mount = bank->subresources[i];
        if (mount == nullptr || marked(mount) || mount->damageModifier <= 0.0f) {
            continue;
        }
        // Modifiers 0.1 and 0.5 give weights 10 and 2; with conditions 1.0 and 0.4 the mean is (10
        // + 0.8) / 12 = 0.9.
        const float w = 1.0f / mount->damageModifier;
        sum += resourceGetCondition(mount) * w;
        weights += w;
    }
    return weights > 0.0f ? sum / weights : 0.0f;
}

float hudNoisyFraction(float value, float level)
{
    // From level 0.75 up the value is exact apart from clamping. At level 0.25 the spread is 0.5,
    // so the reading strays by up to 0.25 either way.
    if (level < 0.75f) {
        value += offset(0.75f - level);
    }
    return clamp01(value);
}

float hudNoisyCondition(const Resource* resource, int ofMounts, float level)
{
    if (resource == nullptr) {
        return 0.0f;
    }
    const float value = ofMounts == 1 ? resourceMountCondition(resource) : resourceGetCondition(resource);
    return hudNoisyFraction(value, level);
}

float hudNoisySurfaceDistance(const Ship* a, const Ship* b, float level)
{
    if (a == nullptr || b == nullptr || a->model == nullptr || b->model == nullptr) {
        return 0.0f;
    }
    const Vec3& p = a->model->position;
    const Vec3& q = b->model->position;
    const float dx = p.x - q.x;
    const float dy = p.y - q.y;
    const float dz = p.z - q.z;
    float d = std::sqrt(dx * dx + dy * dy + dz * dz) - a->model->radius - b->model->radius;
    // Overlapping bounding spheres would give a negative gap; they read as touching.
    if (d < 0.0f) {
        d = 0.0f;
    }
    // The error is in proportion to the distance: at level 0 the factor lies between 0.95 and
    // 1.05, so 1000 reads as 950 to 1050.
    if (level < 0.1f) {
        d *= 1.0f + offset(0.1f - level);
    }
    return d < 0.0f ? 0.0f : d;
}

// Here the error does not depend on the value: at level 0 with a scale of 100 it is up to 5 either
// way.
float hudNoisyValue(float value, float scale, float level)
{
    return level >= 0.1f ? value : value + scale * offset(0.1f - level);
}

// The name needs level 0.5 and the class name 0.01; below that, or without a ship, the text is
// "Unknown". The buffer out must hold 32 bytes, and longer names are cut to 31 characters.
void hudTargetLabel(char* out, const Ship* ship, float level)
{
    const char* text = "Unknown";
    if (ship != nullptr && level >= 0.5f) {
        text = ship->name;
    } else if (ship != nullptr && level >= 0.01f) {
        text = ship->className;
    }
    std::snprintf(out, 32, "%s", text);
}

// The tests run from most to least urgent and the first that applies decides: not placed,
// destroyed, group badly damaged, still charging, then power and bearing on the target.
int hudMountSlot(const Ship* drawShip, const Resource* group, int index)
{
    const Resource* mount = mountOf(group, index);
    if (mount == nullptr || (mount->flags & kResOnline) == 0 || marked(mount)) {
        return -1;
    }
    if ((group->flags & kResDestroyed) != 0 || (mount->flags & kResDestroyed) != 0) {
        return 5;
    }
    if (resourceGetCondition(group) < 0.25f) {
        return hudBlink(2);
    }
    const int charged = static_cast<int>(chargeFraction(mount) * 7.0f);
    if (charged < 7) {
        // Charging runs through slots 38 down to 32: a half-charged mount gives trunc(3.5) = 3 and
        // so slot 35.
        return 38 - charged;
    }
    // Power is judged for the whole group, while charge and bearing belong to the single mount.
    const int band = resourcePowerBand(group);
    const Ship* target = drawShip != nullptr && drawShip->targetKind == 1 ? drawShip->targetShip : nullptr;
    if (target == nullptr || target->model == nullptr) {
        return 31;
    }
    const WeaponMount* point = weaponMountOf(mount);
    const Vec3& at = target->model->position;
    const bool bears = point != nullptr && CanMountHitPoint(mount->ship, at.x, at.y, at.z, point) != 0;
    if (bears) {
        // Band 0 gives 31 whether or not the mount bears; band 1 differs from it only when the
        // mount bears.
        return band == 1 ? 6 : (band == 2 || band == 3) ? 9 : (band == 4 || band == 5) ? 8 : 31;
    }
    return (band == 2 || band == 3) ? 51 : (band == 4 || band == 5) ? 43 : 31;
}

int hudMountRowWidth(const Ship* ship, int arc)
{
    const int front = placedMounts(ship, arcGroup(ship, 0, arc));
    // Bank 0 stands in two columns of 6 pixels, so its width stops at 12. Three mounts there, one
    // in bank 1 and two in bank 4 make 12 + 10 + 24 = 46.
    int width = front >= 2 ? 12 : front * 6;
    for (const RowBank& b : kRowBanks) {
        width += b.width * placedMounts(ship, arcGroup(ship, b.bank, arc));
    }
    return width;
}

namespace {

// Bank 0's mounts of the arc from (x, y) in two columns 6 pixels apart, a row every two mounts;
// the number of mounts placed.
int drawFrontBank(const Ship* ship, int x, int y, int arc)
{
    const Resource* front = arcGroup(ship, 0, arc);
    int w = 0;
    int h = 0;
    const uint8_t* rle = hudGetPicture(6, &w, &h);
    int placed = 0;
    for (int i = 0; front != nullptr && i < front->numResources; ++i) {
        const int slot = hudMountSlot(ship, front, i);
        if (slot == -1) {
            continue;
        }
        // The position follows the count of placed mounts, not the index, so skipped mounts leave
        // no gap. The third one placed starts the second row at (x, y + 6).
        hudDrawPicture(rle, w, h, x + 6 * (placed % 2), y + 6 * (placed / 2), slot);
        ++placed;
    }
    return placed;
}

// Banks 1, 2 and 4 of the arc in one row from (x, y), step pixels apart.
void drawOtherBanks(const Ship* ship, int x, int y, int arc, int step)
{
    for (const RowBank& b : kRowBanks) {
        const Resource* group = arcGroup(ship, b.bank, arc);
        int w = 0;
        int h = 0;
        const uint8_t* rle = hudGetPicture(b.picture, &w, &h);
        for (int i = 0; group != nullptr && i < group->numResources; ++i) {
            const int slot = hudMountSlot(ship, group, i);
            if (slot == -1) {
                continue;
            }
            hudDrawPicture(rle, w, h, x, y, slot);
            // x runs on from one bank to the next, so a bank with nothing to draw takes no room.
            x += step;
        }
    }
}

}  // namespace

void hudDrawMountRow(const Ship* ship, int x, int y, int arc)
{
    const int placed = drawFrontBank(ship, x, y, arc);
    // The other banks close up to bank 0: they start at x with none of its mounts placed, 6 pixels
    // on with one, and 12 with two or more.
    drawOtherBanks(ship, x + (placed >= 2 ? 12 : placed * 6), y + 1, arc, 10);
}

void hudDrawPanelWeapons(const Ship* ship, int x, int y)
{
    drawFrontBank(ship, x, y, 0);
    // The offset is fixed here, so the other banks stay in place however many mounts bank 0 shows.
    // Only arc 0 is drawn.
    drawOtherBanks(ship, x + 13, y, 0, 11);
}

void hudDrawJammingIcon(Ship* ship, int x, int y, float level)
{
    if (ship != nullptr && level >= 0.25f && resourceOn(ship, "Jamming")) {
        drawIcon(42, x, y);
    }
}

void hudDrawEcmIcon(Ship* ship, int x, int y, float level)
{
    if (ship != nullptr && level >= 0.25f && resourceOn(ship, "ECM")) {
        drawIcon(43, x, y);
    }
}

void hudDrawArmedIcon(Ship* ship, int x, int y, float level)
{
    if (ship == nullptr || level < 0.5f) {
        return;
    }
    // Bank 3 is not looked at.
    constexpr int kArmedBanks[] = {0, 1, 2, 4};
    for (int bank : kArmedBanks) {
        for (int arc = 0; arc < 4; ++arc) {
            // A ship without a group in some arc passes null here, which resourceIsOn answers with
            // 0. The first group that is on settles it, so the icon is drawn once at most.
            if (resourceIsOn(arcGroup(ship, bank, arc)) != 0) {
                drawIcon(44, x, y);
                return;
            }
        }
    }
}

void hudDrawEnemyJammingIcon(const Ship* ship, int x, int y)
{
    if (ship != nullptr && shipGetEnemyJamming(ship) > 0.0f) {
        drawIcon(45, x, y);
    }
}

void hudDrawPip(Ship* ship, int x, int y, int picture, int staticPicture)
{
    drawIcon(picture, x, y);
    // The static goes on after the picture so that it covers it.
    if (hudScannersBlind(ship) != 0) {
        hudDrawPictureStatic(staticPicture, x, y, 0.5f);
    }
}
