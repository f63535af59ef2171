// Icons: small 8-bit pictures shown as sprites whose pixels are remapped from their own palette
// to the current game palette each time they are drawn. Owns the list of loaded icons; the
// star-system, ship and object code load and free them as objects come and go.
#pragma once

#include <cstdint>

struct SpriteAnim;

// nameFormat is formatted with the number 0; position: three floats; frameValue: the frame's
// world units per pixel. The icon's sprite, or null.
SpriteAnim* iconLoad(uint32_t spriteFlags, const char* nameFormat, const float* position, float frameValue);
// Frees an icon and its sprite; a sprite that is not an icon is reported and left alone.
void iconFree(SpriteAnim* sprite);
// Shut-down check: reports icons still loaded (it frees nothing).
void iconMgrClose();
int iconCount();
