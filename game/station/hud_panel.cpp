// The HUD's ship information panels: the own ship at the lower left (mode 0) and the target at
// the lower right (mode 1), with frame pictures, shield facings, the name line and the systems
// column. Readings on the target panel degrade with the player's sensor level.
#include "game/station/hudtarget.h"

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmotion_forces.h"
#include "game/ai/plans/perception.h"
#include "game/ai/targeting/warpdest.h"
#include "game/base/clock.h"
#include "game/base/random.h"
#include "game/ship/radar.h"
#include "game/space/galaxy.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/stock_callbacks.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/ship/team.h"
#include "engine/raster.h"
#include "engine/object.h"
#include "game/station/gauge.h"
#include "game/station/hud.h"
#include "game/station/hud_draw.h"
#include "game/station/hud_pictures.h"
#include "game/station/hud_readings.h"
#include "game/station/hud_timers.h"
#include "game/station/verbal.h"
#include "zwk/font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kFrameSlot = 7;

// Band 0..19 of a fraction: 19 from 96 %, (P - 1) / 5 from 6 to 95 %, 0 up to 5 %.
int conditionBand(float v)
{
    const int p = static_cast<int>(100.0f * v);
    if (p >= 96) {
        return 19;
    }
    return p >= 6 ? (p - 1) / 5 : 0;
}

struct Facing {
    int index;  // into the ship's facings: fore, aft, starboard, port, top, bottom
    int normal;
    int charged;
    int px, py;  // picture offset from (x + c, y)
    int tx, ty;  // percentage offset
};

// Fore, aft, port, starboard; then top and bottom as the own panel (mode 0) and target panel
// (mode 1) place them.
constexpr Facing kSides[] = {
    {0, 0, 80, 0, 36, 36, 34},
    {1, 1, 81, 0, 36, 36, 118},
    {3, 2, 82, 0, 36, 1, 76},
    {2, 3, 83, 0, 36, 71, 76},
};
constexpr Facing kPoles[2][2] = {
    {{4, 4, 84, 72, 30, 86, 23}, {5, 5, 85, 72, 30, 86, 55}},
    {{4, 13, 86, -11, 30, -14, 23}, {5, 14, 87, -11, 30, -14, 55}},
};

void drawFacing(const Ship* ship, const Facing& f, int x, int y, float level)
{
    const Resource* r = ship->shieldFacings[f.index];
    if (r == nullptr || resourceIsOn(r) == 0 || r->maxCharge <= 0.0f) {
        return;
    }
    const float v = hudNoisyFraction(r->charge / r->maxCharge, level);
    if (v <= 0.0f) {
        return;
    }
    const int band = resourcePowerBand(r);
    const int slot = 29 - conditionBand(v);
    if (slot > 24 && hudBlink(1) == 0) {
        return;
    }
    hudDrawPictureSlot(band >= 2 && band <= 5 ? f.charged : f.normal, x + f.px, y + f.py, slot);
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(100.0f * v));
    const int width = font_text_width(text);
    hudDrawText(text, x + f.tx + (width < 19 ? (19 - width) / 2 : 0), y + f.ty, slot);
}

// Right-aligned text ending at right.
void textRight(const char* text, int right, int y, int slot)
{
    hudDrawText(text, right - font_text_width(text), y, slot);
}

// One systems line: the percentage right-aligned to end at right, the label 72 pixels before. The
// crew line has no system (null) and so is never shown destroyed.
void systemLine(const char* label, const Resource* r, float v, int right, int y)
{
    const int band = conditionBand(v);
    int slot = 101 - band;
    if (r != nullptr && (r->flags & kResDestroyed) != 0) {
        slot = 5;
    } else if (slot > 96 && hudBlink(1) == 0) {
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(100.0f * v));
    textRight(text, right, y, slot);
    hudDrawText(label, right - 72, y, slot);
}


int nameSlot(const Ship* ship, int mode, float level, int relationship)
{
    if (mode == 0) {
        return kFrameSlot;
    }
    if ((ship->flags2 & kShip2Celestial) != 0) {
        return 79;
    }
    if (level < 0.1f) {
        return 81;
    }
    switch (relationship) {
    case 0:
        return 15;
    case 1:
        return 20;
    case 2:
        return 77;
    default:
        return kFrameSlot;
    }
}

