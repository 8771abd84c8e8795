// Whether a draw may go front faces first without changing its picture
// beyond single pixels.
//
// Drawn in index order with the depth function LESSEQUAL, a pixel goes to
// the nearest fragment, and among fragments at exactly the same depth to the
// one drawn last. Drawn front faces first (each half in index order), only
// the ties between a front-facing and a back-facing triangle change hands:
// the back one is now drawn last. Two triangles of one mesh tie over an area
// (not just on a shared edge or a crossing line) only when they lie in one
// plane and overlap there; facing opposite ways then means their windings
// are opposite. A mesh without such a pair keeps index order's picture
// wherever index order decides a whole area; a closed convex mesh (a cube)
// has none.
//
// What it does NOT do: look at depth precision. Planes count as one when
// every corner of each triangle lies within a thousandth of the mesh's size
// of the other's plane, which also catches faces a 16-bit depth buffer may
// not tell apart at ordinary distances, not all that one could not at any
// distance.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace platform::gl {

using Corner = std::array<float, 3>;
using Triangle = std::array<Corner, 3>;

// Draws of more triangles are not examined (every pair is compared): they
// are drawn in index order.
constexpr std::size_t kMaxTieCheckedTriangles = 4096;

// True when no two of the triangles face opposite ways in one plane with
// interiors that overlap; false also for more than kMaxTieCheckedTriangles.
bool OpposedFacesCannotTie(std::span<const Triangle> triangles);

}  // namespace platform::gl
