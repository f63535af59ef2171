// The ship and object operations by handle, called directly over demo ships and objects.
#include "game/base/random.h"
#include "game/base/strings.h"
#include "game/ship/resource.h"
#include "game/ship/ship_messages.h"
#include "game/ship/ship_target.h"
#include "ship_script_fixture.h"

#include <cstring>

using namespace script_test;

namespace {

// Calls the operations behind the script functions directly, without a program, and so sees the
// return codes and error texts that a script may get in another form. Ships and objects are made
// through the fixture and passed as handles or as pointers obtained from them. Bad handles come in
// recurring forms: no kind bits, ship bits with an index beyond the table, and the kind bits of
// one sort on an index of the other. Tests that open a network session or point a ship at local
// data depend on that being undone before the ships are freed.
class ShipOpsTest : public ShipScriptTest {};

// The result is -1 inside, 0 on the boundary, 1 outside and -99 when either object cannot be
// found.
TEST_F(ShipOpsTest, RangeIsTestedPerAxisBeforeTheSphere)
{
    const uint32_t a = ship();
    struct Case {
        float dx, dy, dz;
        uint32_t range;
        int expected;
    };
    // Being strictly inside on every axis settles it as -1 without measuring the distance, so (9,
    // 9, 9) passes at range 10. Otherwise the sphere decides: (10, 0, 0) is exactly 10 away and
    // gives 0, while (10, 1, 0) is about 10.05 away and gives 1.
    const Case cases[] = {
        {9, 9, 9, 10, -1},  // about 15.6 away, yet every axis is inside
        {10, 0, 0, 10, 0},  // on the boundary
        {10, 1, 0, 10, 1},  // on one axis's edge, outside the sphere
        {11, 0, 0, 10, 1},
        {-9, 0, 0, 10, -1},
    };
    for (const Case& c : cases) {
        const uint32_t b = object(kObjTypeAsteroid, c.dx, c.dy, c.dz);
        EXPECT_EQ(interpretCompareRange(a, b, c.range), c.expected) << c.dx << " " << c.dy << " " << c.dz;
        // Each object is deleted before the next is made, so the rows do not pile up objects in
        // the scene.
        deleteObjectInterpret(b);
    }
    EXPECT_EQ(interpretCompareRange(a, 0, 10), -99);
    // This handle has the kind bits of an object but an index that holds none, and it fares no
    // better than 0.
    EXPECT_EQ(interpretCompareRange(a, 0x4000FFFFu, 10), -99);
    EXPECT_FLOAT_EQ(interpretObjectDistance(a, 0), -99.0f);
}

TEST_F(ShipOpsTest, KindFlagsSelectObjectTypesByTheirMasks)
{
    struct Case {
        int flags;
        bool planet, asteroid, moon, sun;  // types 1, 2, 3, 4
    };
    // A flag can stand for several types: 2 takes planets, asteroids and moons, 0x10 only the last
    // two of these. Flag 1 is for ships and selects none of the four types, so 3 selects the same
    // objects as 2.
    const Case cases[] = {
        {1, false, false, false, false}, {2, true, true, true, false}, {8, false, false, false, true},
        {4, false, false, true, false},  {0x10, false, true, true, false}, {0x20, false, true, false, false},
        {3, true, true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shipOpsKindSelects(c.flags, 1) != 0, c.planet) << c.flags;
        EXPECT_EQ(shipOpsKindSelects(c.flags, 2) != 0, c.asteroid) << c.flags;
        EXPECT_EQ(shipOpsKindSelects(c.flags, 3) != 0, c.moon) << c.flags;
        EXPECT_EQ(shipOpsKindSelects(c.flags, 4) != 0, c.sun) << c.flags;
    }
}

TEST_F(ShipOpsTest, InRangeOfSkipsItselfAndTakesShipsBeforeObjects)
{
    const uint32_t a = ship();
    // The sun is placed nearer than the moon, so finding the moon with kind 2 proves that the sun
    // was passed over and not merely further off.
    const uint32_t sun = object(kObjTypeSun, 100, 0, 0);
    const uint32_t moon = object(kObjTypeMoon, 200, 0, 0);
    EXPECT_EQ(inRangeOf(a, 1, 1000), 0u) << "itself is never in range of itself";
    EXPECT_EQ(inRangeOf(a, 2, 1000), moon) << "kinds 2 also finds type 3, never the sun";
    EXPECT_EQ(inRangeOf(a, 8, 1000), sun);
    EXPECT_EQ(inRangeOf(a, 2, 150), 0u);
    const uint32_t b = ship(0, 0, 500);
    // Flags 3 ask for ships and objects together. The ship at 500 wins over the moon at 200, so
    // the result is not the nearest match.
    EXPECT_EQ(inRangeOf(a, 3, 1000), b) << "ships come first";
    EXPECT_EQ(inRangeOf(a, 1, 499), 0u);
    // The limit itself is included: a ship exactly 500 away is found at range 500 but not at 499.
    EXPECT_EQ(inRangeOf(a, 1, 500), b) << "not above the range counts";
    EXPECT_EQ(inRangeOf(b, 1, 500), a);
    EXPECT_EQ(inRangeOf(0, 3, 1000), 0u);
}

TEST_F(ShipOpsTest, NetworkGamePlacesNewShipsByPlayerAndNetIdAndKeepsShipsWhereTheyAre)
{
    // Where a ship is placed depends on its net id, so the loop below uses up ids until the low 16
    // bits reach 4, whatever the counter stood at. The ship loaded next then gets 5, and its place
    // is predictable.
    netStartLocalSession(2);
    // The next id's counter is 5.
    while ((shipNewNetId() & 0xFFFFu) != 4) {
    }
    const uint32_t h = interpretLoadShip("TVS Vanguard");
    ASSERT_NE(h, 0u);
    Ship* s = at(h);
    EXPECT_EQ(s->netId & 0xFFFFu, 5u);
    EXPECT_FLOAT_EQ(s->model->position.x, 10000.0f);
    EXPECT_FLOAT_EQ(s->model->position.y, 25000.0f);
    EXPECT_FLOAT_EQ(s->model->position.z, 0.0f);

    // The caller cannot tell from the result that the ship stayed put, since 1 is also what a real
    // move returns.
    EXPECT_EQ(interpretMoveObject(h, 1, 2, 3), 1) << "done, though nothing moves";
    EXPECT_FLOAT_EQ(s->model->position.x, 10000.0f);
    const uint32_t o = object(kObjTypeAsteroid);
    EXPECT_EQ(interpretMoveObject(o, 1, 2, 3), 1);
    EXPECT_FLOAT_EQ(interpretGetObject3D(o)->position.z, 3.0f) << "objects still move";

    // Ending the session here lets the same calls be repeated under local rules: the ship now
    // starts at the origin and does move.
    netEndLocalSession();
    const uint32_t local = interpretLoadShip("TVS Vanguard");
    EXPECT_FLOAT_EQ(at(local)->model->position.y, 0.0f) << "outside a network game at the origin";
    EXPECT_EQ(interpretMoveObject(local, 1, 2, 3), 1);
    EXPECT_FLOAT_EQ(at(local)->model->position.z, 3.0f);
    // Without either kind bit the value is no handle, and the result is 0.
    EXPECT_EQ(interpretMoveObject(0x3FFFFFFFu, 1, 2, 3), 0);
}

TEST_F(ShipOpsTest, SpeedSettingsAreClampedPercentagesOfMaxVelocity)
{
    const uint32_t h = ship();
    Ship* s = at(h);
    s->maxVelocity = 80.0f;
    // Of a top speed of 80, 50 percent is 40, while 250 and -250 are clamped to 100 and -100
    // percent and give 80 and -80.
    setShipSpeedInterpret(h, 50, 250, -250);
    EXPECT_FLOAT_EQ(s->velocity[0], 40.0f);
    EXPECT_FLOAT_EQ(s->velocity[1], 80.0f);
    EXPECT_FLOAT_EQ(s->velocity[2], -80.0f);
    setShipSpeedInterpret(object(kObjTypePlanet), 10, 10, 10);
    EXPECT_FLOAT_EQ(s->velocity[0], 40.0f) << "a non-ship changes nothing";

    s->speed = 20.0f;
    // The reading goes the other way, from speed to percentage: 20 of 80 is 25.
    EXPECT_EQ(interpretShipSpeed(h), 25);
    s->maxVelocity = 0.0f;
    EXPECT_EQ(interpretShipSpeed(h), 0) << "no top speed reads as standing, not as a division by zero";
    // Failures are large negative codes that no ordinary percentage reaches: -3000 without the
    // ship bits, -1000 for an index beyond the table, and -2000 when the index belongs to a world
    // object.
    EXPECT_EQ(interpretShipSpeed(0x12u), -3000);
    EXPECT_EQ(interpretShipSpeed(0xC000FFFFu), -1000);
    EXPECT_EQ(interpretShipSpeed(object(kObjTypePlanet) | 0x80000000u), -2000);
}

// Writing and reading "Generator" are not opposites: the write splits the rate over three
// generators, and the read weights and sums their outputs.
TEST_F(ShipOpsTest, GeneratorRatesShareAndSum)
{
    Ship* s = at(ship());
    ASSERT_NE(s->generators[0], nullptr);
    ASSERT_NE(s->generators[1], nullptr);
    ASSERT_NE(s->generators[2], nullptr);
    // A rate of 10 is shared as 6, 3 and 1. Reading applies the same shares again, 0.6 * 6 + 0.3 *
    // 3 + 0.1 * 1, and so returns 4.6 and not 10.
    EXPECT_EQ(interpretSetShipRate(s, "Generator", 10.0f), nullptr);
    EXPECT_FLOAT_EQ(s->generators[0]->output, 6.0f);
    EXPECT_FLOAT_EQ(s->generators[1]->output, 3.0f);
    EXPECT_FLOAT_EQ(s->generators[2]->output, 1.0f);
    float value = 0.0f;
    EXPECT_EQ(interpretGetShipRate(s, "generator", &value), nullptr);
    EXPECT_FLOAT_EQ(value, 4.6f);

    // The auxiliary generator has one name for setting and another for reading, and each is
    // refused in the other direction.
    EXPECT_EQ(interpretSetShipRate(s, "AuxiliaryPower", 2.0f), nullptr);
    EXPECT_EQ(interpretGetShipRate(s, "AuxiliaryGenerator", &value), nullptr);
    EXPECT_FLOAT_EQ(value, 2.0f);
    EXPECT_STREQ(interpretGetShipRate(s, "AuxiliaryPower", &value), "Error (getShipRate):  invalid string AuxiliaryPower.");
    EXPECT_STREQ(interpretSetShipRate(s, "AuxiliaryGenerator", 1.0f),
                 "Error (setShipRate):  invalid string AuxiliaryGenerator.");

    // Without an auxiliary generator the combined rate is warp and impulse alone.
    Generator* aux = s->generators[2];
    // The pointer is taken out for a moment only. Kept in aux, it goes back at the end, before the
    // fixture frees the ship.
    s->generators[2] = nullptr;
    EXPECT_EQ(interpretGetShipRate(s, "Generator", &value), nullptr);
    EXPECT_FLOAT_EQ(value, 0.6f * 6.0f + 0.3f * 3.0f);
    // A missing auxiliary generator is no error: its rate reads as 0.
    EXPECT_EQ(interpretGetShipRate(s, "AuxiliaryGenerator", &value), nullptr);
    EXPECT_FLOAT_EQ(value, 0.0f);
    s->generators[2] = aux;
}

// Success is a null result and failure is a text, so the checks for nullptr are the checks that
// the name was known.
TEST_F(ShipOpsTest, RateFieldsAndTheirErrors)
{
    Ship* s = at(ship());
    EXPECT_EQ(interpretSetShipRate(s, "MaxVelocity", 123.0f), nullptr);
    EXPECT_FLOAT_EQ(s->maxVelocity, 123.0f);
    float value = 0.0f;
    EXPECT_EQ(interpretGetShipRate(s, "maxvelocity", &value), nullptr);
    EXPECT_FLOAT_EQ(value, 123.0f);
    // The last letter picks the element of the vector: Y is index 1.
    EXPECT_EQ(interpretSetShipRate(s, "MaxAngVelY", 2.5f), nullptr);
    EXPECT_FLOAT_EQ(s->maxAngularVelocity[1], 2.5f);
    EXPECT_EQ(interpretSetShipRate(s, "Armor Rating", 1.5f), nullptr);
    EXPECT_FLOAT_EQ(s->armourFactor, 1.5f);
    EXPECT_EQ(interpretSetShipRate(s, "Photon Damage", 7.0f), nullptr);
    EXPECT_FLOAT_EQ(s->banks[1].strength, 7.0f);

    // A rate name of any length from a script is cut to the error buffer, never written past it.
    const std::string longName(1000, 'x');
    const char* error = interpretGetShipRate(s, longName.c_str(), &value);
    ASSERT_NE(error, nullptr);
    // The text stops at 255 characters, which makes 256 bytes with the closing zero. A name of
    // 1000 characters must lose its tail, not the start of the message.
    EXPECT_EQ(std::strlen(error), 255u);
    // Finding the text at position 0 is a test of how the message begins, since the rest was cut.
    EXPECT_EQ(std::string(error).rfind("Error (getShipRate):  invalid string xxx", 0), 0u);
}

// Each way of failing has its own negative code, which cannot be mistaken for a percentage: -4 for
// an unknown system, -3 for no ship handle, -1 for an index beyond the table and -2 for a world
// object.
TEST_F(ShipOpsTest, StatCodesAndTruncation)
{
    const uint32_t h = ship();
    Resource* r = shipFindResource(at(h), "Shields");
    ASSERT_NE(r, nullptr);
    r->efficiency = 0.456f;
    EXPECT_EQ(interpretShipStat(h, "shields"), 45);
    EXPECT_EQ(interpretShipStat(h, "No Such"), -4);
    EXPECT_EQ(interpretShipStat(0x1234u, "Shields"), -3);
    EXPECT_EQ(interpretShipStat(0xC000FFFFu, "Shields"), -1);
    EXPECT_EQ(interpretShipStat(object(kObjTypePlanet), "Shields"), -2);
    // This function reports failure with positive codes of its own, so its results must not be
    // read by the table of interpretShipStat.
    EXPECT_EQ(interpretModifyResource(h, "No Such", 1), 2);
    EXPECT_EQ(interpretModifyResource(0x1234u, "Shields", 1), 4);
}

TEST_F(ShipOpsTest, BlowShipUpCases)
{
    // The camera may already exist, so it is looked up first. If it is not there, loading a name
    // that the catalogue does not know provides it.
    Ship* camera = interpretFindShipPointerByName("External Camera");
    if (camera == nullptr) {
        camera = loadShipSystems("not catalogued", 0, 0, 0);
    }
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(interpretBlowShipUp(camera), 1);
    EXPECT_EQ(camera->flags & kShipDying, 0u) << "the camera is left alone";

    Ship* s = at(ship());
    // The 77 is a marker. The first call replaces it with 0, which shows that the explosion really
    // started. Put back by hand, it survives the second call, although that also returns 1.
    s->explosionSeed = 77;
    EXPECT_EQ(interpretBlowShipUp(s), 1);
    EXPECT_NE(s->flags & kShipDying, 0u);
    EXPECT_EQ(s->explosionSeed, 0u);
    s->explosionSeed = 77;
    EXPECT_EQ(interpretBlowShipUp(s), 1);
    EXPECT_EQ(s->explosionSeed, 77u) << "a dying ship is not started again";

    Ship* gone = at(ship());
    shipMarkDeleted(gone);
    // A deleted ship is the case that reports 0. The camera and a ship already dying both count as
    // done.
    EXPECT_EQ(interpretBlowShipUp(gone), 0);

    // In a network game the ship's debris seed is the game generator's state, for the others.
    netStartLocalSession(1);
    Ship* shared = at(ship());
    // The state is read before the call, because it must be the one the generator had when the
    // explosion began.
    const uint32_t seed = randomGetSeed();
    EXPECT_EQ(interpretBlowShipUp(shared), 1);
    EXPECT_EQ(shared->explosionSeed, seed);
}

TEST_F(ShipOpsTest, TractorRoundTripLeavesTheTargetAsItWas)
{
    const uint32_t ha = ship();
    const uint32_t hb = ship(0, 0, 300);
    const uint32_t hc = ship(0, 0, 600);
    Ship* a = at(ha);
    Ship* b = at(hb);
    Ship* c = at(hc);
    EXPECT_EQ(interpretTractorShip(a, a), 0);
    // Ship a aims at c but tows b, so the towing has to leave a target that is a different ship as
    // it found it.
    shipSetTarget(a, c, 1);
    EXPECT_EQ(interpretTractorShip(a, b), 1);
    EXPECT_EQ(a->tractorTarget, b);
    EXPECT_EQ(b->tractoredBy, a);
    EXPECT_EQ(a->targetShip, c) << "the target is back";
    // A second lock lets go of the first.
    shipSetTarget(a, nullptr, 0);
    // Both ends have to agree: when a takes hold of c, b must also forget that a was towing it.
    // Otherwise b would still count as towed.
    EXPECT_EQ(interpretTractorShip(a, c), 1);
    EXPECT_EQ(b->tractoredBy, nullptr);
    EXPECT_EQ(c->tractoredBy, a);
    EXPECT_EQ(a->target, nullptr) << "no target before, none after";
    interpretTractorRelease(a, 0);
    EXPECT_EQ(a->tractorTarget, nullptr);
    EXPECT_EQ(c->tractoredBy, nullptr);
}

TEST_F(ShipOpsTest, ShipActionTexts)
{
    const uint32_t actor = ship();
    const uint32_t other = ship(0, 0, 100);
    const uint32_t thing = object(kObjTypePlanet);
    struct Case {
        uint32_t actor;
        uint16_t tag;
        uint32_t target;
        const char* text;
    };
    // A ship, a world object and 0 are all accepted as targets. The number in a refusal tells the
    // mismatch: 3 for a value without kind bits, 2 for a ship's index marked as an object, and 1
    // for an object's index marked as a ship. The tag is tested as well, so even a good handle is
    // refused when it is tagged as a float.
    const Case cases[] = {
        {actor, kTagInt, other, nullptr},
        {actor, kTagInt, thing, nullptr},
        {actor, kTagInt, 0, nullptr},
        {0x1234u, kTagInt, other, "Invalid actor given to shipAction\n"},
        {thing, kTagInt, other, "Invalid actor given to shipAction\n"},
        {0xC000FFFFu, kTagInt, other, nullptr},  // beyond the table: nothing, quietly
        {actor, kTagFloat, other, "Invalid target given to shipAction\n"},
        {actor, kTagInt, 0x1234u, "Invalid target given to shipAction 3\n"},
        {actor, kTagInt, other & 0x7FFFFFFFu, "Invalid target given to shipAction 2\n"},
        {actor, kTagInt, thing | 0x80000000u, "Invalid target given to shipAction 1\n"},
    };
    for (const Case& c : cases) {
        const char* text = shipAction(c.actor, "attack", c.tag, c.target, nullptr);
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr) << std::hex << c.actor << " " << c.target;
        } else {
            EXPECT_STREQ(text, c.text) << std::hex << c.actor << " " << c.target;
        }
    }
    // The conversion needs both an int tag and a ship's handle. Anything else here gives null
    // instead of an error text.
    EXPECT_EQ(interpretArgToShip(kTagInt, actor), at(actor));
    EXPECT_EQ(interpretArgToShip(kTagFloat, actor), nullptr);
    EXPECT_EQ(interpretArgToShip(kTagInt, thing), nullptr);
}

