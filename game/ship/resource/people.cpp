/*
 * Keeps head counts of people in four states, from healthy through wounded and critical to dead,
 * and moves people between them. Combat damage and medical treatment both shift people through
 * PeopleTransfer, which also queues the spoken injury warnings for the player's ship. The medical
 * system holds the time of its last treatment in its data cell: medicalInit sets it, and
 * medicalUpdate treats crew and marines for the time since then. A null group is accepted
 * throughout and counts as empty.
 */
#include "game/ship/resource/people.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/math.h"
#include "game/base/clock.h"
#include "game/base/random.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/sound/soundfx.h"
#include "zwk/debug.h"

namespace {

constexpr const char* kCategoryNames[4] = {"Healthy", "Wounded", "Critical", "Dead"};
// Shares of damage that become wounded, critical and dead, in that order; they add up to 1, so the
// amount is the expected number of casualties.
constexpr float kCasualtyWeights[3] = {0.19f, 0.39f, 0.42f};
constexpr double kSecondsPerDay = 86400.0;

// Categories come from scripts as well: anything outside 0..3 is refused.
bool one_category(int c)
{
    return c >= 0 && c < 4;
}

int total(const PeopleGroup* g)
{
    return g != nullptr ? g->counts[0] + g->counts[1] + g->counts[2] + g->counts[3] : 0;
}

// The injured share of the player's crew and second group together; -1 when g is not one of them.
double player_injured_share(const PeopleGroup* g)
{
    // The dead stay in the total and count as injured. With 90 of 100 healthy in one group and 20
    // of 20 in the other, the share is 10 / 120, about 0.083.
    const Ship* player = shipGetPlayer();
    if (player == nullptr || g == nullptr || (g != player->crew && g != player->crew2)) {
        return -1.0;
    }
    const int all = total(player->crew) + total(player->crew2);
    if (all == 0) {
        return 0.0;
    }
    const int healthy = PeopleGetQuantity(player->crew, 0) + PeopleGetQuantity(player->crew2, 0);
    return static_cast<double>(all - healthy) / all;
}

// Positive output moves people one state towards healthy, anything else one state towards dead;
// its size is the chance per day, scaled to dt seconds.
void treat(PeopleGroup* g, float output, double dt)
{
    if (g == nullptr) {
        return;
    }
    const int direction = output > 0.0f ? -1 : 1;
    double rate = output > 0.0f ? output : -output;
    // A rate above 1 would raise a negative base to a fractional power.
    if (rate > 1.0) {
        rate = 1.0;
    }
    // Wounded go before critical, so when healing nobody climbs from critical to healthy in one
    // call.
    for (int c = 1; c <= 2; ++c) {
        const int n = g->counts[c];
        if (n <= 0) {
            continue;
        }
        const double p = chanceOverTime(rate, dt / kSecondsPerDay);
        int k = static_cast<int>(n * p);
        // Short steps usually truncate to nobody, so one person may move with the chance that at
        // least one of n would. For n = 20 and p = 0.01, n * p is 0.2, and the draw succeeds about
        // 18% of the time.
        if (k == 0 && randomFloat(1.0f) < 1.0 - std::pow(1.0 - p, n)) {
            k = 1;
        }
        if (k > 0) {
            const int moved = PeopleTransfer(g, c, c + direction, k);
            debug_print("Medical - Transfering %d people from %s to %s.\n", moved, kCategoryNames[c],
                        kCategoryNames[c + direction]);
        }
    }
}

}  // namespace

PeopleGroup* peopleNew()
{
    auto* g = static_cast<PeopleGroup*>(std::calloc(1, sizeof(PeopleGroup)));
    if (g != nullptr) {
        // Both factors multiply in peopleValue, so leaving them at calloc's zero would make the
        // group worthless.
        g->experience = 1.0f;
        g->strength = 1.0f;
    }
    return g;
}

void peopleFree(PeopleGroup* group)
{
    std::free(group);
}

