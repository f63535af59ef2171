#include "game/ship/pointmgr.h"

PointEffect* pointmgrEffects()
{
    return nullptr;
}

void pointmgrForgetObject(Object3D*) {}

void pointmgrReset() {}

void pointmgrFreeAll() {}
