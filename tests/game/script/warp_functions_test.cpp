// The scripts' warp and star-system functions over demo ships and two star systems made in code.
#include "game/script/lib_game.h"
#include "engine/viewport.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/space/galaxy.h"
#include "game/space/sky.h"
#include "game/space/warp.h"
#include "ship_script_fixture.h"
#include "zwk/color.h"

#include <cstring>
#include <string>
#include <vector>

using namespace script_test;

namespace {

class WarpFunctionsTest : public ShipScriptTest {
protected:
    void SetUp() override
    {
        ShipScriptTest::SetUp();
        ASSERT_TRUE(spaceAllocQVSystems(2));
        place(0, "Tarvos", 0);
        place(1, "Vesk Reach", 1);
        warpSystemListClear();
    }

    void TearDown() override
    {
        for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
            warpClearDestination(s);
        }
        spaceFreeQVSystems();
        warpSystemListClear();
        ShipScriptTest::TearDown();
    }

    // The warp order's steps that reach the scripts, as its processes run them: the pre-warp
    // procedure gates the departure, the cruise ends at the stored destination, and the arrival
    // tells the warp-complete procedure. True when the ship went.
    static bool flyStoredWarp(Ship* ship)
    {
        const int* d = warpGetDestination(ship);
        if (d == nullptr || warpPreWarpCheck(ship) == 0) {
            return false;
        }
        const int quadrant[3] = {d[0], d[1], d[2]};
        const int sector[3] = {d[3], d[4], d[5]};
        const int system[3] = {d[6], d[7], d[8]};
        shipSetGalaxyPosition(ship, quadrant, sector, system);
        warpCompleteCallback(ship);
        return true;
    }

    // A system of the one sector whose system x is x.
    static void place(int row, const char* name, int x)
    {
        QVSystem* s = spaceQVSystem(row);
        std::strncpy(s->name, name, sizeof s->name - 1);
        s->location = GalaxyLocation{};
        s->location.system[0] = x;
    }
};

TEST_F(WarpFunctionsTest, WarpChecksTheSystemBeforeTheShip)
{
    const uint32_t h = ship();
    EXPECT_EQ(failure(" push 12345\n push \"Nowhere\"\n push 0\n push \"\"\n warp"), "Invalid system name passed to warp.")
        << "the system is looked up first";
    EXPECT_EQ(failure(" push 12345\n push \"vesk reach\"\n push 0\n push \"\"\n warp"), "Invalid ship handle passed to warp.");
    EXPECT_EQ(failure(" push " + lit(h) + "\n push \"Vesk Reach\"\n push 0\n push 3\n warp"), "Invalid arg 3 to warp");
    EXPECT_EQ(failure(" push " + lit(h) + "\n push \"Vesk Reach\"\n push 1.5\n warpto"), "Invalid arg 3 to warp");
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"Vesk Reach\"\n push 2.0\n push \"go\"\n warp"));
    // The planet is taken whatever its tag: here the bits of the float 2.0.
    const int* d = warpGetDestination(at(h));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d[6], 1);
    EXPECT_EQ(d[kWarpPlanetField], 0x40000000);
    // The warp order flies the ship; its flight ends in the warp module.
    EXPECT_TRUE(flyStoredWarp(at(h)));
    EXPECT_EQ(at(h)->system[0], 1) << "with no pre-warp procedure every warp goes";
}

TEST_F(WarpFunctionsTest, PreWarpProcedureDecides)
{
    struct Case {
        const char* answer;
        int goes;
        float before;  // Warp's desired output before the helm's warp order; 0: Warp was off
    };
    const Case cases[] = {{"0", 0, 0.0f}, {"1", 1, 0.0f}, {"\"go\"", 0, 10.0f}, {"7", 1, 10.0f}};
    for (const Case& c : cases) {
        const uint32_t h = ship();
        ScriptProgram* p = load(".entry\n push %ask\n prewarp\n push %done\n setwarpcomplete\n halt\n"
                                ".proc ask 1\n push_base\n push " + std::string(c.answer) + "\n leave\n"
                                ".proc done 1\n push_base\n push 0\n fetch\n push $arrived\n store_external\n"
                                " push 0\n leave\n");
        ASSERT_EQ(exportDeclareVariable(p, "arrived"), 0);
        exportSetValue("arrived", kTagInt, 0, nullptr);
        interpret(p, 1000);
        ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"Vesk Reach\"\n push 0\n warpto"));
        // The helm's warp order raised Warp's power and gave it the focus: a refused warp gives
        // both back (or the phasers go on without power), a warp that goes keeps them.
        Ship* s = at(h);
        ASSERT_NE(s->warp, nullptr);
        s->warpLoan = c.before > 0.0f ? 2 : 1;
        s->warpLoanFocus = s->impulse;
        s->warpLoanOutput = c.before;
        resourceActivate(s->warp);
        resourceSetDesiredOutput(s->warp, 40.0f);
        s->focus = s->warp;
        // The warp order's flight ends in the warp module, which asks the pre-warp procedure.
        flyStoredWarp(s);
        EXPECT_EQ(s->system[0], c.goes) << c.answer;
        EXPECT_EQ((s->warp->flags & kResOn) != 0, c.goes != 0 || c.before > 0.0f) << c.answer;
        EXPECT_FLOAT_EQ(s->warp->desiredOutput, c.goes != 0 ? 40.0f : c.before) << c.answer;
        EXPECT_EQ(s->focus, c.goes != 0 ? s->warp : s->impulse) << c.answer;
        EXPECT_EQ(s->warpLoan, 0) << c.answer;
        uint16_t tag = 0;
        uint32_t arrived = 0;
        const char* text = nullptr;
        exportFindVariable("arrived", &tag, &arrived, &text);
        EXPECT_EQ(arrived, c.goes != 0 ? h : 0u) << "the warp-complete procedure hears of the ship";
        interpretFreeProgram(p);
        forget(p);
        ScriptProgram* q = nullptr;
        int procedure = 0;
        EXPECT_EQ(warpGetCallback(kWarpCallPreWarp, &q, &procedure), 0) << "a freed program's pairs go";
    }
}

