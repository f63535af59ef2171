// The console's queries and direct commands: positions, speeds and headings printed, plan node
// usage, placing and turning the subject at once, and crew status messages. Output goes to the
// debug output; numbers are the ship's floats widened to doubles.
#include <strings.h>

#include <cstdio>

#include "engine/object.h"
#include "game/ai/core/aiconsole_internal.h"
#include "game/ai/core/ria.h"
#include "game/ai/core/rorders_api.h"
#include "game/ai/core/rorders_mode.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/tasks/freespace.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/ai/targeting/attackpoint_status.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"
#include "game/sound/soundfx.h"
#include "zwk/debug.h"

namespace {

// The velocity comes from the model, so a ship without one gets a default-built vector. The result
// is in the ship's own axes; ConsoleGetVel turns it into world axes.
RVector ModelLocalVelocity(const Ship* ship)
{
    if (ship->model == nullptr) {
        return RVector();
    }
    const Vec3& v = ship->model->localVelocity;
    return RVector(v.x, v.y, v.z);
}

// The station voice names a crew status message can queue, by number.
constexpr const char* kStatusVoices[] = {
    "eng00",  "eng01",  "eng02",  "eng03",  "eng04",  "helm00", "helm01", "helm02", "helm03",
    "helm04", "helm05", "helm06", "comm00", "secu00", "secu01", "secu02", "secu03", "secu04",
    "secu05", "secu06", "secu07", "secu08", "secu09", "secu10", "secu11", "secu12", "secu13",
    "secu14", "med00",  "med01",  "med02",  "med03",  "med04",  "sci00",  "sci01",  "sci02",
    "weap00", "weap01", "weap02", "weap03", "comp00", "comp01", "comp02", "comp03",
};
// Derived from the table, so a name added there widens the range ConsoleStatusMessage accepts.
// With the 44 names above, the valid numbers are 0 to 43.
constexpr int kStatusVoiceCount = static_cast<int>(sizeof kStatusVoices / sizeof kStatusVoices[0]);
constexpr int kCrewReport = 2;
constexpr int kEngineeringSpeaker = 0x80;
constexpr int kOtherSpeaker = 0x10;
// Counts the "eng" names at the head of the table. They must stay first and this number must
// follow them, because the speaker is chosen by index alone.
constexpr int kEngineeringVoices = 5;
// Every entry of the voice table carries the wait 5.0 and the priority 5.
constexpr float kStatusWait = 5.0f;
constexpr int kStatusPriority = 5;

}  // namespace

// Reads the float members without looking at the kind, so the accepting format must have "%f" at
// first, first + 1 and first + 2; a "%d" would fill only the integer member.
RVector ConsolePoint(const ConsoleLine& c, int first)
{
    return RVector(c.scan.v[first].f, c.scan.v[first + 1].f, c.scan.v[first + 2].f);
}

int ConsoleGetLoc(ConsoleLine& c)
{
    const RVector p = ShipPosition(c.subject);
    debug_print("%s at (%10.1f %10.1f %10.1f)\n", c.subject->name, p.x, p.y, p.z);
    return 1;
}

int ConsoleRadius(ConsoleLine& c)
{
    debug_print("%s has radius %10.1f\n", c.subject->name, static_cast<double>(c.subject->radius));
    return 1;
}

// A ship's number is its place in the shipNext walk, counted from 1. It is worked out afresh on
// each call, so it can change when ships come or go. A subject the walk doesn't meet leaves the
// line to the later tests.
int ConsoleShipNumber(ConsoleLine& c)
{
    int n = 1;
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship), ++n) {
        if (ship == c.subject) {
            debug_print("%s's number is %d\n", c.subject->name, n);
            return 1;
        }
    }
    return kConsoleNotTaken;
}

// Prints the velocity in the ship's axes and then in world axes. The speed is the length of the
// local vector, so it doesn't depend on the orientation.
int ConsoleGetVel(ConsoleLine& c)
{
    const RVector local = ModelLocalVelocity(c.subject);
    const RVector world = RMatrix::Transform(ShipOrientation(c.subject), local);
    debug_print("%s vm_l (%8.1f %8.1f %8.1f) vm (%8.1f %8.1f %8.1f) speed %8.1f\n", c.subject->name, local.x, local.y,
                local.z, world.x, world.y, world.z, RVector::Length(local));
    return 1;
}

int ConsoleDirection(ConsoleLine& c)
{
    const RVector forward = ShipOrientation(c.subject).GetColumn(2);
    debug_print("%s points in direction (%7.3f, %7.3f %7.3f)\n", c.subject->name, forward.x, forward.y, forward.z);
    return 1;
}

// "now" prints once from the plan's root, while "on" and "off" only switch a flag on the agent.
// Any other word, like a missing agent, still takes the line without output.
int ConsoleNodeUsage(ConsoleLine& c)
{
    RShipAI* agent = c.subject->ai;
    if (agent == nullptr) {
        return 1;
    }
    const char* word = c.scan.v[0].s;
    if (strcasecmp(word, "now") == 0) {
        if (agent->Planner() != nullptr && agent->Planner()->Root() != nullptr) {
            agent->Planner()->Root()->PrintNodeUsage();
        }
    } else if (strcasecmp(word, "on") == 0) {
        agent->flags |= RShipAI::kPrintNodeUsage;
    } else if (strcasecmp(word, "off") == 0) {
        agent->flags &= ~RShipAI::kPrintNodeUsage;
    }
    return 1;
}