TEST_F(ShipOpsTest, PlacementBetweenAndAtOffsets)
{
    const uint32_t a = object(kObjTypeAsteroid);
    const uint32_t b = object(kObjTypeAsteroid, 100, 0, 0);
    const uint32_t c = object(kObjTypeAsteroid, 100, 200, 0);
    const uint32_t s = ship();
    struct Case {
        float f;
        float x, y;
    };
    // The factor runs from b at 0 to c at 1, so y is 200 times the factor and 0.5 gives 100. It is
    // not clamped: 2 goes past c to 400.
    for (const Case& k : {Case{0, 100, 0}, Case{1, 100, 200}, Case{2, 100, 400}, Case{0.5f, 100, 100}}) {
        EXPECT_EQ(interpretMoveBetween(a, b, c, k.f), 1);
        EXPECT_FLOAT_EQ(interpretGetObject3D(a)->position.x, k.x) << k.f;
        EXPECT_FLOAT_EQ(interpretGetObject3D(a)->position.y, k.y) << k.f;
    }
    EXPECT_EQ(interpretMoveBetween(a, 0, c, 1), 0);
    EXPECT_EQ(interpretMoveToOffset(s, c, 1, 2, 3), 1);
    // The offset is added to the reference's position: c has y 200, and 2 more makes 202.
    EXPECT_FLOAT_EQ(at(s)->model->position.y, 202.0f);
    EXPECT_EQ(at(s)->historyPosition[2][1], 202.0f) << "the ship's motion history starts at its new place";
    EXPECT_EQ(interpretMoveToOffset(s, 0, 1, 2, 3), 0);
    // Only the ship's warp position is set here, halfway between the two at y 100. World objects
    // have none, so the offset call on an asteroid returns 0.
    EXPECT_EQ(interpretSetWarpBetween(s, b, c, 0.5f), 1);
    EXPECT_FLOAT_EQ(at(s)->warpPosition[1], 100.0f);
    EXPECT_EQ(interpretSetWarpOffset(a, 1, 2, 3), 0);

    // In front of a world object without that named point: straight ahead of it.
    interpretMoveInFrontOf(a, b, "Bridge", 50.0f);
    // The reference b stands unturned at (100, 0, 0), so 50 ahead of it is (100, 0, 50).
    EXPECT_FLOAT_EQ(interpretGetObject3D(a)->position.z, 50.0f);
    EXPECT_FLOAT_EQ(interpretGetObject3D(a)->position.x, 100.0f);
}

}  // namespace

