// The ping table of a network game: one round-trip entry per player. No ping is measured yet:
// the update and the receivers have nothing to do, and the resets have nothing to clear.
#pragma once

class NetPacket;

void netPingUpdate();
void netPingReset();
void netPingResetPlayer(int id);
void netPingReceive(NetPacket& message, int senderId);
