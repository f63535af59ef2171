// The agent's order words: one table of word, accepted argument and action. Game code, the key
// functions, the script commands and the AI console all reach the orders through it.
#include <strings.h>

#include <cstdint>
#include <cstring>

#include "game/ai/core/ria.h"
#include "game/ai/core/rorders.h"
#include "game/ai/core/rorders_api.h"
#include "game/ai/core/rorders_camera.h"
#include "game/ai/core/rorders_combat.h"
#include "game/ai/core/rorders_formation.h"
#include "game/ai/core/rorders_mode.h"
#include "game/ai/core/rorders_move.h"
#include "game/ai/core/rorders_orbit.h"
#include "game/ai/core/rorders_report.h"
#include "game/ai/core/rorders_tractor.h"
#include "game/ai/core/rshipai.h"
#include "game/ship/ship.h"
#include "game/ship/tractor.h"

namespace {

// What a word accepts; an argument that does not fit makes the word answer 0 without acting.
enum class Accepts : uint8_t {
    kNothing,     // no argument; kind and argument are not looked at
    kShip,        // kind 0 and a ship
    // The kind is free, but the pointer must still be in the ship list, so a text or a point is
    // refused and not taken for a ship.
    kAnyKindShip, // a ship whatever the kind says
    // The kind must still be 0. A pointer that is not in the ship list counts as no ship and does
    // not refuse the word.
    kShipOrNone,  // kind 0, the ship may be missing
    kPoint,       // kind 2 and a point
    kFlag,        // kind 3 and an integer
    kDouble,      // kind 5 and a double
    kFloats,      // kind 7 and three floats
    // Fits lets such a row through untested and leaves other at none, so the action must test the
    // kind before it reads the argument.
    kOwnCheck,    // the action looks at kind and argument itself
};

// word: the matched table word; other: the ship argument once checked (else none).
using OrderAction = int (*)(RShipAI& ai, const char* word, Ship* other, int32_t kind, void* argument);

// One row of the table. Order finds the row by its word, Fits judges the argument by accepts, and
// only then does the action run.
struct OrderWord {
    const char* word;
    Accepts accepts;
    // The ORDER actions cast the argument without a test of their own, so accepts must name the
    // type the action casts to: AvoidShipDist reads a double and is a kDouble row, Learn reads an
    // int32_t and is a kFlag row. Changing one without the other makes the action read the wrong
    // type or a null pointer.
    OrderAction action;
};

// A pointer handed in as a ship counts only when it is a ship of the ship list: callers pass world
// objects and texts through the same argument, and those must never be read as ships.
Ship* ListedShip(void* argument)
{
    if (argument == nullptr) {
        return nullptr;
    }
    // The argument is compared by address and never read, so it may point at any kind of object. A
    // ship that has left the list gives none, just like a text. The price is a walk through the
    // list for each lookup.
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (ship == argument) {
            // Returns the list's own typed pointer, so the argument itself is never cast to a
            // ship.
            return ship;
        }
    }
    return nullptr;
}

// Hands the order a copy of the caller's point. Needs a non-null RVector, which the kPoint rows
// goto and goaroundenemiesto get from the test in Fits.
RVector PointOf(void* argument)
{
    return *static_cast<const RVector*>(argument);
}

int FormationOrder(RShipAI& ai, const char* word, Ship* other, int32_t, void*)
{
    // The position is the table word without its leading "fp": "fptl" gives "tl" and "fpbrf" gives
    // "brf". The word comes from the table and not from the caller, so "FPTL" also gives "tl" and
    // the text stays valid for the whole run. A new formation row must keep the two-letter prefix.
    OrderFollowAtPosition(&ai, other, word + 2);
    // The answer is 0 even though the order was handed on, so the result does not tell an accepted
    // formation word from a refused one.
    return 0;
}

// The active path of the root plan, when there is one; the word answers 0 either way.
int PrintCurrentPlan(RShipAI& ai)
{
    // The planner is tested before its root is asked for; without either one nothing is printed.
    if (ai.Planner() != nullptr && ai.Planner()->Root() != nullptr) {
        ai.Planner()->Root()->PrintActive();
    }
    return 0;
}

// Gives the table an int answer for a setter used only for its effect. AvoidShip passes a listed
// ship through here and ClearAvoidShip passes none.
int SetAvoid(RShipAI& ai, Ship* other)
{
    ai.SetAvoidShip(other);
    return 1;
}

