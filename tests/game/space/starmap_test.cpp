// The star map: its levels and cell cursor, the next and previous system of a sector, the point
// cursor, body icons and their picking, the course line's clipping, the icon tables of a long
// body list, the station's picture over the map and the nebula's dust.
#include "game/space/starmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/lwo.h"
#include "engine/math.h"
#include "engine/sprite.h"
#include "game/base/bmp.h"
#include "game/base/icon.h"
#include "game/base/random.h"
#include "game/space/atmosphere.h"
#include "game/ship/ship.h"
#include "game/space/galaxy.h"
#include "game/ui/window.h"
#include "tests/engine/engine_files.h"
#include "tests/support/ui_screen.h"
#include "tools/lwowrite/lwob_writer.h"

namespace {

// Icons are read from the scratch folder as the ".pcx" pictures of their names, as the game's
// resolver finds them.
const char* iconPath(const char* name)
{
    // The returned pointer leads into this one string, so it is good only until the next call
    // overwrites it.
    static std::string path;
    path = name;
    // Only a name ending in ".icn" is changed: "01qvs000.icn" becomes "01qvs000.pcx". Other names,
    // and those without a dot, come back as they are.
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.substr(dot) == ".icn") {
        path = path.substr(0, dot) + ".pcx";
    }
    return path.c_str();
}

// Gives each test a 640 x 480 window and a freshly reset map, with icons looked up through
// iconPath. The helpers build a system, its icon pictures and a ship inside it. The map, the
// system table, the nebula and the location keys are global, so TearDown restores them even when a
// failed assertion ends a test early.
class StarMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // mapPixel counts on this width of 640 when it steps from row to row.
        ASSERT_GE(windowCreate("fullscreen", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowSelect("fullscreen"), 0);
        // One test overwrites the live key table; this copy is what TearDown writes back.
        std::memcpy(savedKeys_, locationKeyTable(), sizeof savedKeys_);
        starmapReset();
        starmapSetZoom(3.0f);  // the whole box in view
        imageSetPathResolver(iconPath);
        testfiles::install();
    }
    void TearDown() override
    {
        nebulaFree();
        starmapReset();
        imageSetPathResolver(nullptr);
        std::memcpy(const_cast<int32_t*>(locationKeyTable()), savedKeys_, sizeof savedKeys_);
        spaceFreeQVSystems();
        spaceClearSystemIndex();
        testui::stop();
    }

    // A text-defined system at system (x, 0, 0) of sector 0: a sun, then planets on circles of the
    // given radii (0: no orbit).
    static QVSystem* makeSystem(int row, int x, const std::vector<float>& radii)
    {
        // The row must already exist, so a test calls spaceAllocQVSystems before this.
        QVSystem* s = spaceQVSystem(row);
        s->location = GalaxyLocation{{0, 0, 0}, {0, 0, 0}, {x, 0, 0}};
        s->warpInBody = -1;
        // With the other coordinates at 0 the index key is x * 32: system 2 is found under 64.
        spaceSetSystemIndex(x * 32, row);
        // Body 0 is the sun and takes no radius, so body i uses radii[i - 1]. Two radii give three
        // bodies.
        const int count = 1 + static_cast<int>(radii.size());
        for (int i = 0; i < count; ++i) {
            s->bodies[i] = static_cast<QVBody*>(std::calloc(1, sizeof(QVBody)));
            s->bodies[i]->type = i == 0 ? kQVBodySun : kQVBodyPlanet;
            std::snprintf(s->bodies[i]->name, sizeof s->bodies[i]->name, "Body %d", i);
            if (i > 0) {
                // Equal axes make the orbit a circle with the sun at its centre.
                s->bodies[i]->orbit.major = radii[static_cast<size_t>(i - 1)];
                s->bodies[i]->orbit.minor = radii[static_cast<size_t>(i - 1)];
                s->bodies[i]->orbit.period = 1000.0f;
            }
        }
        s->bodyCount = count;
        return s;
    }

    // Tests that skip this have no icon pictures at all, which is how the missing-icon case comes
    // about.
    static void writeIcons()
    {
        const std::vector<uint8_t> pixels(8 * 8, 200);
        ASSERT_TRUE(testui::writePcx("01qvs000.pcx", 8, 8, pixels));
        ASSERT_TRUE(testui::writePcx("01qvp000.pcx", 8, 8, pixels));
    }

    // A ship of sector 0, system (x, 0, 0).
    static Ship* shipAt(int x)
    {
        Ship* ship = shipNew();
        for (int i = 0; i < 3; ++i) {
            ship->quadrant[i] = 0;
            ship->sector[i] = 0;
            ship->system[i] = i == 0 ? x : 0;
        }
        return ship;
    }

    int32_t savedKeys_[16] = {};
};

