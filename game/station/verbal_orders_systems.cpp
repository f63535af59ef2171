// Ship-system orders of the verbal menus: switching single systems, shields and weapons on and
// off, power levels as shares of the ship's generation, shield facing and weapon mount levels,
// the sick bay and the player's power and repair macros.
#include "game/station/verbal_orders.h"

#include "game/qvnet/netboard.h"
#include "game/qvnet/session.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/station/damagecontrol.h"
#include "game/station/powermacro.h"
#include "game/station/verbal.h"

#include <cctype>

namespace {

// Carries out ship-system orders by changing the activation and desired output of resources on the
// player's ship, then naming the clip that acknowledges the order. The system comes from a pointer
// to a Ship member, from a weapon bank and side letter, or from a shield facing. Most on, off and
// level orders end in the shared helpers switchOnAtLow, switchOff and setLevel, while
// verbalSetPowerLevel works out its own level and clip. The only state kept here is the remembered
// mount class and group, which must be set before verbalMountLevel if its defaults are not wanted.
int32_t g_mountClass = 0;
// Together with class 0, group 5 makes a mount level order given before any choice reach the fore,
// aft, port and starboard mounts of all the banks in kOrderBanks.
int32_t g_mountGroup = 5;

// Banks the verbal orders reach, in the order they visit them: primary, secondary, heavy,
// advanced. Bank 3 is left to the weapons station.
constexpr int kOrderBanks[4] = {0, 1, 2, 4};

// A system switched on at its low power (the level every "on" order starts from).
void switchOnAtLow(Resource* r)
{
    resourceActivate(r);
    resourceSetDesiredOutput(r, resourceGetPowerLow(r));
}

// Off by this path also forgets the level, since the desired output becomes 0. The off order in
// verbalSetPowerLevel keeps it instead.
void switchOff(Resource* r)
{
    resourceDeactivate(r, 0);
    resourceSetDesiredOutput(r, 0.0f);
}

// The shared step of the shield-facing and mount levels: 0 off, 100 on at low power, above that
// the overload share of the way from low to high power.
void setLevel(Resource* r, int32_t level)
{
    if (level == 0) {
        switchOff(r);
    } else if (level == 100) {
        switchOnAtLow(r);
    } else {
        resourceActivate(r);
        // Level 150 gives 0.5, halfway from low to high power, and level 200 gives 1.0, which is
        // high power itself. The formula counts on a level above 100.
        resourceSetPowerFraction(r, static_cast<float>(level - 100) * 0.01f);
    }
}

// Splits the level the same way as setLevel, so the clip heard matches what was done to the
// resource. A change to the cases in one needs the same change in the other.
const char* levelClip(int32_t level, const char* off, const char* on, const char* overload)
{
    return level == 0 ? off : (level == 100 ? on : overload);
}

struct OnOffOrder {
    // A pointer to member names the system without needing a ship. It is resolved against the
    // player's ship when the order is given, so nothing here holds on to a resource between
    // orders.
    Resource* Ship::*system;
    const char* onClip;  // null: silent
    const char* offClip;
};

// Argument 0 means on and any other value means off. Only switching on moves the focus. The clip
// is set even when the ship lacks the system, so the acknowledgement does not prove that anything
// changed.
void orderOnOff(const OnOffOrder& order, int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    Resource* r = ship->*order.system;
    if (argument == 0) {
        if (r != nullptr) {
            shipSetFocusResource(ship, r, 0);
            switchOnAtLow(r);
        }
        verbalSetAcknowledgement(order.onClip);
    } else {
        if (r != nullptr) {
            switchOff(r);
        }
        verbalSetAcknowledgement(order.offClip);
    }
}

// Clips of the power-level order: switched on, raised, lowered, switched off.
struct PowerClips {
    Resource* Ship::*system;
    const char* clips[4];
};

// The clips stand in the order of the status numbers 0 to 3 in verbalSetPowerLevel, which indexes
// them directly. A system without a row still gets its new level, but silently.
constexpr PowerClips kPowerClips[] = {
    {&Ship::tractorBeam, {"vweap14", "vweap16", "vweap17", "vweap15"}},
    {&Ship::scanners, {"vsci02", "vsci02", "vsci03", "vsci03"}},
    {&Ship::ecm, {"vsci06", "vsci06", "vsci07", "vsci07"}},
    {&Ship::security, {"vsecu00", "vsecu02", "vsecu03", "vsecu01"}},
    {&Ship::transporter, {"vsecu04", "vsecu04", "vsecu05", "vsecu05"}},
    {&Ship::comm, {"vcomm00", "vcomm04", "vcomm05", "vcomm01"}},
    {&Ship::jamming, {"vcomm06", "vcomm06", "vcomm07", "vcomm07"}},
    {&Ship::damageControl, {"veng02", "veng02", "veng03", "veng03"}},
};

// Finds the row by comparing r with the systems of the ship that owns it, not of the player's
// ship, so it works for a resource of any ship. r itself must not be null.
const char* const* powerClipsFor(const Resource* r)
{
    if (r->ship == nullptr) {
        return nullptr;
    }
    for (const PowerClips& entry : kPowerClips) {
        if (r->ship->*entry.system == r) {
            return entry.clips;
        }
    }
    return nullptr;
}

void playerPowerLevel(Resource* Ship::*system, int32_t percent)
{
    Ship* ship = shipGetPlayer();
    if (ship != nullptr) {
        verbalSetPowerLevel(ship->*system, percent, static_cast<float>(shipGetTotalGeneration(ship)));
    }
}

// Sets only the desired output: unlike playerPowerLevel it does not activate the system, move the
// focus or set a clip. With a total generation of 2000, 25 percent asks for 500.
void playerPowerShare(Resource* Ship::*system, int32_t percent)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr || ship->*system == nullptr) {
        return;
    }
    const double total = shipGetTotalGeneration(ship);
    resourceSetDesiredOutput(ship->*system, static_cast<float>(total * percent * 0.01));
}

