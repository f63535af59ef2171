// The display menus of the verbal orders: every item leads to its handler with its argument, and
// "HUD Options" marks the switches that are on.
#include "game/ship/ship.h"
#include "game/station/verbal_menu.h"
#include "game/station/verbal_orders.h"
#include "game/station/verbal_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the menu tree of the display orders and the marks that preparing a menu puts on its
// items. One test compares the menus with a table of expected contents; the other sets the option
// switches, prepares the menu, reads the marks, then sends an order through an item's handler and
// prepares again. The display flags and the menus are global, so the fixture saves the flags and
// resets the tree before a test and undoes both after it.
class VerbalHudOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = shipGetDisplayFlags();
        verbalTreeReset();
    }
    void TearDown() override
    {
        shipSetDisplayFlags(saved);
        verbalTreeReset();
    }
    uint32_t saved = 0;
};

// One expected menu item: where it sits and what it must hold. In the table an order row has no
// submenu, while a submenu row has argument 0 and a handler only where the menu has to be prepared
// before it is shown.
struct Path {
    Menu* menu;
    int slot;  // 1..9
    const char* label;
    int32_t kind;
    MenuHandler handler;
    int32_t argument;
    Menu* submenu;
};

TEST_F(VerbalHudOptions, EveryPathLeadsToItsHandler)
{
    // The arguments do not simply follow the slots. In the HUD options slot 3 carries switch 9,
    // while slots 4 to 9 carry switches 3 to 8, so the number shown to the player must not be used
    // as the switch number.
    const Path paths[] = {
        {&verbalDisplayMenu, 1, "Translucent HUD On/Off", kMenuOrder, verbalHudColor, 9, nullptr},
        {&verbalDisplayMenu, 2, "Tarvesh Text On/Off", kMenuOrder, verbalHudColor, 10, nullptr},
        {&verbalDisplayMenu, 3, "HUD Options", kMenuSubmenu, verbalPrepareHudOptions, 0, &verbalHudOptionsMenu},
        {&verbalDisplayMenu, 4, "HUD Colors", kMenuSubmenu, nullptr, 0, &verbalHudColorsMenu},
        {&verbalDisplayMenu, 5, "Display/Hide Cheat Menu", kMenuOrder, verbalToggleCheatMenu, 0, nullptr},
        {&verbalDisplayMenu, 6, "More Options", kMenuSubmenu, nullptr, 0, &verbalMoreOptionsMenu},
        {&verbalHudOptionsMenu, 1, "Toggle On/Off Picture in Picture", kMenuOrder, verbalHudOptionToggle, 0, nullptr},
        {&verbalHudOptionsMenu, 2, "Toggle On/Off Radar", kMenuOrder, verbalHudOptionToggle, 1, nullptr},
        {&verbalHudOptionsMenu, 3, "Toggle On/Off Multi-Display", kMenuOrder, verbalHudOptionToggle, 9, nullptr},
        {&verbalHudOptionsMenu, 4, "Toggle On/Off Player Damage Icon", kMenuOrder, verbalHudOptionToggle, 3, nullptr},
        {&verbalHudOptionsMenu, 5, "Toggle On/Off Target Damage Icon", kMenuOrder, verbalHudOptionToggle, 4, nullptr},
        {&verbalHudOptionsMenu, 6, "Toggle On/Off Verbal Orders", kMenuOrder, verbalHudOptionToggle, 5, nullptr},
        {&verbalHudOptionsMenu, 7, "Toggle On/Off Target Reticle", kMenuOrder, verbalHudOptionToggle, 6, nullptr},
        {&verbalHudOptionsMenu, 8, "Toggle On/Off View Border", kMenuOrder, verbalHudOptionToggle, 7, nullptr},
        {&verbalHudOptionsMenu, 9, "Toggle On/Off Gunnery Radar", kMenuOrder, verbalHudOptionToggle, 8, nullptr},
        {&verbalMoreOptionsMenu, 1, "Toggle On/Off Sensor Info", kMenuOrder, verbalToggleSensorInfo, 0, nullptr},
        {&verbalMoreOptionsMenu, 2, "Toggle On/Off Sensor Precision", kMenuOrder, verbalToggleSensorPrecision, 0,
         nullptr},
        {&verbalMoreOptionsMenu, 3, "Set Hud Static", kMenuSubmenu, nullptr, 0, &verbalHudStaticMenu},
        {&verbalMoreOptionsMenu, 4, "Set Radar Static", kMenuSubmenu, nullptr, 0, &verbalRadarStaticMenu},
        {&verbalMoreOptionsMenu, 5, "Toggle Frame Rate Display", kMenuOrder, verbalToggleFrameRate, 0, nullptr},
        {&verbalMoreOptionsMenu, 6, "Next Detail Level", kMenuOrder, verbalNextDetailLevel, 0, nullptr},
        {&verbalHudStaticMenu, 1, "Disable Hud Static", kMenuOrder, verbalHudStatic, 0, nullptr},
        {&verbalHudStaticMenu, 9, "Level 8", kMenuOrder, verbalHudStatic, 8, nullptr},
        {&verbalRadarStaticMenu, 1, "Disable Radar Static", kMenuOrder, verbalRadarStatic, 0, nullptr},
        {&verbalRadarStaticMenu, 4, "Level 3", kMenuOrder, verbalRadarStatic, 3, nullptr},
    };
    for (const Path& p : paths) {
        // Slots count from 1 as the player sees them and items from 0, so slot 9 reads items[8].
        const MenuItem& item = p.menu->items[p.slot - 1];
        // A label keeps at most 31 characters.
        EXPECT_EQ(std::string(item.label), std::string(p.label).substr(0, 31)) << p.label;
        EXPECT_EQ(item.kind, p.kind) << p.label;
        EXPECT_EQ(item.handler, p.handler) << p.label;
        EXPECT_EQ(item.argument, p.argument) << p.label;
        EXPECT_EQ(item.submenu, p.submenu) << p.label;
    }
    // The six colours are regular enough for a loop: item 0 is "Color 1" with argument 1, and item
    // 5 is "Color 6" with argument 6.
    for (int color = 1; color <= 6; ++color) {
        const MenuItem& item = verbalHudColorsMenu.items[color - 1];
        EXPECT_EQ(std::string(item.label), "Color " + std::to_string(color));
        EXPECT_EQ(item.handler, verbalHudColor);
        EXPECT_EQ(item.argument, color);
    }
    // No minus one here: item 0 is the "Disable" entry with argument 0, so level n sits at index n
    // and level 8 fills the ninth slot.
    for (int level = 1; level <= 8; ++level) {
        EXPECT_EQ(verbalHudStaticMenu.items[level].argument, level);
        EXPECT_EQ(verbalRadarStaticMenu.items[level].argument, level);
    }
    // Both menus have six items, so index 6 is the first one past them and must be empty. An item
    // added to either menu has to move this check.
    EXPECT_EQ(verbalDisplayMenu.items[6].kind, kMenuEmpty);
    EXPECT_EQ(verbalMoreOptionsMenu.items[6].kind, kMenuEmpty);
}

