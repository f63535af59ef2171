// The scripts' ship and object functions, run from assembled programs over demo ships.
#include "engine/math.h"
#include "game/ship/resource.h"
#include "game/space/warp.h"
#include "ship_script_fixture.h"

#include <cmath>
#include <cstring>

using namespace script_test;

namespace {

// Drives the scripts' ship and object functions the way a script does: each test pushes arguments,
// calls functions by name and checks the value left on the stack, the ship or object itself, or
// the text of the run error. Handles link the steps: ship() and object() make a thing in C++,
// lit() turns its handle into an int literal for the program, and at() leads back to the ship.
// Both runs() and failure() load a fresh program into last_, so top() speaks for the latest run,
// while ships and objects persist from one run to the next within a test.
class ShipFunctionsTest : public ShipScriptTest {};

// Walks one ship and one world object through load, rename, lookup and deletion, then goes through
// the refusals. Handles found in the first half are reused in the second, so the order of the
// steps matters.
TEST_F(ShipFunctionsTest, LoadingFindingAndNaming)
{
    ASSERT_TRUE(runs(" push \"TVS Vanguard\"\n loadship"));
    // The handle is copied out at once, because the next runs() replaces last_ and with it the
    // stack that top() reads.
    const uint32_t h = top().bits;
    ASSERT_NE(at(h), nullptr);
    EXPECT_EQ(top().tag, kTagInt);
    EXPECT_TRUE(runs(" push " + lit(h) + "\n push \"Lookout\"\n shipname\n push \"LOOKOUT\"\n findobj"));
    EXPECT_EQ(top().bits, h) << "found without regard to case";
    EXPECT_STREQ(at(h)->name, "Lookout");
    ASSERT_TRUE(runs(" push \"Nav Beacon\"\n loadobject"));
    const uint32_t o = top().bits;
    // The two top bits of a handle tell its kind: 01 marks a world object, as here, while 11 marks
    // a ship.
    EXPECT_EQ(o & 0xC0000000u, 0x40000000u);
    EXPECT_TRUE(runs(" push " + lit(o) + "\n objectGetName"));
    // A string on the stack is only a tag and bits, so its text has to be looked up through the
    // program that pushed it.
    EXPECT_STREQ(interpretGetString(last_, top().tag, top().bits), "Nav Beacon");
    EXPECT_TRUE(runs(" push " + lit(h) + "\n objectGetName"));
    EXPECT_EQ(top().tag, kTagInt) << "a ship is no object: int 0";
    EXPECT_EQ(top().bits, 0u);

    EXPECT_EQ(failure(" push \"No Such Ship\"\n loadship"), "Couldn't load ship No Such Ship");
    // The number in the text is the tag of the refused argument in decimal: 49153 is 0xC001, the
    // int tag.
    EXPECT_EQ(failure(" push 4\n loadship"), "Invalid type given to loadship 49153");
    EXPECT_EQ(failure(" push \"Nowhere\"\n loadobject"), "Couldn't load object Nowhere");
    EXPECT_EQ(failure(" push 12\n push \"x\"\n shipname"), "Error setting name on ship");
    // The first deleteobject succeeds and the second fails, because the handle no longer names an
    // object. From here on o is of no use to the test.
    EXPECT_EQ(failure(" push " + lit(o) + "\n deleteobject\n push " + lit(o) + "\n deleteobject"), "Error deleting object");
    EXPECT_EQ(failure(" push \"TVS Vanguard\"\n push 1\n push 2\n push \"z\"\n loadshipat"), "Invalid type given to moveobject");
}

TEST_F(ShipFunctionsTest, LoadShipAtPlacesTheShip)
{
    // Coordinates may be ints or floats, even mixed in one call: 10 and -30 arrive as ints and
    // 20.5 as a float.
    ASSERT_TRUE(runs(" push \"TVS Kite\"\n push 10\n push 20.5\n push -30\n loadshipat"));
    const Ship* s = at(top().bits);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->model->position.y, 20.5f);
    EXPECT_FLOAT_EQ(s->model->position.z, -30.0f);
}