TEST_F(StarMapTest, CursorMovesStopAtTheGridEdgesOfEachLevel)
{
    starmapOpen(nullptr, 10, 10, 200, 200, nullptr);
    struct Case {
        int flags;
        int grid;
    };
    // Each level has its own grid: 4 cells a side for the quadrant and 32 for a sector.
    for (const Case c : {Case{kStarmapQuadrantView, 4}, Case{kStarmapSectorView, 32}}) {
        ASSERT_EQ(starmapDraw(nullptr, c.flags), 1);
        EXPECT_EQ(starmapGetLevel(), c.flags);
        int cell[3];
        // One axis is pushed below 0, one moves by a plain step and one goes far past the end, so
        // each axis is seen to be limited by itself: 100 becomes 3 or 31.
        starmapMoveCursor(-5, 1, 100);
        starmapGetCellCursor(cell);
        EXPECT_EQ(cell[0], 0) << "level " << c.flags;
        EXPECT_EQ(cell[1], 1);
        EXPECT_EQ(cell[2], c.grid - 1);
        // Now the other way: 12 or 96 cells up on the first axis, and 7 down from cell 1 on the
        // second.
        starmapMoveCursor(c.grid * 3, -7, 0);
        starmapGetCellCursor(cell);
        EXPECT_EQ(cell[0], c.grid - 1);
        EXPECT_EQ(cell[1], 0);
        int kind = -1;
        starmapGetCurrentItem(&kind);
        EXPECT_EQ(kind, kStarmapItemCell) << "the cursor cell becomes the current item";
    }
}

TEST_F(StarMapTest, NextAndPreviousSystemWrapRoundTheSectorAndStayInAnEmptyOne)
{
    spaceBuildKeyTable();
    const int quadrant[3] = {0, 0, 0};
    const int sector[3] = {1, 2, 3};
    // The table has one entry for each of the 32 * 32 * 32 cells, with -1 for a cell without a
    // system. It belongs to the caller, who must release it with delete[].
    int32_t* table = spaceBuildSectorTable(quadrant, sector);
    std::vector<int> occupied;
    for (int n = 0; n < 32 * 32 * 32; ++n) {
        if (table[n] != -1) {
            occupied.push_back(n);
        }
    }
    delete[] table;
    ASSERT_GE(occupied.size(), 2u) << "a generated sector holds systems";
    // Undoes n = x + 32 * y + 1024 * z. For n = 1058 that gives 1058 & 31 = 2, 33 & 31 = 1 and
    // 1058 >> 10 = 1, so cell (2, 1, 1).
    const auto triple = [](int n) { return std::vector<int>{n & 31, (n >> 5) & 31, n >> 10}; };
    const auto cursor = [] {
        int c[3];
        starmapGetCellCursor(c);
        return std::vector<int>{c[0], c[1], c[2]};
    };
    starmapOpen(nullptr, 0, 0, 100, 100, nullptr);
    const std::vector<int> last = triple(occupied.back());
    // Starting on the last occupied cell makes the very next step wrap.
    starmapSetView(sector, last.data());
    EXPECT_EQ(starmapGetLevel(), kStarmapSectorView);
    EXPECT_EQ(starmapCursorOccupied(), 1);
    starmapNextSystem();
    EXPECT_EQ(cursor(), triple(occupied.front())) << "past the last cell the search goes on from cell 0";
    starmapPrevSystem();
    EXPECT_EQ(cursor(), last) << "and back round the other way";
    starmapPrevSystem();
    EXPECT_EQ(cursor(), triple(occupied[occupied.size() - 2]));

    // A sector without systems: the search ends and the cursor stays.
    int32_t key = 1;
    // Looks for the first positive entry whose multiple by 25 places no star; that value then
    // fills the whole table.
    while (spaceGeneratedStarAt(25 * key) != 0) {
        ++key;
    }
    // Every entry the same: every cell of every sector has the key 25 x entry, which places no star.
    for (int i = 0; i < 16; ++i) {
        // Writes through the const pointer into the table the map really reads, so the change
        // reaches every later lookup until TearDown undoes it.
        const_cast<int32_t*>(locationKeyTable())[i] = key;
    }
    const int here[3] = {5, 6, 7};
    starmapSetView(sector, here);
    EXPECT_EQ(starmapCursorOccupied(), 0);
    // With no system to find, both searches have to stop after going round the sector, or the test
    // would hang here.
    starmapNextSystem();
    starmapPrevSystem();
    EXPECT_EQ(cursor(), (std::vector<int>{5, 6, 7}));
}

