// The security screen's panels: the four teams (advancing their states as parties arrive, vanish
// or return), our ship with the enemy boarders, the target, the transporter lock and the status
// of the target's ten systems.
#include "game/station/security.h"

#include "game/ai/plans/perception.h"
#include "game/base/clock.h"
#include "game/base/random.h"
#include "game/ship/radar.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_target.h"
#include "game/station/columns.h"
#include "game/station/engineering.h"
#include "game/station/gauge.h"
#include "game/station/hud_pictures.h"
#include "game/station/hud_readings.h"
#include "game/station/hud_timers.h"
#include "game/station/scan.h"
#include "game/station/security_internal.h"
#include "game/station/weapons.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>

namespace {

// Teams 1 and 2 sit in the top row, 3 and 4 below them. These tables are indexed by team number
// minus one, so a caller must check 1..4 before it subtracts.
constexpr int kPanelX[kSecurityTeams] = {14, 158, 14, 158};
constexpr int kPanelY[kSecurityTeams] = {64, 64, 189, 189};
constexpr int kPanelW = 118;
constexpr int kPanelH = 90;
constexpr int kLineH = 11;
constexpr int kTeamFont = 108;
constexpr int kTargetFont = 110;
// The bit tested in a system's flags when the target panel decides whether its ECM reads ON.
constexpr uint64_t kFacingActive = kResOnline;

// The target pointer is untyped, so its kind has to be checked before the cast. A target of
// another kind yields null, which the panels treat the same as no target.
Ship* target_ship(const Ship* ship)
{
    if (ship == nullptr || ship->targetKind != kTargetShip) {
        return nullptr;
    }
    return static_cast<Ship*>(ship->target);
}


// Stretches the picture over the whole panel, or fills the panel with black when the picture has
// no pixels. Either way the previous text is covered, so this has to come before the team's lines.
void backdrop(const Picture& p, int x, int y)
{
    if (p.pixels != nullptr) {
        windowBlitScaled(p.pixels, p.width, p.height, x, y, kPanelW, kPanelH);
    } else {
        windowFillRect(x, y, kPanelW, kPanelH, 0.0f, 0.0f, 0.0f);
    }
}

// Offsets count from the panel's top edge in steps of 11, the height of one line.
void team_line(const char* text, int k, int offset, SecuColour colour)
{
    secuPrint(text, kPanelX[k], kPanelY[k] + offset, kPanelW, kLineH, kTextAlignCentre, colour, kTeamFont);
}

// A panel's closing line: a face too wide for the panel wraps it onto the lines below, which
// nothing else uses, instead of losing its last words.
void team_last_line(const char* text, int k, int offset, SecuColour colour)
{
    secuPrint(text, kPanelX[k], kPanelY[k] + offset, kPanelW, kPanelH - offset, kTextAlignCentre, colour, kTeamFont);
}

int healthy(const PeopleGroup* group)
{
    return PeopleGetQuantity(group, 0);
}

// Accepts a null ship or name and answers null, so callers need only one check, on the resource
// itself.
Resource* named(Ship* ship, const char* name)
{
    return ship != nullptr && name != nullptr ? shipFindResource(ship, name) : nullptr;
}

}  // namespace

int secuFont(int size)
{
    return stationFontId(stationUseAltFonts(), size);
}

// Puts the caller's font back afterwards. The text colour is not put back, so code that prints by
// other means must set its own.
void secuPrint(const char* text, int x, int y, int w, int h, int align, SecuColour colour, int font)
{
    const int previous = windowGetFont();
    windowSetFont(font);
    windowSetTextColor(colour.r, colour.g, colour.b);
    windowPrintRect(text, x, y, w, h, align);
    windowSetFont(previous);
}

// Each upper bound belongs to the lower word: 0.14 is Light, 0.2 is Moderate and 0.5 is Extreme.
// The first test is written as a negation so that a share that is not a number also ends as
// Minimal.
const char* secuPowerWord(float share)
{
    if (!(share > 0.04f)) {
        return "Minimal";
    }
    if (share <= 0.14f) {
        return "Light";
    }
    if (share <= 0.29f) {
        return "Moderate";
    }
    return share <= 0.49f ? "Heavy" : "Extreme";
}

