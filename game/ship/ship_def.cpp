/*
 * Turns the text of a ship definition into a filled Ship. shipDefinitionBegin resets the values
 * kept between lines, shipReadDefinitionLine cuts each line at its first colon and hands the value
 * to applyKey, and that stores it or passes it to the reader for its key. shipDefinitionEnd then
 * resolves names into pointers and fills in what depends on the whole definition. Line order
 * matters: a system has to be defined before a line that names it as parent, target or owner of a
 * setting. Most bad lines are logged and dropped, and reading goes on.
 */
#include "game/ship/ship_def.h"
#include "game/scene/debris.h"

#include "game/ai/core/rconditions.h"
#include "game/scene/fire.h"
#include "game/scene/lw.h"
#include "game/ship/bridge_screen.h"
#include "game/ship/damage.h"
#include "game/ship/radar.h"
#include "game/ship/resource.h"
#include "game/ship/tractor.h"
#include "engine/object.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource_state.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/ship_module.h"
#include "game/ship/phaser.h"
#include "game/ship/shot.h"
#include "game/ship/weapon.h"
#include "game/base/tracked.h"
#include "game/sound/soundfx.h"
#include "zwk/text.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Holds for the definition being read; "shield" stands when no ShieldName line comes.
std::string g_shieldName = "shield";
std::vector<std::string> g_nextStates;  // per animation state, the next-state name of its line

using Tokens = std::vector<std::string>;

// Cuts text at any of the separators; runs of separators count as one. At most max tokens.
Tokens tokens(const char* text, const char* separators, size_t max)
{
    // Since runs collapse, an empty field vanishes and later tokens move down: "a::b" cut at ':'
    // gives two tokens. Use fields() where a blank has to keep its place.
    Tokens out;
    std::string current;
    bool inToken = false;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        if (std::strchr(separators, *p) != nullptr) {
            if (inToken) {
                out.push_back(current);
                current.clear();
                inToken = false;
                // Stops with the rest of the text unread, so callers may size tables by max.
                if (out.size() >= max) {
                    return out;
                }
            }
        } else {
            current += *p;
            inToken = true;
        }
    }
    // The last token has no separator behind it to close it.
    if (inToken && out.size() < max) {
        out.push_back(current);
    }
    return out;
}

// Fields between ':' (empty fields kept), the leading spaces of each skipped.
Tokens fields(const char* text)
{
    // "a:: b" gives "a", "" and "b". Only spaces at the start of a field go; those at its end stay
    // part of it.
    Tokens out;
    std::string current;
    bool start = true;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        if (*p == ':') {
            out.push_back(current);
            current.clear();
            start = true;
        } else if (!(start && *p == ' ')) {
            current += *p;
            start = false;
        }
    }
    // Pushed even when empty, so the list has at least one field, also for null or empty text.
    // shipAddDetailLevel relies on this when it reads f[0] unchecked.
    out.push_back(current);
    return out;
}

// Absent tokens read as 0 or an empty name; nothing past the list is touched.
const std::string& at(const Tokens& t, size_t i)
{
    // Static because a reference to it is returned and has to outlive the call.
    static const std::string empty;
    return i < t.size() ? t[i] : empty;
}

// Text that is not a number reads as 0, and anything behind a number is ignored, so "12abc" gives
// 12.
float real(const std::string& s)
{
    return static_cast<float>(std::atof(s.c_str()));
}

int integer(const std::string& s)
{
    return std::atoi(s.c_str());
}

// Text that is too long is cut to size - 1 characters and still terminated.
void copyName(char* field, size_t size, const std::string& text)
{
    std::snprintf(field, size, "%s", text.c_str());
}

const char* shipName(const Ship* ship)
{
    return ship->name;
}

// A resource found by its exact name (case-blind), top level first, then each subtree.
Resource* findNamed(Ship* ship, const std::string& name)
{
    return shipFindResource(ship, name.c_str());
}

// Makes room for one element more than count; the caller writes that element and raises its count
// itself. With count 3 and 4-byte elements the block becomes 16 bytes. A null array is a valid
// start, and running out of memory ends the program, so callers check nothing.
void reserveGrow(void** array, int32_t count, size_t size)
{
    void* grown = std::realloc(*array, (static_cast<size_t>(count) + 1) * size);
    if (grown == nullptr) {
        std::abort();
    }
    *array = grown;
}

// True for a capital 'D' followed by two or three digits: "D01" and "D123" pass, while "D1",
// "D1234" and "d01" do not.
bool isMarkerName(const char* name)
{
    if (name[0] != 'D') {
        return false;
    }
    const size_t n = std::strlen(name + 1);
    if (n < 2 || n > 3) {
        return false;
    }
    for (size_t i = 1; i <= n; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
    }
    return true;
}

// Shared by the keys that set one flag on one named system. The name is looked up at once, so the
// system's Resource line has to come earlier; an unknown name is logged under key and changes
// nothing.
void flagSystem(Ship* ship, const char* value, uint64_t bit, const char* key)
{
    Resource* r = findNamed(ship, value != nullptr ? value : "");
    if (r == nullptr) {
        debugPrintf("%s: ship %s: Couldn't find resource %s\n", key, shipName(ship), value != nullptr ? value : "");
        return;
    }
    r->flags |= bit;
}

// Like flagSystem, but the bit also goes to the direct subsystems. Deeper levels are not reached.
void alertSystem(Ship* ship, const char* value, uint64_t bit, const char* key)
{
    Resource* r = findNamed(ship, value != nullptr ? value : "");
    if (r == nullptr) {
        debugPrintf("%s: ship %s: Couldn't find resource %s\n", key, shipName(ship), value != nullptr ? value : "");
        return;
    }
    r->flags |= bit;
    for (int32_t i = 0; i < r->numResources; ++i) {
        // Markers, the systems named like "D01", stay out of the alert lists.
        if ((r->subresources[i]->flags & kResMarker) == 0) {
            r->subresources[i]->flags |= bit;
        }
    }
}

// Crew reports of a system rank by this priority, each level below it 100 less urgent.
void setReportPriority(Resource* r, int priority)
{
    // shipDefinitionEnd passes lookups unchecked, so a system the ship lacks ends here.
    if (r == nullptr) {
        return;
    }
    r->priority = priority;
    for (int32_t i = 0; i < r->numResources; ++i) {
        // Starting at 50, the subsystems get 150 and theirs 250.
        setReportPriority(r->subresources[i], priority + 100);
    }
}

// Overwrites the mask of the whole subtree, so of two calls that overlap the later one wins. Null
// is accepted for systems the ship lacks.
void setAttributeMask(Resource* r, uint32_t mask)
{
    if (r == nullptr) {
        return;
    }
    r->attributeMask = mask;
    for (int32_t i = 0; i < r->numResources; ++i) {
        setAttributeMask(r->subresources[i], mask);
    }
}

// Reaches one level only and leaves r itself alone; resourceCopyFunctionToLeaves is the one that
// goes to the bottom.
void copyFunctionToChildren(Resource* r, const ResourceFunction& f, int k)
{
    for (int32_t i = 0; i < r->numResources; ++i) {
        r->subresources[i]->functions[k] = f;
    }
}

// The three reals of a "%f %f %f" value; the count read.
int triple(const char* value, float out[3])
{
    // An empty value returns EOF, which is negative, so loops running up to the count do nothing.
    // Entries past the count keep what they held.
    return std::sscanf(value, "%f %f %f", &out[0], &out[1], &out[2]);
}

