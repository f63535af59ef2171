/*
 * Shows a copy of a ship's model in a rectangle of the current window and moves a camera around it
 * by dragging, spinning, zooming or playing an item's camera animation. Opening builds the
 * viewport, clones the model tree and points the items' model parts at the clone; closing points
 * them back before the clone is freed. In between, each drawn frame turns the camera, renders
 * under the viewer's own light, reads the mouse and then advances a small state machine by one
 * step. Clicks and callers both ask for an item through the same request number, which the states
 * consume. Everything is kept in one module-wide record, so there is one viewer at a time.
 */
#include "game/scene/viewer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/clip.h"
#include "engine/d3d_frame.h"
#include "engine/engine.h"
#include "engine/light.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "engine/viewport.h"
#include "game/ai/motion/rmath.h"
#include "game/scene/lw.h"
#include "game/base/driver.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ui/window.h"
#include "zwk/debug.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"
#include "zwk/win.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kStartDistance = 1.75f;  // radii
// This and the next limit are multiples of the model's radius, checked in zoom_to.
constexpr float kNearest = 0.5f;
constexpr float kFarthest = 4.0f;
constexpr float kSwingStep = 0.10471976f;  // 6 degrees
// The inverse of kSwingStep: it turns an angle into a number of 6 degree steps, so a quarter turn
// gives 15.
constexpr float kStepsPerRadian = 9.549296f;
constexpr float kLightIntensity = 0.75f;
constexpr float kIsolatedAmbient = 0.1f;

// Declared ahead because the record below uses it as a default value.
int default_colour(ViewerItem*, int);

// The whole state of the viewer. viewerReset assigns a fresh one, so the initial values here are
// also the reset state.
struct ViewerModule {
    Viewport* viewport = nullptr;
    Object3D* camera = nullptr;
    // The viewer owns this clone; set_model and viewerClose free it. It stands at the origin, so
    // the length of the camera's position is its distance from the model.
    Object3D* copy = nullptr;
    Light* light = nullptr;
    // Read in set_model, before any frame dims the ambient, and put back after each isolated
    // frame.
    float savedAmbient = 0.0f;
    // 0 means no style was chosen yet, and viewerOpen then takes the default one. -1 in either
    // style value leaves the copy's polygons as they were cloned.
    int styleA = 0;
    int styleB = 0;
    // Only the low byte is used; 0 keeps the polygons' own colours when the style is applied.
    int colour = 0;
    bool picking = true;
    bool ownFrame = false;
    bool isolated = false;
    // Never null: set_item_look puts default_colour in place of a null function, so colour_item
    // calls it unchecked.
    ViewerColourFn colourFn = default_colour;
    ViewerHookFn preRender = nullptr;
    ViewerHookFn overlay = nullptr;
    ViewerHookFn postRender = nullptr;
    // Pixels of horizontal movement applied at every draw, with spinB for the vertical; both 0
    // means the camera rests.
    int spinA = 0;
    int spinB = 0;
    float distance = 0.0f;
    float radius = 1.0f;
    int state = kViewerIdle;
    int picked = -1;
    // The item animation whose camera may be the current view. It belongs to the item and is not
    // freed here.
    SceneAnimation* playing = nullptr;
    uint32_t lastRecolour = 0;
    int windowSlot = -1;
    int windowLeft = 0;
    int windowTop = 0;
    // Mouse.
    bool armed = false;
    bool dragging = false;
    // True from the first frame of a press until the button is up; lastX and lastY then hold the
    // press point, or the latest point once dragging.
    bool haveLast = false;
    int lastX = 0;
    int lastY = 0;
    int dragDx = 0;  // since the last sample
    int dragDy = 0;
    int sampleDx = 0;  // the last 50 ms sample
    int sampleDy = 0;
    uint32_t sampleTime = 0;
    // Swing toward an item's first camera position.
    Mat3 swingTarget{};
    // Unit vector from the model to the camera at the start of the swing. swingAxis is a unit
    // vector at right angles to it, so from * cos + axis * sin walks along the arc.
    Vec3 swingFrom{};
    Vec3 swingAxis{};
    float swingTotal = 0.0f;
    float swingAngle = 0.0f;
    float swingSteps = 0.0f;
    float swingDistanceStep = 0.0f;
};

ViewerModule g;

int default_colour(ViewerItem*, int)
{
    return g.colour;
}

// Registered as the light's destroy callback, so the pointer is cleared whoever frees the light.
// viewerClose relies on this and does not clear it itself.
void light_gone(Light*, void*)
{
    g.light = nullptr;
}

// Tests what the other functions use without checking: anim_camera reads objects[0] directly, so
// an animation may only become g.playing or the target of a swing after passing here.
bool has_animation(const ViewerItem* item)
{
    return item != nullptr && item->cameraAnimation != nullptr && item->cameraAnimation->objectCount > 0 &&
           item->cameraAnimation->objects != nullptr && item->cameraAnimation->objects[0] != nullptr &&
           item->cameraAnimation->motionCount > 0;
}

// The first object of an item's animation serves as its camera.
Object3D* anim_camera(SceneAnimation* a)
{
    return a->objects[0];
}

// Selects the motion that is already current again. Callers follow it with animEvaluate before
// they read the camera's pose.
void rewind(SceneAnimation* a)
{
    sceneSetAnimation(a, a->current, 1);
}

// An index of -1, meaning nothing picked, gives null, which colour_item accepts; callers need no
// test of their own.
ViewerItem* item_at(ViewerItem** items, int count, int index)
{
    return items != nullptr && index >= 0 && index < count ? items[index] : nullptr;
}

