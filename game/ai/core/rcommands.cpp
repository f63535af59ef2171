// Script AI commands: the command record, its three-step protocol and the keyword table, plus
// ShipAIOrder. A command names its ships by script handles, reads numbers from integer or float
// values and texts from the calling program's strings.
#include "game/ai/core/rcommands.h"

#include <strings.h>

#include <cstring>

#include "game/ai/core/ria.h"
#include "game/ai/core/rorders.h"
#include "game/ai/core/rorders_camera.h"
#include "game/ai/core/rorders_combat.h"
#include "game/ai/core/rorders_formation.h"
#include "game/ai/core/rorders_mode.h"
#include "game/ai/core/rorders_move.h"
#include "game/ai/core/rorders_orbit.h"
#include "game/ai/core/rorders_tractor.h"
#include "game/ai/core/rorders_warp.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/statbat.h"
#include "game/ai/tasks/freespace.h"
#include "game/script/interpret.h"
#include "game/script/shipops.h"
#include "game/ship/escort.h"
#include "game/ship/ship.h"
#include "game/ship/tractor.h"
#include "game/station/damagecontrol.h"
#include "game/station/powermacro.h"
#include "zwk/debug.h"

namespace {

// The one record all script commands share. Executing doesn't clear it: a slot keeps its value
// until it is overwritten or aiCommandReset runs, so a command that reads a slot its script didn't
// set gets the value of an earlier one.
AICommandRecord g_record;

// The tag decides how the 32 bits are read. 0xFFFFFFFF tagged as an integer gives -1.0, and
// 0x3F800000 tagged as a float gives 1.0. Any other kind prints a message and counts as 0.0, and
// the command still goes ahead.
double NumberOf(uint16_t tag, uint32_t value)
{
    const uint16_t kind = tag & kTagKindMask;
    if (kind == kTagInt) {
        return static_cast<double>(static_cast<int32_t>(value));
    }
    if (kind == kTagFloat) {
        float f = 0.0f;
        // The slot holds the float's bit pattern, so the bytes are copied; a cast would convert
        // the integer's value instead.
        std::memcpy(&f, &value, sizeof f);
        return f;
    }
    debug_print("Floating point argument expected but not passed in script!\n");
    return 0.0;
}

// The arguments of the command being carried out, read slot by slot as its keyword asks.
class CommandArgs {
public:
    // The program is needed only to look up texts; every slot is read from g_record at the moment
    // an accessor is called.
    explicit CommandArgs(ScriptProgram* program) : program_(program) {}

