#include "game/space/gascloud/gascloud.h"

// No star system, no gas clouds.
void gasCloudDraw() {}
