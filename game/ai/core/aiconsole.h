// The AI console: one typed line that commands the AI of the player's ship (the debug menu's
// "AI Cmd") or of the ship a caller names. The line runs down one ordered list of tests; the first
// that accepts it carries it out. Answers go to the debug output only.
#pragma once

struct Ship;

// The longest line the console reads; a longer one is cut there.
constexpr int kAIConsoleLineMax = 47;

// 0 without a player ship, else processAIConsoleCommand on the player's ship.
int aiConsoleCommandForPlayer(const char* line);
// Nonzero when a test took the line; 0 when none did (or for a null line).
int processAIConsoleCommand(Ship* subject, const char* line);
