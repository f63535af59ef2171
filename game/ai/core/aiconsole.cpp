// The console's ordered list of tests. A test has one of four forms: W sends its word to the
// subject's agent; S sends its word with a ship found on the line; F runs its action when the line
// reads completely by its format; Q runs its action when the first word is its key. Keys compare
// without regard to case; the literal words of formats compare exactly.
#include "game/ai/core/aiconsole.h"

#include <strings.h>

#include <cstring>

#include "game/ai/core/aiconsole_internal.h"
#include "game/ai/core/rcommands.h"
#include "game/ai/core/rorders_api.h"
#include "game/ai/core/rorders_camera.h"
#include "game/ai/core/rorders_combat.h"
#include "game/ai/core/rorders_formation.h"
#include "game/ai/core/rorders_move.h"
#include "game/ai/core/rorders_tractor.h"
#include "game/ai/core/rorders_warp.h"
#include "game/ai/plans/loiterplan.h"
#include "game/ai/plans/squadron.h"
#include "game/ai/statbat.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/tasks/planets.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/core/rshipai.h"
#include "game/ship/ship.h"
#include "game/space/galaxy.h"
#include "game/ship/team.h"
#include "zwk/debug.h"

namespace {

// The form decides which ConsoleTest fields RunTest reads: key and word for W and S, key and
// action for F and Q, and minimum for F alone. A new form needs its own case in RunTest's switch;
// without one its rows fall out of the switch and never take a line.
enum class Form : uint8_t { kW, kS, kF, kQ };

// One row of kTests. The rows fill the fields by position, so a field added or moved here shifts
// the meaning of each row in the table.
struct ConsoleTest {
    Form form;
    // W, S and Q keys are compared with the whole first word, so "a" does not catch "attack" and
    // short spellings need rows of their own. An F format carries its command word as literal text
    // in front of the conversions.
    const char* key;       // W, S, Q: the key; F: the format
    // May differ from the key: "abt" sends "AffectedByTractoring" and "tf1" sends "tractorfight1".
    // The agent gets this spelling whatever the user typed. It is null for F and Q, which do not
    // read it.
    const char* word;      // W, S: the word sent to the agent
    // Null for W and S. RunTest calls it without a check, so an F or Q row must supply one.
    ConsoleAction action;  // F, Q
    // Last and defaulted so that rows can leave it out. Only createsquadron sets it: with 2 of its
    // 5 numbers read, the line already counts as complete.
    int minimum = 0;       // F: the conversions that must read; 0 for all of them
};

// The subject's target when that target is a ship. targetShip is read only while targetKind is 1;
// with another kind the answer is null, and callers must expect that. The subject itself must not
// be null, which processAIConsoleCommand checks before a test runs.
Ship* SubjectTarget(const Ship* subject)
{
    return subject->targetKind == 1 ? subject->targetShip : nullptr;
}

// Decides whether an F test takes the line, and leaves the values read in c.scan for the action
// that RunTest calls next. Each F test scans into the same c.scan, so an action may use only the
// values its own format lists.
bool Reads(ConsoleLine& c, const ConsoleTest& test)
{
    const int read = ConsoleScanLine(c.text, test.key, c.scan);
    // "goto 1 2" reads 2 values where the format has 3 conversions, so it is not taken.
    // "createsquadron 4 9 11" reads 3 of 5, and passes because its minimum is 2.
    return test.minimum > 0 ? read >= test.minimum : read == ConsoleFormatConversions(test.key);
}

// The ship a form-S test works with: a number, "target"/"t", "self"/"s", a name, or with no second
// word the subject's target.
Ship* ShipArgument(ConsoleLine& c)
{
    // A scan of its own, so that looking for the ship leaves c.scan alone.
    ConsoleScan scan{};
    // The number is tried before the word because digits would also read as a word: "attack 12"
    // must find ship number 12, not a ship named "12".
    if (ConsoleScanLine(c.text, " %s %d ", scan) == 2) {
        return FindShipByNumber(scan.v[1].i);
    }
    if (ConsoleScanLine(c.text, " %s %s ", scan) == 2) {
        const char* word = scan.v[1].s;
        // These words compare exactly, unlike the command keys: "Target" is not the keyword and
        // goes on to the search by name.
        if (std::strcmp(word, "target") == 0 || std::strcmp(word, "t") == 0) {
            return SubjectTarget(c.subject);
        }
        if (std::strcmp(word, "self") == 0 || std::strcmp(word, "s") == 0) {
            return c.subject;
        }
        // A name that finds no ship gives null rather than falling back to the target, so a
        // mistyped name cannot send the order against whatever the subject is targeting.
        return ConsoleShipOf(scan.v[1]);
    }
    // Reached when the line has no second word: a bare "attack" works on the current target, and
    // gives null when that target is not a ship.
    return SubjectTarget(c.subject);
}

// Sends a word with an on or off flag. The argument travels as a tag and an untyped address, so
// kOrderArgFlag has to go with an int32_t. The address is that of the parameter and is valid only
// during the call. The order's own result is dropped; the line counts as taken.
int SendFlag(ConsoleLine& c, const char* word, int32_t flag)
{
    ShipAIOrder(c.subject, word, kOrderArgFlag, &flag);
    return 1;
}

// " learn %s " and " save %s ": on and off switch, any other word is taken and does nothing.
int SwitchWord(ConsoleLine& c, const char* word)
{
    // The one word the format read. It is compared without regard to case, so "ON" and "on" are
    // the same setting.
    const char* setting = c.scan.v[0].s;
    if (strcasecmp(setting, "on") == 0) {
        return SendFlag(c, word, 1);
    }
    if (strcasecmp(setting, "off") == 0) {
        return SendFlag(c, word, 0);
    }
    // The line has to be taken here even for an unknown word. The bare "learn" and "save" tests
    // come later and look only at the first word, so passing on "learn maybe" would let them send
    // the flag as 1.
    return 1;
}

// Sends a word with the three numbers as an RVector, which is what the kOrderArgPoint tag goes
// with. The vector lives on this stack frame and is gone once the order returns.
int SendPoint(ConsoleLine& c, const char* word)
{
    RVector point(c.scan.v[0].f, c.scan.v[1].f, c.scan.v[2].f);
    ShipAIOrder(c.subject, word, kOrderArgPoint, &point);
    return 1;
}

int AvoidShipDist(ConsoleLine& c)
{
    // The scan yields a float, but this order is sent under the double tag, so the value is
    // widened into a double first. Passing the float's address with that tag would make the reader
    // take eight bytes where four exist.
    double distance = c.scan.v[0].f;
    ShipAIOrder(c.subject, "avoidshipdist", kOrderArgDouble, &distance);
    return 1;
}

int BuzzAroundPoint(ConsoleLine& c)
{
    // This order goes out under the floats tag as a plain array of three, not as the RVector that
    // SendPoint uses. Tag and argument type must be changed together.
    float point[3] = {c.scan.v[0].f, c.scan.v[1].f, c.scan.v[2].f};
    ShipAIOrder(c.subject, "buzzaroundpoint", kOrderArgFloats, point);
    return 1;
}

// Calls the order function directly with the ship instead of sending a word. All four numbers are
// handed over in the order typed.
int FlyInDirection(ConsoleLine& c)
{
    const ConsoleValue* v = c.scan.v;
    OrderFlyWithVelocity(c.subject, v[0].f, v[1].f, v[2].f, v[3].f);
    return 1;
}

// Handles "tractor off". The S test for "tractor" runs first and tries the second word as a ship,
// so "tractor 12" ends there when ship 12 exists. "off" gets this far because it normally names no
// ship.
int TractorWord(ConsoleLine& c)
{
    if (strcasecmp(c.scan.v[0].s, "off") == 0) {
        // The setting is sent as typed, so "OFF" reaches the agent in capitals although the
        // comparison ignored case.
        ShipAIOrder(c.subject, "tractor", kOrderArgText, c.scan.v[0].s);
    }
    // A word other than "off" that found no ship in the S test is taken here without effect.
    return 1;
}

// Changes the ship itself rather than sending its agent an order, and hands the number on as
// typed.
int SetJamTeam(ConsoleLine& c)
{
    shipSetTeam(c.subject, c.scan.v[0].i);
    return 1;
}

// Serves both the number and the name formats, since ConsoleShipOf looks at the kind of the value
// read. The two remaining numbers are passed to the order unchanged.
int XFollowShip(ConsoleLine& c)
{
    Ship* other = ConsoleShipOf(c.scan.v[0]);
    if (other == nullptr) {
        // Leaves the line to the later xfollow tests. For "xfollow 99 5 3" with no ship 99, the
        // name format then looks for a ship called "99", and after it the S test tries the second
        // word once more.
        return kConsoleNotTaken;
    }
    OrderXFollow(c.agent, other, c.scan.v[1].f, c.scan.v[2].f);
    return 1;
}

// Here the order goes to the agent of the ship named "external camera", and the subject is the
// ship to be followed. The other camera actions give their order to the subject's own agent.
int CameraFollow2(ConsoleLine& c)
{
    Ship* camera = FindShipByName("external camera");
    if (camera == nullptr) {
        debug_print("Camera not found in MakeCameraFollow2!\n");
        // No later test has this command word, so without a camera ship the console ends up
        // answering 0.
        return kConsoleNotTaken;
    }
    OrderCameraFollow2(GetShipAI(camera), c.subject, ConsolePoint(c, 0));
    return 1;
}

// The ship handed to the order is the subject's current target, which is null when the target is
// not a ship. The three numbers follow a default-built vector that this command gives no way to
// set.
int CameraFlyBy(ConsoleLine& c)
{
    OrderCameraFlyBy(c.agent, SubjectTarget(c.subject), RVector(), c.scan.v[0].f, c.scan.v[1].f, c.scan.v[2].f);
    return 1;
}

// The ten numbers split as 3 + 3 + 3 + 1: values 0 to 2 are a point, 3 to 5 go over singly, 6 to 8
// are a second point and 9 is the last argument. A change to the format must move these indexes
// with it.
int CameraPanFrom(ConsoleLine& c)
{
    const ConsoleValue* v = c.scan.v;
    OrderCameraPan(c.agent, ConsolePoint(c, 0), v[3].f, v[4].f, v[5].f, ConsolePoint(c, 6), v[9].f);
    return 1;
}

// The seven-number form: a default-built vector stands in for the first point, so the other
// indexes are three lower than in CameraPanFrom. The ten-number tests stand earlier in the table
// because a line of ten numbers also begins with seven.
int CameraPanHere(ConsoleLine& c)
{
    const ConsoleValue* v = c.scan.v;
    OrderCameraPan(c.agent, RVector(), v[0].f, v[1].f, v[2].f, ConsolePoint(c, 3), v[6].f);
    return 1;
}

// Builds a squadron from two to five ship numbers. The test lets a line through with two numbers
// read, so the loop is bounded by the count read as well as by the array.
int CreateSquadronOfNumbers(ConsoleLine& c)
{
    // Numbers not given name no ship.
    Ship* ships[5] = {};
    for (int i = 0; i < c.scan.count && i < 5; ++i) {
        ships[i] = FindShipByNumber(c.scan.v[i].i);
    }
    // The first two ships must exist. The other three may be null and are passed on that way:
    // "createsquadron 4 9" gives ships 4 and 9 followed by three nulls.
    if (ships[0] == nullptr || ships[1] == nullptr) {
        return kConsoleNotTaken;
    }
    CreateSquadronOfFive(ships[0], ships[1], ships[2], ships[3], ships[4]);
    return 1;
}

// The body of the subject's system that a terrain command names ("_" read as blanks, and so the
// name handed on to the order); none when no body has the name.
QVBody* TerrainBody(ConsoleLine& c, char (&name)[kConsoleWordMax])
{
    // name is a reference to an array, so sizeof gives the full kConsoleWordMax and not the size
    // of a pointer. Working on a copy leaves the scanned word as it was typed.
    std::memcpy(name, c.scan.v[0].s, sizeof name);
    UnderscoresToSpaces(name);
    return FindSystemBodyByName(ShipStarSystem(c.subject), name);
}

// The planet that owns the body's terrain (a belt or an atmosphere layer) when it lies in the
// subject's star system; none for a body without terrain or whose terrain lies elsewhere.
Ship* TerrainOwnerHere(const ConsoleLine& c, const QVBody* body)
{
    // Only belts and layers are asked for their planet; the type check has to come before
    // TerrainPlanet.
    if (body->type != kQVBodyBelt && body->type != kQVBodyLayer) {
        return nullptr;
    }
    Ship* owner = TerrainPlanet(body);
    return IsSameLocation(owner, c.subject) != 0 ? owner : nullptr;
}

// A terrain command: a name that matches no body takes the line without effect; a body without
// terrain, or whose terrain lies in another system, leaves the line to the later tests.
int TerrainCommand(ConsoleLine& c, void (*act)(ConsoleLine& c, const char* name, QVBody* body, const Ship* owner))
{
    char name[kConsoleWordMax];
    QVBody* body = TerrainBody(c, name);
    if (body == nullptr) {
        // A wrong name answers 1, while terrain in the wrong place answers kConsoleNotTaken. No
        // later test shares the words dt, lt or liab, so in the second case the console's final
        // answer is 0.
        return 1;
    }
    const Ship* owner = TerrainOwnerHere(c, body);
    if (owner == nullptr) {
        return kConsoleNotTaken;
    }
    act(c, name, body, owner);
    return 1;
}

// Value 0 is the terrain's name, 1 and 2 are passed singly, and 3 to 5 form the point. The order
// gets the name with blanks in place of underscores, not the body that was found.
int DefendTerrain(ConsoleLine& c)
{
    return TerrainCommand(c, [](ConsoleLine& l, const char* name, QVBody*, const Ship*) {
        const ConsoleValue* v = l.scan.v;
        OrderDefendTerrain(l.agent, name, v[1].f, v[2].f, ConsolePoint(l, 3));
    });
}

int LeaveTerrain(ConsoleLine& c)
{
    return TerrainCommand(
        c, [](ConsoleLine& l, const char* name, QVBody*, const Ship*) { OrderLeaveTerrain(l.agent, name); });
}

// Unlike the other two terrain commands, this one uses the body and its owner itself and adds a
// plan to the agent directly instead of calling an order function.
int LoiterInBelt(ConsoleLine& c)
{
    return TerrainCommand(c, [](ConsoleLine& l, const char*, QVBody* body, const Ship* owner) {
        // A unit vector along the line between the subject and the planet that owns the terrain,
        // taken from their positions at the moment of the command.
        const RVector direction =
            RVector::Normalized(RVector::Difference(ShipPosition(l.subject), ShipPosition(owner)));
        l.agent->AddPlan(new LoiterInAsteroidBeltPlan(l.agent, body, direction));
        // No order function is involved here, so the command itself sets the flags that go with
        // the new plan.
        SetShipAIFlags(l.subject, kShipAIOn | kShipAIFlies);
    });
}

// The two formats differ only in the third value, a ship by number or by name. The one-number "lf"
// test comes later in the table: "lf 3" fails both of these for want of three values and retrieves
// a fighter instead.
int LaunchFighter(ConsoleLine& c)
{
    OrderLaunchFighter(c.agent, c.scan.v[0].i, c.scan.v[1].i, ConsoleShipOf(c.scan.v[2]));
    return 1;
}

// Value 0 names the other ship by number or by name, and values 1 to 3 are the point handed over
// with it.
int RemainInFormation(ConsoleLine& c)
{
    OrderRemainInFormation(c.agent, ConsoleShipOf(c.scan.v[0]), ConsolePoint(c, 1));
    return 1;
}

// Runs a battle function that takes just the battle's number. The function's result is dropped, so
// the console answers 1 whatever it returned.
int StatBattleCommand(ConsoleLine& c, int (*command)(int n))
{
    command(c.scan.v[0].i);
    return 1;
}

// The sides are put on teams 0 and 1 before run is called, so the battle starts with the teams
// already set. run is the only difference between the sbstartai and sbstartstat commands.
int StartStatBattle(ConsoleLine& c, int (*run)(int n))
{
    PutSidesOnOpposingEnemyJamTeams(c.scan.v[0].i, 0, 1);
    run(c.scan.v[0].i);
    return 1;
}

// The spin commands' short forms: a default spin rate (a quarter turn a second) and blow-up range.
constexpr float kDefaultSpinRate = 0.7853982f;
// Used when the line names only the ship; the long form must give both the rate and this distance.
constexpr float kDefaultBlowUpDistance = 1000.0f;

// Serves four formats: number or name, each with or without the two extra values. The long ones
// stand first in the table, so "sasabu 12 1.5 300" passes 1.5 and 300, while "sasabu 12" gets both
// defaults.
int SpinShootBlowUp(ConsoleLine& c)
{
    // With one value read there is nothing meaningful in values 1 and 2, so the count decides
    // whether they are looked at.
    const bool shortForm = c.scan.count == 1;
    OrderSpinAndShootAndBlowUp(c.agent, ConsoleShipOf(c.scan.v[0]), shortForm ? kDefaultSpinRate : c.scan.v[1].f,
                               shortForm ? kDefaultBlowUpDistance : c.scan.v[2].f);
    return 1;
}

// The same scheme as SpinShootBlowUp without the distance: "sas 12" uses the default rate and "sas
// 12 2" a rate of 2.
int SpinAndShoot(ConsoleLine& c)
{
    OrderSpinAndShoot(c.agent, ConsoleShipOf(c.scan.v[0]), c.scan.count == 1 ? kDefaultSpinRate : c.scan.v[1].f);
    return 1;
}

// Speaks to the squadron's own AI rather than to the subject's agent, so any member can be the
// subject of the command. A ship in no squadron leaves the line untaken, and as no later test has
// this key the console answers 0.
int StopSquadron(ConsoleLine& c)
{
    RSquadronAI* squadron = FindSquadronOfShip(c.subject);
    if (squadron == nullptr) {
        return kConsoleNotTaken;
    }
    squadron->HandleMessage("stopsquadron", 0, nullptr);
    return 1;
}

int WarpToLocationElsewhere(ConsoleLine& c)
{
    // The kind of the first value tells which format matched. In "wtlias 12 Vega 1 2 3" the number
    // picks the ship to send, the name is value 1 and the point starts at 2. In "wtlias Vega 1 2
    // 3" the subject goes, and each index is one lower.
    if (c.scan.v[0].kind == 'd') {
        Ship* ship = FindShipByNumber(c.scan.v[0].i);
        if (ship != nullptr) {
            OrderWarpToLocationInAnotherSystem(GetShipAI(ship), c.scan.v[1].s, ConsolePoint(c, 2));
        }
        // A number that matches no ship still takes the line. Passing it on would let the shorter
        // format try to read the number as the name of a place.
        return 1;
    }
    OrderWarpToLocationInAnotherSystem(c.agent, c.scan.v[0].s, ConsolePoint(c, 1));
    return 1;
}

// Runs one of the dump functions on the target instead of the subject. Without a target ship
// nothing is printed, yet the line still counts as taken.
int DumpOfTarget(ConsoleLine& c, void (*dump)(Ship* ship))
{
    if (Ship* target = SubjectTarget(c.subject); target != nullptr) {
        dump(target);
    }
    return 1;
}

// Wraps an expression as a table action. The lambda captures nothing, so it converts to a function
// pointer and can stand in a constexpr table. Rows written as (call, 1) run the call, drop its
// result and answer 1; rows without the 1 return the callee's own number. The variadic form lets
// commas through, and the cast to void silences a warning when the expression does not use c.
#define ACT(...)                                                                                                       \
    [](ConsoleLine& c) -> int {                                                                                        \
        static_cast<void>(c);                                                                                          \
        return __VA_ARGS__;                                                                                            \
    }

// In the order the tests run; a key of two spellings is two adjacent tests.
constexpr ConsoleTest kTests[] = {
    {Form::kW, "+", "+", nullptr},
    {Form::kW, "-", "-", nullptr},
    {Form::kW, "AffectedByGravity", "AffectedByGravity", nullptr},
    {Form::kW, "abg", "AffectedByGravity", nullptr},
    {Form::kW, "AffectedByTractoring", "AffectedByTractoring", nullptr},
    {Form::kW, "abt", "AffectedByTractoring", nullptr},
    {Form::kS, "attack", "attack", nullptr},
    {Form::kS, "attackeng", "attackeng", nullptr},
    {Form::kS, "attackimpulse", "attackimpulse", nullptr},
    {Form::kS, "attackwarp", "attackwarp", nullptr},
    {Form::kS, "AttackMyTarget", "AttackMyTarget", nullptr},
    {Form::kS, "amt", "AttackMyTarget", nullptr},
    {Form::kF, " avoidshipdist %f ", nullptr, AvoidShipDist},
    {Form::kF, " asd %f ", nullptr, AvoidShipDist},
    {Form::kS, "avoidship", "avoidship", nullptr},
    {Form::kS, "as", "avoidship", nullptr},
    {Form::kW, "AllButAftGunner", "AllButAftGunner", nullptr},
    {Form::kW, "abag", "AllButAftGunner", nullptr},
    {Form::kS, "a", "attack", nullptr},
    {Form::kW, "blindlyshoot", "blindlyshoot", nullptr},
    {Form::kS, "BlowUpNearEnemy", "BlowUpNearEnemy", nullptr},
    {Form::kS, "bune", "BlowUpNearEnemy", nullptr},
    {Form::kS, "board", "board", nullptr},
    {Form::kW, "breakdown", "breakdown", nullptr},
    {Form::kW, "bd", "breakdown", nullptr},
    {Form::kF, " buzzaroundpoint %f %f %f ", nullptr, BuzzAroundPoint},
    {Form::kF, " bap %f %f %f ", nullptr, BuzzAroundPoint},
    {Form::kS, "buzzaroundship", "buzzaroundship", nullptr},
    {Form::kS, "bas", "buzzaroundship", nullptr},
    {Form::kS, "caofffor", "caOffFor", nullptr},
    {Form::kF, " camerafollow2 %f %f %f ", nullptr, CameraFollow2},
    {Form::kF, " cf2 %f %f %f ", nullptr, CameraFollow2},
    {Form::kS, "CaptureMyTarget", "CaptureMyTarget", nullptr},
    {Form::kS, "CMT", "CaptureMyTarget", nullptr},
    {Form::kF, " cameraflyby %f %f %f ", nullptr, CameraFlyBy},
    {Form::kF, " cfb %f %f %f ", nullptr, CameraFlyBy},
    {Form::kF, " camerapan %f %f %f %f %f %f %f %f %f %f", nullptr, CameraPanFrom},
    {Form::kF, " cpan %f %f %f %f %f %f %f %f %f %f", nullptr, CameraPanFrom},
    {Form::kF, " camerapan %f %f %f %f %f %f %f", nullptr, CameraPanHere},
    {Form::kF, " cpan %f %f %f %f %f %f %f", nullptr, CameraPanHere},
    {Form::kS, "camerafollow", "camerafollow", nullptr},
    {Form::kS, "cf", "camerafollow", nullptr},
    {Form::kW, "clearavoidship", "clearavoidship", nullptr},
    {Form::kW, "clearcaOffFor", "clearCAOffFor", nullptr},
    {Form::kW, "caoff", "caoff", nullptr},
    {Form::kW, "caon", "caon", nullptr},
    {Form::kW, "cloak", "cloak", nullptr},
    {Form::kW, "cloakatwill", "cloakatwill", nullptr},
    {Form::kF, " createsquadron %d %d %d %d %d ", nullptr, CreateSquadronOfNumbers, 2},
    {Form::kW, "coastthenstop", "coastthenstop", nullptr},
    {Form::kW, "cts", "coastthenstop", nullptr},
    {Form::kW, "CurrentPlanMyTarget", "CurrentPlanMyTarget", nullptr},
    {Form::kW, "cpmt", "CurrentPlanMyTarget", nullptr},
    {Form::kW, "CurrentPlan", "CurrentPlan", nullptr},
    {Form::kW, "cp", "CurrentPlan", nullptr},
    {Form::kS, "CrashIntoShip", "CrashIntoShip", nullptr},
    {Form::kS, "cis", "CrashIntoShip", nullptr},
    {Form::kS, "crew", "crew", nullptr},
    {Form::kS, "DefendMyTarget", "DefendMyTarget", nullptr},
    {Form::kS, "DMT", "DefendMyTarget", nullptr},
    {Form::kS, "DefendShip", "DefendShip", nullptr},
    {Form::kS, "DS", "DefendShip", nullptr},
    {Form::kF, " dt %s %f %f %f %f %f", nullptr, DefendTerrain},
    {Form::kW, "DeleteWingman", "DeleteWingman", nullptr},
    {Form::kW, "dw", "DeleteWingman", nullptr},
    {Form::kQ, "Direction", nullptr, ConsoleDirection},
    {Form::kQ, "dir", nullptr, ConsoleDirection},
    {Form::kS, "disable", "disable", nullptr},
    {Form::kS, "dumbattack", "dumbattack", nullptr},
    {Form::kS, "da", "dumbattack", nullptr},
    {Form::kQ, "DumpResourceTreeCharge", nullptr, ACT((DumpResourceTreeCharge(c.subject), 1))},
    {Form::kQ, "dc", nullptr, ACT((DumpResourceTreeCharge(c.subject), 1))},
    {Form::kQ, "DumpResourceTreePowerUsage", nullptr, ACT((DumpResourceTreePowerUsage(c.subject), 1))},
    {Form::kQ, "drtpu", nullptr, ACT((DumpResourceTreePowerUsage(c.subject), 1))},
    {Form::kQ, "dp", nullptr, ACT((DumpResourceTreePowerUsage(c.subject), 1))},
    {Form::kQ, "DumpResourceTreePowerUsageMyTarget", nullptr, ACT(DumpOfTarget(c, DumpResourceTreePowerUsage))},
    {Form::kQ, "drtpumt", nullptr, ACT(DumpOfTarget(c, DumpResourceTreePowerUsage))},
    {Form::kQ, "dpmt", nullptr, ACT(DumpOfTarget(c, DumpResourceTreePowerUsage))},
    {Form::kQ, "DumpResourceTreeDamageInfo", nullptr, ACT((DumpResourceTreeDamageInfo(c.subject), 1))},
    {Form::kQ, "drtdi", nullptr, ACT((DumpResourceTreeDamageInfo(c.subject), 1))},
    {Form::kQ, "dd", nullptr, ACT((DumpResourceTreeDamageInfo(c.subject), 1))},
    {Form::kQ, "DumpResourceTreeDamageInfoMyTarget", nullptr, ACT(DumpOfTarget(c, DumpResourceTreeDamageInfo))},
    {Form::kQ, "drtdimt", nullptr, ACT(DumpOfTarget(c, DumpResourceTreeDamageInfo))},
    {Form::kQ, "ddmt", nullptr, ACT(DumpOfTarget(c, DumpResourceTreeDamageInfo))},
    {Form::kQ, "DumpResourceTreeResourceParams", nullptr, ACT((DumpResourceTreeResourceParams(c.subject), 1))},
    {Form::kQ, "drtrp", nullptr, ACT((DumpResourceTreeResourceParams(c.subject), 1))},
    {Form::kQ, "drp", nullptr, ACT((DumpResourceTreeResourceParams(c.subject), 1))},
    {Form::kW, "ereverse", "ereverse", nullptr},
    {Form::kW, "estop", "estop", nullptr},
    {Form::kS, "enemy", "enemy", nullptr},
    {Form::kS, "e", "enemy", nullptr},
    {Form::kS, "faceandshoot", "faceandshoot", nullptr},
    {Form::kS, "fas", "faceandshoot", nullptr},
    {Form::kS, "fleeShip", "fleeShip", nullptr},
    {Form::kS, "FlyToShipThenAIOff", "FlyToShipThenAIOff", nullptr},
    {Form::kS, "FTSTAIO", "FlyToShipThenAIOff", nullptr},
    {Form::kW, "flee", "flee", nullptr},
    {Form::kF, " flyindirection %f %f %f %f ", nullptr, FlyInDirection},
    {Form::kF, " fid %f %f %f %f ", nullptr, FlyInDirection},
    {Form::kS, "followandshoot", "followandshoot", nullptr},
    {Form::kS, "follow", "follow", nullptr},
    {Form::kS, "f", "follow", nullptr},
    {Form::kS, "fptlf", "fptlf", nullptr},
    {Form::kS, "fptf", "fptf", nullptr},
    {Form::kS, "fptrf", "fptrf", nullptr},
    {Form::kS, "fplf", "fplf", nullptr},
    {Form::kS, "fprf", "fprf", nullptr},
    {Form::kS, "fpblf", "fpblf", nullptr},
    {Form::kS, "fpbf", "fpbf", nullptr},
    {Form::kS, "fpbrf", "fpbrf", nullptr},
    {Form::kS, "fptla", "fptla", nullptr},
    {Form::kS, "fpta", "fpta", nullptr},
    {Form::kS, "fptra", "fptra", nullptr},
    {Form::kS, "fpla", "fpla", nullptr},
    {Form::kS, "fpra", "fpra", nullptr},
    {Form::kS, "fpbla", "fpbla", nullptr},
    {Form::kS, "fpba", "fpba", nullptr},
    {Form::kS, "fpbra", "fpbra", nullptr},
    {Form::kS, "fptl", "fptl", nullptr},
    {Form::kS, "fpt", "fpt", nullptr},
    {Form::kS, "fptr", "fptr", nullptr},
    {Form::kS, "fpl", "fpl", nullptr},
    {Form::kS, "fpr", "fpr", nullptr},
    {Form::kS, "fpbl", "fpbl", nullptr},
    {Form::kS, "fpb", "fpb", nullptr},
    {Form::kS, "fpbr", "fpbr", nullptr},
    {Form::kW, "AllButForeGunner", "AllButForeGunner", nullptr},
    {Form::kW, "abfg", "AllButForeGunner", nullptr},
    {Form::kS, "GDDSRamAttack", "GDDSRamAttack", nullptr},
    {Form::kS, "GRA", "GDDSRamAttack", nullptr},
    {Form::kS, "GetBoardingParty", "GetBoardingParty", nullptr},
    {Form::kS, "GBP", "GetBoardingParty", nullptr},
    {Form::kQ, "GetVel", nullptr, ConsoleGetVel},
    {Form::kQ, "gv", nullptr, ConsoleGetVel},
    {Form::kF, " goto %f %f %f ", nullptr, ACT(SendPoint(c, "goto"))},
    {Form::kF, " goaroundenemiesto %f %f %f ", nullptr, ACT(SendPoint(c, "goaroundenemiesto"))},
    {Form::kF, " gaeto %f %f %f ", nullptr, ACT(SendPoint(c, "goaroundenemiesto"))},
    {Form::kW, "GunnerFireAtMyTargetOnly", "GunnerFireAtMyTargetOnly", nullptr},
    {Form::kW, "GFAMTO", "GunnerFireAtMyTargetOnly", nullptr},
    {Form::kW, "GunnerFireAtAnyEnemy", "GunnerFireAtAnyEnemy", nullptr},
    {Form::kW, "GFAAE", "GunnerFireAtAnyEnemy", nullptr},
    {Form::kW, "GunnerCeaseFire", "GunnerCeaseFire", nullptr},
    {Form::kW, "GCF", "GunnerCeaseFire", nullptr},
    {Form::kW, "GunnerWithoutHelmsman", "GunnerWithoutHelmsman", nullptr},
    {Form::kW, "GWOH", "GunnerWithoutHelmsman", nullptr},
    {Form::kS, "hidebehindplanet", "hidebehindplanet", nullptr},
    {Form::kS, "hbp", "hidebehindplanet", nullptr},
    {Form::kW, "HelmsmanEvasiveManeuvers", "HelmsmanEvasiveManeuvers", nullptr},
    {Form::kW, "hem", "HelmsmanEvasiveManeuvers", nullptr},
    {Form::kW, "HelmsmanFollowTarget", "HelmsmanFollowTarget", nullptr},
    {Form::kW, "hft", "HelmsmanFollowTarget", nullptr},
    {Form::kW, "HelmsmanMaintainCourse", "HelmsmanMaintainCourse", nullptr},
    {Form::kW, "hmc", "HelmsmanMaintainCourse", nullptr},
    {Form::kW, "immovable", "immovable", nullptr},
    {Form::kW, "JamTeam", "JamTeam", nullptr},
    {Form::kW, "jt", "JamTeam", nullptr},
    {Form::kW, "JamTeamMyTarget", "JamTeamMyTarget", nullptr},
    {Form::kW, "jtmt", "JamTeamMyTarget", nullptr},
    {Form::kQ, "JumpToSubTarget", nullptr, ConsoleJumpToSubTarget},
    {Form::kQ, "jtst", nullptr, ConsoleJumpToSubTarget},
    {Form::kF, " learn %s ", nullptr, ACT(SwitchWord(c, "learn"))},
    {Form::kQ, "learn", nullptr, ACT(SendFlag(c, "learn", 1))},
    {Form::kQ, "l", nullptr, ACT(SendFlag(c, "learn", 1))},
    {Form::kF, " lf %d %d %d ", nullptr, LaunchFighter},
    {Form::kF, " lf %d %d %s ", nullptr, LaunchFighter},
    {Form::kF, " lt %s ", nullptr, LeaveTerrain},
    {Form::kQ, "GetLoc", nullptr, ConsoleGetLoc},
    {Form::kQ, "loc", nullptr, ConsoleGetLoc},
    {Form::kF, " liab %s ", nullptr, LoiterInBelt},
    {Form::kS, "MakeWingmanOfMine", "MakeWingmanOfMine", nullptr},
    {Form::kS, "mwom", "MakeWingmanOfMine", nullptr},
    {Form::kF, " MoveShipToUnoccupiedSpaceNear %f %f %f ", nullptr, ConsoleMoveToFreeSpace},
    {Form::kF, " mstusn %f %f %f ", nullptr, ConsoleMoveToFreeSpace},
    {Form::kW, "movable", "movable", nullptr},
    {Form::kF, " nodeusage %s ", nullptr, ConsoleNodeUsage},
    {Form::kW, "off", "off", nullptr},
    {Form::kW, "on", "on", nullptr},
    {Form::kS, "orbitship", "orbitship", nullptr},
    {Form::kW, "phonyphysics", "phonyphysics", nullptr},
    {Form::kW, "pp", "phonyphysics", nullptr},
    {Form::kW, "AllButPortGunner", "AllButPortGunner", nullptr},
    {Form::kW, "abpg", "AllButPortGunner", nullptr},
    {Form::kF, " ps %f %f %f ", nullptr, ACT(ConsolePlace(c, ConsolePlacement::kEulerAngles))},
    {Form::kQ, "radius", nullptr, ConsoleRadius},
    {Form::kQ, "rad", nullptr, ConsoleRadius},
    {Form::kQ, "ShipNumber", nullptr, ConsoleShipNumber},
    {Form::kQ, "#", nullptr, ConsoleShipNumber},
    {Form::kS, "ramattack", "ramattack", nullptr},
    {Form::kS, "ra", "ramattack", nullptr},
    {Form::kW, "realphysics", "realphysics", nullptr},
    {Form::kW, "rp", "realphysics", nullptr},
    {Form::kF, " lf %d ", nullptr, ACT((OrderRetrieveFighter(c.agent, c.scan.v[0].i), 1))},
    {Form::kF, " rif %d %f %f %f ", nullptr, RemainInFormation},
    {Form::kF, " rif %s %f %f %f ", nullptr, RemainInFormation},
    {Form::kF, " save %s ", nullptr, ACT(SwitchWord(c, "save"))},
    {Form::kQ, "save", nullptr, ACT(SendFlag(c, "save", 1))},
    {Form::kF, " sbnew %d ", nullptr,
     ACT((debug_print("New statistical battle %d to be created\n", c.scan.v[0].i), StatBattleCommand(c, StatBat)))},
    {Form::kF, " sbsidea %d ", nullptr, ACT((StatBatAddToSideA(c.scan.v[0].i, c.subject), 1))},
    {Form::kF, " sbsideb %d ", nullptr, ACT((StatBatAddToSideB(c.scan.v[0].i, c.subject), 1))},
    {Form::kF, " sbstartai %d ", nullptr, ACT(StartStatBattle(c, StatBatRunViaAI))},
    {Form::kF, " sbstartstat %d ", nullptr, ACT(StartStatBattle(c, StatBatRunStatistically))},
    {Form::kF, " sbtd %d %f ", nullptr, ACT((StatBatSetTimeDilation(c.scan.v[0].i, c.scan.v[1].f), 1))},
    {Form::kF, " SetJamTeam %d ", nullptr, SetJamTeam},
    {Form::kF, " j %d ", nullptr, SetJamTeam},
    {Form::kQ, "SaveOrientation", nullptr, ConsoleSaveOrientation},
    {Form::kQ, "so", nullptr, ConsoleSaveOrientation},
    {Form::kS, "SearchForCloakedShip", "SearchForCloakedShip", nullptr},
    {Form::kS, "SFCS", "SearchForCloakedShip", nullptr},
    {Form::kW, "ShieldsDownWhileWaiting", "ShieldsDownWhileWaiting", nullptr},
    {Form::kW, "SDWW", "ShieldsDownWhileWaiting", nullptr},
    {Form::kW, "ShieldsNOTDownWhileWaiting", "ShieldsNOTDownWhileWaiting", nullptr},
    {Form::kW, "SNDWW", "ShieldsNOTDownWhileWaiting", nullptr},
    {Form::kS, "ShipOrbitShip", "ShipOrbitShip", nullptr},
    {Form::kW, "ShipOrbitAndFaceShip", "ShipOrbitAndFaceShip", nullptr},
    {Form::kW, "SOAFS", "ShipOrbitAndFaceShip", nullptr},
    {Form::kS, "shootat", "shootat", nullptr},
    {Form::kS, "shootphaser1xat", "shootphaser1xat", nullptr},
    {Form::kS, "shootphoton1xat", "shootphoton1xat", nullptr},
    {Form::kW, "shotcaoff", "shotCAOff", nullptr},
    {Form::kW, "shotcaon", "shotCAOn", nullptr},
    {Form::kF, " sasabu %d %f %f ", nullptr, SpinShootBlowUp},
    {Form::kF, " sasabu %s %f %f ", nullptr, SpinShootBlowUp},
    {Form::kF, " sasabu %d ", nullptr, SpinShootBlowUp},
    {Form::kF, " sasabu %s ", nullptr, SpinShootBlowUp},
    {Form::kF, " sas %d %f ", nullptr, SpinAndShoot},
    {Form::kF, " sas %s %f ", nullptr, SpinAndShoot},
    {Form::kF, " sas %d ", nullptr, SpinAndShoot},
    {Form::kF, " sas %s ", nullptr, SpinAndShoot},
    {Form::kF, " sipas %f ", nullptr, ACT((OrderSpinInPlaceAndShoot(c.agent, c.scan.v[0].f), 1))},
    {Form::kF, " sm %d", nullptr, ConsoleStatusMessage},
    {Form::kF, " StatusMessage %d", nullptr, ConsoleStatusMessage},
    {Form::kW, "staycloaked", "staycloaked", nullptr},
    {Form::kW, "stayuncloaked", "stayuncloaked", nullptr},
    {Form::kS, "stickto", "stickto", nullptr},
    {Form::kS, "stopandface", "stopandface", nullptr},
    {Form::kS, "saf", "stopandface", nullptr},
    {Form::kW, "AllButStarboardGunner", "AllButStarboardGunner", nullptr},
    {Form::kW, "absg", "AllButStarboardGunner", nullptr},
    {Form::kW, "stopthenoff", "stopthenoff", nullptr},
    {Form::kW, "sto", "stopthenoff", nullptr},
    {Form::kW, "stop", "stop", nullptr},
    {Form::kQ, "stopsquadron", nullptr, StopSquadron},
    {Form::kW, "tailgunner", "tailgunner", nullptr},
    {Form::kS, "tf1", "tractorfight1", nullptr},
    {Form::kS, "TractorAndPummel", "TractorAndPummel", nullptr},
    {Form::kS, "TAP", "TractorAndPummel", nullptr},
    {Form::kF, " tagtp %d %f %f %f ", nullptr,
     ACT((OrderTractorAndGoToPoint(c.agent, ConsoleShipOf(c.scan.v[0]), ConsolePoint(c, 1)), 1))},
    {Form::kF, " tagtp %s %f %f %f ", nullptr,
     ACT((OrderTractorAndGoToPoint(c.agent, ConsoleShipOf(c.scan.v[0]), ConsolePoint(c, 1)), 1))},
    {Form::kS, "tractor", "tractor", nullptr},
    {Form::kF, " tractor %s ", nullptr, TractorWord},
    {Form::kS, "transport", "transport", nullptr},
    {Form::kW, "UnaffectedByGravity", "UnaffectedByGravity", nullptr},
    {Form::kW, "ubg", "UnaffectedByGravity", nullptr},
    {Form::kW, "UnaffectedByTractoring", "UnaffectedByTractoring", nullptr},
    {Form::kW, "ubt", "UnaffectedByTractoring", nullptr},
    {Form::kW, "uncloak", "uncloak", nullptr},
    {Form::kS, "waitinorbit", "waitinorbit", nullptr},
    {Form::kS, "waitafar", "waitafar", nullptr},
    {Form::kW, "waitafar", "waitafar", nullptr},
    {Form::kS, "wait", "wait", nullptr},
    {Form::kW, "wait", "wait", nullptr},
    {Form::kF, " vel %f %f %f ", nullptr, ACT(ConsolePlace(c, ConsolePlacement::kVelocity))},
    {Form::kF, " wtpias %s %d ", nullptr,
     ACT((OrderWarpToPlanetInOtherSystemByName(c.agent, c.scan.v[0].s, c.scan.v[1].i), 1))},
    {Form::kF, " wtpiss %d ", nullptr, ACT((WarpShipToPlanetInSameSystem(c.subject, c.scan.v[0].i), 1))},
    {Form::kF, " wtlias %d %s %f %f %f ", nullptr, WarpToLocationElsewhere},
    {Form::kF, " wtlias %s %f %f %f ", nullptr, WarpToLocationElsewhere},
    {Form::kF, " wtliss %f %f %f ", nullptr, ACT((OrderWarpToLocationInSameSystem(c.agent, ConsolePoint(c, 0)), 1))},
    {Form::kF, " wts %d ", nullptr, ACT((OrderWarpToShip(c.subject, ConsoleShipOf(c.scan.v[0])), 1))},
    {Form::kF, " wts %s ", nullptr, ACT((OrderWarpToShip(c.subject, ConsoleShipOf(c.scan.v[0])), 1))},
    {Form::kQ, "wttiss", nullptr, ACT(OrderWarpToTargetInSameSystem(c.subject))},
    {Form::kQ, "WarpToTargetInSameSystem", nullptr, ACT(OrderWarpToTargetInSameSystem(c.subject))},
    {Form::kW, "warp", "warp", nullptr},
    {Form::kS, "web", "web", nullptr},
    {Form::kF, " xfollow %d %f %f ", nullptr, XFollowShip},
    {Form::kF, " xfollow %s %f %f ", nullptr, XFollowShip},
    {Form::kF, " xf %d %f %f ", nullptr, XFollowShip},
    {Form::kF, " xf %s %f %f ", nullptr, XFollowShip},
    {Form::kS, "xfollow", "xfollow", nullptr},
    {Form::kS, "xf", "xfollow", nullptr},
    {Form::kS, "xsameplace", "xsameplace", nullptr},
    {Form::kS, "xsp", "xsameplace", nullptr},
    {Form::kF, " xgoto %f %f %f ", nullptr, ACT(ConsolePlace(c, ConsolePlacement::kTeleport))},
    {Form::kF, " xg %f %f %f ", nullptr, ACT(ConsolePlace(c, ConsolePlacement::kTeleport))},
    {Form::kF, " xrgoto %f %f %f ", nullptr, ConsoleXRGoto},
    {Form::kF, " xrg %f %f %f ", nullptr, ConsoleXRGoto},
    {Form::kF, " xpoint %f %f %f ", nullptr, ACT(ConsolePlace(c, ConsolePlacement::kAxisX))},
    {Form::kF, " xp %f %f %f ", nullptr, ACT(ConsolePlace(c, ConsolePlacement::kAxisX))},
    {Form::kF, " ypoint %f %f %f ", nullptr, ACT(ConsolePlace(c, ConsolePlacement::kAxisY))},
    {Form::kF, " yp %f %f %f ", nullptr, ACT(ConsolePlace(c, ConsolePlacement::kAxisY))},
    {Form::kF, " zpoint %f %f %f ", nullptr, ACT(ConsolePlace(c, ConsolePlacement::kAxisZ))},
    {Form::kF, " zp %f %f %f ", nullptr, ACT(ConsolePlace(c, ConsolePlacement::kAxisZ))},
    {Form::kF, " zp %s ", nullptr, ConsoleZPointAtShip},
    {Form::kW, "xstop", "xstop", nullptr},
    {Form::kW, "xtargetoff", "xtargetoff", nullptr},
    {Form::kW, "xtargeton", "xtargeton", nullptr},
};

#undef ACT

// The test's answer, or kConsoleNotTaken when it does not take the line.
int RunTest(const ConsoleTest& test, ConsoleLine& c)
{
    // A result other than kConsoleNotTaken ends the search, so the cases return that value only
    // when the line should go on to later tests.
    switch (test.form) {
    case Form::kW:
        if (strcasecmp(c.first, test.key) != 0) {
            return kConsoleNotTaken;
        }
        // The order is tagged as a ship argument with a null ship. Its result becomes the
        // console's answer, whereas the S form below answers 1 whatever the agent does.
        return ShipAIOrder(c.subject, test.word, kOrderArgShip, nullptr);
    case Form::kS: {
        if (strcasecmp(c.first, test.key) != 0) {
            return kConsoleNotTaken;
        }
        Ship* other = ShipArgument(c);
        if (other == nullptr) {
            // Some words rely on this: "wait" and "waitafar" have an S test followed directly by a
            // W test. With a ship found the S test sends it; a bare "wait" without a target ship
            // passes on, and the W test sends the word alone.
            return kConsoleNotTaken;
        }
        c.agent->HandleMessage(test.word, kOrderArgShip, other);
        return 1;
    }
    case Form::kF:
        // The scan inside Reads must succeed before the action runs, because the action takes its
        // values from c.scan without checking them again.
        if (!Reads(c, test)) {
            return kConsoleNotTaken;
        }
        return test.action(c);
    case Form::kQ:
        if (strcasecmp(c.first, test.key) != 0) {
            return kConsoleNotTaken;
        }
        // A Q test does no scan of its own, so its action cannot rely on c.scan and has to read
        // anything it needs from c.text.
        return test.action(c);
    }
    // All four cases return, so only a form without a case gets here.
    return kConsoleNotTaken;
}

}  // namespace