TEST_F(ShipFunctionsTest, LoadShipStateAppliesTheSavedBits)
{
    // The state is an int whose bits go into the ship's flags: 4194304 is 0x400000, the bit the
    // next check finds as kShipHidden. With no coordinates given, the ship stands at x 0.
    ASSERT_TRUE(runs(" push \"TVS Kite\"\n push 4194304\n loadshipstate"));
    const Ship* s = at(top().bits);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->flags & kShipHidden, 0u);
    EXPECT_FLOAT_EQ(s->model->position.x, 0.0f);
    // A float is no state. Here the refused tag is printed in hexadecimal, a001 for a float,
    // unlike the decimal form in loadship's own message.
    EXPECT_EQ(failure(" push \"TVS Kite\"\n push 1.0\n loadshipstate"), "Invalid type arg 2 given to loadship a001");
}

// Both questions answer 0 for arguments of the wrong type instead of stopping the program, so a
// script can ask about any value it holds.
TEST_F(ShipFunctionsTest, ValidHandleQuestions)
{
    const uint32_t h = ship();
    const uint32_t o = object(kObjTypePlanet);
    struct Case {
        std::string arg;
        const char* function;
        int32_t expected;
    };
    // The number -1073676289 is 0xC000FFFF: it has the bits of a ship handle but an index at which
    // no ship exists, so the kind bits alone do not make a handle valid.
    const Case cases[] = {
        {lit(h), "validShipHandle", 1}, {lit(o), "validShipHandle", 0}, {"0", "validShipHandle", 0},
        {"1.5", "validShipHandle", 0},  {"\"text\"", "validShipHandle", 0}, {lit(o), "validHandle", 1},
        {"2.0", "validHandle", 0},      {"-1073676289", "validHandle", 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(runs(" push " + c.arg + "\n " + c.function)) << c.arg << " " << captured();
        EXPECT_EQ(top().i(), c.expected) << c.function << " " << c.arg;
    }
    // Marking keeps the Ship in memory, so this shows that the answer depends on the ship's state
    // and not merely on the handle leading somewhere.
    shipMarkDeleted(at(h));
    ASSERT_TRUE(runs(" push " + lit(h) + "\n validShipHandle"));
    EXPECT_EQ(top().i(), 0) << "a ship pending deletion is no live ship";
}

TEST_F(ShipFunctionsTest, PositionsAndAxes)
{
    const uint32_t h = ship(1, 2, 3);
    // The ship stands at (1, 2, 3), so axis 0, 1 or 2 must answer axis + 1. A mixed-up axis would
    // show at once.
    for (int axis = 0; axis < 3; ++axis) {
        ASSERT_TRUE(runs(" push " + lit(h) + "\n push " + std::to_string(axis) + "\n getPos"));
        EXPECT_EQ(top().tag, kTagFloat);
        EXPECT_FLOAT_EQ(top().f(), static_cast<float>(axis + 1));
    }
    EXPECT_EQ(failure(" push " + lit(h) + "\n push 3\n getPos"), "getPos: invalid axis 3");
    // The axis is checked at both ends and printed signed, so -1 is refused as well as 3.
    EXPECT_EQ(failure(" push " + lit(h) + "\n push -1\n getPos"), "getPos: invalid axis -1");
    EXPECT_EQ(failure(" push " + lit(h) + "\n push 1.0\n getPos"), "invalid arg 1 go getPos");
    EXPECT_EQ(failure(" push 5\n push 1\n getPos"), "getPos: couldn't find object/ship");
    ASSERT_TRUE(runs(" push " + lit(h) + "\n getObjRadius"));
    // The radius reaches the script as an int with its fraction cut off, not rounded.
    EXPECT_EQ(top().i(), static_cast<int32_t>(at(h)->model->radius));
}

// Ship one stays at the origin, unturned, and ship two is moved around it, so each row's
// coordinates are also the offset between the two.
TEST_F(ShipFunctionsTest, RelativeBearingCodes)
{
    const uint32_t one = ship();
    const uint32_t two = ship();
    struct Case {
        float x, y, z;
        int32_t code;
    };
    // Sign counts as well as size. With z above 0 the greatest coordinate decides: (-10, 0, 5) is
    // still code 1 since 5 is greater than -10, but (10, 0, 5) is 8. With z below 0 the least
    // decides: (10, 0, -5) is 2 and (-10, 0, -5) is 4.
    const Case cases[] = {
        {0, 0, 100, 1},  {0, 0, -100, 2},   {-10, 0, 5, 1},  {10, 0, 5, 8},   {0, 10, 5, 0x10},
        {0, -10, 5, 1},  {-10, 0, -5, 4},   {10, 0, -5, 2},  {0, -10, -5, 0x20},
    };
    for (const Case& c : cases) {
        objSetPosition(at(two)->model, c.x, c.y, c.z);
        ASSERT_TRUE(runs(" push " + lit(one) + "\n push " + lit(two) + "\n shipGetRelativePos"));
        EXPECT_EQ(top().i(), c.code) << c.x << " " << c.y << " " << c.z;
    }
    EXPECT_EQ(failure(" push " + lit(one) + "\n push 7\n shipGetRelativePos"), "shipGetRelativePos: Couldn't find ship 2");
}

// Scripts get the comparison result or the found handle as an int. A missing object or an argument
// of the wrong type becomes a run error.
TEST_F(ShipFunctionsTest, RangeFunctions)
{
    const uint32_t a = ship();
    const uint32_t b = object(kObjTypeMoon, 10, 1, 0);
    // The moon is about 10.05 away, the root of 10 * 10 + 1 * 1, so at range 10 the answer is 1
    // for outside.
    ASSERT_TRUE(runs(" push " + lit(a) + "\n push " + lit(b) + "\n push 10\n objectrange"));
    EXPECT_EQ(top().i(), 1);
    // Kind 2 covers moons too, which is why the moon is found and its handle returned.
    ASSERT_TRUE(runs(" push " + lit(a) + "\n push 2\n push 50\n InRangeOf"));
    EXPECT_EQ(top().bits, b);
    // Handle 0 names nothing. Called directly, interpretCompareRange returns -99 for it, but the
    // script is stopped with an error instead.
    EXPECT_EQ(failure(" push " + lit(a) + "\n push 0\n push 10\n objectrange"), "Error calculating range");
    EXPECT_EQ(failure(" push " + lit(a) + "\n push 1.0\n push 10\n objectrange"), "Invalid object 2 given to objectrange a001");
    EXPECT_EQ(failure(" push " + lit(a) + "\n push 2\n push \"x\"\n InRangeOf"), "Invalid arg 3 to InRangeOf.");
}

// Counts its calls in the exported variable calls and keeps the last handle in last.
const char* kCounter = R"(
.proc count 1
    push_base
    push 0
    fetch
    push $last
    store_external
    push $calls
    fetch_external
    push 1
    op_add
    push $calls
    store_external
    push 0
    leave
)";

