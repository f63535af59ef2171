// Camera orders: the external camera is a ship with an agent, so scripted camera moves are AI
// orders (fly-by, pan, follow). The agent orders can be given to any agent and are meant for the
// camera's; the Make entries find the camera ship themselves and do nothing without it.
#pragma once

struct Ship;
struct RVector;
class RShipAI;

// A zero direction flies along the ordering ship's nose; the ordering ship itself counts as no
// ship. The three numbers go to the fly-by unaltered.
int OrderCameraFlyBy(RShipAI* agent, Ship* other, const RVector& direction, double a, double b, double c);
// A zero vector a is replaced by the ordering ship's nose; b is normalised.
int OrderCameraPan(RShipAI* agent, const RVector& a, double n1, double n2, double n3, const RVector& b, double last);
// Follows at 500 and pi/4; refused without a ship.
int OrderCameraFollow(RShipAI* agent, Ship* other);
int OrderCameraFollow2(RShipAI* agent, Ship* other, const RVector& offset);

int MakeCameraFollow(Ship* ship, double distance, double angle);
int MakeCameraFollow2(Ship* ship, const RVector& offset);
// Puts the camera at once at the offset in the ship's own axes, looking back at the ship.
int MakeCameraGoTo(Ship* ship, const RVector& offset);