TEST_F(StarMapTest, PointCursorIsClampedAndClearedWithoutTheCallback)
{
    // Static because the callback captures nothing and can't reach a local variable. It is set to
    // 0 apart from its definition, since a repeated run in the same process would keep the old
    // count.
    static int calls = 0;
    calls = 0;
    starmapOpen(nullptr, 0, 0, 100, 100, nullptr);
    starmapSetPointCallback([] { ++calls; });
    struct Case {
        int in[3];
        int out[3];
    };
    // Each coordinate is limited to 0..15 by itself: (-4, 7, 99) becomes (0, 7, 15). A single -1,
    // as in the second case, is clamped to 0 and doesn't clear the cursor.
    const Case cases[] = {{{-4, 7, 99}, {0, 7, 15}}, {{15, 16, -1}, {15, 15, 0}}, {{3, 3, 3}, {3, 3, 3}}};
    for (const Case& c : cases) {
        starmapSetPointCursor(c.in[0], c.in[1], c.in[2]);
        int cell[3];
        ASSERT_EQ(starmapGetPointCursor(cell), 1);
        EXPECT_EQ(std::vector<int>(cell, cell + 3), std::vector<int>(c.out, c.out + 3));
    }
    EXPECT_EQ(calls, 3);
    // From (3, 3, 3) the move reaches (23, -17, 3) and is clamped to (15, 0, 3). It runs the
    // callback once more.
    starmapMovePointCursor(20, -20, 0);
    int cell[3];
    starmapGetPointCursor(cell);
    EXPECT_EQ(std::vector<int>(cell, cell + 3), (std::vector<int>{15, 0, 3}));
    EXPECT_EQ(calls, 4);
    // All three at -1 mean no cursor, unlike a lone -1, which is clamped.
    starmapSetPointCursor(-1, -1, -1);
    EXPECT_EQ(starmapGetPointCursor(nullptr), 0);
    EXPECT_EQ(calls, 4) << "clearing runs no callback";
    // A cell's centre maps back to the cell.
    for (int c = 0; c < 16; ++c) {
        // As c runs from 0 to 15 the first axis climbs and the second falls, so both pass through
        // every cell, and swapped axes would show.
        const int in[3] = {c, 15 - c, 7};
        float p[3];
        starmapCellToPoint(in, p);
        int back[3];
        starmapPointToCell(p, back);
        EXPECT_EQ(std::vector<int>(back, back + 3), std::vector<int>(in, in + 3));
    }
}

