// Our own compressed-audio decoder (acm/) behind the audio-file module's decoder table.
#pragma once

#include "game/base/acm.h"

// Installs it; the start-up does it before the sound layer starts.
void acmInstall();