// Healthy people of both groups over all of them; -1 for a ship without people.
float crewFraction(const Ship* ship)
{
    const int all = PeopleGetQuantity(ship->crew, kPeopleAll) + PeopleGetQuantity(ship->crew2, kPeopleAll);
    if (all <= 0) {
        return -1.0f;
    }
    const int healthy =
        PeopleGetQuantity(ship->crew, kPeopleHealthy) + PeopleGetQuantity(ship->crew2, kPeopleHealthy);
    return static_cast<float>(healthy) / static_cast<float>(all);
}

// The sensor info lines over the target panel, right-aligned to end at right: the distance
// between the ships' centres, the sensor level and the target's ECM output.
void sensorInfo(const Ship* player, const Ship* target, int right, int y, float level)
{
    double d = 0.0;
    if (player != nullptr && player->model != nullptr && target->model != nullptr) {
        const Vec3& p = player->model->position;
        const Vec3& q = target->model->position;
        d = std::sqrt(double(p.x - q.x) * (p.x - q.x) + double(p.y - q.y) * (p.y - q.y) +
                      double(p.z - q.z) * (p.z - q.z));
    }
    char text[32];
    hudDistanceText(text, static_cast<int>(sizeof text), d);
    textRight(text, right, y - 36, kFrameSlot);
    std::snprintf(text, sizeof text, "SP: %.4f", level);
    textRight(text, right, y - 25, kFrameSlot);
    std::snprintf(text, sizeof text, "ECM: %.4f", target->ecm != nullptr ? resourceGetOutput(target->ecm) : 0.0f);
    textRight(text, right, y - 14, kFrameSlot);
}

// The crew picture by the healthy share: blinking alarm below a quarter, then two warning shades;
// nothing from three quarters up or without people.
void drawCrewIcon(const Ship* ship, int x, int y)
{
    const float f = crewFraction(ship);
    if (f < 0.0f || f >= 0.75f) {
        return;
    }
    const int slot = f < 0.25f ? hudBlink(2) : f < 0.5f ? 8 : 9;
    hudDrawPictureSlot(88, x, y, slot);
}

// Column of a marker on the speed scale: forward speeds from column 42 over 68 pixels, backward
// ones toward the left over half the scale, shifted down by the reverse slant (in *drop).
int speedColumn(float fraction, bool backward, int* drop)
{
    if (!backward) {
        *drop = 0;
        const int c = static_cast<int>(68.0f * fraction);
        return 42 + (c < 0 ? 0 : c > 68 ? 68 : c);
    }
    int k = static_cast<int>(64.0f * fraction);
    k = k < 0 ? 0 : k > 32 ? 32 : k;
    *drop = hudReverseSlant(k);
    return 42 - k;
}

// The own ship's speed (slot 72), set speed (slot 71) and impulse power (slot 73) markers on the
// speed scale over the own panel.
void drawSpeedGauges(const Ship* ship)
{
    if (ship->maxVelocity <= 0.0f || renderLock() == 0) {
        return;
    }
    const float max = ship->maxVelocity;
    const bool backward = ship->speed < 0.0f;
    int drop = 0;
    const int c = speedColumn((backward ? -ship->speed : ship->speed) / max, backward, &drop);
    if (!backward) {
        for (int row = 342; row <= 345; ++row) {
            hudPlot(c, row, 72, 255);
            hudPlot(c - 1, row, 72, 127);
            hudPlot(c + 1, row, 72, 127);
        }
    } else {
        const int k = 42 - c;
        for (int row = 342; row <= 345; ++row) {
            hudPlot(c, row + drop, 72, 255);
            hudPlot(c - 1, row + hudReverseSlant(k + 1), 72, 127);
            hudPlot(c + 1, row + hudReverseSlant(k - 1), 72, 127);
        }
    }
    const float desired = ship->velocity[2];
    const int d = speedColumn((desired < 0.0f ? -desired : desired) / max, desired < 0.0f, &drop);
    // A small triangle pointing down at the set speed.
    const int triangle[6][3] = {{-1, 335, 255}, {0, 335, 255}, {1, 335, 255}, {-1, 336, 127}, {0, 336, 255},
                                {1, 336, 127}};
    for (const auto& p : triangle) {
        hudPlot(d + p[0], p[1] + drop, 71, p[2]);
    }
    hudPlot(d, 337 + drop, 71, 127);
    // A small triangle pointing up at the impulse power, on the scale of the power for full speed.
    const double needed = ship->impulse != nullptr ? shipImpulsePowerFor(ship, max) : 0.0;
    if (needed > 0.0) {
        const int e = speedColumn(static_cast<float>(ship->impulse->currentPower / needed), false, &drop);
        const int up[7][3] = {{0, 347, 127}, {-1, 348, 127}, {0, 348, 255}, {1, 348, 127},
                              {-1, 349, 255}, {0, 349, 255}, {1, 349, 255}};
        for (const auto& p : up) {
            hudPlot(e + p[0], p[1], 73, p[2]);
        }
    }
    renderUnlock();
}

