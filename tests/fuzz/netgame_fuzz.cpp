// libFuzzer target: the game messages of a running network game arrive from any player. Arbitrary
// bytes are split into messages as a message stream splits them, and each goes to the game's
// dispatcher, the chat receiver and the clock's reply reader, as one of three senders, over a
// small fleet whose ships carry network ids of the host and of players 1 and 2. A receiver either
// drops the message or acts on it; none reads past a body, leaves a ship's position or team out of
// its range, or lets a ship be taken by a player that does not own it; a ship's name, team and
// alert level change only at the word of its owner or the host.
// Input: bytes of the received stream; a message's first body byte picks its sender.
// Fuzz layers: host zwk engine game/base game/shell game/scene game/space game/space/gascloud game/ship game/ship/resource game/ai game/ai/core game/ai/motion game/ai/tasks game/ai/plans game/ai/targeting game/sound mve acm game/script game/ui game/station game/qvnet
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/qvnet/chat.h"
#include "game/qvnet/dispatch.h"
#include "game/qvnet/netclock.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/shipmsg.h"
#include "game/ship/team.h"
#include "tests/fuzz/ai_fleet.h"
#include "tests/fuzz/stream_frames.h"

namespace {

void require(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

// The owner byte of each fleet ship's id: the host's, then players 1 and 2.
constexpr uint32_t kOwners[aifleet::kShips] = {0x00000000u, 0x01000000u, 0x02000000u, 0x01000000u};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    aifleet::Fleet fleet;
    for (int i = 0; i < aifleet::kShips; ++i) {
        fleet.ships[i]->netId = kOwners[i] | static_cast<uint32_t>(i + 1);
        // Each ship is flown by its owner: nobody else may take it over.
        SetSlotShipNetId(i, fleet.ships[i]->netId);
        SetSlotShipFlag(i, true);
    }
    fuzzStreamFrames(data, size, [&fleet](NetPacket& message) {
        const int sender = message.BodyLength() > 0 ? message.Data()[kNetHeaderSize] % 4 - 1 : -1;
        struct Seen {
            char name[32];
            int team;
            int alert;
        } before[aifleet::kShips];
        for (int i = 0; i < aifleet::kShips; ++i) {
            std::memcpy(before[i].name, fleet.ships[i]->name, sizeof before[i].name);
            before[i].team = fleet.ships[i]->team;
            before[i].alert = fleet.ships[i]->previousAlertLevel;
        }
        NetPacket copy;
        copy.LoadFromWire(message.Data(), message.BodyLength());
        netDispatchGameMessage(copy, sender);
        // A ship's name, team and alert level change only at its owner's word or the host's (this
        // machine is a client), or this machine's own (-1).
        for (int i = 0; i < aifleet::kShips; ++i) {
            const Ship* ship = fleet.ships[i];
            const bool changed = std::memcmp(before[i].name, ship->name, sizeof before[i].name) != 0 ||
                                 before[i].team != ship->team || before[i].alert != ship->previousAlertLevel;
            const uint8_t type = message.Type();
            if (changed && (type == kNetMsgShipName || type == kNetMsgTeam || type == kNetMsgAlertLevel)) {
                require(sender <= 0 || static_cast<uint32_t>(sender) << 24 == kOwners[i]);
            }
        }
        copy.LoadFromWire(message.Data(), message.BodyLength());
        chatReceive(copy, sender);
        copy.LoadFromWire(message.Data(), message.BodyLength());
        netClockReply(copy);
    });
    for (int i = 0; i < aifleet::kShips; ++i) {
        const Ship* ship = fleet.ships[i];
        // A new id (46) comes from the ship's owner alone, who keeps it.
        require((ship->netId & 0xff000000u) == kOwners[i]);
        require(ship->team >= 0 && ship->team < kTeams);
        const Vec3& p = ship->model->position;
        require(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    for (int i = 0; i < aifleet::kShips; ++i) {
        SetSlotShipNetId(i, 0);
        SetSlotShipFlag(i, false);
    }
    chatFreeLines();
    netClockReset();
    return 0;
}
