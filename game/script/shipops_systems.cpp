// Handle operations on a ship's values and systems: efficiencies, power and speed in script
// codes, the speed settings, the named rates, torpedo colour, the player's ship, and the
// resources' script handlers, switching, damage and repair.
#include "game/script/shipops.h"

#include "engine/object.h"
#include "game/scene/objmgr.h"
#include "game/script/handles.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_draw.h"
#include "game/ship/ship_messages.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_target.h"
#include "game/space/galaxy.h"
#include "game/space/warp.h"
#include "zwk/debug.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace {

// The error texts of the rate operations; a long rate name from a script is cut, never overrun.
char g_rateError[256];

// These are not script codes themselves: each caller maps a failure to its own number. kNotShip,
// for instance, becomes -2 in ship_value, -2000 in interpretShipSpeed and 3 in
// interpretModifyResource.
enum class ShipCode { kShip, kNoTag, kBeyondTable, kNotShip };

// How a handle fails to name a ship, in the order the script codes test it.
ShipCode classify(uint32_t handle, Ship** out)
{
    *out = nullptr;
    // A handle that fails more than one test is reported by the earliest, and scripts see the
    // difference in the number they get. interpretGetShip is reached only by a handle that has the
    // tag and lies in the table.
    if ((handle & kHandleShipBits) == 0) {
        return ShipCode::kNoTag;
    }
    if (interpretHandleInTable(handle) == 0) {
        return ShipCode::kBeyondTable;
    }
    *out = interpretGetShip(handle);
    return *out != nullptr ? ShipCode::kShip : ShipCode::kNotShip;
}

// Shared body of interpretShipStat and interpretShipPower; power picks which figure is read and
// routine only labels the messages. Failures come back as -1 to -4 in the same int16_t as the
// value, -4 standing for a null or unknown resource name.
int16_t ship_value(uint32_t handle, const char* name, const char* routine, bool power)
{
    Ship* ship = nullptr;
    switch (classify(handle, &ship)) {
    case ShipCode::kNoTag:
        return -3;
    case ShipCode::kBeyondTable:
        return -1;
    case ShipCode::kNotShip:
        debug_print("%s: invalid ship type, passing -1 to script.\n ", routine);
        return -2;
    case ShipCode::kShip:
        break;
    }
    const Resource* resource = name != nullptr ? shipFindResource(ship, name) : nullptr;
    if (resource == nullptr) {
        debug_print("%s: nosuch resource %s\n", routine, name != nullptr ? name : "");
        return -4;
    }
    // Efficiency is kept as a fraction and handed out as a percentage, while output is passed on
    // unscaled. The conversion drops the decimals toward zero: an efficiency of 0.625 becomes 62.5
    // and returns 62.
    const float value = power ? resource->output : resource->efficiency * 100.0f;
    return static_cast<int16_t>(static_cast<int32_t>(value));
}

// The rates that are one float of the ship record.
struct RateField {
    const char* name;
    // In each row one of scalar and triple is set and the other is null. rate_slot tests scalar
    // first, so axis matters only for a triple row, where it picks the element.
    float Ship::*scalar;
    float (Ship::*triple)[3];
    int axis;
};

// Names are compared without regard to case. A further rate that is a plain float of the ship
// needs only a row here, since reading and writing both reach it through rate_slot.
constexpr RateField kRateFields[] = {
    {"MaxAngAccelX", nullptr, &Ship::maxAngularAcceleration, 0},
    {"MaxAngAccelY", nullptr, &Ship::maxAngularAcceleration, 1},
    {"MaxAngAccelZ", nullptr, &Ship::maxAngularAcceleration, 2},
    {"MaxAngVelX", nullptr, &Ship::maxAngularVelocity, 0},
    {"MaxAngVelY", nullptr, &Ship::maxAngularVelocity, 1},
    {"MaxAngVelZ", nullptr, &Ship::maxAngularVelocity, 2},
    {"MaxVelocity", &Ship::maxVelocity, nullptr, 0},
    {"MaxAccelX", nullptr, &Ship::maxAcceleration, 0},
    {"MaxAccelY", nullptr, &Ship::maxAcceleration, 1},
    {"MaxAccelZ", nullptr, &Ship::maxAcceleration, 2},
    {"Repair rate", &Ship::repairRate, nullptr, 0},
    {"Armor Rating", &Ship::armourFactor, nullptr, 0},
};

