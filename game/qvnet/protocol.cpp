/*
 * Turns packets received on the session's connections into lobby, relay and game actions. Lobby
 * streams run through SessionStreamHandler, and the connections of a running game through
 * HostPlayerHandler, ClientHostHandler or PeerHandler, which pass game messages on to
 * HandleGameMessage. That function dispatches them at once or queues their bytes until
 * netProcessDeferred opens the space session and replays them in arrival order. A connection's
 * reap callback changes with its stage, so that its end undoes what that stage set up. The queue,
 * the ready count and the refusal records are shared by these paths and are emptied together by
 * protocolReset.
 */
#include "game/qvnet/protocol.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "game/qvnet/chat.h"
#include "game/qvnet/dispatch.h"
#include "game/qvnet/lobby.h"
#include "game/qvnet/netclock.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netscript.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/packetsock.h"
#include "game/qvnet/peerconn.h"
#include "game/qvnet/ping.h"
#include "game/qvnet/senderrule.h"
#include "game/qvnet/sessionmsg.h"
#include "game/qvnet/settings.h"
#include "game/qvnet/slot.h"
#include "game/ui/mainmenu.h"
#include "zwk/debug.h"

namespace {

// Wrong passwords counted per connection. The stream pointer is a key that is compared and not
// followed, so the entry has to go before another connection can get the same address.
struct Refusals {
    const PacketSockStream* stream;
    int count;
    // When the last password was refused (sockNow): from then a person types the next one.
    uint32_t lastRefusedMs;
};

// One held game message: the full wire bytes, header included, copied because the packet belongs
// to the caller.
struct Deferred {
    int sender;
    std::vector<uint8_t> wire;
};
std::deque<Deferred> g_deferred;
// Sum of the wire sizes in g_deferred. Every push and pop must change both, or the limit test in
// deferMessage goes wrong.
size_t g_deferredBytes = 0;
// Set once the space session exists; game messages are then dispatched as they come.
bool g_inSpace = false;
// Players the host still waits for; HostAllReady starts the game at 0.
int g_notReadyCount = 0;
// Players whose ready message was counted: each counts once.
uint32_t g_readyCounted = 0;
std::vector<Refusals> g_refusals;

void shipCounts(int counts[kNetRaces])
{
    for (int r = 0; r < kNetRaces; ++r) {
        counts[r] = RaceShipCount(r);
    }
}

// The connection's count of refused passwords, raised by one.
int refuse(const PacketSockStream* stream)
{
    for (Refusals& r : g_refusals) {
        if (r.stream == stream) {
            // Each refusal restarts the longer waiting time that netCheckStrangers grants, so the
            // time runs from the latest one.
            r.lastRefusedMs = sockNow;
            return ++r.count;
        }
    }
    g_refusals.push_back({stream, 1, sockNow});
    return 1;
}

// The result points into the vector: use it before the next refuse or forgetRefusals, which may
// move the entries.
const Refusals* refusalsOf(const PacketSockStream* stream)
{
    for (const Refusals& r : g_refusals) {
        if (r.stream == stream) {
            return &r;
        }
    }
    return nullptr;
}

void forgetRefusals(const Sock* sock)
{
    // refuse keeps one entry per stream, so the search can stop at the first match.
    for (size_t i = 0; i < g_refusals.size(); ++i) {
        if (g_refusals[i].stream == sock) {
            g_refusals.erase(g_refusals.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// An accepted connection that has not joined: only its refusal count to forget.
bool acceptedReaped(Sock* sock)
{
    // A record left behind would be inherited by a later connection allocated at the same address.
    forgetRefusals(sock);
    return true;
}

void startGameHere()
{
    // Phase 4 is the one set below, so a second ready message or a repeated HostAllReady does not
    // start the game twice.
    if (netGetGamePhase() == 4) {
        return;
    }
    netSetGamePhase(4);
    mainMenuStartNetworkGame();
}

// ---- The join handshake ----

void hostJoinRequest(PacketSockStream* stream, NetPacket& message)
{
    NetSession& s = netSession();
    if (!s.isHost) {
        return;
    }
    // Strings that do not read are empty (the packet's reader gives them so), and a request is
    // always answered: the checked reader's refusal of a cut body does not apply here.
    JoinRequestBody body{};
    message.ReadString(body.name).ReadString(body.password);
    // A second join on an authorised connection would take another slot, so it is dropped before a
    // reply is built.
    if (s.AuthSocketGroup != nullptr && s.AuthSocketGroup->Contains(stream)) {
        netDropMessage("HandleJoinRequest", message, "repeated join");
        return;
    }
    const bool passwordOk = std::strcmp(body.password, netGamePassword()) == 0;
    const bool slotFree = !NoOpenSlot();
    // Before the game has begun the host counts as open; afterwards the advertised state decides.
    const bool open = !s.inGame || netGameAdvertisedOpen();
    // The joiner adopts this number as its own player id (clientJoinReply), so it must be the slot
    // that lobbyTakeSlot takes below. Nothing in between may take or free a slot.
    const int offered = lobbyFirstOpenSlot();
    NetPacket reply;
    reply.Begin(kNetMsgJoinReply)
        .WriteString(netGameName())
        .WriteBool(passwordOk)
        .WriteBool(slotFree)
        .WriteBool(open)
        .WriteShort(static_cast<uint16_t>(offered))
        .Finish();
    stream->Send(reply);
    if (!passwordOk) {
        // The joiner itself gives up after two retries; one that does not is closed.
        const int refused = refuse(stream);
        debug_print("HandleJoinRequest: password refused for \"%s\" (%d)\n", body.name, refused);
        // The record made by refuse must go when the stream does. A later successful join replaces
        // this callback.
        stream->SetReapCallback(acceptedReaped);
        // With a limit of 3, refusals 1 and 2 leave the connection open for another try; the third
        // kills it, after its reply has been sent.
        if (refused >= kNetMaxPasswordRefusals) {
            stream->Kill("Too many refused passwords");
        }
        return;
    }
    // The reply has already told the joiner why. The connection stays unauthorised and takes no
    // slot.
    if (!slotFree || !open) {
        return;
    }
    netAddAuthorised(stream);
    // Done here because PlayerLeftCallback, installed below, does not clear refusal records.
    forgetRefusals(stream);
    // The remote port of an accepted connection is the joiner's outgoing one, so the slot records
    // the same host address with the stream port instead.
    NetAddress address = stream->PeerAddress();
    address.SetPort(netStreamPort());
    const int slot = lobbyTakeSlot(body.name, -1, false, kSlotHuman, address, -1, -1, -1, -1, false);
    stream->SetPlayerId(slot);
    ShipConfiguration* config = SlotConfiguration(slot);
    if (config != nullptr) {
        config->setName(body.name);
    }
    // Sent once the slot is taken and its configuration named, so that the joiner is told about
    // the lobby with itself in it.
    lobbySendAllSlots(stream);
    lobbySendSettings(stream);
    // Installed last: it clears the slot named by the stream's player id, which is set only once
    // the slot exists.
    stream->SetReapCallback(PlayerLeftCallback);
}

void clientJoinReply(PacketSockStream* stream, NetPacket& message)
{
    NetSession& s = netSession();
    JoinReplyBody body{};
    if (!netReadJoinReply(message, body)) {
        return;
    }
    netSetGameName(body.gameName);
    if (s.isHost || !s.joinPending) {
        return;
    }
    // One reply is acted on per SendJoin; a second finds the flag cleared and stops above.
    s.joinPending = false;
    if (body.passwordOk && body.slotFree && body.open) {
        // An acceptance must bring a usable id, since the next step makes it the local player id.
        if (body.offeredId < 0) {
            netDropMessage("HandleJoinReply", message, "offered id");
            return;
        }
        SetLocalPlayerId(body.offeredId);
    }
    // The host is player 0 throughout, in routing as well as in lost-connection reports.
    stream->SetPlayerId(0);
    // The connection is compared after lobbyJoinAnswer has run, so a stream that is no longer the
    // host connection by then is not killed here.
    if (!lobbyJoinAnswer(body.passwordOk, body.slotFree, body.open) && s.hostConnection == stream) {
        stream->Kill("Handshake Response Delete");
    }
}

// ---- Slot messages ----

void slotRecord(NetPacket& message)
{
    // Static, so it keeps the previous record's values between calls; use it only after the reader
    // has returned true.
    static SlotRecordBody body;
    int counts[kNetRaces];
    shipCounts(counts);
    if (!netReadSlotRecord(message, body, counts)) {
        return;
    }
    lobbyTakeSlot(body.name, body.slot, body.locked, body.state, body.address, body.race, body.ship, body.team,
                  body.escort, body.hostRouted);
    SetSlotConfiguration(body.slot, body.config);
    lobbyPurchaseSlotUpdate(body.slot);
    for (int t = 0; t < kNetSlotTexts; ++t) {
        SetSlotText(body.slot, t, body.texts[t], true);
    }
}

void slotSettings(PacketSockStream* stream, NetPacket& message)
{
    if (!IsHost()) {
        return;
    }
    // The slot comes from the connection, not from the message, so a player changes no slot but
    // its own.
    const int id = stream->PlayerId();
    if (!SlotValid(id)) {
        netDropMessage("HandleSlotSettings", message, "sender");
        return;
    }
    SlotSettingsBody body{};
    int counts[kNetRaces];
    shipCounts(counts);
    if (!netReadSlotSettings(message, body, counts)) {
        return;
    }
    lobbyApplyPlayerSettings(id, body.locked, body.race, body.ship, body.team, body.escort);
    SetSlotConfiguration(id, body.config);
    lobbyPurchaseSlotUpdate(id);
    // Runs after each accepted settings message, when the slot already holds the new values.
    LateJoin(stream, id);
}

void slotText(NetPacket& message)
{
    SlotTextBody body{};
    if (netReadSlotText(message, body)) {
        SetSlotText(body.slot, body.index, body.text, true);
    }
}

void lobbyChat(NetPacket& message, int sender)
{
    char from[kNetNameBuffer];
    char text[kNetTextBuffer];
    message.ReadString(from).ReadString(text);
    if (message.Malformed()) {
        netDropMessage("HandleLobbyChat", message, "length");
        return;
    }
    // The host shows and passes on a player's chat under that player's own name, whatever name the
    // message carries; a client takes the name the host gave.
    lobbyHandleChat(IsHost() ? SlotName(sender) : from, text);
}

// ---- Relaying ----

void wrapRelayed(int sender, const NetPacket& message, NetPacket& out)
{
    // The layout is the sender's id as 16 bits, then the whole message. relayed reads the two in
    // this order.
    out.Begin(kNetMsgRelayed).WriteShort(static_cast<uint16_t>(sender)).WriteMessage(message).Finish();
}

void routeRequest(NetPacket& message, int sender)
{
    int16_t to = 0;
    if (!netReadPlayerId(message, to, "destination")) {
        return;
    }
    static NetPacket inner;
    if (!netReadEmbedded(message, inner)) {
        return;
    }
    // Destination 0 is the host itself, so the inner message is handled here as if it had come
    // directly from the sender.
    if (to == 0) {
        HandleGameMessage(inner, sender);
        return;
    }
    // The host forwards only when at least one end is host-routed; between two other players the
    // request ends here. For example, if 3 is host-routed and writes to 5, player 5 gets a relayed
    // message with sender 3 and handles the inner one as coming from 3.
    if (SlotIsHostRouted(sender) || SlotIsHostRouted(to)) {
        static NetPacket wrapped;
        wrapRelayed(sender, inner, wrapped);
        sendToPlayer(to, wrapped);
    }
}

void relayed(NetPacket& message)
{
    // The connection belongs to the host, so the original sender has to be read from the message;
    // HandleGameMessage then applies the sender rule to that id.
    int16_t sender = 0;
    if (!netReadPlayerId(message, sender, "sender")) {
        return;
    }
    static NetPacket inner;
    if (netReadEmbedded(message, inner)) {
        HandleGameMessage(inner, sender);
    }
}

bool otherLiveStreamTo(int player)
{
    for (Sock* sock = netSession().sockets; sock != nullptr; sock = sock->Next()) {
        // The list can hold sockets that are not packet streams; the cast gives null for those.
        // Skipping dead streams keeps a connection that has just been lost from counting as its
        // own replacement.
        auto* stream = dynamic_cast<PacketSockStream*>(sock);
        if (stream != nullptr && !stream->IsDead() && stream->PlayerId() == player) {
            return true;
        }
    }
    return false;
}

void deferMessage(const NetPacket& message, int sender)
{
    const size_t size = static_cast<size_t>(message.WireSize());
    // The newest message is the one dropped; those already held stay in order. The limit is
    // 4194304 bytes: with 4194000 held, a message of 304 bytes still fits and one of 305 does not.
    if (g_deferredBytes + size > kNetDeferredLimit) {
        debug_print("HandleGameMessage: message %u dropped: the deferred queue is full\n", message.Type());
        return;
    }
    g_deferred.push_back({sender, std::vector<uint8_t>(message.Data(), message.Data() + size)});
    g_deferredBytes += size;
}

}  // namespace

// ---- Handlers ----

void SessionStreamHandler(PacketSockStream* stream, const NetAddress& peer, int32_t, NetPacket& message)
{
    // The sender is worked out from the stream; the player id passed to the handler is not used
    // here.
    const int sender = netStreamSender(stream);
    if (!netSenderMay(message, sender)) {
        return;
    }
    switch (message.Type()) {
    case kNetMsgAdvertise: {
        AdvertBody body{};
        if (netReadAdvert(message, body)) {
            // The peer address of a stream is passed on as it is, whereas AdvertisementReceiver
            // has to step from the datagram port to the stream port.
            lobbyGameAdvertised(body.gameName, peer, body.passwordRequired, body.open);
        }
        break;
    }
    case kNetMsgJoin:
        hostJoinRequest(stream, message);
        break;
    case kNetMsgJoinReply:
        // Nobody answers the host's joins: a reply there would only rename its game.
        if (!IsHost()) {
            clientJoinReply(stream, message);
        } else {
            netDropMessage("SessionStreamHandler", message, "direction");
        }
        break;
    case kNetMsgLobbyChat:
        lobbyChat(message, sender);
        break;
    case kNetMsgSlotRecord:
        if (!IsHost()) {
            slotRecord(message);
        } else {
            netDropMessage("SessionStreamHandler", message, "direction");
        }
        break;
    case kNetMsgLeave:
        stream->Kill("HandleByePacket");
        break;
    case kNetMsgSlotSettings:
        slotSettings(stream, message);
        break;
    case kNetMsgClockRequest:
        netClockRequest(stream);
        break;
    case kNetMsgClockReply:
        netClockReply(message);
        break;
    case kNetMsgGameSettings:
        lobbyReceiveSettings(message);
        break;
    case kNetMsgUnlockAll:
        if (!IsHost() && stream == netSession().hostConnection) {
            lobbyUnlockAll();
        } else {
            netDropMessage("SessionStreamHandler", message, "direction");
        }
        break;
    case kNetMsgSlotText:
        slotText(message);
        break;
    case kNetMsgPingRequest:
    case kNetMsgPingReply:
        netPingReceive(message, stream->PlayerId());
        break;
    default:
        // Types the lobby does not know are offered to the peer connection code. If that declines
        // too, the message is logged and the connection stays open.
        if (!peerconnHandleMessage(stream, message)) {
            debug_print("SessionStreamHandler: message %u ignored\n", message.Type());
        }
        break;
    }
}

void AdvertisementReceiver(PacketSockDGRAM*, const NetAddress& from, NetPacket& message)
{
    if (message.Type() != kNetMsgAdvertise) {
        return;
    }
    AdvertBody body{};
    if (!netReadAdvert(message, body)) {
        return;
    }
    // Advertisements leave from the datagram port; the host's stream port is the next one.
    NetAddress host = from;
    host.NextPort();
    lobbyGameAdvertised(body.gameName, host, body.passwordRequired, body.open);
}

void HostPlayerHandler(PacketSockStream* stream, const NetAddress&, int32_t playerId, NetPacket& message)
{
    const int s = playerId;
    // A message the player may not send is neither handled nor relayed.
    if (!netSenderMay(message, s < 0 ? kNetSenderStranger : s)) {
        return;
    }
    switch (message.Type()) {
    case kNetMsgClockRequest:
        netClockRequest(stream);
        return;
    case kNetMsgConnectionLost: {
        int16_t peer = 0;
        if (netReadPlayerId(message, peer, "peer")) {
            // A player names just the far end; its own id comes from the connection. The false
            // marks a loss reported by someone else, and ConnectionLost then passes the pair to
            // the players.
            ConnectionLost(s, peer, false);
        }
        return;
    }
    case kNetMsgReady:
        // One bit per player, so a repeated ready cannot lower the count again: with two players
        // awaited, player 1 reporting twice leaves 1, and the game still waits for the other.
        // SlotValid comes first so that the shift is made only with a valid slot number.
        if (SlotValid(s) && (g_readyCounted & (1u << s)) == 0) {
            g_readyCounted |= 1u << s;
            if (g_notReadyCount > 0) {
                --g_notReadyCount;
            }
            HostAllReady();
        } else {
            netDropMessage("HostPlayerHandler", message, "repeated ready");
        }
        return;
    case kNetMsgRouteRequest:
        routeRequest(message, s);
        return;
    default:
        break;
    }
    static NetPacket wrapped;
    wrapRelayed(s, message, wrapped);
    // A host-routed sender reaches the others through the host, so its message goes to the
    // connections. Any other sender reaches its peers directly, and only the host-routed players
    // still need a copy.
    if (SlotIsHostRouted(s)) {
        relayToConnections(s, wrapped);
    } else {
        relayToHostRouted(wrapped);
    }
    HandleGameMessage(message, s);
}

void ClientHostHandler(PacketSockStream* stream, const NetAddress& peer, int32_t playerId, NetPacket& message)
{
    switch (message.Type()) {
    case kNetMsgAdvertise:
    case kNetMsgLobbyChat:
    case kNetMsgSlotRecord:
    case kNetMsgClockReply:
    case kNetMsgPlayerJoined:
        SessionStreamHandler(stream, peer, playerId, message);
        return;
    case kNetMsgLeave:
        stream->Kill("HandleByePacket");
        return;
    // Slot settings travel from a client to the host, so a client ignores them.
    case kNetMsgSlotSettings:
        return;
    case kNetMsgRelayed:
        relayed(message);
        return;
    case kNetMsgConnectionLost: {
        int16_t a = 0;
        int16_t b = 0;
        // The host's report carries both ends, unlike a client's, which carries one.
        if (netReadPlayerPair(message, a, b)) {
            ConnectionLost(a, b, false);
        }
        return;
    }
    case kNetMsgReady:
        // The host sends ready from HostAllReady; here it is the signal to start.
        startGameHere();
        return;
    default:
        HandleGameMessage(message, 0);
        return;
    }
}

void PeerHandler(PacketSockStream*, const NetAddress&, int32_t playerId, NetPacket& message)
{
    HandleGameMessage(message, playerId);
}

void HandleGameMessage(NetPacket& message, int senderId)
{
    // Checked here as well because messages unwrapped from a route request or a relay arrive with
    // a type and sender other than those of the outer packet.
    if (!netSenderMay(message, senderId)) {
        return;
    }
    switch (message.Type()) {
    case kNetMsgPeerResult: {
        // A late joiner's reports come over its game connection.
        int16_t peer = 0;
        bool ok = false;
        message.ReadShort(peer).ReadBool(ok);
        // The body must be complete and the peer a slot index from 0 to kNetSlots - 1 before it is
        // passed on.
        if (!message.Whole() || peer < 0 || peer >= kNetSlots) {
            netDropMessage("HandleGameMessage", message, "peer");
        } else {
            OnPeerResult(senderId, peer, ok);
        }
        return;
    }
    case kNetMsgChat:
        chatReceive(message, senderId);
        return;
    case kNetMsgScriptCallback:
        netScriptCallbackReceive(message, senderId);
        return;
    case kNetMsgHostRouted: {
        int16_t id = 0;
        if (netReadPlayerId(message, id, "player")) {
            OnHostRouted(id);
        }
        return;
    }
    // Pings are taken before the queue, so they are answered before the space session exists and
    // no waiting time enters the round trip.
    case kNetMsgPingRequest:
    case kNetMsgPingReply:
        netPingReceive(message, senderId);
        return;
    default:
        break;
    }
    // Only types 17 to 65 are game messages; anything else that gets here is neither dispatched
    // nor queued.
    if (message.Type() < 17 || message.Type() > 65) {
        if (netRefusalIsNew(senderId, message.Type())) {
            debug_print("HandleGameMessage: message %u is not a game message\n", message.Type());
        }
        return;
    }
    if (g_inSpace) {
        netDispatchGameMessage(message, senderId);
    } else {
        deferMessage(message, senderId);
    }
}

int netProcessDeferred()
{
    // Set before the loop, so that a message handled while the queue is being replayed is
    // dispatched rather than added to it.
    g_inSpace = true;
    int count = 0;
    static NetPacket message;
    while (!g_deferred.empty()) {
        // Taken out of the queue and off the byte count before it is dispatched, so both agree if
        // the handler touches them.
        const Deferred held = std::move(g_deferred.front());
        g_deferred.pop_front();
        g_deferredBytes -= held.wire.size();
        // LoadFromWire takes the length of the body, while the stored size includes the header.
        message.LoadFromWire(held.wire.data(), static_cast<int32_t>(held.wire.size()) - kNetHeaderSize);
        // Goes straight to the dispatcher, as the sender rule and type range were checked before
        // the message was queued.
        netDispatchGameMessage(message, held.sender);
        ++count;
    }
    return count;
}

void netLeaveSpace()
{
    // Messages already queued are kept, and new ones are queued again until the next
    // netProcessDeferred.
    g_inSpace = false;
}

int netDeferredCount()
{
    return static_cast<int>(g_deferred.size());
}

size_t netDeferredBytes()
{
    return g_deferredBytes;
}

int netCheckStrangers()
{
    NetSession& s = netSession();
    if (s.AcceptedSocketGroup == nullptr) {
        return 0;
    }
    int closed = 0;
    // Each pass closes the late connections, then at most one more if too many still wait. With 34
    // waiting and none late, two passes close the idlest, the third counts 32 and the result is 2.
    // This needs Kill to make IsDead true, or the same stream would be picked again.
    for (;;) {
        PacketSockStream* idlest = nullptr;
        int waiting = 0;
        for (int i = 0; i < s.AcceptedSocketGroup->Count(); ++i) {
            PacketSockStream* stream = s.AcceptedSocketGroup->Member(i);
            // Streams that are dead, have a player id or are authorised are not waiting to join
            // and do not count towards the limit.
            if (stream->IsDead() || stream->PlayerId() >= 0 ||
                (s.AuthSocketGroup != nullptr && s.AuthSocketGroup->Contains(stream))) {
                continue;
            }
            // A connection whose password was refused waits for a person to type another: it has
            // longer, counted from the refusal.
            const Refusals* refused = refusalsOf(stream);
            // A connection made at 0 ms has until 15000 ms. If a password is refused at 14000 ms,
            // it has until 314000 ms.
            const bool late = refused != nullptr
                                  ? packetIntervalPassed(refused->lastRefusedMs, kNetPasswordTimeMs, sockNow)
                                  : packetIntervalPassed(stream->CreatedTime(), kNetJoinTimeMs, sockNow);
            if (late) {
                debug_print("netCheckStrangers: a connection from %08x did not join in time\n",
                            stream->PeerAddress().ipAddress);
                stream->Kill("Not joined in time");
                ++closed;
                continue;
            }
            ++waiting;
            // Compares idle times; on a tie the earlier member of the group stays the choice.
            if (idlest == nullptr || sockNow - stream->LastReceiveTime() > sockNow - idlest->LastReceiveTime()) {
                idlest = stream;
            }
        }
        if (waiting <= kNetStrangerLimit || idlest == nullptr) {
            return closed;
        }
        if (netRefusalIsNew(kNetSenderStranger, 0)) {
            debug_print("netCheckStrangers: more than %d connections wait to join: the idlest closed\n",
                        kNetStrangerLimit);
        }
        idlest->Kill("Too many connections waiting to join");
        ++closed;
    }
}

// ---- Reap callbacks ----

bool HostLostInLobby(Sock* sock)
{
    NetSession& s = netSession();
    // The stream being reaped may no longer be the current host connection, and a newer one must
    // not be cleared.
    if (s.hostConnection == sock) {
        s.hostConnection = nullptr;
    }
    const int page = lobbyCurrentPage();
    // Only a client on one of these lobby pages is told; elsewhere the loss passes without this
    // message.
    if (!s.isHost && (page == 3 || page == 4 || page == 5 || page == 8 || page == 9 || page == 10)) {
        lobbyConnectionFailed("Connection to host lost");
    }
    return true;
}

bool PlayerLeftCallback(Sock* sock)
{
    const int id = static_cast<PacketSockStream*>(sock)->PlayerId();
    // A stream that never got a slot has no valid id and leaves nothing to clear.
    if (id >= 0 && id < kNetSlots) {
        lobbyClearSlot(id);
    }
    return true;
}

bool PlayerConnectionLost(Sock* sock)
{
    // The host is end 0 and the lost player end b, the one whose ping entry ConnectionLost resets.
    ConnectionLost(0, static_cast<PacketSockStream*>(sock)->PlayerId(), true);
    return true;
}

bool HostConnectionLost(Sock* sock)
{
    // With 0 as end b, ConnectionLost also disconnects the players reached through the host.
    ConnectionLost(LocalPlayerId(), 0, true);
    if (netSession().hostConnection == sock) {
        netSession().hostConnection = nullptr;
    }
    return true;
}

bool PeerConnectionLost(Sock* sock)
{
    ConnectionLost(LocalPlayerId(), static_cast<PacketSockStream*>(sock)->PlayerId(), true);
    return true;
}

// ---- Connecting, joining and leaving ----

namespace {

// A host connection being made counts as success; otherwise a fresh one is made and connected
// by connect (a blocking connect's result code).
template <typename Connect>
bool connectHostConnection(Connect connect)
{
    NetSession& s = netSession();
    if (s.hostConnection != nullptr && s.hostConnection->State() == kSockConnecting && !s.hostConnection->IsDead()) {
        return true;
    }
    DropHostConnection();
    auto* stream = new PacketSockStream(&s, s.family);
    stream->SetInputHandler(SessionStreamHandler);
    stream->SetReapCallback(HostLostInLobby);
    // Set before connecting, so that HostLostInLobby recognises the stream as the host connection.
    s.hostConnection = stream;
    if (connect(stream) != kSockOk) {
        // Cleared before the kill, so a failed attempt is reported by the return value and not a
        // second time by HostLostInLobby.
        stream->SetReapCallback(nullptr);
        stream->Kill("DropHostConnection");
        s.hostConnection = nullptr;
        return false;
    }
    return true;
}

}  // namespace

bool ConnectToHost(const NetAddress& address)
{
    return connectHostConnection([&address](PacketSockStream* stream) { return stream->ConnectBlocking(address); });
}

bool ConnectToHostByText(const char* text, uint16_t port)
{
    return connectHostConnection([text, port](PacketSockStream* stream) { return stream->Connect(text, port, true); });
}

void DropHostConnection()
{
    NetSession& s = netSession();
    if (s.hostConnection != nullptr) {
        // A deliberate drop: without its callback the stream's end does not show "Connection to
        // host lost".
        s.hostConnection->SetReapCallback(nullptr);
        s.hostConnection->Kill("DropHostConnection");
        s.hostConnection = nullptr;
    }
}

void SendJoin(const char* name, const char* password)
{
    // Over-long names and passwords are cut here as the host cuts them.
    char n[kNetNameBuffer];
    char p[kNetNameBuffer];
    // snprintf cuts to one less than the buffer and adds the terminator; a null pointer is sent as
    // an empty string. The password has the same limit as the name.
    std::snprintf(n, sizeof n, "%s", name != nullptr ? name : "");
    std::snprintf(p, sizeof p, "%s", password != nullptr ? password : "");
    NetPacket message;
    message.Begin(kNetMsgJoin).WriteString(n).WriteString(p).Finish();
    sendToHost(message);
    // clientJoinReply acts on a reply only while this is set, so each retry sets it again.
    netSession().joinPending = true;
}

void SendLeave()
{
    NetPacket message;
    message.Begin(kNetMsgLeave).Finish();
    // The message must go out before CleanupGame kills the connections it travels on.
    if (IsHost()) {
        sendToConnections(message);
    } else {
        sendToHost(message);
    }
    CleanupGame();
}

void CleanupGame()
{
    NetSession& s = netSession();
    // The deferred queue, ready count and refusal records are left alone here; protocolReset
    // clears those.
    netPingReset();
    DropHostConnection();
    s.joinPending = false;
    if (s.isHost) {
        if (s.AuthSocketGroup != nullptr) {
            s.AuthSocketGroup->KillAll("AuthSocketGroup CleanupGame");
        }
        if (s.PendingXConnectSocketGroup != nullptr) {
            s.PendingXConnectSocketGroup->KillAll("PendingXConnectSocketGroup CleanupGame");
        }
        if (s.XConnectedSocketGroup != nullptr) {
            s.XConnectedSocketGroup->KillAll("XConnectedSocketGroup CleanupGame");
        }
    }
    if (s.PlayerSocketGroup != nullptr) {
        s.PlayerSocketGroup->KillAll("PlayerSocketGroup CleanupGame");
    }
}

void ConnectionLost(int a, int b, bool detectedHere)
{
    NetSession& s = netSession();
    const int local = s.localPlayerId;
    // Two players can briefly have more than one stream between them. When this side is an end of
    // the lost connection and another live stream to the same player remains, nothing is reported.
    // With local id 2 and the pair 2, 5, the player looked for is 5.
    if (detectedHere && (local == a || local == b)) {
        const int other = local == a ? b : a;
        if (other != -1 && otherLiveStreamTo(other)) {
            return;
        }
    }
    char line[80];
    std::snprintf(line, sizeof line, "Connection lost (%s<->%s)", SlotName(a), SlotName(b));
    chatAddLine(nullptr, line);
    netCallDisconnectHandler(a, b);
    // Losing the host also cuts off the players reached through it, so each is disconnected too
    // and its routing flag cleared.
    if (b == 0) {
        for (int i = 1; i < kNetSlots; ++i) {
            if (SlotHostRouted(i)) {
                netCallDisconnectHandler(a, i);
                netSlot(i)->hostRouted = 0;
            }
        }
    }
    NetPacket message;
    // The host sends the pair on to the players. A client reports only what it detected itself,
    // and only the far end, since the host knows who sent it. Reports received from the host are
    // not sent back, which would otherwise go round without end.
    if (s.isHost) {
        message.Begin(kNetMsgConnectionLost).WriteShort(static_cast<uint16_t>(a)).WriteShort(static_cast<uint16_t>(b));
        message.Finish();
        sendToAllPlayers(message);
    } else if (detectedHere) {
        message.Begin(kNetMsgConnectionLost).WriteShort(static_cast<uint16_t>(b)).Finish();
        sendToHost(message);
    }
    netPingResetPlayer(b);
}

// ---- The ready count ----

void netStartReadyCount()
{
    NetSession& s = netSession();
    // With no connected players the count is 0, and the HostAllReady call below starts the game at
    // once.
    g_notReadyCount = s.PlayerSocketGroup != nullptr ? s.PlayerSocketGroup->Count() : 0;
    g_readyCounted = 0;
    HostAllReady();
}

int netNotReadyCount()
{
    return g_notReadyCount;
}

void HostAllReady()
{
    if (g_notReadyCount != 0) {
        return;
    }
    NetPacket ready;
    ready.Begin(kNetMsgReady).Finish();
    // The clients start on this message; the host, which does not send it to itself, starts by the
    // direct call below.
    sendToConnections(ready);
    startGameHere();
}

void protocolReset()
{
    g_deferred.clear();
    // Must be zeroed along with the queue, or the limit would be reached too early in the next
    // session.
    g_deferredBytes = 0;
    g_inSpace = false;
    g_notReadyCount = 0;
    g_readyCounted = 0;
    g_refusals.clear();
}
