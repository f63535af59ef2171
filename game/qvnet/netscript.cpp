#include "game/qvnet/netscript.h"

void netInitScriptOps() {}