// Calls visit(part) for every model part of every item.
template <typename Visit>
void each_model_part(ViewerItem** items, int count, Visit visit)
{
    for (int i = 0; i < count && items != nullptr; ++i) {
        ViewerItem* item = items[i];
        if (item == nullptr || item->modelParts == nullptr) {
            continue;
        }
        for (int32_t k = 0; k < item->modelPartCount; ++k) {
            visit(item->modelParts[k]);
        }
    }
}

// Asks the colour function once for the item and writes the answer into the low byte of each of
// its polygons' colours. With a colour of 0x1207 and an answer of 0x35 the polygon becomes 0x1235.
void colour_item(ViewerItem* item, int picked)
{
    if (item == nullptr || item->modelParts == nullptr) {
        return;
    }
    // Masked to one byte so that a negative or large answer cannot spill into the upper bits,
    // which are kept.
    const uint32_t byte = static_cast<uint32_t>(g.colourFn(item, picked)) & 0xFFu;
    for (int32_t i = 0; i < item->modelPartCount; ++i) {
        const ResourceModelPart& part = item->modelParts[i];
        Object3D* node = part.object;
        if (node == nullptr || part.polygons == nullptr) {
            continue;
        }
        for (int32_t j = 0; j < part.polygonCount; ++j) {
            const int32_t p = part.polygons[j];
            // The indices come from the item's data, so they are checked against the node before
            // use.
            if (p >= 0 && p < node->polygonCount) {
                node->polygons[p].colour = (node->polygons[p].colour & ~0xFFu) | byte;
            }
        }
    }
}

// The item is recoloured first, because the index that finds it is cleared on the next line.
void unpick(ViewerItem** items, int count)
{
    colour_item(item_at(items, count, g.picked), 0);
    g.picked = -1;
}

void style_polygons(Object3D* n)
{
    for (int32_t i = 0; i < n->polygonCount; ++i) {
        Polygon& p = n->polygons[i];
        p.flags = static_cast<uint32_t>(g.styleA);
        p.shading = g.styleB;
        if (g.colour != 0) {
            p.colour = (p.colour & ~0xFFu) | (static_cast<uint32_t>(g.colour) & 0xFFu);
        }
    }
}

// n, its later siblings and all their descendants.
void style_siblings(Object3D* n)
{
    // Siblings are taken by the loop and children by recursion, so the stack grows only with the
    // depth of the tree.
    for (; n != nullptr; n = n->nextSibling) {
        style_polygons(n);
        style_siblings(n->firstChild);
    }
}

void apply_style()
{
    if (g.styleA == -1 || g.styleB == -1 || g.copy == nullptr) {
        return;
    }
    // The root is styled by itself because style_siblings would also follow the root's own
    // siblings, which are not part of the model.
    style_polygons(g.copy);
    style_siblings(g.copy->firstChild);
}

// The node of copy that stands where target stands in source (the trees have one shape).
Object3D* twin(Object3D* source, Object3D* copy, const Object3D* target)
{
    // Walks both trees in step, pairing children by their position in the list. Null means that
    // target is not in the source tree or that the copy has no node at that place.
    if (source == nullptr || copy == nullptr) {
        return nullptr;
    }
    if (source == target) {
        return copy;
    }
    Object3D* s = source->firstChild;
    Object3D* c = copy->firstChild;
    for (; s != nullptr && c != nullptr; s = s->nextSibling, c = c->nextSibling) {
        if (Object3D* found = twin(s, c, target)) {
            return found;
        }
    }
    return nullptr;
}

void place_light()
{
    if (g.light == nullptr || g.camera == nullptr) {
        return;
    }
    Vec3 p = g.camera->position;
    // The light sits one unit from the origin towards the camera, however far away the camera is,
    // so the side facing the viewer stays lit. A camera at the origin has no direction, and its
    // position is used as it is.
    const float length = vecLength(p);
    if (length > 0.0f) {
        vecScale(p, p, 1.0f / length);
    }
    lightSetPosition(g.light, p);
}

void all_lights(bool on)
{
    // Goes through the whole light list, the viewer's own light included, so viewerDraw has to set
    // that one separately after each call.
    for (Light* l = lightNext(nullptr); l != nullptr; l = lightNext(l)) {
        if (on) {
            lightOn(l);
        } else {
            lightOff(l);
        }
    }
}

// Undoes the isolated lighting of a frame: the scene's lights and ambient come back.
void restore_scene_lights()
{
    if (g.isolated) {
        all_lights(true);
        lightSetAmbient(g.savedAmbient);
    }
}

// Step 2 of a frame: the camera turned about the screen axes by (a, b) pixels.
void spin_camera(int a, int b)
{
    if ((a == 0 && b == 0) || g.camera == nullptr || g.copy == nullptr) {
        return;
    }
    const int sw = std::max(windowScreenWidth(), 1);
    const int sh = std::max(windowScreenHeight(), 1);
    // Vertical movement turns about x and horizontal movement about y; the length of this vector
    // is the angle in radians. On a 640 pixel wide screen a = 32, b = 0 gives (0, 0.1, 0), a turn
    // of 0.1 radians, and a full screen width gives 2 radians.
    Vec3 axis{2.0f * static_cast<float>(b) / static_cast<float>(sh),
              2.0f * static_cast<float>(a) / static_cast<float>(sw), 0.0f};
    const float angle = vecLength(axis);
    if (angle <= 0.0f) {
        return;
    }
    vecScale(axis, axis, 1.0f / angle);
    Mat3 turn;
    matAxisAngle(turn, axis, angle);
    // matMultiply(a, b) gives b x a, so the turn acts before the camera's orientation, that is
    // about the camera's own axes and not the world's.
    matMultiply(turn, g.camera->orientation, g.camera->orientation);
    Vec3 position;
    // The position is worked out anew from the orientation and g.distance instead of being turned
    // itself, so the camera stays on its sphere over many small turns.
    matTransform(position, g.camera->orientation, Vec3{0.0f, 0.0f, -g.distance});
    g.camera->position = position;
    objPointAtObject(g.camera, g.copy, 2, 0, 1, -1);
}

