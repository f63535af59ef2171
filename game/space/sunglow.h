// The glow round a sun of a text-defined system: a picture facing the camera, drawn with the sun's
// body each render frame, that covers the sun's disc in its corona colour and fades out to nothing
// at the corona radius ("BodyCoronaRadius", "BodyCoronaColor"). It is only drawn: it is no body,
// no ship and no light, and nothing of the simulation reads it.
#pragma once

struct QVSystem;

// The glows of the suns of that system whose ships are in the current system and shown; suns
// without a corona radius draw none. Called once a render frame, before the scene is rendered.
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
