/*
 * Drives the start of a network game from the host's start message to the moment the streams
 * belong to the game. A start message puts each machine in phase 2 and rebuilds the table of
 * expected peers; clients then dial one another, exchange hellos and report each outcome to the
 * host. The host collects the reports in the table, relays pairs that have no stream, and
 * announces the result, which moves the machines to phase 3. A peer stream passes from the pending
 * or accepted group to the connected group and last to the player group, changing its handlers
 * there. A newcomer to a running game uses the same messages, tracked by its bit in g_lateJoining.
 */
#include "game/qvnet/peerconn.h"

#include <cstdio>

#include "game/qvnet/chat.h"
#include "game/qvnet/lobby.h"
#include "game/qvnet/netclock.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netscript.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/packetsock.h"
#include "game/qvnet/protocol.h"
#include "game/qvnet/scrctrl.h"
#include "game/qvnet/sessionmsg.h"
#include "game/qvnet/shipmsg.h"
#include "game/qvnet/sysrep.h"
#include "game/ship/ship.h"
#include "game/ui/mainmenu.h"
#include "host/host_time.h"
#include "zwk/debug.h"

namespace {

// Ships with this flag bit are left out when the local ships are sent to a player.
constexpr uint32_t kShipBeingRemoved = 0x100000u;

// Also selects how a peer report is handled: exactly 2 leads to peerResult, anything above 2 to
// latePeerResult.
int g_phase = 0;
// Set once the local player is announced as joined; cleared by peerconnReset.
bool g_joinedLate = false;
// The first g_entryCount elements are valid, in the order they were added, so an index is not a
// player id. addOrRefresh reuses an existing entry, which keeps each id unique.
PeerEntry g_entries[kNetSlots];
int g_entryCount = 0;
// Held on the 32-bit host clock, so it has to be compared through a signed difference.
uint32_t g_deadline = 0;
// Host: the players admitted to a running game whose reports are still awaited.
uint32_t g_lateJoining = 0;
// Not touched by peerconnReset, so the choice lasts from one session to the next.
bool g_refusePeers = false;

// Ids must pass this before they index a status array or shift a bit in g_lateJoining.
bool validId(int id)
{
    return id >= 0 && id < kNetSlots;
}

// Adds the entry of a human slot that is not the local player, or refreshes it.
void addOrRefresh(int id)
{
    if (!validId(id) || id == LocalPlayerId() || !SlotIsHuman(id)) {
        return;
    }
    int i = peerEntryIndex(id);
    if (i < 0) {
        if (g_entryCount >= kNetSlots) {
            return;
        }
        // A new entry goes at the end; a known player keeps its index.
        i = g_entryCount++;
    }
    PeerEntry& e = g_entries[i];
    // Clears the connected mark and all reports, so nothing from an earlier attempt counts towards
    // the new one.
    e = PeerEntry{};
    e.playerId = static_cast<int16_t>(id);
    e.address = SlotAddress(id);
    // Peers are dialled at the slot's address but on the stream port, whatever port the slot
    // address held.
    e.address.SetPort(netStreamPort());
}

// Looks up the local id at each call rather than returning g_entryCount, so an entry under the
// local id would not count as a peer.
int entriesNotLocal()
{
    int n = 0;
    for (int i = 0; i < g_entryCount; ++i) {
        n += g_entries[i].playerId != LocalPlayerId() ? 1 : 0;
    }
    return n;
}

// Only the other player is named: the host takes the reporter's id from the stream the message
// arrives on.
void sendPeerResult(int peer, bool ok)
{
    NetPacket report;
    report.Begin(kNetMsgPeerResult).WriteShort(static_cast<uint16_t>(peer)).WriteBool(ok).Finish();
    sendToHost(report);
}

// Serves both directions: as connect callback it opens the exchange on a dialled stream, and
// acceptPeer uses it to answer on an accepted one. Either way it carries the sender's own id.
void sendPeerHello(PacketSockStream* stream)
{
    NetPacket hello;
    hello.Begin(kNetMsgPeerHello).WriteShort(static_cast<uint16_t>(LocalPlayerId())).Finish();
    stream->Send(hello);
}

// One side's success is enough, since a single stream carries both directions. If player 2 reports
// 3 as failed but 3 reports 2 as connected, the pair counts as connected.
bool connected(const PeerEntry& a, const PeerEntry& b)
{
    return a.status[b.playerId] == 1 || b.status[a.playerId] == 1;
}

// For each unconnected pair of players that are both still direct, the earlier is relayed by
// the host from now on.
void routeUnconnectedPairs()
{
    for (int i = 0; i + 1 < g_entryCount; ++i) {
        if (SlotIsHostRouted(g_entries[i].playerId)) {
            continue;
        }
        for (int j = i + 1; j < g_entryCount; ++j) {
            if (!SlotIsHostRouted(g_entries[j].playerId) && !connected(g_entries[i], g_entries[j])) {
                // Relaying the earlier player settles all its remaining pairs, hence the break.
                // With entries 1, 2 and 3 where only 2 and 3 lack a stream, player 2 becomes
                // relayed while 1 and 3 stay direct.
                MakeHostRouted(g_entries[i].playerId);
                break;
            }
        }
    }
}

void failureBoxDismissed()
{
    lobbySetScreen(0);
}

// Reap callback of the streams this machine dialled. It takes the stream out of both groups and
// reports a failure only for an attempt that was still pending; a stream that had already been
// confirmed was reported as a success before.
bool peerConnectFailed(Sock* sock)
{
    auto* stream = static_cast<PacketSockStream*>(sock);
    NetSession& s = netSession();
    // Must be read before the removal below, which erases the difference between an unanswered
    // attempt and a confirmed connection.
    const bool pending = s.PendingXConnectSocketGroup != nullptr && s.PendingXConnectSocketGroup->Contains(stream);
    if (s.PendingXConnectSocketGroup != nullptr) {
        s.PendingXConnectSocketGroup->Remove(stream);
    }
    if (s.XConnectedSocketGroup != nullptr) {
        s.XConnectedSocketGroup->Remove(stream);
    }
    if (pending) {
        stream->Kill("XConnect connection failure");
        sendPeerResult(stream->PlayerId(), false);
    }
    return true;
}

// Moves a stream whose hello was checked into the connected group. With reply false it is this
// machine's own attempt, so the outcome is reported to the host; with reply true it is a peer's
// attempt, which only gets a hello back.
void acceptPeer(PacketSockStream* stream, int id, bool reply)
{
    NetSession& s = netSession();
    const int index = peerEntryIndex(id);
    // The mark is set only when this machine's own attempt succeeded, so a further stream from
    // that peer is then superfluous.
    if (index >= 0 && g_entries[index].connected != 0) {
        stream->Kill("Duplicate connections");
        return;
    }
    // The stream may come from either group, depending on who dialled, so it is removed from both.
    s.AcceptedSocketGroup->Remove(stream);
    s.PendingXConnectSocketGroup->Remove(stream);
    s.XConnectedSocketGroup->Add(stream);
    // The accepting side stops here: reporting is left to the dialling machine, which does it when
    // this hello reaches it.
    if (reply) {
        sendPeerHello(stream);
        return;
    }
    sendPeerResult(id, true);
    for (int i = 0; i < g_entryCount; ++i) {
        if (g_entries[i].playerId == id) {
            g_entries[i].connected = 1;
        }
    }
}

// The answer to this machine's own hello, on its outgoing attempt.
void connectInputHandler(PacketSockStream* stream, const NetAddress&, int32_t, NetPacket& message)
{
    // An advertise message leaves the attempt waiting; any other type but a hello ends it.
    if (message.Type() == kNetMsgAdvertise) {
        return;
    }
    if (message.Type() != kNetMsgPeerHello) {
        stream->Kill("Invalid packet in ConnectInputHandler");
        return;
    }
    int16_t id = -1;
    message.ReadShort(id);
    // The answer must come from the player this attempt was made to.
    if (message.Malformed() || peerEntryIndex(id) < 0 || id != stream->PlayerId()) {
        stream->Kill("XConnect for invalid ID in ConnectInputHandler");
        return;
    }
    acceptPeer(stream, id, false);
}

// A hello on a stream this machine's listener accepted: only a client in a game's connect phase
// (or a running game, for a newcomer) takes one, and only from the address of that player's slot.
void helloOnAccepted(PacketSockStream* stream, NetPacket& message)
{
    // The checks run in order and the first that fails supplies the reason; any reason means the
    // message is logged and the stream killed. The id's range is tested before the id is used to
    // look up a slot. Player 0 is refused because the host is reached through hostConnection, not
    // through a peer stream.
    NetSession& s = netSession();
    int16_t id = -1;
    message.ReadShort(id);
    const char* reason = nullptr;
    if (!message.Whole()) {
        reason = "length";
    } else if (s.isHost || g_phase < 2 || s.AcceptedSocketGroup == nullptr || !s.AcceptedSocketGroup->Contains(stream)) {
        reason = "unexpected";
    } else if (!validId(id) || id == 0 || id == LocalPlayerId() || !SlotIsHuman(id)) {
        // Only the IP address is compared, because a dialled connection normally leaves from a
        // port the system picks.
        reason = "player id";
    } else if (SlotAddress(id).ipAddress != stream->PeerAddress().ipAddress) {
        reason = "address";
    }
    if (reason == nullptr && g_refusePeers) {
        reason = "refused";
    }
    // In phase 2 the table is already complete, so an unknown player is refused. Above phase 2 it
    // can be a newcomer the table has not seen, and it gets an entry now.
    if (reason == nullptr && peerEntryIndex(id) < 0) {
        if (g_phase > 2) {
            addOrRefresh(id);
        } else {
            reason = "player id";
        }
    }
    if (reason != nullptr) {
        netDropMessage("PeerHello", message, reason);
        stream->Kill("Invalid peer hello");
        return;
    }
    // Must be set before the stream is handed on, as takeConnection later finds it by this id.
    stream->SetPlayerId(id);
    acceptPeer(stream, id, true);
}

// Host side of the ordinary start: stores one report and ends the phase once all are in. It acts
// only in phase 2, so a report that arrives after the phase has ended cannot end it twice.
void peerResult(int sender, int peer, bool ok)
{
    const int index = peerEntryIndex(sender);
    if (index < 0 || g_phase != 2) {
        return;
    }
    PeerEntry& e = g_entries[index];
    // A success is final, while a failure may still be replaced by a later success.
    if (e.status[peer] == 1) {
        return;
    }
    e.status[peer] = ok ? 1 : 2;
    for (int i = 0; i < g_entryCount; ++i) {
        int reported = 0;
        for (int p = 0; p < kNetSlots; ++p) {
            reported += g_entries[i].status[p] != 0 ? 1 : 0;
        }
        // Each player reports on every client but itself: with three entries, each needs two
        // reports, and a failure counts as one.
        if (reported < g_entryCount - 1) {
            return;
        }
    }
    // The routing must go out before the result, because a client's takeConnection reads the
    // routing flags when the result arrives.
    routeUnconnectedPairs();
    ConnectPhaseSucceeded();
}

// A null stream is allowed and sends nothing.
void sendConnectResult(PacketSockStream* stream, bool success, bool late)
{
    NetPacket result;
    result.Begin(kNetMsgConnectResult).WriteBool(success).WriteBool(late).Finish();
    if (stream != nullptr) {
        stream->Send(result);
    }
}

// Host side of a late join. Only the newcomer's own reports count, and only while its bit in
// g_lateJoining is set; a single failure ends the attempt.
void latePeerResult(int sender, int peer, bool ok)
{
    NetSession& s = netSession();
    const int index = peerEntryIndex(sender);
    if (index < 0 || (g_lateJoining & (1u << sender)) == 0) {
        return;
    }
    PeerEntry& e = g_entries[index];
    e.status[peer] = ok ? 1 : 2;
    PacketSockStream* stream = s.AcceptedSocketGroup != nullptr ? s.AcceptedSocketGroup->FindByPlayerId(sender) : nullptr;
    if (!ok) {
        // A newcomer that cannot reach every player is turned away, not announced.
        g_lateJoining &= ~(1u << sender);
        debug_print("LatePeerResult: player %d cannot reach player %d: refused\n", sender, peer);
        sendConnectResult(stream, false, true);
        return;
    }
    int reported = 0;
    int good = 0;
    for (int p = 0; p < kNetSlots; ++p) {
        reported += e.status[p] != 0 ? 1 : 0;
        good += e.status[p] == 1 ? 1 : 0;
    }
    // The table holds the newcomer too, so one is taken off. When player 3 joins a host with
    // clients 1 and 2, there are three entries and two good reports are needed.
    const int needed = entriesNotLocal() - 1;
    if (reported >= needed && good >= needed) {
        // The bit goes first, so a repeated report cannot admit the player again. The result is
        // sent before PlayerJoined, letting the newcomer take its connections into the game before
        // the ship messages reach it.
        g_lateJoining &= ~(1u << sender);
        sendConnectResult(stream, true, true);
        PlayerJoined(sender, true);
    }
}

// Takes player i's connection(s) into the game.
void takeConnection(int i)
{
    NetSession& s = netSession();
    if (!SlotIsHuman(i) || i == s.localPlayerId || s.PlayerSocketGroup == nullptr) {
        return;
    }
    // q is the connection to the player; p is a second stream to the same peer, which exists when
    // both machines dialled each other and both attempts were accepted.
    PacketSockStream* q = nullptr;
    PacketSockStream* p = nullptr;
    if (i == 0) {
        q = s.hostConnection;
    } else if (s.isHost) {
        q = s.AcceptedSocketGroup != nullptr ? s.AcceptedSocketGroup->FindByPlayerId(i) : nullptr;
    } else if (s.XConnectedSocketGroup != nullptr) {
        q = s.XConnectedSocketGroup->FindByPlayerId(i);
        if (q != nullptr) {
            // Taking q out of the group lets the second search find another stream with the same
            // id.
            s.XConnectedSocketGroup->Remove(q);
            p = s.XConnectedSocketGroup->FindByPlayerId(i);
            // Only the lower id drops the spare; the higher keeps both. If both sides chose for
            // themselves, they could kill different streams and end up with none. Between players
            // 2 and 5, player 2 kills one and player 5 takes both into the game.
            if (p != nullptr && s.localPlayerId < i) {
                s.XConnectedSocketGroup->Remove(p);
                p->Kill("Dumping duplicate XConnects");
                p = nullptr;
            }
        }
    }
    // Traffic with a relayed player goes through the host, so direct streams to it are closed. The
    // reap callback is cleared first, so this deliberate close is not treated as a failed attempt.
    if (!s.isHost && i != 0 && SlotIsHostRouted(i)) {
        for (PacketSockStream* t : {q, p}) {
            if (t != nullptr && t != s.hostConnection) {
                s.XConnectedSocketGroup->Remove(t);
                t->SetReapCallback(nullptr);
                t->Kill("Dropping connection to host-routing player");
            }
        }
        return;
    }
    for (PacketSockStream* t : {q, p}) {
        if (t == nullptr) {
            continue;
        }
        // The connect-phase handlers have to be replaced here: connectInputHandler, for one, kills
        // its stream on the first game message. Which handlers apply depends on whether the other
        // end is the host, a client of this host, or a peer.
        if (i == 0) {
            t->SetInputHandler(ClientHostHandler);
            t->SetReapCallback(HostConnectionLost);
        } else if (s.isHost) {
            t->SetInputHandler(HostPlayerHandler);
            t->SetReapCallback(PlayerConnectionLost);
        } else {
            s.XConnectedSocketGroup->Remove(t);
            t->SetInputHandler(PeerHandler);
            t->SetReapCallback(PeerConnectionLost);
        }
        s.PlayerSocketGroup->Add(t);
    }
}

void takeAll()
{
    NetSession& s = netSession();
    if (s.PlayerSocketGroup == nullptr) {
        return;
    }
    // Starts from an empty group, so a repeated take-over does not add to the members of an
    // earlier one.
    s.PlayerSocketGroup->Clear();
    for (int i = 0; i < kNetSlots; ++i) {
        takeConnection(i);
    }
}

void giveUp()
{
    NetSession& s = netSession();
    // Leaving the connecting phases first keeps CheckConnectDeadline from giving up again on its
    // next call.
    g_phase = 0;
    if (s.PendingXConnectSocketGroup != nullptr) {
        s.PendingXConnectSocketGroup->KillAll("CancelPendingConnects");
    }
    netSetInGame(false);
    ConnectPhaseFailed();
}

}  // namespace