// Ships and objects are called in different ways, so the test has two halves. Both count in the
// same exported variables, which outlive the program that wrote them, so the second half starts
// from 2.
TEST_F(ShipFunctionsTest, IterateOverCallsShipsNowAndQueuesObjects)
{
    ship();
    ship(0, 0, 100);
    loadShipSystems("not catalogued", 0, 0, 0);  // the external camera is never visited
    object(kObjTypePlanet);
    object(kObjTypeMoon);
    object(kObjTypeSun);
    // The variables must exist before a program stores into them or fetches them, so they are
    // declared ahead of the first run.
    ASSERT_EQ(exportDeclareVariable(nullptr, "calls"), 0);
    ASSERT_EQ(exportDeclareVariable(nullptr, "last"), 0);
    const std::string start = " push 0\n push $calls\n store_external\n";
    ASSERT_TRUE(runs(start + " push 1\n push %count\n IterateOver\n push $calls\n fetch_external", kCounter))
        << captured();
    EXPECT_EQ(top().i(), 2) << "two ships, called to completion inside the call";
    // Objects' calls are queued: they run when the program next runs, after the call returns.
    ScriptProgram* busy = load(".entry\nloop:\n push @loop\n jmp\n" + std::string(kCounter));
    // The endless loop keeps this program from halting, so it is still running when the calls are
    // queued and can take them up later.
    interpret(busy, 100);
    // Kind 2 with the procedure's number: the result 1 reports the calls as accepted, not as run.
    ASSERT_EQ(iterateOver(2, busy, interpretFindProc(busy, "count")), 1);
    uint16_t tag = 0;
    uint32_t calls = 0;
    exportFindVariable("calls", &tag, &calls, nullptr);
    EXPECT_EQ(calls, 2u) << "nothing called yet";
    // With 2000 instead of 100 as its limit, the program gets far enough to work through both
    // queued calls before returning to its loop.
    interpret(busy, 2000);
    exportFindVariable("calls", &tag, &calls, nullptr);
    EXPECT_EQ(calls, 4u) << "planet and moon, never the sun";
    EXPECT_EQ(failure(" push 1\n push 1.5\n IterateOver"), "Invalid arg 2 to IterateOver.");
}