namespace {

TEST_F(ShipOpsTest, WarpDestinationPlanet)
{
    Ship* s = at(ship());
    EXPECT_EQ(interpretWarpTargetPlanet(s), -1);
    EXPECT_EQ(interpretWarpName(s), nullptr);
    // The record is ten ints, and the planet is the last of them, here 7. Distinct values in the
    // other filled places would reveal a wrong index.
    int32_t destination[10] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7};
    s->warpDestination = destination;
    EXPECT_EQ(interpretWarpTargetPlanet(s), 7);
    // The record is an array on this test's stack, so the ship must let go of it before the array
    // ends and the fixture frees the ship.
    s->warpDestination = nullptr;
}

}  // namespace

namespace {

TEST_F(ShipOpsTest, MessageRecordsAreReplacedAndReleased)
{
    Ship* s = at(ship());
    interpretSetDeathMsg(s, "Lost with all hands", nullptr, "boom");
    EXPECT_STREQ(shipGetMessageText(s, kShipDeathRecord, 0), "Lost with all hands");
    EXPECT_EQ(shipGetMessageText(s, kShipDeathRecord, 1), nullptr);
    EXPECT_STREQ(shipGetMessageText(s, kShipDeathRecord, 2), "boom");
    // The record holds the string's number plus one, so one is taken off before asking for the
    // reference count.
    const int boom = s->messageRecords[kShipDeathRecord][2] - 1;
    EXPECT_EQ(strmgrRefCount(boom), 1);
    interpretSetDeathMsg(s, "Gone", "again", "boom");
    // "boom" occurs in both the old and the new record. One release and one hold leave the count
    // at 1, and a missed release would make it 2.
    EXPECT_EQ(strmgrRefCount(boom), 1) << "the old texts are released before the new are held";
    EXPECT_STREQ(shipGetMessageText(s, kShipDeathRecord, 1), "again");
    interpretSetDisabledMsg(s, "Adrift", "", "");
    EXPECT_STREQ(shipGetMessageText(s, kShipDisabledRecord, 0), "Adrift");
    EXPECT_STREQ(shipGetMessageText(s, kShipDeathRecord, 0), "Gone") << "the records are apart";
}

}  // namespace