int netGetGamePhase()
{
    return g_phase;
}

void netSetGamePhase(int phase)
{
    g_phase = phase;
}

bool netGamePhaseAbove2()
{
    return g_phase > 2;
}

bool netGamePhaseConnecting()
{
    return g_phase == 2 || g_phase == 3;
}

bool netJoinedLate()
{
    return g_joinedLate;
}

int peerEntryCount()
{
    return g_entryCount;
}

// Points into the live table, whose entries are rewritten in place when a connect phase starts, so
// the pointer should not be kept. Null for an index outside the table.
const PeerEntry* peerEntry(int index)
{
    return index >= 0 && index < g_entryCount ? &g_entries[index] : nullptr;
}

// Returns -1 when the player has no entry, which callers use as the test for an expected peer.
int peerEntryIndex(int playerId)
{
    for (int i = 0; i < g_entryCount; ++i) {
        if (g_entries[i].playerId == playerId) {
            return i;
        }
    }
    return -1;
}

uint32_t peerDeadline()
{
    return g_deadline;
}

void peerconnReset()
{
    g_phase = 0;
    g_joinedLate = false;
    // Resetting the count is enough: addOrRefresh clears an entry before it is used again.
    g_entryCount = 0;
    g_deadline = 0;
    g_lateJoining = 0;
}

