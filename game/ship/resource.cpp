/*
 * Implements the ship system record and the tree it forms: creation and release, lookup of
 * behaviour callbacks by name, and the curves that turn power into output. resourceFunctionPrepare
 * stores slopes from a function's end points, function_value applies them with legendary, damage
 * and crew scaling, and resourcePowerForOutput runs the same sum backwards. The slopes rest on the
 * power low, which varies with AI difficulty for handicapped systems, so they must be prepared
 * again when end points, handicap or difficulty change. The remaining functions handle charge,
 * interference, priorities and the desired output.
 */
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/ai/core/rshipai.h"
#include "game/scene/lw.h"
#include "game/ship/breakdwn.h"
#include "game/ship/damage.h"
#include "game/ship/report.h"
#include "game/ship/resource_state.h"
#include "game/ship/stock_callbacks.h"
#include "game/base/eventq.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/sound/soundfx.h"
#include "game/script/interpret.h"
#include "zwk/text.h"

namespace {

// The leading fields of a system that every frame reads or writes.
constexpr size_t kResourceFrameBytes = offsetof(Resource, name);

// Asks for a system's per-frame block.
void prefetch_block(const Resource* r)
{
    const char* block = reinterpret_cast<const char*>(r);
    for (size_t at = 0; at < kResourceFrameBytes; at += 64) {
        __builtin_prefetch(block + at);
    }
    // The record need not start on a 64-byte boundary, so its end can reach one block past the
    // last step. With 200 bytes starting 60 into a block, the steps touch blocks 0 to 3, and the
    // last byte, at 259, lies in block 4.
    __builtin_prefetch(block + kResourceFrameBytes - 1);
}

// Every system in the trees of the list, a level of the trees at a time so that the fetches of
// one level overlap; of a level wider than the buffer, the first systems are fetched.
void prefetch_trees(Resource* const* list, int32_t count)
{
    constexpr int32_t kWidest = 128;
    // Two buffers swap roles: one holds the level being fetched while the other collects its
    // children.
    const Resource* levels[2][kWidest];
    int32_t n = 0;
    for (int32_t i = 0; i < count && n < kWidest; ++i) {
        if (list[i] != nullptr) {
            levels[0][n++] = list[i];
        }
    }
    // Ends when a level yields no children. A whole level is requested before the first of its
    // records is read, so the waits overlap.
    for (int cur = 0; n > 0; cur ^= 1) {
        const Resource* const* level = levels[cur];
        for (int32_t i = 0; i < n; ++i) {
            prefetch_block(level[i]);
        }
        const Resource** below = levels[cur ^ 1];
        int32_t m = 0;
        for (int32_t i = 0; i < n; ++i) {
            const Resource* r = level[i];
            for (int32_t j = 0; r->subresources != nullptr && j < r->numResources && m < kWidest; ++j) {
                if (r->subresources[j] != nullptr) {
                    below[m++] = r->subresources[j];
                }
            }
        }
        n = m;
    }
}

// Indexed by AI difficulty 0 to 2. A power low of 40 becomes 30, 20 or 0.
constexpr float kPowerLowScale[3] = {0.75f, 0.5f, 0.0f};

// True when the system's attribute mask shares at least one bit with the ship's legendary mask.
bool legendary(const Resource* r)
{
    return r->ship != nullptr && (r->attributeMask & r->ship->legendary) != 0;
}

float damage_fraction(const Resource* r)
{
    float d = 1.0f - r->efficiency + r->interference;
    if (d < 0.0f) {
        d = 0.0f;
    }
    if (d > 1.0f) {
        d = 1.0f;
    }
    return d;
}

// The function's crew weight is the share that does not depend on the crew. A weight of 0.6 with a
// crew factor of 0.5 gives 0.6 + 0.5 * 0.4 = 0.8. A system without a ship counts as fully crewed.
float crew_scale(const Resource* r, const ResourceFunction* f)
{
    const float c = r->ship != nullptr ? shipGetCrewFactor(r->ship) : 1.0f;
    return f->crew + c * (1.0f - f->crew);
}

// Frees the polygon lists and the arrays but not the model objects they refer to. The fields end
// up null and zero, so a second call does nothing.
void free_model_parts(Resource* r)
{
    for (int32_t i = 0; i < r->modelPartCount && r->modelParts != nullptr; ++i) {
        std::free(r->modelParts[i].polygons);
    }
    std::free(r->modelParts);
    std::free(r->modelPartCentres);
    r->modelParts = nullptr;
    r->modelPartCentres = nullptr;
    r->modelPartCount = 0;
}

// Scans in table order, ignoring case. A caller that must tell a match from a miss needs found,
// because many rows hold the same function as the fallback.
template <class Fn, size_t N>
Fn find_row(const ResourceCallbackRow<Fn> (&table)[N], const char* name, Fn fallback, int* found)
{
    if (found != nullptr) {
        *found = 0;
    }
    if (name == nullptr) {
        return fallback;
    }
    for (const ResourceCallbackRow<Fn>& row : table) {
        if (textSameNoCase(row.name, name)) {
            if (found != nullptr) {
                *found = 1;
            }
            return row.fn;
        }
    }
    return fallback;
}

}  // namespace

