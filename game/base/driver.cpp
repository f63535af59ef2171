/*
 * Forwards calls from the game's subsystems through a table of function pointers and keeps a few
 * state values beside it. Each forwarding function tests its own pointer, so a partly filled table
 * disables just the entries left null. The state functions only store and return values: setting
 * one calls no service, and a service has to use the setters itself to change what the getters
 * report.
 */
#include "game/base/driver.h"

#include "zwk/debug.h"

#include <cstring>

namespace {

// The initialisers are also the reset values, since mainResetDriverState assigns a fresh
// DriverState.
struct DriverState {
    int paused = 0;
    int in_space = 0;
    Viewport* view = nullptr;
    int view_rect[4] = {0, 0, 0, 0};
};

DriverServices g_services{};
DriverState g_state;

// Returns void, so the void functions can report and leave in one return statement.
void missing(const char* service)
{
    debug_print("%s: the driver's services are not registered.\n", service);
}

}  // namespace

void mainSetDriverServices(const DriverServices& services)
{
    // Copied whole, so the caller's table need not live on. A second call replaces every entry,
    // also with null.
    g_services = services;
}

void mainPauseGame(int pause)
{
    if (g_services.pause_game == nullptr) {
        return missing("mainPauseGame");
    }
    g_services.pause_game(pause);
}

int mainIsPaused()
{
    return g_state.paused;
}

void mainSetPaused(int paused)
{
    g_state.paused = paused;
}

void mainCreate3DView(int x, int y, int width, int height)
{
    if (g_services.create_3d_view == nullptr) {
        return missing("mainCreate3DView");
    }
    g_services.create_3d_view(x, y, width, height);
}

Viewport* mainGet3DView()
{
    return g_state.view;
}

// Stores the pointer without owning it. Whoever destroys the view must store null or another view,
// because mainGet3DView hands out whatever is here.
void mainSetShown3DView(Viewport* view)
{
    g_state.view = view;
}

void mainSetGameDrawHooks()
{
    if (g_services.set_game_draw_hooks == nullptr) {
        return missing("mainSetGameDrawHooks");
    }
    g_services.set_game_draw_hooks();
}

void mainRestoreDrawHooks()
{
    if (g_services.restore_draw_hooks == nullptr) {
        return missing("mainRestoreDrawHooks");
    }
    g_services.restore_draw_hooks();
}

void mainSetViewRect(int x, int y, int width, int height)
{
    g_state.view_rect[0] = x;
    g_state.view_rect[1] = y;
    g_state.view_rect[2] = width;
    g_state.view_rect[3] = height;
}

void mainGetViewRect(int rect[4])
{
    // The size comes from the member array, giving all four ints; rect is just a pointer here, so
    // the caller must provide room for four.
    std::memcpy(rect, g_state.view_rect, sizeof g_state.view_rect);
}

int mainEnterSpace()
{
    if (g_services.enter_space == nullptr) {
        missing("mainEnterSpace");
        return 0;
    }
    return g_services.enter_space();
}

void mainLeaveSpace()
{
    if (g_services.leave_space == nullptr) {
        return missing("mainLeaveSpace");
    }
    g_services.leave_space();
}

int mainInSpace()
{
    return g_state.in_space;
}

void mainSetInSpace(int on)
{
    g_state.in_space = on;
}

void keyClearMenu()
{
    if (g_services.clear_key_menu == nullptr) {
        return missing("keyClearMenu");
    }
    g_services.clear_key_menu();
}

void keySetExitProgram(ScriptProgram* program, uint32_t procedure)
{
    if (g_services.set_exit_program == nullptr) {
        return missing("keySetExitProgram");
    }
    g_services.set_exit_program(program, procedure);
}

void keyCallExitProgram()
{
    if (g_services.call_exit_program == nullptr) {
        return missing("keyCallExitProgram");
    }
    g_services.call_exit_program();
}

void mainResetDriverState()
{
    // No service is called, so the view is only forgotten here, not removed.
    g_state = DriverState{};
}

int keyScriptMenuStart(const char* title)
{
    if (g_services.start_script_menu == nullptr) {
        missing("keyScriptMenuStart");
        // 0 is the refused answer, so a caller handles an unregistered menu like one that would
        // not start.
        return 0;
    }
    return g_services.start_script_menu(title);
}

int keyScriptAdd(int key, const char* name, ScriptProgram* program, uint32_t procedure, uint16_t argTag,
                 uint32_t argValue, float a, float b, float c)
{
    if (g_services.add_script_item == nullptr) {
        missing("keyScriptAdd");
        return 0;
    }
    return g_services.add_script_item(key, name, program, procedure, argTag, argValue, a, b, c);
}

void promptSetProcedure(ScriptProgram* program, int32_t procedure)
{
    if (g_services.set_prompt_procedure == nullptr) {
        return missing("promptSetProcedure");
    }
    g_services.set_prompt_procedure(program, procedure);
}