TEST_F(WarpFunctionsTest, DestinationsAndNames)
{
    const uint32_t h = ship();
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"Vesk Reach\"\n push 2\n setWarpName\n push " + lit(h) +
                     "\n shipgetwarpname"));
    EXPECT_STREQ(interpretGetString(last_, top().tag, top().bits), "Vesk Reach");
    ASSERT_TRUE(runs(" push " + lit(h) + "\n getWarpTargetPlanet"));
    EXPECT_EQ(top().i(), 2);
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"Nowhere\"\n push 2\n setWarpName\n push " + lit(h) +
                     "\n getWarpTargetPlanet"));
    EXPECT_EQ(top().i(), -1) << "an unknown name clears the destination";

    ASSERT_TRUE(runs(" push 0\n push 0\n push 0\n push 0\n push 0\n push 0\n push 1\n push 0\n push 0\n getWarpQSSName"));
    EXPECT_STREQ(interpretGetString(last_, top().tag, top().bits), "Vesk Reach");
    ASSERT_TRUE(runs(" push 0\n push 0\n push 0\n push 0\n push 0\n push 0\n push 9\n push 0\n push 0\n getWarpQSSName"));
    EXPECT_EQ(top().tag, kTagInt) << "no system there: the int 0";
    EXPECT_EQ(top().bits, 0u);

}

// A destination reference is the handle of the ship holding the record (what the Warp system's
// use procedure is given): setwarptarget copies its triples with its own planet, getWarpTargetName
// names the system there; anything else names no record and changes nothing.
TEST_F(WarpFunctionsTest, DestinationReferencesAreShipsHoldingARecord)
{
    const uint32_t h = ship();
    const uint32_t holder = ship(0, 0, 100);
    const uint32_t bare = ship(0, 0, 200);
    ASSERT_TRUE(runs(" push " + lit(holder) + "\n push \"Vesk Reach\"\n push 2\n setWarpName"));
    for (const std::string& reference : {std::string("0"), std::string("305419896"), lit(bare)}) {
        ASSERT_TRUE(runs(" push " + lit(h) + "\n push " + reference + "\n push 1\n setwarptarget\n push " +
                         reference + "\n getWarpTargetName"))
            << reference;
        EXPECT_EQ(top().tag, kTagInt) << reference;
        EXPECT_EQ(top().bits, 0u) << reference;
        EXPECT_EQ(warpGetDestination(at(h)), nullptr) << reference;
    }

    ASSERT_TRUE(runs(" push " + lit(h) + "\n push " + lit(holder) + "\n push 1\n setwarptarget\n push " +
                     lit(holder) + "\n getWarpTargetName"));
    EXPECT_STREQ(interpretGetString(last_, top().tag, top().bits), "Vesk Reach");
    const int* d = warpGetDestination(at(h));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d[6], 1);
    EXPECT_EQ(d[kWarpPlanetField], 1) << "the planet argument, not the holder's";
    // A ship may name its own record: the triples outlive the record that setting replaces.
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push " + lit(h) + "\n push 3\n setwarptarget"));
    d = warpGetDestination(at(h));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d[6], 1);
    EXPECT_EQ(d[kWarpPlanetField], 3);
    // A record where no system lies has no name; a ship whose handle names no ship is left alone.
    ASSERT_TRUE(runs(" push " + lit(holder) + "\n push 0\n push 0\n push 0\n push 0\n push 0\n push 0\n"
                     " push 9\n push 0\n push 0\n push 0\n setwarpqss\n push " + lit(holder) + "\n getWarpTargetName"));
    EXPECT_EQ(top().tag, kTagInt);
    EXPECT_EQ(top().bits, 0u);
    EXPECT_TRUE(runs(" push 5\n push " + lit(holder) + "\n push 1\n setwarptarget"));
    EXPECT_EQ(failure(" push " + lit(h) + "\n push 1.5\n push 1\n setwarptarget"), "Invalid arg 2 given to setwarptarget");
    EXPECT_EQ(failure(" push 1.5\n getWarpTargetName"), "Invalid arg 1 to getWarpTargetName");
}