// Turns the resource name a boarder is after into its label, ignoring case. A null name, or one
// that is not among the locations, counts as the bridge.
const char* secuBoarderLabel(const char* target)
{
    for (int i = 0; target != nullptr && i < kSecuLocations; ++i) {
        if (strcasecmp(target, secuLocationResource(i)) == 0) {
            return secuLocationLabel(i);
        }
    }
    return "Bridge";
}

// Draws just the frame. It has to follow secuDrawTeamPanel, whose backdrop would otherwise paint
// over it.
void secuShowTeamPanel(int team)
{
    if (team < 1 || team > kSecurityTeams) {
        return;
    }
    const int k = team - 1;
    windowDrawRect(kPanelX[k], kPanelY[k], kPanelX[k] + kPanelW, kPanelY[k] + kPanelH);
}

// Besides drawing, this moves the team through its states: 0 free, 1 formed, 2 aboard, 3 on the
// way out, 4 being recalled. The changes 3 to 2, and 2 or 4 to free, are made here and not by the
// transport code, so a team whose panel is not redrawn keeps its old state.
void secuDrawTeamPanel(int team)
{
    SecurityState& g = securityState();
    Ship* ship = g.ship;
    if (ship == nullptr || team < 1 || team > kSecurityTeams) {
        return;
    }
    const int k = team - 1;
    SecurityTeam& t = ship->securityTeams[k];
    const int x = kPanelX[k];
    const int y = kPanelY[k];
    char text[64];
    // A formed team has no party and needs no target yet. It shows the number chosen on the slider
    // and returns before any of the target checks.
    if (t.state == 1) {
        backdrop(g.busyPanel, x, y);
        team_line("Awaiting Transport", k, 11, kSecuBrightRed);
        std::snprintf(text, sizeof text, "Marines: %d", t.marines);
        team_line(text, k, 33, kSecuAmber);
        std::snprintf(text, sizeof text, "Objective: %s", secuLocationLabel(t.location));
        team_line(text, k, 44, kSecuAmber);
        return;
    }
    // A dead target frees the team first, before the party search and the range reading could use
    // it. Freeing sets state 0, so the tests below fall through to the free panel.
    if (t.state >= 2 && t.state <= 4 && shipIsAlive(t.target) == 0) {
        secuFreeTeam(t);
    }
    BoardingParty* party = nullptr;
    if (t.state >= 2 && t.state <= 4) {
        party = shipFindBoardingParty(ship, t.target);
        // Finding the party aboard is what marks the arrival. While none is found, a team in state
        // 3 simply stays there and shows the transporting line.
        if (t.state == 3 && party != nullptr) {
            t.state = 2;
        } else if (t.state == 4 && party == nullptr) {
            // The recalled party is no longer on the target, so the retrieval is over and the slot
            // can be used again.
            secuFreeTeam(t);
        } else if (t.state == 2 && party == nullptr) {
            // The party that was aboard has vanished, so the team is given up.
            secuFreeTeam(t);
        }
    }
    // Tested after the changes above, so a team freed in this very call already gets the free
    // panel.
    if (t.state < 2 || t.state > 4) {
        backdrop(g.freePanel, x, y);
        return;
    }
    Ship* target = t.target;
    backdrop(g.busyPanel, x, y);
    const float level = static_cast<float>(GetSensorLevel(ship, target, 0));
    team_line(scanTargetName(ship, target, kScanKindShip, level), k, 11, kSecuBrightRed);
    // The distance is squared, so the limit 1e10 stands for 100000. A distance of 80000 prints as
    // "Range: 80000m", and 250000 prints as "Range: 250k".
    const float d2 = scanSurfaceDistanceSq(ship, target, kScanShipModel);
    const double distance = std::sqrt(static_cast<double>(d2));
    if (d2 >= 1e10f) {
        std::snprintf(text, sizeof text, "%s: %dk", "Range", static_cast<int>(distance * 0.001));
    } else {
        std::snprintf(text, sizeof text, "%s: %dm", "Range", static_cast<int>(distance));
    }
    team_line(text, k, 22, kSecuAmber);
    // Only state 3 can get here without a party, because states 2 and 4 were freed above in that
    // case.
    if (party == nullptr) {
        team_last_line("Transporting Marines...", k, 33, kSecuAmber);
        return;
    }
    if (t.state == 4) {
        team_last_line("Retrieving Marines...", k, 33, kSecuAmber);
        return;
    }
    // The count comes from the party itself, not from t.marines, which keeps the number that was
    // sent.
    std::snprintf(text, sizeof text, "Marines: %d", healthy(party->group));
    team_line(text, k, 33, kSecuAmber);
    std::snprintf(text, sizeof text, "Objective: %s", secuLocationLabel(t.location));
    team_line(text, k, 44, kSecuAmber);
    int line = 55;
    // A location outside the table means capture. That objective is measured by the resource's
    // charge, the others by its condition.
    const bool capture = t.location < 0 || t.location >= kSecuLocations;
    const Resource* r = named(target, secuLocationResource(t.location));
    if (r != nullptr) {
        int percent = 0;
        if (capture) {
            // A bridge that holds no charge reads 0%.
            const float max = resourceGetMaxCharge(r);
            const float share = max > 0.0f ? resourceGetCharge(r) / max : 0.0f;
            // A charge of 30 out of 40 gives 75. The clamp keeps the figure within 0 to 100 even
            // if the charge exceeds its maximum.
            percent = static_cast<int>(std::clamp(share * 100.0f, 0.0f, 100.0f));
            std::snprintf(text, sizeof text, "Defenses: %d%%", percent);
        } else {
            // The cast cuts the fraction off, so a condition of 0.999 still reads 99%.
            percent = static_cast<int>(resourceGetCondition(r) * 100.0f);
            std::snprintf(text, sizeof text, "Dam.Eff: %d%%", percent);
        }
        team_line(text, k, line, kSecuAmber);
        // The line advances only if the resource was found, so the next two lines move up when it
        // was not. At most they start at 66 and 77, and the last ends at 88 inside the 90 high
        // panel.
        line += 11;
    }
    // About a quarter of the target's crew2 fights beside its marines, with the crew's part cut to
    // a whole number first. With 50 crew and 12 marines, 13.5 becomes 13 and the line shows 25.
    const int defenders = static_cast<int>(0.27 * healthy(target->crew2)) + healthy(shipGetMarines(target));
    std::snprintf(text, sizeof text, "Defenders: %d", defenders);
    team_line(text, k, line, kSecuAmber);
    line += 11;
    const char* word = "None";
    if (target->security != nullptr) {
        const double generation = shipGetTotalGeneration(target);
        // A ship that generates nothing gets share 0, which reads "Minimal" and avoids the
        // division. "None" is kept for a ship with no security system at all.
        const double share = generation > 0.0 ? resourceGetCurrentPower(target->security) / generation : 0.0;
        word = secuPowerWord(static_cast<float>(share));
    }
    std::snprintf(text, sizeof text, "Sec.Pwr: %s", word);
    team_line(text, k, line, kSecuAmber);
}