    // No message for a slot that holds no ship handle.
    Ship* ShipAt(int k) const { return interpretArgToShip(g_record.tags[k], g_record.values[k]); }
    // Not null inside an action whose row has needsShip set, because ExecuteCommand checks it
    // first.
    Ship* S() const { return ShipAt(1); }
    // Null when slot 2 holds no ship. The SBSideA and SBSideB rows test for that; the other rows
    // hand the null on to the order they call.
    Ship* T() const { return ShipAt(2); }
    // The agent of slot 1's ship, made on first use; none without a ship.
    RShipAI* A() const
    {
        // Rows that use the agent must set needsShip, since they dereference or pass on the result
        // without a check of their own.
        Ship* ship = S();
        return ship != nullptr ? GetShipAI(ship) : nullptr;
    }
    double Number(int k) const { return NumberOf(g_record.tags[k], g_record.values[k]); }
    // Stricter than Number: a float isn't converted. A script that passes 3.0 here gets the
    // message and 0, not 3.
    int32_t Whole(int k) const
    {
        if ((g_record.tags[k] & kTagKindMask) == kTagInt) {
            return static_cast<int32_t>(g_record.values[k]);
        }
        debug_print("Long argument expected but not passed in script!\n");
        return 0;
    }
    // The text of slot k in the calling program; "" when it names none.
    const char* Text(int k) const
    {
        const char* text = interpretGetString(program_, g_record.tags[k], g_record.values[k]);
        return text != nullptr ? text : "";
    }
    // Takes three slots in a row, k to k + 2, so the next argument of a row starts at k + 3.
    RVector Point(int k) const { return readScriptVector(&g_record.tags[k], &g_record.values[k]); }

private:
    ScriptProgram* program_;
};

// One row of the table. The actions capture nothing, which lets them convert to plain function
// pointers and keeps the table constant. The whole word is compared, so "attack" doesn't hide
// "attackeng" further down.
struct Keyword {
    const char* word;
    bool needsShip;  // slot 1 must hold a ship, else the command does nothing
    int (*action)(const CommandArgs& c);
};

// Shared by "avoidship", which reads its distance from slot 3, and by the words with a fixed one,
// such as "avoidship5000". The distance is stored after SetAvoidShip, so it holds whatever that
// call leaves in the field.
int AvoidShipAt(const CommandArgs& c, double distance)
{
    RShipAI* agent = c.A();
    agent->SetAvoidShip(c.T());
    agent->avoidShipDist = distance;
    return 1;
}

// place is the keyword without its "fp", for example "tlf" for "fptlf". The bare word "fp" doesn't
// come here; it takes an offset from slots 3 to 5.
int FormationKeyword(const CommandArgs& c, const char* place)
{
    return OrderFollowAtPosition(c.A(), c.T(), place);
}

// Turns one expression into a row's action. The expression must yield an int, so rows built on an
// assignment or on a call whose result isn't wanted end in ", 1". The variadic form lets the
// expression contain commas.
#define CMD(...) [](const CommandArgs& c) -> int { \
    static_cast<void>(c);                           \
    return __VA_ARGS__;                             \
}
// Joins string literals at compile time: FORMATION("tl") makes the keyword "fptl" with the place
// "tl". The argument must therefore be a literal.
#define FORMATION(word) {"fp" word, true, [](const CommandArgs& c) -> int { return FormationKeyword(c, word); }}

