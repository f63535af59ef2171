#include "game/script/handles.h"

#include <cstddef>
#include <strings.h>
#include <vector>

#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

struct Handle {
    void* object;
    int kind;
};

std::vector<Handle> g_handles;

constexpr const char* kAIEventNames[kShipAICallbackSlots] = {"SetAIPlanDoneCallback", "TerrainEnteredCallback",
                                                             "TerrainExitedCallback"};
ScriptCallbackPair g_defaultAICallbacks[kShipAICallbackSlots] = {};

}  // namespace

int interpretAddHandle(void* object, int kind)
{
    g_handles.push_back(Handle{object, kind});
    return static_cast<int>(g_handles.size()) - 1;
}

void interpretRemoveHandle(void* object, int kind)
{
    for (Handle& h : g_handles) {
        if (h.object == object && h.kind == kind) {
            h = Handle{nullptr, 0};
        }
    }
}

uint32_t interpretGetShipHandle(const void* ship)
{
    for (size_t i = 0; ship != nullptr && i < g_handles.size(); ++i) {
        if (g_handles[i].object == ship && g_handles[i].kind == 1) {
            return static_cast<uint32_t>(i) | 0xC0000000u;
        }
    }
    return 0;
}

int interpretHandleCount()
{
    int n = 0;
    for (const Handle& h : g_handles) {
        n += h.object != nullptr ? 1 : 0;
    }
    return n;
}

void interpretHandlesReset()
{
    g_handles.clear();
    g_handles.shrink_to_fit();
    for (ScriptCallbackPair& pair : g_defaultAICallbacks) {
        pair = ScriptCallbackPair{};
    }
}

int interpretSetShipAICallback(Ship* ship, const char* event, ScriptProgram* program, int32_t procedure)
{
    for (int i = 0; i < kShipAICallbackSlots; ++i) {
        if (event != nullptr && strcasecmp(event, kAIEventNames[i]) == 0) {
            if (ship != nullptr) {
                ship->aiCallbacks[i] = ShipScriptPair{program, procedure};
            } else {
                g_defaultAICallbacks[i] = ScriptCallbackPair{program, procedure};
            }
            return 1;
        }
    }
    debug_print("Event %s not found - callback not set.\n", event != nullptr ? event : "");
    return 0;
}

void interpretClearShipCallbacks(Ship* ship, ScriptProgram* program)
{
    for (int i = 0; i < kShipAICallbackSlots; ++i) {
        if (ship != nullptr && ship->aiCallbacks[i].program == program) {
            ship->aiCallbacks[i] = ShipScriptPair{};
        }
        if (ship == nullptr && g_defaultAICallbacks[i].program == program) {
            g_defaultAICallbacks[i] = ScriptCallbackPair{};
        }
    }
}

int interpretGetShipCallback(const Ship* ship, int index, ScriptCallbackPair* out)
{
    if (index < 0 || index >= kShipAICallbackSlots) {
        return 0;
    }
    if (ship != nullptr && ship->aiCallbacks[index].program != nullptr) {
        *out = ScriptCallbackPair{static_cast<ScriptProgram*>(ship->aiCallbacks[index].program),
                                  ship->aiCallbacks[index].procedure};
        return 1;
    }
    if (g_defaultAICallbacks[index].program != nullptr) {
        *out = g_defaultAICallbacks[index];
        return 1;
    }
    return 0;
}
