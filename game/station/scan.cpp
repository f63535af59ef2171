/*
 * Turns what a ship's sensors can tell about a target into numbers and display text: distance
 * bands, names, noisy readings, headings and the lines describing a celestial body. Distances run
 * between the surfaces of bounding spheres and are handled squared, and a kind constant tells
 * which type an untyped target pointer has. For ships, a lower sensor level names less and widens
 * the random error. Body descriptions come from a packed descriptor whose bits select entries in
 * string-number tables, and their text lives in shared static buffers that the next call
 * overwrites.
 */
#include "game/station/scan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/object.h"
#include "game/ai/plans/perception.h"
#include "game/base/random.h"
#include "game/base/strings.h"
#include "game/base/tracked.h"
#include "game/scene/objmgr.h"
#include "game/ship/resource.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/space/body.h"
#include "game/space/galaxy.h"

// Nonzero lets scanTargetName give planets, moons and suns their names without a sensor check.
int scanEditorActive = 0;

namespace {

// String numbers of the "oxb_" table, by list and index.
struct ScanStrings {
    int sunSize[7];
    int bodyClass[8];
    int largeA[18];
    int largeB[18];
    int smallA[18];
    int smallB[18];
    int life[5];
    int tech[5];
    int liege[9];
};
constexpr ScanStrings kIds = {
    {111, 112, 113, 114, 115, 116, 117},
    {118, 118, 119, 120, 121, 122, 123, 124},
    {125, 125, 126, 126, 128, 126, 126, 126, 126, 127, 128, 126, 126, 128, 126, 126, 126, 126},
    {129, 130, 130, 130, 131, 130, 130, 130, 130, 132, 130, 130, 130, 133, 130, 130, 130, 130},
    {135, 134, 137, 134, 134, 135, 136, 135, 138, 134, 134, 135, 134, 134, 135, 135, 134, 135},
    {139, 142, 140, 144, 142, 141, 142, 141, 144, 141, 141, 141, 144, 142, 139, 141, 144, 141},
    {144, 145, 146, 147, 148},
    {144, 149, 150, 151, 152},
    {144, 153, 154, 155, 156, 157, 158, 159, 160},
};
// Starts out filled, so lookups work before scanInit, which just copies the table again.
ScanStrings g_ids = kIds;

struct Spectral {
    const char* letter;  // null: the text of string 144
    int kelvin;
};
// Indexed by the low byte of a sun's descriptor, so the order matters and is not by temperature: 5
// gives F at 7000.
constexpr Spectral kSpectral[8] = {{"O", 40000}, {"B", 20000}, {"A", 12000}, {"K", 4500},
                                   {"M", 3500},  {"F", 7000},  {"G", 5500},  {nullptr, 30000}};

constexpr int kNone = 144;
constexpr size_t kDetail = 40;
char g_details[6][kDetail];

const char* text(int number)
{
    const char* s = stringsGet("oxb_", number);
    return s != nullptr ? s : "";
}

const char* listEntry(const int* list, int length, int index)
{
    // An index outside the list is reported and falls back to entry 0.
    if (index < 0 || index >= length) {
        debugPrintf("WARNING: obsolete solar system file.\n");
        index = 0;
    }
    return text(list[index]);
}

void dumpList(const char* title, const int* list, int length)
{
    debugPrintf("%s", title);
    for (int i = 0; i < length; ++i) {
        debugPrintf("[%d] %s  ", i, text(list[i]));
    }
    debugPrintf("\n");
}

const Object3D* targetModel(const void* to, int kind)
{
    if (to == nullptr) {
        return nullptr;
    }
    // The kind decides the cast, so one that does not match the object would read it as the wrong
    // type.
    switch (kind) {
    case kScanKindShip:
        return static_cast<const Ship*>(to)->model;
    case kScanKindPlanet:
    case kScanKindMoon:
    case kScanKindSun:
    case kScanKindAsteroid:
        return static_cast<const WorldObject*>(to)->model;
    default:
        return nullptr;
    }
}

bool sensorsSee(const Ship* ship)
{
    const Resource* s = ship->sensors;
    return s != nullptr && (s->flags & kResOperational) != 0 && (s->flags & kResOnline) != 0;
}

// The integer a float prints as, without leaving int's range.
int toInt(double v)
{
    // NaN is unequal to itself. It would pass through the clamp, and converting it to int is
    // undefined.
    if (!(v == v)) {
        return 0;
    }
    return static_cast<int>(std::clamp(v, -2147483647.0, 2147483647.0));
}

void put(int slot, const char* format, const char* label, const char* value)
{
    // A longer line is cut to the field; one that cannot be formatted is empty.
    if (std::snprintf(g_details[slot], kDetail, format, label, value) < 0) {
        g_details[slot][0] = '\0';
    }
}

void putNumber(int slot, const char* format, const char* label, int value)
{
    std::snprintf(g_details[slot], kDetail, format, label, value);
}

}  // namespace

