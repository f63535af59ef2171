#include "game/ship/ship_draw.h"

#include "game/ship/ship.h"

// The ship list is empty (see ship.cpp): there is nothing to draw, follow or time.

void shipDrawAll()
{
}

void weaponObjectsDraw()
{
}

void phaserDrawAll()
{
}

void shotDrawAll()
{
}

void particleDrawAll()
{
}

void bridgeInterfaceDraw()
{
}

void cameraUpdateForShip(Viewport*, Ship*)
{
}

int shipHasModel(const Object3D*)
{
    return 0;
}

Object3D* shipGetModel(const Ship* ship)
{
    return ship != nullptr ? ship->model : nullptr;
}

int shipHasSensors(const Ship*)
{
    return 0;
}

int shipSensorStaticEnabled()
{
    return 0;
}

int shipDrawSensorStatic(Ship*, uint8_t*, int, int, int, int, int, float, int)
{
    return 0;
}

void shipPauseTimers(int)
{
}

int shipGetBridgeWindow(const Ship*)
{
    return -1;
}
