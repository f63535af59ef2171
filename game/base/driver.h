// What the game's subsystems ask of the driver on top (game/shell): its state they read (in space,
// paused, the 3D view and its rectangle) and the services they call (pause, the 3D view, the
// screen-output hooks, entering and leaving space, the key dispatch's script menu and exit
// program, the text prompt's answer procedure). The driver keeps the state current through the
// setters and registers its services once at start-up; before that a service does nothing and says
// so on the debug output.
#pragma once

#include <cstdint>

struct ScriptProgram;
struct Viewport;

struct DriverServices {
    void (*pause_game)(int pause);
    void (*create_3d_view)(int x, int y, int width, int height);
    void (*set_game_draw_hooks)();
    void (*restore_draw_hooks)();
    int (*enter_space)();
    void (*leave_space)();
    void (*clear_key_menu)();
    void (*set_exit_program)(ScriptProgram* program, uint32_t procedure);
    void (*call_exit_program)();
    int (*start_script_menu)(const char* title);
    int (*add_script_item)(int key, const char* name, ScriptProgram* program, uint32_t procedure, uint16_t argTag,
                           uint32_t argValue, float a, float b, float c);
    void (*set_prompt_procedure)(ScriptProgram* program, int32_t procedure);
};

// Registers the driver's services; start-up calls it once, before anything runs.
void mainSetDriverServices(const DriverServices& services);

// Pause (1) or resume (0). Resuming always resets the frame step to 10 ms.
void mainPauseGame(int pause);
int mainIsPaused();
void mainSetPaused(int paused);

// The 3D view in the current managed window; all zeros (or x, y 0 with no area) removes it.
void mainCreate3DView(int x, int y, int width, int height);
// The shown 3D view, null when there is none.
Viewport* mainGet3DView();
void mainSetShown3DView(Viewport* view);

// Installs the view-rectangle screen-output hooks (and frees a pause capture); and puts the
// window system's own hooks back.
void mainSetGameDrawHooks();
void mainRestoreDrawHooks();

void mainSetViewRect(int x, int y, int width, int height);
// x, y, width, height.
void mainGetViewRect(int rect[4]);

// 1 when already in space; otherwise sets space up and returns 0.
int mainEnterSpace();
void mainLeaveSpace();
int mainInSpace();
// Set by entering and leaving space.
void mainSetInSpace(int on);

// The script-defined key menu is cleared; the mission's exit program is named and called.
void keyClearMenu();
void keySetExitProgram(ScriptProgram* program, uint32_t procedure);
void keyCallExitProgram();
// The script key menu: started (1, or 0 when refused) and given an item (1 added, 0 refused).
int keyScriptMenuStart(const char* title);
int keyScriptAdd(int key, const char* name, ScriptProgram* program, uint32_t procedure, uint16_t argTag,
                 uint32_t argValue, float a, float b, float c);

// The script procedure the text prompt's confirmed answer goes to, as one text argument.
void promptSetProcedure(ScriptProgram* program, int32_t procedure);

// Back to no view, not paused, not in space, no view rectangle; the services stay registered.
void mainResetDriverState();