// Redraws the whole box from a black fill, so nothing of the previous frame's table or alert
// remains.
void secuDrawSecurityPanel(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    windowFillRect(469, 78, 162, 181, 0.0f, 0.0f, 0.0f);
    static constexpr int kPictures[6] = {0, 1, 2, 3, 13, 14};
    weaponsDrawFacings(ship, kPictures, 541, 78);
    weaponsDrawSilhouette(ship, 549, 86);
    const int small = secuFont(10);
    char text[32];
    std::snprintf(text, sizeof text, "%d", healthy(shipGetMarines(ship)));
    secuPrint(text, 470, 88, 24, 16, kTextAlignRight, kSecuAmber, small);
    secuPrint("Marines", 502, 88, 100, 16, kTextAlignLeft, kSecuDarkRed, small);
    secuPrint("Security Power", 470, 142, 82, 14, kTextAlignCentre, kSecuDarkRed, small);
    const int percent = resourceChargePercent(ship->security);
    SecuColour colour = kSecuAmber;
    // At zero percent the word OFF tells two cases apart: it pulses when the system is switched on
    // but has no charge, and stays steady when it is switched off.
    if (percent != 0) {
        std::snprintf(text, sizeof text, "%d%%", percent);
    } else {
        std::snprintf(text, sizeof text, "OFF");
        if (resourceIsOn(ship->security) != 0) {
            const float pulse = pulseFactor();
            colour = SecuColour{kSecuAmber.r * pulse, kSecuAmber.g * pulse, kSecuAmber.b * pulse};
        }
    }
    secuPrint(text, 470, 156, 82, 14, kTextAlignCentre, colour, small);
    static constexpr const char* const kHeaders[3] = {"Enemies", "Location", "Damage"};
    for (int c = 0; c < 3; ++c) {
        secuPrint(kHeaders[c], 469 + 54 * c, 202, 54, 14, kTextAlignCentre, kSecuDarkRed, small);
    }
    int rows = 0;
    bool alert = false;
    // Parties sent by this ship itself are passed over, so only foreign ones fill the table and
    // raise the alert.
    for (const BoardingParty* p = shipGetBoardingParties(ship); p != nullptr; p = p->next) {
        if (p->ship == ship) {
            continue;
        }
        alert = true;
        // The table has room for three rows, at 216, 230 and 244. Further parties are left out.
        if (rows >= 3) {
            continue;
        }
        // A party may hold several targets, but the first one alone decides the location and
        // damage columns. With no target the label falls back to Bridge and the damage to 0%.
        const char* first = p->targetCount > 0 && p->targets != nullptr ? p->targets[0] : nullptr;
        const Resource* r = named(ship, first);
        char cells[3][16];
        std::snprintf(cells[0], sizeof cells[0], "%d", healthy(p->group));
        std::snprintf(cells[1], sizeof cells[1], "%s", secuBoarderLabel(first));
        std::snprintf(cells[2], sizeof cells[2], "%d%%", r != nullptr ? static_cast<int>(resourceGetCondition(r) * 100.0f) : 0);
        for (int c = 0; c < 3; ++c) {
            secuPrint(cells[c], 469 + 54 * c, 216 + 14 * rows, 54, 14, kTextAlignCentre, kSecuAmber, small);
        }
        ++rows;
    }
    // Continues from the row where the parties stopped, so unused rows show dashes.
    for (; rows < 3; ++rows) {
        for (int c = 0; c < 3; ++c) {
            secuPrint("---", 469 + 54 * c, 216 + 14 * rows, 54, 14, kTextAlignCentre, kSecuAmber, small);
        }
    }
    if (alert) {
        const float red = pulseFactorRate(0.25f);
        secuPrint("<Security Alert>", 469, 176, 162, 20, kTextAlignCentre, SecuColour{red, 0.0f, 0.0f}, secuFont(18));
    }
    windowDrawRect(469, 78, 631, 259);
}

