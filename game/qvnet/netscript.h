// The network game's script functions. The lobby and network missions are not scriptable yet,
// so registering them adds nothing; the game library calls this from its own registration.
#pragma once

void netInitScriptOps();