// Grouped by first letter; inside a group, in the order of comparison.
constexpr Keyword kKeywords[] = {
    {"attack", true, CMD(OrderAttack(c.A(), c.T()))},
    {"AffectedByGravity", true, CMD(SetAffectedByGravity(c.A()))},
    {"AffectedByTractoring", true, CMD(SetAffectedByTractoring(c.A()))},
    {"addWingman", true, CMD(shipAttachEscort(c.S(), c.T()) != nullptr ? 1 : 0)},
    {"attackeng", true, CMD(OrderAttackEngineering(c.A(), c.T()))},
    {"attackimpulse", true, CMD(OrderAttackImpulse(c.A(), c.T()))},
    {"attackwarp", true, CMD(OrderAttackWarp(c.A(), c.T()))},
    {"AttackMyTarget", true, CMD(OrderAttackMyTarget(c.A(), c.T()))},
    {"avoidship", true, CMD(AvoidShipAt(c, c.Number(3)))},
    {"avoidship5000", true, CMD(AvoidShipAt(c, 5000.0))},
    {"avoidship10000", true, CMD(AvoidShipAt(c, 10000.0))},
    {"avoidship20000", true, CMD(AvoidShipAt(c, 20000.0))},
    {"AvoidShipDist", true, CMD((c.A()->avoidShipDist = c.Number(2), 1))},
    {"AllButAftGunner", true, CMD(OrderAllButArcGunner(c.A(), 0x40))},
    {"AllButForeGunner", true, CMD(OrderAllButArcGunner(c.A(), 0x20))},
    {"AllButPortGunner", true, CMD(OrderAllButArcGunner(c.A(), 0x80))},
    {"AllButStarboardGunner", true, CMD(OrderAllButArcGunner(c.A(), 0x100))},
    {"blindlyshoot", true, CMD(OrderBlindlyShoot(c.A()))},
    {"BlowUpNearEnemy", true, CMD(OrderBlowUpNear(c.A(), c.T()))},
    {"boardship", true, CMD(OrderBoardShip(c.A(), c.T(), nullptr, 1))},
    {"breakdown", true, CMD(OrderBreakdown(c.A()))},
    {"buzzaroundship", true, CMD(OrderBuzzAroundShip(c.A(), c.T()))},
    {"buzzaroundpoint", true, CMD(OrderBuzzAroundPoint(c.A(), c.Point(2)))},
    {"buzzAroundCurrentLoc", true, CMD(OrderBuzzAroundCurrentLocation(c.A()))},
    {"caoff", true, CMD(SetCollisionAvoidanceOff(c.A()))},
    {"caon", true, CMD(SetCollisionAvoidanceOn(c.A()))},
    {"caofffor", true, CMD(IgnoreCollisionsWith(c.A(), c.T()))},
    {"camerafollow", true, CMD(OrderCameraFollow(c.A(), c.T()))},
    {"camerafollow2", true, CMD(OrderCameraFollow2(c.A(), c.T(), c.Point(3)))},
    {"CameraFlyBy", true, [](const CommandArgs& c) -> int {
         // C++ doesn't fix the order in which call arguments are evaluated, and a slot of the
         // wrong kind prints a message. Reading into locals first keeps those messages in slot
         // order. Here the point is in slots 2 to 4, the numbers in 5 to 7, and the second ship
         // comes last, in slot 8.
         const RVector point = c.Point(2);
         const double a = c.Number(5);
         const double b = c.Number(6);
         const double d = c.Number(7);
         return OrderCameraFlyBy(c.A(), c.ShipAt(8), point, a, b, d);
     }},
    {"CameraPan", true, [](const CommandArgs& c) -> int {
         // Slots 2 to 4 hold the point, 5 to 7 three numbers, 8 to 10 the direction and 11 the
         // last number.
         const RVector point = c.Point(2);
         const double a = c.Number(5);
         const double b = c.Number(6);
         const double d = c.Number(7);
         const RVector direction = c.Point(8);
         return OrderCameraPan(c.A(), point, a, b, d, direction, c.Number(11));
     }},
    {"clearavoidship", true, CMD((c.A()->SetAvoidShip(nullptr), 1))},
    {"clearcaOffFor", true, CMD(ClearIgnoreCollisionsWith(c.A()))},
    {"cloakatwill", true, CMD(OrderCloakAtWill(c.A()))},
    {"createsquadron", true, CMD(CreateSquadron(c.S(), c.T(), c.ShipAt(3), c.ShipAt(4), c.ShipAt(5), c.ShipAt(6),
                                                c.ShipAt(7), c.ShipAt(8)))},
    {"coastthenstop", true, CMD(OrderCoastThenStop(c.A()))},
    {"CurrentPlan", true, [](const CommandArgs& c) -> int {
         // Only prints, and answers 0 even when a plan was printed, so the result looks the same
         // as for an unknown word. An agent may have no planner, or a planner without a root,
         // hence both tests.
         RShipAI* agent = c.A();
         if (agent->Planner() != nullptr && agent->Planner()->Root() != nullptr) {
             agent->Planner()->Root()->PrintActive();
         }
         return 0;
     }},
    {"CrashIntoShip", true, CMD(OrderCrashIntoShip(c.A(), c.T()))},
    {"CaptureMyTarget", true, CMD(OrderCaptureMyTarget(c.A(), c.T()))},
    {"dumbattack", true, CMD(OrderDumbAttack(c.A(), c.T()))},
    {"deleteWingman", true, CMD(shipDetachEscort(c.S(), 0))},
    {"DefendMyTarget", true, CMD(OrderDefendMyTarget(c.A(), c.T()))},
    {"DefendShip", true, CMD(OrderDefendShip(c.A(), c.T()))},
    {"DefendTerrain", true, [](const CommandArgs& c) -> int {
         // A slot without a text arrives as an empty string, never as null. The point starts at
         // slot 5, after the two distances.
         const char* name = c.Text(2);
         const double start = c.Number(3);
         const double breakOff = c.Number(4);
         return OrderDefendTerrain(c.A(), name, start, breakOff, c.Point(5));
     }},
    {"DontFollowEnemyIntoInSystemWarp", true, CMD(ClearFollowEnemyIntoInSystemWarp(c.A()))},
    {"EmergencyReverse", true, CMD(OrderEmergencyReverse(c.A()))},
    {"EmergencyStop", true, CMD(OrderEmergencyStop(c.A()))},
    {"faceandshoot", true, CMD(OrderFaceAndShoot(c.A(), c.T()))},
    {"FleeEnemies", true, CMD(OrderFleeEnemies(c.A()))},
    {"FleeShip", true, CMD(OrderFleeShip(c.A(), c.T()))},
    {"flyindirection", true, [](const CommandArgs& c) -> int {
         // Works on the ship itself rather than its agent, and narrows the script's numbers to
         // single precision.
         const RVector d = c.Point(2);
         return OrderFlyWithVelocity(c.S(), static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z),
                                     static_cast<float>(c.Number(5)));
     }},
    {"followandshoot", true, CMD(OrderFollowAndShoot(c.A(), c.T()))},
    {"follow", true, CMD(OrderFollow(c.A(), c.T()))},
    {"flytoShipthenaioff", true, CMD(OrderFlyToShipThenAIOff(c.A(), c.T()))},
    {"FollowEnemyIntoInSystemWarp", true, CMD(SetFollowEnemyIntoInSystemWarp(c.A()))},
    {"fp", true, CMD(OrderFollowAtOffset(c.A(), c.T(), c.Point(3)))},
    FORMATION("tl"), FORMATION("t"), FORMATION("tr"), FORMATION("l"), FORMATION("r"), FORMATION("bl"),
    FORMATION("b"), FORMATION("br"), FORMATION("tlf"), FORMATION("tf"), FORMATION("trf"), FORMATION("lf"),
    FORMATION("rf"), FORMATION("blf"), FORMATION("bf"), FORMATION("brf"), FORMATION("tla"), FORMATION("ta"),
    FORMATION("tra"), FORMATION("la"), FORMATION("ra"), FORMATION("bla"), FORMATION("ba"), FORMATION("bra"),
    {"GetBoardingParty", true, CMD(OrderGetBoardingParty(c.A(), c.T()))},
    {"goto", true, CMD(OrderGoTo(c.A(), c.Point(2)))},
    {"GoAroundEnemiesTo", true, CMD(OrderGoAroundEnemiesTo(c.A(), c.Point(2)))},
    {"GunnerFireAtMyTargetOnly", true, CMD(OrderGunnerFireAtMyTargetOnly(c.A()))},
    {"GunnerFireAtAnyEnemy", true, CMD(OrderGunnerFireAtAnyEnemy(c.A()))},
    {"GunnerCeaseFire", true, CMD(OrderGunnerCeaseFire(c.A()))},
    {"GunnerWithoutHelmsman", true, CMD(OrderGunnerWithoutHelmsman(c.A()))},
    {"GDDSRamAttack", true, CMD(OrderGDDSRamAttack(c.A(), c.T()))},
    {"hidebehindplanet", true, CMD(OrderHideBehindPlanet(c.A(), c.T()))},
    {"HelmsmanEvasiveManeuvers", true, CMD(OrderHelmsmanEvasiveManeuvers(c.A()))},
    {"HelmsmanFollowTarget", true, CMD(OrderHelmsmanFollowTarget(c.A()))},
    {"HelmsmanMaintainCourse", true, CMD(OrderHelmsmanMaintainCourse(c.A()))},
    {"immovable", true, CMD(SetImmovable(c.A()))},
    {"LearnOn", true, CMD(SetLearning(c.A(), 1))},
    {"learn", true, CMD(SetLearning(c.A(), 1))},
    {"LearnOff", true, CMD(SetLearning(c.A(), 0))},
    {"LaunchFighter", true, [](const CommandArgs& c) -> int {
         // Both arguments must be integers in the script; a float in either slot becomes 0 after a
         // message.
         const int32_t fighter = c.Whole(2);
         const int32_t code = c.Whole(3);
         return OrderLaunchFighter(c.A(), fighter, code, c.S());
     }},
    {"LoadDamageMacro", true, CMD((loadDamageMacro(c.S(), c.Whole(2)), 1))},
    {"LoadPowerMacro", true, CMD((loadPowerMacro(c.S(), c.Whole(2)), 1))},
    {"LeaveTerrain", true, CMD(OrderLeaveTerrain(c.A(), c.Text(2)))},
    {"movable", true, CMD(SetMovable(c.A()))},
    {"MoveShipToUnoccupiedSpaceNear", true, CMD(MoveShipToUnoccupiedSpaceNear(c.S(), c.Point(2)))},
    {"off", true, CMD(SetAIOff(c.A()))},
    {"on", true, CMD(SetAIOn(c.A()))},
    {"OrbitShip", true, CMD(OrderOrbitShip(c.A(), c.T()))},
    {"phonyphysics", true, CMD(SetPhonyPhysics(c.A()))},
    {"PointShipUsingYXZEulerAngles", true, [](const CommandArgs& c) -> int {
         const RVector angles = c.Point(2);
         SetShipOrientationFromEulerYXZ(c.S(), angles.x, angles.y, angles.z);
         return 1;
     }},
    {"RamAttack", true, CMD(OrderRamAttack(c.A(), c.T()))},
    {"RealPhysics", true, CMD(SetRealPhysics(c.A()))},
    {"RemainInFormation", true, CMD(OrderRemainInFormation(c.A(), c.T(), c.Point(3)))},
    {"SaveAIOn", true, CMD(SetSaveAI(c.A(), 1))},
    {"SaveAIOff", true, CMD(SetSaveAI(c.A(), 0))},
    {"SetShipOrientation", true, CMD(SetShipOrientation(c.A(), c.Text(2)))},
    {"SBNew", false, CMD(StatBat(c.Whole(1)))},
    {"SBSideA", false, CMD(c.T() != nullptr ? StatBatAddToSideA(c.Whole(1), c.T()) : 0)},
    {"SBSideB", false, CMD(c.T() != nullptr ? StatBatAddToSideB(c.Whole(1), c.T()) : 0)},
    {"SBStartAI", false, CMD(StatBatRunViaAI(c.Whole(1)))},
    {"SBStartStat", false, CMD(StatBatRunStatistically(c.Whole(1)))},
    {"sbtd", false, [](const CommandArgs& c) -> int {
         // Slot 1 holds a battle number here, as in the other SB rows, so needsShip is false for
         // all of them; with it set, the number would have to pass as a ship handle and the
         // command would do nothing.
         const int32_t battle = c.Whole(1);
         return StatBatSetTimeDilation(battle, c.Number(2));
     }},
    {"SearchForCloakedShip", true, CMD(OrderSearchForCloakedShip(c.A(), c.T()))},
    {"ShipOrbitShip", true, [](const CommandArgs& c) -> int {
         // Eight numbers, from slots 3 to 10. The answer is 1 whatever the order does.
         double v[8];
         for (int i = 0; i < 8; ++i) {
             v[i] = c.Number(3 + i);
         }
         OrderShipOrbitShip(c.S(), c.T(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
         return 1;
     }},
    {"ShipOrbitAndFaceShip", true, [](const CommandArgs& c) -> int {
         // Six numbers, from slots 3 to 8. Unlike ShipOrbitShip, this row returns the order's own
         // answer.
         double v[6];
         for (int i = 0; i < 6; ++i) {
             v[i] = c.Number(3 + i);
         }
         return OrderShipOrbitAndFaceShip(c.S(), c.T(), v[0], v[1], v[2], v[3], v[4], v[5]);
     }},
    {"shootat", true, CMD(OrderShootAt(c.A(), c.T()))},
    {"shootphaser1xat", true, CMD(OrderShootPhaserOnceAt(c.A(), c.T(), 0x21))},
    {"shootphoton1xat", true, CMD(OrderShootPhotonOnceAt(c.A(), c.T(), 0x22))},
    {"shotcaoff", true, CMD(SetShotCollisionAvoidanceOff(c.A()))},
    {"shotcaon", true, CMD(SetShotCollisionAvoidanceOn(c.A()))},
    {"spinandshoot", true, CMD(OrderSpinAndShoot(c.A(), c.T(), c.Number(3)))},
    {"spinInPlaceandshoot", true, CMD(OrderSpinInPlaceAndShoot(c.A(), c.Number(2)))},
    {"SpinAndShootAndBlowUp", true, [](const CommandArgs& c) -> int {
         const double spin = c.Number(3);
         return OrderSpinAndShootAndBlowUp(c.A(), c.T(), spin, c.Number(4));
     }},
    {"staycloaked", true, CMD(OrderStayCloaked(c.A()))},
    {"stayuncloaked", true, CMD(OrderStayUncloaked(c.A()))},
    {"stickto", true, CMD(OrderStickTo(c.A(), c.T()))},
    {"stopandface", true, CMD(OrderStopAndFace(c.A(), c.T()))},
    {"stopthenoff", true, CMD(OrderStopThenAIOff(c.A()))},
    {"stop", true, CMD(OrderStop(c.A()))},
    {"ShieldsDownWhileWaiting", true, CMD((c.A()->flags |= RShipAI::kShieldsDownWhileWaiting, 1))},
    {"ShieldsNOTDownWhileWaiting", true, CMD((c.A()->flags &= ~RShipAI::kShieldsDownWhileWaiting, 1))},
    {"tailgunner", true, CMD(OrderTailGunner(c.A()))},
    {"tractorfight1", true, CMD(OrderTractorFight1(c.A(), c.T()))},
    {"TractorAndPummel", true, CMD(OrderTractorAndPummel(c.A(), c.T()))},
    {"TractorAndGoToPoint", true, CMD(OrderTractorAndGoToPoint(c.A(), c.T(), c.Point(3)))},
    {"tractor", true, CMD(OrderTractor(c.A(), c.T()))},
    {"TractorOff", true, CMD((tractorRelease(c.S()), 1))},
    {"uncloak", true, CMD(OrderUncloak(c.A()))},
    {"UnaffectedByGravity", true, CMD(SetUnaffectedByGravity(c.A()))},
    {"UnaffectedByTractoring", true, CMD(SetUnaffectedByTractoring(c.A()))},
    {"waitinorbit", true, CMD(OrderWaitInOrbit(c.A(), c.T(), c.Number(3)))},
    {"wait", true, CMD(OrderWait(c.A(), c.Number(2)))},
    {"WarpToPlanetInAnotherSystem", true, [](const CommandArgs& c) -> int {
         // The system's name is in slot 2, the planet's number in slot 3 and the point in slots 4
         // to 6.
         const char* name = c.Text(2);
         const int32_t planet = c.Whole(3);
         return OrderWarpToPlanetInAnotherSystem(c.A(), name, planet, c.Point(4));
     }},
    {"WarpToPlanetInAnotherQSS", true, [](const CommandArgs& c) -> int {
         // The longest argument list in the table: nine integers in slots 2 to 10, the planet in
         // 11 and the point in 12 to 14. kAICommandSlots must not drop below 14, or a script could
         // no longer fill the last slots.
         int32_t t[9];
         for (int i = 0; i < 9; ++i) {
             t[i] = c.Whole(2 + i);
         }
         const int32_t planet = c.Whole(11);
         return OrderWarpToPlanetInAnotherQSS(c.A(), t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], planet,
                                              c.Point(12));
     }},
    {"WarpToPlanetInSameSystem", true, [](const CommandArgs& c) -> int {
         const int32_t planet = c.Whole(2);
         return OrderWarpToPlanetInSameSystem(c.A(), planet, c.Point(3));
     }},
    {"WarpToLocationInAnotherSystem", true, [](const CommandArgs& c) -> int {
         const char* name = c.Text(2);
         return OrderWarpToLocationInAnotherSystem(c.A(), name, c.Point(3));
     }},
    {"WarpToLocationInAnotherQSS", true, [](const CommandArgs& c) -> int {
         // The same nine integers as the planet form, but with no planet number the point moves
         // down to slots 11 to 13.
         int32_t t[9];
         for (int i = 0; i < 9; ++i) {
             t[i] = c.Whole(2 + i);
         }
         return OrderWarpToLocationInAnotherQSS(c.A(), t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8],
                                                c.Point(11));
     }},
    {"WarpToLocationInSameSystem", true, CMD(OrderWarpToLocationInSameSystem(c.A(), c.Point(2)))},
    {"WarpToShip", true, CMD(OrderWarpToShip(c.S(), c.T()))},
    {"WingmanRemainInFormation", true, CMD(OrderWingmanRemainInFormation(c.S()))},
    {"WebShip", true, CMD(OrderWebShip(c.A(), c.T()))},
    {"xfollow", true, CMD(OrderXFollow(c.A(), c.T(), c.Number(3), c.Number(4)))},
    {"xsameplace", true, CMD(OrderXFollow(c.A(), c.T(), 0.0, 0.0))},
    {"xgoto", true, [](const CommandArgs& c) -> int {
         // Returns what TeleportShip answers, whereas the console's own teleport ignores that
         // answer.
         const RVector p = c.Point(2);
         return TeleportShip(c.S(), p.x, p.y, p.z);
     }},
    {"xstop", true, CMD(OrderXStop(c.A()))},
    {"xtargeton", true, CMD(SetExclusiveTargetOn(c.A()))},
    {"xtargetoff", true, CMD(SetExclusiveTargetOff(c.A()))},
    {"XPoint", true, [](const CommandArgs& c) -> int {
         // The direction is passed on as the script gave it, with no normalising here; the Y and Z
         // rows below do the same.
         const RVector d = c.Point(2);
         return PointShipAxisXAlong(c.S(), d.x, d.y, d.z);
     }},
    {"YPoint", true, [](const CommandArgs& c) -> int {
         const RVector d = c.Point(2);
         return PointShipAxisYAlong(c.S(), d.x, d.y, d.z);
     }},
    {"ZPoint", true, [](const CommandArgs& c) -> int {
         const RVector d = c.Point(2);
         return PointShipAxisZAlong(c.S(), d.x, d.y, d.z);
     }},
};