// Many names share actDefault, so they behave just like an unknown name. There is no hull row
// here, and such a name also ends at actDefault.
const ResourceCallbackRow<ResourceActFn> act[22] = {
    {actDefault, "actAux"},      {actDefault, "actLife"},    {actShields, "actShields"}, {actPhotons, "actPhotons"},
    {actPhasers, "actPhasers"},  {actDefault, "actImpulse"}, {actDefault, "actSensors"}, {actDefault, "actComm"},
    {actWarp, "actWarp"},        {actDefault, "actTractor"}, {actCloak, "actCloak"},     {actDefault, "actProbe"},
    {actDefault, "actDisabler"}, {actDefault, "actTrans"},   {actMarines, "actMarines"}, {actMedical, "actMedical"},
    {actSpecial, "actSpecial"},  {actDamage, "actDamage"},   {actDefault, "actShuttle"}, {actDefault, "actECM"},
    {actDefault, "actJamming"},  {actDefault, "actBridge"},
};

// Unlike the act and use tables, this one has a hull row. The row count is part of the
// declaration, so it must change together with the rows: a count too large would leave a row
// without a name for find_row to compare.
const ResourceCallbackRow<ResourceDamageFn> damRes[23] = {
    {resourceBleedDamage, "damResAux"},     {damResLife, "damResLife"},
    {damResShields, "damResShields"},       {resourceBleedDamage, "damResPhotons"},
    {resourceBleedDamage, "damResPhasers"}, {resourceBleedDamage, "damResImpulse"},
    {damResSensors, "damResSensors"},       {resourceBleedDamage, "damResComm"},
    {resourceBleedDamage, "damResWarp"},    {damResHull, "damResHull"},
    {resourceBleedDamage, "damResTractor"}, {resourceBleedDamage, "damResCloak"},
    {resourceBleedDamage, "damResProbe"},   {resourceBleedDamage, "damResDisabler"},
    {resourceBleedDamage, "damResTrans"},   {damResMarines, "damResMarines"},
    {damResMedical, "damResMedical"},       {resourceBleedDamage, "damResSpecial"},
    {damResDamage, "damResDamage"},         {resourceBleedDamage, "damResShuttle"},
    {resourceBleedDamage, "damResECM"},     {resourceBleedDamage, "damResJamming"},
    {resourceBleedDamage, "damResBridge"},
};

// The aux and damage rows are spelled out although they hold the same function as the fallback.
const ResourceCallbackRow<ResourceUseFn> use[22] = {
    {useDefault, "useAux"},       {useLife, "useLife"},       {useShields, "useShields"}, {usePhotons, "usePhotons"},
    {usePhasers, "usePhasers"},   {useImpulse, "useImpulse"}, {useSensors, "useSensors"}, {useComm, "useComm"},
    {useWarp, "useWarp"},         {useTractor, "useTractor"}, {useCloak, "useCloak"},     {useProbe, "useProbe"},
    {useDisabler, "useDisabler"}, {useTrans, "useTrans"},     {useMarines, "useMarines"}, {useMedical, "useMedical"},
    {useSpecial, "useSpecial"},   {useDefault, "useDamage"},  {useShuttle, "useShuttle"}, {useECM, "useECM"},
    {useJamming, "useJamming"},   {useBridge, "useBridge"},
};

// There is a hull row but no aux row, so an aux name reaches repairDefault through the fallback.
const ResourceCallbackRow<ResourceRepairFn> repair[22] = {
    {repairLife, "repairLife"},        {repairShields, "repairShields"}, {repairDefault, "repairPhotons"},
    {repairDefault, "repairPhasers"},  {repairDefault, "repairImpulse"}, {repairDefault, "repairSensors"},
    {repairDefault, "repairComm"},     {repairDefault, "repairWarp"},    {repairDefault, "repairHull"},
    {repairDefault, "repairTractor"},  {repairDefault, "repairCloak"},   {repairDefault, "repairProbe"},
    {repairDefault, "repairDisabler"}, {repairDefault, "repairTrans"},   {repairMarines, "repairMarines"},
    {repairMedical, "repairMedical"},  {repairDefault, "repairSpecial"}, {repairDefault, "repairDamage"},
    {repairDefault, "repairShuttle"},  {repairDefault, "repairECM"},     {repairDefault, "repairJamming"},
    {repairDefault, "repairBridge"},
};

// An unknown or null name is not reported; the caller simply gets the default action.
ResourceActFn resourceFindAct(const char* name)
{
    return find_row(act, name, actDefault, nullptr);
}

ResourceUseFn resourceFindUse(const char* name)
{
    return find_row(use, name, useDefault, nullptr);
}

ResourceDamageFn resourceFindDamage(const char* name, int* found)
{
    // "default" is accepted besides the table's names and counts as found, which separates a
    // deliberate default from a misspelt name.
    if (name != nullptr && textSameNoCase(name, "default")) {
        if (found != nullptr) {
            *found = 1;
        }
        return resourceBleedDamage;
    }
    return find_row(damRes, name, resourceBleedDamage, found);
}