// Turns one expression into a lambda without captures, which converts to the plain function
// pointer a row holds. The casts mark parameters as used for rows that ignore them. A row whose
// call should answer 0 uses the comma operator, as Off does with (SetAIOff(&ai), 0). The word
// parameter has no name here, so an action that needs it is written as a function, like
// FormationOrder. An expression may read through other only in a row that guarantees a ship:
// XFollow reads its radius, and radii of 3 and 2 give distances of 10 and 5.
#define ORDER(...) [](RShipAI & ai, const char*, Ship* other, int32_t kind, void* argument) -> int { \
    static_cast<void>(other);                                                                        \
    static_cast<void>(kind);                                                                         \
    static_cast<void>(argument);                                                                     \
    return __VA_ARGS__;                                                                              \
}

// Matched in order, whole words, without regard to case; the first equal word decides.
constexpr OrderWord kOrderWords[] = {
    {"+", Accepts::kNothing, ORDER(RewardShipAI(&ai, 1.0))},
    {"-", Accepts::kNothing, ORDER(RewardShipAI(&ai, -1.0))},
    {"Attack", Accepts::kShip, ORDER(OrderAttack(&ai, other))},
    {"AffectedByGravity", Accepts::kNothing, ORDER(SetAffectedByGravity(&ai))},
    {"AffectedByTractoring", Accepts::kNothing, ORDER(SetAffectedByTractoring(&ai))},
    {"AttackEng", Accepts::kShip, ORDER(OrderAttackEngineering(&ai, other))},
    {"AttackImpulse", Accepts::kShip, ORDER(OrderAttackImpulse(&ai, other))},
    {"AttackWarp", Accepts::kShip, ORDER(OrderAttackWarp(&ai, other))},
    {"AttackMyTarget", Accepts::kShip, ORDER(OrderAttackMyTarget(&ai, other))},
    {"AvoidShip", Accepts::kShip, ORDER(SetAvoid(ai, other))},
    {"AvoidShipDist", Accepts::kDouble, ORDER((ai.avoidShipDist = *static_cast<const double*>(argument), 1))},
    {"blindlyshoot", Accepts::kNothing, ORDER(OrderBlindlyShoot(&ai))},
    {"BlowUpNearEnemy", Accepts::kShip, ORDER(OrderBlowUpNear(&ai, other))},
    {"board", Accepts::kShip, ORDER(OrderBoardShip(&ai, other, nullptr, 1))},
    {"breakdown", Accepts::kNothing, ORDER(OrderBreakdown(&ai))},
    {"BuzzAroundPoint", Accepts::kFloats, ORDER(OrderBuzzAroundPoint(&ai, RVector::FromArray(static_cast<const float*>(argument))))},
    {"BuzzAroundShip", Accepts::kShip, ORDER(OrderBuzzAroundShip(&ai, other))},
    {"camerafollow", Accepts::kShip, ORDER(OrderCameraFollow(&ai, other))},
    {"caOff", Accepts::kNothing, ORDER(SetCollisionAvoidanceOff(&ai))},
    {"caOn", Accepts::kNothing, ORDER(SetCollisionAvoidanceOn(&ai))},
    {"caOffFor", Accepts::kShip, ORDER(IgnoreCollisionsWith(&ai, other))},
    {"CaptureMyTarget", Accepts::kShip, ORDER(OrderCaptureMyTarget(&ai, other))},
    {"ClearAvoidShip", Accepts::kNothing, ORDER(SetAvoid(ai, nullptr))},
    {"clearCAOffFor", Accepts::kNothing, ORDER(ClearIgnoreCollisionsWith(&ai))},
    {"cloak", Accepts::kNothing, ORDER(OrderCloak(&ai))},
    {"cloakatwill", Accepts::kNothing, ORDER(OrderCloakAtWill(&ai))},
    {"coastthenstop", Accepts::kNothing, ORDER(OrderCoastThenStop(&ai))},
    {"CrashIntoShip", Accepts::kAnyKindShip, ORDER(OrderCrashIntoShip(&ai, other))},
    {"Crew", Accepts::kAnyKindShip, ORDER(ReportCrew(&ai, other))},
    {"currentplan", Accepts::kNothing, ORDER(PrintCurrentPlan(ai))},
    {"CurrentPlanMyTarget", Accepts::kNothing, ORDER((ReportTargetsCurrentPlan(&ai), 0))},
    {"DefendMyTarget", Accepts::kShip, ORDER(OrderDefendMyTarget(&ai, other))},
    {"DefendShip", Accepts::kShip, ORDER(OrderDefendShip(&ai, other))},
    {"DeleteWingman", Accepts::kNothing, ORDER(OrderDeleteWingman(&ai))},
    {"dumbattack", Accepts::kShip, ORDER(OrderDumbAttack(&ai, other))},
    {"enemy", Accepts::kShip, ORDER((ai.enemyToKill = other, 0))},
    {"enemytokill", Accepts::kShip, ORDER((ai.enemyToKill = other, 0))},
    {"ereverse", Accepts::kNothing, ORDER(OrderEmergencyReverse(&ai))},
    {"estop", Accepts::kNothing, ORDER(OrderEmergencyStop(&ai))},
    {"FaceAndShoot", Accepts::kShip, ORDER(OrderFaceAndShoot(&ai, other))},
    {"flee", Accepts::kNothing, ORDER(OrderFleeEnemies(&ai))},
    {"FleeShip", Accepts::kShip, ORDER(OrderFleeShip(&ai, other))},
    {"Follow", Accepts::kShip, ORDER(OrderFollow(&ai, other))},
    {"GetBoardingParty", Accepts::kShip, ORDER(OrderGetBoardingParty(&ai, other))},
    {"FlyToShipThenAIOff", Accepts::kAnyKindShip, ORDER(OrderFlyToShipThenAIOff(&ai, other))},
    {"FollowAndShoot", Accepts::kShip, ORDER(OrderFollowAndShoot(&ai, other))},
    {"GDDSRamAttack", Accepts::kShip, ORDER(OrderGDDSRamAttack(&ai, other))},
    {"goto", Accepts::kPoint, ORDER(OrderGoTo(&ai, PointOf(argument)))},
    {"goaroundenemiesto", Accepts::kPoint, ORDER(OrderGoAroundEnemiesTo(&ai, PointOf(argument)))},
    {"GunnerFireAtMyTargetOnly", Accepts::kNothing, ORDER(OrderGunnerFireAtMyTargetOnly(&ai))},
    {"GunnerFireAtAnyEnemy", Accepts::kNothing, ORDER(OrderGunnerFireAtAnyEnemy(&ai))},
    {"GunnerCeaseFire", Accepts::kNothing, ORDER(OrderGunnerCeaseFire(&ai))},
    {"GunnerWithoutHelmsman", Accepts::kNothing, ORDER(OrderGunnerWithoutHelmsman(&ai))},
    {"HelmsmanEvasiveManeuvers", Accepts::kNothing, ORDER(OrderHelmsmanEvasiveManeuvers(&ai))},
    {"HelmsmanFollowTarget", Accepts::kNothing, ORDER(OrderHelmsmanFollowTarget(&ai))},
    {"HelmsmanMaintainCourse", Accepts::kNothing, ORDER(OrderHelmsmanMaintainCourse(&ai))},
    {"HideBehindPlanet", Accepts::kShip, ORDER(OrderHideBehindPlanet(&ai, other))},
    {"immovable", Accepts::kNothing, ORDER(SetImmovable(&ai))},
    {"JamTeam", Accepts::kNothing, ORDER((ReportJamTeam(&ai), 0))},
    {"JamTeamMyTarget", Accepts::kNothing, ORDER((ReportJamTeamOfTarget(&ai), 0))},
    {"fptl", Accepts::kShip, FormationOrder},
    {"fpt", Accepts::kShip, FormationOrder},
    {"fptr", Accepts::kShip, FormationOrder},
    {"fpl", Accepts::kShip, FormationOrder},
    {"fpr", Accepts::kShip, FormationOrder},
    {"fpbl", Accepts::kShip, FormationOrder},
    {"fpb", Accepts::kShip, FormationOrder},
    {"fpbr", Accepts::kShip, FormationOrder},
    {"fptlf", Accepts::kShip, FormationOrder},
    {"fptf", Accepts::kShip, FormationOrder},
    {"fptrf", Accepts::kShip, FormationOrder},
    {"fplf", Accepts::kShip, FormationOrder},
    {"fprf", Accepts::kShip, FormationOrder},
    {"fpblf", Accepts::kShip, FormationOrder},
    {"fpbf", Accepts::kShip, FormationOrder},
    {"fpbrf", Accepts::kShip, FormationOrder},
    {"fptla", Accepts::kShip, FormationOrder},
    {"fpta", Accepts::kShip, FormationOrder},
    {"fptra", Accepts::kShip, FormationOrder},
    {"fpla", Accepts::kShip, FormationOrder},
    {"fpra", Accepts::kShip, FormationOrder},
    {"fpbla", Accepts::kShip, FormationOrder},
    {"fpba", Accepts::kShip, FormationOrder},
    {"fpbra", Accepts::kShip, FormationOrder},
    {"Learn", Accepts::kFlag, ORDER(SetLearning(&ai, *static_cast<const int32_t*>(argument)))},
    {"LearnOn", Accepts::kNothing, ORDER(SetLearning(&ai, 1))},
    {"LearnOff", Accepts::kNothing, ORDER(SetLearning(&ai, 0))},
    {"MakeWingmanOfMine", Accepts::kShip, ORDER(OrderMakeWingmanOfMine(&ai, other))},
    {"movable", Accepts::kNothing, ORDER(SetMovable(&ai))},
    {"Off", Accepts::kNothing, ORDER((SetAIOff(&ai), 0))},
    {"On", Accepts::kNothing, ORDER((SetAIOn(&ai), 0))},
    {"OrbitShip", Accepts::kShip, ORDER(OrderOrbitShip(&ai, other))},
    {"RamAttack", Accepts::kShip, ORDER(OrderRamAttack(&ai, other))},
    {"Save", Accepts::kFlag, ORDER(SetSaveAI(&ai, *static_cast<const int32_t*>(argument)))},
    {"SearchForCloakedShip", Accepts::kShip, ORDER(OrderSearchForCloakedShip(&ai, other))},
    {"ShieldsDownWhileWaiting", Accepts::kNothing, ORDER((ai.flags |= RShipAI::kShieldsDownWhileWaiting, 0))},
    {"ShieldsNOTDownWhileWaiting", Accepts::kNothing, ORDER((ai.flags &= ~RShipAI::kShieldsDownWhileWaiting, 0))},
    {"ShipOrbitShip", Accepts::kShip, ORDER(OrderShipOrbitShipDefault(&ai, other))},
    {"ShipOrbitAndFaceShip", Accepts::kNothing, ORDER(OrderShipOrbitAndFaceShipDefault(&ai, nullptr))},
    {"ShootAt", Accepts::kShip, ORDER(OrderShootAt(&ai, other))},
    {"shootphaser1xat", Accepts::kShip, ORDER(OrderShootPhaserOnceAt(&ai, other, 0x21))},
    {"shootphoton1xat", Accepts::kShip, ORDER(OrderShootPhotonOnceAt(&ai, other, 0x22))},
    {"ShotCAOff", Accepts::kNothing, ORDER(SetShotCollisionAvoidanceOff(&ai))},
    {"ShotCAOn", Accepts::kNothing, ORDER(SetShotCollisionAvoidanceOn(&ai))},
    {"StayCloaked", Accepts::kNothing, ORDER(OrderStayCloaked(&ai))},
    {"StayUncloaked", Accepts::kNothing, ORDER(OrderStayUncloaked(&ai))},
    {"stickto", Accepts::kShip, ORDER(OrderStickTo(&ai, other))},
    {"Stop", Accepts::kNothing, ORDER(OrderStop(&ai))},
    {"StopThenOff", Accepts::kNothing, ORDER(OrderStopThenAIOff(&ai))},
    {"StopAndFace", Accepts::kShip, ORDER(OrderStopAndFace(&ai, other))},
    {"tailgunner", Accepts::kNothing, ORDER(OrderTailGunner(&ai))},
    {"Tractor", Accepts::kOwnCheck, [](RShipAI& ai, const char*, Ship*, int32_t kind, void* argument) -> int {
         // This word takes either a ship or a text, which no single Accepts value can say, so it
         // checks for itself.
         if (kind == kOrderArgShip) {
             // The lookup is repeated here because Fits does none for a kOwnCheck row.
             Ship* other = ListedShip(argument);
             return other != nullptr ? OrderTractor(&ai, other) : 0;
         }
         // With a text instead of a ship the word can only let the beam go.
         if (kind == kOrderArgText && argument != nullptr && strcasecmp(static_cast<const char*>(argument), "off") == 0) {
             // Acts on the ship's beam directly and gives the agent no order.
             tractorRelease(ai.ship);
         }
         // Also reached after the beam was let go, so 0 is not a sign of refusal for this word.
         return 0;
     }},
    {"TractorAndPummel", Accepts::kShip, ORDER(OrderTractorAndPummel(&ai, other))},
    {"TractorFight1", Accepts::kShip, ORDER(OrderTractorFight1(&ai, other))},
    {"Transport", Accepts::kShip, ORDER(OrderTransport(&ai, other))},
    {"uncloak", Accepts::kNothing, ORDER(OrderUncloak(&ai))},
    {"UnaffectedByGravity", Accepts::kNothing, ORDER(SetUnaffectedByGravity(&ai))},
    {"UnaffectedByTractoring", Accepts::kNothing, ORDER(SetUnaffectedByTractoring(&ai))},
    {"Wait", Accepts::kShipOrNone, ORDER(OrderWaitToAttack(&ai, other))},
    {"WaitAfar", Accepts::kShipOrNone, ORDER(OrderWaitAfar(&ai, other))},
    {"WaitInOrbit", Accepts::kShipOrNone, ORDER(OrderWaitInOrbitAround(&ai, other))},
    {"web", Accepts::kShip, ORDER(OrderWebShip(&ai, other))},
    {"XFollow", Accepts::kShip, ORDER(OrderXFollow(&ai, other, 2.0 * (static_cast<double>(ai.ship->radius) + other->radius),
                                                 static_cast<double>(ai.ship->radius) + other->radius))},
    {"XSamePlace", Accepts::kShip, ORDER(OrderXFollow(&ai, other, 0.0, 0.0))},
    {"XStop", Accepts::kNothing, ORDER(OrderXStop(&ai))},
    {"XTargetOff", Accepts::kNothing, ORDER(SetExclusiveTargetOff(&ai))},
    {"XTargetOn", Accepts::kNothing, ORDER(SetExclusiveTargetOn(&ai))},
};

