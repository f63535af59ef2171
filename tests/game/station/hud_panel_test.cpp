// The HUD's ship panels read back from the 16-bit back buffer: shield percentages by charge with
// the blink of the emptiest, the systems column, and what the target panel shows without a target.
#include "game/ship/resource.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/ship/team.h"
#include "game/station/hud.h"
#include "game/station/hud_draw.h"
#include "game/station/hud_layout.h"
#include "game/station/hudtarget.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/game/station/hud_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scratch.h"
#include "tools/pcxwrite/pcx_writer.h"

#include <gtest/gtest.h>

namespace hud_panel_test {

namespace {

constexpr HudRampFormat kRgb565{11, 31, 5, 63, 0, 31};
// The own panel's region; c = width - 90 = 80 puts the fore percentage at (x + 116, y + 34).
constexpr int kX = 0;
constexpr int kY = 300;
constexpr int kW = 170;

class HudPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testtmp::freshDir("hudpanel");
        ASSERT_TRUE(screen.open(dir, {10}));
        hudSetFont(110);
        hudSetRampFormat(kRgb565);
        hudSetBlendColor(0.0f, 0.0f, 0.0f);
        for (int slot = 1; slot < 102; ++slot) {
            hudSetEntryColor(slot, 1.0f, 1.0f, 1.0f, 1.0f);
        }
        testclock::install(0);
        screen.clear();
        ship = testship::makeShip(10.0f);
        fore = testship::addTop(ship, "ShieldFore", 0.0f);
        fore->maxCharge = 100.0f;
        ship->shieldFacings[0] = fore;
    }
    void TearDown() override
    {
        testclock::uninstall();
        shipFreeAll();
        shipReleaseFreed();
        screen.close();
    }
    // Ink where the fore shield's percentage stands.
    int foreInk() const { return screen.inked(kX + 80 + 30, kY + 34, kX + 80 + 62, kY + 34 + 14); }

    std::filesystem::path dir;
    hudtest::Screen screen;
    Ship* ship = nullptr;
    Resource* fore = nullptr;
};

TEST_F(HudPanel, ShieldPercentageShowsByChargeAndTheEmptiestBlink)
{
    struct Case {
        float charge;
        uint32_t ms;  // 0..332 off-phase of the blink, 333..665 on-phase
        bool inked;
    };
    const Case cases[] = {
        {50.0f, 100, true},   // slot 20: steady
        {20.0f, 400, true},   // slot 26 blinks: on
        {20.0f, 100, false},  // and off
        {26.0f, 100, true},   // band 5, slot 24: the last steady slot
        {0.0f, 400, false},   // an empty facing shows nothing
    };
    for (const Case& c : cases) {
        screen.clear();
        testclock::set(c.ms);
        fore->charge = c.charge;
        hudDrawTargetInfo(ship, nullptr, kX, kY, kW, 128, 0);
        EXPECT_EQ(foreInk() > 0, c.inked) << c.charge << " at " << c.ms;
    }
    screen.clear();
    fore->charge = 50.0f;
    fore->flags &= ~kResOn;
    hudDrawTargetInfo(ship, nullptr, kX, kY, kW, 128, 0);
    EXPECT_EQ(foreInk(), 0) << "a facing that is off shows nothing";
}

// The target panel draws nothing without a ship target; the own panel always names the ship.
// In warp the speed line names the factor the ship warps at, whole; below warp speeds the speed.
TEST_F(HudPanel, TheSpeedLineReadsTheWarpFactorFlown)
{
    struct Case {
        bool warp;
        float factor;
        float speed;
        const char* text;
    };
    const Case cases[] = {
        {true, 9.0f, 90000.0f, "Warp 9"}, {true, 9.99f, 90000.0f, "Warp 9"}, {true, 2.5f, 20000.0f, "Warp 2"},
        {true, 0.0f, 20000.0f, "Warp 1"}, {false, 0.0f, 20000.0f, "Warp 1"}, {true, 9.0f, 300.0f, "300k/s"},
        {true, 9.0f, -40.0f, "-40k/s"},
    };
    Resource* warp = testship::addTop(ship, "Warp", 0.0f);
    for (const Case& c : cases) {
        ship->warp = c.warp ? warp : nullptr;
        warp->data.f = c.factor;
        ship->speed = c.speed;
        char text[32];
        hudSpeedText(text, sizeof text, ship, 1.0f);
        EXPECT_STREQ(text, c.text) << c.factor << " " << c.speed;
    }
    ship->warp = nullptr;
}