float chargeOf(const Resource* r)
{
    return r->maxCharge != 0.0f ? r->charge / r->maxCharge : 1.0f;
}

// Eight slots from first, one after another at 20 a second.
int cycling(int first)
{
    return first + static_cast<int>(timeGetSystemSeconds() * 20.0) % 8;
}

// The transporter picture: filling while it charges, then by its strength toward the target and
// whether the target's facing shield would refuse the beam.
void drawTransporterIcon(Ship* ship, int x, int y)
{
    Resource* transporter = ship->transporter;
    if (transporter == nullptr || resourceIsOn(transporter) == 0) {
        return;
    }
    const float charge = chargeOf(transporter);
    int slot = 0;
    if (charge < 1.0f) {
        slot = 46 - static_cast<int>(7.0f * charge);
    } else {
        Ship* target = ship->targetKind == 1 ? ship->targetShip : nullptr;
        const float strength = target != nullptr ? marinesTransportStrength(transporter, target) : 0.0f;
        const bool full = strength >= 1.0f;
        Resource* facing = nullptr;
        if (strength < 0.75f) {
            slot = 8;
        } else if (boardingCheck(target, ship, &facing) != 2) {
            slot = cycling(full ? 55 : 47);
        } else {
            slot = full ? 6 : 9;
        }
    }
    hudDrawPictureSlot(46, x, y, slot);
}

// The tractor picture: cycling while a beam holds this ship or this ship's beam holds another,
// filling while it charges, else whether the ship target is within the beam's reach.
void drawTractorIcon(Ship* ship, int x, int y)
{
    const Resource* beam = ship->tractorBeam;
    if (beam == nullptr || resourceIsOn(beam) == 0) {
        return;
    }
    const float charge = chargeOf(beam);
    Ship* target = ship->targetKind == 1 ? ship->targetShip : nullptr;
    int slot = 0;
    if (ship->tractoredBy != nullptr) {
        slot = cycling(47);
    } else if (charge < 1.0f) {
        slot = 39 + static_cast<int>(7.0f * charge);
    } else if (ship->tractorTarget != nullptr) {
        slot = cycling(55);
    } else if (target != nullptr && TractorRangeFactor(target, ship) > 0.0) {
        // Within reach; the own panel reads its ship at sensor level 1.
        slot = 6;
    } else {
        slot = 8;
    }
    hudDrawPictureSlot(47, x, y, slot);
}

// The radar outline of the ship coloured by its hull: cycling while cloaked, else by condition
// band with the worst blinking.
void drawSilhouette(const Ship* ship, int x, int y, float level)
{
    int w = 0;
    int h = 0;
    const uint8_t* mask = shipRadarBaseMask(ship, &w, &h);
    if (level < 0.01f || mask == nullptr || ship->hull == nullptr) {
        return;
    }
    int slot = 0;
    if ((ship->flags & kShipCloakStates) != 0) {
        slot = 63 + static_cast<int>(timeGetSystemSeconds() * 20.0) % 8;
    } else {
        slot = 101 - conditionBand(resourceGetCondition(ship->hull));
        if (slot > 96) {
            slot = hudBlink(slot);
        }
    }
    hudDrawPicture(mask, w, h, x, y, slot);
}

