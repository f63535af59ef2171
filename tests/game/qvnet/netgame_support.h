// Ships with hand-made system trees for the game-message tests, and a collector of the messages
// a writer emits.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/qvnet/netpacket.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"

namespace netgametest {

// Appends a new system to a ship's top level (parent null) or below parent.
inline Resource* addSystem(Ship* ship, Resource* parent, const char* name)
{
    Resource* r = resourceNew(name, 0, 0.0f, 1.0f, nullptr, nullptr);
    r->ship = ship;
    r->parent = parent;
    Resource*** list = parent != nullptr ? &parent->subresources : &ship->resources;
    int32_t* count = parent != nullptr ? &parent->numResources : &ship->resourceCount;
    *list = static_cast<Resource**>(std::realloc(*list, sizeof(Resource*) * static_cast<size_t>(*count + 1)));
    (*list)[(*count)++] = r;
    return r;
}

struct Collected {
    std::vector<std::vector<uint8_t>> wire;

    static void emit(const NetPacket& message, void* self)
    {
        static_cast<Collected*>(self)->wire.emplace_back(message.Data(), message.Data() + message.WireSize());
    }
    NetPacket at(size_t i) const
    {
        NetPacket p;
        p.LoadFromWire(wire[i].data(), static_cast<int32_t>(wire[i].size()) - kNetHeaderSize);
        return p;
    }
};

// A finished message loaded back as a receiver sees it.
inline NetPacket received(const NetPacket& sent)
{
    NetPacket p;
    p.LoadFromWire(sent.Data(), sent.BodyLength());
    return p;
}

}  // namespace netgametest
