// libFuzzer target: arbitrary bytes as an option-map file, loaded and then written back. Every
// value that picks a level or scales a quantity must stay in its range and finite, whatever the
// file said; the file written afterwards holds exactly one line per row.
// Fuzz layers: host zwk engine game/base game/shell game/scene game/space game/space/gascloud game/ship game/ship/resource game/ai game/ai/core game/ai/motion game/ai/tasks game/ai/plans game/ai/targeting game/sound mve acm game/script game/ui game/station game/qvnet
#include "engine/texture.h"
#include "game/base/frame.h"
#include "game/scene/debris.h"
#include "game/scene/fire.h"
#include "game/scene/lw.h"
#include "game/ship/ship_draw_levels.h"
#include "game/station/hud_layout.h"
#include "game/ui/options.h"
#include "tests/fuzz/loose_file.h"
#include "zwk/db.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzfile::put("fuzz.kmf", data, size)) {
        return 0;
    }
    optionMapLoad("fuzz.kmf");
    const int level = textureGetDetail();
    if (level < 0 || level > 2 || !std::isfinite(DetailDistScale) || !std::isfinite(shipGetLODRange()) ||
        !std::isfinite(mainGetGameSpeed()) || !std::isfinite(DebrisQuantityScale) ||
        !std::isfinite(ExplosionCountScale) || !std::isfinite(hudGetBlend().a)) {
        std::abort();
    }
    optionMapSave("out.kmf");
    int lines = 0;
    DbFile* out = db_fopen("out.kmf", "r");
    for (int c = out != nullptr ? db_fgetc(out) : -1; c >= 0; c = db_fgetc(out)) {
        lines += c == '\n' ? 1 : 0;
    }
    if (out != nullptr) {
        db_fclose(out);
    }
    if (lines != kOptionRows) {
        std::abort();
    }
    optionMapReset();
    return 0;
}