// Puts the camera at distance along its current direction, unless that leaves the limits in the
// direction it moves.
void zoom_to(float distance)
{
    if (g.camera == nullptr) {
        return;
    }
    const float old = vecLength(g.camera->position);
    // A refused distance is dropped, not clamped. With radius 10 the limits are 5 and 40: a camera
    // that an animation left at 60 may come in to 50, although that is still too far, but may not
    // go out to 61.
    if ((distance > old && distance > kFarthest * g.radius) || (distance < old && distance < kNearest * g.radius)) {
        return;
    }
    Vec3 p = g.camera->position;
    // A camera at the origin has no direction to scale, so it is put on the x axis.
    if (old > 0.0f) {
        vecScale(p, p, distance / old);
    } else {
        p = Vec3{distance, 0.0f, 0.0f};
    }
    g.camera->position = p;
    g.distance = distance;
}

// The viewer camera takes the place of an item animation's camera and becomes the view again.
void take_back_camera(SceneAnimation* a)
{
    Object3D* ac = anim_camera(a);
    g.camera->position = ac->position;
    g.camera->orientation = ac->orientation;
    // Spin and zoom work from g.distance, so it has to follow the new position or the next turn
    // would make the camera jump.
    g.distance = vecLength(g.camera->position);
    viewportSetCamera(g.viewport, g.camera);
    // Only after the pose has been copied, because evaluating the rewound animation moves its
    // camera.
    rewind(a);
    animEvaluate(a);
}

// Ends a return or fly-out: the view is the viewer camera's again, so spin and drag show.
void finish_playing()
{
    if (g.playing != nullptr) {
        // The animation has come back to its first frame: the camera is taken from there.
        animEvaluate(g.playing);
        take_back_camera(g.playing);
        g.playing = nullptr;
    }
}

// The viewer draws through the render device only in the 16-bit modes; the 8-bit modes draw
// into the window's own buffer with the software rasterisers.
bool on_device()
{
    return g.ownFrame && screen_get_bits() == 16;
}

// On the device the viewport's rectangle of the back page: colour from the palette's table, depth
// at the far end, so last frame's model and the 3D view's depths behind it leave nothing.
void clear_device_view(const Viewport* v)
{
    if (d3d_LockBuffer(1) == 0) {
        return;
    }
    const LockedBuffer& lb = g_lockedBuffer;
    const uint16_t* table = screen_get_color_table16();
    const uint16_t colour = table != nullptr ? table[v->clear_colour] : 0;
    const int left = g.windowLeft + v->x;
    const int top = g.windowTop + v->y;
    // The far edges are cut to the locked surface here and the near edges by the max in the loops,
    // so a window partly off the screen writes nothing outside the buffer.
    const int right = std::min(left + v->width, static_cast<int>(lb.colour_desc.width));
    const int bottom = std::min(top + v->height, static_cast<int>(lb.colour_desc.height));
    for (int y = std::max(top, 0); y < bottom; ++y) {
        // The pitch counts bytes, so the row is found on the byte pointer before the cast to
        // 16-bit pixels.
        auto* row = reinterpret_cast<uint16_t*>(lb.colour + static_cast<std::ptrdiff_t>(y) * lb.colour_pitch);
        // The depth surface may be absent or smaller than the colour surface, so it has its own
        // row and column tests.
        auto* depth = lb.depth != nullptr && y < static_cast<int>(lb.depth_desc.height)
                          ? reinterpret_cast<uint16_t*>(lb.depth + static_cast<std::ptrdiff_t>(y) * lb.depth_pitch)
                          : nullptr;
        for (int x = std::max(left, 0); x < right; ++x) {
            row[x] = colour;
            if (depth != nullptr && x < static_cast<int>(lb.depth_desc.width)) {
                depth[x] = 0xFFFF;
            }
        }
    }
    d3d_UnlockBuffer();
}

void clear_view(Viewport* v)
{
    if (v == nullptr) {
        return;
    }
    // With a device frame open the software clear is skipped even when the viewer does not draw a
    // frame of its own.
    if (d3d_IsFrameOpen() != 0) {
        if (on_device()) {
            clear_device_view(v);
        }
        return;
    }
    // The software path keeps no frame of its own: colour and depth start clean every frame.
    if (v->buffer != nullptr) {
        // This call is given no viewport; viewerDraw makes v the current one beforehand.
        polyClearView8(v->clear_colour);
    }
}

// Shows the viewer's rectangle. The device drew it on the back page: the page is flipped with
// the rest of the screen taken from the shown page, and drawing goes back to the shown page, as
// before the frame. The window's own pixels there are not copied over it (they are the screen's
// empty box).
void present_view(Viewport* v)
{
    if (on_device()) {
        // Both edges are inclusive, hence the -1: a view at 100 with width 50 covers 100 to 149.
        const Rect32 rect{g.windowLeft + v->x, g.windowTop + v->y, g.windowLeft + v->x + v->width - 1,
                          g.windowTop + v->y + v->height - 1};
        screenMarkDrawn(&rect);
        screenFlushDirty(0);
        d3d_EndFrameIfOpen();
    } else {
        v->present(v->present_argument, v->x, v->y, v->x + v->width - 1, v->y + v->height - 1);
    }
    mouse_show_pointer();
}