// The value is a list of count and name pairs, as in "2:Scout 1:Bomber". Spaces separate too, so a
// name cannot contain one, and a count at the end without a name is ignored.
void readFighters(Ship* ship, const char* value)
{
    const Tokens t = tokens(value, ": \t\r\n", 1024);
    for (size_t i = 0; i + 1 < t.size(); i += 2) {
        const int count = integer(t[i]);
        // Only this pair is dropped; the following pairs are still read.
        if (count < 0 || count > 256) {
            debugPrintf("Fighters: ship %s: count %d refused\n", shipName(ship), count);
            continue;
        }
        for (int n = 0; n < count; ++n) {
            Ship* fighter = shipLoadFighter(t[i + 1].c_str());
            if (fighter == nullptr) {
                // Gives up on this pair but keeps the fighters already loaded.
                break;
            }
            reserveGrow(reinterpret_cast<void**>(&ship->fighters), ship->fighterCount, sizeof(Ship*));
            ship->fighters[ship->fighterCount++] = fighter;
            fighter->flags |= kShipHidden;
            fireSetActive(fighter->model, 1);  // its explosions follow the hidden state
            fighter->flags2 |= kShip2Fighter;
        }
    }
}

void readAttributes(Ship* ship, const char* value)
{
    for (const std::string& word : tokens(value, " \t\r\n:", 32)) {
        if (strcasecmp(word.c_str(), "Unboardable") == 0) {
            ship->flags2 |= kShip2Unboardable;
        } else {
            debugPrintf("Unrecognized ship attribute %s.\n", word.c_str());
        }
    }
}

// The value is "name:output" and takes the first free slot. The slot decides what the generator
// drives, as shipDefinitionEnd pairs slots 0, 1 and 2 with Warp, Impulse and Auxiliary, so the
// order of these lines matters.
void readGenerator(Ship* ship, const char* value)
{
    const char* colon = std::strchr(value, ':');
    if (colon == nullptr) {
        debugPrintf("Generator: Malformed line %s\n", value);
        return;
    }
    for (Generator*& slot : ship->generators) {
        if (slot == nullptr) {
            slot = static_cast<Generator*>(std::calloc(1, sizeof(Generator)));
            if (slot == nullptr) {
                return;
            }
            // The precision limits the copy to the characters before the colon.
            std::snprintf(slot->name, sizeof slot->name, "%.*s", static_cast<int>(colon - value), value);
            slot->output = static_cast<float>(std::atof(colon + 1));
            return;
        }
    }
    debugPrintf("Generator:  Ignoring extra generator (%s)\n", value);
}

// Comes from malloc because the owners release it with std::free; null when memory runs out.
char* ownedCopy(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text.c_str(), text.size() + 1);
    }
    return copy;
}

// Leaves the count to the caller, since several lists can share one count.
void appendString(char*** list, int32_t count, const std::string& text)
{
    reserveGrow(reinterpret_cast<void**>(list), count, sizeof(char*));
    (*list)[count] = ownedCopy(text);
}

// Fields: most life forms, most crew, the crew's number, then its factors 0 and 1. Missing fields
// read as 0, and a repeated line reuses the existing group.
void readCrew(Ship* ship, const char* value)
{
    const Tokens f = fields(value);
    ship->maxLifeForms = integer(at(f, 0));
    ship->maxCrew = integer(at(f, 1));
    if (ship->crew == nullptr) {
        ship->crew = peopleNew();
    }
    PeopleSetQuantity(ship->crew, 0, integer(at(f, 2)));
    peopleSetFactor(ship->crew, 0, real(at(f, 3)));
    peopleSetFactor(ship->crew, 1, real(at(f, 4)));
}

// Marines belong to the "Security" system, so its Resource line has to come first. Fields: most
// marines, the number aboard, then factors 0 and 1.
void readMarines(Ship* ship, const char* value)
{
    Resource* security = shipFindResource(ship, "Security");
    if (security == nullptr) {
        debugPrintf("Ship %s has no security, but marines definition found.\n", shipName(ship));
        return;
    }
    const Tokens f = fields(value);
    ship->maxMarines = integer(at(f, 0));
    BoardingParty* record = marinesNewRecord(security);
    if (record == nullptr) {
        return;
    }
    record->ship = ship;
    PeopleSetQuantity(record->group, 0, integer(at(f, 1)));
    peopleSetFactor(record->group, 0, real(at(f, 2)));
    peopleSetFactor(record->group, 1, real(at(f, 3)));
}

// Models keep pointing at their tables, so every table lives as long as the module.
std::deque<std::array<float, 9>> g_mipmapTables;
// The newest table, or null when the current definition has given none. A deque never moves its
// elements when it grows at the end, so pointers handed out earlier stay valid; a vector would
// break them.
float* g_mipmapTable = nullptr;

void readMipmapLevels(const char* value)
{
    std::array<float, 9> table;
    // Levels the line leaves out keep this value: "100 200" gives 100, 200 and seven times 1e37.
    table.fill(1e37f);
    // The table's size is the token limit, so the loop below cannot run past its end.
    const Tokens t = tokens(value, ": \t\r\n", table.size());
    for (size_t i = 0; i < t.size(); ++i) {
        table[i] = real(t[i]);
    }
    g_mipmapTables.push_back(table);
    g_mipmapTable = g_mipmapTables.back().data();
}

// Each value is the index of its text in kKeys, so both lists need the same order. A new key takes
// the same place in both, ahead of kKeyCount, and a case in applyKey.
enum Key : int {
    kName,
    kMarineGroupSize,
    kMaxEnemies,
    kHullClass,
    kBoardingBonus,
    kCollisionDamageScale,
    kDebrisFolder,
    kShieldName,
    kFighters,
    kWarpCore,
    kHitPoints,
    kMass,
    kRace,
    kDiameter,
    kClass,
    kScale,
    kShipAttributes,
    kMaxAngularAcceleration,
    kMaxAngularVelocity,
    kMaxVelocity,
    kMaxRatedWarp,
    kMaxCruisingSpeed,
    kMaxAcceleration,
    kGenerator,
    kArmorRating,
    kHide,
    kResourceHitPoints,
    kResource,
    kOutputParams,
    kChargeRateParams,
    kMaxChargeParams,
    kTractorBeamObject,
    kTractorBeamSoundSet,
    kScreen,
    kSelectScreen,
    kTexture,
    kAnimation,
    kRange,
    kDeathCondition,
    kMurderSuicide,
    kReceivesHullDamage,
    kDamageParameters,
    kWeaponInfo,
    kPersonality,
    kGravConstant,
    kGravRange,
    kFleeWhen,
    kExplosionGraphic,
    kCoreBreachGraphic,
    kAttackWhen,
    kMinRecloak,
    kMaxAICloaked,
    kCloakTime,
    kDecloakTime,
    kRedAlert,
    kYellowAlert,
    kGreenAlert,
    kMipmapLevels,
    kHullHitsCrew,
    kActivateTime,
    kRadarBase,
    kRadarSection,
    kDisableWithShip,
    kImmuneNormal,
    kImmunePhaser,
    kImmunePhoton,
    kAnimSpeed,
    kCrew,
    kMarines,
    kLegendary,
    kProbeCount,
    kProbeName,
    kShuttleCount,
    kMaxMines,
    kMaxGunneryAngle,
    kKeyCount
};

