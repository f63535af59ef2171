// The script interface library's per-frame step and its reset.
#pragma once

// Delivers pending named events; the scheduler calls it at the end of every pass.
void interpretRunNamedEvents();
// Back to the state before any script ran: conversations shut down, the game library's state
// reset, script sounds freed, named events freed and the program cleanup hooks emptied.
void interpretResetUI();