void commonPanel(Ship* ship, int x, int y, int width, int mode, float level, int relationship)
{
    const int c = mode == 0 ? width - 90 : 0;
    if (mode == 1) {
        hudDrawPictureSlot(39, x + 12, y + 9, kFrameSlot);
        hudDrawPictureSlot(41, x - 11, y + 30, kFrameSlot);
        hudDrawPictureSlot(51, x - 25, y - 2, kFrameSlot);
    } else {
        hudDrawPictureSlot(38, x, y, kFrameSlot);
        hudDrawPictureSlot(40, x + width - 18, y + 30, kFrameSlot);
        hudDrawPictureSlot(50, x, y - 12, kFrameSlot);
    }
    if (level >= 0.5f) {
        for (const Facing& f : kSides) {
            drawFacing(ship, f, x + c, y, level);
        }
        for (const Facing& f : kPoles[mode]) {
            drawFacing(ship, f, x + c, y, level);
        }
    }
    drawSilhouette(ship, x + c + 8, y + 44, level);
    char label[32];
    hudTargetLabel(label, ship, level);
    hudDrawText(label, x + 29, y + 26, nameSlot(ship, mode, level, relationship));
    char text[32];
    if (mode == 1) {
        const Ship* player = shipGetPlayer();
        hudDistanceText(text, static_cast<int>(sizeof text), hudNoisySurfaceDistance(player, ship, level));
        hudDrawText(text, x + 46 - font_text_width(text) / 2, y + 9, kFrameSlot);
        hudSpeedText(text, sizeof text, ship, level);
        textRight(text, x + width - 1, y + 1, kFrameSlot);
        if (hudGetDisplayOption(kHudSensorInfo) != 0) {
            sensorInfo(player, ship, x + width - 1, y, level);
        }
        hudDrawJammingIcon(ship, x - 1, y + 113, level);
        hudDrawEcmIcon(ship, x - 13, y + 96, level);
        hudDrawArmedIcon(ship, x - 20, y + 77, level);
    } else {
        hudSpeedText(text, sizeof text, ship, 1.0f);
        hudDrawText(text, x + 1, y - 9, kFrameSlot);
        drawSpeedGauges(ship);
        drawTransporterIcon(ship, x + 154, y + 113);
        drawTractorIcon(ship, x + 166, y + 96);
        // The jamming the other teams lay on the ship, where the target panel's armed icon sits
        // on the other side.
        hudDrawEnemyJammingIcon(ship, x + 173, y + 77);
        drawCrewIcon(ship, x + 86, y + 41);
        if ((ship->flags2 & kShip2GunneryView) == 0) {
            hudDrawPanelWeapons(ship, x + 120, y + 30);
        }
    }
    if (level < 0.5f) {
        return;
    }
    const int right = (mode == 1 ? x - 1 : x - (width - 73)) + width;
    struct Line {
        const char* label;
        const Resource* resource;
        int ofMounts;
    };
    const Line lines[] = {
        {"Hull", ship->hull, 0},
        {"Warp", ship->warp, 0},
        {"Impulse", ship->impulse, 0},
        {"Sensors", ship->sensors, 0},
        {"Primary", ship->weaponBanks[0], 1},
        {"Secondary", ship->weaponBanks[1], 1},
        {"Heavy", ship->weaponBanks[2], 1},
        {"Special", ship->weaponBanks[4], 1},
    };
    int k = 0;
    for (const Line& line : lines) {
        if (line.resource != nullptr) {
            systemLine(line.label, line.resource, hudNoisyCondition(line.resource, line.ofMounts, level), right,
                       y + 49 + 10 * k);
            ++k;
        }
        if (&line == &lines[0]) {
            // The crew and a blank line follow the hull.
            if (const float crew = crewFraction(ship); crew >= 0.0f) {
                systemLine("Crew", nullptr, hudNoisyFraction(crew, level), right, y + 49 + 10 * k);
                ++k;
            }
            ++k;
        }
    }
}

// The star-system record of a body ship, or null.
const QVBody* bodyOfShip(const Ship* ship)
{
    const int index = GetBodyIndexOfShip(ship);
    const QVSystem* system = index >= 0 ? ShipStarSystem(ship) : nullptr;
    return system != nullptr ? system->bodies[index] : nullptr;
}