// Efficiency is a fraction in the resource and a whole percentage in scripts. The steps build on
// one another: r points into the ship, so each script's change can be read back directly.
TEST_F(ShipFunctionsTest, SystemsReadAndRepaired)
{
    const uint32_t h = ship();
    Resource* r = shipFindResource(at(h), "Shields");
    ASSERT_NE(r, nullptr);
    r->efficiency = 0.456f;
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"Shields\"\n getshipstat"));
    // 0.456 is 45.6 percent, and the fraction is dropped.
    EXPECT_EQ(top().i(), 45);
    EXPECT_EQ(failure(" push " + lit(h) + "\n push \"Warp Coil\"\n getshipstat"), "getShipStat:  invalid resource.");
    EXPECT_EQ(failure(" push 17\n push \"Shields\"\n getshipstat"), "getShipStat:  invalid tag (!ship).");
    // interpretShipStat itself returns -2 for a world object's handle, but the script is given -1
    // and runs on.
    ASSERT_TRUE(runs(" push " + lit(object(kObjTypePlanet)) + "\n push \"Shields\"\n getshipstat"));
    EXPECT_EQ(top().i(), -1) << "an object is answered, not an error";

    ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"Shields\"\n push 150\n shipRepairResource"));
    EXPECT_FLOAT_EQ(r->efficiency, 1.0f);
    // The percentage is the new efficiency, not an addition: the system stood at 1.0 and drops to
    // 0.3.
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"Shields\"\n push 30\n shipRepairResource"));
    EXPECT_FLOAT_EQ(r->efficiency, 0.3f);
    // Read as unsigned, -5 is 4294967291, far above 100, and so it is capped just as 150 was.
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"Shields\"\n push -5\n shipRepairResource"));
    EXPECT_FLOAT_EQ(r->efficiency, 1.0f) << "compared unsigned: a negative percentage is 100";
    // Efficiency is set to 0 by hand so that a repair to 80 percent would be visible. The
    // destroyed flag alone has to hold it back.
    r->flags |= kResDestroyed;
    r->efficiency = 0.0f;
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"Shields\"\n push 80\n shipRepairResource"));
    EXPECT_FLOAT_EQ(r->efficiency, 0.0f) << "a system left alone by repairs stays as it is";

    ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"SHIELDS\"\n shipcheckresource"));
    EXPECT_EQ(top().i(), 1);
    // A handle that names no ship gives the answer 0 here, whereas getshipstat stops the program
    // for one.
    ASSERT_TRUE(runs(" push 99\n push \"Shields\"\n shipcheckresource"));
    EXPECT_EQ(top().i(), 0);
    EXPECT_EQ(failure(" push " + lit(h) + "\n push \"ShieldFore\"\n push 10\n damageSubSys"),
              "No SubResources on ShieldFore resource.");
}

