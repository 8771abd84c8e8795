/*
 * Decides by brute force, over every pair, whether a mesh has two triangles facing opposite ways
 * in one plane with overlapping interiors. Each triangle becomes a Face with a unit normal and a
 * plane offset, and triangles with no area are dropped. One tolerance, a thousandth of the largest
 * extent of the mesh's bounding box, serves both the test that two faces share a plane and the
 * overlap test. The overlap test checks, as separating axes, the in-plane edge normals of both
 * triangles.
 */
#include "platform/gl/gl_face_ties.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::gl {
namespace {

using Vec = std::array<double, 3>;

Vec ToVec(const Corner& c) { return {c[0], c[1], c[2]}; }
Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

struct Face {
    std::array<Vec, 3> corners;
    Vec normal;  // unit, from the winding
    double offset;  // normal . x for points of the plane
};

// The interval of the corners' projections onto an axis.
void Project(const std::array<Vec, 3>& corners, const Vec& axis, double* low, double* high) {
    *low = *high = Dot(corners[0], axis);
    for (int k = 1; k < 3; ++k) {
        const double p = Dot(corners[k], axis);
        *low = std::min(*low, p);
        *high = std::max(*high, p);
    }
}

// Two triangles of (nearly) one plane whose interiors overlap by more than
// tolerance: no in-plane edge normal of either separates them.
bool InteriorsOverlap(const Face& a, const Face& b, double tolerance) {
    for (const Face* f : {&a, &b}) {
        for (int k = 0; k < 3; ++k) {
            // The normal crossed with an edge lies in the plane, perpendicular to that edge. An
            // edge of zero length gives no axis and is skipped.
            Vec axis = Cross(f->normal, Sub(f->corners[(k + 1) % 3], f->corners[k]));
            const double length = std::sqrt(Dot(axis, axis));
            if (length == 0) continue;
            for (double& c : axis) c /= length;
            double aLow, aHigh, bLow, bHigh;
            Project(a.corners, axis, &aLow, &aHigh);
            Project(b.corners, axis, &bLow, &bHigh);
            // Overlap must exceed the tolerance, so triangles that only share an edge or touch at
            // a corner are separated here.
            if (aHigh <= bLow + tolerance || bHigh <= aLow + tolerance) return false;
        }
    }
    return true;
}

bool NearPlane(const Face& plane, const Face& other, double tolerance) {
    for (const Vec& c : other.corners)
        if (std::abs(Dot(plane.normal, c) - plane.offset) > tolerance) return false;
    return true;
}

}  // namespace

bool OpposedFacesCannotTie(std::span<const Triangle> triangles) {
    // Above the limit the answer is false, which keeps index order.
    if (triangles.size() > kMaxTieCheckedTriangles) return false;
    std::vector<Face> faces;
    faces.reserve(triangles.size());
    double extent = 0;
    Vec low{}, high{};
    bool first = true;
    for (const Triangle& t : triangles) {
        Face f{{ToVec(t[0]), ToVec(t[1]), ToVec(t[2])}, {}, 0};
        for (const Vec& c : f.corners) {
            for (int k = 0; k < 3; ++k) {
                // The first corner seeds both bounds. Corners of triangles with no area still
                // widen the bounds even though those triangles are dropped below.
                low[k] = first ? c[k] : std::min(low[k], c[k]);
                high[k] = first ? c[k] : std::max(high[k], c[k]);
            }
            first = false;
        }
        const Vec n = Cross(Sub(f.corners[1], f.corners[0]), Sub(f.corners[2], f.corners[0]));
        const double length = std::sqrt(Dot(n, n));
        if (!(length > 0) || !std::isfinite(length)) continue;  // covers no area (or is not a place at all)
        f.normal = {n[0] / length, n[1] / length, n[2] / length};
        f.offset = Dot(f.normal, f.corners[0]);
        faces.push_back(f);
    }
    // A mesh spanning 2 units on its widest axis gets a tolerance of 0.002.
    for (int k = 0; k < 3; ++k) extent = std::max(extent, high[k] - low[k]);
    const double tolerance = extent / 1000;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        for (std::size_t j = i + 1; j < faces.size(); ++j) {
            const Face& a = faces[i];
            const Face& b = faces[j];
            // Only pairs with normals more than 90 degrees apart go on; two faces in one plane
            // facing opposite ways have a dot product near -1.
            if (Dot(a.normal, b.normal) >= 0) continue;  // they face the same way from every side
            if (NearPlane(a, b, tolerance) && NearPlane(b, a, tolerance) && InteriorsOverlap(a, b, tolerance))
                return false;
        }
    }
    return true;
}

}  // namespace platform::gl