TEST_F(StarMapTest, SystemLevelDrawsOrbitsAndIconsAndAClickPicksTheNearestBody)
{
    writeIcons();
    ASSERT_TRUE(spaceAllocQVSystems(1));
    QVSystem* system = makeSystem(0, 2, {4000.0f, 9000.0f});
    Ship* ship = shipAt(2);
    ASSERT_NE(ship, nullptr);
    starmapOpen(ship, 0, 0, 320, 240, nullptr);
    static int picked = -2;
    // -2 is neither a body index nor the -1 used for none, so it shows that the callback has not
    // run.
    picked = -2;
    starmapSetBodyClickCallback([](int index) { picked = index; });
    starmapSetViewDirection(0.0f, -1.0f, 0.0f);  // from above: the icons do not overlap
    ASSERT_EQ(starmapDraw(ship, kStarmapSystemView), 1);
    EXPECT_EQ(starmapBodyIconCount(), 3);
    int icons = 0;
    int orbits = 0;
    starmapDrawnCounts(&icons, &orbits);
    // The sun has an icon but no orbit, hence three icons and two orbits.
    EXPECT_EQ(orbits, 2);
    EXPECT_EQ(icons, 3);
    int box[4];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(starmapBodyHitBox(i, box, nullptr), 1) << "body " << i;
    }
    ASSERT_EQ(starmapBodyHitBox(2, box, nullptr), 1);
    // The hit box holds left, top, right and bottom, so this is the middle of body 2's icon.
    starmapClickAt((box[0] + box[2]) / 2, (box[1] + box[3]) / 2);
    EXPECT_EQ(picked, 2);
    EXPECT_EQ(starmapGetSelectedBody(), 2);
    ASSERT_NE(starmapGetSelectedBodyRecord(), nullptr);
    EXPECT_STREQ(starmapGetSelectedBodyRecord()->name, "Body 2");
    starmapClickAt(1, 1);
    EXPECT_EQ(picked, 2) << "a click on no icon picks nothing";

    // Overlapping icons: planets held still on the z axis, the camera on it; the nearer wins.
    system->bodies[1]->orbit.period = 0.0f;
    system->bodies[2]->orbit.period = 0.0f;
    starmapSetViewDirection(0.0f, 0.0f, 1.0f);
    starmapDraw(ship, kStarmapSystemView);
    float depth[3] = {};
    int boxes[3][4];
    int shown = 0;
    for (int i = 0; i < 3; ++i) {
        // The call returns 1 for a body with a hit box, so the sum counts the shown bodies while
        // the boxes and depths are gathered.
        shown += starmapBodyHitBox(i, boxes[i], &depth[i]);
    }
    ASSERT_EQ(shown, 3);
    int overlaps = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (i == j) {
                continue;
            }
            // The middle of the overlap of two boxes. Spans 10..20 and 16..30 give (16 + 20) / 2 =
            // 18, inside both. Separate spans 10..14 and 20..30 give 17, inside neither, which the
            // next check throws out.
            const int x = (std::max(boxes[i][0], boxes[j][0]) + std::min(boxes[i][2], boxes[j][2])) / 2;
            const int y = (std::max(boxes[i][1], boxes[j][1]) + std::min(boxes[i][3], boxes[j][3])) / 2;
            if (x < boxes[i][0] || x > boxes[i][2] || x < boxes[j][0] || x > boxes[j][2] || y < boxes[i][1] ||
                y > boxes[i][3] || y < boxes[j][1] || y > boxes[j][3]) {
                continue;
            }
            ++overlaps;
            // Reset before each click so that an earlier pick can't pass for this one.
            picked = -2;
            starmapClickAt(x, y);
            int nearest = -1;
            // All three boxes are searched, not just i and j, because the third body may cover the
            // same point and be nearer still.
            for (int k = 0; k < 3; ++k) {
                const bool inside = x >= boxes[k][0] && x <= boxes[k][2] && y >= boxes[k][1] && y <= boxes[k][3];
                if (inside && (nearest < 0 || depth[k] < depth[nearest])) {
                    nearest = k;
                }
            }
            EXPECT_EQ(picked, nearest) << "bodies " << i << " and " << j;
        }
    }
    // Without this the test would pass even if no icons overlapped and no click was ever made.
    EXPECT_GT(overlaps, 0) << "the planets stand on the line of sight";
    // The map was opened with this ship, so it is closed before the ship is freed.
    starmapClose();
    EXPECT_EQ(iconCount(), 0) << "the map frees its icons";
    shipFree(ship);
}

TEST_F(StarMapTest, AnOrbitlessPlanetEndsTheOrbitsAndMissingIconsLeaveNoHitBox)
{
    ASSERT_TRUE(spaceAllocQVSystems(1));
    // The orbitless planet stands between two with orbits. The one at 8000 comes after it and is
    // not drawn, which leaves one orbit.
    makeSystem(0, 0, {3000.0f, 0.0f, 8000.0f});
    Ship* ship = shipAt(0);
    starmapOpen(ship, 0, 0, 200, 200, nullptr);
    starmapDraw(ship, kStarmapSystemView);
    int orbits = -1;
    starmapDrawnCounts(nullptr, &orbits);
    EXPECT_EQ(orbits, 1) << "the planet without an orbit ends the loop";
    // No icon pictures were written for this test, so no body gets an icon or a hit box.
    EXPECT_EQ(starmapBodyIconCount(), 0);
    int box[4];
    EXPECT_EQ(starmapBodyHitBox(1, box, nullptr), 0);
    starmapClose();
    shipFree(ship);
}

