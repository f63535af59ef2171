// libFuzzer target: the host's handling of what its connections send, each message with its
// sender: the lobby's stream handler for a joined player and for a connection that has not
// joined, and the host's in-game player handler for the joined player. Arbitrary bytes are split
// into messages as a message stream splits them; a message's first body byte picks the sender.
// Whatever comes, nobody changes the host's own slot, a chat line shows its sender's own name, a
// connection that has not joined changes nothing but by joining, and no send queue passes its limit.
// Fuzz layers: host zwk engine game/base game/shell game/scene game/space game/space/gascloud game/ship game/ship/resource game/ai game/ai/core game/ai/motion game/ai/tasks game/ai/plans game/ai/targeting game/sound mve acm game/script game/ui game/station game/qvnet
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/qvnet/chat.h"
#include "game/qvnet/lobby.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/packetsock.h"
#include "game/qvnet/protocol.h"
#include "game/qvnet/senderrule.h"
#include "tests/fuzz/stream_frames.h"

namespace {

void require(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

// What a sender might wrongly change: every slot's player-facing state.
std::string slotTable()
{
    std::string t;
    for (int i = 0; i < kNetSlots; ++i) {
        t += SlotName(i);
        t += '|' + std::to_string(SlotState(i)) + '|' + std::to_string(SlotTeam(i)) + '|' +
             std::to_string(SlotShipNetId(i)) + '|' + std::to_string(SlotHostRouted(i) ? 1 : 0);
        for (int k = 0; k < kNetSlotTexts; ++k) {
            t += '|';
            t += SlotText(i, k);
        }
        t += '\n';
    }
    return t;
}

PacketSockStream* g_pilot = nullptr;
PacketSockStream* g_stranger = nullptr;

void setUp()
{
    NetSession& s = netSession();
    netMakeSocketGroups();
    lobbyResetState();
    ResetAllSlots();
    protocolReset();
    SetHost(true);
    netSetGameName("Arena");
    netSetGamePassword("");
    lobbyTakeSlot("Captain", 0, false, kSlotHuman, NetAddress{}, -1, -1, -1, -1, false);
    SetSlotText(0, 0, "the host's", true);
    lobbyTakeSlot("Pilot", 1, false, kSlotHuman, NetAddress{}, -1, -1, -1, -1, false);
    g_pilot = new PacketSockStream(&s, kSockFamilyTCP);
    g_pilot->SetPlayerId(1);
    s.AcceptedSocketGroup->Add(g_pilot);
    s.AuthSocketGroup->Add(g_pilot);
    s.PlayerSocketGroup->Add(g_pilot);
    g_stranger = new PacketSockStream(&s, kSockFamilyTCP);
    s.AcceptedSocketGroup->Add(g_stranger);
}

void tearDown()
{
    delete g_pilot;
    delete g_stranger;
    g_pilot = g_stranger = nullptr;
    lobbyResetState();
    ResetAllSlots();
    protocolReset();
    chatFreeLines();
    SetHost(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setUp();
    const std::string hostSlot = std::string(SlotName(0)) + SlotText(0, 0);
    fuzzStreamFrames(data, size, [](NetPacket& message) {
        const int pick = message.BodyLength() > 0 ? message.Data()[kNetHeaderSize] % 3 : 0;
        PacketSockStream* stream = pick == 1 ? g_stranger : g_pilot;
        if (stream->IsDead()) {
            return;
        }
        const bool stranger = netStreamSender(stream) == kNetSenderStranger;
        const std::string before = slotTable();
        const std::string chatBefore = lobbyLastChatLine();
        NetPacket copy;
        copy.LoadFromWire(message.Data(), message.BodyLength());
        if (pick == 2) {
            HostPlayerHandler(stream, stream->PeerAddress(), stream->PlayerId(), copy);
        } else {
            SessionStreamHandler(stream, stream->PeerAddress(), stream->PlayerId(), copy);
        }
        // A connection that has not joined changes no slot, but by joining into an open one.
        if (stranger && message.Type() != kNetMsgJoin) {
            require(slotTable() == before);
        }
        // A chat line shows the sending connection's own player name.
        if (chatBefore != lobbyLastChatLine()) {
            const std::string own = std::string(SlotName(stream->PlayerId())) + ": ";
            require(!stranger && std::strncmp(lobbyLastChatLine(), own.c_str(), own.size()) == 0);
        }
        require(g_pilot->QueuedBytes() <= kPacketSendQueueLimit && g_stranger->QueuedBytes() <= kPacketSendQueueLimit);
    });
    require(std::string(SlotName(0)) + SlotText(0, 0) == hostSlot && SlotState(0) == kSlotHuman);
    require(!SlotHostRouted(0) && SlotShipNetId(0) == 0);
    tearDown();
    return 0;
}