void scanInit()
{
    g_ids = kIds;
}

void scanShutdown() {}

// Allegiance and life must each fit in 4 bits, or they spill into the neighbouring field.
// Allegiance 3, technology 2 and life 1 give 512 + 48 + 1 = 561.
int scanPackClassCode(int allegiance, int technology, int life)
{
    return technology << 8 | allegiance << 4 | life;
}

void scanUnpackClassCode(int code, int* allegiance, int* technology, int* life)
{
    *allegiance = (code >> 4) & 15;
    *technology = code >> 8;
    *life = code & 15;
}

const char* scanLifeName(int index)
{
    return listEntry(g_ids.life, 5, index);
}

const char* scanTechName(int index)
{
    return listEntry(g_ids.tech, 5, index);
}

const char* scanLiegeName(int index)
{
    return listEntry(g_ids.liege, 9, index);
}

void scanDebugLife()
{
    dumpList("Life: ", g_ids.life, 5);
}

void scanDebugTech()
{
    dumpList("Tech: ", g_ids.tech, 5);
}

void scanDebugLiege()
{
    dumpList("Liege: ", g_ids.liege, 9);
}

int scanKindOfType(int type)
{
    switch (type) {
    case kObjTypePlanet:
        return kScanKindPlanet;
    case kObjTypeAsteroid:
        return kScanKindAsteroid;
    case kObjTypeMoon:
        return kScanKindMoon;
    case kObjTypeSun:
        return kScanKindSun;
    default:
        return 0;
    }
}

int32_t scanBodyCode(const WorldObject* body)
{
    const auto* record = body != nullptr ? static_cast<const SystemEditBody*>(objmgrGetDefinition(body)) : nullptr;
    return record != nullptr ? record->descriptor : 0;
}

// A missing model gives the same 0 as touching objects, so callers that must tell the two apart
// have to check the models themselves.
float scanSurfaceDistanceSqToModel(const Ship* from, const Object3D* b)
{
    const Object3D* a = from != nullptr ? from->model : nullptr;
    if (a == nullptr || b == nullptr) {
        return 0.0f;
    }
    const double dx = static_cast<double>(a->position.x) - b->position.x;
    const double dy = static_cast<double>(a->position.y) - b->position.y;
    const double dz = static_cast<double>(a->position.z) - b->position.z;
    // Centres 100 apart with radii 10 and 20 leave a gap of 70, so 4900 is returned. Overlap gives
    // 0, since squaring a negative gap would look like real distance.
    const double gap = std::sqrt(dx * dx + dy * dy + dz * dz) - a->radius - b->radius;
    return gap > 0.0 ? static_cast<float>(gap * gap) : 0.0f;
}

float scanSurfaceDistanceSq(const Ship* from, const void* to, int kind)
{
    return scanSurfaceDistanceSqToModel(from, targetModel(to, kind));
}

uint32_t scanRangeBits(const Ship* ship, float d2)
{
    uint32_t bits;
    // The limits are squared distances, so no root is needed: 2.5e9 is 50000, 6.25e8 is 25000, 4e8
    // is 20000, 1.5625e8 is 12500 and 6.25e6 is 2500. At 15000 (2.25e8) the result has kRangeMid,
    // kRangeNear and 2.
    if (d2 > 2.5e9f) {
        bits = kRangeFar;
    } else {
        bits = d2 >= 6.25e8f ? kRangeMid : kRangeMid | kRangeNear;
        if (d2 < 1.5625e8f) {
            bits |= 4;
        }
        if (d2 < 4e8f) {
            bits |= 2;
        }
        if (d2 < 6.25e6f) {
            bits |= 1;
        }
    }
    // Bank bits are added on top of whichever band was found, even beyond the far limit. Without a
    // ship the loop does not run, and a bank with range 0 sets nothing.
    for (int b = 0; ship != nullptr && b < kShipWeaponBanks && b < 5; ++b) {
        const float range = ship->banks[b].range;
        if (d2 < range * range) {
            bits |= kScanBankBits[b];
        }
    }
    return bits;
}

uint32_t scanSensorBands(const Ship* ship, float d2)
{
    const Resource* s = ship != nullptr ? ship->sensors : nullptr;
    // The two failure codes are returned in place of range bits, and a sensor that is not
    // operational is reported as such even if it is also offline.
    if (s == nullptr || (s->flags & kResOperational) == 0) {
        return kScanNoSensors;
    }
    if ((s->flags & kResOnline) == 0) {
        return kScanSensorsOff;
    }
    return scanRangeBits(ship, d2);
}

