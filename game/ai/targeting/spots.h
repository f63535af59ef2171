// Spot polygons: which polygon of a damage location an attacker at a point sees, and which shield
// section lies between. Points are in the axes of the ship that carries the location; the
// viewpoint is that point through the ship model. Each call attaches the ship's highest-detail
// model under its model object for its ray casts and detaches it before returning.
#pragma once

struct Object3D;
struct Resource;
struct ResourceModelPart;
struct Ship;

// Attaches the ship's highest-detail model under its model object while alive, so that rays cast
// through the model object meet the ship's polygons.
class ScopedDetailModel {
public:
    explicit ScopedDetailModel(const Ship* ship);
    ~ScopedDetailModel();
    ScopedDetailModel(const ScopedDetailModel&) = delete;
    ScopedDetailModel& operator=(const ScopedDetailModel&) = delete;

private:
    Object3D* attached_ = nullptr;
};

// The first polygon a ray from origin along the unit direction meets in the ship's model, or -1;
// the polygon's part is written when asked for. The caller holds a ScopedDetailModel.
int ShipRayHit(const Ship* ship, const double* origin, const double* direction, Object3D** part);

// The point through the ship model to world axes.
void SpotViewpoint(const Ship* ship, const double* point, double* viewpoint);

// 1 when the polygon can be a spot (part and polygons exist, no 0x40 flag, not hidden, no damage
// state, at least 3 vertices) and a ray from the world viewpoint toward its world centre first
// meets exactly that polygon of the location's part. distance and centre are written when asked.
int IsPolygonVisibleFrom(const Ship* ship, const ResourceModelPart* location, int polygon, const double* viewpoint,
                         double* distance, double* centre);
// Of the visible polygons of the location, the one nearest their common centroid; -1 when none.
// distance receives the distance from the viewpoint to its centre.
int ChooseSpotPolygon(const Ship* ship, const ResourceModelPart* location, const double* point, double* distance);
// Of the location's polygons of 3 or more vertices, the one a ray from the viewpoint toward its
// centre hits (when the hit is one of the location's polygons on its part) nearest the viewpoint;
// -1 when none.
int NearestVisibleSpotPolygon(const Ship* ship, const ResourceModelPart* location, const double* point,
                              double* distance);
// Of the location's polygons of 2 or more vertices, the one whose centre is nearest the viewpoint,
// without a visibility test; relativeCentre receives that centre in the ship's axes about its
// position. -1 when none.
int NearestSpotPolygon(const Ship* ship, const ResourceModelPart* location, const double* point, double* distance,
                       double* relativeCentre);
// The shield section whose mesh a ray from the viewpoint toward the polygon's centre meets first;
// null for a null location or a ship without a shield mesh.
Resource* GetShieldBetween(const double* point, const Ship* ship, const ResourceModelPart* location, int polygon);