TEST_F(StarMapTest, IconTablesHoldTheWholeBodyList)
{
    writeIcons();
    ASSERT_TRUE(spaceAllocQVSystems(1));
    std::vector<float> radii;
    // Starts at 1 because the sun takes the first place: kQVMaxBodies - 1 radii fill the body list
    // exactly.
    for (int i = 1; i < kQVMaxBodies; ++i) {
        radii.push_back(1000.0f * static_cast<float>(i));
    }
    makeSystem(0, 0, radii);
    Ship* ship = shipAt(0);
    starmapOpen(ship, 0, 0, 200, 200, nullptr);
    starmapSetViewDirection(0.0f, -1.0f, 0.0f);
    starmapDraw(ship, kStarmapSystemView);
    EXPECT_EQ(starmapBodyIconCount(), kQVMaxBodies);
    int icons = 0;
    starmapDrawnCounts(&icons, nullptr);
    EXPECT_EQ(icons, kQVMaxBodies);
    int box[4];
    // The first index past the full list has to be refused rather than read from beyond the
    // tables.
    EXPECT_EQ(starmapBodyHitBox(kQVMaxBodies, box, nullptr), 0);
    starmapClose();
    EXPECT_EQ(iconCount(), 0);
    shipFree(ship);
}

TEST_F(StarMapTest, CourseSegmentsAreClippedToTheBox)
{
    // b2 is the expected far end after clipping; it isn't looked at when the segment is dropped.
    struct Case {
        float a[3], b[3];
        int kept;
        float b2[3];
    };
    const Case cases[] = {
        {{0, 0, 0}, {300, 0, 0}, 1, {100, 0, 0}},
        {{0, 0, 0}, {50, 50, -50}, 1, {50, 50, -50}},
        {{200, 0, 0}, {300, 0, 0}, 0, {}},
        {{-50, 0, 0}, {-50, 400, 400}, 1, {-50, 100, 100}},
    };
    for (const Case& c : cases) {
        // The clip moves the end points in place, so it works on copies and the case table stays
        // whole.
        float a[3] = {c.a[0], c.a[1], c.a[2]};
        float b[3] = {c.b[0], c.b[1], c.b[2]};
        // The box reaches 100 either way on each axis. In the last case (-50, 400, 400) leaves it
        // a quarter of the way along, giving (-50, 100, 100). In each kept case the start lies
        // inside, so only the far end is compared.
        ASSERT_EQ(starmapClipSegment(a, b, 100.0f), c.kept);
        if (c.kept != 0) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(b[i], c.b2[i], 1e-3f);
            }
        }
    }
}

TEST_F(StarMapTest, LevelScalesAndTheRestOfTheState)
{
    // For the two grid levels the scale is half the grid: 4 / 2 = 2 and 32 / 2 = 16.
    EXPECT_EQ(starmapLevelScale(kStarmapQuadrantView), 2.0f);
    EXPECT_EQ(starmapLevelScale(kStarmapSectorView), 16.0f);
    EXPECT_EQ(starmapLevelScale(kStarmapShipView), 500000.0f);
    EXPECT_EQ(starmapLevelScale(kStarmapNearShipView), 20000.0f);
    EXPECT_EQ(starmapLevelScale(kStarmapSystemView), 33554432.0f) << "no system: 2^25";
    starmapOpen(nullptr, 0, 0, 100, 100, nullptr);
    // Two coordinates lie outside their grids on purpose. They read back wrapped: sector 5 of 4
    // gives 1 and system 33 of 32 gives 1.
    const int sector[3] = {5, 1, 2};
    const int system[3] = {33, 4, 31};
    starmapSetView(sector, system);
    starmapCourseFromCursor(1, 42);
    int s[3];
    int y[3];
    starmapGetCursor(s, y);
    EXPECT_EQ(std::vector<int>(s, s + 3), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(std::vector<int>(y, y + 3), (std::vector<int>{1, 4, 31}));
    EXPECT_EQ(starmapGetCourseValue(), 42);
    // A first argument of 0 drops the course cursor, which then reads back as -1.
    starmapCourseFromCursor(0, 0);
    starmapGetCursor(s, y);
    EXPECT_EQ(s[0], -1);
    EXPECT_EQ(starmapGetPointCursor(nullptr), 0);
    EXPECT_EQ(getPlanetIcon(0, kStarmapItemShip), nullptr);
    // Filled with ones so that the zeros below show the call wrote its result.
    float hovered[3] = {1, 1, 1};
    starmapHoveredCell(hovered);
    EXPECT_EQ(hovered[0] + hovered[1] + hovered[2], 0.0f);
    starmapSeedTimers();
    const double first = starmapTimers()[0];
    starmapSeedTimers();
    EXPECT_NEAR(starmapTimers()[0], first, 0.01) << "the same seed gives the same clocks";
}

// The map's pixel (x, y) of a map opened at (10, 20) in the 640-wide window.
uint8_t mapPixel(int x, int y)
{
    // The buffer is read row by row with 640 bytes to a row, so map pixel (0, 0) is byte 20 * 640
    // + 10 = 12810.
    return windowGetBuffer()[(20 + y) * 640 + 10 + x];
}

TEST_F(StarMapTest, TheImageLiesOverTheMapScaledToItsRectangle)
{
    starmapOpen(nullptr, 10, 20, 8, 6, nullptr);
    // A 2 x 2 picture stretched over 8 x 6: each of its pixels covers a 4 x 3 block.
    const uint8_t small[4] = {211, 212, 213, 214};
    starmapSetImage(small, 2, 2);
    ASSERT_EQ(starmapDraw(nullptr, kStarmapSystemView), 1);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Whole-number division picks the source pixel: at (5, 4) it is (4 / 3) * 2 + 5 / 4 =
            // 3, so 214.
            EXPECT_EQ(mapPixel(x, y), small[(y / 3) * 2 + x / 4]) << x << "," << y;
        }
    }
    // At the map's own size the picture is taken as it is; its zero pixels let the map through.
    std::vector<uint8_t> same(8 * 6, 220);
    // Row 3, column 5 of an 8-wide picture: the hole checked at map pixel (5, 3).
    same[3 * 8 + 5] = 0;
    starmapSetImage(same.data(), 8, 6);
    ASSERT_EQ(starmapDraw(nullptr, kStarmapSystemView), 1);
    EXPECT_EQ(mapPixel(0, 0), 220);
    EXPECT_EQ(mapPixel(7, 5), 220);
    EXPECT_NE(mapPixel(5, 3), 220);
    // No pixels: the picture is gone.
    starmapSetImage(nullptr, 0, 0);
    ASSERT_EQ(starmapDraw(nullptr, kStarmapSystemView), 1);
    EXPECT_NE(mapPixel(0, 0), 220);
    starmapClose();
    starmapSetImage(small, 2, 2);  // no map: nothing to lay it on
}

