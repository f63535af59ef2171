// Projectiles as the shell reaches them: the module's ship hook, freeing every projectile, and the
// cache of whole files that projectiles and streamed sounds load their data from.
#pragma once

#include <cstdint>

using ShotCacheFn = void (*)(uint8_t* data, int32_t size);

// Registers the module's ship-delete function (once, however often it is called).
void shotStart();
void shotFreeAll();
// The whole file (name resolved through the path resolver), loaded on first use and kept by name
// (letter case ignored); the callback sees it once, after that load. Null and size 0 when the
// file cannot be read.
uint8_t* shotLoadCachedFile(const char* name, int32_t* size, ShotCacheFn callback);
void shotFreeCache();
int shotCacheCount();
// The light intensity of projectiles: 1.0 (on, the start) or 0.0.
void shotLightsOn();
void shotLightsOff();
double shotLightIntensity();
