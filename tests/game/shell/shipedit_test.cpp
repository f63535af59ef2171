/*
 * Checks how systems of a ship are listed in an edit panel, painted onto model polygons as damage
 * areas, and saved to a damage file. The fixture builds one small ship by hand from two polygon
 * objects and a resource tree, inside a scratch directory that becomes the working directory. A
 * test gives the ship its resources, opens the panel with start, switches the edit mode on,
 * selects lines and paints. Results are read back from the polygons' user data and colours, the
 * ship's area list, the panel's lines or the written file. The view code keeps the edited ship,
 * mode and selection outside the fixture, so both set-up and tear-down reset them.
 */
#include "game/shell/shipedit.h"
#include "game/shell/view.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/array.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/scene/lw.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_damage_file.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/font.h"
#include "zwk/kb.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"
#include "zwk/win.h"
#include "tests/support/block_font.h"
#include "tests/support/scratch.h"

namespace {

class ShipEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testtmp::freshDir("shipedit").string();
        std::filesystem::create_directories(dir_ + "/ships/scout");
        old_ = std::filesystem::current_path().string();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        testfont::writeBlockFont(dir_ + "/font0.fon");
        win_set_title("shipedit test");
        ASSERT_EQ(win_system_init(screen_start_640x480, 0), 0);
        std::vector<uint8_t> grey(768);
        for (int i = 0; i < 768; ++i) {
            // Stepping by 7 makes each palette entry's first byte 21 more than the last, modulo
            // 256. As 21 is odd, all 256 entries differ, despite the name.
            grey[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 7) % 256);
        }
        color_build_table_from_palette(grey.data(), nullptr);
        shipEditReset();
        mainResetViewState();

        // Three and two polygons give five damage areas, numbered through the objects in this
        // order: hull 1 to 3, wing 4 and 5.
        hull_ = node(3);
        wing_ = node(2);
        objects_ = {hull_, wing_};
        level_.objects = objects_.data();
        level_.objectCount = 2;
        levels_[0] = &level_;
        std::snprintf(ship_.name, sizeof ship_.name, "Scout");
        std::snprintf(ship_.folder, sizeof ship_.folder, "scout");
        ship_.modelLevels = levels_;
        ship_.modelLevelCount = 1;
    }
    void TearDown() override
    {
        // shipEditEnable is a toggle, so it is called only while the mode is on; an unconditional
        // call would switch it on for a test that had left it off.
        if (mainShipEditMode() != 0) {
            shipEditEnable();
        }
        mainResetViewState();
        shipEditReset();
        shipFreeDamageAreas(&ship_);
        for (Object3D* o : objects_) {
            objFree(o);
        }
        win_system_exit();
        font_reset();
        color_reset();
        mouse_reset();
        db_shutdown();
        ASSERT_EQ(chdir(old_.c_str()), 0);
    }
    static Object3D* node(int polygons)
    {
        Object3D* n = objNew();
        n->polygonCount = polygons;
        n->polygons = polygonArrayNew(polygons);
        return n;
    }
    // The pool is a deque because emplace_back leaves earlier elements in place; the returned
    // pointers stay good while more resources are made.
    Resource* resource(const char* name, uint64_t flags = 0)
    {
        Resource& r = pool_.emplace_back();
        r = Resource{};
        std::snprintf(r.name, sizeof r.name, "%s", name);
        r.flags = flags;
        return &r;
    }
    void add_child(Resource* parent, Resource* child)
    {
        std::vector<Resource*>& list = kids_[parent];
        list.push_back(child);
        // The pointer is set again after each push, since growth may move the vector's storage.
        // The vector itself stays put in the map, so other parents' lists are unaffected.
        parent->subresources = list.data();
        parent->numResources = static_cast<int32_t>(list.size());
    }
    // Replaces the whole top-level list and renumbers it, so indices read before a second call may
    // no longer hold. The ship borrows top_'s storage.
    void set_top(std::vector<Resource*> top)
    {
        top_ = std::move(top);
        ship_.resources = top_.data();
        ship_.resourceCount = static_cast<int32_t>(top_.size());
        shipNumberResources(&ship_);
    }
    // Three shown systems: Hull, Warp and Sensors.
    void three_systems()
    {
        hullR_ = resource("Hull");
        warpR_ = resource("Warp");
        sensorsR_ = resource("Sensors");
        set_top({hullR_, warpR_, sensorsR_});
    }
    void start()
    {
        mainSetEditedShip(&ship_);
        mainEditPanelUpdate(&ship_);
        ASSERT_GE(mainEditPanelWindow(), 0);
    }
    // Relies on Shift being up: a plain press replaces the selection, while one with Shift held
    // adds to it.
    void select_only(int line)
    {
        mainEditLinePressed(line);
        ASSERT_EQ(mainEditPanelLines()[line].selected, 1);
    }
    // The user data pointer holds a plain number, not an address: the one-based damage area of the
    // polygon, or 0 for none.
    int area(Object3D* o, int j) const
    {
        return static_cast<int>(reinterpret_cast<intptr_t>(objGetPolygonUserData(o, j)));
    }

    std::string dir_;
    std::string old_;
    Object3D* hull_ = nullptr;
    Object3D* wing_ = nullptr;
    std::vector<Object3D*> objects_;
    // The ship reaches its objects through levels_, level_ and objects_, all borrowed pointers
    // into this fixture, so objects_ must not grow after set-up.
    SceneAnimation level_{};
    SceneAnimation* levels_[1] = {};
    Ship ship_{};
    std::deque<Resource> pool_;
    std::map<Resource*, std::vector<Resource*>> kids_;
    std::vector<Resource*> top_;
    Resource* hullR_ = nullptr;
    Resource* warpR_ = nullptr;
    Resource* sensorsR_ = nullptr;
};

