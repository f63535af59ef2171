// The network clock of a game: the host answers clock requests (14) with its time (15); a
// client's estimate of the host clock is not kept yet, so its clock counts as synchronised at
// once and its ready message (20) goes out at the next update.
#pragma once

class NetPacket;
class PacketSockStream;

void netClockStep();
void netClockReset();
// Message 14 (host) and 15 (client).
void netClockRequest(PacketSockStream* stream);
void netClockReply(NetPacket& message);