#undef FORMATION
#undef CMD

// Changes only A to Z and ignores the locale; other characters come back as they are.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Letters that begin no keyword, and anything that is no letter, end the search at once.
bool CanBeginKeyword(char c)
{
    const char lower = LowerAscii(c);
    if (lower < 'a' || lower > 'z') {
        return false;
    }
    // Must agree with the table: a new keyword beginning with one of these five letters would
    // never be found until its letter is removed here. The range test above also keeps the
    // terminator away from strchr, which would report it as found.
    return std::strchr("jknqv", lower) == nullptr;
}

// Looks up the stored word and runs its row. A result of 0 is ambiguous: no word, an unknown word,
// a missing ship, or an action that answered 0 itself. The record is left as it was, so executing
// again repeats the command with the same arguments.
int ExecuteCommand(ScriptProgram* program)
{
    const char* command = g_record.command;
    if (command == nullptr) {
        debug_print("Null command passed to processAICommand!\n");
        return 0;
    }
    if (command[0] == '\0') {
        debug_print("Command passed to processAICommand has 0 characters!\n");
        return 0;
    }
    if (!CanBeginKeyword(command[0])) {
        return 0;
    }
    const char letter = LowerAscii(command[0]);
    const CommandArgs args(program);
    for (const Keyword& row : kKeywords) {
        // The first letters are compared before the full words, which skips most rows cheaply.
        // Case doesn't matter in either test.
        if (LowerAscii(row.word[0]) != letter || strcasecmp(row.word, command) != 0) {
            continue;
        }
        // A known word without its ship ends the search silently; it doesn't go on to the rule for
        // the letter R below.
        if (row.needsShip && args.S() == nullptr) {
            return 0;
        }
        return row.action(args);
    }
    // Any other word of the letter R calls a fighter back to its carrier.
    if (letter == 'r' && args.S() != nullptr) {
        // A misspelt R keyword lands here as well: "RamAtack" isn't in the table, so it becomes a
        // retrieve order with the integer in slot 2. Without an integer there, a message is
        // printed and 0 is passed.
        RShipAI* carrier = args.A();
        return OrderRetrieveFighter(carrier, args.Whole(2));
    }
    return 0;
}

}  // namespace

