// The ship subsystem's part of the render frame: the draw passes of ships, weapons, particles and
// the bridge interface, the camera that follows a ship, sensor static, the ships' system timers
// and the window of a ship's bridge screen. No ships are loaded yet, so every pass finds nothing.
#pragma once

#include <cstdint>

struct Object3D;
struct Ship;
struct Viewport;

// Draws every ship at its detail level and refills the radar blip table.
void shipDrawAll();
// Draws one ship; 1 when drawn, 0 when it is hidden, delete pending or set aside.
int shipDraw(Ship* ship);
void particleDrawAll();
void bridgeInterfaceDraw();

// Moves the view's camera to follow the ship; null detaches it.
void cameraUpdateForShip(Viewport* view, Ship* ship);
// 1 when the object is in the current scene.
int shipHasModel(const Object3D* object);
Object3D* shipGetModel(const Ship* ship);
int shipHasSensors(const Ship* ship);

int shipSensorStaticEnabled();
// 1 when it drew static into the buffer.
int shipDrawSensorStatic(Ship* ship, uint8_t* buffer, int width, int height, int pitch, int state, int kind,
                         float level, int extra);

void shipPauseTimers(int pause);
// The managed-window slot of the ship's current bridge screen; -1 without one.
int shipGetBridgeWindow(const Ship* ship);
