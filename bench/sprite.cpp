// Sprite drawing into the 8-bit view: one 64 x 64 frame shown at 128 x 128 pixels through the
// plain renderer (dithered palette pixels) and the glow renderer (16-bit texels by their alpha).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "engine/engine.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/sprite.h"
#include "engine/viewport.h"
#include "tests/engine/poly_fixture.h"
#include "zwk/color.h"

namespace {

constexpr int kW = 320;
constexpr int kH = 240;

struct View {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kW * kH, 0);
    Viewport* view = nullptr;
    Object3D* camera = nullptr;

    View()
    {
        mathInitTables();
        polyfixture::useGreyRamp();
        spriteInit();
        camera = objNew();
        view = viewportNew(pixels.data(), 0, 0, kW, kH, kW, nullptr, kW / 2, kH / 2, 1.5707964f, 1.0f, 1.0f, 1000.0f,
                           1.0f, 0.0f);
        viewportSetCamera(view, camera);
        viewportSetCurrent(view);
    }
    ~View()
    {
        viewportSetCurrent(nullptr);
        viewportFree(view);
        objFree(camera);
        color_reset();
    }
};

// A frame 128 pixels wide on screen: 64 texels of 1 unit at z = 80 (160 pixels per unit of x / z).
SpriteAnim* makeSprite(bool glow)
{
    const float at[3] = {0.0f, 0.0f, 80.0f};
    SpriteAnim* s = spriteNew(glow ? kSpriteGlow : 0, nullptr, nullptr, at, 1);
    if (glow) {
        spriteSetImageKindSource([]() { return 4; });
        auto* texels = static_cast<uint16_t*>(std::malloc(64 * 64 * 2));
        for (int i = 0; i < 64 * 64; ++i) {
            texels[i] = static_cast<uint16_t>((i % 16) << 12 | 0x0FA5);
        }
        spriteAddFrame(s, texels, 64, 64, 1.0f);
        spriteSetImageKindSource(nullptr);
        spriteSetColorTable(s, 200);
    } else {
        auto* pixels = static_cast<uint8_t*>(std::malloc(64 * 64));
        for (int i = 0; i < 64 * 64; ++i) {
            pixels[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : 1 + i % 250);
        }
        spriteAddFrame(s, pixels, 64, 64, 1.0f);
    }
    return s;
}

void BM_SpriteDraw8(benchmark::State& state)
{
    View v;
    SpriteAnim* s = makeSprite(state.range(0) != 0);
    viewportSetDepthBuffer(v.view, 0, 0);  // every pixel drawn, every pass
    for (auto _ : state) {
        benchmark::DoNotOptimize(spriteDraw(s, 0.0f, 1.0f));
    }
    const SpriteDrawContext* c = spriteGetDrawContext();
    state.SetItemsProcessed(state.iterations() * c->width * c->height);
    state.SetLabel(state.range(0) != 0 ? "glow" : "plain");
    spriteFree(s);
}
BENCHMARK(BM_SpriteDraw8)->Arg(0)->Arg(1);

}  // namespace
