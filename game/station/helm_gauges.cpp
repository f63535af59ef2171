// The helm's speed and power gauges: the warp-factor and impulse-speed sliders with their ladders
// and the warp and impulse power thermometers, whose reach follows the power the engines receive.
// A ship without the engine or the figure a gauge divides by leaves that gauge at rest.
#include "game/station/helm.h"

#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/space/warp.h"
#include "game/station/helm_internal.h"
#include "game/station/scroll.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Slider positions run from 0 at the top to 200 at the bottom, so a greater reading means a
// smaller number. The conversions below therefore subtract the position from the range or from Z.
constexpr int kRange = 200;
constexpr int kPage = 8;
constexpr int Z = kHelmImpulseZero;
// Segments sit 11 rows apart but are 19 rows high, so neighbours overlap by 8 rows. Segment 0
// starts at row 264 and ends at 283, the full height of the slider box, and segment 24 starts at
// row 0.
constexpr int kSegments = 25;
constexpr int kSegmentW = 11;
constexpr int kSegmentH = 19;

// These values index both kGauges and HelmState::gauges, so the order of the table rows must match
// them.
enum : int { kWarpSlider = 0, kWarpPower = 1, kImpulsePower = 2, kImpulseSlider = 3 };

// One gauge: its box in the window, the rectangle of its thumb within HelmState::sheet, its flags,
// the greatest position it can take, and the functions for a changed value and for drawing the
// box.
struct GaugeSpec {
    int x, y, w, h;
    int thumbX, thumbY, thumbW, thumbH;
    int flags;
    int range;
    ScrollChangeFn change;
    ScrollBoxFn draw;
};

// The impulse power box is 218 rows high for 154 positions, about the same rows per position as
// the 283 rows for 200 of the slider beside it. Its bottom thus lines up with the slider's zero
// line.
const GaugeSpec kGauges[4] = {
    {518, 43, 15, 283, 28, 348, 15, 8, kScrollVertical, kRange, helmOnWarpSlider, helmDrawWarpLadder},
    {538, 43, 20, 283, 46, 349, 20, 14, kScrollVertical | kScrollTransparent, kRange, helmOnWarpPower,
     helmDrawWarpPower},
    {562, 43, 20, 218, 68, 349, 20, 14, kScrollVertical | kScrollTransparent, Z, helmOnImpulsePower,
     helmDrawImpulsePower},
    {587, 43, 15, 283, 28, 348, 15, 8, kScrollVertical, kRange, helmOnImpulseSlider, helmDrawImpulseLadder},
};

Ship* ship()
{
    return helmState().ship;
}

// The power of full warp 1 (warp power runs to ten times it) and of full impulse speed; 0 when
// the ship has no such engine or figure.
double warp_unit(Ship* s)
{
    if (s == nullptr || s->warp == nullptr) {
        return 0.0;
    }
    // The factor of ten is already in the result, so position 0 of the power gauge asks for
    // exactly this much and position 200 for nothing.
    const double unit = 10.0 * warpSpeedAtFactor(s, 1.0);
    return std::isfinite(unit) && unit > 0.0 ? unit : 0.0;
}

double impulse_full(Ship* s)
{
    // The negated comparison also turns away a NaN maximum velocity, which a plain test for <= 0
    // would let through.
    if (s == nullptr || s->impulse == nullptr || !(s->maxVelocity > 0.0f)) {
        return 0.0;
    }
    const double p = shipImpulsePowerFor(s, s->maxVelocity);
    return std::isfinite(p) && p > 0.0 ? p : 0.0;
}

// trunc(top - value x top / full), clamped to 0..top; top (at rest) for a zero full scale.
int position_of(double value, double full, int top)
{
    if (!(full > 0.0)) {
        return top;
    }
    // Half of full scale gives 77 for a top of 154, and a quarter gives 150 for a top of 200. The
    // clamp comes before the conversion to int, so a value far outside the scale cannot overflow
    // it.
    const double v = top - value * top / full;
    if (!std::isfinite(v)) {
        return top;
    }
    return static_cast<int>(std::clamp(std::trunc(v), 0.0, static_cast<double>(top)));
}

void pitch(int value)
{
    // The sound follows the hand on the slider: when the change functions run for any other
    // reason, such as new limits, no drag is under way and the pitch stays as it was.
    if (scrollIsDragging(scrollGetCurrent())) {
        stationSliderSoundPitch(value, kRange);
    }
}

