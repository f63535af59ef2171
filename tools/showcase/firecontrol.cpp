// The showcase's fire control: every few seconds the player's ship (the warship) takes the demo
// escort as its target and fires its primary through the fire key, as a player pressing it would.
// Where the shot went is printed: an aimed beam ends on a spot of the escort, a shot beyond range
// goes out blind along its mount. The escort answers as an AI ship does: every tick it runs the
// enemy shooter beside the fighting-in-place power process against the warship.
#include "tools/showcase/firecontrol.h"

#include "engine/object.h"
#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/targeting/weapons.h"
#include "game/shell/keyfunc.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"
#include "game/ship/team.h"
#include "game/ship/weapon.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr double kFirePeriod = 3.0;
// How long a due shot waits for a phaser to bear on the escort before it goes anyway.
constexpr double kBearingWait = 1.5;
double g_nextFire = 2.0;

Ship* findShip(const char* name)
{
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if (std::strcmp(s->name, name) == 0) {
            return s;
        }
    }
    return nullptr;
}

bool primaryBears(const Ship* ship, const Ship* target)
{
    const Vec3& p = target->model->position;
    const double point[3] = {p.x, p.y, p.z};
    for (int32_t i = 0; i < ship->banks[0].mountCount && ship->banks[0].mounts != nullptr; ++i) {
        if (CanMountHitPoint(ship, point, &ship->banks[0].mounts[i]) != 0) {
            return true;
        }
    }
    return false;
}

void reportShot(const Ship* ship)
{
    const WeaponBank& bank = ship->banks[0];
    for (int32_t i = 0; i < bank.mountCount && bank.mounts != nullptr; ++i) {
        const WeaponMount& m = bank.mounts[i];
        if (m.aim[0] == 0.0f && m.aim[1] == 0.0f && m.aim[2] == 0.0f) {
            continue;
        }
        if ((m.flags & 1u) != 0) {
            std::printf("showcase: phaser %d fired blind along (%.2f %.2f %.2f)\n", i, m.aim[0], m.aim[1], m.aim[2]);
        } else {
            std::printf("showcase: phaser %d beam ends at (%.1f %.1f %.1f)\n", i, m.target[0], m.target[1],
                        m.target[2]);
        }
    }
}

// The aims the last shots left, so that only this press shows in the report.
void clearAims(Ship* ship)
{
    WeaponBank& bank = ship->banks[0];
    for (int32_t i = 0; i < bank.mountCount && bank.mounts != nullptr; ++i) {
        std::memset(bank.mounts[i].aim, 0, sizeof bank.mounts[i].aim);
    }
}

// The escort's two processes, stepped by hand in its agent's reactor.
struct EscortFight {
    Ship* escort = nullptr;
    RProcess* shooter = nullptr;
    RProcess* power = nullptr;
    bool reported = false;
};

EscortFight g_fight;

void stepInReactor(RShipAI* agent, RProcess* process)
{
    process->SetReactor(agent->Planner()->Reactor());
    process->Step();
    process->SetReactor(nullptr);
}

void escort_answers(Ship* player)
{
    Ship* escort = findShip("TVS Kite");
    if (escort == nullptr || escort->model == nullptr || shipIsAlive(escort) == 0) {
        return;
    }
    if (g_fight.escort != escort) {
        showcase_fire_control_stop();
        g_fight.escort = escort;
        escort->flags |= kShipVisible;
        teamSetRelationship(escort->team, player->team, kTeamHostile);
        g_fight.shooter = new RShootAtEnemies(NewIntCell(0x1FF));
        g_fight.power = new PowerManagementWhileFightingInPlace(NewObjectCell(player));
    }
    RShipAI* agent = GetShipAI(escort);
    stepInReactor(agent, g_fight.power);
    clearAims(escort);
    stepInReactor(agent, g_fight.shooter);
    if (!g_fight.reported && escort->targetShip == player) {
        const WeaponBank& bank = escort->banks[0];
        for (int32_t i = 0; i < bank.mountCount && bank.mounts != nullptr; ++i) {
            const WeaponMount& m = bank.mounts[i];
            if (m.aim[0] != 0.0f || m.aim[1] != 0.0f || m.aim[2] != 0.0f) {
                std::printf("showcase: the escort answers: phaser %d aimed at (%.1f %.1f %.1f)\n", i, m.target[0],
                            m.target[1], m.target[2]);
                g_fight.reported = true;
            }
        }
    }
}

}  // namespace

void showcase_fire_control_stop()
{
    delete g_fight.shooter;
    delete g_fight.power;
    g_fight = EscortFight{};
}

void showcase_fire_control(Ship* player, double t)
{
    if (player != nullptr) {
        escort_answers(player);
    }
    if (player == nullptr || t < g_nextFire) {
        return;
    }
    Ship* escort = findShip("TVS Kite");
    if (escort != nullptr && escort->model != nullptr && !primaryBears(player, escort) &&
        t < g_nextFire + kBearingWait) {
        return;
    }
    g_nextFire = t + kFirePeriod;
    shipSetPlayer(player);
    player->flags |= kShipVisible;
    if (escort != nullptr && player->targetShip != escort) {
        shipSetTarget(player, escort, 1);
    }
    clearAims(player);
    FirePrimary();
    reportShot(player);
}