// The sensor level decides how much is revealed: the range from -0.5, the silhouette from 0.01,
// ECM from 0.25, the facings from 0.5 and the crew count from 1. Below its threshold a text line
// reads Unknown and a picture is left out.
void secuDrawTargetPanel(Ship* ship)
{
    windowFillRect(299, 78, 153, 181, 0.0f, 0.0f, 0.0f);
    secuPrint("Range", 302, 224, 151, 11, kTextAlignLeft, kSecuOrange, secuFont(10));
    secuPrint("Target", 302, 224, 151, 11, kTextAlignRight, kSecuOrange, secuFont(10));
    Ship* target = target_ship(ship);
    if (target == nullptr) {
        secuPrint("<No Target>", 299, 108, 153, 15, kTextAlignCentre, kSecuDarkRed, secuFont(14));
        windowDrawRect(299, 78, 452, 259);
        return;
    }
    // The readings below run on a seed taken from the clock, so that they do not disturb the
    // caller's random sequence. The return for no target comes before this push, which keeps it
    // paired with the pop at the end.
    randomPushSeed(hudGetSlowSeed(timeGetSystemSeconds()));
    const float level = static_cast<float>(GetSensorLevel(ship, target, 0));
    if (level >= 0.5f) {
        static constexpr int kPictures[6] = {0, 1, 2, 3, 4, 5};
        weaponsDrawFacings(target, kPictures, 331, 78);
    }
    if (level >= 0.01f) {
        weaponsDrawSilhouette(target, 339, 86);
    }
    char lines[4][64];
    hudTargetLabel(lines[0], target, level);
    if (level >= -0.5f) {
        const float a = hudNoisySurfaceDistance(ship, target, level);
        // The unit changes at 100000 and at 1e8. A distance of 50000 prints as "50000k" and
        // 2500000 as "2500mk".
        if (a < 100000.0f) {
            std::snprintf(lines[1], sizeof lines[1], "%s: %d%s", "Range", static_cast<int>(a), "k");
        } else if (a < 1e8f) {
            std::snprintf(lines[1], sizeof lines[1], "%s: %d%s", "Range", static_cast<int>(a * 0.001f), "mk");
        } else {
            std::snprintf(lines[1], sizeof lines[1], "%s: %d%s", "Range", static_cast<int>(a * 1e-6f), "bk");
        }
    } else {
        std::snprintf(lines[1], sizeof lines[1], "%s: %s", "Range", "Unknown");
    }
    if (level >= 0.25f) {
        // A target without an ECM system reads OFF, not Unknown, since the level is high enough to
        // tell.
        const bool on = target->ecm != nullptr && (target->ecm->flags & kFacingActive) != 0;
        std::snprintf(lines[2], sizeof lines[2], "%s: %s", "ECM", on ? "ON" : "OFF");
    } else {
        std::snprintf(lines[2], sizeof lines[2], "%s: %s", "ECM", "Unknown");
    }
    if (level >= 1.0f) {
        std::snprintf(lines[3], sizeof lines[3], "%s: %d", "Lifeforms", scanCrewCount(target));
    } else {
        std::snprintf(lines[3], sizeof lines[3], "%s: %s", "Lifeforms", "Unknown");
    }
    for (int i = 0; i < 4; ++i) {
        secuPrint(lines[i], 299, 174 + 12 * i, 153, 12, kTextAlignCentre, kSecuDarkRed, kTargetFont);
    }
    randomPopSeed();
    windowDrawRect(299, 78, 452, 259);
}