TEST_F(ShipFunctionsTest, PhotonCountIsASigned16BitNumber)
{
    const uint32_t h = ship();
    struct Case {
        int32_t set;
        int32_t got;
    };
    // Only the low 16 bits survive, read as signed: 70000 - 65536 is 4464 and 40000 - 65536 is
    // -25536. Small numbers of either sign come back unchanged.
    for (const Case& c : {Case{70000, 4464}, Case{40000, -25536}, Case{-3, -3}, Case{12, 12}}) {
        ASSERT_TRUE(runs(" push " + lit(h) + "\n push " + std::to_string(c.set) + "\n shipsetnumphotons\n push " +
                         lit(h) + "\n shipgetnumphotons"));
        EXPECT_EQ(top().i(), c.got) << c.set;
    }
    // This is a separate count: setting the first one, last to 12, has left it at 0.
    ASSERT_TRUE(runs(" push " + lit(h) + "\n shipgetnumphotons2"));
    EXPECT_EQ(top().i(), 0);
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"GREEN\"\n shipphotoncolor"));
    EXPECT_FLOAT_EQ(at(h)->photonColour[1], 1.0f);
    EXPECT_FLOAT_EQ(at(h)->photonColour[0], 0.0f);
    EXPECT_EQ(failure(" push " + lit(h) + "\n push \"mauve\"\n shipphotoncolor"), "Error setting photon color");
}

TEST_F(ShipFunctionsTest, RatesThroughScripts)
{
    const uint32_t h = ship();
    // The rate goes in as an int and comes out as a float, and its name is matched without regard
    // to case. Spaces do matter, as the refusal of "Max Velocity" shows.
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"MaxVelocity\"\n push 64\n setShipRate\n push " + lit(h) +
                     "\n push \"maxvelocity\"\n getShipRate"));
    EXPECT_FLOAT_EQ(top().f(), 64.0f);
    EXPECT_EQ(failure(" push " + lit(h) + "\n push \"Max Velocity\"\n getShipRate"),
              "Error (getShipRate):  invalid string Max Velocity.");
    EXPECT_EQ(failure(" push " + lit(h) + "\n push \"Generator\"\n push \"ten\"\n setShipRate"),
              "Invalid type given to setShipRate");
    EXPECT_EQ(failure(" push 3\n push \"Generator\"\n getShipRate"), "Error: invalid ship in interpretGetShipRate.");
}

TEST_F(ShipFunctionsTest, ReservedNamesStopWithTheirNameAndLeaveTheStack)
{
    // The function is called by its raw opcode. Execution stops before any argument is taken, and
    // failure() leaves the stopped program in last_, so its stack can still be inspected.
    EXPECT_EQ(failure(" push 7\n push 8\n op 0x80B3"), "op_shipsystem not defined");
    EXPECT_EQ(top().i(), 8) << "nothing was popped";
    EXPECT_EQ(peek(last_, 1).i(), 7);
    EXPECT_EQ(failure(" op 0x80AE"), "op_shipmainpower not defined");
    EXPECT_EQ(failure(" op 0x80B6"), "op_shipdamageresource not defined");
}

TEST_F(ShipFunctionsTest, SpeedPercentagesThroughScripts)
{
    const uint32_t h = ship();
    // A known top speed makes the percentages easy to check: 150 is clamped to 100 and gives 90,
    // -250 is clamped to -100 and gives -90, and 50 gives 45.
    at(h)->maxVelocity = 90.0f;
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push 150\n push -250\n push 50\n setshipspeed"));
    EXPECT_FLOAT_EQ(at(h)->velocity[0], 90.0f);
    EXPECT_FLOAT_EQ(at(h)->velocity[1], -90.0f);
    EXPECT_FLOAT_EQ(at(h)->velocity[2], 45.0f);
    // Percentages must be ints. The ship counts as argument 1, so the third percentage is argument
    // 4.
    EXPECT_EQ(failure(" push " + lit(h) + "\n push 1\n push 2\n push 3.0\n setshipspeed"), "Invalid arg 4 to setshipspeed");
}

