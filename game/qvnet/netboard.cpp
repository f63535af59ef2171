/*
 * Turns ship motion and shaking into messages and applies the ones that arrive. Sending runs from
 * a netSend function through its netWrite counterpart to netSendToAll, and is skipped outside
 * multiplayer. Receiving checks the body first, then finds the ship by its network id and hands
 * the state over; a bad body or an unknown ship gives 0 and leaves every ship as it was.
 */
#include "game/qvnet/netboard.h"

#include "game/qvnet/boardmsg.h"

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rvector.h"
#include "game/qvnet/motionsync.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/quaternion.h"
#include "game/qvnet/session.h"
#include "game/ship/ship.h"

namespace {

// The array holds the components in the order w, x, y, z that netWriteQuaternion sends.
Quaternion FromWire(const double* q)
{
    Quaternion out;
    out.w = q[0];
    out.x = q[1];
    out.y = q[2];
    out.z = q[3];
    return out;
}

}  // namespace

void netWriteShip(NetPacket& message, const Ship* ship)
{
    message.WriteInt(ship != nullptr ? ship->netId : 0u);
}

// A null result has two causes, which id tells apart: 0 means the message named no ship, any other
// value a ship not found here.
Ship* netReadShip(NetPacket& message, uint32_t* id)
{
    uint32_t netId = 0;
    message.ReadInt(netId);
    if (id != nullptr) {
        *id = netId;
    }
    return netId != 0 ? shipFindByNetId(netId) : nullptr;
}

void netWriteVector(NetPacket& message, const float* v)
{
    message.WriteFloat(v[0]).WriteFloat(v[1]).WriteFloat(v[2]);
}

void netReadVector(NetPacket& message, float* v)
{
    message.ReadFloat(v[0]).ReadFloat(v[1]).ReadFloat(v[2]);
}

void netWriteQuaternion(NetPacket& message, const Quaternion& q)
{
    message.WriteRaw8(q.w).WriteRaw8(q.x).WriteRaw8(q.y).WriteRaw8(q.z);
}

void netReadQuaternion(NetPacket& message, Quaternion& q)
{
    message.ReadRaw8(q.w).ReadRaw8(q.x).ReadRaw8(q.y).ReadRaw8(q.z);
}

void netWriteShipMotion(NetPacket& message, const Ship* ship, uint32_t time)
{
    const MotionState state = ShipMotionState(ship, time);
    message.Begin(kNetMsgShipMotion);
    netWriteShip(message, ship);
    // Reads y and z through the address of x, so the three must be adjacent floats.
    netWriteVector(message, &ship->model->position.x);
    netWriteVector(message, &ship->model->localVelocity.x);
    netWriteQuaternion(message, state.orientation);
    // Spin is built from the ship's currentAngularVelocity; of state, only the orientation is
    // sent.
    netWriteQuaternion(message, QuaternionFromRotationVector(RVector::FromArray(ship->currentAngularVelocity)));
    message.WriteInt(time);
    message.Finish();
}

int netReceiveShipMotion(NetPacket& message)
{
    ShipMotionBody body;
    if (!netReadShipMotionBody(message, body)) {
        return 0;
    }
    Ship* ship = body.id != 0 ? shipFindByNetId(body.id) : nullptr;
    if (ship == nullptr) {
        return 0;
    }
    GetShipAI(ship)->ReceiveMotionSync(body.position, body.velocity, FromWire(body.orientation), FromWire(body.spin),
                                       body.time);
    return 1;
}

void netSendShipMotion(const Ship* ship)
{
    if (netIsMultiplayer() == 0 || ship == nullptr || ship->model == nullptr) {
        return;
    }
    NetPacket message;
    netWriteShipMotion(message, ship, netGetTime());
    netSendToAll(message);
}

void netSendShipWarpEvent(const Ship* ship, int event)
{
    if (netIsMultiplayer() == 0 || ship == nullptr || ship->model == nullptr) {
        return;
    }
    // Event 0 sends the warp phase message ahead of the motion; other events send the motion
    // alone.
    if (event == 0) {
        netSendWarpPhase(ship, 0);
    }
    netSendShipMotion(ship);
}

void netWriteShipShaking(NetPacket& message, const Ship* ship, int state)
{
    message.Begin(kNetMsgShipShaking);
    netWriteShip(message, ship);
    message.WriteBool(state != 0);
    message.Finish();
}

void netSendShipShaking(Ship* ship, int state)
{
    // Stored before the multiplayer test, so it is kept up to date in a single-player game too.
    ship->shakeNetState = state;
    if (netIsMultiplayer() == 0) {
        return;
    }
    NetPacket message;
    netWriteShipShaking(message, ship, state);
    netSendToAll(message);
    // The shake's end sends where the ship is at once; what the others predict starts from there.
    if (state == 0) {
        SendShipMotionNow(ship);
    }
}

int netReceiveShipShaking(NetPacket& message)
{
    uint32_t id = 0;
    const int state = netReadShipShakingBody(message, id);
    Ship* ship = id != 0 ? shipFindByNetId(id) : nullptr;
    // The state is tested as well as the ship, because the id may have been read from a message
    // that was then dropped.
    if (ship == nullptr || state < 0) {
        return 0;
    }
    ship->shakeNetState = state;
    return 1;
}