namespace {

TEST_F(ShipOpsTest, SubtargetAsText)
{
    Ship* s = at(ship());
    Ship* other = at(ship(0, 0, 500));
    EXPECT_EQ(interpretShipGetSubTarget(s), nullptr);
    shipSetTarget(s, other, kTargetShip);
    // For a ship target the subtarget is a pointer to one of the target's systems, and the text is
    // that system's name.
    s->subtarget = shipFindResource(other, "Shields");
    s->subtargetKind = kTargetShip;
    EXPECT_STREQ(interpretShipGetSubTarget(s), "Shields");

    WorldObject* o = interpretFindObj(object(kObjTypePlanet));
    objmgrAddNamedValue(o, "Dock", 3, 40);
    objmgrAddNamedValue(o, "Tower", 5, 60);
    shipSetTarget(s, o, kTargetObject);
    s->subtargetKind = kSubtargetPart;
    // For an object target the subtarget is a number into its named points, counted from 0 in the
    // order they were added: 1 is "Tower", and 2 is past the end.
    s->subtargetPart = 1;
    EXPECT_STREQ(interpretShipGetSubTarget(s), "Tower");
    s->subtargetPart = 2;
    EXPECT_EQ(interpretShipGetSubTarget(s), nullptr) << "a number beyond the named points";
}

}  // namespace