// Compared whole and without regard to case, so "Resource" does not catch "ResourceHitPoints" and
// neither needs to come first.
constexpr const char* kKeys[kKeyCount] = {
    "Name",
    "MarineGroupSize",
    "MaxEnemies",
    "HullClass",
    "BonusToBoardingPartyDefense",
    "CollisionDamageScale",
    "DebrisFolder",
    "ShieldName",
    "Fighters",
    "WarpCore",
    "HitPoints",
    "Mass",
    "Race",
    "Diameter",
    "Class",
    "Scale",
    "ShipAttributes",
    "MaxAngularAcceleration",
    "MaxAngularVelocity",
    "MaxVelocity",
    "MaxRatedWarp",
    "MaxCruisingSpeed",
    "MaxAcceleration",
    "Generator",
    "ArmorRating",
    "Hide",
    "ResourceHitPoints",
    "Resource",
    "ResourceOutputFunctionParams",
    "ResourceChargeRateFunctionParams",
    "ResourceMaxChargeFunctionParams",
    "TractorBeamObject",
    "TractorBeamSoundSet",
    "Screen",
    "SelectScreen",
    "Texture",
    "Animation",
    "Range",
    "DeathCondition",
    "MurderSuicide",
    "ReceivesHullDamage",
    "DamageParameters",
    "WeaponInfo",
    "Personality",
    "GravitationalConstant",
    "GravitationalRange",
    "FleeWhen",
    "ExplosionGraphic",
    "CoreBreachGraphic",
    "AttackWhen",
    "MinTimeInSecToRecloak",
    "MaxAITimeInSecCloaked",
    "CloakTime",
    "DecloakTime",
    "RedAlert",
    "YellowAlert",
    "GreenAlert",
    "MipmapLevels",
    "HullHitsHurtsCrewFactor",
    "ActivateTime",
    "RadarBase",
    "RadarSection",
    "DisableWithShip",
    "ImmuneNormal",
    "ImmunePhaser",
    "ImmunePhoton",
    "AnimSpeed",
    "Crew",
    "Marines",
    "Legendary",
    "ProbeCount",
    "ProbeName",
    "ShuttleCount",
    "MaxMines",
    "MaxGunneryAngle",
};
// The number has to be raised together with the enum. It counts entries only; a swapped order
// between enum and texts would pass unnoticed.
static_assert(sizeof kKeys / sizeof kKeys[0] == 75);

