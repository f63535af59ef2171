/*
 * Holds the HUD's run-length pictures in fixed tables indexed by slot and lends them out by
 * pointer. Each file goes through loadRle, which reads an image, encodes it and drops the raw
 * pixels. The defaults go in first, then a race folder's files replace slot by slot whatever
 * loads, so a race set may be partial. Going back to the defaults needs hudFreePictures first,
 * since hudLoadPictures passes over picture and static slots that are already filled. Freeing or
 * replacing a slot leaves pointers lent earlier dangling.
 */
#include "game/station/hud_pictures.h"

#include "game/base/bmp.h"
#include "game/base/tracked.h"

#include "engine/blit.h"

#include <cstdio>

namespace {

struct HudPicture {
    uint8_t* rle;
    int32_t width;
    int32_t height;
};

// The position in this list is the slot number, and callers draw by literal slot (6 is tweap1.gfx,
// 42 is ticon1.gfx), so a name inserted in the middle shifts every slot after it.
constexpr const char* kPictureNames[kHudPictures] = {
    "sh_fore.gfx",  "sh_aft.gfx",   "sh_port.gfx",  "sh_star.gfx",  "sh_dorl.gfx",  "sh_venl.gfx",  "tweap1.gfx",
    "tweap2.gfx",   "tweap3.gfx",   "tweap4.gfx",   "targarm.gfx",  "targecm.gfx",  "targjam.gfx",  "sh_dorr.gfx",
    "sh_venr.gfx",  "tborel.gfx",   "tborer.gfx",   "tradar.gfx",   "tpip.gfx",     "timpulse.gfx", "timpa.gfx",
    "pblip.gfx",    "treticle.gfx", "triret01.gfx", "triret02.gfx", "triret03.gfx", "tborder.gfx",  "tgun.gfx",
    "trad00.gfx",   "trad01.gfx",   "trad02.gfx",   "trad03.gfx",   "trad04.gfx",   "trad05.gfx",   "trad06.gfx",
    "trad07.gfx",   "trad08.gfx",   "trad09.gfx",   "thudart1.gfx", "thudart2.gfx", "thudart3.gfx", "thudart4.gfx",
    "ticon1.gfx",   "ticon2.gfx",   "ticon3.gfx",   "ticon4.gfx",   "ticon5.gfx",   "ticon6.gfx",   "thudart5.gfx",
    "tpip2.gfx",    "thudart6.gfx", "thudart7.gfx", "thudart8.gfx", "thudart9.gfx", "triret04.gfx", "triret05.gfx",
    "triret06.gfx", "triret07.gfx", "triret08.gfx", "triret09.gfx", "tglobe00.gfx", "tglobe01.gfx", "tglobe02.gfx",
    "tglobe03.gfx", "tglobe04.gfx", "tglobe05.gfx", "tglobe06.gfx", "tglobe07.gfx", "tglobe08.gfx", "tglobe09.gfx",
    "tring00.gfx",  "tring01.gfx",  "tring02.gfx",  "tring03.gfx",  "tring04.gfx",  "tring05.gfx",  "tring06.gfx",
    "tring07.gfx",  "tring08.gfx",  "tring09.gfx",  "sh_foreR.gfx", "sh_aftR.gfx",  "sh_portR.gfx", "sh_starR.gfx",
    "sh_dorlR.gfx", "sh_venlR.gfx", "sh_dorrR.gfx", "sh_venrR.gfx", "tcrew.gfx",
};

constexpr const char* kStaticNames[kHudStatics] = {
    "tsrle1.gfx", "tsrle2.gfx", "tsrle3.gfx", "tsrle4.gfx", "tsrle5.gfx", "tsrle6.gfx", "tsrle7.gfx",
};

HudPicture g_pictures[kHudPictures];
// No size is kept beside a frame: loadFrame refuses other sizes, so frame() can report 43 x 43 for
// each one that is present.
uint8_t* g_reticles[kHudReticles];
uint8_t* g_rotating[kHudRotatingReticles];
HudStatic* g_statics[kHudStatics];
char g_raceFolder[64];
int32_t g_slowSeed = 1;
double g_slowSeedTime = 0.0;

// The picture in run-length form with its size, or null when the file does not load.
uint8_t* loadRle(const char* name, int32_t* width, int32_t* height)
{
    int w = 0;
    int h = 0;
    uint8_t* image = imageLoad(name, &w, &h);
    if (image == nullptr) {
        return nullptr;
    }
    uint8_t* rle = rleEncodeMask(image, w, h);
    imageFree(image);
    // The sizes are written only on success, so after a failed load the caller's values stand as
    // they were.
    if (rle != nullptr) {
        *width = w;
        *height = h;
    }
    return rle;
}

// A reticle frame is kept only at exactly 43 x 43.
uint8_t* loadFrame(const char* name)
{
    int32_t w = 0;
    int32_t h = 0;
    uint8_t* rle = loadRle(name, &w, &h);
    if (rle != nullptr && (w != kHudReticleSize || h != kHudReticleSize)) {
        rleFree(rle);
        return nullptr;
    }
    return rle;
}

// Takes ownership of rle and frees what the slot held. A null rle means the file did not load, and
// the slot then keeps its old frame.
void replace(uint8_t** slot, uint8_t* rle)
{
    if (rle != nullptr) {
        rleFree(*slot);
        *slot = rle;
    }
}

void loadFrames(const char* folder)
{
    char name[256];
    for (int i = 0; i < kHudReticles; ++i) {
        std::snprintf(name, sizeof name, "%s%sretcle%02d.gfx", folder, folder[0] != '\0' ? "/" : "", i);
        replace(&g_reticles[i], loadFrame(name));
    }
    for (int i = 0; i < kHudRotatingReticles; ++i) {
        // The rotating files are numbered from 1: slot 0 reads retrot01.gfx and slot 14 reads
        // retrot15.gfx, while the plain reticles above count from 0.
        std::snprintf(name, sizeof name, "%s%sretrot%02d.gfx", folder, folder[0] != '\0' ? "/" : "", i + 1);
        replace(&g_rotating[i], loadFrame(name));
    }
}

const uint8_t* frame(uint8_t* const* set, int count, int slot, int* width, int* height)
{
    const uint8_t* rle = slot >= 0 && slot < count ? set[slot] : nullptr;
    *width = rle != nullptr ? kHudReticleSize : 0;
    *height = rle != nullptr ? kHudReticleSize : 0;
    return rle;
}

}  // namespace

