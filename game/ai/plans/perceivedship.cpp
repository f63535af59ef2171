#include "game/ai/plans/perceivedship.h"

#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/shell/clock.h"
#include "game/shell/main.h"
#include "game/ship/ship.h"

namespace {

constexpr uint32_t kUnseen = kShipCloaked | 0x400000;

// Sensors come with the targeting code; until then a ship is seen when it is in the observer's
// system and neither cloaked nor hidden.
bool CanSee(const Ship* observer, const Ship* object)
{
    return (object->flags & kUnseen) == 0 && IsSameLocation(observer, object) != 0;
}

}  // namespace

RPerceivedShip::RPerceivedShip(Ship* observerShip, Ship* objectShip) : observer(observerShip), object(objectShip)
{
    lastSeen_ = timeGetGameSeconds();
    now_ = lastSeen_;
    position_ = ShipPosition(object);
    velocity_ = ShipWorldVelocity(object);
    orientation_ = ShipOrientation(object);
}

void RPerceivedShip::Refresh()
{
    const int frame = mainGetFrameCount();
    if (frame == refreshedFrame_) {
        return;
    }
    refreshedFrame_ = frame;
    now_ = timeGetGameSeconds();
    if (CanSee(observer, object)) {
        lastSeen_ = now_;
        position_ = ShipPosition(object);
        velocity_ = ShipWorldVelocity(object);
        orientation_ = ShipOrientation(object);
    }
}

double RPerceivedShip::GetTimeSinceSeen()
{
    Refresh();
    return now_ - lastSeen_;
}

RVector RPerceivedShip::GetPosition()
{
    Refresh();
    return position_;
}

RVector RPerceivedShip::GetVelocity()
{
    Refresh();
    return velocity_;
}

RMatrix RPerceivedShip::GetOrientation()
{
    Refresh();
    return orientation_;
}