void PeopleSetQuantity(PeopleGroup* group, int category, int n)
{
    if (group == nullptr) {
        return;
    }
    n = n < 0 ? 0 : n;
    // Every category gets n, not a share of it: setting all to 5 makes PeopleGetQuantity return 20
    // for all.
    if (category == kPeopleAll) {
        for (int& c : group->counts) {
            c = n;
        }
    } else if (one_category(category)) {
        group->counts[category] = n;
    } else {
        std::fprintf(stderr, "Invalid group specifier to PeopleSetQuantity.\n");
    }
}

int PeopleGetQuantity(const PeopleGroup* group, int category)
{
    if (group == nullptr) {
        return 0;
    }
    if (category == kPeopleAll) {
        return total(group);
    }
    if (!one_category(category)) {
        std::fprintf(stderr, "Invalid group specifier to PeopleGetQuantity.\n");
        return 0;
    }
    return group->counts[category];
}

void PeopleAddQuantity(PeopleGroup* group, int category, int n)
{
    if (group == nullptr) {
        return;
    }
    if (!one_category(category)) {
        std::fprintf(stderr, "Invalid group specifier to PeopleAddQuantity.\n");
        return;
    }
    // A negative n removes people, and the count stops at 0: 3 with -5 added gives 0.
    const long long v = static_cast<long long>(group->counts[category]) + n;
    group->counts[category] = v < 0 ? 0 : static_cast<int>(v);
}

// Moves at most n people and returns how many really moved, limited by those present. Taking from
// all categories drains healthy first, then wounded, critical and dead.
int PeopleTransfer(PeopleGroup* group, int from, int to, int n)
{
    if (from < 0 || from > kPeopleAll) {
        std::fprintf(stderr, "Invalid from group specifier to PeopleTransfer.\n");
        return 0;
    }
    if (to < 0 || to > kPeopleAll) {
        std::fprintf(stderr, "Invalid to group specifier to PeopleTransfer.\n");
        return 0;
    }
    if (group == nullptr) {
        return 0;
    }
    n = n < 0 ? 0 : n;
    // Must be read before the counts change. It stays -1, which disables the warnings below,
    // unless healthy people leave one of the player's two groups.
    const double before = from == kPeopleHealthy ? player_injured_share(group) : -1.0;
    int taken = 0;
    for (int c = 0; c < 4; ++c) {
        if (from != kPeopleAll && c != from) {
            continue;
        }
        const int k = group->counts[c] < n - taken ? group->counts[c] : n - taken;
        group->counts[c] -= k;
        taken += k;
    }
    if (to == kPeopleAll) {
        for (int& c : group->counts) {
            c += taken / 4;
        }
        // The remainder of the even split goes to the dead, so nobody is lost: 7 people give 1 to
        // each category and 3 more to the dead.
        group->counts[kPeopleDead] += taken % 4;
    } else {
        group->counts[to] += taken;
    }
    if (before >= 0.0) {
        const int cues = peopleInjuryCues(before, player_injured_share(group));
        if ((cues & 1) != 0) {
            sfxQueueSpeech(2, 256, "med03", nullptr, nullptr, -1.0f, 5.0f, 5, nullptr, 0);
        }
        if ((cues & 2) != 0) {
            sfxQueueSpeech(2, 256, "med04", nullptr, nullptr, -1.0f, 5.0f, 5, nullptr, 0);
        }
    }
    return taken;
}

// A bit is set only when the share rises across its threshold, so a warning isn't repeated while
// the share stays above it. A jump from 0.05 to 0.3 sets both bits.
int peopleInjuryCues(double before, double after)
{
    int cues = 0;
    if (before < 0.1 && after >= 0.1) {
        cues |= 1;
    }
    if (before < 0.25 && after >= 0.25) {
        cues |= 2;
    }
    return cues;
}

