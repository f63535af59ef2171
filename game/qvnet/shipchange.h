// The ship change prompt of a network game and the slot ships: when the local player's ship is
// destroyed or taken over, the player may take another ship of the team that no player commands.
// The module records which ship each slot flies, tells the other machines (message 50 a slot's
// ship, 59 a switch) and does the network side of every change of the player's ship. The main
// loop routes keys here while the prompt is up; the render frame draws it.
#pragma once

#include <cstdint>

class NetPacket;
struct Ship;

constexpr uint8_t kNetMsgSlotShip = 50;
constexpr uint8_t kNetMsgShipSwitch = 59;

bool shipPromptIsShown();
void setShipPromptShown(bool flag);
// Shows the prompt (the player's ship passed to another machine or died).
void netShowShipChangePrompt();
// How often the prompt came up from hidden (tests and tools).
int netShipChangePromptCount();
// A key at the prompt: 0 close it, 1 consumed, -1 not for the prompt.
int shipPromptKey(int code);
// The ships the prompt offers: slots of the local player's team whose ship exists and no player
// flies, in slot order; the n-th one's slot (-1 none) and its key character.
int shipPromptCandidateCount();
int shipPromptCandidateSlot(int n);
char shipPromptKeyChar(int n);
// Draws the prompt while it is shown; closes it when no candidate is left.
void shipPromptDraw();

// The first slot flying the ship: freed (release) or marked flown (claim), and told to all
// (message 50); the slot, or -1 and nothing done when no slot holds the ship's id.
int releaseSlotShip(const Ship* ship);
int claimSlotShip(const Ship* ship);
// Message 50 for the slot to all players.
void sendSlotShip(int slot);
void netWriteSlotShip(NetPacket& message, int slot);

// Receivers; 1 when applied.
int netReceiveSlotShip(NetPacket& message);
int netReceiveShipSwitch(NetPacket& message);
// Switches seen (tests and tools).
int netShipSwitchCount();
