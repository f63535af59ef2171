#include "game/space/sunglow.h"

#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/sprite.h"
#include "engine/math.h"
#include "game/base/bmp.h"
#include "game/ship/ship.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The picture is square; its texels are 16-bit with a 4-bit alpha (the translucent kind).
constexpr int kSize = 128;
constexpr int kAlphaKind = 4;
// The rim: full opacity over the disc, easing to the halo's opacity just outside it.
constexpr float kRimWidth = 0.1f;
constexpr float kHaloOpacity = 0.5f;
// The glow is drawn just in front of the sun's near side, so the disc never shows through it and
// what lies between the camera and the sun stays in front.
constexpr float kDepthAhead = 1.05f;
// The most the picture grows as the camera nears the sun (at 1.008 radii from its centre).
constexpr float kMostScale = 8.0f;

struct Glow {
    const QVBody* body;
    float disc;  // disc radius / corona radius the picture was made for
    float colour[3];
    SpriteAnim* sprite;
};

std::vector<Glow> g_glows;

float smooth(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A value 0..1 as one of the 16 steps a 4-bit texel field holds (as a byte the conversion to
// texels maps back to that step), rounded up where the fraction passes the dither threshold.
uint8_t dithered(float v, float threshold)
{
    const float level = std::clamp(v, 0.0f, 1.0f) * 15.0f;
    const int step = std::min(15, static_cast<int>(level + threshold));
    return static_cast<uint8_t>(step * 17);
}

// The picture: the disc in the corona colour, whitened toward its centre, then the rim and halo.
// Colour and opacity are spread over their 16 steps by an ordered dither, so neither has rings.
SpriteAnim* makeSprite(float disc, const float colour[3], float worldPerTexel)
{
    static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<uint8_t> rgb(static_cast<size_t>(kSize) * kSize * 3);
    std::vector<uint8_t> alpha(rgb.size());
    const float half = kSize * 0.5f;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float f = std::hypot(static_cast<float>(x) + 0.5f - half, static_cast<float>(y) + 0.5f - half) / half;
            const float inner = f < disc ? 0.45f * (1.0f - (f / disc) * (f / disc)) : 0.0f;
            const size_t i = (static_cast<size_t>(y) * kSize + x) * 3;
            const float threshold = (static_cast<float>(kBayer[y & 3][x & 3]) + 0.5f) / 16.0f;
            // The texels hold 4 bits a colour too: the whitening toward the centre is dithered as
            // the opacity is, or its steps showed as rings of another hue each.
            for (int k = 0; k < 3; ++k) {
                rgb[i + k] = dithered(colour[k] + (1.0f - colour[k]) * inner, threshold);
            }
            alpha[i] = alpha[i + 1] = alpha[i + 2] = dithered(spaceSunGlowOpacity(f, disc), threshold);
        }
    }
    int kind = kAlphaKind;
    uint16_t* texels = imageRgbToTexels(rgb.data(), alpha.data(), &kind, kSize, kSize, 0);
    if (texels == nullptr) {
        return nullptr;
    }
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    SpriteAnim* sprite = spriteNew(kSpriteGlow, nullptr, nullptr, origin, 1);
    if (sprite == nullptr) {
        std::free(texels);
        return nullptr;
    }
    spriteAddFrame(sprite, texels, kSize, kSize, worldPerTexel);
    if (sprite->frameCount < 1) {
        // A frame that was not added is still ours: the sprite frees only the frames it holds.
        std::free(texels);
        spriteFree(sprite);
        return nullptr;
    }
    sprite->frames[0].kind = kind;
    return sprite;
}


Glow* glowFor(const QVBody* body, float disc, float worldPerTexel)
{
    const float* colour = body->orbit.coronaColour;
    for (Glow& g : g_glows) {
        if (g.body == body) {
            if (g.disc == disc && std::equal(colour, colour + 3, g.colour)) {
                g.sprite->frames[0].scale = worldPerTexel;
                return &g;
            }
            spriteFree(g.sprite);
            g = g_glows.back();
            g_glows.pop_back();
            break;
        }
    }
    SpriteAnim* sprite = makeSprite(disc, colour, worldPerTexel);
    if (sprite == nullptr) {
        return nullptr;
    }
    g_glows.push_back(Glow{body, disc, {colour[0], colour[1], colour[2]}, sprite});
    return &g_glows.back();
}

}  // namespace

