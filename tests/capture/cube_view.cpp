/*
 * Works out where the turned cube lands in a 640 x 480 render and reads back what was drawn there.
 * CubeView holds one rotation matrix; ToWorld turns a model point and moves it to the cube centre,
 * Project divides by depth, and Silhouette, FaceTowardsCamera and SampleFrontFace build on these
 * two. ConvexHull orders points into a polygon whose corners turn one way, and Inside tests a
 * point against that same turning direction. DrawnOutline hulls the non-black pixels, Overlap
 * scores two polygons by intersection over union, and FrontFaceFrameNumber resamples the -z face
 * into a DIB for ReadFrameNumber.
 */
#include "tests/capture/cube_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/vfw.h"
#include "tests/avifile/frame_number.h"

namespace capture_test {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

constexpr double kWidth = 640, kHeight = 480;
// Forty-five degrees in radians.
constexpr double kFovY = 45.0 * std::numbers::pi / 180.0;
constexpr Vec3 kCubeCentre{0, 0, 3};
// Side in texels of the DIB that SampleFrontFace builds.
constexpr int kClipSide = 128;
constexpr int kBlackBelow = 24;  // channels at or below this count as black

// With row vectors, Multiply(A, B) applies A first and then B, because v * A * B = (v * A) * B.
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) m[r][c] += a[r][k] * b[k][c];
    return m;
}

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Rotations for row vectors (v' = v * M), left-handed.
Matrix AboutY(double a) {
    // Each matrix multiplies a row vector from the left; the constructor composes three of them.
    const double c = std::cos(a), s = std::sin(a);
    return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
}
Matrix AboutX(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
}
Matrix AboutZ(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}

// The z of the cross product of a - o and b - o: zero when collinear, and its sign tells the turn,
// e.g. o (0, 0), a (1, 0), b (0, 1) gives 1.
double Cross(const ScreenPoint& o, const ScreenPoint& a, const ScreenPoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Bilinear sample at a screen point; black outside the picture.
std::array<double, 3> Sample(const capture::RgbPicture& picture, double x, double y) {
    std::array<double, 3> rgb{0, 0, 0};
    // At x = 10.25, x0 = 10 and fx = 0.25, so columns 10 and 11 weigh 0.75 and 0.25.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const int px = x0 + dx, py = y0 + dy;
            // Neighbours off the picture add nothing, so samples at the border fade towards black.
            if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
            const double weight = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            for (int c = 0; c < 3; ++c) rgb[c] += weight * picture.Pixel(px, py)[c];
        }
    return rgb;
}

}  // namespace

// Roll is applied first, then pitch, then yaw, because v * Z * X * Y multiplies Z first.
CubeView::CubeView(double yaw, double pitch, double roll)
    : rotation_(Multiply(Multiply(AboutZ(Radians(roll)), AboutX(Radians(pitch))), AboutY(Radians(yaw)))) {}

Vec3 CubeView::ToWorld(const Vec3& m) const {
    const Matrix& r = rotation_;
    // Component j is the sum of m_i times r[i][j], the row-vector product, plus the cube centre.
    return {m.x * r[0][0] + m.y * r[1][0] + m.z * r[2][0] + kCubeCentre.x,
            m.x * r[0][1] + m.y * r[1][1] + m.z * r[2][1] + kCubeCentre.y,
            m.x * r[0][2] + m.y * r[1][2] + m.z * r[2][2] + kCubeCentre.z};
}

ScreenPoint CubeView::Project(const Vec3& model) const {
    const Vec3 w = ToWorld(model);
    // For 45 degrees ys = 1 / tan(22.5) is about 2.414 and xs = ys / (4/3) about 1.811; the cube
    // centre (0, 0, 3) lands on (320, 240).
    const double ys = 1.0 / std::tan(kFovY / 2), xs = ys / (kWidth / kHeight);
    return {(w.x * xs / w.z + 1) * kWidth / 2, (1 - w.y * ys / w.z) * kHeight / 2};
}

Polygon CubeView::Silhouette() const {
    // The eight corners of the unit cube, at plus or minus 0.5 on each axis.
    std::vector<ScreenPoint> corners;
    for (double x : {-0.5, 0.5})
        for (double y : {-0.5, 0.5})
            for (double z : {-0.5, 0.5}) corners.push_back(Project({x, y, z}));
    return ConvexHull(corners);
}

Vec3 CubeView::FaceTowardsCamera() const {
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    Vec3 best = normals[0];
    // Any facing is a cosine in [-1, 1], so -2 ensures the first normal is taken; on a tie the
    // earlier normal stays.
    double bestFacing = -2;
    for (const Vec3& n : normals) {
        // The face centre minus the turned model origin is the face's turned normal, 0.5 long,
        // which the 0.5 in the divisor cancels.
        const Vec3 centre = ToWorld({n.x / 2, n.y / 2, n.z / 2});
        const Vec3 inner = ToWorld({0, 0, 0});
        const Vec3 outward{centre.x - inner.x, centre.y - inner.y, centre.z - inner.z};
        const double distance = std::sqrt(centre.x * centre.x + centre.y * centre.y + centre.z * centre.z);
        // Towards the camera: against the line of sight to the face.
        const double facing = -(outward.x * centre.x + outward.y * centre.y + outward.z * centre.z) / (0.5 * distance);
        if (facing > bestFacing) {
            bestFacing = facing;
            best = n;
        }
    }
    return best;
}