// Without a transporter the lock reads 0%. The value is cut to a whole number, so 99.9 shows as
// 99% and still brings up the danger warning, which disappears only from 100.
void secuDrawTransporterLock(Ship* ship)
{
    windowFillRect(298, 410, 154, 34, 0.0f, 0.0f, 0.0f);
    Ship* target = target_ship(ship);
    if (target == nullptr) {
        secuPrint("<No Target>", 298, 425, 154, 15, kTextAlignCentre, kSecuDarkRed, secuFont(14));
        windowDrawRect(298, 410, 452, 444);
        return;
    }
    const int lock =
        ship->transporter != nullptr ? static_cast<int>(100.0f * marinesTransportStrength(ship->transporter, target)) : 0;
    secuPrint("Transporter Lock", 298, 410, 108, 13, kTextAlignRight, kSecuDarkRed, secuFont(12));
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", lock);
    secuPrint(text, 416, 410, 36, 13, kTextAlignLeft, kSecuAmber, secuFont(12));
    if (lock < 100) {
        secuPrint("<Danger>", 298, 425, 154, 19, kTextAlignCentre, SecuColour{pulseFactor(), 0.0f, 0.0f}, secuFont(18));
    }
    windowDrawRect(298, 410, 452, 444);
}

// Even locations go in the left column and odd ones in the right, two to a row. Location 5 lands
// at x 238, y 401. With no target ship every lookup gives null and all boxes show dashes.
void secuDrawLocationStatus(Ship* ship)
{
    Ship* target = target_ship(ship);
    for (int i = 0; i < kSecuLocations; ++i) {
        const int x = 104 + 134 * (i % 2);
        const int y = 361 + 20 * (i / 2);
        windowFillRect(x, y, 36, 13, 0.0f, 0.0f, 0.0f);
        const Resource* r = named(target, secuLocationResource(i));
        char text[16];
        if (r != nullptr) {
            std::snprintf(text, sizeof text, "%d%%", static_cast<int>(resourceGetCondition(r) * 100.0f));
        } else {
            std::snprintf(text, sizeof text, "---");
        }
        secuPrint(text, x, y, 36, 13, kTextAlignCentre, kSecuAmber, secuFont(12));
        windowDrawRect(x, y, x + 36, y + 13);
    }
}
