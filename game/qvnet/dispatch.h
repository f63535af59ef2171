// The entry of the game messages (types 17 to 65): each goes to its receiver. senderId is the
// player it came from (-1: this machine, unchecked); a message its sender may not send (the
// table of senderrule.h) is refused, and ship creation and new ids count only from their owner.
#pragma once

#include <cstdint>

class NetPacket;

// False for a type without a receiver (outside 17..65, or one of the session's own).
bool netDispatchGameMessage(NetPacket& message, int senderId = -1);

// True the first time a message of this type from this sender is refused: a peer repeating one
// is logged once.
bool netRefusalIsNew(int senderId, uint8_t type);
// Every refusal is logged again (once per sender and type) from now on; a session's end calls it.
void netForgetRefusals();
