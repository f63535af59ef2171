#include "game/qvnet/peerconn.h"

#include "game/qvnet/lobby.h"
#include "game/qvnet/netclock.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/packetsock.h"
#include "game/qvnet/protocol.h"
#include "game/qvnet/sessionmsg.h"
#include "zwk/debug.h"

namespace {

int g_phase = 0;
bool g_joinedLate = false;

}  // namespace

int netGetGamePhase()
{
    return g_phase;
}

void netSetGamePhase(int phase)
{
    g_phase = phase;
}

bool netJoinedLate()
{
    return g_joinedLate;
}

void HostStartGame()
{
    NetPacket start;
    start.Begin(kNetMsgStartConnecting).Finish();
    sendToJoined(start);
    OnStartConnecting();
}

void OnStartConnecting()
{
    g_phase = 2;
    lobbySetScreen(7);
    // No peer connections are made yet: every player talks through its connection with the host.
    g_phase = 3;
    TakeConnectionsIntoGame();
}

void TakeConnectionsIntoGame()
{
    NetSession& s = netSession();
    if (s.PlayerSocketGroup == nullptr) {
        return;
    }
    s.PlayerSocketGroup->Clear();
    for (int i = 0; i < kNetSlots; ++i) {
        if (!SlotIsHuman(i) || i == s.localPlayerId) {
            continue;
        }
        PacketSockStream* stream = nullptr;
        if (i == 0) {
            stream = s.hostConnection;
            if (stream != nullptr) {
                stream->SetInputHandler(ClientHostHandler);
                stream->SetReapCallback(HostConnectionLost);
            }
        } else if (s.isHost && s.AcceptedSocketGroup != nullptr) {
            stream = s.AcceptedSocketGroup->FindByPlayerId(i);
            if (stream != nullptr) {
                stream->SetInputHandler(HostPlayerHandler);
                stream->SetReapCallback(PlayerConnectionLost);
            }
        }
        if (stream != nullptr) {
            s.PlayerSocketGroup->Add(stream);
        }
    }
    if (s.isHost) {
        netStartReadyCount();
    } else {
        s.readyToSend = true;
        SendClockRequest();
    }
}

void CheckConnectDeadline() {}

void LateJoin(PacketSockStream*, int) {}

void OnHostRouted(int id)
{
    PlayerSlot* slot = netSlot(id);
    if (slot != nullptr) {
        slot->hostRouted = 1;
    }
}

bool peerconnHandleMessage(PacketSockStream*, NetPacket& message)
{
    switch (message.Type()) {
    case kNetMsgStartConnecting:
        if (!IsHost()) {
            OnStartConnecting();
            return true;
        }
        return false;
    case kNetMsgHostRouted: {
        int16_t id = 0;
        if (netReadPlayerId(message, id, "player")) {
            OnHostRouted(id);
        }
        return true;
    }
    case kNetMsgPlayerJoined: {
        int16_t id = 0;
        if (netReadPlayerId(message, id, "player") && id == LocalPlayerId()) {
            g_joinedLate = true;
        }
        return true;
    }
    default:
        return false;
    }
}