// Generator shares of the combined "Generator" rate: warp, impulse, auxiliary.
constexpr float kGeneratorShare[kShipGenerators] = {0.6f, 0.3f, 0.1f};
// These values index both ship->generators and kGeneratorShare, so the three orders have to stay
// the same.
enum { kWarpGenerator = 0, kImpulseGenerator = 1, kAuxiliaryGenerator = 2 };

// The float a rate name stands for, or null for a name of neither table nor a missing part.
// `generator` is set instead for the names of one generator; `combined` for "Generator".
float* rate_slot(Ship* ship, const char* name, bool writing, int* generator, bool* combined, bool* noShields)
{
    *generator = -1;
    *combined = false;
    *noShields = false;
    // The pointer returned leads straight into the ship or one of its parts, so one lookup serves
    // both reading and writing. Null is not yet an error: rate_access has to look at noShields,
    // combined and generator before it may call the name invalid.
    for (const RateField& f : kRateFields) {
        if (strcasecmp(name, f.name) == 0) {
            return f.scalar != nullptr ? &(ship->*f.scalar) : &(ship->*f.triple)[f.axis];
        }
    }
    if (strcasecmp(name, "Phaser Damage") == 0) {
        return &ship->banks[0].strength;
    }
    if (strcasecmp(name, "Photon Damage") == 0) {
        return &ship->banks[1].strength;
    }
    if (strcasecmp(name, "Shield Repair Rate") == 0) {
        // This rate lives in the shields resource, which a ship may lack. noShields keeps that
        // case apart from an unknown name, because the two get different messages.
        Resource* shields = shipFindResource(ship, "shields");
        *noShields = shields == nullptr;
        return shields != nullptr ? &shields->repairRate : nullptr;
    }
    // The auxiliary generator answers to a different name in each direction: "AuxiliaryGenerator"
    // when reading and "AuxiliaryPower" when writing. The other spelling leaves all the outputs
    // unset and ends as an invalid string.
    if (strcasecmp(name, "Generator") == 0) {
        *combined = true;
    } else if (strcasecmp(name, "WarpGenerator") == 0) {
        *generator = kWarpGenerator;
    } else if (strcasecmp(name, "ImpulseGenerator") == 0) {
        *generator = kImpulseGenerator;
    } else if (strcasecmp(name, writing ? "AuxiliaryPower" : "AuxiliaryGenerator") == 0) {
        *generator = kAuxiliaryGenerator;
    }
    return nullptr;
}

const char* rate_error(const char* routine, bool noShields, const char* text)
{
    // Both formats take two strings in the same order, so one argument list serves either. The
    // buffer is shared by all rate errors, and a caller that wants to keep a text must copy it
    // before the next one.
    std::snprintf(g_rateError, sizeof g_rateError,
                  noShields ? "Error (%s):  No repair resource on ship %s." : "Error (%s):  invalid string %s.", routine,
                  text);
    return g_rateError;
}

