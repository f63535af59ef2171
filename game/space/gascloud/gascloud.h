// Gas clouds: regions of space made of spheres, read from "nebula.gc2" and its geometry files,
// whose effects act on every ship inside them and on the cloud itself (drift, growth, jamming).
#pragma once

#include <cstdint>

struct Object3D;
struct Ship;
struct GasCloudEffect;

class ConvexSurface {
public:
    virtual ~ConvexSurface() = default;
    virtual void Draw() = 0;
    virtual int Contains(const float point[3]) const = 0;
    virtual void Scale(float factor) = 0;
    virtual void Move(const float delta[3]) = 0;
};

class Sphere : public ConvexSurface {
public:
    Sphere(Object3D* model, const float centre[3], float radius);
    ~Sphere() override;
    void Draw() override;
    // The boundary counts as inside.
    int Contains(const float point[3]) const override;
    void Scale(float factor) override;
    void Move(const float delta[3]) override;
    float Radius() const { return radius_; }
    const float* Centre() const { return centre_; }

private:
    Object3D* model_;
    float centre_[3];
    float radius_;
};

class Geometry {
public:
    ~Geometry();
    void Draw();
    // 1 at the first piece holding the point.
    int Contains(const float point[3]) const;
    void Scale(float factor);
    void Move(const float delta[3]);
    void Add(ConvexSurface* piece);
    int PieceCount() const;
    ConvexSurface* Piece(int i) const;

private:
    ConvexSurface** pieces_ = nullptr;
    int count_ = 0;
};

struct GasCloud {
    Geometry* collide;
    Geometry* render;  // may be the collision geometry itself
    GasCloudEffect* effects;  // newest first
    uint32_t flags;
    // The star system the cloud lies in (quadrant, sector, system triples): it is drawn while that
    // system is current and acts on the ships located there.
    int32_t location[9];
};

// Reads one definition of "nebula.gc2" into the cloud list, in the current system; the cloud,
// or null.
GasCloud* gascloudLoad();
// The same for the system at the nine location values (a system whose bodies are built while
// another is current).
GasCloud* gascloudLoadIn(const int32_t quadrant[3], const int32_t sector[3], const int32_t system[3]);
// The same from an open text (tests and tools), in the current system: the cloud appended to the
// list, or null.
GasCloud* gascloudParse(const char* text);
// A geometry file, read once; later requests for the name (any case) share it. Null when it
// cannot be read.
Geometry* gascloudLoadGeometry(const char* name);
// The cloud pass: jamming, drift and growth (once a frame).
void gascloudsUpdate(double dt);
// The effects of every cloud of the ship's system holding the ship's model position.
void gascloudApplyToShip(Ship* ship, double dt);
// Asks for fog, then draws the current cloud's render geometry when its system is current.
void gascloudDraw();
int gascloudCount();
GasCloud* gascloudAt(int index);
GasCloud* gascloudCurrent();
// Ship passes that found the ship inside a cloud, since start-up.
int gascloudShipPasses();
// Frees every cloud and the geometry cache (with the star systems' bodies, when space is left).
void gascloudFreeAll();