ResourceRepairFn resourceFindRepair(const char* name)
{
    return find_row(repair, name, repairDefault, nullptr);
}

void resourceResetNetSent(Resource* r)
{
    float sentinel = 0.0f;
    // The sentinel is a bit pattern, so its bytes are copied; an assignment would convert the
    // integer to a float value instead.
    std::memcpy(&sentinel, &kResNetSentinelBits, sizeof sentinel);
    for (float& v : r->netSent.value) {
        v = sentinel;
    }
    // All flag bits and a priority of -1 replace the zeros that a fresh record would hold.
    r->netSent.flags = ~0ull;
    r->netSent.priorities = -1;
}

// Builds a record without parent, ship or subsystems. The unnamed float has no effect. Gives null
// when the allocation fails.
Resource* resourceNew(const char* name, int creation, float, float efficiency, ResourceActFn actFn, ResourceUseFn useFn)
{
    auto* r = static_cast<Resource*>(std::calloc(1, sizeof(Resource)));
    if (r == nullptr) {
        return nullptr;
    }
    // A name longer than the field is cut, and the result is always terminated.
    std::snprintf(r->name, sizeof r->name, "%s", name != nullptr ? name : "");
    r->efficiency = efficiency;
    r->maxEfficiency = 1.0f;
    r->damageParams = damageParamsDefault();
    r->flags = kResCreated;
    r->damageCallback = resourceBleedDamage;
    r->activateCallback = actFn;
    r->useCallback = useFn;
    r->repairCallback = repairDefault;
    r->damageModifier = 1.0f;
    r->repairRate = 1000.0f;
    r->defaultRepairRate = 1000.0f;
    r->powerLowPriority = 5;
    r->abovePowerLowPriority = 5;
    r->maxCharge = 1000.0f;
    resourceResetNetSent(r);
    // The creation bits come last so that activation works on a record whose callbacks and
    // defaults are already set. Without kResNewOn the system starts with charge 0 out of 1000.
    if ((creation & kResNewOn) != 0) {
        resourceActivate(r);
        r->charge = r->maxCharge;
    }
    if ((creation & kResNewOperational) != 0) {
        resourceSetOperative(r);
    }
    return r;
}

// Frees the whole subtree, children first. The parent's list is not touched, so a caller that
// frees a single system must also drop the pointer held there.
void resourceFree(Resource* resource)
{
    if (resource == nullptr) {
        return;
    }
    for (int32_t i = 0; i < resource->numResources && resource->subresources != nullptr; ++i) {
        resourceFree(resource->subresources[i]);
    }
    std::free(resource->subresources);
    // A delayed activation must not fire on a freed record.
    if (resource->pendingActivation != nullptr) {
        eventQueueRemove(static_cast<TimedEvent*>(resource->pendingActivation));
    }
    animFree(resource->cameraAnimation);
    std::free(resource->effectLocation);
    std::free(resource->text);
    // These links belong to the record. The next pointer is read before its link is freed.
    for (ResourceLink* link = resource->destroyLinks; link != nullptr;) {
        ResourceLink* next = link->next;
        std::free(link);
        link = next;
    }
    reportSetFree(resource->reports);
    free_model_parts(resource);
    std::free(resource->objs);
    std::free(resource);
}

// Keeps one entry per model part, matched by pointer, and adds the polygon to that entry's list.
// The same polygon given twice is stored twice. Returns 0, or -1 on null input or failed
// allocation.
int resourceAddPolygon(Resource* resource, Object3D* part, int polygon)
{
    if (resource == nullptr || part == nullptr) {
        return -1;
    }
    ResourceModelPart* entry = nullptr;
    for (int32_t i = 0; i < resource->modelPartCount && resource->modelParts != nullptr; ++i) {
        if (resource->modelParts[i].object == part) {
            entry = &resource->modelParts[i];
            break;
        }
    }
    if (entry == nullptr) {
        const size_t count = static_cast<size_t>(resource->modelPartCount) + 1;
        void* grown = std::realloc(resource->modelParts, count * sizeof(ResourceModelPart));
        // A failed realloc leaves the old array valid, so the field and its count are still right
        // when this returns.
        if (grown == nullptr) {
            return -1;
        }
        resource->modelParts = static_cast<ResourceModelPart*>(grown);
        entry = &resource->modelParts[count - 1];
        *entry = ResourceModelPart{part, nullptr, nullptr, 0};
        resource->modelPartCount = static_cast<int32_t>(count);
        // The centres are per entry: the array is remade for the new count.
        std::free(resource->modelPartCentres);
        resource->modelPartCentres = nullptr;
    }
    // If this allocation fails for a new part, its entry remains with no polygons, which the other
    // loops handle as an empty list.
    void* grown = std::realloc(entry->polygons, (static_cast<size_t>(entry->polygonCount) + 1) * sizeof(int32_t));
    if (grown == nullptr) {
        return -1;
    }
    entry->polygons = static_cast<int32_t*>(grown);
    entry->polygons[entry->polygonCount++] = polygon;
    return 0;
}

