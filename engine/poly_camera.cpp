/*
 * Holds the world-to-camera matrix and the camera position, and converts points and directions
 * between world, camera and screen with them. polySetupCamera derives both from the view's camera
 * object and its parents, while polySetCameraState stores them directly. The conversions use
 * whichever was set last, so the camera must be set before they are called.
 */
#include <cmath>

#include "engine/clip.h"
#include "engine/poly.h"
#include "engine/poly_deferred.h"
#include "engine/viewport.h"

namespace {

Mat3 g_view = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
Vec3 g_camera = {0, 0, 0};

}  // namespace

void polySetupCamera()
{
    // Follow changes made to the linked viewport since it was made current.
    const Viewport* linked = polyGetView().viewport;
    if (linked != nullptr && linked == viewportGetCurrent()) {
        polyLoadViewport(linked);
    }
    const Object3D* camera = polyGetView().camera;
    // Without a camera object the previous matrix and position stay in force, and the translucent
    // queue is not reset.
    if (camera == nullptr) {
        return;
    }
    Mat3 orientation = camera->orientation;
    Vec3 position = camera->position;
    // Each step carries the placement one frame up, rotating by the parent's orientation before
    // adding its position, until the root leaves it in world terms.
    for (const Object3D* p = camera->parent; p != nullptr; p = p->parent) {
        Mat3 combined;
        matMultiply(orientation, p->orientation, combined);
        orientation = combined;
        matTransform(position, p->orientation, position);
        vecAddTo(position, p->position);
    }
    // The transpose of a rotation is its inverse, so the rows of g_view are the camera's axes in
    // world terms.
    matTranspose(g_view, orientation);
    g_camera = position;
    polyResetTranslucentQueue();
}

void polySetCameraState(const Mat3& view, const Vec3& position)
{
    g_view = view;
    g_camera = position;
}

float vec3fNormalize(float* v)
{
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len == 0.0f) {
        return 0.0f;
    }
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
    return len;
}

double vec3dNormalize(double* v)
{
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len == 0.0) {
        return 0.0;
    }
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
    return len;
}

const Mat3* polyGetViewMatrix()
{
    return &g_view;
}
const Vec3* polyGetCameraPosition()
{
    return &g_camera;
}

void polyGetViewAxis(Vec3& out)
{
    out = Vec3{g_view.m[2][0], g_view.m[2][1], g_view.m[2][2]};
}

void polyWorldToCamera(const Vec3& p, Vec3& out)
{
    Vec3 d = p;
    vecSubtract(d, g_camera);
    matTransform(out, g_view, d);
}

void polyCameraToWorld(const Vec3& p, Vec3& out)
{
    Vec3 w;
    matTransformTransposed(w, g_view, p);
    vecAddTo(w, g_camera);
    out = w;
}

void polyCameraDirectionToWorld(const Vec3& d, Vec3& out)
{
    Vec3 w;
    matTransformTransposed(w, g_view, d);
    out = w;
}

void polyWorldToScreen(const Vec3& p, float out[3])
{
    Vec3 c;
    polyWorldToCamera(p, c);
    projectPointFloat(c, out);
}

void polyScreenToCamera(const int32_t fixedXY[2], Vec3& out)
{
    const PolyView& view = polyGetView();
    // Undoes the projection for the plane z = 1: with centreX 320 and scaleX 320, pixel 480 gives
    // x = 0.5. Screen y grows downwards, hence the minus sign below.
    out.x = (static_cast<float>(fixedXY[0]) / 65536.0f - view.centreX) / view.scaleX;
    out.y = -(static_cast<float>(fixedXY[1]) / 65536.0f - view.centreY) / view.scaleY;
    out.z = 1.0f;
}

void polyScreenToWorldDirection(const int32_t fixedXY[2], Vec3& out)
{
    Vec3 c;
    polyScreenToCamera(fixedXY, c);
    polyCameraDirectionToWorld(c, out);
}