// v is never null and lives only for this call, so whatever is kept must be copied. A repeated
// line replaces most plain values, but fighters, generators, systems, animations and ranges add
// up.
void applyKey(Ship* s, int key, const char* v)
{
    float three[3] = {0.0f, 0.0f, 0.0f};
    switch (key) {
    case kName:
        shipSetName(s, v);
        copyName(s->displayName, sizeof s->displayName, v);
        break;
    case kMarineGroupSize:
        s->marineGroupSize = std::atoi(v);
        break;
    case kMaxEnemies:
        s->maxEnemies = std::atoi(v);
        break;
    case kHullClass:
        s->hullClass = static_cast<float>(std::atof(v));
        break;
    case kBoardingBonus:
        s->boardingDefenceBonus = static_cast<float>(std::atof(v));
        break;
    case kCollisionDamageScale:
        s->collisionDamageScale = static_cast<float>(std::atof(v));
        break;
    case kDebrisFolder:
        // The nine model lists of the junk box the destroyed systems throw from; a later line
        // replaces an earlier one's.
        debrisFreeJunk(s->junk, s->junkCounts);
        s->junk = debrisLoadJunkBox(v, &s->junkCounts);
        if (s->junk == nullptr) {
            // No counts may be left without a box, since the next DebrisFolder line hands both to
            // debrisFreeJunk.
            s->junkCounts = nullptr;
        }
        break;
    case kShieldName:
        g_shieldName = v;
        break;
    case kFighters:
        readFighters(s, v);
        break;
    case kWarpCore:
        // A repeated line replaces the earlier copy, which the ship owns.
        std::free(s->warpCore);
        s->warpCore = ownedCopy(v);
        break;
    case kHitPoints:
        s->hitPoints = static_cast<float>(std::atof(v));
        break;
    case kMass:
        // Zero, a negative number or unreadable text leaves the mass as it was.
        if (std::atof(v) > 0.0) {
            s->mass = static_cast<float>(std::atof(v));
        }
        break;
    case kRace:
        // Only the first character counts; an empty value stores the terminator.
        s->race = v[0];
        break;
    case kDiameter:
        if (std::atof(v) > 0.0) {
            s->diameter = static_cast<float>(std::atof(v));
        }
        break;
    case kClass:
        copyName(s->className, sizeof s->className, v);
        break;
    case kScale:
        s->scale = static_cast<float>(std::atof(v));
        break;
    case kShipAttributes:
        readAttributes(s, v);
        break;
    case kMaxAngularAcceleration:
        // Takes as many axes as the line gives: "1 2" sets the first two and leaves the third
        // alone.
        for (int i = 0, n = triple(v, three); i < n; ++i) {
            s->maxAngularAcceleration[i] = three[i];
        }
        break;
    case kMaxAngularVelocity:
        // Unlike the accelerations this takes all three axes or none.
        if (triple(v, three) == 3) {
            std::memcpy(s->maxAngularVelocity, three, sizeof three);
        } else {
            debugPrintf("reloadShipSystems:  incorrect angular vel format.\n");
        }
        break;
    case kMaxVelocity:
        s->maxVelocity = static_cast<float>(std::atof(v));
        break;
    case kMaxRatedWarp:
        s->maxRatedWarp = static_cast<float>(std::atof(v));
        break;
    case kMaxCruisingSpeed:
        s->maxCruisingSpeed = static_cast<float>(std::atof(v));
        break;
    case kMaxAcceleration:
        for (int i = 0, n = triple(v, three); i < n; ++i) {
            s->maxAcceleration[i] = three[i];
        }
        break;
    case kGenerator:
        readGenerator(s, v);
        break;
    case kArmorRating:
        // Multiplies, so lines of 0.5 and 0.5 leave a quarter of the factor. The field needs its
        // starting value before the first line is read.
        s->armourFactor *= static_cast<float>(std::atof(v));
        break;
    case kHide:
        shipReadHide(s, v);
        break;
    case kResourceHitPoints:
        shipReadResourceHitPoints(s, v);
        break;
    case kResource:
        shipReadResourceLine(s, v);
        break;
    case kOutputParams:
        shipReadFunctionParams(s, v, kResFunctionOutput);
        break;
    case kChargeRateParams:
        shipReadFunctionParams(s, v, kResFunctionChargeRate);
        break;
    case kMaxChargeParams:
        shipReadFunctionParams(s, v, kResFunctionMaxCharge);
        break;
    case kTractorBeamObject:
        objFreeTree(s->tractorObject);
        s->tractorObject = tractorLoadObject(v);
        break;
    case kTractorBeamSoundSet: {
        const int id = sfxIdFromName(v);
        // An unknown sound name gives a negative id and the earlier set stays.
        if (id >= 0) {
            s->tractorSoundSet = id;
        }
        break;
    }
    case kScreen:
        shipReadScreenLine(s, v);
        break;
    case kSelectScreen:
        shipSelectFirstScreen(s, v);
        break;
    case kTexture: {
        const char* folder = shipCatalogFolderForFile(s->fileName);
        // Measures the path before writing it, so one that does not fit is refused whole instead
        // of being stored cut short. The length leaves out the terminator: a field of 64 bytes
        // takes 63 characters, and 64 are too many.
        const int n = std::snprintf(nullptr, 0, "ships/%s/%s", folder != nullptr ? folder : "", v);
        if (n < 0 || static_cast<size_t>(n) >= sizeof s->textureFolder) {
            debugPrintf("Texture: ship %s: folder %s too long, ignored\n", shipName(s), v);
        } else {
            std::snprintf(s->textureFolder, sizeof s->textureFolder, "ships/%s/%s", folder != nullptr ? folder : "", v);
        }
        break;
    }
    case kAnimation:
        shipAddAnimationState(s, v);
        break;
    case kRange:
        shipAddDetailLevel(s, v);
        break;
    case kDeathCondition:
        deathCondition(s, v);
        break;
    case kMurderSuicide:
        shipReadMurderSuicide(s, v);
        break;
    case kReceivesHullDamage:
        shipReadReceivesHullDamage(s, v);
        break;
    case kDamageParameters:
        damageParamsReadShip(s, v);
        break;
    case kWeaponInfo:
        shipReadWeaponInfo(s, v);
        break;
    case kPersonality:
        for (int i = 0, n = triple(v, three); i < n; ++i) {
            s->personality[i] = three[i];
        }
        break;
    case kGravConstant:
    case kGravRange: {
        // Read as a float, kept as a double.
        float f = 0.0f;
        // An unreadable number keeps the earlier value, where atof would have stored 0.
        if (std::sscanf(v, "%f", &f) == 1) {
            (key == kGravConstant ? s->gravitationalConstant : s->gravitationalRange) = f;
        }
        break;
    }
    case kFleeWhen:
        ParseConditionLine(s, v, &s->fleeWhen);
        break;
    case kAttackWhen:
        ParseConditionLine(s, v, &s->attackWhen);
        break;
    case kExplosionGraphic:
        s->explosionType = fireFindExplosion(v);
        // The null stays in the field, so a wrong name also clears an explosion set by an earlier
        // line.
        if (s->explosionType == nullptr) {
            debugPrintf("Unable to find explosion graphic for %s.\n", v);
        }
        break;
    case kCoreBreachGraphic:
        s->coreBreachType = fireFindExplosion(v);
        if (s->coreBreachType == nullptr) {
            debugPrintf("Unable to find corebreach graphic for %s.\n", v);
        }
        break;
    case kMinRecloak:
        s->minRecloakTime = static_cast<float>(std::atof(v));
        break;
    case kMaxAICloaked:
        s->maxAICloakedTime = static_cast<float>(std::atof(v));
        break;
    case kCloakTime:
        s->cloakTime = static_cast<float>(std::atof(v));
        break;
    case kDecloakTime:
        s->decloakTime = static_cast<float>(std::atof(v));
        break;
    case kRedAlert:
        shipReadRedAlert(s, v);
        break;
    case kYellowAlert:
        shipReadYellowAlert(s, v);
        break;
    case kGreenAlert:
        shipReadGreenAlert(s, v);
        break;
    case kMipmapLevels:
        readMipmapLevels(v);
        break;
    case kHullHitsCrew:
        s->hullHitsCrewFactor = static_cast<float>(std::atof(v));
        break;
    case kActivateTime:
        shipReadActivateTime(s, v);
        break;
    case kRadarBase:
        shipReadRadarBase(s, v);
        break;
    case kRadarSection:
        shipReadRadarSection(s, v);
        break;
    case kDisableWithShip:
        shipReadDisableWithShip(s, v);
        break;
    case kImmuneNormal:
        shipReadImmuneNormal(s, v);
        break;
    case kImmunePhaser:
        shipReadImmunePhaser(s, v);
        break;
    case kImmunePhoton:
        shipReadImmunePhoton(s, v);
        break;
    case kAnimSpeed: {
        const Tokens f = fields(v);
        s->animRateFactor = real(at(f, 0));
        // "2" gives the factor 2 and a cap so high that it hardly ever limits; "2:5" caps at 5. A
        // second field that is present but empty reads as 0.
        s->animRateCap = f.size() > 1 ? real(f[1]) : 1e10f;
        break;
    }
    case kCrew:
        readCrew(s, v);
        break;
    case kMarines:
        readMarines(s, v);
        break;
    case kLegendary:
        shipReadLegendary(s, v);
        break;
    case kProbeCount:
        s->probeCount = std::atoi(v);
        break;
    case kProbeName:
        std::free(s->probeName);
        s->probeName = ownedCopy(v);
        break;
    case kShuttleCount:
        s->shuttleCount = std::atoi(v);
        break;
    case kMaxMines:
        s->maxMines = std::atoi(v);
        break;
    case kMaxGunneryAngle:
        s->maxGunneryAngle = static_cast<float>(std::atof(v));
        // The lower limit mirrors the upper one: 30 allows -30 to 30.
        s->minGunneryAngle = -s->maxGunneryAngle;
        break;
    default:
        break;
    }
}

}  // namespace

// The value is "state:file", with an optional third field for the state that follows.
void shipAddAnimationState(Ship* ship, const char* value)
{
    const Tokens f = fields(value);
    if (f.size() < 2 || f[0].empty() || f[1].empty()) {
        debugPrintf("Animation: ship %s: malformed line %s\n", shipName(ship), value);
        return;
    }
    std::string file = f[1];
    // Ship scenes are stored in their compiled form beside the definition.
    const size_t dot = file.rfind('.');
    if (dot != std::string::npos) {
        // "idle.abc" becomes "idle.scs". Only the part after the last dot is replaced, and a name
        // without a dot stays as it is.
        file = file.substr(0, dot) + ".scs";
    }
    // One index serves all the parallel lists, and the count goes up only once each of them has
    // its entry.
    const int32_t n = ship->animStateCount;
    appendString(&ship->animStateNames, n, f[0]);
    appendString(&ship->animStateFiles, n, file);
    reserveGrow(reinterpret_cast<void**>(&ship->animNextState), n, 1);
    reserveGrow(reinterpret_cast<void**>(&ship->animPlayMode), n, 1);
    // 255 stands for no following state until shipDefinitionEnd looks up the name.
    ship->animNextState[n] = 255;
    // A leading '-' in the file name selects mode 0xFF; the stored name keeps the '-'.
    ship->animPlayMode[n] = file[0] == '-' ? 0xFF : 1;
    ship->animStateCount = n + 1;
    g_nextStates.resize(static_cast<size_t>(n) + 1);
    // Kept as text because the state it names may be defined on a later line.
    g_nextStates[static_cast<size_t>(n)] = at(f, 2);
}