// On success the parent owns the child, and resourceFree on the parent releases it; on -1 the
// caller still owns it.
int resourceAddSubresource(Resource* parent, Resource* child)
{
    if (parent == nullptr || child == nullptr) {
        return -1;
    }
    auto* grown = static_cast<Resource**>(
        std::realloc(parent->subresources, sizeof(Resource*) * static_cast<size_t>(parent->numResources + 1)));
    if (grown == nullptr) {
        return -1;
    }
    parent->subresources = grown;
    grown[parent->numResources++] = child;
    child->parent = parent;
    // Only the child itself takes over the parent's ship. Systems already hanging below the child
    // keep the ship they had.
    child->ship = parent->ship;
    return 0;
}

// Worked out anew at each call, so it follows a change of pilot or difficulty at once, while the
// stored slopes change only when they are prepared again.
float resourceGetPowerLow(const Resource* resource)
{
    if (resource == nullptr) {
        return 0.0f;
    }
    float plow = resource->functions[0].plow;
    if ((resource->flags & kResHandicapped) != 0 && resource->ship != nullptr && IsAIFlyingShip(resource->ship) != 0) {
        int level = GetAIDifficulty();
        // Keeps the index inside the scale table whatever difficulty is reported.
        level = level < 0 ? 0 : (level > 2 ? 2 : level);
        plow *= kPowerLowScale[level];
    }
    return plow;
}

float resourceGetPowerHigh(const Resource* resource)
{
    return resource != nullptr ? resource->functions[0].phigh : 0.0f;
}

float resourceGetOutputLow(const Resource* resource)
{
    return resource != nullptr ? resource->functions[0].olow : 0.0f;
}

float resourceGetOutputHigh(const Resource* resource)
{
    return resource != nullptr ? resource->functions[0].ohigh : 0.0f;
}

namespace {

// What every function of one resource shares at one power: computed once for all three.
struct FunctionContext {
    // Set for the ship's impulse system alone. It forces each function to 0.
    bool caged;
    bool active;
    bool legendary;
    float damage;
    // Stays 1 until add_crew asks the ship for its factor.
    float crew;
    float powerLow;
    float phigh;
};

// The power range comes from function 0 and serves the other functions too. The crew factor is
// left at 1 here because asking for it is the caller's choice.
FunctionContext function_context(const Resource* resource, float p)
{
    FunctionContext c{};
    const Ship* ship = resource->ship;
    // A caged ship regains its impulse only while the ship that tractors it has the
    // kShip2HoldsCage flag.
    c.caged = ship != nullptr && resource == ship->impulse && (ship->flags2 & kShip2Caged) != 0 &&
              (ship->tractoredBy == nullptr || (ship->tractoredBy->flags2 & kShip2HoldsCage) == 0);
    c.powerLow = resourceGetPowerLow(resource);
    c.phigh = resource->functions[0].phigh;
    // Reaching the power low makes the system active, with one exception: when both the power and
    // the power low are 0, the comparison says nothing, so the on flag decides.
    c.active = p >= c.powerLow && (p != 0.0f || c.powerLow != 0.0f || (resource->flags & kResOn) != 0);
    c.legendary = legendary(resource);
    c.damage = damage_fraction(resource);
    c.crew = 1.0f;
    return c;
}

// The crew's share in a function's value: none when the function's crew weight is 1 (for a
// finite crew factor, 1 + c * 0 is 1 exactly), so the crew factor is asked for only when some
// function weighs it.
bool weighs_crew(const ResourceFunction* f)
{
    return f->crew != 1.0f;
}

void add_crew(FunctionContext& c, const Resource* resource)
{
    if (resource->ship != nullptr) {
        c.crew = shipGetCrewFactor(resource->ship);
    }
}

// With powers 10 to 50 and outputs 100 to 300 the slope is 5, so power 30 gives 100 + 20 * 5 =
// 200. Damage 0.4 with dhigh 0.8 and mdhigh 0.5 scales that by 0.4 * -0.5 / 0.8 + 1 = 0.75, to
// 150.
float function_value(const FunctionContext& c, const ResourceFunction* f, float p)
{
    if (c.caged) {
        return 0.0f;
    }
    float v;
    if (c.active) {
        double base;
        // Power beyond the high point brings no further output. This also covers a range of zero
        // width, for which the stored slope is 0.
        if (p >= c.phigh) {
            base = f->ohigh;
        } else if ((f->logFlag & 1) != 0) {
            // On a logarithmic curve equal ratios of power give equal steps of output. From power
            // 10 to 1000 and output 0 to 100, power 100 gives 50.
            base = (std::log(static_cast<double>(p)) - f->logPlow) * f->slope + f->olow;
        } else {
            base = (static_cast<double>(p) - c.powerLow) * f->slope + f->olow;
        }
        if (c.legendary) {
            base *= f->lgndry;
        }
        // The factor falls towards mdhigh and then drops to 0 at dhigh. Since damage is never
        // negative, this test also keeps a dhigh of 0 out of the division below.
        if (c.damage >= f->dhigh) {
            v = 0.0f;
        } else {
            v = static_cast<float>(base * (c.damage * (f->mdhigh - 1.0f) / f->dhigh + 1.0f));
        }
    } else {
        // An inactive system gives its off value, free of damage and legendary scaling, though the
        // crew weight below still applies.
        v = f->ooff;
    }
    return weighs_crew(f) ? v * (f->crew + c.crew * (1.0f - f->crew)) : v;
}

}  // namespace

