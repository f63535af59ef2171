// The object viewer: one ship model in a rectangle of a 2D screen that turns under the mouse,
// keeps spinning when let go, zooms, flies its camera to a ship system along the system's camera
// animation and lets the player click a system on the model. There is one viewer at a time; its
// state is module-global. Stations and the multiplayer ship set-up call it.
#pragma once

#include <cstdint>

struct Light;
struct Object3D;
struct Resource;
struct Ship;
struct Viewport;

// Viewer items are ship systems; the viewer uses their camera animation and model-part list.
using ViewerItem = Resource;
// The colour byte of an item's polygons (picked: 1 for the picked item, else 0).
using ViewerColourFn = int (*)(ViewerItem* item, int picked);
using ViewerHookFn = void (*)();

// States of viewerDraw.
enum ViewerState : int {
    kViewerSelect = 0,
    kViewerFlyIn = 1,
    kViewerFlyOut = 2,
    kViewerIdle = 3,
    kViewerSwing = 4,
    kViewerReturn = 5,
    kViewerDragging = 6,
    kViewerShown = 7,
    kViewerArrived = 8,
    kViewerStartFlyIn = 9,
};

constexpr int kViewerStyleA = 144;
constexpr int kViewerStyleB = 1;
constexpr uint32_t kViewerRecolourMs = 3000;
constexpr uint32_t kViewerDragSampleMs = 50;

// Opens the viewer on the ship in the rectangle of the current managed window. 0, or -1 when
// there is no ship model, no current window or no memory (a debug line says which).
int viewerOpen(Ship* ship, ViewerItem** items, int count, int x, int y, int width, int height, int colour,
               ViewerColourFn colourFn, ViewerHookFn overlayHook, ViewerHookFn preRenderHook);
// Shows another ship in the open viewer; the viewport stays.
void viewerReplaceModel(Ship* ship, ViewerItem** oldItems, int oldCount, ViewerItem** items, int count, int colour,
                        ViewerColourFn colourFn, ViewerHookFn overlayHook, ViewerHookFn preRenderHook);
// One frame; pickIndex in: an item to select (-1 none), out: the request that remains. Returns the
// state.
int viewerDraw(ViewerItem** items, int count, int* pickIndex);
void viewerClose(ViewerItem** items, int count);

void viewerSetPicking(int on);
void viewerSetStyle(int a, int b);
void viewerResetStyle();
void viewerSetOwnFrame(int on);
void viewerSetIsolatedLighting(int on);
void viewerSetPostRenderHook(ViewerHookFn fn);
void viewerSetSpin(int a, int b);
void viewerGetSpin(int* a, int* b);
// The camera distance is scaled by (1 - f), kept between 0.5 and 4 model radii.
void viewerZoomBy(float f);
// The camera distance becomes 1.75 radii x (1 - x), within the same limits.
void viewerSetZoom(float x);
// Turns the model to show other as seen from ship.
void viewerAimFrom(Ship* ship, Ship* other);

// The current state of the viewer, for the screens that show it and for tests.
int viewerGetState();
int viewerGetPicked();
float viewerGetDistance();
Object3D* viewerGetCopy();
Object3D* viewerGetCamera();
Viewport* viewerGetViewport();
Light* viewerGetLight();
// Frees whatever the viewer still holds and returns every setting to its start value.
void viewerReset();

// Steps of the set-up, exposed for the screens that rebuild their item lists.
void viewerRetargetItems(ViewerItem** items, int count, Object3D* source, Object3D* copy);
void viewerRestoreItems(ViewerItem** items, int count);
void viewerColourItems(ViewerItem** items, int count);