TEST_F(ShipFunctionsTest, CourseTimeOfZeroKeepsTheTopSpeed)
{
    const uint32_t h = ship();
    const uint32_t o = object(kObjTypePlanet, 0, 0, 1000);
    interpretGetObject3D(o)->radius = 100.0f;
    // The way ends at the planet's surface: 1000 less the radius of 100 leaves 900, and 900 over a
    // time of 10 is a top speed of 90.
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push " + lit(o) + "\n push 10\n shipsetcourse"));
    EXPECT_FLOAT_EQ(at(h)->maxVelocity, 90.0f);
    // Zero and negative times cannot give a speed. The 90 from the run above must survive them,
    // and a division by zero would show up as a position that is not finite.
    for (const char* time : {"0", "-2.5", "0.0"}) {
        ASSERT_TRUE(runs(" push " + lit(h) + "\n push " + lit(o) + "\n push " + time + "\n shipsetcourse"));
        EXPECT_FLOAT_EQ(at(h)->maxVelocity, 90.0f) << time;
        EXPECT_TRUE(std::isfinite(at(h)->model->position.x));
    }
    // Silent for a ship or object that is not there.
    EXPECT_TRUE(runs(" push 5\n push " + lit(o) + "\n push 1\n shipsetcourse"));
}

// movetotarget's reference is the handle of the ship holding a destination record: the target goes
// to the record's place; a reference that names no ship, or a ship without a record, moves nothing.
TEST_F(ShipFunctionsTest, MoveToTargetGoesWhereTheReferencedRecordLies)
{
    const uint32_t h = ship(5, 6, 7);
    const uint32_t bare = ship(0, 0, 100);
    // The quadrant is copied before any script runs, so the loop compares with the ship's true
    // starting place.
    const int32_t q[3] = {at(h)->quadrant[0], at(h)->quadrant[1], at(h)->quadrant[2]};
    for (const std::string& reference : {std::string("0"), std::string("1"), std::string("-1"),
                                         std::string("305419896"), std::string("8"), lit(bare)}) {
        EXPECT_TRUE(runs(" push " + lit(h) + "\n push " + reference + "\n push 2\n movetotarget")) << reference;
        EXPECT_FLOAT_EQ(at(h)->model->position.x, 5.0f);
        EXPECT_EQ(at(h)->quadrant[0], q[0]);
        EXPECT_EQ(at(h)->system[0], 0);
    }
    const int zero[3] = {};
    const int system[3] = {3, 0, 0};
    // The record is put on the ship called bare, while the script moves h. That h ends in system 3
    // shows the place was taken from the referenced ship's record.
    warpSetDestination(at(bare), zero, zero, system, 0);
    EXPECT_TRUE(runs(" push " + lit(h) + "\n push " + lit(bare) + "\n push -1\n movetotarget"));
    EXPECT_EQ(at(h)->system[0], 3);
    EXPECT_FLOAT_EQ(at(h)->model->position.x, 5.0f) << "planet -1 keeps the position";
    warpClearDestination(at(bare));
    EXPECT_EQ(failure(" push " + lit(h) + "\n push 1.0\n push 2\n movetotarget"), "Invalid arg 2 given to setwarptarget");
}

TEST_F(ShipFunctionsTest, OrdersAndTargets)
{
    const uint32_t h = ship();
    const uint32_t other = ship(0, 0, 100);
    // With the warp bit set, the order must still end without a run error. The bit is cleared
    // again so that the next call meets a ship in its normal state.
    at(h)->flags |= 0x1000000u;  // in warp
    EXPECT_TRUE(runs(" push " + lit(h) + "\n push \"attack\"\n push " + lit(other) + "\n push 0\n shipaction"));
    at(h)->flags &= ~0x1000000u;
    // Called directly, shipAction returns an error text for a target without handle bits, but the
    // script function does not turn it into a run error.
    EXPECT_TRUE(runs(" push " + lit(h) + "\n push \"attack\"\n push 12345\n push 0\n shipaction"))
        << "an invalid target gives no order and tells nobody";
    EXPECT_EQ(failure(" push " + lit(h) + "\n push 4\n push 0\n push 0\n shipaction"), "Invalid arg 2 to shipaction");

    ASSERT_TRUE(runs(" push " + lit(h) + "\n push " + lit(other) + "\n shipsettarget\n push " + lit(h) +
                     "\n shipgettarget"));
    EXPECT_EQ(top().bits, other);
    EXPECT_EQ(failure(" push " + lit(h) + "\n push 3\n shipsettarget"), "Error: invalid target 3 passed to shipSetTarget.");
}

