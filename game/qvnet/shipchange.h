// The ship change prompt of a network game: shown when the player's ship passes to another
// machine. The prompt's page comes with the ship-change messages; until then it is only counted.
#pragma once

void netShowShipChangePrompt();
// How often the prompt was asked for (tests and tools).
int netShipChangePromptCount();