// The value is "folder:distance", with an optional "vieweroriented" that sets flag 1. The folder
// is stored with a slash behind it, so a file name can follow directly.
void shipAddDetailLevel(Ship* ship, const char* value)
{
    const Tokens f = fields(value);
    const int32_t n = ship->modelLevelCount;
    appendString(&ship->modelLevelNames, n, f[0] + "/");
    reserveGrow(reinterpret_cast<void**>(&ship->modelLevelDistances), n, sizeof(float));
    reserveGrow(reinterpret_cast<void**>(&ship->modelLevelFlags), n, sizeof(uint32_t));
    reserveGrow(reinterpret_cast<void**>(&ship->modelLevels), n, sizeof(SceneAnimation*));
    ship->modelLevelDistances[n] = real(at(f, 1));
    ship->modelLevelFlags[n] = strcasecmp(at(f, 2).c_str(), "vieweroriented") == 0 ? 1u : 0u;
    // No scene is loaded here; readers of the list have to expect null, as shipPaintDecals does.
    ship->modelLevels[n] = nullptr;
    ship->modelLevelCount = n + 1;
}

// The pointer is good only until the next ShieldName line or shipDefinitionBegin; copy the text to
// keep it.
const char* shipDefinitionShieldName()
{
    return g_shieldName.c_str();
}

// Null when the definition had no MipmapLevels line. The table itself outlives the definition, so
// a model may keep the pointer.
float* shipDefinitionMipmapTable()
{
    return g_mipmapTable;
}

// Call it before a definition's first line, or the previous ship's shield name and mipmap table
// carry over. The old tables themselves are kept, because models still point at them.
void shipDefinitionBegin()
{
    g_shieldName = "shield";
    g_mipmapTable = nullptr;
    g_nextStates.clear();
}

// Returns 0 once the key is known, even if its reader then refuses the value, and -1 for comments,
// lines without a colon and unknown keys.
int shipReadDefinitionLine(Ship* ship, const char* text)
{
    if (ship == nullptr || text == nullptr || text[0] == '#') {
        return -1;
    }
    // Anything past 255 characters is dropped.
    std::string line(text, strnlen(text, 255));
    line = line.substr(0, line.find('\n'));
    line = line.substr(0, line.find('\r'));
    // Only the first colon splits the line: "Crew:400:380" has the key "Crew" and the value
    // "400:380". The key is not trimmed, so a space before the colon makes it unknown.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
        debugPrintf("loadShipSystems: Malformed line (%s)\n", line.c_str());
        return -1;
    }
    const std::string key = line.substr(0, colon);
    const char* value = line.c_str() + colon + 1;
    // Skips spaces only; a tab stays part of the value.
    while (*value == ' ') {
        ++value;
    }
    for (int k = 0; k < kKeyCount; ++k) {
        if (strcasecmp(key.c_str(), kKeys[k]) == 0) {
            applyKey(ship, k, value);
            return 0;
        }
    }
    debugPrintf("Unknown ship function %s", key.c_str());
    return -1;
}

// Runs once, after the last line: the lookups need all systems and banks in place, and a second
// run would add the generators to coreEnergy again.
void shipDefinitionEnd(Ship* ship)
{
    if (ship->className[0] == '\0') {
        copyName(ship->className, sizeof ship->className, ship->name);
    }
    for (int32_t i = 0; i < ship->animStateCount; ++i) {
        const std::string& next = at(g_nextStates, static_cast<size_t>(i));
        const int found = next.empty() ? -1 : shipFindAnimState(ship, next.c_str());
        // A name that is missing or not found means no following state. An index of 255 or more is
        // treated the same, since the byte cannot tell it from that mark.
        ship->animNextState[i] = found >= 0 && found < 255 ? static_cast<uint8_t>(found) : 255;
    }
    g_nextStates.clear();
    Resource* const named[] = {nullptr};
    (void)named;
    // These shortcuts spare later code the search by name. The ship need not have each system, so
    // users of the pointers check for null, as the code below does.
    ship->weaponBanks[0] = shipFindResource(ship, ship->banks[0].name);
    ship->photons = shipFindResource(ship, "Photons");
    for (int b = 1; b < kShipWeaponBanks; ++b) {
        ship->weaponBanks[b] = shipFindResource(ship, ship->banks[b].name);
    }
    ship->impulse = shipFindResource(ship, "Impulse");
    ship->auxiliary = shipFindResource(ship, "Auxiliary");
    ship->warp = shipFindResource(ship, "Warp");
    ship->sensors = shipFindResource(ship, "Sensors");
    ship->scanners = shipFindResource(ship, "Scanners");
    ship->ecm = shipFindResource(ship, "ECM");
    ship->communications = shipFindResource(ship, "Communications");
    ship->comm = shipFindResource(ship, "Comm");
    ship->jamming = shipFindResource(ship, "Jamming");
    ship->lifeSupport = shipFindResource(ship, "Life Support");
    ship->hull = shipFindResource(ship, "Hull");
    ship->transporter = shipFindResource(ship, "Transporter");
    ship->tractorBeam = shipFindResource(ship, "Tractor Beam");
    ship->probe = shipFindResource(ship, "Probe");
    ship->cloak = shipFindResource(ship, "Cloak");
    ship->security = shipFindResource(ship, "Security");
    ship->damageControl = shipFindResource(ship, "DamageControl");
    ship->medical = shipFindResource(ship, "Medical");
    ship->shuttle = shipFindResource(ship, "Shuttle");
    ship->workbees = shipFindResource(ship, "Workbees");
    ship->shields = shipFindResource(ship, "Shields");
    // The place in this list is the facing's index in shieldFacings, so the order must not change.
    constexpr const char* kFacings[kShieldFacings] = {"ShieldFore", "ShieldAft", "ShieldStarboard",
                                                      "ShieldPort", "ShieldTop", "ShieldBottom"};
    for (int i = 0; i < kShieldFacings; ++i) {
        ship->shieldFacings[i] = shipFindResource(ship, kFacings[i]);
    }
    ship->bridge = shipFindResource(ship, "Bridge");
    ship->planetTargets = shipFindResource(ship, "PlanetTargets");
    if (ship->medical != nullptr) {
        medicalInit(ship->medical);
    }
    if (ship->impulse != nullptr) {
        // The two drives use the data field differently, impulse as an integer and warp as a
        // float, so neither may be read the other way.
        ship->impulse->data.i = 4;
        resourceSetDesiredOutput(ship->impulse, 10.0f);
    }
    if (ship->warp != nullptr) {
        ship->warp->data.f = 4.0f;
    }
    if (ship->hull != nullptr) {
        // Set after all lines are read: a DeathCondition line clears the mark from the top-level
        // systems, and the hull counts as critical whatever that list says.
        ship->hull->flags |= kResCritical;
    }
    for (int b = 0; b < kShipWeaponBanks; ++b) {
        WeaponBank& bank = ship->banks[b];
        // The bits 0x80, 0x200 and 0x100 tested in this loop are those of Beam, Tractor and
        // Projectile in shipReadWeaponInfo.
        if ((bank.flags & 0x80) != 0) {
            bank.beamTexture = bank.kindName[0] != '\0' ? phaserFindTexture(bank.kindName) : nullptr;
            if (bank.beamTexture == nullptr) {
                debugPrintf("Phaser object for %d beam weapon not found; defaulting to phaser.", b);
                // The name is replaced together with the texture, so the two keep matching.
                std::snprintf(bank.kindName, sizeof bank.kindName, "Phaser");
                bank.beamTexture = phaserFindTexture("Phaser");
            }
        }
        if ((bank.flags & 0x200) != 0 && bank.tractorObject == nullptr) {
            bank.tractorObject = tractorLoadObject(bank.kindName);
        }
        // A result of 0 means the graphic was not loaded, and the bank falls back to "photon".
        if ((bank.flags & 0x100) != 0 && shotLoadGraphic(bank.kindName) == 0) {
            std::snprintf(bank.kindName, sizeof bank.kindName, "photon");
            shotLoadGraphic("photon");
        }
        bank.pulseDuration = shipBankPulseDuration(&bank);
    }
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        // The default for the whole tree comes first; the calls below then overwrite the subtrees
        // that matter more.
        setReportPriority(ship->resources[i], 50);
    }
    const char* const kUrgent[] = {"Hull", "Life Support", "Shields", "Impulse", "Warp", "Photons"};
    // Matches kUrgent entry by entry; a lower number is more urgent.
    const int kUrgentPriority[] = {3, 3, 3, 5, 5, 5};
    for (size_t i = 0; i < sizeof kUrgent / sizeof kUrgent[0]; ++i) {
        setReportPriority(shipFindResource(ship, kUrgent[i]), kUrgentPriority[i]);
    }
    if (ship->shields != nullptr) {
        for (int32_t i = 0; i < ship->shields->numResources; ++i) {
            // The call for "Shields" has just put its subsystems at 103; this lifts them to 4,
            // right behind the shields as a whole.
            setReportPriority(ship->shields->subresources[i], 4);
        }
    }
    setReportPriority(ship->weaponBanks[0], 5);
    for (const Generator* gen : ship->generators) {
        if (gen != nullptr) {
            // With a hull class of 5, an output of 2e22 adds about 10. Summing here, after the
            // last line, makes the order of the HullClass and Generator lines irrelevant.
            ship->coreEnergy += ship->hullClass * gen->output * 1e-22f;
        }
    }
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        // Clears the whole tree before the stations' subtrees are marked. The four bits below are
        // the ones shipReadLegendary uses for the same stations.
        setAttributeMask(ship->resources[i], 0);
    }
    // The stations a legendary officer serves at: Science, Security, Communications, Medical.
    setAttributeMask(ship->sensors, 0x10);
    setAttributeMask(ship->security, 0x20);
    setAttributeMask(ship->comm, 0x40);
    setAttributeMask(ship->medical, 0x80);
    for (int g = 0; g < kShipGenerators; ++g) {
        // A generator's slot picks its drive, so the first Generator line feeds "Warp". The drive
        // is null if the ship has no such system.
        if (Generator* gen = ship->generators[g]) {
            constexpr const char* kDrives[kShipGenerators] = {"Warp", "Impulse", "Auxiliary"};
            gen->drives = shipFindResource(ship, kDrives[g]);
            gen->tuning[0] = 0.9f;
            gen->tuning[1] = 1.0f;
            gen->tuning[2] = 3.0f;
        }
    }
    // The crew report the ship's systems when it is the player's.
    sfxAttachResourceReports(ship);
}

