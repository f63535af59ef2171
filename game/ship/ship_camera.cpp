#include "game/ship/ship_camera.h"

#include <cmath>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/viewport.h"
#include "game/ship/ship.h"

namespace {

Object3D* g_camera = nullptr;
int g_lookMode = 0;

void normalise(Vec3& v)
{
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (n > 0.0f) {
        v.x /= n;
        v.y /= n;
        v.z /= n;
    }
}

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The orbit of the external view: the camera on the sphere around the ship, facing its origin.
void placeExternal(Object3D* camera, const ShipCamera& view)
{
    const float e = view.pitch;
    const float a = view.yaw;
    const float d = view.distance;
    const Vec3 at{d * std::cos(e) * std::cos(a), d * std::sin(e), d * std::cos(e) * std::sin(a)};
    camera->position = at;
    Vec3 forward{-at.x, -at.y, -at.z};
    normalise(forward);
    Vec3 right = cross(Vec3{0.0f, 1.0f, 0.0f}, forward);
    normalise(right);
    const Vec3 up = cross(forward, right);
    // Columns are the camera's right, up and forward axes in the ship frame.
    const Vec3 axes[3] = {right, up, forward};
    for (int c = 0; c < 3; ++c) {
        camera->orientation.m[0][c] = axes[c].x;
        camera->orientation.m[1][c] = axes[c].y;
        camera->orientation.m[2][c] = axes[c].z;
    }
}

}  // namespace

Object3D* cameraUpdateForShip(Viewport* view, Ship* ship)
{
    // A camera some other view set up (a viewer, a staged scene) is not ours to take away.
    if (view != nullptr && g_camera != nullptr && viewportGetCamera(view) == g_camera) {
        viewportSetCamera(view, nullptr);
    }
    // One camera object serves every frame: it is taken off the old ship and set up again.
    if (g_camera != nullptr) {
        objDetach(g_camera);
    }
    if (ship == nullptr || ship->model == nullptr) {
        return nullptr;
    }
    if (g_camera == nullptr) {
        g_camera = objNew();
        if (g_camera == nullptr) {
            return nullptr;
        }
    }
    if (g_lookMode != 0) {
        placeExternal(g_camera, ship->camera);
    } else if ((ship->flags2 & kShip2GunneryView) != 0) {
        Mat3 yaw;
        Mat3 pitch;
        matRotationY(yaw, ship->viewAngles[0]);
        matRotationX(pitch, ship->viewAngles[1]);
        matMultiply(pitch, yaw, g_camera->orientation);
        g_camera->position = Vec3{0.0f, 0.0f, 0.0f};
    } else {
        matIdentity(g_camera->orientation);
        g_camera->position = Vec3{ship->eye[0], ship->eye[1], ship->eye[2]};
    }
    if (view != nullptr) {
        viewportSetCamera(view, g_camera);
    }
    objAttach(ship->model, g_camera);
    return g_camera;
}

void cameraFree()
{
    if (g_camera != nullptr) {
        objDetach(g_camera);
        objFree(g_camera);
        g_camera = nullptr;
    }
    g_lookMode = 0;
}

Object3D* cameraGetObject()
{
    return g_camera;
}

int cameraIsAttachedTo(const Object3D* object)
{
    for (const Object3D* o = g_camera; o != nullptr && object != nullptr; o = o->parent) {
        if (o == object) {
            return 1;
        }
    }
    return 0;
}

Object3D* sceneGetLastObject()
{
    // Our camera, else whatever camera the current view was given.
    Object3D* top = g_camera;
    if (top == nullptr) {
        const Viewport* view = viewportGetCurrent();
        top = view != nullptr ? viewportGetCamera(view) : nullptr;
    }
    while (top != nullptr && top->parent != nullptr) {
        top = top->parent;
    }
    return top;
}

int cameraGetLookMode()
{
    return g_lookMode;
}

void cameraSetLookMode(int mode)
{
    g_lookMode = mode;
}

void dvecScale(double out[3], const double v[3], double s)
{
    for (int i = 0; i < 3; ++i) {
        out[i] = v[i] * s;
    }
}