void peerconnRefusePeers(bool refuse)
{
    g_refusePeers = refuse;
}

// The host runs the start itself after sending it, since peerconnHandleMessage refuses a start
// message on the host.
void HostStartGame()
{
    NetPacket start;
    start.Begin(kNetMsgStartConnecting).Finish();
    sendToJoined(start);
    OnStartConnecting();
}

void OnStartConnecting()
{
    // The phase and deadline are set before StartConnecting, which on a host with at most one
    // client goes straight on to phase 3; setting them afterwards would put it back to 2.
    g_phase = 2;
    lobbySetScreen(7);
    g_deadline = host_time_ms() + kNetConnectDeadlineMs;
    // A client waits 60000 ms against the host's 30000, which leaves the host time to route the
    // unconnected pairs and send a result before clients give up.
    if (!IsHost()) {
        g_deadline += kNetConnectDeadlineMs;
    }
    StartConnecting();
}

void StartConnecting()
{
    NetSession& s = netSession();
    g_entryCount = 0;
    // Starts at 1 because player 0 is served by hostConnection and needs no peer stream.
    for (int id = 1; id < kNetSlots; ++id) {
        addOrRefresh(id);
    }
    if (s.isHost) {
        // A lone client has no peers to report on, so no report would ever end the phase; the host
        // ends it at once.
        if (g_entryCount <= 1) {
            ConnectPhaseSucceeded();
        }
        return;
    }
    for (int i = 0; i < g_entryCount; ++i) {
        const PeerEntry& e = g_entries[i];
        // A relayed peer is reported as reached without any stream, because the host still counts
        // one report for each peer.
        if (SlotIsHostRouted(e.playerId)) {
            sendPeerResult(e.playerId, true);
            continue;
        }
        if (g_refusePeers) {
            sendPeerResult(e.playerId, false);
            continue;
        }
        auto* stream = new PacketSockStream(&s, s.family);
        stream->SetPlayerId(e.playerId);
        // The callbacks and the id are in place before the connect starts, so whatever the
        // connection does next finds them set.
        stream->SetConnectCallback(sendPeerHello);
        stream->SetInputHandler(connectInputHandler);
        stream->SetReapCallback(peerConnectFailed);
        if (stream->ConnectNonBlocking(e.address) != kSockOk) {
            // The stream has not joined the pending group, so the callback could not report this
            // failure; it is cleared and the report is sent here instead.
            stream->SetReapCallback(nullptr);
            stream->Kill("Immediate failure of nonblocking connect");
            sendPeerResult(e.playerId, false);
        } else {
            s.PendingXConnectSocketGroup->Add(stream);
        }
    }
}