// The panel of a celestial body: its globe turning, name, class, range and diameter, then the
// installations detected on it or, without any, the first lines of its description.
void bodyPanel(Ship* player, Ship* body, int x, int y, float level)
{
    const double now = timeGetSystemSeconds();
    hudDrawPictureSlot(53, x - 25, y - 14, kFrameSlot);
    hudDrawPictureSlot(60 + static_cast<int>(now * 10.0) % 10, x - 25, y + 1, kFrameSlot);
    const QVBody* record = bodyOfShip(body);
    char text[64];
    std::snprintf(text, sizeof text, "Name: %s", body->name);
    hudDrawText(text, x + 85, y - 10, 79);
    std::snprintf(text, sizeof text, "Class: %c", record != nullptr ? record->orbit.classLetter : '?');
    hudDrawText(text, x + 85, y, kFrameSlot);
    char distance[32];
    hudDistanceText(distance, static_cast<int>(sizeof distance), hudNoisySurfaceDistance(player, body, 1.0f));
    std::snprintf(text, sizeof text, "Range: %s", distance);
    hudDrawText(text, x + 85, y + 10, kFrameSlot);
    hudDistanceText(distance, static_cast<int>(sizeof distance), 2.0 * body->radius);
    std::snprintf(text, sizeof text, "Diameter: %s", distance);
    hudDrawText(text, x + 85, y + 20, kFrameSlot);

    const Resource* targets = body->planetTargets;
    if (targets != nullptr && targets->numResources > 0) {
        hudDrawText("Targets Detected", x + 69, y + 58, kFrameSlot);
        for (int i = 0; i < targets->numResources; ++i) {
            const Resource* r = targets->subresources[i];
            if (r == nullptr) {
                continue;
            }
            const int row = y + 74 + 10 * i;
            hudDrawText(r->name, x + 55, row, kFrameSlot);
            std::snprintf(text, sizeof text, "%d", static_cast<int>(100.0f * hudNoisyCondition(r, 0, level)));
            textRight(text, x + 169, row, kFrameSlot);
        }
        return;
    }
    int line = 0;
    for (const QVExtraLine* l = record != nullptr ? record->extra : nullptr; l != nullptr && line < 4; l = l->next) {
        if (l->text != nullptr && l->text[0] != '\0') {
            hudDrawText(l->text, x + 55, y + 74 + 10 * line, kFrameSlot);
            ++line;
        }
    }
}

}  // namespace

void hudSpeedText(char* out, int size, const Ship* ship, float level)
{
    const auto n = static_cast<size_t>(size);
    float speed = ship->speed;
    if (speed > 10000.0f) {
        // The factor the helm ordered (at most 9.99): a ship at warp 9 reads "Warp 9", not the
        // first factor whatever it flies at.
        const float factor = ship->warp != nullptr ? std::fmin(ship->warp->data.f, 9.99f) : 0.0f;
        std::snprintf(out, n, "Warp %d", std::max(1, static_cast<int>(factor)));
        return;
    }
    speed = hudNoisyValue(speed, ship->maxVelocity, level);
    std::snprintf(out, n, speed < 0.0f ? "-%d%s/s" : "%d%s/s", static_cast<int>(speed < 0.0f ? -speed : speed), "k");
}

void hudDistanceText(char* out, int size, double d)
{
    if (out == nullptr || size <= 0) {
        return;
    }
    const auto room = static_cast<size_t>(size);
    if (d < 100000.0) {
        std::snprintf(out, room, "%d%s", static_cast<int>(d), "k");
    } else if (d < 100000000.0) {
        std::snprintf(out, room, "%d%s", static_cast<int>(d * 0.001), "mk");
    } else {
        std::snprintf(out, room, "%d%s", static_cast<int>(d * 0.000001), "bk");
    }
}

int hudDrawTargetInfo(Ship* ship, uint8_t*, int x, int y, int w, int, int mode)
{
    if (ship == nullptr) {
        return 0;
    }
    if (mode == 0 && verbalMenuIsOpen() != 0) {
        // An open submenu of the verbal orders takes the own panel's place.
        return 0;
    }
    Ship* shown = ship;
    float level = 1.0f;
    int relationship = 0;
    if (mode == 1) {
        if (ship->targetKind != 1 || ship->targetShip == nullptr) {
            return 0;
        }
        if (hudScannersBlind(ship) != 0) {
            hudDrawPictureSlot(51, x - 25, y - 2, kFrameSlot);
            hudDrawPictureStatic(6, x - 25, y - 2, 0.5f);
            return 0;
        }
        shown = ship->targetShip;
        level = hudGetDisplayOption(kHudSensorPrecision) != 0 ? 1.0f
                                                             : static_cast<float>(GetSensorLevel(ship, shown, 0));
        relationship = teamGetRelationship(ship->team, shown->team);
    }
    const int saved = font_get_current();
    font_select(hudGetFont());
    randomPushSeed(static_cast<uint32_t>(hudGetSlowSeed(timeGetSystemSeconds())));
    if (mode == 1 && (shown->flags2 & kShip2Celestial) != 0) {
        bodyPanel(ship, shown, x, y, level);
    } else {
        commonPanel(shown, x, y, w, mode, level, relationship);
    }
    randomPopSeed();
    font_select(saved);
    return 0;
}
