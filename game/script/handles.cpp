#include "game/script/handles.h"

#include <cstddef>
#include <vector>

namespace {

struct Handle {
    void* object;
    int kind;
};

std::vector<Handle> g_handles;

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
}

Ship* interpretLookupShip(uint32_t handle)
{
    if ((handle & 0xC0000000u) != 0xC0000000u) {
        return nullptr;
    }
    const size_t index = handle & 0x3FFFFFFFu;
    if (index >= g_handles.size() || g_handles[index].kind != 1) {
        return nullptr;
    }
    return static_cast<Ship*>(g_handles[index].object);
}