// The bank of a weapon class (0 all, 1 primary, 2 secondary, 3 heavy, 4 advanced) whose
// system takes the focus.
int focusBankOfClass(int32_t weaponClass)
{
    switch (weaponClass) {
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 4;
    default:
        return 0;
    }
}

bool bankInClass(int bank, int32_t weaponClass)
{
    // Class 0 has to be tested first, because focusBankOfClass also returns bank 0 for it and the
    // comparison alone would narrow "all" to the primary bank.
    return weaponClass == 0 || focusBankOfClass(weaponClass) == bank;
}

// The side letters of a mount group: 5 all four, 6 fore, 7 aft, 8 port, 9 starboard, 10 both
// broadsides.
const char* sidesOfGroup(int32_t group)
{
    // Each letter leads to one mount lookup per bank, in string order, so group 10 sets port
    // before starboard.
    switch (group) {
    case 5:
        return "faps";
    case 6:
        return "f";
    case 7:
        return "a";
    case 8:
        return "p";
    case 9:
        return "s";
    case 10:
        return "ps";
    default:
        return "";
    }
}

}  // namespace

// A mount's side is the first letter of its name, compared without regard to case. The first match
// wins, so a second mount in the bank with the same initial is not reached. The casts to unsigned
// char are needed because tolower is undefined for negative char values.
Resource* bankFindFacingMount(Resource* bank, char side)
{
    if (bank == nullptr) {
        return nullptr;
    }
    const int wanted = std::tolower(static_cast<unsigned char>(side));
    for (int i = 0; i < bank->numResources; ++i) {
        Resource* mount = bank->subresources[i];
        if (mount != nullptr && std::tolower(static_cast<unsigned char>(mount->name[0])) == wanted) {
            return mount;
        }
    }
    return nullptr;
}

void verbalDamageControlOnOff(int32_t argument)
{
    orderOnOff({&Ship::damageControl, "veng00", "veng01"}, argument);
}

void verbalSecurityOnOff(int32_t argument)
{
    orderOnOff({&Ship::security, "vsecu00", "vsecu01"}, argument);
}

void verbalTransporterOnOff(int32_t argument)
{
    orderOnOff({&Ship::transporter, nullptr, nullptr}, argument);
}

void verbalSensorArrayOnOff(int32_t argument)
{
    orderOnOff({&Ship::scanners, "vsci00", "vsci01"}, argument);
}

void verbalEcmOnOff(int32_t argument)
{
    orderOnOff({&Ship::ecm, "vsci04", "vsci05"}, argument);
}

// Argument 0 raises and any other value lowers. The focus goes to the shields as a whole, but the
// switching is done on each facing beneath them.
void verbalShieldsRaiseLower(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    Resource* shields = ship->shields;
    if (shields != nullptr) {
        if (argument == 0) {
            shipSetFocusResource(ship, shields, 0);
        }
        for (int i = 0; i < shields->numResources; ++i) {
            if (argument == 0) {
                switchOnAtLow(shields->subresources[i]);
            } else {
                switchOff(shields->subresources[i]);
            }
        }
    }
    verbalSetAcknowledgement(argument == 0 ? "vweap00" : "vweap01");
}

void verbalWeaponsArm(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    if (argument == 0 && ship->weaponBanks[0] != nullptr) {
        shipSetFocusResource(ship, ship->weaponBanks[0], 0);
    }
    // Arming works on the mounts inside each bank, not on the bank's own resource. A bank the ship
    // lacks is skipped, and the order is still acknowledged.
    for (int bank : kOrderBanks) {
        Resource* group = ship->weaponBanks[bank];
        if (group == nullptr) {
            continue;
        }
        for (int i = 0; i < group->numResources; ++i) {
            if (argument == 0) {
                switchOnAtLow(group->subresources[i]);
            } else {
                switchOff(group->subresources[i]);
            }
        }
    }
    verbalSetAcknowledgement(argument == 0 ? "vweap03" : "vweap04");
}

