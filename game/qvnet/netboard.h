// Game messages of a network game about ships: the wire helpers for ship references, vectors and
// quaternions, the motion state (message 18) and the motion flag (message 27).
#pragma once

#include <cstdint>

#include "game/qvnet/motionmsg.h"
#include "game/qvnet/sysrep.h"

class NetPacket;
struct Quaternion;
struct Resource;
struct Ship;


// A ship as its network id (0 for none); read back as the ship with that id, or none.
void netWriteShip(NetPacket& message, const Ship* ship);
Ship* netReadShip(NetPacket& message, uint32_t* id = nullptr);
void netWriteVector(NetPacket& message, const float* v);
void netReadVector(NetPacket& message, float* v);
// Four doubles w, x, y, z, each as its eight bytes in memory order.
void netWriteQuaternion(NetPacket& message, const Quaternion& q);
void netReadQuaternion(NetPacket& message, Quaternion& q);

// Message 18 from the ship's present state at `time`.
void netWriteShipMotion(NetPacket& message, const Ship* ship, uint32_t time);
// A received message 18: hands the state to the ship's agent. 0 when the body is not one (wrong
// length, a value that is not finite) or names no ship here: the message is dropped.
int netReceiveShipMotion(NetPacket& message);

// Tells the other machines whether the ship shakes (state 0 or 1), keeps the state on the ship
// and, when the shaking ends, sends the ship's motion.
void netSendShipShaking(Ship* ship, int state);
void netWriteShipShaking(NetPacket& message, const Ship* ship, int state);
// A received message 27: the ship's shake state := the state; 0 when dropped (no ship here, a
// state other than 0 or 1).
int netReceiveShipShaking(NetPacket& message);

// A warp event of a ship this machine owns (0 warp-out prepared, 1 inter-system cruise ended):
// the peers are sent the ship's motion, which carries where it leaves from and where it arrives,
// and the warp-out its warp phase 0.
void netSendShipWarpEvent(const Ship* ship, int event);