std::vector<unsigned char> CubeView::SampleFrontFace(const capture::RgbPicture& picture) const {
    constexpr int kStride = kClipSide * 3;
    // Rows are 384 bytes, already a multiple of four, so no row padding is needed.
    std::vector<unsigned char> dib(sizeof(BITMAPINFOHEADER) + std::size_t(kStride) * kClipSide);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = kClipSide;
    header.biHeight = -kClipSide;  // top-down
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // Copied in with memcpy because the vector's bytes carry no alignment guarantee for a
    // BITMAPINFOHEADER.
    std::memcpy(dib.data(), &header, sizeof header);
    unsigned char* rows = dib.data() + sizeof header;
    for (int v = 0; v < kClipSide; ++v)
        for (int u = 0; u < kClipSide; ++u) {
            // Texel centres on the z = -0.5 face: u = 0 gives x = -0.496, and v = 0 gives y =
            // +0.496 at the top.
            const Vec3 model{(u + 0.5) / kClipSide - 0.5, 0.5 - (v + 0.5) / kClipSide, -0.5};
            const ScreenPoint at = Project(model);
            const std::array<double, 3> rgb = Sample(picture, at.x, at.y);
            unsigned char* bgr = rows + std::size_t(v) * kStride + u * 3;
            // A 24-bit DIB stores blue first, so red goes to byte 2; the bilinear value is rounded
            // to the nearest byte.
            for (int c = 0; c < 3; ++c) bgr[2 - c] = static_cast<unsigned char>(std::lround(rgb[c]));
        }
    return dib;
}

// Monotone chain: the lower hull left to right, then the upper hull right to left; collinear and
// repeated points are popped because Cross <= 0 removes them. Fewer than three points come back
// only sorted.
Polygon ConvexHull(std::vector<ScreenPoint> points) {
    std::sort(points.begin(), points.end(),
              [](const ScreenPoint& a, const ScreenPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (points.size() < 3) return points;
    Polygon hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // lower = k + 1 keeps the upper pass from popping into the finished lower hull.
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // The last point added repeats the first, so it is dropped.
    hull.resize(k - 1);
    return hull;
}

bool Inside(const Polygon& convex, double x, double y) {
    // A point on an edge gives Cross 0 and counts as inside.
    if (convex.size() < 3) return false;
    for (std::size_t i = 0; i < convex.size(); ++i)
        if (Cross(convex[i], convex[(i + 1) % convex.size()], {x, y}) < 0) return false;
    return true;
}

double Overlap(const Polygon& a, const Polygon& b, int width, int height) {
    // Only pixels within the polygons' bounds can count.
    double left = width, top = height, right = 0, bottom = 0;
    for (const Polygon* polygon : {&a, &b})
        for (const ScreenPoint& p : *polygon) {
            left = std::min(left, p.x), top = std::min(top, p.y);
            right = std::max(right, p.x), bottom = std::max(bottom, p.y);
        }
    // The box around both polygons is clamped to the picture; pixel centres sit on whole
    // coordinates.
    const int x0 = std::max(0, int(std::floor(left))), x1 = std::min(width - 1, int(std::ceil(right)));
    const int y0 = std::max(0, int(std::floor(top))), y1 = std::min(height - 1, int(std::ceil(bottom)));
    long both = 0, either = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const bool inA = Inside(a, x, y), inB = Inside(b, x, y);
            both += inA && inB;
            either += inA || inB;
        }
    // If a covers 100 centres and b those 100 plus 50 more, the result is 100 / 150, about 0.667;
    // if neither covers any, it is 0.
    return either ? double(both) / double(either) : 0.0;
}

Polygon DrawnOutline(const capture::RgbPicture& picture, int skipWidth, int skipHeight) {
    // The extreme drawn pixels of each row carry the hull; pixel squares
    // count by their corners, so the hull covers whole pixels.
    std::vector<ScreenPoint> points;
    for (int y = 0; y < picture.height; ++y) {
        int left = -1, right = -1;
        for (int x = 0; x < picture.width; ++x) {
            // Pixels in the top-left rectangle are ignored entirely.
            if (x < skipWidth && y < skipHeight) continue;
            const unsigned char* p = picture.Pixel(x, y);
            if (std::max({p[0], p[1], p[2]}) <= kBlackBelow) continue;
            if (left < 0) left = x;
            right = x;
        }
        if (left < 0) continue;
        // Each drawn row gives four pixel-square corners: drawn x 5 to 9 on row 10 gives (4.5,
        // 9.5), (9.5, 9.5), (4.5, 10.5) and (9.5, 10.5).
        for (double dy : {-0.5, 0.5}) {
            points.push_back({left - 0.5, y + dy});
            points.push_back({right + 0.5, y + dy});
        }
    }
    return ConvexHull(points);
}

int FrontFaceFrameNumber(const capture::RgbPicture& picture, const CubeView& view) {
    const std::vector<unsigned char> dib = view.SampleFrontFace(picture);
    // The DIB starts with its header, so its start is handed over as the header pointer with the
    // pixel rows behind it.
    return ReadFrameNumber(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()));
}

}  // namespace capture_test
