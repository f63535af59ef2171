// The 3D view rectangle of a ship's current bridge screen, as the mission sets it.
#include "game/ship/bridge_screen.h"
#include "game/ship/ship.h"
#include "game/ship/ship_draw.h"

#include <cstdlib>

int shipSetViewRect(Ship* ship, int left, int top, int right, int bottom)
{
    if (ship == nullptr || ship->screenSet == nullptr || ship->screenSet->current == nullptr) {
        return 0;
    }
    auto* screen = static_cast<BridgeScreen*>(ship->screenSet->current);
    if (screen->view == nullptr) {
        screen->view = static_cast<BridgeView*>(std::calloc(1, sizeof(BridgeView)));
        if (screen->view == nullptr) {
            return 0;
        }
    }
    screen->view->x = left;
    screen->view->y = top;
    screen->view->w = right > left ? right - left : 0;
    screen->view->h = bottom > top ? bottom - top : 0;
    return 1;
}