float resourceFunctionValue(const Resource* resource, const ResourceFunction* f, float p)
{
    if (resource == nullptr || f == nullptr) {
        return 0.0f;
    }
    FunctionContext c = function_context(resource, p);
    if (weighs_crew(f)) {
        add_crew(c, resource);
    }
    return function_value(c, f, p);
}

// Gives the same values as separate resourceFunctionValue calls, with the shared part worked out
// once. The resource must not be null here.
void resourceFunctionValues(const Resource* resource, float power, float out[kResFunctions])
{
    FunctionContext c = function_context(resource, power);
    for (int i = 0; i < kResFunctions; ++i) {
        // One function that weighs the crew is enough to need the factor, and it is then fetched
        // once for them all.
        if (weighs_crew(&resource->functions[i])) {
            add_crew(c, resource);
            break;
        }
    }
    for (int i = 0; i < kResFunctions; ++i) {
        out[i] = function_value(c, &resource->functions[i], power);
    }
}

float resourceOutputAtPower(const Resource* resource, float power)
{
    return resource != nullptr ? resourceFunctionValue(resource, &resource->functions[0], power) : 0.0f;
}

// Inverts function 0: it first divides out the damage, legendary and crew scaling, then runs the
// curve backwards. In the example at function_value, 150 / 0.75 = 200, then (200 - 100) * 0.2 =
// 20, and 10 + 20 = 30. Caging and the on flag play no part here.
float resourcePowerForOutput(const Resource* resource, float y)
{
    if (resource == nullptr || y < 0.0f) {
        return 0.0f;
    }
    const ResourceFunction* f = &resource->functions[0];
    const float m = legendary(resource) ? f->lgndry : 1.0f;
    const float d = damage_fraction(resource);
    // Must stay the same factor that function_value applies, or the two would no longer be
    // inverses.
    float k = d >= f->dhigh ? 0.0f : m * (d * (f->mdhigh - 1.0f) / f->dhigh + 1.0f);
    k *= crew_scale(resource, f);
    if (k != 0.0f) {
        y /= k;
    } else if (y != 0.0f) {
        // Nothing gets through the scaling, so no power can reach a nonzero output; -1 reports
        // that. A request for 0 goes on to the curve.
        return -1.0f;
    }
    const float powerLow = resourceGetPowerLow(resource);
    // Output may also fall as power rises, and then both limit tests turn round. Requests outside
    // the curve get the nearest end of the power range.
    const bool increasing = f->ohigh >= f->olow;
    if (increasing ? y <= f->olow : y >= f->olow) {
        return powerLow;
    }
    if (increasing ? y >= f->ohigh : y <= f->ohigh) {
        return f->phigh;
    }
    const double t = (static_cast<double>(y) - f->olow) * f->inverseSlope;
    if ((f->logFlag & 1) != 0) {
        return static_cast<float>(std::exp(t + f->logPlow));
    }
    return static_cast<float>(powerLow + t);
}

// Must run after a change of the end points and before the values are read. Without a resource the
// function's own range is used; with one, function 0's range is, matching function_context.
void resourceFunctionPrepare(Resource* resource, ResourceFunction* f)
{
    if (f == nullptr) {
        return;
    }
    const double powerLow = resource != nullptr ? resourceGetPowerLow(resource) : f->plow;
    const double phigh = resource != nullptr ? resource->functions[0].phigh : f->phigh;
    const double rise = static_cast<double>(f->ohigh) - f->olow;
    if ((f->logFlag & 1) != 0) {
        f->logPlow = std::log(powerLow);
        const double h = std::log(phigh) - std::log(powerLow);
        // A range of zero width or a flat output stores 0 in place of a division by zero.
        f->slope = phigh != powerLow ? rise / h : 0.0;
        f->inverseSlope = rise != 0.0 ? h / rise : 0.0;
    } else {
        f->logPlow = 0.0;
        // Powers 10 to 50 with outputs 100 to 300 give 200 / 40 = 5, and the inverse is 0.2.
        f->slope = phigh != powerLow ? rise / (phigh - powerLow) : 0.0;
        f->inverseSlope = rise != 0.0 ? (phigh - powerLow) / rise : 0.0;
    }
}

void resourcePrepareTree(Resource* resource)
{
    if (resource == nullptr) {
        return;
    }
    for (int32_t i = 0; i < resource->numResources && resource->subresources != nullptr; ++i) {
        resourcePrepareTree(resource->subresources[i]);
    }
    for (ResourceFunction& f : resource->functions) {
        resourceFunctionPrepare(resource, &f);
    }
}

