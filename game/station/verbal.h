// The verbal-order menu of the bridge: digit keys pick an item of one menu level at a time, from
// the top menu. Its menus come with the bridge stations; until then it stays at its top level and
// no order is given.
#pragma once

// Digit key n (1..10; 10 is the key 0) of the menu.
void verbalKeyDigit(int digit);
// Executes an order given as decimal digits (84 Nearest Enemy, 87 Next Target, 247 Match Speed).
void verbalOrderExecute(int code);
// 1 while the menu is below its top level; closing it returns it to the top.
int verbalMenuIsOpen();
void verbalMenuClose();

// The mission's say over orders: before an order's action runs, the handler procedure is called
// to its end with the order's decimal number as a string, and the action runs only when it
// answers an int other than 0. A null program sets no handler; every order then runs. The
// handler of a freed program goes with it.
struct ScriptProgram;
void verbalSetOrderHandler(ScriptProgram* program, int procedure);
int verbalHasOrderHandler();
// 1 when the order may run (no handler, or the handler said so).
int verbalOrderAllowed(int code);

// The order menu's item for hailing the fleet commander: with a target ship name it hails that
// ship and shows the label (31 characters at most); null resets it to "Hail Fleet Commander".
void verbalSetFleetCommander(const char* shipName, const char* label);
const char* verbalFleetCommanderLabel();
// The commander's ship name, or null.
const char* verbalFleetCommanderTarget();

// The officer who answers the order being given (a crew-position bit: CAPTAIN 1 ... COMPUTER 512)
// and the acknowledgement clip the order's handler chose ("vweap03", ...); null for a silent order.
// The menu speaks it after the handler returns and clears both.
void verbalSetSpeaker(int crewPosition);
int verbalGetSpeaker();
void verbalSetAcknowledgement(const char* clip);
const char* verbalGetAcknowledgement();
