// The entry of the game messages (types 17 to 65): each goes to its receiver. senderId is the
// player it came from (-1 unknown): ship creation and new ids count only from their owner.
#pragma once

class NetPacket;

// False for a type without a receiver (outside 17..65, or one of the session's own).
bool netDispatchGameMessage(NetPacket& message, int senderId = -1);