int gauge_value(int which)
{
    const ScrollDevice* d = helmState().gauges[which];
    // A missing device or the -1 that helmBuildGauges stores before the first value reads as the
    // bottom of the range.
    return d != nullptr && d->position >= 0 ? d->position : kGauges[which].range;
}

// Lit segments of a ladder at a slider value: min(24 - v x 24 / 200, 24).
int ladder_top(int value)
{
    return std::min(24 - value * 24 / kRange, 24);
}

void segment_face(int x, int y, int segment, int offset)
{
    const Picture& strip = helmState().ladder;
    if (segment < 0 || segment >= kSegments || strip.pixels == nullptr) {
        return;
    }
    // Each style has two faces 12 columns apart, and even segments take the second one. The bounds
    // test after this keeps the blit inside the strip when the picture is smaller than expected or
    // failed to load.
    const int column = offset + (segment % 2 == 0 ? 12 : 0);
    if (column + kSegmentW > strip.width || kSegmentH > strip.height) {
        return;
    }
    windowBlitTransparent(picturePixelAddress(&strip, column, 0), strip.pitch, x + 2, y + 264 - 11 * segment,
                          kSegmentW, kSegmentH);
}

void segment_run(int x, int y, int from, int to, int style)
{
    // Runs up or down and includes both ends. The end test comes after the drawing, so equal ends
    // still draw one segment.
    const int step = to >= from ? 1 : -1;
    for (int i = from;; i += step) {
        helmDrawLadderSegment(x, y, i, style);
        if (i == to) {
            break;
        }
    }
}

void thermometer(int x, int y, int w, int h, const Picture& empty, const Picture& full, double power, double scale)
{
    // The empty picture must match the box exactly, while the full one may be larger; otherwise
    // the box is just blacked out.
    if (empty.pixels == nullptr || full.pixels == nullptr || empty.width != w || empty.height != h ||
        full.width < w || full.height < h) {
        windowFillRect(x, y, w, h, 0.0f, 0.0f, 0.0f);
        return;
    }
    int lit = 0;
    if (scale > 0.0) {
        const double rows = std::trunc(power * h / scale);
        lit = std::isfinite(rows) ? static_cast<int>(std::clamp(rows, 0.0, static_cast<double>(h))) : 0;
    }
    // The full picture goes down first and the empty one then covers the rows above the level.
    // With 283 rows and half power, 141 rows stay lit and the upper 142 are covered.
    windowBlit(full.pixels, full.pitch, x, y, w, h);
    if (h - lit > 0) {
        windowBlit(empty.pixels, empty.pitch, x, y, w, h - lit);
    }
}

}  // namespace