TEST_F(HudPanel, TargetPanelNeedsAShipTarget)
{
    std::snprintf(ship->name, sizeof ship->name, "%s", "Ours");
    fore->charge = 50.0f;
    hudDrawTargetInfo(ship, nullptr, kX, kY, kW, 128, 1);
    EXPECT_EQ(screen.inked(0, 0, 640, 480), 0);
    hudDrawTargetInfo(ship, nullptr, kX, kY, kW, 128, 0);
    EXPECT_GT(screen.inked(kX + 29, kY + 26, kX + 29 + 40, kY + 26 + 14), 0) << "the name line";
}


// The systems column of the own panel: labels from x + 1, percentages ending at x + 73, a line
// every 10 pixels from y + 49. The crew line follows the hull only for a ship with people, then a
// blank line; the weapon banks close the column. A long label runs on into its percentage, a
// four-letter one leaves a gap before it.
TEST_F(HudPanel, SystemsColumnHoldsCrewAndWeaponLines)
{
    ship->hull = testship::addTop(ship, "Hull", 0.0f);
    ship->warp = testship::addTop(ship, "Warp", 0.0f);
    Resource* primary = testship::addTop(ship, "Primary", 0.0f);
    testship::addSub(primary, "Bolt", 0.0f)->flags |= kResOnline;
    ship->weaponBanks[0] = primary;
    for (Resource* r : {ship->hull, ship->warp}) {
        r->efficiency = 1.0f;
    }
    // Rows 6..9 of line k are drawn by that line alone (glyphs are 14 tall, lines 10 apart).
    const auto line = [this](int k) { return kY + 55 + 10 * k; };
    const auto shown = [this](int row) { return screen.inked(kX + 1, row, kX + 73, row + 1) > 0; };
    const auto longLabel = [this](int row) { return screen.pixel(kX + 41, row) != 0; };

    struct Case {
        bool crew;
        const char* lines;  // per line: s short label, l long label, - blank
    };
    const Case cases[] = {
        {true, "ss-sl-"},  // Hull, Crew, blank, Warp, Primary
        {false, "s-sl-"},  // Hull, blank, Warp, Primary
    };
    for (const Case& c : cases) {
        if (c.crew) {
            ship->crew = peopleNew();
            PeopleSetQuantity(ship->crew, kPeopleHealthy, 9);
            PeopleSetQuantity(ship->crew, kPeopleDead, 1);
        } else {
            peopleFree(ship->crew);
            ship->crew = nullptr;
        }
        screen.clear();
        hudDrawTargetInfo(ship, nullptr, kX, kY, kW, 128, 0);
        for (int k = 0; c.lines[k] != '\0'; ++k) {
            EXPECT_EQ(shown(line(k)), c.lines[k] != '-') << c.lines << " line " << k;
            if (c.lines[k] != '-') {
                EXPECT_EQ(longLabel(line(k)), c.lines[k] == 'l') << c.lines << " line " << k;
            }
        }
    }
    ship->weaponBanks[0] = nullptr;
}

TEST_F(HudPanel, SpeedMarkersOnTheScale)
{
    const uint32_t* full = hudGetEntryRamp(72);
    ship->maxVelocity = 100.0f;
    struct Case {
        float speed;
        int column;
        int drop;  // rows the backward marker sits lower
    };
    const Case cases[] = {
        {0.0f, 42, 0}, {50.0f, 76, 0}, {150.0f, 110, 0}, {-10.0f, 36, 4}, {-90.0f, 10, 6},
    };
    for (const Case& c : cases) {
        screen.clear();
        ship->speed = c.speed;
        hudDrawTargetInfo(ship, nullptr, kX, kY, kW, 128, 0);
        EXPECT_EQ(screen.pixel(c.column, 342 + c.drop), static_cast<uint16_t>(full[255])) << c.speed;
        EXPECT_EQ(screen.pixel(c.column, 341 + c.drop), 0) << c.speed;
    }

    // The impulse power marker: half the power full speed needs stands half way along the scale.
    ship->speed = 0.0f;
    ship->impulse = testship::addTop(ship, "Impulse", 0.0f);
    const double needed = shipImpulsePowerFor(ship, ship->maxVelocity);
    ASSERT_GT(needed, 0.0);
    ship->impulse->currentPower = static_cast<float>(needed / 2.0);
    screen.clear();
    hudDrawTargetInfo(ship, nullptr, kX, kY, kW, 128, 0);
    const uint32_t* impulse = hudGetEntryRamp(73);
    for (int column : {75, 76, 77}) {
        EXPECT_EQ(screen.pixel(column, 349), static_cast<uint16_t>(impulse[255])) << column;
    }
    EXPECT_EQ(screen.pixel(76, 347), static_cast<uint16_t>(impulse[127]));
    EXPECT_EQ(screen.pixel(75, 347), 0);
}

