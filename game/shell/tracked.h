// Tracked file access and the game's debug message line.
#pragma once

// The game-wide debug message output; its messages are not shown anywhere and it returns 1.
int debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