const char* scanTargetName(const Ship* viewer, const void* target, int kind, float level)
{
    static const char kNoViewer[1] = "";
    static const char kNoTarget[1] = "";
    if (viewer == nullptr) {
        return kNoViewer;
    }
    if (target == nullptr) {
        return kNoTarget;
    }
    const bool body = kind == kScanKindPlanet || kind == kScanKindMoon || kind == kScanKindSun;
    if (scanEditorActive != 0 && body) {
        return static_cast<const WorldObject*>(target)->name;
    }
    const Resource* s = viewer->sensors;
    if (s == nullptr || (s->flags & kResOperational) == 0) {
        return text(69);
    }
    if ((s->flags & kResOnline) == 0 || level <= 0.0f) {
        return text(70);
    }
    if (kind == kScanKindShip) {
        const auto* ship = static_cast<const Ship*>(target);
        // Level 1.5 or more gives the ship's own name, 0.5 up to 1.5 its class name, and anything
        // lower string 71.
        if (level >= 1.5f) {
            return ship->name;
        }
        return level >= 0.5f ? ship->className : text(71);
    }
    if (body || kind == kScanKindAsteroid) {
        return static_cast<const WorldObject*>(target)->name;
    }
    return text(72);
}

int scanCanDetect(Ship* viewer, Ship* target)
{
    if (viewer == nullptr || target == nullptr || !sensorsSee(viewer)) {
        return 0;
    }
    return GetSensorLevel(viewer, target, 0) > 0.0 ? 1 : 0;
}

// At level 0.6 the spread is 0.4, so the random draw is added to 0.8; the closer the level is to
// 1, the narrower the error. Above 1 the reading is exact and no random number is drawn.
float scanNoiseFactor(float level)
{
    if (level > 1.0f) {
        return 1.0f;
    }
    const float spread = 1.0f - level;
    return randomFloat(spread) + 1.0f - spread * 0.5f;
}

float scanNoisyMass(const Ship* ship, float level)
{
    return ship != nullptr && level > 0.0f ? ship->mass * scanNoiseFactor(level) : 0.0f;
}

float scanNoisyDiameter(const Ship* ship, float level)
{
    return ship != nullptr && level > 0.0f ? ship->diameter * scanNoiseFactor(level) : 0.0f;
}

float scanNoisySpeed(const Ship* ship, float level)
{
    // Speed is read with the level raised by 0.5, so it still shows at level -0.4, where mass and
    // diameter read 0.
    if (ship == nullptr || ship->model == nullptr || level + 0.5f <= 0.0f) {
        return 0.0f;
    }
    const Vec3& v = ship->model->worldVelocity;
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * scanNoiseFactor(level + 0.5f);
}

int scanCrewCount(Ship* ship)
{
    if (ship == nullptr) {
        return 0;
    }
    int n = 0;
    const PeopleGroup* groups[2] = {ship->crew, ship->crew2};
    for (const PeopleGroup* g : groups) {
        // Steps through the health states by number, so those to be counted must lie between these
        // two constants.
        for (int k = kPeopleHealthy; k <= kPeopleCritical; ++k) {
            n += PeopleGetQuantity(g, k);
        }
    }
    return n;
}

void scanHeadingText(char* out, float h0, float h1, float h2)
{
    // Whole degrees are read by truncation: the angles are first rid of the last bits of rounding
    // noise, so that a heading of exactly 270 or a pitch of exactly -30 reads as such.
    constexpr double kDegrees = 180.0 / 3.14159265358979323846;
    auto clean = [](double d) { return std::round(d * 1e6) / 1e6; };
    // A blurred vertical component beyond 1 in size has no arc sine: the pitch stops at 90.
    const double pitchSine = std::clamp(static_cast<double>(h1), -1.0, 1.0);
    double pitch = clean(std::asin(pitchSine) * kDegrees);
    // Yaw is measured from the third axis: components (0, 0, 1) give 90 - 90 = 0, and (1, 0, 0)
    // give 0 - 90, wrapped to 270.
    double yaw = clean(std::atan2(static_cast<double>(h2), static_cast<double>(h0)) * kDegrees) - 90.0;
    if (yaw < 0.0) {
        yaw += 360.0;
    }
    // Reverses the turning direction, so 270 becomes 90 and prints as 090. A yaw below 1 is left
    // alone, since 0 would otherwise become 360.
    if (toInt(yaw) != 0) {
        yaw = 360.0 - yaw;
    }
    // A pitch of -30 prints as 330, while -0.5 truncates to 0 and stays 0 instead of becoming 359.
    if (toInt(pitch) < 0) {
        pitch += 360.0;
    }
    std::snprintf(out, 40, "%03d-mark-%d", toInt(yaw), toInt(pitch));
}