// Plans the arc from the camera's present direction to the place where the item's animation
// begins, so that the animation can take over without a jump. Sets the swing fields and the next
// state; g.camera itself is not moved yet.
void prepare_swing(SceneAnimation* a)
{
    rewind(a);
    animEvaluate(a);
    Object3D* ac = anim_camera(a);
    // The first frame's orientation is what the camera turns towards during the swing.
    g.swingTarget = ac->orientation;
    Vec3 c = g.camera->position;
    const float cl = vecLength(c);
    if (cl > 0.0f) {
        vecScale(c, c, 1.0f / cl);
    } else {
        c = Vec3{1.0f, 0.0f, 0.0f};
    }
    const Vec3 t = ac->position;
    const float tl = vecLength(t);
    Vec3 tn = t;
    if (tl > 0.0f) {
        vecScale(tn, tn, 1.0f / tl);
    }
    // Rounding can push the product of two unit vectors slightly past 1, where acos gives no
    // number.
    const float dot = std::clamp(vecDot(c, tn), -1.0f, 1.0f);
    Vec3 axis;
    // For opposite directions the part of t at right angles to c vanishes and any arc would do, so
    // a perpendicular is chosen here.
    if (tl > 0.0f && dot <= -0.999999f) {
        axis = Vec3{0.70710678f, 0.70710678f, 0.0f};
        vecRotateAxisAngle(axis, c, kPi / 2.0f);
        // Only the part at right angles to c keeps the camera on its sphere.
        Vec3 along;
        vecScale(along, c, vecDot(axis, c));
        vecSubtract(axis, along);
        if (vecLength(axis) <= 1e-6f) {
            vecAnyPerpendicular(axis, c);
        }
    } else {
        // Removing from t its part along c leaves the direction in which the arc sets off. With c
        // = (1, 0, 0) and t = (0, 0, 5) the axis becomes (0, 0, 1), the angle a quarter turn and
        // the steps 15; from a distance of 8 each step then changes it by (5 - 8) / 15 = -0.2.
        Vec3 along;
        vecScale(along, c, vecDot(t, c));
        axis = t;
        vecSubtract(axis, along);
        if (vecLength(axis) <= 1e-6f) {
            // t already points along c, so nothing is left over; the angle is then close to 0 and
            // the axis hardly matters.
            axis = t;
        }
    }
    const float al = vecLength(axis);
    if (al > 0.0f) {
        vecScale(axis, axis, 1.0f / al);
    }
    g.swingFrom = c;
    g.swingAxis = axis;
    g.swingTotal = 0.0f;
    g.swingAngle = std::acos(dot);
    g.swingSteps = g.swingAngle * kStepsPerRadian;
    g.swingDistanceStep = g.swingAngle > 0.0f ? (tl - g.distance) / (g.swingAngle / kSwingStep) : 0.0f;
    // Without an angle to cover the swing is skipped and the item is selected on the next frame.
    g.state = std::fabs(g.swingAngle) > 1e-6f ? kViewerSwing : kViewerSelect;
}

// Places the camera at the angle reached so far, then advances the angle, distance and remaining
// steps for the next frame. The first call therefore still shows the starting direction.
void swing_step()
{
    // The step that would pass the target is not taken; the animation's first frame covers the
    // rest. For an angle of 0.25 the camera is placed at 0 and 0.105, and the third call ends the
    // swing.
    if (g.swingTotal + kSwingStep > g.swingAngle) {
        g.state = kViewerSelect;
        return;
    }
    const float ct = std::cos(g.swingTotal);
    const float st = std::sin(g.swingTotal);
    Vec3 p{(g.swingFrom.x * ct + g.swingAxis.x * st) * g.distance,
           (g.swingFrom.y * ct + g.swingAxis.y * st) * g.distance,
           (g.swingFrom.z * ct + g.swingAxis.z * st) * g.distance};
    g.camera->position = p;
    g.distance += g.swingDistanceStep;
    // The steps still to go, at least 1 so that the roll is never spread over none.
    const int steps = std::max(1, static_cast<int>(g.swingSteps));
    const float from[3] = {p.x, p.y, p.z};
    const float at[3] = {g.copy->position.x, g.copy->position.y, g.copy->position.z};
    float out[9];
    LookAtWithRollTowardFloats(&g.camera->orientation.m[0][0], &g.swingTarget.m[0][0], from, at, steps, out);
    for (int k = 0; k < 9; ++k) {
        g.camera->orientation.m[k / 3][k % 3] = out[k];
    }
    g.swingSteps -= 1.0f;
    g.swingTotal += kSwingStep;
}

// The pointer in viewport coordinates.
void pointer_in_view(int* x, int* y)
{
    int sx = 0;
    int sy = 0;
    mouse_get_position(&sx, &sy);
    *x = sx - g.windowLeft - g.viewport->x;
    *y = sy - g.windowTop - g.viewport->y;
}

// The right and bottom edges are outside: with width 200, x = 199 is in and x = 200 is not.
bool inside(int x, int y)
{
    return g.viewport != nullptr && x >= 0 && y >= 0 && x < g.viewport->width && y < g.viewport->height;
}

// The item whose model part holds polygon p of node, other than the one picked; -1 for none.
int item_of_polygon(ViewerItem** items, int count, const Object3D* node, int p)
{
    for (int i = 0; i < count && items != nullptr; ++i) {
        const ViewerItem* item = items[i];
        // The picked item is passed over, so clicking it again counts as clicking no item and
        // sends the camera back.
        if (i == g.picked || item == nullptr || item->modelParts == nullptr) {
            continue;
        }
        for (int32_t k = 0; k < item->modelPartCount; ++k) {
            const ResourceModelPart& part = item->modelParts[k];
            // The ray is tested against the copy, so this matches only parts that were retargeted
            // to it.
            if (part.object != node || part.polygons == nullptr) {
                continue;
            }
            for (int32_t j = 0; j < part.polygonCount; ++j) {
                if (part.polygons[j] == p) {
                    return i;
                }
            }
        }
    }
    return -1;
}

