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

class NetPacket;

// The chat history of a network game. Lines are kept one at a time until the chat window comes:
// chatLastLine gives the newest ("" after chatFreeLines).
void chatFreeLines();
// name null: a line of the game itself.
void chatAddLine(const char* name, const char* text);
const char* chatLastLine();
void chatReceive(NetPacket& message, int senderId);

// The host's game advertisement: the open flag, the 5000 ms advertisement of the update.
void netSetGameOpen(bool open);
void netUpdateGameOpen(bool open);
bool netGameAdvertisedOpen();
void netAdvertiseTick();