TEST_F(ShipEditTest, PanelListsTheShownSystemsOnePerLine)
{
    three_systems();
    // Hidden: a flagged system with everything below it, the shields' tree, a leaf of the first
    // weapon bank and the medical bay. A weapon bank with subsystems keeps its own line.
    Resource* secret = resource("Secret", kResourceHidden);
    add_child(secret, resource("Secret part"));
    Resource* shields = resource("Shields");
    add_child(shields, resource("Fore shield"));
    Resource* bank = resource("Phasers");
    add_child(bank, resource("Phaser 1"));
    Resource* medical = resource("Medical");
    set_top({hullR_, secret, warpR_, shields, bank, medical, sensorsR_});
    // Shields and medical bay carry no hidden flag; these ship fields are what keep them off the
    // panel. That leaves Hull, Warp, Phasers and Sensors: four lines.
    ship_.shields = shields;
    ship_.weaponBanks[0] = bank;
    ship_.medical = medical;
    EXPECT_EQ(mainEditPanelCount(&ship_, ship_.resources, ship_.resourceCount), 4);

    start();
    const int h = font_height();
    ASSERT_GT(h, 0);
    const int window = mainEditPanelWindow();
    EXPECT_EQ(win_get_height(window), 4 * h + 14);
    EXPECT_EQ(win_get_width(window), 250);
    const EditPanelLine* lines = mainEditPanelLines();
    const int expected[] = {hullR_->index, warpR_->index, bank->index, sensorsR_->index};
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(lines[n].inUse, 1) << n;
        EXPECT_EQ(lines[n].resourceIndex, expected[n]) << n;
        EXPECT_EQ(lines[n].depth, 0) << n;
        // The line's swatch lies at y n x h + 7.
        EXPECT_EQ(win_get_buffer(window)[(n * h + 7) * 250 + 9], lines[n].colour) << n;
    }
    EXPECT_EQ(lines[4].inUse, 0);
    EXPECT_EQ(lines[0].colour, color_index_of_rgb555(31u << 10));
    // Neither line is in use with four systems shown. Line colours repeat, so a colour alone does
    // not identify a line.
    EXPECT_EQ(lines[27].colour, lines[16].colour);

    // The same ship keeps its panel; none removes it.
    mainEditPanelUpdate(&ship_);
    EXPECT_EQ(mainEditPanelWindow(), window);
    mainEditPanelUpdate(nullptr);
    EXPECT_EQ(mainEditPanelWindow(), -1);
}

TEST_F(ShipEditTest, PanelHoldsFortyLinesWhateverTheShipHas)
{
    std::vector<Resource*> top;
    for (int i = 0; i < 44; ++i) {
        Resource* r = resource(("System " + std::to_string(i)).c_str());
        // System 39 takes the last slot, so its child would be the forty-first line. This tests
        // the limit on the way down into subsystems as well as along the top level.
        if (i == 39) {
            add_child(r, resource("Below the last line"));
        }
        top.push_back(r);
    }
    set_top(top);
    EXPECT_EQ(mainEditPanelCount(&ship_, ship_.resources, ship_.resourceCount), kEditPanelSlots);
    start();
    EXPECT_EQ(win_get_height(mainEditPanelWindow()), kEditPanelSlots * font_height() + 14);
    const EditPanelLine* lines = mainEditPanelLines();
    for (int n = 0; n < kEditPanelSlots; ++n) {
        EXPECT_EQ(lines[n].inUse, 1);
        EXPECT_EQ(lines[n].resourceIndex, top[static_cast<size_t>(n)]->index);
    }
    // Every line still selects and paints.
    select_only(kEditPanelSlots - 1);
    shipEditEnable();
    mainEditPaintAll();
    // This switches the mode off again; the painted colour is expected to outlast it.
    shipEditEnable();
    EXPECT_EQ(hull_->polygons[0].colour, lines[kEditPanelSlots - 1].colour);
}