// Sets the flag on the host and tells the joined players, who apply it in OnHostRouted.
void MakeHostRouted(int id)
{
    PlayerSlot* slot = netSlot(id);
    if (slot == nullptr) {
        return;
    }
    slot->hostRouted = 1;
    NetPacket routed;
    routed.Begin(kNetMsgHostRouted).WriteShort(static_cast<uint16_t>(id)).Finish();
    sendToJoined(routed);
}

void OnHostRouted(int id)
{
    NetSession& s = netSession();
    PlayerSlot* slot = netSlot(id);
    if (slot == nullptr) {
        return;
    }
    slot->hostRouted = 1;
    if (s.isHost || s.PendingXConnectSocketGroup == nullptr) {
        return;
    }
    // If the local player is the relayed one, all its peer streams go; otherwise only those to the
    // named player do.
    if (id == s.localPlayerId) {
        s.PendingXConnectSocketGroup->KillAll("CancelPendingConnects");
        s.XConnectedSocketGroup->KillAll("CancelSuccessfulConnects");
        return;
    }
    if (PacketSockStream* pending = s.PendingXConnectSocketGroup->FindByPlayerId(id)) {
        pending->Kill("PendingXConnectSocket for host routed player");
    }
    if (PacketSockStream* confirmed = s.XConnectedSocketGroup->FindByPlayerId(id)) {
        confirmed->Kill("XConnectedSocket for host routed player");
    }
}

