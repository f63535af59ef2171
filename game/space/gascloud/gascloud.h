// Gas clouds as the frame reaches them. No star system is loaded yet, so there are none.
#pragma once

void gasCloudDraw();
