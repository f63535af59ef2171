// The bridge station switcher as the shell sees it.
#pragma once

// 1 while a station screen is up.
int stationScreenIsUp();