// A negative percent switches the system off, 0 asks for its low power, and a positive percent
// asks for that share of totalGeneration. With a generation of 400, 25 percent gives a level of
// 100. Only the orders that leave the system on move the focus.
void verbalSetPowerLevel(Resource* resource, int32_t percent, float totalGeneration)
{
    if (resource == nullptr) {
        return;
    }
    float level = 0.0f;
    if (percent >= 0) {
        shipSetFocusResource(resource->ship, resource, 0);
        level = percent == 0 ? resourceGetPowerLow(resource)
                             : static_cast<float>(percent) * totalGeneration * 0.01f;
    }
    // Status: 0 switched on, 1 raised, 2 lowered, 3 switched off; -1 when nothing changes (off
    // while already off, or the level already in force), which stays silent.
    const bool powered = (resource->flags & kResOn) != 0;
    // The status must be worked out before the resource is touched, because it compares the old
    // flag and desired output with the new level. A powered system at 60 that is asked for 100
    // gets status 1, one at 140 gets status 2, and one at exactly 100 stays at -1.
    int status = -1;
    if (percent < 0) {
        status = powered ? 3 : -1;
    } else if (!powered) {
        status = 0;
    } else if (resource->desiredOutput < level) {
        status = 1;
    } else if (resource->desiredOutput > level) {
        status = 2;
    }
    const char* const* clips = powerClipsFor(resource);
    if (status >= 0 && clips != nullptr) {
        verbalSetAcknowledgement(clips[status]);
    }
    if (percent < 0) {
        // Off keeps the level asked for, so that switching on again returns to it.
        const float kept = resource->desiredOutput;
        resourceDeactivate(resource, 0);
        resource->desiredOutput = kept;
    } else {
        resourceActivate(resource);
        resourceSetDesiredOutput(resource, level);
    }
    // Sent after the change, so that the other machines are told of the final state. It goes out
    // even when the status is -1 and no clip was set.
    if (netIsMultiplayer() != 0) {
        netSendSystemState(resource);
    }
}

void verbalPowerDamageControl(int32_t percent)
{
    playerPowerLevel(&Ship::damageControl, percent);
}

void verbalPowerSecurity(int32_t percent)
{
    playerPowerLevel(&Ship::security, percent);
}

void verbalPowerTransporter(int32_t percent)
{
    playerPowerLevel(&Ship::transporter, percent);
}

void verbalPowerSensors(int32_t percent)
{
    playerPowerLevel(&Ship::scanners, percent);
}

void verbalPowerEcm(int32_t percent)
{
    playerPowerLevel(&Ship::ecm, percent);
}

void verbalPowerTractor(int32_t percent)
{
    playerPowerLevel(&Ship::tractorBeam, percent);
}

void verbalPowerComm(int32_t percent)
{
    playerPowerLevel(&Ship::comm, percent);
}

void verbalPowerJamming(int32_t percent)
{
    playerPowerLevel(&Ship::jamming, percent);
}

void verbalWarpPowerShare(int32_t percent)
{
    playerPowerShare(&Ship::warp, percent);
}

void verbalImpulsePowerShare(int32_t percent)
{
    playerPowerShare(&Ship::impulse, percent);
}

// The argument packs two numbers: the facing in the low 16 bits and the level above them. 6553604
// is 100 * 65536 + 4, so it switches on facing bit 4, index 1 (aft), at low power.
void verbalShieldLevel(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr || ship->shields == nullptr) {
        return;
    }
    Resource* shields = ship->shields;
    const int32_t facing = argument & 0xFFFF;
    const int32_t level = argument >> 16;
    if (level > 0) {
        shipSetFocusResource(ship, shields, 0);
    }
    // Facing bits 2..64 name the facings fore, aft, port, starboard, top and bottom in the order
    // the shields hold them; 1 is all of them.
    int first = 0;
    int last = shields->numResources - 1;
    if (facing != 1) {
        // Only a single facing bit is accepted. A combination such as 6 matches none of the
        // shifts, leaves first at -1, and the order ends below without changing a shield or
        // setting a clip.
        first = -1;
        for (int i = 0; i < kShieldFacings; ++i) {
            if (facing == (2 << i)) {
                first = i;
            }
        }
        last = first;
    }
    if (first < 0 || first >= shields->numResources) {
        return;
    }
    for (int i = first; i <= last; ++i) {
        setLevel(shields->subresources[i], level);
    }
    verbalSetAcknowledgement(levelClip(level, "vweap01", "vweap00", "vweap02"));
}