// A celestial target gets the body panel: name and readings at x + 85, then the installations of
// its PlanetTargets system, each with its condition ending at x + 169.
TEST_F(HudPanel, BodyTargetListsItsInstallations)
{
    Resource* scanners = testship::addTop(ship, "Scanners", 1.0f);
    scanners->flags |= kResOnline;
    scanners->efficiency = 1.0f;
    Ship* body = testship::makeShip(10.0f);
    body->flags2 |= kShip2Celestial;
    std::snprintf(body->name, sizeof body->name, "%s", "Tarsis");
    body->planetTargets = testship::addTop(body, "PlanetTargets", 0.0f);
    for (const char* name : {"Shipyard", "Depot"}) {
        testship::addSub(body->planetTargets, name, 0.0f)->efficiency = 1.0f;
    }
    ship->targetKind = 1;
    ship->targetShip = body;
    ship->target = body;
    hudDrawTargetInfo(ship, nullptr, kX + 200, kY, kW, 128, 1);
    const int x = kX + 200;
    EXPECT_GT(screen.inked(x + 85, kY - 10, x + 95, kY - 6), 0) << "the name line";
    EXPECT_GT(screen.inked(x + 69, kY + 58, x + 79, kY + 64), 0) << "Targets Detected";
    for (int i = 0; i < 2; ++i) {
        const int row = kY + 74 + 10 * i;
        EXPECT_GT(screen.inked(x + 55, row, x + 60, row + 4), 0) << "installation " << i;
        EXPECT_GT(screen.inked(x + 165, row, x + 169, row + 4), 0) << "its condition " << i;
        EXPECT_EQ(screen.inked(x + 169, row, x + 180, row + 4), 0) << "ends at x + 169";
    }
    EXPECT_EQ(screen.inked(x + 55, kY + 94 + 4, x + 169, kY + 94 + 14), 0) << "two lines only";
}

// Sensor precision reads the target as fully seen (its name rather than "Unknown"); sensor info
// adds three lines over the panel ending at x + width - 1.
TEST_F(HudPanel, SensorDisplayOptionsOnTheTargetPanel)
{
    Resource* scanners = testship::addTop(ship, "Scanners", 1.0f);
    scanners->flags |= kResOnline;
    scanners->efficiency = 1.0f;
    Ship* target = testship::makeShip(10.0f);
    std::snprintf(target->name, sizeof target->name, "%s", "Kesh");
    ship->targetKind = 1;
    ship->targetShip = target;
    ship->target = target;
    const int x = 300;
    // The name line from x + 29: "Kesh" ends 39 pixels on, "Unknown" 69.
    const auto nameWidth = [this, x]() {
        int right = -1;
        for (int c = x + 29; c < x + 29 + 100; ++c) {
            right = screen.inked(c, kY + 26, c + 1, kY + 27) > 0 ? c : right;
        }
        return right < 0 ? 0 : right - (x + 29) + 1;
    };
    struct Case {
        int precision;
        int info;
        int width;
    };
    for (const Case& c : {Case{0, 0, 69}, Case{1, 0, 39}, Case{1, 1, 39}}) {
        hudSetDisplayOption(kHudSensorPrecision, c.precision);
        hudSetDisplayOption(kHudSensorInfo, c.info);
        screen.clear();
        hudDrawTargetInfo(ship, nullptr, x, kY, kW, 128, 1);
        EXPECT_EQ(nameWidth(), c.width) << c.precision;
        for (int row : {kY - 36, kY - 25, kY - 14}) {
            EXPECT_EQ(screen.inked(x + kW - 11, row, x + kW - 1, row + 4) > 0, c.info != 0) << row;
            EXPECT_EQ(screen.inked(x + kW - 1, row, 640, row + 4), 0) << row;
        }
    }
    hudSetDisplayOption(kHudSensorPrecision, 0);
    hudSetDisplayOption(kHudSensorInfo, 0);
}