// The peer argument later indexes the status array unchecked, so callers must validate it, as
// peerconnHandleMessage does.
void OnPeerResult(int sender, int peer, bool ok)
{
    if (!validId(sender) || !IsHost()) {
        return;
    }
    if (g_phase > 2) {
        latePeerResult(sender, peer, ok);
    } else {
        peerResult(sender, peer, ok);
    }
}

// Runs on the host once the reports are in, and on each client when the result arrives; only the
// host broadcasts.
void ConnectPhaseSucceeded()
{
    if (IsHost()) {
        sendConnectResult(nullptr, true, false);
        NetPacket result;
        result.Begin(kNetMsgConnectResult).WriteBool(true).WriteBool(false).Finish();
        sendToJoined(result);
    }
    g_phase = 3;
    TakeConnectionsIntoGame();
}

void ConnectPhaseFailed()
{
    debug_print("ConnectPhaseFailed: Not all clients could connect\n");
    controlContainer().ShowMessageBox("Failure", "Not all clients could connect", failureBoxDismissed);
}

void OnConnectPhaseResult(bool success, bool late)
{
    if (IsHost()) {
        return;
    }
    if (late && success) {
        // A newcomer skips phase 3 and its wait for ready players. The late variant only takes the
        // connections, so the clock request that TakeConnectionsIntoGame would make is sent
        // separately below.
        TakeConnectionsIntoGameLate();
        g_phase = 4;
        mainMenuStartNetworkGame();
        SendClockRequest();
    } else if (late) {
        CleanupGame();
        lobbyConnectionFailed("Connection to host lost");
    } else if (success) {
        ConnectPhaseSucceeded();
    } else {
        ConnectPhaseFailed();
    }
}