int peopleMoveBetweenGroups(PeopleGroup* source, PeopleGroup* destination, int category, int n)
{
    if (source == nullptr || destination == nullptr || category < 0 || category > kPeopleAll) {
        return 0;
    }
    n = n < 0 ? 0 : n;
    int moved = 0;
    // People keep their category on the way, and healthy ones go first: asking for 5 of all from 3
    // healthy and 4 wounded moves 3 and 2.
    for (int c = 0; c < 4; ++c) {
        if (category != kPeopleAll && c != category) {
            continue;
        }
        const int k = source->counts[c] < n - moved ? source->counts[c] : n - moved;
        source->counts[c] -= k;
        destination->counts[c] += k;
        moved += k;
    }
    return moved;
}

float peopleGetFactor(const PeopleGroup* group, int index)
{
    if (group == nullptr) {
        return 0.0f;
    }
    return index == 0 ? group->experience : (index == 1 ? group->strength : 0.0f);
}

void peopleSetFactor(PeopleGroup* group, int index, float value)
{
    if (group == nullptr) {
        return;
    }
    if (index == 0) {
        group->experience = value;
    } else if (index == 1) {
        group->strength = value;
    }
}

float peopleValue(const PeopleGroup* group)
{
    // Only the healthy count: 10 of them with experience 1.5 and strength 0.8 give 12.
    return group != nullptr ? group->counts[0] * group->experience * group->strength : 0.0f;
}

// Returns 1 only when this call leaves no healthy people; a group that had none beforehand gives
// 0.
int peopleDamage(PeopleGroup* group, float amount)
{
    debug_print("Causing %g damage to people.\n", amount);
    if (group == nullptr || group->counts[kPeopleHealthy] <= 0) {
        return 0;
    }
    if (amount > 0.0f) {
        for (int c = 1; c <= 3; ++c) {
            const float h = amount * kCasualtyWeights[c - 1];
            const int k = static_cast<int>(h);
            int moved = k > 0 ? PeopleTransfer(group, kPeopleHealthy, c, k) : 0;
            // The fraction becomes a chance of one more casualty. An amount of 10 gives 1.9
            // wounded, so 1 for certain and a second at 90%, as long as healthy people remain.
            if (randomFloat(1.0f) < h - static_cast<float>(k)) {
                moved += PeopleTransfer(group, kPeopleHealthy, c, 1);
            }
            // The combat damage statistics record these once they are kept.
            if (moved > 0) {
                debug_print("Transfering %d people from %s to %s.\n", moved, kCategoryNames[0], kCategoryNames[c]);
            }
        }
    }
    return group->counts[kPeopleHealthy] == 0 ? 1 : 0;
}

int actMedical(Resource* resource, int on)
{
    return resourceRunActivateProgram(resource, on) != 0 ? 0 : 1;
}

int useMedical(Resource*, int)
{
    return 1;
}

int damResMedical(Resource* resource, int mode, float amount)
{
    return resourceBleedDamage(resource, mode, amount);
}

int repairMedical(Resource*)
{
    return 0;
}

// Treats one group for a time the caller supplies, leaving the medical system's time stamp alone.
void medicalTreatGroup(PeopleGroup* group, float output, double seconds)
{
    treat(group, output, seconds);
}

void medicalUpdate(Resource* medical)
{
    if (medical == nullptr || medical->ship == nullptr) {
        return;
    }
    Ship* ship = medical->ship;
    PeopleGroup* marines = shipGetMarines(ship);
    // Returning before the stamp moves means this time is still counted by the next update that
    // finds both groups.
    if (ship->crew == nullptr || marines == nullptr) {
        return;
    }
    const float now = static_cast<float>(timeGetGameSeconds());
    const double dt = now - medical->data.f;
    medical->data.f = now;
    const float output = resourceGetOutput(medical);
    debug_print("(Medical output = %g.)\n", output);
    treat(ship->crew, output, dt);
    treat(marines, output, dt);
}

void medicalInit(Resource* medical)
{
    // The last-treatment time fits the attached 32-bit cell itself.
    if (medical != nullptr) {
        // Without this start time, the first update would treat people for a span measured from
        // whatever the cell held.
        medical->data.f = static_cast<float>(timeGetGameSeconds());
    }
}