// The own panel's transporter and tractor pictures (46 at x + 154, y + 113; 47 at x + 166,
// y + 96) take their slot from the charge and what the beams hold.
class HudPanelIcons : public HudPanel {
protected:
    void SetUp() override
    {
        HudPanel::SetUp();
        for (const char* name : {"ticon4", "ticon5", "ticon6"}) {
            pcx::Picture p;
            p.width = 2;
            p.height = 2;
            p.palette.assign(768, 0);
            p.pixels.assign(4, 255);
            testtmp::writeFile(dir / "gfx" / (std::string(name) + ".pcx"), pcx::encode(p));
        }
        hudtest::loadPictures();
        // Every slot a colour of its own.
        for (int slot = 1; slot < 102; ++slot) {
            hudSetEntryColor(slot, static_cast<float>(slot % 4) / 3.0f, static_cast<float>(slot / 4 % 5) / 4.0f,
                             static_cast<float>(slot / 20) / 5.0f, 1.0f);
        }
    }
    void TearDown() override
    {
        hudtest::releasePictures();
        HudPanel::TearDown();
    }
    uint16_t colour(int slot) const { return static_cast<uint16_t>(hudGetEntryRamp(slot)[255]); }
};

TEST_F(HudPanelIcons, BeamPicturesByChargeAndHold)
{
    Ship* other = testship::makeShip(10.0f);
    Resource* tractor = testship::addTop(ship, "Tractor Beam", 0.0f);
    Resource* transporter = testship::addTop(ship, "Transporter", 0.0f);
    ship->tractorBeam = tractor;
    ship->transporter = transporter;
    tractor->maxCharge = 10.0f;
    transporter->maxCharge = 10.0f;
    struct Case {
        float charge;
        bool holding;
        bool held;
        int tractorSlot;
        int transporterSlot;
    };
    const Case cases[] = {
        {5.0f, false, false, 42, 43},   // charging: 39 + 3 and 46 - 3
        {10.0f, false, false, 8, 8},    // charged without a target
        {10.0f, true, false, 55, 8},    // holding a ship: cycling from 55 (at time 0)
        {5.0f, false, true, 47, 43},    // held by another ship's beam, whatever the charge
    };
    for (const Case& c : cases) {
        tractor->charge = c.charge;
        transporter->charge = c.charge;
        ship->tractorTarget = c.holding ? other : nullptr;
        ship->tractoredBy = c.held ? other : nullptr;
        screen.clear();
        hudDrawTargetInfo(ship, nullptr, kX, kY, kW, 128, 0);
        EXPECT_EQ(screen.pixel(kX + 166, kY + 96), colour(c.tractorSlot)) << c.charge << c.holding << c.held;
        EXPECT_EQ(screen.pixel(kX + 154, kY + 113), colour(c.transporterSlot)) << c.charge;
    }
    ship->tractorTarget = nullptr;
    ship->tractoredBy = nullptr;
    tractor->flags &= ~kResOn;
    screen.clear();
    hudDrawTargetInfo(ship, nullptr, kX, kY, kW, 128, 0);
    EXPECT_EQ(screen.pixel(kX + 166, kY + 96), 0) << "a beam that is off shows nothing";
}
// The own panel shows picture 45 at x + 173, y + 77 while another team (or the space around) jams
// the ship; its own team's jamming does not count.
TEST_F(HudPanelIcons, EnemyJammingShowsOnTheOwnPanel)
{
    struct Case {
        int team;
        float amount;
        bool shown;
    };
    ship->team = 1;
    for (const Case& c : {Case{1, 5.0f, false}, Case{2, 5.0f, true}, Case{-1, 0.5f, true}, Case{2, 0.0f, false}}) {
        teamClearJamming();
        if (c.team < 0) {
            teamAddEnvironmentJamming(c.amount);
        } else {
            Ship* jammer = testship::makeShip(10.0f);
            jammer->team = c.team;
            Resource* jamming = testship::addTop(jammer, "Jamming", c.amount);
            jamming->currentPower = c.amount;
            teamAddJamming(jamming);
        }
        screen.clear();
        hudDrawTargetInfo(ship, nullptr, kX, kY, kW, 128, 0);
        EXPECT_EQ(screen.pixel(kX + 173, kY + 77) == colour(7), c.shown) << c.team << " " << c.amount;
    }
    teamClearJamming();
}
}  // namespace

namespace {

TEST(HudPanelText, DistancesTakeTheirUnits)
{
    struct Case {
        double d;
        const char* text;
    };
    const Case cases[] = {
        {50000.0, "50000k"}, {99999.9, "99999k"},    {100000.0, "100mk"},
        {250000.0, "250mk"}, {300000000.0, "300bk"}, {0.0, "0k"},
    };
    for (const Case& c : cases) {
        char text[32];
        hudDistanceText(text, static_cast<int>(sizeof text), c.d);
        EXPECT_STREQ(text, c.text) << c.d;
    }
    char small[4] = {'#', '#', '#', '#'};
    hudDistanceText(small, 3, 250000.0);
    EXPECT_STREQ(small, "25") << "cut to its buffer";
    EXPECT_EQ(small[3], '#');
}

}  // namespace

}  // namespace hud_panel_test