// ---- Resource lines ----

void shipReadResourceLine(Ship* ship, const char* value)
{
    // Fields: name with an optional parent in brackets, the activate, use, damage and repair
    // function names, the repair rate, a number for resourceNew, and "on" or something else.
    Tokens f = fields(value);
    std::string name = at(f, 0);
    std::string parentName;
    const size_t open = name.find('(');
    if (open != std::string::npos) {
        parentName = name.substr(open + 1);
        parentName = parentName.substr(0, parentName.find(')'));
        // "Coil(Warp)" gives the name "Coil" and the parent "Warp". A space before the bracket
        // would stay in the name and spoil later lookups.
        name = name.substr(0, open);
    }
    // The code below reads f[1] to f[7] directly, so eight fields are the least it can work with.
    if (f.size() < 8) {
        debugPrintf("loadShipSystem: Resource, malformed line %s\n", name.c_str());
        return;
    }
    Resource* parent = nullptr;
    if (open != std::string::npos) {
        // The parent's own Resource line has to come earlier. Without the parent the system is
        // dropped, not moved to the top level.
        parent = shipFindResource(ship, parentName.c_str());
        if (parent == nullptr) {
            debugPrintf("Resource: ship %s: Couldn't find parent system %s\n", shipName(ship), parentName.c_str());
            return;
        }
    }
    const bool on = strcasecmp(f[7].c_str(), "on") == 0;
    Resource* r = resourceNew(name.c_str(), on ? 3 : 1, real(f[6]), 1.0f, nullptr, nullptr);
    if (r == nullptr) {
        return;
    }
    if (on) {
        r->flags |= kResStartsOn;
        // A system listed as "on" is marked to start on, but its online flag is cleared before the
        // activate callback runs further down.
        r->flags &= ~kResOnline;
    }
    if (parent != nullptr) {
        if (resourceAddSubresource(parent, r) != 0) {
            // The system did not join the parent, so nothing else holds it and it is released
            // here.
            resourceFree(r);
            return;
        }
    } else {
        reserveGrow(reinterpret_cast<void**>(&ship->resources), ship->resourceCount, sizeof(Resource*));
        ship->resources[ship->resourceCount++] = r;
    }
    r->activateCallback = resourceFindAct(f[1].c_str());
    r->useCallback = resourceFindUse(f[2].c_str());
    int found = 1;
    r->damageCallback = resourceFindDamage(f[3].c_str(), &found);
    // The name "default" is expected not to be found, so it passes without the warning.
    if (found == 0 && strcasecmp(f[3].c_str(), "default") != 0) {
        debugPrintf("WARNING: resource damage function for %s not found!\n", f[3].c_str());
    }
    r->repairCallback = resourceFindRepair(f[4].c_str());
    int rate = integer(f[5]);
    // Also catches a missing or unreadable rate, which reads as 0 and becomes 500.
    if (rate < 500) {
        rate = 500;
    }
    r->repairRate = static_cast<float>(rate);
    r->defaultRepairRate = static_cast<float>(rate);
    // Set before the activate callback runs, so the callback can already reach the ship and the
    // parent.
    r->ship = ship;
    r->parent = parent;
    // The cast matters because isalpha is undefined for negative values, which a plain char may
    // hold. An empty field gives the terminator, which is no letter.
    if (f.size() > 8 && std::isalpha(static_cast<unsigned char>(f[8][0])) != 0) {
        debugPrintf("WARNING - SHIP HAS OLD SHIP FILE FORMAT!\n");
        // Old files name a top-level system's animation scene here (the object viewer's camera
        // swing); it plays from the start whenever the viewer picks the system.
        if (parent == nullptr) {
            SceneAnimation* scene = animLoadSceneSimple(nullptr, f[8].c_str());
            if (scene != nullptr && scene->motionCount > 0) {
                scene->motions[scene->current].flags &= ~kMotionStopped;
                r->cameraAnimation = scene;
            } else {
                animFree(scene);
            }
        }
    }
    if (r->activateCallback != nullptr) {
        // For a subsystem the callback receives the parent, not the new system itself.
        r->activateCallback(parent != nullptr ? parent : r, on ? 1 : 0);
    }
    for (ResourceFunction& fn : r->functions) {
        // Starts each function with a value that shipReadFunctionParams would report as an error,
        // so it stands apart from a properly given one.
        fn.plow = -1.0f;
    }
    if (isMarkerName(r->name)) {
        r->flags |= kResMarker;
    }
}