// Walks the ships with shipNext, starting from null, and prepares each root system together with
// all that hangs below it.
void resourceReprepareAll()
{
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        for (int32_t i = 0; i < ship->resourceCount && ship->resources != nullptr; ++i) {
            resourcePrepareTree(ship->resources[i]);
        }
    }
}

// Difficulty scales the power low of handicapped systems, so the slopes stored under the old level
// no longer fit.
void powerApplyDifficulty()
{
    resourceReprepareAll();
}

void resourceHandicapWeapons(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // The four resource slots of each bank: its arc group systems.
    for (WeaponBank& bank : ship->banks) {
        for (Resource* r : bank.arcSystems) {
            if (r != nullptr) {
                // The flag goes in before the functions are prepared, because resourceGetPowerLow
                // reads it to find the new lower end.
                r->flags |= kResHandicapped;
                for (ResourceFunction& f : r->functions) {
                    resourceFunctionPrepare(r, &f);
                }
            }
        }
    }
}

// The desired power as a share of the power range: 30 between 10 and 50 gives 0.5. A system that
// is off with no activation pending, or is set below its power low, gives -1. The share is not
// clamped, so a desired power above the high point exceeds 1.
float resourceGetEffectiveOutput(const Resource* resource)
{
    if (resource == nullptr) {
        return 0.0f;
    }
    const float powerLow = resourceGetPowerLow(resource);
    if (((resource->flags & kResOn) == 0 && resource->pendingActivation == nullptr) ||
        resource->desiredOutput < powerLow) {
        return -1.0f;
    }
    const float range = resource->functions[0].phigh - powerLow;
    return range != 0.0f ? (resource->desiredOutput - powerLow) / range : 0.0f;
}

// Not clamped: a crew factor of 0.5, efficiency 0.8 and interference 0.1 give 0.3, and strong
// interference makes it negative.
float resourceGetEffectiveness(const Resource* resource)
{
    if (resource == nullptr) {
        return 0.0f;
    }
    const float c = resource->ship != nullptr ? shipGetCrewFactor(resource->ship) : 1.0f;
    return c * resource->efficiency - resource->interference;
}

// A missing system counts as wholly damaged.
float resourceGetDamageFraction(const Resource* resource)
{
    return resource != nullptr ? damage_fraction(resource) : 1.0f;
}

// Amounts add up on this one system until resourceClearInterference resets it, and that call
// clears the subtree as well.
void resourceAddInterference(Resource* resource, float amount)
{
    if (resource != nullptr) {
        resource->interference += amount;
    }
}

void resourceClearInterference(Resource* resource)
{
    if (resource == nullptr) {
        return;
    }
    resource->interference = 0.0f;
    for (int32_t i = 0; i < resource->numResources && resource->subresources != nullptr; ++i) {
        resourceClearInterference(resource->subresources[i]);
    }
}

// Call with stages 0, 1, 2 and then 3, leaving other work between them, since each stage reads
// what the one before requested. They fetch the systems, their child lists, the children and
// finally the trees below those. Prefetches are hints, so a skipped stage costs time and not
// correctness.
void resourcePrefetchStage(Resource* const* list, int32_t count, int stage)
{
    for (int32_t i = 0; i < count; ++i) {
        const Resource* r = list[i];
        if (r == nullptr) {
            continue;
        }
        if (stage == 0) {
            prefetch_block(r);
            continue;
        }
        if (r->subresources == nullptr || r->numResources <= 0) {
            continue;
        }
        if (stage == 1) {
            // The first and last pointers are enough for a list that spans at most two cache
            // lines.
            __builtin_prefetch(r->subresources);
            __builtin_prefetch(r->subresources + r->numResources - 1);
            continue;
        }
        for (int32_t j = 0; j < r->numResources; ++j) {
            const Resource* sub = r->subresources[j];
            if (sub == nullptr) {
                continue;
            }
            if (stage == 2) {
                prefetch_block(sub);
            } else if (sub->subresources != nullptr) {
                prefetch_trees(sub->subresources, sub->numResources);
            }
        }
    }
}

// The ceiling for an undamaged system with the best crew, whatever its ship has now. An ohigh of
// 100, lgndry 1.5, crew weight 0.6 and a top crew factor of 1.5 give 150 * (0.6 + 1.5 * 0.4) =
// 180.
float resourceGetBestOutput(const Resource* resource, int function)
{
    if (resource == nullptr || function < 0 || function >= kResFunctions) {
        return 0.0f;
    }
    const ResourceFunction& f = resource->functions[function];
    if (f.ohigh == 0.0f) {
        return 0.0f;
    }
    float best = f.ohigh;
    // Any attribute bit counts as a possible legendary match, and a factor of 1 or less is left
    // out because it could not raise the best value.
    if (resource->attributeMask != 0 && f.lgndry > 1.0f) {
        best *= f.lgndry;
    }
    if (f.crew < 1.0f) {
        best *= f.crew + shipGetMaxCrewFactor() * (1.0f - f.crew);
    }
    return best;
}

