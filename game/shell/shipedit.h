// Ship-edit mode: a developer mode in which a designer assigns the systems of a ship to the
// polygons of its model. A panel lists the edited ship's systems in colours; selected systems are
// painted onto polygons with the mouse and saved as the ship's damage-area file. Owns the panel
// window and its 40 line slots; the mode switch and the edited ship are the view module's. The
// main loop hands it mouse events, the render frame updates the panel once a frame, the key
// functions save and paint.
#pragma once

#include <cstdint>

struct Object3D;
struct Resource;
struct Ship;

constexpr int kEditPanelSlots = 40;

struct EditPanelLine {
    int32_t selected;
    int32_t inUse;
    int32_t depth;
    int32_t resourceIndex;
    uint8_t colour;
};

// Ship-delete callback: the edited ship becomes none when it is the one deleted.
void mainShipDeleted(Ship* ship);

// Builds, keeps or removes the panel; the render frame calls it every frame with the edited ship
// in ship-edit mode and with null otherwise.
void mainEditPanelUpdate(Ship* ship);
// The ship-edit mouse handler (every mouse event of the main loop while the mode is on).
void mainEditPaintClick();
void mainEditPaintPolygon(Object3D* node, int polygon);
void mainEditUnpaintPolygon(Object3D* node, int polygon);
void mainEditRecolour();
void mainEditPanelText();
void mainEditPaintAll();
void mainEditUnpaintAll();
void mainEditSaveAreas();
// The release function of line button n.
void mainEditLinePressed(int line);
// 1 when a resource gets a panel line.
int mainEditResourceShown(const Ship* ship, const Resource* resource);
// The two walks of the panel build: the lines the walk visits, and adding them from a line
// number on (returns the next free line).
int mainEditPanelCount(const Ship* ship, Resource* const* resources, int count);
int mainEditPanelAddLines(Resource* const* resources, int count, int depth, int line);

// The panel as it stands, for tests and the developer screens.
const EditPanelLine* mainEditPanelLines();
int mainEditPanelWindow();
// The colour a polygon shows when no selected system is painted on it.
uint8_t mainEditUnpaintedColour();
// Back to the start: no panel, no lines.
void shipEditReset();
