// Compiled into every test program: the driver registers its services with the base services
// before any test runs, as the game's start-up does first thing.
#include "game/shell/main.h"

namespace {

[[maybe_unused]] const bool g_registered = [] {
    mainInstallDriverServices();
    return true;
}();

}  // namespace