// Loads the pictures and creates the four gauges at the ship's present settings. The ship must not
// be null, and HelmState::sheet must be loaded beforehand for the thumbs to appear.
void helmBuildGauges(Ship* s)
{
    HelmState& h = helmState();
    // The inverse of the change functions: warp factor 5 gives position 100, which
    // helmOnWarpSlider turns back into 5. The power thumbs start at the desired output, not the
    // power received. The last entry is a placeholder, as the impulse slider takes its position
    // from the variable below.
    const int initial[4] = {
        std::clamp(static_cast<int>(std::trunc(200.0 - 20.0 * shipGetWarpFactor(s))), 0, kRange),
        position_of(s->warp != nullptr ? resourceGetDesiredOutput(s->warp) : 0.0, warp_unit(s), kRange),
        position_of(s->impulse != nullptr ? resourceGetDesiredOutput(s->impulse) : 0.0, impulse_full(s), Z),
        0,
    };
    int impulse = Z;
    const float m = s->maxVelocity;
    const float speed = s->velocity[2];
    if (m > 0.0f) {
        // Half the maximum velocity ahead gives 77. A tenth of it astern gives 154 + 15 = 169, and
        // anything beyond about 0.3 of it astern stops at 200.
        impulse = speed >= 0.0f ? std::clamp(static_cast<int>(std::trunc(Z - Z * speed / m)), 0, Z)
                                : std::clamp(Z - static_cast<int>(std::trunc(Z * speed / m)), Z, kRange);
    }
    const char race = shipGetRaceLetter(s);
    char file[32];
    std::snprintf(file, sizeof file, "%chelmt.gfx", race);
    pictureLoad(file, &h.ladder);
    const char* const faces[4] = {"%chelmw.gfx", "%chelmw2.gfx", "%chelmi.gfx", "%chelmi2.gfx"};
    for (int i = 0; i < 4; ++i) {
        std::snprintf(file, sizeof file, faces[i], race);
        pictureLoad(file, &h.thermo[i]);
    }
    for (int i = 0; i < 4; ++i) {
        const GaugeSpec& g = kGauges[i];
        ScrollDevice* d = scrollNew();
        // Stored before the first value is set, because the ladder drawing finds its position
        // through this array.
        h.gauges[i] = d;
        if (d == nullptr) {
            continue;
        }
        scrollSetBox(d, g.x, g.y, g.w, g.h);
        scrollSetFlags(d, g.flags);
        const Picture& sheet = h.sheet;
        if (sheet.pixels != nullptr && g.thumbX + g.thumbW <= sheet.width && g.thumbY + g.thumbH <= sheet.height) {
            scrollSetThumb(d, picturePixelAddress(&sheet, g.thumbX, g.thumbY), g.thumbW, g.thumbH, sheet.pitch);
        }
        // A position no gauge can hold, so the starting value below differs from it even when it
        // is 0.
        d->position = -1;
        scrollSetRange(d, g.range, kPage);
        scrollSetCallbacks(d, nullptr, g.draw, nullptr);
        // The starting values show the ship as it is: the change functions come after them.
        scrollSetValue(d, i == kImpulseSlider ? impulse : initial[i]);
        scrollSetCallbacks(d, g.change, nullptr, nullptr);
    }
}

void helmFreeGauges()
{
    HelmState& h = helmState();
    // Taken by reference so that the stored pointers are cleared too; gauge_value then reports
    // rest instead of reading a freed device.
    for (ScrollDevice*& d : h.gauges) {
        scrollFree(d);
        d = nullptr;
    }
    pictureFree(&h.ladder);
    for (Picture& p : h.thermo) {
        pictureFree(&p);
    }
}

// Fits the speed sliders to the power the engines receive now and redraws the readings that change
// without a slider moving.
void helmRefreshGaugeLimits()
{
    HelmState& h = helmState();
    Ship* s = ship();
    if (s == nullptr) {
        return;
    }
    if (ScrollDevice* d = h.gauges[kWarpSlider]) {
        // Power and speed share the scale: half of warp_unit gives position 100, which is also
        // warp factor 5 on the slider, so the thumb cannot go above what the power carries.
        const int lo = position_of(s->warp != nullptr ? resourceGetCurrentPower(s->warp) : 0.0, warp_unit(s), kRange);
        scrollSetLimits(d, lo, -1);
        // Setting the slider to its own position puts the current value to the new limits.
        scrollSetValue(d, d->position);
    }
    if (ScrollDevice* d = h.gauges[kImpulseSlider]) {
        const int lo = position_of(s->impulse != nullptr ? resourceGetCurrentPower(s->impulse) : 0.0, impulse_full(s), Z);
        // The astern limit mirrors the forward one about the zero line: 130 allows 130 to 178,
        // while 77 would mirror to 231 and is cut to 200. Without power both limits are 154 and
        // the slider is held at zero.
        scrollSetLimits(d, lo, std::clamp(2 * Z - lo, Z, kRange));
        scrollSetValue(d, d->position);
        // The ladder also shows the ship's actual speed, which changes while the slider stands
        // still.
        scrollRedraw(d);
    }
    scrollRedraw(h.gauges[kWarpPower]);
    scrollRedraw(h.gauges[kImpulsePower]);
}

void helmOnWarpSlider(int value)
{
    if (Ship* s = ship()) {
        // Ten factors over 200 positions make 0.05 each: the bottom gives 0 and the top warp 10.
        warpSetFactor(s, (kRange - value) * 0.05);
    }
    pitch(value);
}

void helmOnImpulseSlider(int value)
{
    Ship* s = ship();
    if (s != nullptr) {
        const float m = s->maxVelocity;
        // Both directions use the same velocity per position: 77 orders half the maximum ahead,
        // and 200 orders 46/154 of it, about 0.3, astern.
        s->velocity[2] = value <= Z ? static_cast<float>(Z - value) * m / Z : -static_cast<float>(value - Z) * m / Z;
    }
    pitch(value);
}

