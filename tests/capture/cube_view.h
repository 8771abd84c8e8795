// What the demo's camera should see, worked out here from first principles
// and not from the engine: the camera at the origin looking along +z with a
// 45 degree vertical field of view onto a 640 x 480 back buffer, and the unit
// cube at (0, 0, 3) turned by the same angle about each of its axes (yaw
// about y, then pitch about x, then roll about z, applied roll first as
// Direct3D's yaw-pitch-roll matrix does).
//
// Screen coordinates are Direct3D's: pixel (i, j) has its centre at (i, j).
#pragma once

#include <array>
#include <vector>

#include "tools/capture/png_file.h"

namespace capture_test {

struct Vec3 {
    double x, y, z;
};

struct ScreenPoint {
    double x, y;
};

// A convex polygon on the screen, corners in order around it.
using Polygon = std::vector<ScreenPoint>;

class CubeView {
public:
    // Yaw, pitch and roll of the cube, in degrees.
    CubeView(double yaw, double pitch, double roll);
    explicit CubeView(double degreesPerAxis) : CubeView(degreesPerAxis, degreesPerAxis, degreesPerAxis) {}

    // A model-space point of the cube, projected.
    ScreenPoint Project(const Vec3& model) const;
    // The outline of the whole cube.
    Polygon Silhouette() const;

    // The outward model-space normal of the face that points at the camera
    // most.
    Vec3 FaceTowardsCamera() const;

    // The clip picture on the cube's -z face, sampled back from a rendered
    // picture through this view's projection: a 128 x 128 24-bit top-down
    // DIB (header and rows) that ReadFrameNumber reads. The face shows the
    // clip upright: texel column u runs along +x, texel row v along -y.
    std::vector<unsigned char> SampleFrontFace(const capture::RgbPicture& picture) const;

private:
    Vec3 ToWorld(const Vec3& model) const;

    std::array<std::array<double, 3>, 3> rotation_;  // row-vector convention: world = model * rotation
};

// The convex hull of points, corners in order around it.
Polygon ConvexHull(std::vector<ScreenPoint> points);
bool Inside(const Polygon& convex, double x, double y);

// Intersection over union of two convex polygons, counted on the pixel
// centres of a width x height picture.
double Overlap(const Polygon& a, const Polygon& b, int width, int height);

// The outline of what was drawn: the convex hull of the pixels brighter than
// black, outside the rectangle [0, skipWidth) x [0, skipHeight) (the text).
Polygon DrawnOutline(const capture::RgbPicture& picture, int skipWidth, int skipHeight);

// The frame number on the face, read through the projection; -1 unreadable.
int FrontFaceFrameNumber(const capture::RgbPicture& picture, const CubeView& view);

}  // namespace capture_test
