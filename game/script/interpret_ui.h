// The script interface library's per-frame step.
#pragma once

// Delivers pending named events; the scheduler calls it at the end of every pass.
void interpretRunNamedEvents();