// Applies the level to the class and group remembered earlier, which stay in force for the next
// order. Class 3, group 10 and level 150 put the port and starboard mounts of bank 2 halfway
// between low and high power. The clip is set only when a mount is found, so an order that reaches
// nothing stays silent.
void verbalMountLevel(int32_t level)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    Resource* focus = ship->weaponBanks[focusBankOfClass(g_mountClass)];
    if (level > 0 && focus != nullptr) {
        shipSetFocusResource(ship, focus, 0);
    }
    const char* sides = sidesOfGroup(g_mountGroup);
    for (int bank : kOrderBanks) {
        if (!bankInClass(bank, g_mountClass)) {
            continue;
        }
        for (const char* side = sides; *side != '\0'; ++side) {
            Resource* mount = bankFindFacingMount(ship->weaponBanks[bank], *side);
            if (mount != nullptr) {
                setLevel(mount, level);
                verbalSetAcknowledgement(levelClip(level, "vweap04", "vweap03", "vweap05"));
            }
        }
    }
}

// Takes its group from the argument, packed as in verbalShieldLevel, and ignores the remembered
// class and group. It reaches banks 0 to 2 only and does not move the focus.
void verbalWeaponGroupLevel(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    const int32_t group = argument & 0xFFFF;
    const int32_t level = argument >> 16;
    // Which banks (bits 0..2) and sides the group names, and its clips: off, on, overload.
    int banks = 0;
    const char* sides = "";
    const char* clips[3] = {"vweap04", "vweap03", "vweap05"};
    const char* fore[3] = {"vweap08", "vweap06", "vweap10"};
    const char* aft[3] = {"vweap09", "vweap07", "vweap11"};
    switch (group) {
    case 128:
        banks = 7;
        sides = "faps";
        break;
    case 256:
    case 512:
    case 1024:
    case 2048:
        // The division turns the group into a bank mask: 512 gives 1 (bank 0), 1024 gives 2 (bank
        // 1) and 2048 gives 4 (bank 2). 256 would divide to 0, so it is given all three banks
        // explicitly.
        banks = group == 256 ? 7 : group / 512;
        sides = "f";
        for (int i = 0; i < 3; ++i) {
            clips[i] = fore[i];
        }
        break;
    case 4096:
    case 8192:
    case 16384:
    case 32768:
        // The same scheme for the aft mounts, with 8192, 16384 and 32768 giving 1, 2 and 4, and
        // 4096 standing for all three banks.
        banks = group == 4096 ? 7 : group / 8192;
        sides = "a";
        for (int i = 0; i < 3; ++i) {
            clips[i] = aft[i];
        }
        break;
    default:
        return;
    }
    for (int bank = 0; bank < 3; ++bank) {
        if ((banks & (1 << bank)) == 0) {
            continue;
        }
        for (const char* side = sides; *side != '\0'; ++side) {
            Resource* mount = bankFindFacingMount(ship->weaponBanks[bank], *side);
            if (mount != nullptr) {
                setLevel(mount, level);
                verbalSetAcknowledgement(levelClip(level, clips[0], clips[1], clips[2]));
            }
        }
    }
}

// Arguments 1, 2 and 3 ask for low power, the midpoint and high power: with a low of 10 and a high
// of 30, argument 2 asks for 20. The range check also guards the index into kClips.
void verbalSickBay(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr || ship->medical == nullptr || argument < 0 || argument > 3) {
        return;
    }
    Resource* medical = ship->medical;
    if (argument > 0) {
        shipSetFocusResource(ship, medical, 0);
    }
    const float low = resourceGetPowerLow(medical);
    const float high = resourceGetPowerHigh(medical);
    static constexpr const char* kClips[4] = {"vmed00", "vmed01", "vmed02", "vmed03"};
    if (argument == 0) {
        switchOff(medical);
    } else {
        resourceActivate(medical);
        resourceSetDesiredOutput(medical, argument == 1 ? low : (argument == 2 ? (low + high) / 2.0f : high));
    }
    verbalSetAcknowledgement(kClips[argument]);
}

void verbalPowerMacro(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    loadPowerMacro(ship, argument);
    verbalSetAcknowledgement("veng04");
}

void verbalRepairMacro(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    loadDamageMacro(ship, argument);
    verbalSetAcknowledgement("veng06");
}

// The class is stored unchecked. A value outside 0 to 4 later acts as primary, because
// focusBankOfClass falls back to bank 0. Class and group may be remembered in either order, as
// both are read only when the level order comes.
void verbalRememberMountClass(int32_t weaponClass)
{
    g_mountClass = weaponClass;
}

void verbalRememberMountGroup(int32_t group)
{
    g_mountGroup = group;
}

int32_t verbalMountClass()
{
    return g_mountClass;
}

int32_t verbalMountGroup()
{
    return g_mountGroup;
}
