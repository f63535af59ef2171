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