TEST_F(ShipEditTest, PaintedAreasAreSavedAsDistinctAreasAndReadBack)
{
    three_systems();
    start();
    shipEditEnable();
    ASSERT_EQ(mainShipEditMode(), 1);
    // One area for each polygon, 3 + 2, exists as soon as the mode is on, before anything is
    // painted.
    EXPECT_EQ(ship_.damageAreaCount, 5);

    // hull 0: Hull then Warp; wing 1: Warp then Hull (the same area); hull 2: Sensors.
    select_only(0);
    mainEditPaintPolygon(hull_, 0);
    select_only(1);
    mainEditPaintPolygon(hull_, 0);
    mainEditPaintPolygon(wing_, 1);
    select_only(0);
    mainEditPaintPolygon(wing_, 1);
    select_only(2);
    mainEditPaintPolygon(hull_, 2);
    EXPECT_EQ(area(hull_, 0), 1);
    // Wing polygon 1 follows the hull's three polygons and wing polygon 0, hence 3 + 1 + 1 = 5.
    // The unpainted hull polygon 1 still reads 0.
    EXPECT_EQ(area(wing_, 1), 5);
    EXPECT_EQ(area(hull_, 1), 0);

    mainEditSaveAreas();
    DamageFileContents read;
    ASSERT_EQ(shipReadDamageFile("ships/scout/scout.dmg", &read), 0);
    ASSERT_EQ(read.areas.size(), 2u);
    EXPECT_EQ(read.areas[0], (std::vector<std::string>{"Hull", "Warp"}));
    EXPECT_EQ(read.areas[1], (std::vector<std::string>{"Sensors"}));
    ASSERT_EQ(read.parts.size(), 2u);
    // The file merges areas with equal sets of systems, whatever the painting order, and numbers
    // them by first appearance. Hull 0 and wing 1 share area 1, hull 2 has area 2, and 0 marks
    // unpainted polygons.
    EXPECT_EQ(read.parts[0].polygonAreas, (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(read.parts[1].polygonAreas, (std::vector<int>{0, 1}));
    // Afterwards every polygon stands for its own area again.
    EXPECT_EQ(area(hull_, 1), 2);
    EXPECT_EQ(area(wing_, 1), 5);
}

TEST_F(ShipEditTest, PolygonsShowTheColourOfASelectedSystemTheyCarry)
{
    three_systems();
    start();
    shipEditEnable();
    select_only(0);
    mainEditPaintAll();
    select_only(1);
    mainEditPaintPolygon(hull_, 1);
    mainEditRecolour();
    const EditPanelLine* lines = mainEditPanelLines();
    const uint8_t unpainted = mainEditUnpaintedColour();
    EXPECT_EQ(hull_->polygons[0].colour, unpainted);  // Hull is not selected now
    EXPECT_EQ(hull_->polygons[1].colour, lines[1].colour);

    // With Shift held, a second line joins the selection; the first system painted wins.
    keyboard_feed_scancode(42);
    mainEditLinePressed(0);
    keyboard_feed_scancode(42 | 0x80);
    EXPECT_EQ(lines[0].selected, 1);
    EXPECT_EQ(lines[1].selected, 1);
    EXPECT_EQ(hull_->polygons[0].colour, lines[0].colour);
    EXPECT_EQ(hull_->polygons[1].colour, lines[0].colour);

    // Unpainting Hull everywhere leaves Warp on hull 1 and frees the emptied areas.
    mainEditLinePressed(2);
    select_only(0);
    mainEditUnpaintAll();
    // The ship's list counts from zero, so entry 0 is the area that polygons call 1.
    EXPECT_EQ(ship_.damageAreas[0].count, 0);
    EXPECT_EQ(ship_.damageAreas[0].resources, nullptr);
    ASSERT_EQ(ship_.damageAreas[1].count, 1);
    EXPECT_EQ(ship_.damageAreas[1].resources[0], warpR_);
    // Hull 1 still carries Warp, but only Hull is selected, so it shows the unpainted colour.
    EXPECT_EQ(hull_->polygons[1].colour, unpainted);
}

TEST_F(ShipEditTest, SaveAndPaintAllNeedTheModeAndAnEditedShip)
{
    three_systems();
    start();
    select_only(0);
    mainEditPaintAll();  // the mode is off
    EXPECT_EQ(ship_.damageAreas[0].count, 0);
    mainEditSaveAreas();
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/ships/scout/scout.dmg"));

    shipEditEnable();
    // Only the notice of deletion is given; ship_ itself lives on, so its areas can still be read
    // to show that nothing was painted.
    mainShipDeleted(&ship_);
    EXPECT_EQ(mainGetEditedShip(), nullptr);
    mainEditPaintAll();
    mainEditLinePressed(1);
    EXPECT_EQ(ship_.damageAreas[0].count, 0);
    EXPECT_EQ(mainEditPanelLines()[1].selected, 0);
    shipEditEnable();
}

}  // namespace