void TakeConnectionsIntoGame()
{
    NetSession& s = netSession();
    if (s.PlayerSocketGroup == nullptr) {
        return;
    }
    takeAll();
    if (s.isHost) {
        netStartReadyCount();
    } else {
        s.readyToSend = true;
        SendClockRequest();
    }
}

void TakeConnectionsIntoGameLate()
{
    takeAll();
}

void CheckConnectDeadline()
{
    // The signed difference holds when the clock wraps: at 0xFFFFFFF0 with a deadline of 0x10 it
    // is -32, so the deadline has not passed. Phase 3 counts as connecting too, so a client still
    // waiting there gives up as well.
    if (!netGamePhaseConnecting() || static_cast<int32_t>(host_time_ms() - g_deadline) <= 0) {
        return;
    }
    if (IsHost()) {
        // The host does not end the phase here, which is left to the reports in peerResult. Pairs
        // already routed are skipped, so repeated calls change nothing.
        if (g_phase == 2) {
            routeUnconnectedPairs();
        }
        return;
    }
    giveUp();
}

void LateJoin(PacketSockStream* stream, int id)
{
    NetSession& s = netSession();
    if (!s.isHost || !s.inGame || g_phase <= 2 || !validId(id) || !SlotLocked(id)) {
        return;
    }
    if (id != s.localPlayerId && SlotIsHuman(id)) {
        addOrRefresh(id);
    }
    // Set before the start message goes out, because latePeerResult ignores reports from a player
    // without this bit.
    g_lateJoining |= 1u << id;
    NetPacket start;
    start.Begin(kNetMsgStartConnecting).Finish();
    if (stream != nullptr) {
        stream->Send(start);
    }
    // The newcomer is the only entry, so there is no peer to report on and it is admitted
    // immediately.
    if (entriesNotLocal() <= 1) {
        g_lateJoining &= ~(1u << id);
        sendConnectResult(stream, true, true);
        PlayerJoined(id, true);
    }
}