// Turns a click into a request for the item under the pointer. A miss, or a polygon without an
// item, drops the pick and sends the camera back instead.
void click(ViewerItem** items, int count, int x, int y, int* request)
{
    if (!inside(x, y) || g.copy == nullptr) {
        return;
    }
    // The screen point is passed in 16.16 fixed point: x = 100 becomes 6553600.
    const int32_t fixed[2] = {x * 65536, y * 65536};
    Vec3 direction;
    // Depends on the view that polySetupCamera prepared in the same frame, so clicks are handled
    // before viewerDraw puts the previous viewport back.
    polyScreenToWorldDirection(fixed, direction);
    Object3D* node = nullptr;
    int polygon = -1;
    objRayIntersect(*polyGetCameraPosition(), direction, g.copy, &polygon, &node, 0);
    if (node != nullptr) {
        const int found = item_of_polygon(items, count, node, polygon);
        if (found >= 0) {
            *request = found;
            return;
        }
        debug_print("No resource found for given poly\n");
    }
    unpick(items, count);
    g.state = kViewerReturn;
}

// Tells clicks from drags: a press and release without movement inside the view is a click, and
// the first movement inside the view with the button down begins a drag.
void mouse_step(ViewerItem** items, int count, int* request)
{
    int buttons = mouse_get_buttons();
    int x = 0;
    int y = 0;
    pointer_in_view(&x, &y);
    if ((buttons & MOUSE_LEFT_PRESSED) != 0) {
        g.armed = true;
    }
    // Tested before the flags are cleared below, so the release that ends a drag is not also taken
    // as a click.
    if ((buttons & MOUSE_LEFT_RELEASED) != 0 && g.armed && !g.dragging) {
        click(items, count, x, y, request);
    }
    if ((buttons & (MOUSE_LEFT_PRESSED | MOUSE_LEFT_HELD)) != 0) {
        if (!g.haveLast) {
            g.haveLast = true;
            g.lastX = x;
            g.lastY = y;
            g.sampleTime = engineGetTime();
            // Pressing on the view stops a spin; pressing elsewhere leaves it running.
            if (inside(x, y)) {
                g.spinA = 0;
                g.spinB = 0;
            }
        } else if (!g.dragging && (x != g.lastX || y != g.lastY) && inside(x, y)) {
            unpick(items, count);
            // Any item animation is run back first; kViewerReturn goes on to kViewerDragging when
            // it is done and the pointer is still in the view.
            g.state = kViewerReturn;
            g.dragging = true;
            g.spinA = 0;
            g.spinB = 0;
        }
    } else {
        g.armed = false;
        g.dragging = false;
        g.haveLast = false;
    }
}

// While the button is down the camera follows the pointer; on release the movement of the last
// completed sample becomes the spin, so the model can be thrown.
void drag_step()
{
    if (g.dragging) {
        // The camera is turned directly below, and a spin left over would turn it a second time at
        // the next draw.
        g.spinA = 0;
        g.spinB = 0;
        int x = 0;
        int y = 0;
        pointer_in_view(&x, &y);
        const int dx = x - g.lastX;
        const int dy = y - g.lastY;
        g.lastX = x;
        g.lastY = y;
        spin_camera(dx, dy);
        g.dragDx += dx;
        g.dragDy += dy;
        const uint32_t now = engineGetTime();
        // The unsigned difference stays right when the clock wraps around.
        if (now - g.sampleTime >= kViewerDragSampleMs) {
            g.sampleDx = g.dragDx;
            g.sampleDy = g.dragDy;
            g.dragDx = 0;
            g.dragDy = 0;
            g.sampleTime = now;
        }
        return;
    }
    // The sample's total is applied at every draw: moves of 3, 4 and 5 pixels within one sample
    // give a spin of 12 pixels per frame. Holding still for a whole sample before letting go gives
    // no spin.
    g.spinA = g.sampleDx;
    g.spinB = g.sampleDy;
    g.dragDx = g.dragDy = 0;
    g.sampleDx = g.sampleDy = 0;
    g.haveLast = false;
    g.state = kViewerIdle;
}