// Markers do not count as systems: a marker is not a leaf, and a system whose children are all
// markers is one.
int resourceIsLeaf(const Resource* resource)
{
    if (resource == nullptr || (resource->flags & kResMarker) != 0) {
        return 0;
    }
    for (int32_t i = 0; i < resource->numResources && resource->subresources != nullptr; ++i) {
        const Resource* child = resource->subresources[i];
        if (child != nullptr && (child->flags & kResMarker) == 0) {
            return 0;
        }
    }
    return 1;
}

int resourceCountLeaves(const Resource* resource)
{
    if (resource == nullptr) {
        return 0;
    }
    // A system without children counts as 1 even when it is a marker, so the loop below skips
    // markers before it recurses.
    if (resource->numResources <= 0 || resourceIsLeaf(resource) != 0) {
        return 1;
    }
    int n = 0;
    for (int32_t i = 0; i < resource->numResources && resource->subresources != nullptr; ++i) {
        const Resource* child = resource->subresources[i];
        if (child != nullptr && (child->flags & kResMarker) == 0) {
            // A system with one marker, one leaf and one child that holds two leaves counts 1 + 2
            // = 3.
            n += resourceCountLeaves(child);
        }
    }
    return n;
}

// Keeps kResCharging in step with the charge: set below the maximum, clear at or above it. Writing
// the charge field directly would leave the flag stale. The value itself is not clamped.
void resourceSetCharge(Resource* resource, float charge)
{
    if (resource == nullptr) {
        return;
    }
    resource->charge = charge;
    if (charge < resource->maxCharge) {
        resource->flags |= kResCharging;
    } else {
        resource->flags &= ~kResCharging;
    }
}

// The result tells whether the system is still full afterwards, not whether the charge covered the
// amount.
int resourceConsumeCharge(Resource* resource, float amount)
{
    if (resource == nullptr) {
        return 0;
    }
    resourceSetCharge(resource, resource->charge - amount);
    return resource->charge >= resource->maxCharge ? 1 : 0;
}

float resourceGetChargeFraction(const Resource* resource)
{
    if (resource == nullptr) {
        return 0.0f;
    }
    // A system with no capacity counts as full, which also avoids dividing by zero.
    return resource->maxCharge != 0.0f ? resource->charge / resource->maxCharge : 1.0f;
}

int resourceIsCharged(const Resource* resource)
{
    return resource != nullptr && resource->charge >= resource->maxCharge ? 1 : 0;
}

// 0 stands both for a full system and for one that is not charging, so a caller that needs the
// difference must ask resourceIsCharged.
float resourceSecondsToFull(const Resource* resource)
{
    if (resource == nullptr || resource->chargeRate <= 0.0f) {
        return 0.0f;
    }
    return (resource->maxCharge - resource->charge) / resource->chargeRate;
}

float resourceTotalRechargeTime(const Resource* resource)
{
    if (resource == nullptr) {
        return 0.0f;
    }
    if (resource->chargeRate == 0.0f) {
        // A rate of 0 never fills a system that has capacity, so a huge time stands in for
        // infinity. Otherwise 1000 units at a rate of 50 take 20 seconds.
        return resource->maxCharge > 0.0f ? 1e30f : 0.0f;
    }
    return resource->maxCharge / resource->chargeRate;
}

float resourceGetCurrentPower(const Resource* resource)
{
    return resource != nullptr ? resource->currentPower : 0.0f;
}

float resourceGetOutput(const Resource* resource)
{
    return resource != nullptr ? resource->output : 0.0f;
}

float resourceGetDesiredOutput(const Resource* resource)
{
    return resource != nullptr ? resource->desiredOutput : 0.0f;
}

float resourceGetCharge(const Resource* resource)
{
    return resource != nullptr ? resource->charge : 0.0f;
}

float resourceGetMaxCharge(const Resource* resource)
{
    return resource != nullptr ? resource->maxCharge : 0.0f;
}

float resourceGetChargeRate(const Resource* resource)
{
    return resource != nullptr ? resource->chargeRate : 0.0f;
}

// The lower end of the charge-rate function, as opposed to the present rate in chargeRate.
float resourceGetChargeRateLow(const Resource* resource)
{
    return resource != nullptr ? resource->functions[kResFunctionChargeRate].olow : 0.0f;
}

float resourceGetDCProportion(const Resource* resource)
{
    return resource != nullptr ? resource->dcProportion : 0.0f;
}

void resourceSetDCProportion(Resource* resource, float share)
{
    if (resource != nullptr) {
        resource->dcProportion = share;
    }
}

// Reports the priority above the power low. When the two priorities were set apart, the other one
// does not show here.
int resourceGetPriority(const Resource* resource)
{
    return resource != nullptr ? resource->abovePowerLowPriority : 0;
}

namespace {

// Holds a priority within 0 to kResourceMaxPriority, so the setters accept any integer.
int clamp_priority(int p)
{
    return p < 0 ? 0 : (p > kResourceMaxPriority ? kResourceMaxPriority : p);
}

}  // namespace