// The host calls this with notify set to admit a newcomer; the other players run it without notify
// when the host's message arrives, so the announcement is not sent round again.
void PlayerJoined(int id, bool notify)
{
    if (!validId(id)) {
        return;
    }
    if (id == LocalPlayerId()) {
        g_joinedLate = true;
    }
    // The connection must be in the game's group before the ships are sent to the new player.
    takeConnection(id);
    if (notify) {
        NetPacket joined;
        joined.Begin(kNetMsgPlayerJoined).WriteShort(static_cast<uint16_t>(id)).Finish();
        sendToAllPlayers(joined);
    }
    SendLocalShipsTo(id);
    netResetAllSystemsSent();
    netCallLateJoinHandler(id);
    char line[80];
    std::snprintf(line, sizeof line, "%s has joined the game", SlotName(id));
    chatAddLine(nullptr, line);
}

void SendLocalShipsTo(int id)
{
    // One buffer is rewritten for every ship, so this must not be entered twice at once.
    static NetPacket message;
    for (Ship* ship = shipNextLocal(nullptr); ship != nullptr; ship = shipNextLocal(ship)) {
        if (ship->netId == 0 || (ship->flags & kShipBeingRemoved) != 0) {
            continue;
        }
        netWriteShipCreated(message, ship);
        sendToPlayer(id, message);
    }
}

// True means the type belongs here, even if the message was dropped; false leaves it to the
// caller.
bool peerconnHandleMessage(PacketSockStream* stream, NetPacket& message)
{
    NetSession& s = netSession();
    switch (message.Type()) {
    case kNetMsgStartConnecting:
        if (s.isHost || stream != s.hostConnection || message.BodyLength() != 0) {
            netDropMessage("StartConnecting", message, "direction");
        } else if (g_phase >= 2 && !s.inGame) {
            netDropMessage("StartConnecting", message, "phase");
        } else {
            OnStartConnecting();
        }
        return true;
    case kNetMsgPeerHello:
        helloOnAccepted(stream, message);
        return true;
    case kNetMsgPeerResult: {
        int16_t peer = 0;
        bool ok = false;
        message.ReadShort(peer).ReadBool(ok);
        // The peer id comes from the message and will index a status array, so its range is
        // checked here.
        if (!message.Whole() || !validId(peer)) {
            netDropMessage("PeerResult", message, message.Malformed() ? "length" : "peer");
        } else if (!s.isHost || !validId(stream->PlayerId())) {
            netDropMessage("PeerResult", message, "direction");
        } else {
            OnPeerResult(stream->PlayerId(), peer, ok);
        }
        return true;
    }
    case kNetMsgConnectResult: {
        bool success = false;
        bool late = false;
        message.ReadBool(success).ReadBool(late);
        if (!message.Whole()) {
            netDropMessage("ConnectResult", message, "length");
        } else if (s.isHost || stream != s.hostConnection || !netGamePhaseConnecting()) {
            netDropMessage("ConnectResult", message, "phase");
        } else {
            OnConnectPhaseResult(success, late);
        }
        return true;
    }
    case kNetMsgHostRouted: {
        int16_t id = 0;
        if (netReadPlayerId(message, id, "player")) {
            OnHostRouted(id);
        }
        return true;
    }
    case kNetMsgPlayerJoined: {
        int16_t id = 0;
        if (!netReadPlayerId(message, id, "player")) {
            return true;
        }
        if (s.isHost) {
            netDropMessage("PlayerJoined", message, "direction");
        } else if (id == LocalPlayerId()) {
            g_joinedLate = true;
        } else {
            PlayerJoined(id, false);
        }
        return true;
    }
    default:
        return false;
    }
}