void scanBearingText(char* out, const Ship* ship, float level)
{
    out[0] = '\0';
    if (ship == nullptr || ship->model == nullptr) {
        return;
    }
    const Mat3& m = ship->model->orientation;
    // All three components share one factor, so while it is positive the yaw is unaffected and the
    // pitch alone is blurred: a vertical component of 0.5 reads 30 degrees, but 36 at a factor of
    // 1.2.
    const float f = scanNoiseFactor(level + 0.5f);
    scanHeadingText(out, m.m[0][2] * f, m.m[1][2] * f, m.m[2][2] * f);
}

void scanBodyDetails(const WorldObject* body, const char** mass, const char** size, const char** classLine,
                     const char** lineA, const char** lineB, const char** extra)
{
    // Cleared before anything else, so even a null body hands back six valid empty strings.
    for (auto& d : g_details) {
        d[0] = '\0';
    }
    *mass = g_details[0];
    *size = g_details[1];
    *classLine = g_details[2];
    *lineA = g_details[3];
    *lineB = g_details[4];
    *extra = g_details[5];
    if (body == nullptr) {
        return;
    }
    const int kind = scanKindOfType(body->type);
    const int32_t code = scanBodyCode(body);
    float diameter;
    float density;
    if (kind == kScanKindAsteroid) {
        diameter = body->model != nullptr ? 2.0f * body->model->radius : 0.0f;
        density = 30.0f;
    } else {
        diameter = spaceClassDiameter(code);
        density = spaceClassDensity(code);
    }
    const float half = diameter / 2.0f;
    // Density times the volume of a sphere, 4.18879 being 4/3 pi. A diameter of 200 at density 30
    // gives about 1.2566e8, shown as 125u.
    const float m = density * half * half * half * 4.18879f;
    // Each text is read before the next string-table read can reuse its buffer.
    const char* label = text(76);
    // Each suffix after the plain u takes over at about 1000 of its own unit, which keeps the
    // printed number below a million in all but the G range.
    if (m < 1e12f) {
        putNumber(0, "%s: %du", label, toInt(m * 1e-6f));
    } else if (m < 1e15f) {
        putNumber(0, "%s: %dKu", label, toInt(m * 1e-9f));
    } else if (m >= 1e18f) {
        putNumber(0, "%s: %dGu", label, toInt(m * 1e-15f));
    } else {
        putNumber(0, "%s: %dMu", label, toInt(m * 1e-12f));
    }
    putNumber(1, "%s: %dk", text(77), toInt(diameter));

    const int sizeClass = (code >> 8) & 15;
    auto labelOnly = [](int slot, int number) { put(slot, "%s: %s", text(number), ""); };
    auto labelled = [](int slot, int number, int valueNumber) {
        char value[kDetail];
        std::snprintf(value, sizeof value, "%s", text(valueNumber));
        put(slot, "%s: %s", text(number), value);
    };
    if (kind == kScanKindPlanet || kind == kScanKindMoon) {
        const int t = (code & 255) - 8;
        // Planets accept size classes 8 to 14 and moons 7 to 14, which keeps the bodyClass index
        // within 0 to 7: class 10 picks entry 2 for a planet and 3 for a moon. The low byte must
        // be 8 to 25 to give t from 0 to 17. Anything else prints bare labels.
        if ((kind == kScanKindPlanet && sizeClass == 7) || t < 0 || t > 17 || sizeClass < 7 || sizeClass > 14) {
            labelOnly(2, 91);
            labelOnly(3, 92);
            labelOnly(4, 94);
        } else {
            labelled(2, 91, g_ids.bodyClass[kind == kScanKindPlanet ? sizeClass - 8 : sizeClass - 7]);
            const bool small = sizeClass <= 10;
            labelled(3, 92, small ? g_ids.smallA[t] : g_ids.largeA[t]);
            labelled(4, 94, small ? g_ids.smallB[t] : g_ids.largeB[t]);
        }
    } else if (kind == kScanKindAsteroid) {
        labelled(2, 91, 119);
        labelled(3, 92, 134);
        labelled(4, 94, kNone);
    } else if (kind == kScanKindSun) {
        const int s = code & 255;
        // sunSize has 7 entries, so size classes 7 to 15 leave just the label.
        if (sizeClass <= 6) {
            labelled(2, 91, g_ids.sunSize[sizeClass]);
        } else {
            labelOnly(2, 91);
        }
        if (s >= 0 && s <= 7) {
            if (kSpectral[s].letter != nullptr) {
                put(3, "%s: %s", text(95), kSpectral[s].letter);
            } else {
                labelled(3, 95, kNone);
            }
            putNumber(4, "%s: %dK", text(96), kSpectral[s].kelvin);
        } else {
            labelOnly(3, 95);
            labelOnly(4, 96);
        }
    }
}