// Returns null on success or an error text. When writing, *value is the input; when reading, it is
// the output and stays untouched on an error. Neither ship nor name may be null, as both are used
// unchecked.
const char* rate_access(Ship* ship, const char* name, bool writing, float* value)
{
    const char* routine = writing ? "setShipRate" : "getShipRate";
    int generator = -1;
    bool combined = false;
    bool noShields = false;
    float* slot = rate_slot(ship, name, writing, &generator, &combined, &noShields);
    // This has to come before the fall-through at the end: a ship without shields also has a null
    // slot and would otherwise be told that the rate name is invalid.
    if (noShields) {
        return rate_error(routine, true, ship->name);
    }
    if (slot != nullptr) {
        if (writing) {
            *slot = *value;
        } else {
            *value = *slot;
        }
        return nullptr;
    }
    if (combined) {
        float sum = 0.0f;
        for (int g = 0; g < kShipGenerators; ++g) {
            // A generator the ship does not have is passed over, so its share is neither written
            // nor counted, and the call still succeeds.
            if (Generator* gen = ship->generators[g]) {
                if (writing) {
                    // The value is split by share: writing 200 sets the warp generator to 120,
                    // impulse to 60 and auxiliary to 20.
                    gen->output = kGeneratorShare[g] * *value;
                } else {
                    // Reading gives the weighted sum of the outputs. Three generators at 50 each
                    // give 30 + 15 + 5 = 50.
                    sum += kGeneratorShare[g] * gen->output;
                }
            }
        }
        if (!writing) {
            *value = sum;
        }
        return nullptr;
    }
    if (generator >= 0) {
        Generator* gen = ship->generators[generator];
        if (writing) {
            // Writing to a missing generator changes nothing and still reports success; reading
            // one gives 0.
            if (gen != nullptr) {
                gen->output = *value;
            }
        } else {
            *value = gen != nullptr ? gen->output : 0.0f;
        }
        return nullptr;
    }
    return rate_error(routine, false, name);
}

// Returns null once the procedure is attached, otherwise a text in a static buffer that the next
// failure overwrites. use picks between the use and the activate procedure of the named resource.
const char* set_handler(uint32_t handle, const char* name, ScriptProgram* program, int32_t procedure, bool use)
{
    const char* routine = use ? "setUseHandlerInterpret" : "setActivateHandlerInterpret";
    static char text[96];
    Ship* ship = nullptr;
    const char* what = nullptr;
    switch (classify(handle, &ship)) {
    case ShipCode::kNoTag:
        what = " wrong tag (!ship).";
        break;
    case ShipCode::kBeyondTable:
        what = "too few objs.";
        break;
    case ShipCode::kNotShip:
        what = "invalid ship.";
        break;
    case ShipCode::kShip: {
        // The break leaves the switch with what already set, so this failure joins the handle
        // failures at the single snprintf below.
        if (name == nullptr || shipFindResource(ship, name) == nullptr) {
            what = "resource not valid.";
            break;
        }
        if (use) {
            shipSetUseProcedure(ship, name, program, procedure);
        } else {
            shipSetActivateProcedure(ship, name, program, procedure);
        }
        return nullptr;
    }
    }
    std::snprintf(text, sizeof text, "%s: %s", routine, what);
    return text;
}

}  // namespace

int16_t interpretShipStat(uint32_t handle, const char* resource)
{
    return ship_value(handle, resource, "GetShipStat", false);
}

int16_t interpretShipPower(uint32_t handle, const char* resource)
{
    return ship_value(handle, resource, "GetShipPower", true);
}

int16_t interpretShipSpeed(uint32_t handle)
{
    Ship* ship = nullptr;
    switch (classify(handle, &ship)) {
    case ShipCode::kNoTag:
        return -3000;
    case ShipCode::kBeyondTable:
        return -1000;
    case ShipCode::kNotShip:
        return -2000;
    case ShipCode::kShip:
        break;
    }
    // A ship without a top speed (a station, the camera) reads as standing still.
    if (!(ship->maxVelocity > 0.0f)) {
        // The negated comparison also catches a top speed that is not a number, and it keeps zero
        // away from the division below.
        return 0;
    }
    // A speed of 30 with a top speed of 120 gives 25.
    const float percent = ship->speed * 100.0f / ship->maxVelocity;
    debug_print("GetShipSpeed: speed = %i max %f\n", static_cast<int>(percent), static_cast<double>(ship->maxVelocity));
    // The clamp comes before the integer casts because a tiny top speed can push the percentage
    // past what int16_t holds; such a ship reads as 32767 instead of a wrapped number.
    return static_cast<int16_t>(static_cast<int32_t>(std::clamp(percent, -32768.0f, 32767.0f)));
}