// One step of the state machine per frame. An item with an animation goes through swing, select,
// fly-in, arrived and shown; fly-out and return play the animation backwards and end in idle. One
// without an animation goes from idle straight to arrived.
void run_state(ViewerItem** items, int count, int* request)
{
    switch (g.state) {
    case kViewerSelect: {
        if (*request < 0) {
            break;
        }
        g.spinA = g.spinB = 0;
        if (g.playing != nullptr) {
            rewind(g.playing);
            animEvaluate(g.playing);
        }
        ViewerItem* item = item_at(items, count, *request);
        if (item == nullptr) {
            *request = -1;
            break;
        }
        g.picked = *request;
        if (has_animation(item)) {
            SceneAnimation* a = item->cameraAnimation;
            rewind(a);
            // From here the view looks through the animation's camera; g.camera stays behind until
            // take_back_camera moves it.
            viewportSetCamera(g.viewport, anim_camera(a));
            animEvaluate(a);
            g.playing = a;
            g.distance = vecLength(anim_camera(a)->position);
            g.state = kViewerStartFlyIn;
        } else {
            g.state = kViewerSelect;
        }
        *request = -1;
        break;
    }
    case kViewerStartFlyIn:
        // Spends one frame here so that the animation's first pose is drawn before it is advanced.
        g.state = kViewerFlyIn;
        break;
    case kViewerFlyIn:
        if (*request < 0) {
            // A nonzero result is taken as the end of the motion.
            if (g.playing == nullptr || animAdvance(g.playing, 1) != 0) {
                g.state = kViewerArrived;
            } else {
                animEvaluate(g.playing);
            }
        } else {
            unpick(items, count);
            // The request is left standing: once the fly-out reaches idle, it starts the move to
            // the new item.
            g.state = kViewerFlyOut;
        }
        break;
    case kViewerFlyOut:
        if (g.playing == nullptr || animAdvance(g.playing, -1) != 0) {
            finish_playing();
            g.state = kViewerIdle;
        } else {
            animEvaluate(g.playing);
        }
        break;
    case kViewerIdle: {
        if (*request < 0) {
            break;
        }
        ViewerItem* item = item_at(items, count, *request);
        if (item == nullptr) {
            *request = -1;
        } else if (has_animation(item)) {
            if (g.playing == item->cameraAnimation) {
                take_back_camera(g.playing);
            }
            g.playing = nullptr;
            // The request is not consumed yet, since kViewerSelect needs it after the swing. The
            // caller therefore has to pass the same variable back at each draw.
            prepare_swing(item->cameraAnimation);
        } else {
            // No camera path to play, so the item counts as reached at once and the request is
            // done.
            g.picked = *request;
            g.state = kViewerArrived;
            *request = -1;
        }
        break;
    }
    case kViewerSwing:
        swing_step();
        break;
    case kViewerReturn:
        *request = -1;
        // Unlike the fly-out, a return drops requests, so the camera ends in idle or in a drag.
        if (g.playing == nullptr || animAdvance(g.playing, -1) != 0) {
            finish_playing();
            if (g.dragging) {
                int x = 0;
                int y = 0;
                pointer_in_view(&x, &y);
                if (inside(x, y)) {
                    g.spinA = g.spinB = 0;
                    g.state = kViewerDragging;
                    break;
                }
            }
            g.state = kViewerIdle;
        } else {
            animEvaluate(g.playing);
        }
        break;
    case kViewerDragging:
        drag_step();
        break;
    case kViewerShown:
        if (*request >= 0) {
            unpick(items, count);
            g.state = kViewerFlyOut;
        }
        break;
    case kViewerArrived:
        // The picked colour appears only now, when the camera has reached the item.
        colour_item(item_at(items, count, g.picked), 1);
        g.state = kViewerShown;
        break;
    default:
        g.state = kViewerIdle;
        break;
    }
}

// Replaces the shown model and puts camera, mouse and state back to their start. The camera and
// light are kept from one model to the next. A null g.copy afterwards is the only sign of failure.
void set_model(Ship* ship, ViewerItem** items, int count)
{
    g.picked = -1;
    g.playing = nullptr;
    Object3D* source = ship->model;
    if (ship->animatedModel != nullptr) {
        // Evaluated first, so the nodes have their pose when they are cloned.
        animEvaluate(ship->animatedModel);
        source = ship->animatedModel->root;
    }
    if (g.copy != nullptr) {
        objFreeTree(g.copy);
        g.copy = nullptr;
    }
    if (source == nullptr) {
        debug_print("viewerSetModel: ship has no model\n");
        return;
    }
    g.copy = objCloneTree(source);
    if (g.copy == nullptr) {
        debug_print("viewerSetModel: out of memory\n");
        return;
    }
    // The ship's place and heading in the world are dropped, because the camera code measures from
    // the origin.
    matIdentity(g.copy->orientation);
    g.copy->position = Vec3{0.0f, 0.0f, 0.0f};
    // Start distance and zoom limits are multiples of the radius, so a radius of 0 would put the
    // camera inside the model.
    g.radius = g.copy->radius > 0.0f ? g.copy->radius : 1.0f;
    // The order matters: retargeting makes the colours land on the copy, and the style comes
    // before the item colours because it may overwrite the colour of the whole model.
    viewerRetargetItems(items, count, source, g.copy);
    apply_style();
    viewerColourItems(items, count);
    if (g.camera == nullptr) {
        g.camera = objNew();
    }
    if (g.camera != nullptr) {
        // On the x axis, turned a quarter about y to face the model.
        objSetPosition(g.camera, kStartDistance * g.radius, 0.0f, 0.0f);
        objSetOrientation(g.camera, 0.0f, -kPi / 2.0f, 0.0f);
        viewportSetCamera(g.viewport, g.camera);
    }
    g.distance = kStartDistance * g.radius;
    g.savedAmbient = lightGetAmbient();
    if (g.light == nullptr) {
        g.light = lightNew(kLightIntensity, kStartDistance * g.radius, 0.0f, 0.0f);
        if (g.light != nullptr) {
            lightSetDestroyCallback(g.light, light_gone, nullptr);
        }
    }
    place_light();
    g.state = kViewerIdle;
    g.dragging = false;
    g.armed = false;
    g.haveLast = false;
    g.spinA = g.spinB = 0;
    g.lastRecolour = engineGetTime();
    // Each new model starts with isolated lighting, so viewerSetIsolatedLighting has to be called
    // after opening or replacing.
    g.isolated = true;
}

void set_item_look(int colour, ViewerColourFn colourFn, ViewerHookFn overlayHook, ViewerHookFn preRenderHook)
{
    g.colour = colour;
    g.colourFn = colourFn != nullptr ? colourFn : default_colour;
    g.overlay = overlayHook;
    g.preRender = preRenderHook;
}

}  // namespace

// Keeps the old node of each part in saved for viewerRestoreItems. A part with no counterpart in
// the copy is left unchanged.
void viewerRetargetItems(ViewerItem** items, int count, Object3D* source, Object3D* copy)
{
    each_model_part(items, count, [&](ResourceModelPart& part) {
        Object3D* to = part.object != nullptr ? twin(source, copy, part.object) : nullptr;
        if (to != nullptr) {
            part.saved = part.object;
            part.object = to;
        }
    });
}

