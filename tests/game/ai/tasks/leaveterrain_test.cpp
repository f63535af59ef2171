/*
 * Checks how a ship inside an atmosphere or a planetary belt is recognised, which way it is sent
 * out, and who is told about it. The finder and the two exit functions are compared with
 * hand-worked geometry; the plans are then run in the world until the ship is clear of the
 * terrain. The notice tests add a script whose two procedures call test opcodes, and these collect
 * the messages in a global list. That list must be emptied between walks.
 */
#include "game/ai/tasks/leaveterrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/fightchildren.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/tasks/procvars.h"
#include "game/script/handles.h"
#include "tests/game/ai/tasks/steer_world.h"
#include "tests/game/ai/tasks/terrain_world.h"
#include "tests/game/script/script_fixture.h"

namespace leaveterrain_test {

namespace {

using LeaveTerrain = terrainworld::TerrainWorld;

void ExpectNear(const RVector& a, const RVector& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
    EXPECT_NEAR(a.z, b.z, 1e-9) << what;
}

TEST_F(LeaveTerrain, FindsTheTerrainThatHoldsTheShip)
{
    // With a radius of 30000 along z, the points at z = 29000 and z = 31000 fall on either side of
    // the atmosphere's surface.
    SetRadii(20000.0f, 20000.0f, 30000.0f);
    struct Case {
        RVector at;
        const QVBody* expected;
    };
    // The belt spans 50000 to 60000 from the axis and 1000 to each side of its plane. So (0,
    // -1000, 60000), on both limits at once, still counts as inside, while a height of 1500 or a
    // distance of 45000 does not.
    const Case cases[] = {
        {{0, 0, 29000}, &atmosphere_}, {{0, 0, 31000}, nullptr},    {{55000, 500, 0}, &belt_},
        {{0, -1000, 60000}, &belt_},   {{55000, 1500, 0}, nullptr}, {{45000, 0, 0}, nullptr},
        {{0, 55000, 0}, nullptr},
    };
    for (const Case& c : cases) {
        Ship* ship = Add("Scout", 100.0f, c.at);
        EXPECT_EQ(FindTerrainContainingShip(ship), c.expected) << c.at.x << " " << c.at.y << " " << c.at.z;
        ship->system[0] = 1;  // out of the way of the next case
    }
    Ship* away = Add("Away", 100.0f, {0, 0, 1000});
    away->system[0] = 1;
    EXPECT_EQ(FindTerrainContainingShip(away), nullptr) << "another system's planet";
}

TEST_F(LeaveTerrain, SphereAndSpheroidNormalsPointOutward)
{
    // Moving the planet off the origin shows that the results are relative to its centre: (3000,
    // 4000, 1000) is 5000 from it, so the normal is (0.6, 0.8, 0) and the surface point lies 20000
    // along that.
    planet_->model->position = Vec3{0.0f, 0.0f, 1000.0f};
    RVector normal;
    int inside = 0;
    // A sphere: radial, from inside as from outside.
    RVector point = ClosestPointOnAtmosphere({3000, 4000, 1000}, &atmosphere_, normal, inside);
    EXPECT_EQ(inside, 1);
    ExpectNear(normal, {0.6, 0.8, 0.0}, "sphere normal");
    ExpectNear(point, {12000, 16000, 1000}, "sphere point");
    ClosestPointOnAtmosphere({0, -30000, 1000}, &atmosphere_, normal, inside);
    EXPECT_EQ(inside, 0);
    ExpectNear(normal, {0, -1, 0}, "sphere normal outside");
    // A flattened spheroid (z the short axis): on the axis the way out is along the axis; at the
    // equator it is radial; elsewhere the normal is the ellipse's gradient at the point.
    SetRadii(20000.0f, 20000.0f, 10000.0f);
    // The point is 2000 above the centre and the short radius is 10000, so the surface is met at z
    // = 1000 + 10000 = 11000.
    point = ClosestPointOnAtmosphere({0, 0, 3000}, &atmosphere_, normal, inside);
    EXPECT_EQ(inside, 1);
    ExpectNear(normal, {0, 0, 1}, "on the axis");
    ExpectNear(point, {0, 0, 11000}, "on the axis");
    ClosestPointOnAtmosphere({25000, 0, 1000}, &atmosphere_, normal, inside);
    EXPECT_EQ(inside, 0);
    ExpectNear(normal, {1, 0, 0}, "at the equator");
    // Relative to the centre this is (8000, 0, 5000), and 0.4² + 0.5² = 0.41 is below 1, so the
    // point is inside and off both axes. The expected surface point is not written out; it is
    // checked against the ellipse equation instead.
    point = ClosestPointOnAtmosphere({8000, 0, 6000}, &atmosphere_, normal, inside);
    const double x = point.x / 20000.0;
    const double z = (point.z - 1000.0) / 10000.0;
    EXPECT_NEAR(x * x + z * z, 1.0, 1e-6) << "on the surface";
    // The divisors are the squared radii, 20000² = 4e8 and 10000² = 1e8. The factor 2 of the true
    // gradient drops out when it is normalised.
    const RVector gradient = RVector::Normalized({point.x / 4e8, 0.0, (point.z - 1000.0) / 1e8});
    ExpectNear(normal, gradient, "gradient");
    // Three different radii: a debug line, and the caller's normal stands.
    SetRadii(20000.0f, 15000.0f, 10000.0f);
    testdebug::text.clear();
    // A value no unit normal could have, so an overwrite would show.
    normal = {7, 7, 7};
    ClosestPointOnAtmosphere({1000, 0, 1000}, &atmosphere_, normal, inside);
    EXPECT_DOUBLE_EQ(normal.x, 7.0);
    EXPECT_EQ(testdebug::text,
              "ERROR in ClosestPointOnAtmosphere: atmosphere VestaAir does not have at least two radii equal\n");
}

TEST_F(LeaveTerrain, BeltExitsByRegion)
{
    // Belt: radii 50000 to 60000, half thickness 1000, normal +y (the planet's up axis).
    struct Case {
        RVector at;
        int inside;
        RVector exit;
        const char* what;
    };
    const double r = std::sqrt(0.5);
    // Inside, the nearest boundary decides: at height 200 the upper face is 800 away and the lower
    // 1200. At (0, -500, 50500) the inner edge and the lower face are both 500 away, and the edge
    // wins. Outside, the region decides: (61000, 2000) is 1000 past the rim and 1000 above the
    // face, so the exit is the even diagonal, while (70000, 500) lies between the faces and leaves
    // radially.
    const Case cases[] = {
        {{55000, 0, 0}, 1, {0, -1, 0}, "mid-plane tie leaves through the lower face"},
        {{55000, 200, 0}, 1, {0, 1, 0}, "upper half, face nearest"},
        {{0, -500, 50500}, 1, {0, 0, -1}, "inner edge nearest"},
        {{59500, 0, 0}, 1, {1, 0, 0}, "outer edge nearest"},
        {{55000, 3000, 0}, 0, {0, 1, 0}, "above the ring"},
        {{55000, -1000, 0}, 0, {0, -1, 0}, "on the lower face"},
        {{10000, 5, 0}, 0, {0, 1, 0}, "inside the hole, above"},
        {{10000, 0, 0}, 0, {0, -1, 0}, "inside the hole, level"},
        {{70000, 500, 0}, 0, {1, 0, 0}, "beyond the rim, within the slab"},
        {{61000, 2000, 0}, 0, {r, r, 0}, "beyond the upper rim"},
        {{61000, -2000, 0}, 0, {r, -r, 0}, "beyond the lower rim"},
    };
    for (const Case& c : cases) {
        // The start value is neither 0 nor 1, so the check fails if the function leaves it unset.
        int inside = -1;
        const RVector exit = BeltExitDirection(c.at, &belt_, inside);
        EXPECT_EQ(inside, c.inside) << c.what;
        ExpectNear(exit, c.exit, c.what);
    }
}

TEST_F(LeaveTerrain, ATiltedBeltIsFoundAndLeftInOnePlane)
{
    // The planet's axis tilted by 30 degrees: the belt's plane has the normal (0, cos a, sin a),
    // for the finder as for the way out; the planet's own orientation plays no part.
    planetBody_.orbit.rotationAngle = static_cast<float>(M_PI / 6.0);
    // The angle is read back from the float, so the expected vectors carry the same rounding as
    // the belt's own.
    const double a = planetBody_.orbit.rotationAngle;
    const RVector n(0.0, std::cos(a), std::sin(a));
    const RVector radial(0.0, -std::sin(a), std::cos(a));
    struct Case {
        RVector at;
        int inside;
        RVector exit;
        const char* what;
    };
    // The x axis is the tilt axis, so (55000, 0, 0) stays in the plane and the tie again goes to
    // the lower side. The last point, (0, 0, 55000), is 55000 x sin 30° = 27500 above the tilted
    // plane and about 47600 from the axis, which is less than the inner radius of 50000.
    const Case cases[] = {
        {RVector::Sum(RVector::Scaled(radial, 55000.0), RVector::Scaled(n, 300.0)), 1, n, "upper half, face nearest"},
        {RVector::Scaled(radial, 59800.0), 1, radial, "outer edge nearest"},
        {{55000, 0, 0}, 1, RVector::Negated(n), "in the plane, level"},
        {RVector::Sum(RVector::Scaled(radial, 55000.0), RVector::Scaled(n, 1500.0)), 0, n, "above the tilted ring"},
        {{0, 0, 55000}, 0, n, "in the level ring's place, within the tilted hole"},
    };
    for (const Case& c : cases) {
        Ship* ship = Add("Scout", 100.0f, c.at);
        EXPECT_EQ(FindTerrainContainingShip(ship), c.inside != 0 ? &belt_ : nullptr) << c.what;
        ship->system[0] = 1;  // out of the way of the next case
        int inside = -1;
        ExpectNear(BeltExitDirection(c.at, &belt_, inside), c.exit, c.what);
        EXPECT_EQ(inside, c.inside) << c.what;
    }
}

TEST_F(LeaveTerrain, ThePlanFliesAShipOutOfTheAtmosphere)
{
    // The ship starts on +y but faces +z, so a growing y shows that the plan steers it outward and
    // does not just let it fly on.
    Ship* ship = steertest::MakeFlyer(world_, "Scout", {0, 17000, 0}, {0, 0, 1});
    for (int i = 0; i < 3; ++i) {
        ship->quadrant[i] = ship->sector[i] = ship->system[i] = 0;
    }
    ASSERT_EQ(FindTerrainContainingShip(ship), &atmosphere_);
    RShipAI* agent = GetShipAI(ship);
    agent->AddPlan(new LeaveTerrainPlan(agent, &atmosphere_));
    const double before = RVector::Length(ShipPosition(ship));
    world_.Step(600);
    EXPECT_EQ(world_.Failure(), "");
    EXPECT_GT(ShipPosition(ship).y, before) << "straight out, along the radius";
    EXPECT_EQ(FindTerrainContainingShip(ship), nullptr);
}

TEST_F(LeaveTerrain, LeavingToWarpIsForShipsInTerrainWithAPursuitAhead)
{
    Ship* target = Add("Quarry", 100.0f, {0, 0, 40000});
    Ship* open = Add("Open", 100.0f, {45000, 0, 0});
    Ship* inside = steertest::MakeFlyer(world_, "Scout", {0, 17000, 0}, {0, 0, 1});
    for (int i = 0; i < 3; ++i) {
        inside->quadrant[i] = inside->sector[i] = inside->system[i] = 0;
    }
    // In open space there is nothing to leave; inside, a target that neither warps nor is worth a
    // warp pursuit gives no reason to leave.
    for (Ship* ship : {open, inside}) {
        LeaveTerrainBeforeWarpingPlan plan(GetShipAI(ship), target);
        // Both ships are vetoed, so the veto alone does not tell the cases apart; the terrain
        // field does, being set only for the ship in the atmosphere.
        EXPECT_EQ(plan.VetoMandateOrChooseStatus(), RPlan::kVeto) << ship->name;
        EXPECT_EQ(plan.terrain, ship == inside ? &atmosphere_ : nullptr) << ship->name;
    }
    // Its run marks the agent as leaving to warp and flies the ship out.
    RShipAI* agent = GetShipAI(inside);
    auto* plan = new LeaveTerrainBeforeWarpingPlan(agent, target);
    // The terrain is assigned by hand, because this target gives the plan no reason of its own to
    // leave.
    plan->terrain = &atmosphere_;
    agent->AddPlan(plan);
    world_.Step(2);
    EXPECT_NE(agent->flags2 & RShipAI::kLeavingTerrainToWarp, 0u);
    world_.Step(600);
    EXPECT_EQ(world_.Failure(), "");
    EXPECT_EQ(FindTerrainContainingShip(inside), nullptr);
}

// The terrain notices, heard by a tiny script.
constexpr uint16_t kEnteredOpcode = 0x8241;
// Both opcode values are repeated as literals in the script text below, so they must be changed in
// both places.
constexpr uint16_t kExitedOpcode = 0x8242;
// Global because the opcode handlers are plain functions and cannot reach the fixture.
std::vector<std::string> g_heard;

// Takes the argument the script left on the stack, which must be popped before the 0 is pushed as
// the opcode's result. A value that yields no string is recorded as "?" and so fails the
// comparison without a crash.
void Record(ScriptProgram* program, const char* kind)
{
    uint16_t tag = 0;
    uint32_t value = 0;
    interpretPopValue(program, &tag, &value);
    const char* text = interpretGetString(program, tag, value);
    g_heard.push_back(std::string(kind) + (text != nullptr ? text : "?"));
    interpretPushInt(program, 0);
}

void RecordEntered(ScriptProgram* program)
{
    Record(program, "in ");
}

void RecordExited(ScriptProgram* program)
{
    Record(program, "out ");
}

class LeaveTerrainNotices : public script_test::ScriptTest, public terrainworld::Terrain {
protected:
    void SetUp() override
    {
        // The script system is set up before the terrain is built, and TearDown undoes the two in
        // the opposite order.
        ScriptTest::SetUp();
        Build();
        g_heard.clear();
        interpretAddOpcode(kEnteredOpcode, RecordEntered);
        interpretAddOpcode(kExitedOpcode, RecordExited);
        // Each procedure fetches its single argument and passes it to its opcode. The indices 1
        // and 2 given to the callbacks in Walk refer to these procedures in their order here.
        program_ = load(R"(
.entry
    halt
.proc entered 1
    push_base
    push 0
    fetch
    op 0x8241
    leave
.proc exited 1
    push_base
    push 0
    fetch
    op 0x8242
    leave
)");
    }
    void TearDown() override
    {
        Free();
        ScriptTest::TearDown();
    }
    // Steps the process once with the ship at each position in turn.
    std::vector<std::string> Walk(const QVBody* terrain, std::initializer_list<RVector> path)
    {
        Ship* ship = Add("Scout", 100.0f, *path.begin());
        EXPECT_EQ(interpretSetShipAICallback(ship, "TerrainEnteredCallback", program_, 1), 1);
        EXPECT_EQ(interpretSetShipAICallback(ship, "TerrainExitedCallback", program_, 2), 1);
        RShipAI* agent = GetShipAI(ship);
        // One process object serves the whole path, since it has to remember between steps whether
        // the ship was inside.
        LeaveTerrainProcess leave(NewObjectCell(const_cast<QVBody*>(terrain)), NewVectorCell({}), NewVectorCell({}),
                                  NewVectorCell({}));
        for (const RVector& at : path) {
            // The ship is placed directly instead of being flown, so each step sees exactly the
            // listed position.
            ship->model->position = Vec3{static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z)};
            EXPECT_EQ(aiworld::StepFor(agent, leave), RProcess::RUNNING);
        }
        ship->system[0] = 1;
        // The list is returned as it stands, including anything heard on an earlier walk that was
        // not cleared.
        return g_heard;
    }

    ScriptProgram* program_ = nullptr;
};

TEST_F(LeaveTerrainNotices, EnteringAndLeavingAreToldOnce)
{
    using Heard = std::vector<std::string>;
    // A first step outside counts as an exit although the ship was never inside; the two later
    // positions are also outside and add nothing.
    EXPECT_EQ(Walk(&atmosphere_, {{0, 0, 30000}, {0, 0, 29000}, {0, 0, 28000}}), Heard({"out VestaAir"}))
        << "starts outside: told on the first step only";
    g_heard.clear();
    // The steps at 5000 and 6000 are silent, 21000 reports the exit, 22000 is still outside, and
    // 9000 reports the entry.
    EXPECT_EQ(Walk(&atmosphere_, {{0, 0, 5000}, {0, 0, 6000}, {0, 0, 21000}, {0, 0, 22000}, {0, 0, 9000}}),
              Heard({"out VestaAir", "in VestaAir"}))
        << "starts inside: nothing first, then out and back in";
    g_heard.clear();
    EXPECT_EQ(Walk(&belt_, {{55000, 0, 0}, {55000, 1500, 0}}), Heard({"out VestaBelt"}));
}

}  // namespace

}  // namespace leaveterrain_test