void setShipSpeedInterpret(uint32_t handle, int32_t p1, int32_t p2, int32_t p3)
{
    Ship* ship = nullptr;
    switch (classify(handle, &ship)) {
    case ShipCode::kShip:
        break;
    case ShipCode::kBeyondTable:
        debug_print("Error in setShipSpeedInterpret. Ship greater than list");
        return;
    default:
        debug_print("Error invalid ship. setShipSpeedInterpret");
        return;
    }
    const int32_t percent[3] = {p1, p2, p3};
    for (int i = 0; i < 3; ++i) {
        // Each axis is a percentage of the top speed, limited on its own to -100 to 100. With a
        // top speed of 120, 50 gives 60 and -150 gives -120. This sets velocity;
        // interpretShipSpeed reads the separate speed field, which is not touched here.
        ship->velocity[i] = static_cast<float>(std::clamp(percent[i], -100, 100)) / 100.0f * ship->maxVelocity;
    }
}

const char* interpretGetShipRate(Ship* ship, const char* name, float* out)
{
    *out = 0.0f;
    // rate_access leaves out alone when it fails, so the zero stored beforehand is what a caller
    // sees along with an error text.
    return rate_access(ship, name, false, out);
}

const char* interpretSetShipRate(Ship* ship, const char* name, float value)
{
    return rate_access(ship, name, true, &value);
}

int interpretSetPhotonColor(uint32_t handle, const char* colour)
{
    Ship* ship = interpretLookupShip(handle);
    if (ship == nullptr || colour == nullptr) {
        return 0;
    }
    constexpr const char* kWords[3] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i) {
        if (strcasecmp(colour, kWords[i]) == 0) {
            for (int c = 0; c < 3; ++c) {
                // The chosen channel is set to full and the other two to zero, so "green" gives 0,
                // 1, 0. An unknown word leaves the colour as it was and returns 0.
                ship->photonColour[c] = c == i ? 1.0f : 0.0f;
            }
            return 1;
        }
    }
    return 0;
}

int interpretSetPlayerShip(uint32_t handle)
{
    // Handle 0 is a valid request to have no player ship, so it is answered before the lookup and
    // counts as success.
    if (handle == 0) {
        shipSetPlayer(nullptr);
        return 1;
    }
    Ship* ship = interpretLookupShip(handle);
    if (ship == nullptr) {
        return 0;
    }
    shipSetPlayer(ship);
    return 1;
}

int interpretShowBridge(uint32_t handle)
{
    Ship* ship = interpretLookupShip(handle);
    if (ship == nullptr) {
        return 0;
    }
    shipShowBridgeScreenDefault(ship);
    return 1;
}

int interpretWarpTargetPlanet(const Ship* ship)
{
    const int* destination = warpGetDestination(ship);
    // -1 means there is no warp destination.
    return destination != nullptr ? destination[kWarpPlanetField] : -1;
}

const char* interpretWarpName(const Ship* ship)
{
    const int* destination = warpGetDestination(ship);
    if (destination == nullptr) {
        return nullptr;
    }
    return spaceGetSystemNameAt(destination, destination + 3, destination + 6);
}

void interpretSetDeathMsg(Ship* ship, const char* first, const char* second, const char* third)
{
    shipSetDeathMsg(ship, first, second, third);
}

void interpretSetDisabledMsg(Ship* ship, const char* first, const char* second, const char* third)
{
    shipSetDisabledMsg(ship, first, second, third);
}

// The string returned is the resource's or object's own name, not a copy. Null covers both no
// selection and a kind that has no name here.
const char* interpretShipGetSubTarget(Ship* ship)
{
    if (ship->subtargetKind == 0) {
        debug_print("No subTarget Selected: interpretShipGetSubTargetStr\n");
        return nullptr;
    }
    if (ship->subtargetKind == kTargetShip && ship->subtarget != nullptr) {
        // subtarget carries no type of its own; only subtargetKind tells that it points to a
        // resource, so the kind has to be tested before this cast.
        return static_cast<const Resource*>(ship->subtarget)->name;
    }
    // A part of a world object: the name of the object's named target point of that number.
    if (ship->subtargetKind == kSubtargetPart && ship->targetKind == kTargetObject && ship->target != nullptr) {
        const auto* object = static_cast<const WorldObject*>(ship->target);
        // The part number is kept apart from the object it refers to, so it is checked against the
        // object's current count before it is used as an index.
        if (ship->subtargetPart >= 0 && ship->subtargetPart < object->namedValueCount) {
            return object->namedValues[ship->subtargetPart].name;
        }
        return nullptr;
    }
    debug_print("No valid type of subTarget: interpretShipGetSUbTargetStr\n");
    return nullptr;
}

