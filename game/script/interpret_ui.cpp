#include "game/script/interpret_ui.h"

#include "game/shell/nevs.h"

void interpretRunNamedEvents()
{
    // The table is made on first use; after that this is a pointer test.
    nevs_initonce();
    nevs_update();
}