// One entry point for three steps, chosen by whatToDo: store the word, store an argument in a
// slot, or execute. The word and the slots may be set in any order, but all must be in place
// before the execute step. Only that step can answer anything but 0.
int processAICommand(ScriptProgram* program, int whatToDo, uint16_t tag, uintptr_t value)
{
    if (whatToDo == kAICommandSetWord) {
        // Only the pointer is kept, not the characters, so the caller's text must stay alive and
        // unchanged until the command is executed.
        g_record.command = reinterpret_cast<const char*>(value);
        return 0;
    }
    if (whatToDo == kAICommandExecute) {
        return ExecuteCommand(program);
    }
    // Slots count from 1, so a number that passes is used directly as the index into both arrays.
    if (whatToDo < 1 || whatToDo > kAICommandSlots) {
        debug_print("Invalid WhatToDo passed to processAICommand!\n");
        return 0;
    }
    g_record.tags[whatToDo] = tag;
    // The word step needs the full pointer width, but an argument is cut to its low 32 bits, which
    // is enough for the integers and float patterns NumberOf reads.
    g_record.values[whatToDo] = static_cast<uint32_t>(value);
    return 0;
}

// Gives the live record, not a copy: what the caller sees through the reference changes with the
// next processAICommand or aiCommandReset.
const AICommandRecord& aiCommandRecord()
{
    return g_record;
}