TEST_F(StarMapTest, NebulaDustHazesTheSystemLevelAndLeavesTheGameSequenceAlone)
{
    mathInitTables();
    objSetUnitDivisor(1);
    lwob::Model m;
    m.addBox(m.addSurface("gas"), 0, 0, 0, 2, 2, 2);
    testfiles::writeFile("haze.lwo", lwob::bytes(m));
    spaceCurrentLocation = GalaxyLocation{};
    float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    // Filling the system box (the map's scale without a system is 2^25).
    ASSERT_EQ(nebulaAdd("haze.lwo", centre, 2.0e7f, identity, GalaxyLocation{}), 1);
    nebulaSelect();
    ASSERT_NE(nebulaGetModel(), nullptr);

    starmapOpen(nullptr, 0, 0, 200, 200, nullptr);
    // This bit is added to the level's flags, and the draw leaves the dust out when it is missing.
    constexpr int kDust = 0x80000;
    ASSERT_EQ(starmapDraw(nullptr, kStarmapSystemView | kDust), 1);
    const int drawn = starmapDrawnDust();
    // Of 2000 points in the upper half box, those outside the sphere or in its core are left out.
    EXPECT_GT(drawn, 200);
    EXPECT_LT(drawn, 2000);
    // Notes the number that follows seed 99, then seeds again and draws. If the haze took even one
    // number from the game's sequence, the next one read would differ.
    randomSetSeed(99);
    const int32_t expected = randomNext();
    randomSetSeed(99);
    ASSERT_EQ(starmapDraw(nullptr, kStarmapSystemView | kDust), 1);
    EXPECT_EQ(starmapDrawnDust(), drawn) << "the haze stands still";
    EXPECT_EQ(randomNext(), expected) << "the dust takes nothing from the game's sequence";
    ASSERT_EQ(starmapDraw(nullptr, kStarmapSystemView), 1);
    EXPECT_EQ(starmapDrawnDust(), 0);
    // Frees the nebula but keeps the dust bit set, so a count of 0 can only come from there being
    // no nebula.
    nebulaFree();
    ASSERT_EQ(starmapDraw(nullptr, kStarmapSystemView | kDust), 1);
    EXPECT_EQ(starmapDrawnDust(), 0) << "no nebula, no dust";
}

}  // namespace