void resourceSetPowerLowPriority(Resource* resource, int priority)
{
    if (resource != nullptr) {
        resource->powerLowPriority = clamp_priority(priority);
    }
}

void resourceSetAbovePowerLowPriority(Resource* resource, int priority)
{
    if (resource != nullptr) {
        resource->abovePowerLowPriority = clamp_priority(priority);
    }
}

void resourceSetPriorities(Resource* resource, int priority)
{
    resourceSetPowerLowPriority(resource, priority);
    resourceSetAbovePowerLowPriority(resource, priority);
}

// desiredOutput holds a power while kResHeldOutput is clear and an output while it is set. Value
// and flag must change together, or the number would be read in the wrong unit.
void resourceSetDesiredOutput(Resource* resource, float power)
{
    if (resource != nullptr) {
        resource->desiredOutput = power;
        resource->flags &= ~kResHeldOutput;
    }
}

void resourceSetDesiredOutputHeld(Resource* resource, float output)
{
    if (resource != nullptr) {
        resource->desiredOutput = output;
        resource->flags |= kResHeldOutput;
    }
}

// Fraction 0 means the low output and not off; a negative fraction asks for 0. Between 100 and
// 300, a fraction of 0.25 gives 150.
void resourceSetOutputFraction(Resource* resource, float fraction)
{
    if (resource == nullptr) {
        return;
    }
    const ResourceFunction& f = resource->functions[0];
    float v;
    if (fraction < 0.0f) {
        v = 0.0f;
    } else if (fraction > 1.0f) {
        v = f.ohigh;
    } else {
        v = f.olow + fraction * (f.ohigh - f.olow);
    }
    resourceSetDesiredOutputHeld(resource, v);
}

// The counterpart in power: 0 gives the power low, a negative fraction gives 0, and 1 or more
// gives the high power exactly, with no rounding from the interpolation.
void resourceSetPowerFraction(Resource* resource, float fraction)
{
    if (resource == nullptr) {
        return;
    }
    const float powerLow = resourceGetPowerLow(resource);
    const float phigh = resource->functions[0].phigh;
    float v;
    if (fraction < 0.0f) {
        v = 0.0f;
    } else if (fraction >= 1.0f) {
        v = phigh;
    } else {
        v = powerLow + fraction * (phigh - powerLow);
    }
    resourceSetDesiredOutput(resource, v);
}

// Reads desiredOutput as a power, undoing resourceSetPowerFraction. A missing system, or a value
// below the power low, gives -1.
float resourceGetPowerFraction(const Resource* resource)
{
    if (resource == nullptr) {
        return -1.0f;
    }
    const float powerLow = resourceGetPowerLow(resource);
    const float desired = resource->desiredOutput;
    if (desired < powerLow) {
        return -1.0f;
    }
    const float span = resource->functions[0].phigh - powerLow;
    // Written as a negation so that a range that is not a number is caught along with an empty or
    // reversed one.
    if (!(span > 0.0f)) {
        return 1.0f;
    }
    return (desired - powerLow) / span;
}

void shipSetFocusResource(Ship* ship, Resource* resource, int announce)
{
    if (ship == nullptr) {
        return;
    }
    // The speech is limited to the player's ship, but the focus is set for any ship, and a null
    // resource clears it.
    if (announce != 0 && ship == shipGetPlayer()) {
        sfxQueueSpeech(2, 512, "comp00", nullptr, nullptr, -1.0f, 5.0f, 5, nullptr, 0);
    }
    ship->focus = resource;
}

int resourcePowerLowAboveOutputLow(const Resource* resource)
{
    return resource != nullptr && resourceGetPowerLow(resource) > resourceGetOutputLow(resource) ? 1 : 0;
}

// The modifier scales gains as well as losses: -0.2 with a modifier of 0.5 takes off 0.1. The
// result stops at 0, but no upper limit is applied here.
float resourceAddEfficiency(Resource* resource, float amount)
{
    if (resource == nullptr) {
        return 0.0f;
    }
    resource->efficiency += amount * resource->damageModifier;
    if (resource->efficiency < 0.0f) {
        resource->efficiency = 0.0f;
    }
    return resource->efficiency;
}

// Works in place: trailing blanks are overwritten, so the text must be writable, and the result
// may point past its start, so it is not the pointer to free.
char* strTrim(char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    // The cast matters because isspace is undefined for negative values, which a plain char above
    // 127 can produce.
    while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text)) != 0) {
        ++text;
    }
    size_t n = std::strlen(text);
    while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1])) != 0) {
        text[--n] = '\0';
    }
    return text;
}

// How damage acts is up to the callback, resourceBleedDamage unless another was set. A system with
// no callback takes none.
void resourceDamage(Resource* resource, int kind, float amount)
{
    if (resource != nullptr && resource->damageCallback != nullptr) {
        resource->damageCallback(resource, kind, amount);
    }
}

// Returns the same modifier that resourceAddEfficiency multiplies by, and 0 for a missing system,
// so test the result before dividing by it.
float resourceDamageDivisor(const Resource* resource)
{
    return resource != nullptr ? resource->damageModifier : 0.0f;
}
