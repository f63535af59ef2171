// Process entry and the main window's procedure: single instance, argument vector, and the
// application's active flag. The window itself is created by the screen-mode set-up.
#pragma once

#include <cstdint>

int WinMain(int argc, char** argv);
