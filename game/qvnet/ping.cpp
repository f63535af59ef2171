#include "game/qvnet/ping.h"

void netPingUpdate() {}

void netPingReset() {}

void netPingResetPlayer(int) {}

void netPingReceive(NetPacket&, int) {}