TEST_F(VerbalHudOptions, HudOptionsMarksTheSwitchesThatAreOn)
{
    // All ten switches are cleared, also number 2, which has no row in the table above, so that
    // the marks depend on the two set next.
    for (int n = 0; n < 10; ++n) {
        hudSetOption(n, 0);
    }
    hudSetOption(1, 1);
    hudSetOption(9, 1);
    verbalPrepareHudOptions(0);
    for (int slot = 0; slot < 9; ++slot) {
        const MenuItem& item = verbalHudOptionsMenu.items[slot];
        // The expected mark is chosen by the item's argument and not by its slot: switch 1 sits at
        // index 1, but switch 9 at index 2.
        const bool on = item.argument == 1 || item.argument == 9;
        EXPECT_EQ(item.displayState, on ? kMenuCurrent : kMenuPlain) << item.label;
    }
    // The order toggles its switch; the next preparation shows it.
    verbalHudOptionsMenu.items[1].handler(verbalHudOptionsMenu.items[1].argument);
    // Switch 1 was set to 1 above, so a single toggle has to leave it at 0.
    EXPECT_EQ(hudOptionIsOn(1), 0);
    verbalPrepareHudOptions(0);
    EXPECT_EQ(verbalHudOptionsMenu.items[1].displayState, kMenuPlain);
}

}  // namespace