TEST_F(ShipFunctionsTest, InFrontOfANamedPart)
{
    // The asteroid starts away from the origin so that the final move to (0, 0, 0) can be seen.
    const uint32_t a = object(kObjTypeAsteroid, 5, 5, 5);
    const uint32_t b = ship(0, 0, 1000);
    // When the reference is a ship, an unknown part name is an error. A world object without the
    // named point is treated more leniently, as the direct test of interpretMoveInFrontOf shows.
    EXPECT_EQ(failure(" push " + lit(a) + "\n push " + lit(b) + "\n push \"Nope\"\n push 100\n moveInFrontOf"),
              "moveShipInFrontOf: Couldn't find target Nope");
    EXPECT_EQ(failure(" push " + lit(a) + "\n push " + lit(b) + "\n push 3\n push 100\n moveInFrontOf"),
              "Invalid arg 3 given to moveInFrontOf");
    // A reference without the handle bits puts the target at the origin.
    EXPECT_TRUE(runs(" push " + lit(a) + "\n push 17\n push \"x\"\n push 100\n moveInFrontOf"));
    EXPECT_FLOAT_EQ(interpretGetObject3D(a)->position.x, 0.0f);
    // The distance of 100 is not applied in this case: z is 0 as well, not 100.
    EXPECT_FLOAT_EQ(interpretGetObject3D(a)->position.z, 0.0f);
}

TEST_F(ShipFunctionsTest, StateFlagsAndAlert)
{
    const uint32_t h = ship();
    Ship* s = at(h);
    const std::string arg = " push " + lit(h) + "\n";
    ASSERT_TRUE(runs(arg + " push 1\n shipSetIdentified\n" + arg + " push 1\n shipsetfriendly\n" + arg +
                     " push 1\n shipsethidden\n" + arg + " push 1\n shipsetunscannable"));
    // The mask holds four bits, one for each of the four setters just run, so comparing with the
    // whole mask proves that none of them failed or undid another.
    EXPECT_EQ(s->flags & 0x10700000u, 0x10700000u);
    ASSERT_TRUE(runs(arg + " push 0\n shipsethidden"));
    EXPECT_EQ(s->flags & kShipHidden, 0u);
    // The setters differ over a handle that names no ship: shipsethidden ignores it, while
    // shipsetfriendly stops the program.
    EXPECT_TRUE(runs(" push 99\n push 1\n shipsethidden")) << "no ship: nothing, quietly";
    EXPECT_EQ(failure(" push 99\n push 1\n shipsetfriendly"), "Invalid Ship passed to shipsetfriendly");

    struct Case {
        int32_t level;
        int32_t status;
    };
    // The status runs against the level: 3 less the level for 0, 1 and 2, so level 0 reads as 3.
    // Levels outside that range, 5 and -1 here, read as 0.
    for (const Case& c : {Case{0, 3}, Case{1, 2}, Case{2, 1}, Case{5, 0}, Case{-1, 0}}) {
        s->alertLevel = c.level;
        ASSERT_TRUE(runs(arg + " push 2\n shipSetAlertStatus\n" + arg + " shipGetAlertStatus"));
        EXPECT_EQ(top().i(), c.status) << c.level;
        EXPECT_EQ(s->alertLevel, c.level) << "setting the alert status sets nothing";
    }
}

