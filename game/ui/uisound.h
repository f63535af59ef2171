// The interface's own sounds. The interface sound set comes with the front end; until then a click
// is silent.
#pragma once

void uiPlayClickSound();