// Replaces the whole record with a fresh one, so neither the word nor the arguments of an earlier
// command can leak into the next.
void aiCommandReset()
{
    g_record = AICommandRecord{};
}

// Counts table rows, and each formation place is a row of its own. Valid indices for
// aiCommandKeyword run from 0 to one less than this.
int aiCommandKeywordCount()
{
    return static_cast<int>(sizeof kKeywords / sizeof kKeywords[0]);
}

const char* aiCommandKeyword(int index)
{
    return index >= 0 && index < aiCommandKeywordCount() ? kKeywords[index].word : nullptr;
}

// Each component is converted on its own, in the order x, y, z. An integer 100, a float 2.5 and a
// text give (100, 2.5, 0) and one message. Both arrays must hold at least three entries from the
// given pointers on.
RVector readScriptVector(const uint16_t* tags, const uint32_t* values)
{
    const double x = NumberOf(tags[0], values[0]);
    const double y = NumberOf(tags[1], values[1]);
    const double z = NumberOf(tags[2], values[2]);
    return RVector(x, y, z);
}

// Passes a word straight to the ship's agent, without the record or the keyword table. A null ship
// or word answers 0; otherwise the answer is that of HandleMessage.
int ShipAIOrder(Ship* ship, const char* word, int kind, const void* argument)
{
    if (ship == nullptr || word == nullptr) {
        return 0;
    }
    // "LoadPlan" hands the agent a plan object; a word caller (a script's ship action among them)
    // can only pass a ship, a text or a value, which must never be taken for a plan.
    if (strcasecmp(word, "LoadPlan") == 0) {
        return 0;
    }
    static constexpr const char* kModifiers[] = {"+", "-", "learn", "on", "off", "save"};
    // These words only adjust an agent that already exists, so a ship without one is left without
    // one. The comparison is exact in case: "on" stops here, while "On" goes on and has an agent
    // made for it.
    if (ship->ai == nullptr) {
        for (const char* modifier : kModifiers) {
            if (std::strcmp(word, modifier) == 0) {
                return 0;
            }
        }
    }
    // HandleMessage takes a pointer to non-const, so the cast only fits the signature; kind
    // travels along to tell it how to read the argument.
    return GetShipAI(ship)->HandleMessage(word, kind, const_cast<void*>(argument));
}
