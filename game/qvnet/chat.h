// The network overlays of the render frame: chat line, ping display and pick list. Without a
// network session the chat line and pick list never open and no player has a ping time.
#pragma once

void netChatDraw();
void netPingDraw();
void netPickListDraw();

// Chat macros (0..3): sending one and opening its editor; cycling the chat addressees; flipping the
// ping display. Only a network game chats, and none runs yet.
void netChatSendMacro(int n);
void netChatEditMacro(int n);
void netChatNextMode();
void netTogglePingDisplay();
