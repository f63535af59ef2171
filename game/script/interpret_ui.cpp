#include "game/script/interpret_ui.h"

#include "game/script/dialog.h"
#include "game/script/interpret.h"
#include "game/script/interpret_library.h"
#include "game/script/interpret_sounds.h"
#include "game/shell/nevs.h"

void interpretRunNamedEvents()
{
    // The table is made on first use; after that this is a pointer test.
    nevs_initonce();
    nevs_update();
}

void interpretResetUI()
{
    dialogShutdown();
    interpretGameReset();
    interpretFreeSounds();
    nevs_free();
    interpretClearCleanupHooks();
}