const char* setUseHandlerInterpret(uint32_t handle, const char* resource, ScriptProgram* program, int32_t procedure)
{
    return set_handler(handle, resource, program, procedure, true);
}

const char* setActivateHandlerInterpret(uint32_t handle, const char* resource, ScriptProgram* program,
                                        int32_t procedure)
{
    return set_handler(handle, resource, program, procedure, false);
}

// Returns 0 when the switch was passed on, 1 for a handle beyond the table, 2 for an unknown
// resource, 3 for a handle that names no ship and 4 for a wrong tag.
int interpretModifyResource(uint32_t handle, const char* name, int on)
{
    Ship* ship = nullptr;
    switch (classify(handle, &ship)) {
    case ShipCode::kNoTag:
        debug_print("Error(1) Object not of TAG_SHIP: interpretModifyResource\n");
        return 4;
    case ShipCode::kBeyondTable:
        return 1;
    case ShipCode::kNotShip:
        debug_print("Error(2) Object not of type I_SHIP: interpretModifyResource\n");
        return 3;
    case ShipCode::kShip:
        break;
    }
    Resource* resource = name != nullptr ? shipFindResource(ship, name) : nullptr;
    if (resource == nullptr) {
        debug_print("interpretGetShipStat: nosuch resource %s\n", name != nullptr ? name : "");
        return 2;
    }
    if (on != 0) {
        resourceActivateCb(resource, 0, 0);
    } else {
        resourceDeactivateCb(resource, 0, 0);
    }
    return 0;
}

// Does the same sum as interpretGetResEfEff but reports a missing ship, name or resource as -1, so
// a script can tell that from a resource with no effectiveness left.
int interpretGetShipResEff(Ship* ship, const char* name)
{
    const Resource* resource = ship != nullptr && name != nullptr ? shipFindResource(ship, name) : nullptr;
    if (resource == nullptr) {
        debug_print("interpretGetShipResEff: no such resource %s\n", name != nullptr ? name : "");
        return -1;
    }
    return static_cast<int>(resourceGetEffectiveness(resource) * 100.0f);
}

// A missing ship, name or resource gives 0 here, the same as a resource whose effectiveness is
// zero.
int interpretGetResEfEff(Ship* ship, const char* name)
{
    const Resource* resource = ship != nullptr && name != nullptr ? shipFindResource(ship, name) : nullptr;
    if (resource == nullptr) {
        debug_print("interpretGetResEfEff: invalid resource %s", name != nullptr ? name : "");
        return 0;
    }
    return static_cast<int>(resourceGetEffectiveness(resource) * 100.0f);
}

int interpretShipHasResource(Ship* ship, const char* name)
{
    return ship != nullptr && name != nullptr && shipFindResource(ship, name) != nullptr ? 1 : 0;
}

void interpretDamageSubSys(Resource* resource, float amount)
{
    for (int32_t i = 0; i < resource->numResources; ++i) {
        Resource* sub = resource->subresources[i];
        // Only the direct subresources are visited, and empty places or parts without a damage
        // callback are skipped. Each remaining part gets the full amount; it is not shared out
        // among them.
        if (sub != nullptr && sub->damageCallback != nullptr) {
            sub->damageCallback(sub, 2, amount);
        }
    }
}

void interpretRepairResource(Resource* resource, uint32_t percent)
{
    // A destroyed resource cannot be brought back this way; it keeps its efficiency.
    if ((resource->flags & kResDestroyed) != 0) {
        return;
    }
    // percent is unsigned, so a negative number passed by a caller arrives as a huge one and is
    // cut to 100 here.
    const float wanted = static_cast<float>(std::min(percent, 100u)) * 0.01f;
    // The old efficiency cancels out, so this sets a level and does not add to it: 40 leaves about
    // 0.4 whether the resource stood at 0.1 or at 0.9.
    resource->efficiency = std::max(0.0f, resource->efficiency + (wanted - resource->efficiency));
}