TEST_F(WarpFunctionsTest, ArrivalPositions)
{
    const uint32_t h = ship();
    const uint32_t a = ship(0, 0, 0);
    const uint32_t b = ship(100, 200, 300);
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push " + lit(a) + "\n push " + lit(b) + "\n push 0.5\n"
                     " setwarppositionbetween\n push " + lit(h) + "\n push 2\n shipGetWarpPos"));
    EXPECT_FLOAT_EQ(top().f(), 150.0f);
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push 1\n push 2\n push 3\n setwarpposition\n push " + lit(h) +
                     "\n push 1\n shipGetWarpPos"));
    EXPECT_FLOAT_EQ(top().f(), 2.0f);
    EXPECT_EQ(failure(" push " + lit(h) + "\n push 3\n shipGetWarpPos"), "shipGetWarpPos: invalid axis 3");
    EXPECT_EQ(failure(" push " + lit(h) + "\n push -1\n shipGetWarpPos"), "shipGetWarpPos: invalid axis -1");
    EXPECT_EQ(failure(" push 77\n push 1\n shipGetWarpPos"), "shipGetWarpPos: Couldn't find ship");
    EXPECT_EQ(failure(" push 77\n push 1\n push 2\n push 3\n setwarpposition"), "setwarpposition: Couldn't find ship");
}

TEST_F(WarpFunctionsTest, SystemNameList)
{
    ASSERT_TRUE(runs(" push \"Vesk\"\n warpaddsys\n push \"Vesk\"\n warpaddsys\n push \"Vesk\"\n warpdelsys"));
    EXPECT_EQ(warpSystemListCount(), 1) << "one of the two duplicates goes";
    struct Case {
        const char* name;
        int32_t found;
    };
    const Case cases[] = {{"Vesk", 1}, {"VESK", 0}, {"Ves", 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(runs(std::string(" push \"") + c.name + "\"\n warpQuerySys"));
        EXPECT_EQ(top().i(), c.found) << c.name;
    }
    const std::string longName(40, 'x');
    ASSERT_TRUE(runs(" push \"" + longName + "\"\n warpaddsys"));
    EXPECT_EQ(std::strlen(warpSystemListEntry(1)), 31u);
    ASSERT_TRUE(runs(" warpclearsys\n push \"Vesk\"\n warpQuerySys"));
    EXPECT_EQ(top().i(), 0);
    EXPECT_EQ(failure(" push 4\n warpaddsys"), "Invalid arg1 passed to warpaddsys");
}

TEST_F(WarpFunctionsTest, SpaceColourPicksTheView)
{
    // A palette of black and blues with one pure red, at entry 200.
    std::vector<uint8_t> palette(768, 0);
    for (int i = 1; i < 256; ++i) {
        palette[static_cast<size_t>(i * 3 + 2)] = static_cast<uint8_t>(i);
    }
    palette[600] = 255;
    palette[602] = 0;
    color_reset();
    ASSERT_EQ(color_build_table_from_palette(palette.data(), nullptr), 0);
    const int red = 200;
    struct Case {
        const char* rgb;
        int index;
    };
    // Components outside 0..1 are held to the table's range instead of indexing beyond it.
    const Case cases[] = {{"0\n push 0\n push 0", 0},      {"0.02\n push 0\n push 0", 0},
                          {"1\n push 0\n push 0", red},     {"5.0\n push -3.0\n push 0", red},
                          {"1000000.0\n push 0\n push 0", red}};
    for (const Case& c : cases) {
        spaceSetAtmosphereView(99);
        ASSERT_TRUE(runs(std::string(" push ") + c.rgb + "\n spacesetcolor")) << c.rgb;
        EXPECT_EQ(spaceGetAtmosphere(), c.index) << c.rgb;
    }
    EXPECT_EQ(failure(" push \"r\"\n push 0\n push 0\n spacesetcolor"), "Invalid type given to spacesetcolor");

    // With a view: a colour fogs it toward that colour and shortens it, and takes the shields
    // down; black clears the fog, gives the far view back and lets the shields return.
    Viewport* view = viewportCreateDefault();
    ASSERT_NE(view, nullptr);
    viewportSetCurrent(view);
    ASSERT_TRUE(runs(" push 1\n push 0\n push 0\n spacesetcolor"));
    EXPECT_EQ(view->fog_colour, red);
    EXPECT_EQ(view->clear_colour, red);
    EXPECT_FLOAT_EQ(view->far_clip, 4000.0f);
    EXPECT_FLOAT_EQ(view->fog_end, 1.0f);
    EXPECT_FLOAT_EQ(view->fog_density, 0.75f);
    EXPECT_EQ(shipGetShieldSuppression(), 1);
    ASSERT_TRUE(runs(" push 0\n push 0\n push 0\n spacesetcolor"));
    EXPECT_EQ(view->fog_colour, 0);
    EXPECT_FLOAT_EQ(view->fog_density, 0.0f);
    EXPECT_FLOAT_EQ(view->far_clip, 80000.0f);
    EXPECT_EQ(shipGetShieldSuppression(), 0);
    viewportSetCurrent(nullptr);
    viewportFree(view);
    color_reset();
}

}  // namespace