// Goes down to the systems without subsystems and changes only those. The starting system is never
// written, so for one that is itself a leaf nothing happens; shipReadFunctionParams covers that
// case.
void resourceCopyFunctionToLeaves(Resource* resource, const ResourceFunction* function, int k)
{
    for (int32_t i = 0; resource != nullptr && i < resource->numResources; ++i) {
        Resource* child = resource->subresources[i];
        if (resourceIsLeaf(child) != 0) {
            child->functions[k] = *function;
        } else {
            resourceCopyFunctionToLeaves(child, function, k);
        }
    }
}

// k selects which of the system's functions the line sets: output, charge rate or maximum charge.
void shipReadFunctionParams(Ship* ship, const char* value, int k)
{
    if (k < 0 || k >= kResFunctions) {
        return;
    }
    const Tokens f = fields(value);
    Resource* r = shipFindResource(ship, at(f, 0).c_str());
    if (r == nullptr) {
        debugPrintf("ERROR : no resource %s found while reading resource function params field in ship file for %s\n",
                    at(f, 0).c_str(), shipName(ship));
        return;
    }
    // Steps past the optional words. In "Warp:LEAVESONLY:y:1:2" the scope is field 1, the log flag
    // field 2, and the numbers start at field 3.
    size_t i = 1;
    std::string scope;
    if (strcasecmp(at(f, i).c_str(), "NODEONLY") == 0 || strcasecmp(at(f, i).c_str(), "CHILDRENONLY") == 0 ||
        strcasecmp(at(f, i).c_str(), "LEAVESONLY") == 0) {
        scope = f[i++];
    }
    ResourceFunction fn{};
    if (strcasecmp(at(f, i).c_str(), "y") == 0) {
        fn.logFlag = 1;
        ++i;
    } else if (strcasecmp(at(f, i).c_str(), "n") == 0) {
        ++i;
    }
    const size_t numbers = f.size() > i ? f.size() - i : 0;
    // The order here is the order of the numbers in the file. Numbers left out at the end read as
    // 0.
    float* const slots[] = {&fn.plow, &fn.olow,  &fn.phigh,  &fn.ohigh, &fn.lgndry,
                            &fn.crew, &fn.dhigh, &fn.mdhigh, &fn.ooff};
    for (size_t n = 0; n < 9; ++n) {
        *slots[n] = real(at(f, i + n));
    }
    // This check and the next one only write a line; the function is stored all the same.
    if (fn.logFlag != 0 && numbers == 0) {
        debugPrintf(
            "ERROR while reading ResourceFunctionParams for %s on ship %s : powerLow must exceed 0 when log used!\n",
            r->name, shipName(ship));
    }
    if (fn.plow < 0.0f) {
        debugPrintf("ERROR: Cannot have powerLow parameter < 0 (resource %s, ship %s!\n", r->name, shipName(ship));
    }
    // Prepared once against the named system, before the copying, so subsystems receive the
    // finished values.
    resourceFunctionPrepare(r, &fn);
    if (strcasecmp(scope.c_str(), "CHILDRENONLY") == 0) {
        copyFunctionToChildren(r, fn, k);
    } else if (strcasecmp(scope.c_str(), "LEAVESONLY") == 0 && resourceIsLeaf(r) == 0) {
        resourceCopyFunctionToLeaves(r, &fn, k);
    } else {
        r->functions[k] = fn;
    }
}

// ---- Weapon banks ----

void shipReadWeaponInfo(Ship* ship, const char* value)
{
    // A space is not a separator here, so names may contain one. Runs of ':' count as one, so each
    // field needs some text: an empty one would shift all the later ones down.
    const Tokens t = tokens(value, ":\t\r\n", 64);
    // The place in this list is the bank's index in ship->banks.
    constexpr const char* kClasses[kShipWeaponBanks] = {"Primary", "Secondary", "Heavy", "Heavy2", "Special"};
    int b = -1;
    for (int i = 0; i < kShipWeaponBanks; ++i) {
        if (strcasecmp(at(t, 0).c_str(), kClasses[i]) == 0) {
            b = i;
        }
    }
    if (b < 0) {
        debugPrintf("Unrecognized weapon category %s.\n", at(t, 0).c_str());
        return;
    }
    WeaponBank& bank = ship->banks[b];
    copyName(bank.name, sizeof bank.name, at(t, 1));
    copyName(bank.kindName, sizeof bank.kindName, at(t, 2));
    bank.strength = real(at(t, 3));
    bank.initialSpeed = real(at(t, 4));
    bank.maxSpeed = real(at(t, 5));
    bank.acceleration = real(at(t, 6));
    bank.turnLimit = real(at(t, 7));
    bank.turnAcceleration = real(at(t, 8));
    bank.range = real(at(t, 9));
    // Degrees to radians: 90 becomes about 1.5708, with a cosine near 0.
    bank.arc = real(at(t, 10)) * 0.017453293f;
    bank.arcCos = std::cos(bank.arc);
    bank.extra = real(at(t, 11));
    for (int c = 0; c < 3; ++c) {
        bank.colour[c] = real(at(t, 12 + static_cast<size_t>(c)));
    }
    const int shots = integer(at(t, 15));
    // 0, or a missing field, becomes the largest int, so the bank practically never runs out.
    bank.shotsLeft = bank.shotsMax = shots == 0 ? 2147483647 : shots;
    bank.fireSound = sfxIdFromName(at(t, 16).c_str());
    struct Behaviour {
        const char* name;
        uint32_t bit;
        WeaponFireFn fire;
    };
    // shipDefinitionEnd tests the first three bits by number, so a change here has to be made
    // there too.
    static const Behaviour kBehaviours[] = {{"Beam", 0x80, weaponFireBeam},
                                            {"Projectile", 0x100, weaponFireProjectile},
                                            {"Tractor", 0x200, weaponFireTractor},
                                            {"GDDS", 0x400, weaponFireGDDS},
                                            {"AMFP", 0x800, weaponFireAMFP}};
    const Behaviour* behaviour = nullptr;
    for (const Behaviour& candidate : kBehaviours) {
        if (strcasecmp(at(t, 17).c_str(), candidate.name) == 0) {
            behaviour = &candidate;
        }
    }
    // The values read so far stay in the bank, but its fire function is left as it was and the
    // attributes are not read.
    if (behaviour == nullptr) {
        debugPrintf("Unrecognized behavior %s.\n", at(t, 17).c_str());
        return;
    }
    bank.fire = behaviour->fire;
    bank.flags |= behaviour->bit;
    struct Attribute {
        const char* name;
        uint32_t bit;
    };
    static const Attribute kAttributes[] = {
        {"ShieldWeapon", 0x1},    {"BrownOut", 0x2},       {"Radiation", 0x4},      {"BreakdownStress", 0x8},
        {"NotBolt", 0x10},        {"Seeking", 0x20},       {"Dissipating", 0x1000}, {"BleedThrough", 0x4000},
        {"Submunitions", 0x8000}, {"Turbulence", 0x10000}, {"Pulses", 0x20000},     {"Cage", 0x40000}};
    // Attributes follow the 18 fixed tokens in no set order; an unknown one is logged and the rest
    // still count.
    for (size_t i = 18; i < t.size(); ++i) {
        bool known = false;
        for (const Attribute& a : kAttributes) {
            if (strcasecmp(t[i].c_str(), a.name) == 0) {
                bank.flags |= a.bit;
                known = true;
            }
        }
        if (!known) {
            debugPrintf("Unrecognized weapon attribute %s.\n", t[i].c_str());
        }
    }
}

// ---- Per-resource keys ----

