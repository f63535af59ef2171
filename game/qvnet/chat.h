// The network overlays of the render frame: chat line, ping display and pick list. Without a
// network session the chat line and pick list never open and no player has a ping time.
#pragma once

void netChatDraw();
void netPingDraw();
void netPickListDraw();