void viewerRestoreItems(ViewerItem** items, int count)
{
    each_model_part(items, count, [](ResourceModelPart& part) {
        // Null marks a part that was not retargeted, so calling this twice does no harm.
        if (part.saved != nullptr) {
            part.object = part.saved;
            part.saved = nullptr;
        }
    });
}

void viewerColourItems(ViewerItem** items, int count)
{
    for (int i = 0; i < count && items != nullptr; ++i) {
        colour_item(items[i], i == g.picked ? 1 : 0);
    }
}

// Returns 0, or -1 when there is no model, the rectangle does not fit in the current window, or
// memory runs out. The items must stay valid until viewerClose has restored them.
int viewerOpen(Ship* ship, ViewerItem** items, int count, int x, int y, int width, int height, int colour,
               ViewerColourFn colourFn, ViewerHookFn overlayHook, ViewerHookFn preRenderHook)
{
    if (ship == nullptr || (ship->model == nullptr && ship->animatedModel == nullptr)) {
        debug_print("viewerOpen: no ship model\n");
        return -1;
    }
    uint8_t* buffer = windowGetBuffer();
    const int pitch = windowGetWidth();
    // The viewport draws straight into the window's buffer, so the rectangle has to lie wholly
    // within it: in a 640 wide window x = 400 allows a width of 240 but not 241.
    if (buffer == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > pitch ||
        y + height > windowGetHeight()) {
        debug_print("viewerOpen: no window for %dx%d at (%d, %d)\n", width, height, x, y);
        return -1;
    }
    if (g.styleA == 0) {
        viewerResetStyle();
    }
    if (g.viewport != nullptr) {
        viewportFree(g.viewport);
    }
    const float screenWidth = static_cast<float>(std::max(windowScreenWidth(), 1));
    // The screen's shape relative to 4:3: 640x480 and 800x600 give 1, 1280x1024 gives 1024 * 0.5 /
    // 480, about 1.07.
    const float aspect = static_cast<float>(windowScreenHeight()) * (640.0f / screenWidth) / 480.0f;
    g.viewport =
        viewportNew(buffer + static_cast<std::ptrdiff_t>(y) * pitch + x, x, y, width, height, pitch, windowDrawRectOf,
                    width / 2, height / 2, kPi / 2.0f, aspect > 0.0f ? aspect : 1.0f, 1.0f, 5000.0f, 0.5f, 0.0f);
    if (g.viewport == nullptr || g.viewport->depth == nullptr) {
        debug_print("viewerOpen: out of memory\n");
        viewportFree(g.viewport);
        g.viewport = nullptr;
        return -1;
    }
    g.windowSlot = windowGetCurrent();
    g.viewport->present_argument = g.windowSlot;
    Rect32 rect{0, 0, 0, 0};
    // The window's corner on the screen, needed to convert mouse positions and to find the view on
    // the back page.
    if (win_get_rect(windowGetCurrentId(), &rect) == 0) {
        g.windowLeft = rect.left;
        g.windowTop = rect.top;
    } else {
        g.windowLeft = g.windowTop = 0;
    }
    // Before set_model, which already colours the items with these settings.
    set_item_look(colour, colourFn, overlayHook, preRenderHook);
    mainSetViewRect(x, y, width, height);
    set_model(ship, items, count);
    if (g.copy == nullptr) {
        viewportFree(g.viewport);
        g.viewport = nullptr;
        return -1;
    }
    if (g.ownFrame) {
        screen_update_display();
    }
    return 0;
}

void viewerReplaceModel(Ship* ship, ViewerItem** oldItems, int oldCount, ViewerItem** items, int count, int colour,
                        ViewerColourFn colourFn, ViewerHookFn overlayHook, ViewerHookFn preRenderHook)
{
    if (g.viewport == nullptr || ship == nullptr) {
        return;
    }
    // Has to come before set_model, which frees the copy that the old items' parts still point
    // into.
    viewerRestoreItems(oldItems, oldCount);
    set_item_look(colour, colourFn, overlayHook, preRenderHook);
    set_model(ship, items, count);
    mainSetViewRect(0, 0, 0, 0);
}

// Draws one frame and handles input; returns the state. pickIndex carries the request in and out:
// -1 for none, and set back to -1 once it has been dealt with.
int viewerDraw(ViewerItem** items, int count, int* pickIndex)
{
    int request = pickIndex != nullptr ? *pickIndex : -1;
    if (g.viewport == nullptr || g.copy == nullptr || g.camera == nullptr) {
        return g.state;
    }
    if (on_device()) {
        d3d_BeginFrame();
    }
    spin_camera(g.spinA, g.spinB);
    const uint32_t now = engineGetTime();
    // Items are recoloured from time to time so that a changing answer of the colour function
    // shows, but only while no item animation is moving the view.
    if ((g.state == kViewerIdle || g.state == kViewerDragging || g.state == kViewerShown) &&
        now - g.lastRecolour >= kViewerRecolourMs) {
        viewerColourItems(items, count);
        g.lastRecolour = now;
    }
    if (g.isolated) {
        // Switches off the viewer's light as well, which is why that light is turned on only
        // afterwards.
        all_lights(false);
        lightSetAmbient(kIsolatedAmbient);
    }
    if (g.light != nullptr) {
        lightOn(g.light);
        place_light();
    }
    // The vertices are lit by the frame's active lights, which the star-system step chose while
    // the viewer light was off: they are chosen again for the model, and again for the rest of
    // the frame once the lights are back as they were.
    lightUpdateActive();
    Viewport* previous = viewportGetCurrent();
    viewportSetCurrent(g.viewport);
    clear_view(g.viewport);
    polySetupCamera();
    if (g.preRender != nullptr) {
        g.preRender();
    }
    polyRenderObject(g.copy, kRenderNoFog);
    engineRenderScene();
    if (on_device()) {
        d3d_EndFrame();
    }
    if (g.postRender != nullptr) {
        g.postRender();
    }
    // Shown only after the post-render hook, so whatever the hook draws into the view is included.
    if (g.ownFrame) {
        present_view(g.viewport);
    }
    restore_scene_lights();
    // Restoring turned on the whole list, so the viewer's light is put out again to keep it off
    // the game's scene.
    if (g.light != nullptr) {
        lightOff(g.light);
    }
    lightUpdateActive();
    if (g.overlay != nullptr) {
        g.overlay();
    }
    if (g.picking) {
        mouse_step(items, count, &request);
    }
    // Runs after the mouse, so a click is acted on in the same frame; the camera change is seen at
    // the next draw.
    run_state(items, count, &request);
    if (pickIndex != nullptr) {
        *pickIndex = request;
    }
    viewportSetCurrent(previous);
    return g.state;
}

