// Handle operations that give ships orders: AI orders by word, ship arguments of AI commands, and
// the tractor beam worked by hand (scripts and the AI's tractor processes).
#include "game/script/shipops.h"

#include "game/ai/core/shipai.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"
#include "game/ship/tractor.h"

namespace {

// AI order kinds: aimed at a ship or world object, or carrying a text.
constexpr int kOrderAtThing = 0;
constexpr int kOrderWithText = 6;

}  // namespace

const char* shipAction(uint32_t actor, const char* word, uint16_t targetTag, uint32_t target, const char* extra)
{
    if ((actor & kHandleObjectBits) == 0) {
        return "Invalid actor given to shipAction\n";
    }
    if (interpretHandleInTable(actor) == 0) {
        return nullptr;
    }
    Ship* ship = interpretLookupShip(actor);
    if (ship == nullptr) {
        return "Invalid actor given to shipAction\n";
    }
    if (targetTag != kTagInt) {
        return "Invalid target given to shipAction\n";
    }
    if (target == 0) {
        ShipAIOrder(ship, word, kOrderWithText, extra);
        return nullptr;
    }
    if ((target & kHandleObjectBits) == 0) {
        return "Invalid target given to shipAction 3\n";
    }
    if ((target & 0x80000000u) == 0) {
        WorldObject* object = interpretFindObj(target);
        if (object == nullptr) {
            return "Invalid target given to shipAction 2\n";
        }
        ShipAIOrder(ship, word, kOrderAtThing, object);
        return nullptr;
    }
    Ship* other = interpretLookupShip(target);
    if (other == nullptr) {
        return "Invalid target given to shipAction 1\n";
    }
    ShipAIOrder(ship, word, kOrderAtThing, other);
    return nullptr;
}

Ship* interpretArgToShip(uint16_t tag, uint32_t value)
{
    if (tag != kTagInt || (value & 0x80000000u) == 0) {
        return nullptr;
    }
    return interpretLookupShip(value);
}

int interpretTractorShip(Ship* ship, Ship* other)
{
    if (ship == other) {
        return 0;
    }
    // The beam locks on the target, so the target is lent to it for the moment of locking.
    void* const before = ship->target;
    const int32_t kindBefore = ship->targetKind;
    shipSetTarget(ship, other, 1);
    // A script's lock holds at once, as a peer's does; the use of the Tractor Beam would only lock
    // in a later frame, on whatever target the ship has then.
    tractorRelease(ship);
    tractorBeamCreate(ship, other, nullptr);
    if (before != nullptr && kindBefore != 0) {
        shipSetTarget(ship, before, kindBefore);
    } else {
        shipSetTarget(ship, nullptr, 0);
    }
    return 1;
}

void interpretTractorRelease(Ship* ship, int)
{
    if (tractorIsHeld(ship) != 0) {
        tractorRelease(ship);
    }
}