void shipReadHide(Ship* ship, const char* value)
{
    // The last argument is only the key's name for the log line; flagSystem does the work, here
    // and in the four readers below.
    flagSystem(ship, value, kResHiddenSystem, "hide");
}

void shipReadDisableWithShip(Ship* ship, const char* value)
{
    flagSystem(ship, value, kResDisableWithShip, "DisableWithShip");
}

void shipReadImmuneNormal(Ship* ship, const char* value)
{
    flagSystem(ship, value, kResImmuneDirect, "ImmuneNormal");
}

void shipReadImmunePhaser(Ship* ship, const char* value)
{
    flagSystem(ship, value, kResImmuneBeams, "ImmunePhaser");
}

void shipReadImmunePhoton(Ship* ship, const char* value)
{
    flagSystem(ship, value, kResImmuneProjectiles, "ImmunePhoton");
}

// Each alert level has its own bit, so a system can be named under several levels, with one line
// for each.
void shipReadRedAlert(Ship* ship, const char* value)
{
    alertSystem(ship, value, kResRedAlert, "redAlert");
}

void shipReadYellowAlert(Ship* ship, const char* value)
{
    alertSystem(ship, value, kResYellowAlert, "yellowAlert");
}

void shipReadGreenAlert(Ship* ship, const char* value)
{
    alertSystem(ship, value, kResGreenAlert, "greenAlert");
}

void shipReadReceivesHullDamage(Ship* ship, const char* value)
{
    Resource* r = findNamed(ship, value);
    if (r == nullptr) {
        debugPrintf("ReceivesHullDamage: ship %s: Couldn't find resource %s\n", shipName(ship), value);
        return;
    }
    r->flags |= kResReceivesHullDamage;
    // The capacity is not stored but follows from the count: room for 16 more is made at 0, 16, 32
    // and so on. The count may therefore grow only one at a time. A system named twice is listed
    // twice.
    if (ship->peripheralCount % 16 == 0) {
        void* grown =
            std::realloc(ship->peripherals, (static_cast<size_t>(ship->peripheralCount) + 16) * sizeof(Resource*));
        if (grown == nullptr) {
            return;
        }
        ship->peripherals = static_cast<Resource**>(grown);
    }
    ship->peripherals[ship->peripheralCount++] = r;
}

void shipReadResourceHitPoints(Ship* ship, const char* value)
{
    const Tokens f = fields(value);
    Resource* r = findNamed(ship, at(f, 0));
    if (r == nullptr) {
        debugPrintf("ResourceHitPoints: Couldn't find resource %s for ship %s\n", at(f, 0).c_str(), shipName(ship));
        return;
    }
    const float points = real(at(f, 1));
    // Zero is refused because the next step divides by it.
    if (f.size() < 2 || points == 0.0f) {
        debugPrintf("ResourceHitPoints: ship %s: %s has no hit points, dropped\n", shipName(ship), r->name);
        return;
    }
    // Stored as the reciprocal: 200 hit points give a modifier of 0.005.
    r->damageModifier = 1.0f / points;
    debugPrintf("%s has %g hit points.", r->name, static_cast<double>(points));
}

// The value is "name:time". The name runs up to the first colon and is not trimmed.
void shipReadActivateTime(Ship* ship, const char* value)
{
    const char* colon = std::strchr(value, ':');
    if (colon == nullptr) {
        debugPrintf("activateTime: Malformed line %s\n", value);
        return;
    }
    const std::string name(value, static_cast<size_t>(colon - value));
    Resource* r = findNamed(ship, name);
    if (r == nullptr) {
        debugPrintf("activateTime: ship %s: Couldn't find resource %s\n", shipName(ship), name.c_str());
        return;
    }
    r->activateTime = std::atoi(colon + 1);
}

// Takes a list in brackets, as in "(Hull,Warp)", and makes it the ship's critical systems. Names
// are not trimmed, so a space after a comma belongs to the name and the lookup sees it.
void deathCondition(Ship* ship, const char* value)
{
    const char* open = std::strchr(value, '(');
    const char* close = open != nullptr ? std::strchr(open, ')') : nullptr;
    if (close == nullptr) {
        debugPrintf("Error, death condition list %s not valid\n", value);
        return;
    }
    const std::string list(open + 1, static_cast<size_t>(close - open - 1));
    Tokens names;
    // "()" names nothing: the marks are still cleared, and none is set in their place here.
    if (!list.empty()) {
        size_t start = 0;
        while (true) {
            const size_t comma = list.find(',', start);
            names.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) {
                break;
            }
            start = comma + 1;
        }
    }
    if (names.size() > 16) {
        debugPrintf("Warning, namelist %s too long\n", value);
        names.resize(16);
    }
    // Only top-level systems lose the mark; a subsystem marked by an earlier line keeps it.
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        ship->resources[i]->flags &= ~kResCritical;
    }
    for (const std::string& name : names) {
        if (!name.empty() && name[0] == '*') {
            debugPrintf("deathCondition: Error - old format for systems - which no longer exist (%s)!\n", name.c_str());
        } else if (Resource* r = findNamed(ship, name)) {
            r->flags |= kResCritical;
        } else {
            debugPrintf("deathCondition: ship %s: error, couldn't find resource or system %s\n", shipName(ship),
                        name.c_str());
        }
    }
}

// The value is a source system followed by pairs of target and fraction, as in
// "Warp:Hull:0.5:Shields:1". The limit of 65 tokens allows 32 pairs.
void shipReadMurderSuicide(Ship* ship, const char* value)
{
    const Tokens t = tokens(value, ":\r\n", 65);
    Resource* source = findNamed(ship, at(t, 0));
    if (source == nullptr) {
        debugPrintf("MurderSuicide:  resource %s not found.\n", at(t, 0).c_str());
        return;
    }
    for (size_t i = 1; i < t.size(); i += 2) {
        Resource* target = findNamed(ship, t[i]);
        if (target == nullptr) {
            debugPrintf("MurderSuicide:  %s target %s not found.\n", source->name, t[i].c_str());
            // The step of two also skips the fraction that belongs to the unknown target.
            continue;
        }
        if (i + 1 >= t.size()) {
            debugPrintf("MurderSuicide:  %s target %s has no fraction, dropped\n", source->name, t[i].c_str());
            break;
        }
        auto* link = static_cast<ResourceLink*>(std::malloc(sizeof(ResourceLink)));
        if (link == nullptr) {
            return;
        }
        link->resource = target;
        link->fraction = real(t[i + 1]);
        link->next = source->destroyLinks;
        // Each link goes to the front, so the list runs in reverse of the file, and a second line
        // for the same source adds to it.
        source->destroyLinks = link;
    }
}

// Takes one station a line and adds its bit, so several lines build up the set. A name that
// matches no station changes nothing and is not logged.
void shipReadLegendary(Ship* ship, const char* value)
{
    static const struct {
        const char* name;
        uint32_t bit;
    } kStations[] = {{"Captain", 0x1},         {"Engineering", 0x2}, {"Helm", 0x4},
                     {"Weapons", 0x8},         {"Science", 0x10},    {"Security", 0x20},
                     {"Communications", 0x40}, {"Medical", 0x80},    {"Library", 0x100}};
    for (const auto& s : kStations) {
        if (strcasecmp(value, s.name) == 0) {
            ship->legendary |= s.bit;
        }
    }
}
