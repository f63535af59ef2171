// LightWave object reader: one IFF "FORM"/"LWOB" file (".lwo" or ".lwb") becomes one Object3D
// with its points, polygons, surfaces, texture coordinates and the damage areas and special
// keywords named in its surface names. Files come through the engine's file callbacks.
#pragma once

#include "engine/object.h"

// A malformed file is an error for that model only: null with a debug line.
Object3D* lwoRead(const char* name);
Object3D* objLoadModel(const char* name, float x, float y, float z);
Object3D* objLoadModelShared(const char* name, float x, float y, float z);
void objSetUnitDivisor(int divisor);
int objGetUnitDivisor();
void objSetTexturePath(const char* path);
const char* objGetTexturePath();
// The 2,048-entry angle table (acos(sqrt(i / 2048))) built by the first model load; null before.
const double* objGetAngleTable();