namespace {

TEST_F(ShipOpsTest, ResourceScriptHandlers)
{
    const uint32_t h = ship();
    Resource* r = shipFindResource(at(h), "Shields");
    // The program needs at least one procedure, because a handler is a program together with a
    // procedure number, and 0 is kept for clearing.
    ScriptProgram* p = load(".proc a 0\n push_base\n push 0\n leave\n");
    EXPECT_EQ(setUseHandlerInterpret(h, "Shields", p, 1), nullptr);
    EXPECT_EQ(r->useProgram, p);
    EXPECT_EQ(setActivateHandlerInterpret(h, "Shields", p, 1), nullptr);
    EXPECT_EQ(r->activateProgram, p);
    EXPECT_EQ(setUseHandlerInterpret(h, "Shields", p, 0), nullptr);
    EXPECT_EQ(r->useProgram, nullptr) << "procedure 0 clears the handler";
    // Success is null and each failure has a text of its own. An unknown system, a value without
    // ship bits, an index beyond the table and a world object's handle are told apart.
    EXPECT_STREQ(setUseHandlerInterpret(h, "Nope", p, 1), "setUseHandlerInterpret: resource not valid.");
    EXPECT_STREQ(setActivateHandlerInterpret(0x12u, "Shields", p, 1), "setActivateHandlerInterpret:  wrong tag (!ship).");
    EXPECT_STREQ(setUseHandlerInterpret(0xC000FFFFu, "Shields", p, 1), "setUseHandlerInterpret: too few objs.");
    EXPECT_STREQ(setUseHandlerInterpret(object(kObjTypePlanet), "Shields", p, 1), "setUseHandlerInterpret: invalid ship.");
}

}  // namespace