void viewerClose(ViewerItem** items, int count)
{
    viewerRestoreItems(items, count);
    // The viewport lets go of its camera before either of the two cameras can disappear.
    viewportClearCamera(g.viewport);
    if (g.copy != nullptr) {
        objFreeTree(g.copy);
        g.copy = nullptr;
    }
    if (g.camera != nullptr) {
        objFree(g.camera);
        g.camera = nullptr;
    }
    if (g.light != nullptr) {
        lightFree(g.light);  // its delete hook clears the pointer
    }
    if (viewportGetCurrent() == g.viewport) {
        viewportSetCurrent(nullptr);
    }
    viewportFree(g.viewport);
    g.viewport = nullptr;
    viewportSetCurrent(nullptr);
    // Comes after the viewer's light was freed, so only the scene's lights are turned back on.
    restore_scene_lights();
    g.playing = nullptr;
    g.picked = -1;
    screen_update_display();
    g.ownFrame = false;
}

void viewerSetPicking(int on)
{
    g.picking = on != 0;
}

// Takes effect with the next model that is set; the copy on show is not restyled.
void viewerSetStyle(int a, int b)
{
    g.styleA = a;
    g.styleB = b;
}

void viewerResetStyle()
{
    viewerSetStyle(kViewerStyleA, kViewerStyleB);
}

void viewerSetOwnFrame(int on)
{
    g.ownFrame = on != 0;
}

void viewerSetIsolatedLighting(int on)
{
    g.isolated = on != 0;
}

void viewerSetPostRenderHook(ViewerHookFn fn)
{
    g.postRender = fn;
}

// In pixels per drawn frame. The spin lasts until a press in the view, a drag or an item's
// selection stops it.
void viewerSetSpin(int a, int b)
{
    g.spinA = a;
    g.spinB = b;
}

void viewerGetSpin(int* a, int* b)
{
    if (a != nullptr) {
        *a = g.spinA;
    }
    if (b != nullptr) {
        *b = g.spinB;
    }
}

// f is the share of the present distance to go closer: 0.1 at distance 50 gives 45, and a negative
// f backs away.
void viewerZoomBy(float f)
{
    if (g.camera != nullptr) {
        zoom_to(vecLength(g.camera->position) * (1.0f - f));
    }
}

// Measured from the start distance, not the present one: with radius 10, x = 0 gives 17.5 and x =
// 0.5 gives 8.75, while moving in with x = 0.8 is refused, as 3.5 is below the limit of 5.
void viewerSetZoom(float x)
{
    zoom_to(kStartDistance * g.radius * (1.0f - x));
}

// Turns the copy so that it shows the side of other that faces ship. Only the direction between
// the two counts; the camera goes to the start distance whatever the real gap is.
void viewerAimFrom(Ship* ship, Ship* other)
{
    if (ship == nullptr || other == nullptr || ship->model == nullptr || other->model == nullptr ||
        g.camera == nullptr || g.copy == nullptr) {
        return;
    }
    // With no turn the camera looks along z, so from here it faces the copy at the origin.
    objSetPosition(g.camera, 0.0f, 0.0f, -kStartDistance * g.radius);
    matIdentity(g.camera->orientation);
    g.distance = kStartDistance * g.radius;
    Mat3 t;
    matTranspose(t, ship->model->orientation);
    Vec3 d = other->model->position;
    vecSubtract(d, ship->model->position);
    const float dv[3] = {d.x, d.y, d.z};
    PointFloatMatrixZAlong(&t.m[0][0], dv, &t.m[0][0]);
    // t turned to look along d has the rows of the turn from the world into the view from ship
    // (transposed, it is that turn). The copy takes the other's own orientation after that turn:
    // transpose(transpose(other) x t), as matMultiply(a, b) gives b x a.
    Mat3 otherTransposed;
    matTranspose(otherTransposed, other->model->orientation);
    Mat3 product;
    matMultiply(t, otherTransposed, product);
    matTranspose(g.copy->orientation, product);
}

int viewerGetState()
{
    return g.state;
}

int viewerGetPicked()
{
    return g.picked;
}

float viewerGetDistance()
{
    return g.distance;
}

Object3D* viewerGetCopy()
{
    return g.copy;
}

Object3D* viewerGetCamera()
{
    return g.camera;
}

Viewport* viewerGetViewport()
{
    return g.viewport;
}

Light* viewerGetLight()
{
    return g.light;
}

void viewerReset()
{
    if (g.viewport != nullptr || g.copy != nullptr) {
        // No items are passed, so a caller that goes on using its items restores them itself with
        // viewerRestoreItems.
        viewerClose(nullptr, 0);
    }
    if (g.light != nullptr) {
        lightFree(g.light);
    }
    // Last, because the pointers to what was just freed are lost with it; style, hooks and picking
    // also return to their defaults.
    g = ViewerModule{};
}
