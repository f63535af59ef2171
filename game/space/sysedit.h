// The star-system editor's screen: the science station hands it its keys; "/" starts editing and
// draws a panel of fifteen command buttons (warp, genesis, save; stars, planets, moons and belts
// made, deleted and edited), values are asked for in dialog boxes and each body is edited in a
// window of its fields.
#pragma once

struct WorldObject;

// The science station's key hook (and every panel button's).
void syseditHandleKey(int key);
// The station is shown again: a new working entry for the player's location and the panel.
void syseditEnter();
// The station closes: offers to save, takes the panel down and ends editing.
void syseditExit();
// The body the commands act on (none to clear).
void editSetSelectedBody(WorldObject* object);
WorldObject* editGetSelectedBody();
// 1 when the system was edited since it was last saved.
int syseditModified();
// The working entry's name and file name (empty while not editing).
const char* syseditSystemName();
const char* syseditFileName();

// One body in the edit window: name, position, type and its record (shared with the body).
struct EditCopy {
    char name[32];
    float position[3];
    int type;
    void* record;
};

// The edit window of one body: its fields, "Keep Changes" and "Don't Do It!".
void spawnEditWin(const char* title, WorldObject* object);
void displayObjStats(const EditCopy* copy);
// Edits one field (its key letter) of the body in the window.
void editObjField(EditCopy* copy, int key);