void helmOnWarpPower(int value)
{
    Ship* s = ship();
    if (s != nullptr && s->warp != nullptr) {
        // The bottom position switches the engine off and any other switches it on, before the new
        // output is set. Position 150 asks for a quarter of warp_unit.
        if (value < kRange) {
            resourceActivateCb(s->warp, 0, 0);
        } else {
            resourceDeactivateCb(s->warp, 0, 0);
        }
        resourceSetDesiredOutput(s->warp, static_cast<float>(warp_unit(s) * (kRange - value) * 0.005));
    }
    pitch(value);
}

void helmOnImpulsePower(int value)
{
    Ship* s = ship();
    if (s != nullptr && s->impulse != nullptr) {
        if (value < Z) {
            resourceActivateCb(s->impulse, 0, 0);
        } else {
            resourceDeactivateCb(s->impulse, 0, 0);
        }
        // The inverse of position_of with top Z: position 77 asks for half of the full impulse
        // power.
        resourceSetDesiredOutput(s->impulse, static_cast<float>(impulse_full(s) * (Z - value) / Z));
    }
    pitch(value);
}

void helmDrawLadderSegment(int x, int y, int segment, int style)
{
    // Column offsets into the ladder strip by style; entry 0 is unused padding, and a style
    // outside 1 to 3 is drawn as commanded.
    const int offsets[4] = {0, 0, 24, 48};
    segment_face(x, y, segment, style >= 1 && style <= 3 ? offsets[style] : 0);
}

void helmDrawWarpLadder(int x, int y, int width, int height)
{
    windowFillRect(x, y, width, height, 0.0f, 0.0f, 0.0f);
    const int value = gauge_value(kWarpSlider);
    const int n = ladder_top(value);
    for (int i = 0; i < kSegments; ++i) {
        // ladder_top still gives 0 at the bottom position, so the extra test on the value is what
        // leaves segment 0 unlit at warp 0.
        helmDrawLadderSegment(x, y, i, value < kRange && i <= n ? 2 : 3);
    }
}

void helmDrawImpulseLadder(int x, int y, int width, int height)
{
    windowFillRect(x, y, width, height, 0.0f, 0.0f, 0.0f);
    const int n = ladder_top(gauge_value(kImpulseSlider));
    Ship* s = ship();
    const float m = s != nullptr ? s->maxVelocity : 0.0f;
    const float a = s != nullptr ? std::fabs(s->speed) : 0.0f;
    // Three layers in a fixed order, each painting over the last: the whole ladder unlit, the
    // commanded speed from segment 6, then the actual speed.
    segment_run(x, y, 0, kSegments - 1, 3);
    segment_run(x, y, 6, n, 1);
    // Without a maximum velocity there is no scale for the actual speed.
    if (a != 0.0f && m > 0.0f) {
        // Eighteen segments lie above segment 6, so half the maximum velocity lights up to 6 + 9 =
        // 15. The cap at 1000 keeps the conversion to int in range when the ship moves far beyond
        // its maximum.
        const int step = static_cast<int>(std::min(18.0f * a / m, 1000.0f));
        // The ship is known to exist here, since m stays 0 without one. The speed is used as a
        // magnitude and the direction comes from the local motion.
        const int c = s->localMotion[2] >= 0.0f ? std::min(6 + step, 24) : std::max(5 - step, 0);
        segment_run(x, y, 6, c, 2);
    }
}

void helmDrawWarpPower(int x, int y, int width, int height)
{
    Ship* s = ship();
    const HelmState& h = helmState();
    // The column shows the power received, whereas the thumb stands at the power asked for, so a
    // gap between them means the engine gets less or more than ordered.
    thermometer(x, y, width, height, h.thermo[0], h.thermo[1],
                s != nullptr && s->warp != nullptr ? resourceGetCurrentPower(s->warp) : 0.0, warp_unit(s));
}

void helmDrawImpulsePower(int x, int y, int width, int height)
{
    Ship* s = ship();
    const HelmState& h = helmState();
    thermometer(x, y, width, height, h.thermo[2], h.thermo[3],
                s != nullptr && s->impulse != nullptr ? resourceGetCurrentPower(s->impulse) : 0.0, impulse_full(s));
}