void hudLoadPictures()
{
    for (int i = 0; i < kHudPictures; ++i) {
        HudPicture& p = g_pictures[i];
        if (p.rle != nullptr) {
            continue;
        }
        p.rle = loadRle(kPictureNames[i], &p.width, &p.height);
        if (p.rle == nullptr) {
            p.width = 0;
        }
    }
    loadFrames("");
    for (int i = 0; i < kHudStatics; ++i) {
        // A record without picture data also counts as present, so a missing default is not looked
        // for again until the statics are freed.
        if (g_statics[i] != nullptr) {
            continue;
        }
        // The record is made even if its file is missing: hudLoadRaceStatics needs one to put a
        // race's picture into.
        auto* s = new HudStatic{};
        s->rle = loadRle(kStaticNames[i], &s->width, &s->height);
        if (s->rle == nullptr) {
            debugPrintf("Couldn't open file %s for RLE static!\n", kStaticNames[i]);
        }
        g_statics[i] = s;
    }
}

void hudFreeStatics()
{
    for (HudStatic*& s : g_statics) {
        if (s != nullptr) {
            rleFree(s->rle);
            delete s;
            s = nullptr;
        }
    }
}

void hudFreePictures()
{
    for (HudPicture& p : g_pictures) {
        rleFree(p.rle);
        p = HudPicture{};
    }
    for (uint8_t*& f : g_reticles) {
        rleFree(f);
        f = nullptr;
    }
    for (uint8_t*& f : g_rotating) {
        rleFree(f);
        f = nullptr;
    }
    hudFreeStatics();
    g_raceFolder[0] = '\0';
}

void hudLoadRacePictures(const char* folder)
{
    if (folder == nullptr || folder[0] == '\0') {
        return;
    }
    // Recorded before any file is tried, so the name stands even if nothing in the folder loads.
    // Names over 63 characters are cut.
    std::snprintf(g_raceFolder, sizeof g_raceFolder, "%s", folder);
    char name[256];
    for (int i = 0; i < kHudPictures; ++i) {
        std::snprintf(name, sizeof name, "%s/%s", folder, kPictureNames[i]);
        int32_t w = 0;
        int32_t h = 0;
        uint8_t* rle = loadRle(name, &w, &h);
        if (rle != nullptr) {
            rleFree(g_pictures[i].rle);
            g_pictures[i] = HudPicture{rle, w, h};
        }
    }
    loadFrames(folder);
}

void hudLoadRaceStatics(const char* folder)
{
    if (folder == nullptr || folder[0] == '\0') {
        return;
    }
    char name[256];
    for (int i = 0; i < kHudStatics; ++i) {
        HudStatic* s = g_statics[i];
        // Without a record there is nothing to replace, so hudLoadPictures has to run before this.
        if (s == nullptr) {
            continue;
        }
        std::snprintf(name, sizeof name, "%s/%s", folder, kStaticNames[i]);
        int32_t w = 0;
        int32_t h = 0;
        uint8_t* rle = loadRle(name, &w, &h);
        if (rle != nullptr) {
            rleFree(s->rle);
            // The picture and its size change inside the existing record, so pointers from
            // hudGetStatic stay valid and the flicker state carries on.
            s->rle = rle;
            s->width = w;
            s->height = h;
        }
    }
}

const char* hudPicturesRaceFolder()
{
    return g_raceFolder;
}

const uint8_t* hudGetPicture(int slot, int* width, int* height)
{
    if (slot < 0 || slot >= kHudPictures) {
        *width = 0;
        *height = 0;
        return nullptr;
    }
    *width = g_pictures[slot].width;
    *height = g_pictures[slot].height;
    return g_pictures[slot].rle;
}

const uint8_t* hudGetReticle(int slot, int* width, int* height)
{
    return frame(g_reticles, kHudReticles, slot, width, height);
}

const uint8_t* hudGetRotatingReticle(int slot, int* width, int* height)
{
    return frame(g_rotating, kHudRotatingReticles, slot, width, height);
}

HudStatic* hudGetStatic(int slot)
{
    return slot >= 0 && slot < kHudStatics ? g_statics[slot] : nullptr;
}

const char* hudPictureName(int slot)
{
    return slot >= 0 && slot < kHudPictures ? kPictureNames[slot] : nullptr;
}

int32_t hudGetSlowSeed(double t)
{
    // With the last refresh at 0, t = 2.0 still gives 1, t = 2.5 gives trunc(17.5) = 17, and 17
    // then holds until t passes 4.5.
    if (t > g_slowSeedTime + 2.0) {
        g_slowSeed = static_cast<int32_t>(t * 7.0);
        g_slowSeedTime = t;
    }
    return g_slowSeed;
}

void hudResetSlowSeed()
{
    g_slowSeed = 1;
    // The time has to go back along with the seed: after a refresh at 600 s, a clock restarted at
    // 0 would get no new seed until it passed 602 s.
    g_slowSeedTime = 0.0;
}
