/*
 * Turns a chosen side of the ship toward an enemy and keeps its distance. A step finds the line
 * from the enemy's perceived position to the ship, picks a side when the timer has run out, and
 * converts that side into a facing and, for the flanks, an up axis. The timer is set only after
 * the facing is known, because its length depends on the turn needed.
 */
#include "game/ai/tasks/tractorfight.h"

#include <algorithm>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/readyvalue.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// Shield facing slots of the ship record per arc: fore, aft, port, starboard.
constexpr int kArcShield[4] = {0, 1, 3, 2};
constexpr const char* kSideLine[4] = {"Want %s FORE to face %s\n", "Want %s AFT to face %s\n",
                                      "Want %s PORT to face %s\n", "Want %s STARBOARD to face %s\n"};

int ChooseSide(const Ship* own)
{
    double score[4] = {};
    for (int arc = 0; arc < 4; ++arc) {
        // A side's readiness counts in full behind a full shield and at a fifth behind none: a
        // rating of 0.5 gives a weight of 0.6.
        const double weight = std::clamp(0.2 + 0.8 * ShieldFacingRating(own->shieldFacings[kArcShield[arc]]), 0.2, 1.0);
        score[arc] = weight * ShipReadyValue(own, arc);
    }
    int best = RTractorFight1::kFore;
    for (int arc : {RTractorFight1::kAft, RTractorFight1::kStarboard}) {
        // Strict comparisons let the earlier side keep a tie, in the order fore, aft, starboard,
        // port.
        if (score[arc] > score[best]) {
            best = arc;
        }
    }
    return score[RTractorFight1::kPort] > score[best] ? RTractorFight1::kPort : best;
}

}  // namespace

RTractorFight1::RTractorFight1(RRSVar* enemy, RRSVar* position, RRSVar* up, RRSVar* facing)
    : RProcess("RTractorFight1", nullptr, new RRSVarList(enemy), new RRSVarList(position, up, facing), nullptr)
{
}

int16_t RTractorFight1::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return RUNNING;
    }
    Ship* enemy = InputShip(this, 0);
    if (enemy == nullptr) {
        enemy = own->tractorTarget;
    }
    if (enemy == nullptr) {
        return SUCCEEDED;
    }
    const double dt = SteeringFrameSeconds();
    const RVector p = ShipPosition(own);
    const RVector seen = PerceivedPosition(ProcessAgent(this), enemy);
    const RVector j = RVector::Normalized(RVector::Difference(p, seen));
    bool decided = false;
    if (timer_ > 0.0) {
        timer_ -= dt;
    } else {
        side_ = ChooseSide(own);
        decided = true;
        debug_print(kSideLine[side_], own->name, enemy->name);
    }
    RVector facing;
    RVector up;
    if (side_ == kFore || side_ == kAft) {
        facing = side_ == kFore ? RVector::Negated(j) : j;
    } else {
        RMatrix m = ShipOrientation(own);
        // The x axis points right, so laying it along j, away from the enemy, shows the port side.
        // The up axis goes out too, since a nose direction alone leaves the roll open and with it
        // the side that faces the enemy.
        PointAxisXAlong(m, side_ == kPort ? j : RVector::Negated(j));
        up = m.GetColumn(1);
        facing = m.GetColumn(2);
    }
    if (decided) {
        const double angle = SafeAcos(RVector::Dot(ShipAxisZ(own), facing));
        const double accel = shipMaxAngularAcceleration(own, 0) + shipMaxAngularAcceleration(own, 1);
        const double turn = TimeToTurnThroughAngle(angle, 0.7 * ShipAverageMaxTurnRate(own), accel, accel);
        // The choice stands for the estimated turn, at least 2 s, plus 10 s: a 5 s turn gives 15 s
        // and a 1 s turn 12 s. This keeps close scores from swinging the ship back and forth.
        timer_ = std::max(turn, 2.0) + 10.0;
    }
    // The turn is limited to one step here because UpdateShipCoordsPYZ takes only the avoidance
    // bits from its flags.
    TaskWriteVector(this, 2, ShipHeadingAfterTurnToward(own, facing, dt));
    RVector commanded = p;
    // A ship held in a beam, or far enough off, is commanded its present position; otherwise the
    // point lies on the line from the enemy through the ship.
    if (own->tractoredBy == nullptr && ShipSurfaceDistance(own, enemy) < 3500.0) {
        commanded = RVector::Sum(seen, RVector::Scaled(j, 3500.0));
    }
    TaskWriteVector(this, 0, commanded);
    TaskWriteVector(this, 1, up);
    return RUNNING;
}