// Turns a scanned value into a ship: kind 'd' is a ship number, anything else is taken as a name.
// This is why one action can serve both the %d and the %s row of a command. "target" and "self"
// have no special meaning here; only ShipArgument knows them.
Ship* ConsoleShipOf(const ConsoleValue& value)
{
    if (value.kind == 'd') {
        return FindShipByNumber(value.i);
    }
    char name[kConsoleWordMax];
    std::memcpy(name, value.s, sizeof name);
    // The last byte is forced to zero so that the copy ends inside the buffer even when the word
    // fills it.
    name[kConsoleWordMax - 1] = '\0';
    // A scanned word cannot contain blanks, so names of several words are typed with underscores:
    // "red_one" is looked up as "red one".
    UnderscoresToSpaces(name);
    return FindShipByName(name);
}

// Runs a line with the player's ship as the subject. It answers 0 when there is no player ship; a
// null line is caught by the function it calls.
int aiConsoleCommandForPlayer(const char* line)
{
    Ship* player = shipGetPlayer();
    if (player == nullptr) {
        return 0;
    }
    return processAIConsoleCommand(player, line);
}

// Builds the ConsoleLine that all tests share, then offers it to each row of kTests in turn until
// one takes it. The answer is that row's result, or 0 when the input is null or no row takes the
// line.
int processAIConsoleCommand(Ship* subject, const char* line)
{
    // Lines come from the dialog (at most its length) but also from tools and tests: a longer line
    // is cut so that no word read from it can outgrow the buffers.
    if (subject == nullptr || line == nullptr) {
        return 0;
    }
    // Zeroed at the start, so the first word is an empty string if none can be read. No key in the
    // table is empty, so a blank line matches no W, S or Q test.
    ConsoleLine c{};
    char text[kAIConsoleLineMax + 1];
    std::strncpy(text, line, kAIConsoleLineMax);
    // strncpy writes no terminator when the line has kAIConsoleLineMax characters or more; the
    // extra byte in the buffer is there for this one.
    text[kAIConsoleLineMax] = '\0';
    c.subject = subject;
    c.agent = GetShipAI(subject);
    // Points into the local buffer, so the ConsoleLine must not be kept beyond this call.
    c.text = text;
    // The first word is read into a separate scan and copied to c.first, because the F tests
    // overwrite c.scan as they go while the other forms still need the word.
    ConsoleScan first{};
    if (ConsoleScanLine(text, " %s ", first) == 1) {
        std::memcpy(c.first, first.v[0].s, sizeof c.first);
    }
    // The first test to take the line wins, so the table's order is part of the behaviour. "learn
    // off" must meet the format " learn %s " before the bare key "learn", and number formats stand
    // before name formats because digits also read as a word.
    for (const ConsoleTest& test : kTests) {
        const int result = RunTest(test, c);
        if (result != kConsoleNotTaken) {
            return result;
        }
    }
    return 0;
}
