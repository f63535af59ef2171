// libFuzzer target: the combat, boarding, movement, escort, slot ship, script callback and ping
// messages of a running network game arrive from any player. Arbitrary bytes are split into
// messages as a message stream splits them and each goes to the game's dispatcher, the script
// callback reader and the ping reader, as one of three senders, over a small fleet with shield
// facings, a weapon bank of two mounts, damage areas, marines and a boarding party aboard. A
// receiver either drops the message or acts on it; none reads or writes past a table, leaves a
// ship's position, a charge, an efficiency or a mount's vectors not finite, a people count below
// zero, or fills the callback list from a body that does not say so.
// Input: bytes of the received stream; a message's first body byte picks its sender.
// Fuzz layers: host zwk engine game/base game/shell game/scene game/space game/space/gascloud game/ship game/ship/resource game/ai game/ai/core game/ai/motion game/ai/tasks game/ai/plans game/ai/targeting game/sound mve acm game/script game/ui game/station game/qvnet
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "game/qvnet/boardmsg.h"
#include "game/qvnet/dispatch.h"
#include "game/qvnet/netscript.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/ping.h"
#include "game/qvnet/session.h"
#include "game/ship/damage_stats.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/team.h"
#include "game/ship/weapon.h"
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

int fireNothing(WeaponMount*, int)
{
    return 1;
}

Resource* addSystem(Ship* ship, const char* name)
{
    Resource* r = resourceNew(name, 0, 0.0f, 1.0f, nullptr, nullptr);
    r->ship = ship;
    ship->resources = static_cast<Resource**>(
        std::realloc(ship->resources, sizeof(Resource*) * static_cast<size_t>(ship->resourceCount + 1)));
    ship->resources[ship->resourceCount++] = r;
    return r;
}

// Systems, a bank of two mounts, one damage area and marines on every ship; the first ship
// holds a party of the second.
void arm(aifleet::Fleet& fleet, WeaponMount (&mounts)[aifleet::kShips][2])
{
    for (int i = 0; i < aifleet::kShips; ++i) {
        Ship* ship = fleet.ships[i];
        ship->netId = kOwners[i] | static_cast<uint32_t>(i + 1);
        Resource* fore = addSystem(ship, "Fore Shield");
        fore->maxCharge = 100.0f;
        fore->charge = 50.0f;
        ship->hull = addSystem(ship, "Hull");
        ship->security = addSystem(ship, "Security");
        PeopleSetQuantity(marinesNewRecord(ship->security)->group, kPeopleHealthy, 10);
        WeaponBank& bank = ship->banks[0];
        bank.ship = ship;
        bank.fire = fireNothing;
        bank.mountCount = 2;
        bank.mounts = mounts[i];
        for (int m = 0; m < 2; ++m) {
            mounts[i][m] = WeaponMount{};
            mounts[i][m].bank = &bank;
        }
    }
    netRecordBoardingParty(fleet.ships[1], fleet.ships[0], 4, nullptr, 0, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    aifleet::Fleet fleet;
    static WeaponMount mounts[aifleet::kShips][2];
    arm(fleet, mounts);
    netStartLocalSession(0);
    fuzzStreamFrames(data, size, [](NetPacket& message) {
        const int sender = message.BodyLength() > 0 ? message.Data()[kNetHeaderSize] % 4 - 1 : -1;
        NetPacket copy;
        copy.LoadFromWire(message.Data(), message.BodyLength());
        netDispatchGameMessage(copy, sender);
        copy.LoadFromWire(message.Data(), message.BodyLength());
        netScriptCallbackReceive(copy, sender);
        copy.LoadFromWire(message.Data(), message.BodyLength());
        netPingReceive(copy, sender);
    });
    netRunDueCallbacks();
    for (int i = 0; i < aifleet::kShips; ++i) {
        Ship* ship = fleet.ships[i];
        require(ship->team >= 0 && ship->team < kTeams);
        const Vec3& p = ship->model->position;
        require(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        for (int r = 0; r < ship->resourceCount; ++r) {
            const Resource* s = ship->resources[r];
            // Replicated states (31, 23) carry the owner's values as they are; none may be lost.
            require(std::isfinite(s->charge) && std::isfinite(s->efficiency));
        }
        for (int c = 0; c < 4; ++c) {
            require(PeopleGetQuantity(shipGetMarines(ship), c) >= 0);
        }
        for (const BoardingParty* party = shipGetBoardingParties(ship); party != nullptr; party = party->next) {
            require(party->targetCount >= 0);
            require(PeopleGetQuantity(party->group, kPeopleHealthy) >= 0);
        }
        for (const WeaponMount& m : mounts[i]) {
            require(std::isfinite(m.aim[0]) && std::isfinite(m.target[0]) && std::isfinite(m.speed));
        }
        // The bank's mounts are the fuzzer's: the ship must not free them.
        ship->banks[0].mounts = nullptr;
        ship->banks[0].mountCount = 0;
    }
    // Every callback names at most one body's text: the list cannot outgrow the messages.
    require(netPendingCallbackCount() <= static_cast<int>(size));
    netDropScriptCallbacks();
    netPingReset();
    statsReset();
    ResetAllSlots();
    netEndLocalSession();
    return 0;
}