#undef ORDER

// Whether the argument fits the row; other receives the ship a ship row takes.
bool Fits(Accepts accepts, int32_t kind, void* argument, Ship*& other)
{
    // Each value of Accepts has its own case. A new value needs one too, or its rows fall through
    // to the final false and their words answer 0.
    switch (accepts) {
    case Accepts::kNothing:
    case Accepts::kOwnCheck:
        // other keeps the none that Order gave it.
        return true;
    case Accepts::kShip:
        // The kind is tested before the lookup, so a text passed with kind 6 is refused without a
        // walk through the ship list.
        other = kind == kOrderArgShip ? ListedShip(argument) : nullptr;
        return other != nullptr;
    case Accepts::kAnyKindShip:
        // CrashIntoShip, Crew and FlyToShipThenAIOff come this way: a listed ship is taken even
        // under kind 6, while a missing one still refuses the word.
        other = ListedShip(argument);
        return other != nullptr;
    case Accepts::kShipOrNone:
        other = ListedShip(argument);
        // Only the kind decides. Wait with kind 0 and a null argument still acts, with no ship;
        // Wait with kind 2 answers 0 even if the pointer is a listed ship.
        return kind == kOrderArgShip;
    case Accepts::kPoint:
        // Unlike a ship, a point cannot be looked up, so the kind is taken at its word: the caller
        // must really pass an RVector with kind 2. The same holds for the flag, the double and the
        // floats below.
        return kind == kOrderArgPoint && argument != nullptr;
    case Accepts::kFlag:
        return kind == kOrderArgFlag && argument != nullptr;
    case Accepts::kDouble:
        return kind == kOrderArgDouble && argument != nullptr;
    case Accepts::kFloats:
        return kind == kOrderArgFloats && argument != nullptr;
    }
    // Reached only by a value that has no case above; it refuses the word.
    return false;
}

}  // namespace

// Runs the matching action at once on this agent. Callers should not read 0 as failure in general,
// since words such as On, Off, enemy and the formation words answer 0 after acting.
int RShipAI::Order(const char* word, int32_t kind, void* argument)
{
    // strcasecmp needs a text, so a missing word is answered before the search.
    if (word == nullptr) {
        return 0;
    }
    for (const OrderWord& row : kOrderWords) {
        // Whole words are compared, so "fpt" passes over the "fptl" row that stands before it and
        // finds its own, and "ATTACK" finds "Attack".
        if (strcasecmp(row.word, word) != 0) {
            continue;
        }
        // Starts as none because only the ship rows of Fits set it.
        Ship* other = nullptr;
        if (!Fits(row.accepts, kind, argument, other)) {
            // The search ends here and does not go on to later rows: Attack with a point is
            // refused outright.
            return 0;
        }
        // Passes the table's spelling of the word and returns the action's answer unchanged.
        return row.action(*this, row.word, other, kind, argument);
    }
    return 0;
}
