// The verbal-order menus: nine numbered slots a menu, static data that the menu handlers rewrite
// in place for the player's ship each time a menu is entered.
#pragma once

#include <cstdint>

struct Menu;

using MenuHandler = void (*)(int32_t argument);

// Slot kinds.
constexpr int32_t kMenuEmpty = 0;        // not drawn, not selectable
constexpr int32_t kMenuSubmenu = 1;      // the handler prepares the submenu, then it opens
constexpr int32_t kMenuOrder = 2;        // the handler is the order
constexpr int32_t kMenuReport = 3;       // the handler fills the report page (the submenu)
constexpr int32_t kMenuText = 4;         // a line without a number, not selectable
constexpr int32_t kMenuUnavailable = 5;  // drawn greyed, not selectable

// Display states (any other value draws plain).
constexpr int32_t kMenuPlain = 0;
constexpr int32_t kMenuGreyed = 7;   // set together with kMenuUnavailable
constexpr int32_t kMenuCurrent = 8;  // the setting now in force

struct MenuItem {
    char label[32];  // at most 31 visible
    int32_t kind;
    int32_t displayState;
    MenuHandler handler;
    int32_t argument;
    Menu* submenu;  // the next level (kMenuSubmenu) or the report page (kMenuReport)
};

struct Menu {
    MenuItem items[9];  // number key d picks items[d - 1]
};
