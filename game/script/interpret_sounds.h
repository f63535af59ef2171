// The sounds that mission scripts start. Scripts cannot play sounds yet, so there are none to free.
#pragma once

// Stops and frees every sound a script started.
void interpretFreeSounds();
