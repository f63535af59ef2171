#include "game/qvnet/chat.h"

// No session: nothing is open and nobody is connected, so the overlays draw nothing.

void netChatDraw() {}

void netPingDraw() {}

void netPickListDraw() {}

void netChatSendMacro(int) {}

void netChatEditMacro(int) {}

void netChatNextMode() {}

void netTogglePingDisplay() {}
