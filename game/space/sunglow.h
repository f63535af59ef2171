// The glow round a sun of a text-defined system: a picture facing the camera, drawn with the sun's
// body each render frame, that covers the sun's disc in its corona colour and fades out to nothing
// at the corona radius ("BodyCoronaRadius", "BodyCoronaColor"). It is only drawn: it is no body,
// no ship and no light, and nothing of the simulation reads it. The sun's body and its glow are
// drawn dimmer the more of the view the sun fills, as an eye or a camera stops down before a bright
// light, so that the HUD stays readable over a sun seen from near.
#pragma once

struct QVSystem;

// Sets the brightness of the bodies of the suns of that system whose ships are in the current
// system and shown, and draws their glows; suns without a corona radius draw none. Called once a
// render frame, before the scene is rendered.
void spaceDrawSunGlows(const QVSystem* system);
// Frees every glow picture (leaving space, shut-down).
void spaceFreeSunGlows();

// The glow's opacity (0..1) at a distance from the sun's centre, as a fraction of the corona
// radius, for a disc whose radius is that fraction `disc` of it: full over the disc, fading
// smoothly from the rim to nothing at the corona's edge.
float spaceSunGlowOpacity(float distance, float disc);

// How much larger than its own size the glow is drawn with its centre that distance from the
// camera, for a sun of that radius: the picture stands at the sun's centre, but the sphere's
// outline, seen from near, lies outside the disc drawn there (at d = 1.5 radii by a third). The
// factor 1 / sqrt(1 - (radius / distance)^2) makes the disc cover the outline; at most 8.
float spaceSunGlowScale(float radius, float distance);

// How strongly (0..1) the glow is drawn with the camera that distance from the centre of a sun of
// that radius and corona radius: fully from the corona's edge outward, fading smoothly inside it
// to nothing at `kSunGlowGoneAt` radii. From within the corona the picture would cover the whole
// view with a few of its texels: a flat pale sheet over the sun's rim, crossed by wavy bands.
inline constexpr float kSunGlowGoneAt = 1.5f;
float spaceSunGlowStrength(float radius, float corona, float distance);

// How bright (0..1) a sun of that radius is drawn, body and glow, with the camera that distance
// from its centre: fully from `kSunFullBrightFrom` radii outward, easing down to `kSunDimmest` at
// `kSunDimmestAt` radii and nearer, where its disc covers the whole view. A full-bright disc behind
// the HUD's panels left their text hardly brighter than the panels.
inline constexpr float kSunFullBrightFrom = 10.0f;
inline constexpr float kSunDimmestAt = 3.0f;
inline constexpr float kSunDimmest = 0.4f;
float spaceSunExposure(float radius, float distance);
