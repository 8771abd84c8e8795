// Which geometry may be drawn front faces first: no two triangles that face
// opposite ways may lie in one plane with overlapping interiors.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/gl/gl_face_ties.h"

namespace {

using platform::gl::Corner;
using platform::gl::Triangle;

// A square of side 1 in the plane z, wound one way or the other, moved
// sideways by dx.
std::vector<Triangle> Square(float z, bool turned, float dx = 0) {
    // Seen from +z, a, b, c, d run counter-clockwise; turned reverses each triangle's winding, so
    // the two squares face opposite ways.
    const Corner a{dx, 0, z}, b{dx + 1, 0, z}, c{dx + 1, 1, z}, d{dx, 1, z};
    if (turned) return {{a, c, b}, {a, d, c}};
    return {{a, b, c}, {a, c, d}};
}

// a is taken by value, so the result is a new vector and the callers' squares stay intact.
std::vector<Triangle> Joined(std::vector<Triangle> a, const std::vector<Triangle>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The unit cube, two triangles a face, every face wound outwards.
std::vector<Triangle> Cube() {
    std::vector<Triangle> cube;
    // Each face lists four corners in its outward winding order; the loop fans two triangles from
    // corner 0.
    const float faces[6][4][3] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},
    };
    for (const auto& f : faces) {
        const Corner p[4] = {{f[0][0], f[0][1], f[0][2]}, {f[1][0], f[1][1], f[1][2]}, {f[2][0], f[2][1], f[2][2]},
                             {f[3][0], f[3][1], f[3][2]}};
        cube.push_back({p[0], p[1], p[2]});
        cube.push_back({p[0], p[2], p[3]});
    }
    return cube;
}

// cannotTie is what OpposedFacesCannotTie must return for the triangles.
struct TieCase {
    const char* name;
    std::vector<Triangle> triangles;
    bool cannotTie;
};

// gtest prints the case's name instead of its bytes.
void PrintTo(const TieCase& c, std::ostream* os) { *os << c.name; }

class FaceTiesTest : public ::testing::TestWithParam<TieCase> {};

TEST_P(FaceTiesTest, TellsGeometryWhoseOpposedFacesCanTieOverAnArea) {
    EXPECT_EQ(platform::gl::OpposedFacesCannotTie(GetParam().triangles), GetParam().cannotTie);
}

// A z gap of 0.0005 still counts as one plane, but 0.1 does not; squares side by side share only
// the edge x = 1, so no interiors overlap; the degenerate triangle has collinear corners and no
// area.
INSTANTIATE_TEST_SUITE_P(
    Geometry, FaceTiesTest,
    ::testing::Values(TieCase{"Cube", Cube(), true},
                      TieCase{"OpposedInOnePlane", Joined(Square(0, false), Square(0, true)), false},
                      TieCase{"OpposedAThousandthApart", Joined(Square(0, false), Square(0.0005f, true)), false},
                      TieCase{"OpposedInOnePlaneSideBySide", Joined(Square(0, false), Square(0, true, 1)), true},
                      TieCase{"OpposedInParallelPlanes", Joined(Square(0, false), Square(0.1f, true)), true},
                      TieCase{"AlikeInOnePlane", Joined(Square(0, false), Square(0, false)), true},
                      TieCase{"DegenerateTriangle", Joined(Square(0, false), {{Corner{0, 0, 0}, Corner{1, 1, 0},
                                                                               Corner{0.5f, 0.5f, 0}}}),
                              true}),
    [](const auto& info) { return std::string(info.param.name); });

// Squares go into the planes z = 0, 1, 2 and so on, a geometry that would pass if examined; the
// loop stops once the count exceeds kMaxTieCheckedTriangles, so false shows that oversized
// geometry is refused.
TEST(FaceTies, GeometryTooLargeToExamineKeepsIndexOrder) {
    std::vector<Triangle> many;
    for (std::size_t i = 0; many.size() <= platform::gl::kMaxTieCheckedTriangles; ++i) {
        const auto square = Square(float(i), false);
        many.insert(many.end(), square.begin(), square.end());
    }
    EXPECT_FALSE(platform::gl::OpposedFacesCannotTie(many));
}

}  // namespace