float spaceSunGlowOpacity(float distance, float disc)
{
    if (distance <= disc) {
        return 1.0f;
    }
    if (distance >= 1.0f) {
        return 0.0f;
    }
    const float rimEnd = std::min(disc * (1.0f + kRimWidth), 1.0f);
    if (distance < rimEnd) {
        return 1.0f - (1.0f - kHaloOpacity) * smooth((distance - disc) / (rimEnd - disc));
    }
    const float t = (distance - rimEnd) / std::max(1.0f - rimEnd, 1e-6f);
    return kHaloOpacity * (1.0f - t) * (1.0f - t);
}

float spaceSunGlowScale(float radius, float distance)
{
    if (!(radius > 0.0f) || !(distance > radius)) {
        return kMostScale;
    }
    const float sine = radius / distance;
    return std::min(kMostScale, 1.0f / std::sqrt(1.0f - sine * sine));
}

float spaceSunGlowStrength(float radius, float corona, float distance)
{
    const float gone = radius * kSunGlowGoneAt;
    if (!(distance > gone)) {
        return 0.0f;
    }
    if (!(corona > gone) || distance >= corona) {
        return 1.0f;
    }
    return smooth((distance - gone) / (corona - gone));
}

float spaceSunExposure(float radius, float distance)
{
    if (!(radius > 0.0f) || !(distance < radius * kSunFullBrightFrom)) {
        return 1.0f;
    }
    const float t = (distance - radius * kSunDimmestAt) / (radius * (kSunFullBrightFrom - kSunDimmestAt));
    return kSunDimmest + (1.0f - kSunDimmest) * smooth(t);
}

void spaceDrawSunGlows(const QVSystem* system)
{
    if (system == nullptr) {
        return;
    }
    // Only the render device draws translucent pictures; the 8-bit view shows the bare disc.
    const bool glows = d3d_IsFrameOpen() != 0 && d3d_GetTextureKind(kAlphaKind) != nullptr;
    for (int i = 0; i < system->bodyCount && i < kQVMaxBodies; ++i) {
        const QVBody* body = system->bodies[i];
        if (body == nullptr || body->type != kQVBodySun) {
            continue;
        }
        const Ship* ship = body->orbit.ship;
        if (ship == nullptr || ship->model == nullptr || (ship->flags & kShipNotDrawn) != 0 ||
            spaceIsCurrentSystem(ship->quadrant, ship->sector, ship->system) == 0) {
            continue;
        }
        const float radius = ship->model->radius;
        const Vec3& at = ship->model->position;
        Vec3 seenAt{};
        const bool seen = spriteCameraSpace(at, &seenAt);
        const float distance = std::sqrt(vecLengthSquared(seenAt));
        // The body's luminous surface starts its lighting from 1 and the ambient light adds to it:
        // the object's glow takes the sum down to the exposure.
        const float exposure = seen ? spaceSunExposure(radius, distance) : 1.0f;
        objSetOwnerWord(ship->model, exposure - 1.0f - lightGetAmbient());
        const float corona = body->orbit.coronaRadius;
        if (!glows || !(corona > 0.0f) || !(radius > 0.0f) || corona <= radius) {
            continue;
        }
        Glow* glow = glowFor(body, radius / corona, 2.0f * corona / kSize);
        if (glow == nullptr) {
            continue;
        }
        const float position[3] = {at.x, at.y, at.z};
        spriteSetPosition(glow->sprite, position);
        const float scale = seen ? spaceSunGlowScale(radius, distance) : 1.0f;
        const float strength = seen ? spaceSunGlowStrength(radius, corona, distance) : 1.0f;
        // The glow lies over the disc: the body's dimming shows through it only where it is faint,
        // and its colour, made once, does not dim. It fades as the square of the exposure.
        const int32_t intensity = static_cast<int32_t>(std::lround(255.0f * strength * exposure * exposure));
        if (intensity <= 0) {
            continue;
        }
        spriteSetIntensity(glow->sprite, intensity);
        spriteDraw(glow->sprite, spriteDepthBiasAhead(seenAt.z, radius * kDepthAhead), scale);
    }
}

void spaceFreeSunGlows()
{
    for (Glow& g : g_glows) {
        spriteFree(g.sprite);
    }
    g_glows.clear();
}