TEST_F(ShipFunctionsTest, BlowShipUpThroughScripts)
{
    const uint32_t h = ship();
    EXPECT_TRUE(runs(" push " + lit(h) + "\n blowShipUp"));
    EXPECT_NE(at(h)->flags & kShipDying, 0u);
    EXPECT_TRUE(runs(" push " + lit(h) + "\n blowShipUp")) << "a dying ship: nothing";
    const uint32_t gone = ship();
    // A ship marked deleted can still be reached by its handle, so the call gets as far as the
    // ship and fails over its age, not over the handle.
    shipMarkDeleted(at(gone));
    EXPECT_EQ(failure(" push " + lit(gone) + "\n blowShipUp"), "blowShipUp:  age of ship invalid.");
    EXPECT_EQ(failure(" push 2\n blowShipUp"), "Invalid ship handle passed to blowShipUp. (2)");
}

TEST_F(ShipFunctionsTest, TractorBeamsByScript)
{
    const uint32_t a = ship();
    const uint32_t b = ship(0, 0, 200);
    const uint32_t o = object(kObjTypePlanet);
    // The beam is recorded at both ends: the towing ship answers isTractoring with the other's
    // handle, and the towed ship answers isTractored with the first's.
    ASSERT_TRUE(runs(" push " + lit(a) + "\n push " + lit(b) + "\n manualtractoron\n push " + lit(a) + "\n isTractoring"));
    EXPECT_EQ(top().bits, b);
    ASSERT_TRUE(runs(" push " + lit(b) + "\n isTractored"));
    EXPECT_EQ(top().bits, a);
    EXPECT_EQ(at(a)->target, nullptr) << "the target is the one it had";
    ASSERT_TRUE(runs(" push " + lit(a) + "\n manualtractoroff\n push " + lit(b) + "\n isTractored"));
    EXPECT_EQ(top().i(), 0);
    EXPECT_EQ(failure(" push " + lit(a) + "\n push " + lit(o) + "\n manualtractoron"),
              "Invalid targ handle (" + lit(o) + ") passed to manual tractor on. must be a ship!");
    // Asking a ship to tow itself is no run error. The request is dropped, and isTractoring
    // answers 0.
    EXPECT_TRUE(runs(" push " + lit(a) + "\n push " + lit(a) + "\n manualtractoron\n push " + lit(a) + "\n isTractoring"));
    EXPECT_EQ(top().i(), 0) << "a ship does not tow itself";
}

TEST_F(ShipFunctionsTest, PlanNameAndOrientationText)
{
    const uint32_t h = ship();
    // A plan name would be a string, so the tag has to be checked before the bits are read as
    // text.
    ASSERT_TRUE(runs(" push " + lit(h) + "\n shipGetAIPlanName"));
    EXPECT_EQ(top().tag, kTagInt) << "no agent: int 0";
    EXPECT_EQ(top().i(), 0);
    EXPECT_EQ(at(h)->ai, nullptr) << "the question makes no agent";

    ASSERT_TRUE(runs(" push " + lit(h) + "\n shipGetOrientationText"));
    EXPECT_STREQ(interpretGetString(last_, top().tag, top().bits), "0 0 0") << "identity: the zero vector";
    // A quarter turn about y: the rotation vector (0, pi/2, 0).
    Mat3& m = at(h)->model->orientation;
    // Starting from the identity, four changed elements make the turn, and the y axis keeps its 1.
    // The text gives each part of the rotation vector as the hexadecimal bits of a double, where
    // 3ff921fb54442d18 is pi/2 and zero is just 0.
    matIdentity(m);
    m.m[0][0] = 0.0f;
    m.m[2][2] = 0.0f;
    m.m[0][2] = 1.0f;
    m.m[2][0] = -1.0f;
    ASSERT_TRUE(runs(" push " + lit(h) + "\n shipGetOrientationText"));
    EXPECT_STREQ(interpretGetString(last_, top().tag, top().bits), "0 3ff921fb54442d18 0");
    // A handle that names no ship gives an int instead of a string and leaves the program running.
    ASSERT_TRUE(runs(" push 77\n shipGetOrientationText"));
    EXPECT_EQ(top().tag, kTagInt);
}

}  // namespace