// The same three numbers serve as a position, a direction, angles or a velocity, depending on how.
// They are passed on as typed, with no normalising here, and the line counts as taken whatever the
// called function does.
int ConsolePlace(ConsoleLine& c, ConsolePlacement how)
{
    const RVector p = ConsolePoint(c, 0);
    switch (how) {
    case ConsolePlacement::kTeleport:
        TeleportShip(c.subject, p.x, p.y, p.z);
        break;
    case ConsolePlacement::kAxisX:
        PointShipAxisXAlong(c.subject, p.x, p.y, p.z);
        break;
    case ConsolePlacement::kAxisY:
        PointShipAxisYAlong(c.subject, p.x, p.y, p.z);
        break;
    case ConsolePlacement::kAxisZ:
        PointShipAxisZAlong(c.subject, p.x, p.y, p.z);
        break;
    case ConsolePlacement::kEulerAngles:
        SetShipOrientationFromEulerYXZ(c.subject, p.x, p.y, p.z);
        break;
    case ConsolePlacement::kVelocity:
        SetShipVelocity(c.subject, p.x, p.y, p.z);
        break;
    }
    return 1;
}

// The typed point is an offset in the ship's own axes, so it is turned by the orientation before
// the position is added. "0 0 1000" moves the ship 1000 units along its own z axis, wherever that
// points.
int ConsoleXRGoto(ConsoleLine& c)
{
    const RVector p =
        RVector::Sum(ShipPosition(c.subject), RMatrix::Transform(ShipOrientation(c.subject), ConsolePoint(c, 0)));
    TeleportShip(c.subject, p.x, p.y, p.z);
    return 1;
}

int ConsoleZPointAtShip(ConsoleLine& c)
{
    Ship* other = FindShipByWord(c.subject, c.scan.v[0].s);
    if (other == nullptr) {
        // An unknown name isn't an error: the line goes on to the later tests.
        return kConsoleNotTaken;
    }
    // Other minus subject, so the vector runs from the subject towards the named ship.
    RVector d = RVector::Difference(ShipPosition(other), ShipPosition(c.subject));
    d.Normalize();
    PointShipAxisZAlong(c.subject, d.x, d.y, d.z);
    return 1;
}

int ConsoleMoveToFreeSpace(ConsoleLine& c)
{
    MoveShipToUnoccupiedSpaceNear(c.subject, ConsolePoint(c, 0));
    return 1;
}

// Puts the subject in front of the subsystem it has targeted, facing it. Only the first attack
// point that passes the tests is used. Without a ship target, a subtarget or a fitting point
// nothing moves, yet the line is taken.
int ConsoleJumpToSubTarget(ConsoleLine& c)
{
    // targetShip is read only when targetKind is 1; any other kind counts as having no ship
    // target.
    Ship* target = c.subject->targetKind == 1 ? c.subject->targetShip : nullptr;
    Resource* system = nullptr;
    int part = 0;
    if (target == nullptr || shipGetSubtarget(c.subject, &system, &part) == 0) {
        return 1;
    }
    GetShipAI(c.subject);
    for (AttackInfo* point = GetShipAttackInfo(target); point != nullptr; point = point->next) {
        double world[3];
        // The world position is asked for last, so the array is read below only after that call
        // has reported success.
        if (AttackPointIsDisabled(point, target) != 0 || AttackPointIsOnResource(point, target, system) == 0 ||
            AttackPointWorldPosition(point, target, world) == 0) {
            continue;
        }
        const RVector centre = ShipPosition(target);
        const RVector d = RVector::Normalized(RVector::Difference(RVector::FromArray(world), centre));
        // Measured from centre to centre, so both radii are added to leave 3000 units between the
        // two spheres. With radii of 200 and 100 the subject lands 3300 units from the target's
        // centre.
        const double reach = static_cast<double>(target->radius) + c.subject->radius + 3000.0;
        const RVector place = RVector::Sum(centre, RVector::Scaled(d, reach));
        TeleportShip(c.subject, place.x, place.y, place.z);
        // d runs outwards from the target's centre, so its negative turns the subject's z axis
        // back towards the target.
        PointShipAxisZAlong(c.subject, -d.x, -d.y, -d.z);
        return 1;
    }
    return 1;
}

// Writes the orientation as text and sets the ship from that same text, a round trip through both
// conversions. The text lives only for this call.
int ConsoleSaveOrientation(ConsoleLine& c)
{
    char text[kOrientationTextSize];
    SaveShipOrientation(c.subject, text, sizeof text);
    SetShipOrientation(GetShipAI(c.subject), text);
    return 1;
}

int ConsoleStatusMessage(ConsoleLine& c)
{
    const int n = c.scan.v[0].i;
    if (n < 0 || n >= kStatusVoiceCount) {
        return 1;
    }
    // Numbers 0 to 4 speak as engineering; 5, which is "helm00", and everything above use the
    // other speaker.
    const int speaker = n < kEngineeringVoices ? kEngineeringSpeaker : kOtherSpeaker;
    sfxQueueSpeech(kCrewReport, speaker, kStatusVoices[n], nullptr, nullptr, -1.0f, kStatusWait, kStatusPriority,
                   nullptr, 0);
    return 1;
}
