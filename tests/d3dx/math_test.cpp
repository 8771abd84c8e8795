// Matrix helpers against hand-computed values and identities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/d3dx9.h"

namespace {

// Checks the D3DX matrix and vector helpers against hand-worked values, the images of the axes,
// and identities such as a matrix times its inverse. The small helpers wrap the out-parameter API.
// Apply transforms a point and Mul returns a product by value. ExpectNear and ExpectRows compare
// results within a tolerance, reading matrix element i as m[i / 4][i % 4].
constexpr float kPi = 3.14159265f;

void ExpectNear(const D3DXVECTOR3& v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// rows lists the matrix row by row, so element 14 is _43, the z translation in Direct3D's bottom
// row.
void ExpectRows(const D3DXMATRIX& m, const float (&rows)[16], float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i / 4][i % 4], rows[i], tolerance) << "element " << i;
}

// v is a copy, so the call transforms it in place; it is treated as a point with w = 1, and the
// result is divided by the new w (see the last test).
D3DXVECTOR3 Apply(const D3DXMATRIX& m, D3DXVECTOR3 v) {
    D3DXVec3TransformCoord(&v, &v, &m);
    return v;
}

// With row vectors, v * (a * b) applies a first, so Mul(a, b) means "a, then b".
D3DXMATRIX Mul(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, &a, &b);
    return out;
}

TEST(D3dxMath, BasicMatricesMapAxesAsDirect3DDoes) {
    D3DXMATRIX m;
    // Left-handed, row vectors: +90 degrees turns x towards -z about y,
    // y towards +z about x, x towards +y about z.
    ExpectNear(Apply(*D3DXMatrixRotationY(&m, kPi / 2), {1, 0, 0}), 0, 0, -1);
    ExpectNear(Apply(*D3DXMatrixRotationX(&m, kPi / 2), {0, 1, 0}), 0, 0, 1);
    ExpectNear(Apply(*D3DXMatrixRotationZ(&m, kPi / 2), {1, 0, 0}), 0, 1, 0);
    ExpectNear(Apply(*D3DXMatrixTranslation(&m, 1, 2, 3), {1, 1, 1}), 2, 3, 4);
    ExpectNear(Apply(*D3DXMatrixScaling(&m, 2, 3, 4), {1, 1, 1}), 2, 3, 4);
    // The translation sits in the fourth row because vectors are rows, so _42 holds the y offset,
    // 2.
    EXPECT_FLOAT_EQ(D3DXMatrixTranslation(&m, 1, 2, 3)->_42, 2.0f);
}

TEST(D3dxMath, YawPitchRollAppliesRollThenPitchThenYaw) {
    D3DXMATRIX m;
    ExpectNear(Apply(*D3DXMatrixRotationYawPitchRoll(&m, kPi / 2, 0, 0), {1, 0, 0}), 0, 0, -1);
    // Pitch first takes +y to +z, yaw then takes +z to +x. The other order
    // would leave +y on +z.
    ExpectNear(Apply(*D3DXMatrixRotationYawPitchRoll(&m, kPi / 2, kPi / 2, 0), {0, 1, 0}), 1, 0, 0);
    // Roll first takes +x to +y, pitch then takes +y to +z.
    ExpectNear(Apply(*D3DXMatrixRotationYawPitchRoll(&m, 0, kPi / 2, kPi / 2), {1, 0, 0}), 0, 0, 1);

    D3DXMATRIX z, x, y;
    D3DXMatrixRotationZ(&z, 0.3f);
    D3DXMatrixRotationX(&x, -1.1f);
    D3DXMatrixRotationY(&y, 2.0f);
    D3DXMatrixRotationYawPitchRoll(&m, 2.0f, -1.1f, 0.3f);
    // Z, then X, then Y on row vectors is roll, then pitch, then yaw; it must match the combined
    // call within 1e-6 per element.
    const D3DXMATRIX expected = Mul(Mul(z, x), y);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i / 4][i % 4], expected.m[i / 4][i % 4], 1e-6f);
}

TEST(D3dxMath, MultiplyAppliesLeftFirstAndMayAliasItsInputs) {
    D3DXMATRIX t, s;
    D3DXMatrixTranslation(&t, 1, 0, 0);
    D3DXMatrixScaling(&s, 2, 2, 2);
    ExpectNear(Apply(Mul(t, s), {0, 0, 0}), 2, 0, 0);  // translate, then scale
    ExpectNear(Apply(Mul(s, t), {0, 0, 0}), 1, 0, 0);  // scale, then translate
    const D3DXMATRIX expected = Mul(t, s);
    // The output aliases the first input; memcmp demands a bit-identical result, not just a close
    // one.
    D3DXMatrixMultiply(&t, &t, &s);
    EXPECT_EQ(0, std::memcmp(&t, &expected, sizeof t));
    D3DXMATRIX r;
    D3DXMatrixRotationX(&r, 0.7f);
    const D3DXMATRIX squared = Mul(r, r);
    // All three arguments are the same matrix here.
    D3DXMatrixMultiply(&r, &r, &r);
    EXPECT_EQ(0, std::memcmp(&r, &squared, sizeof r));
}

TEST(D3dxMath, PerspectiveFovMapsNearAndFarToZeroAndOne) {
    D3DXMATRIX m;
    D3DXMatrixPerspectiveFovLH(&m, kPi / 2, 2.0f, 1.0f, 11.0f);
    // Worked values: fov 90 degrees gives yScale = cot(45°) = 1 and xScale = 1 / aspect 2 = 0.5;
    // zf / (zf - zn) = 11 / 10 = 1.1, and -zn * zf / (zf - zn) = -1.1; _34 = 1 copies view z into
    // w.
    ExpectRows(m, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0});
    ExpectNear(Apply(m, {0, 0, 1}), 0, 0, 0);
    ExpectNear(Apply(m, {0, 0, 11}), 0, 0, 1);
    // (2, 1, 1) gives x 2 * 0.5 = 1, y 1, z 1.1 - 1.1 = 0 and w 1.
    ExpectNear(Apply(m, {2, 1, 1}), 1, 1, 0);  // the corner of the near plane
}

TEST(D3dxMath, LookAtBuildsTheViewBasis) {
    D3DXMATRIX m;
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0);
    D3DXMatrixLookAtLH(&m, &eye, &at, &up);
    // With the eye at z = -5 looking down +z, the basis is the identity and the translation row is
    // -dot(axis, eye), so it holds z = 5.
    ExpectRows(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1});

    // Looking down +x from (0, 0, 2): the view's right is -z.
    eye = D3DXVECTOR3(0, 0, 2);
    at = D3DXVECTOR3(1, 0, 2);
    D3DXMatrixLookAtLH(&m, &eye, &at, &up);
    // Forward is (1, 0, 0), and right = up × forward = (0, 0, -1). These axes fill the columns,
    // and the bottom row is -dot(right, eye) = 2, then 0 and 0.
    ExpectRows(m, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 2, 0, 0, 1});
    ExpectNear(Apply(m, {3, 0, 2}), 0, 0, 3);   // straight ahead
    ExpectNear(Apply(m, {0, 0, 1}), 1, 0, 0);   // to the right
}

TEST(D3dxMath, Transformation2DScalesAboutNothingThenTurnsAboutThePivot) {
    D3DXMATRIX m;
    const D3DXVECTOR2 scaling{2, 3}, pivot{1, 1}, translation{10, 20};
    D3DXMatrixTransformation2D(&m, nullptr, 0.0f, &scaling, &pivot, kPi / 2, &translation);
    // (1, 0): scaled (2, 0), about the pivot (1, -1), turned (1, 1), back (2, 2), moved (12, 22).
    ExpectNear(Apply(m, {1, 0, 0}), 12, 22, 0);
    // The origin is scaled to (0, 0), is (-1, -1) about the pivot, is turned to (1, -1), goes back
    // to (2, 0) and is moved to (12, 20).
    ExpectNear(Apply(m, {0, 0, 0}), 12, 20, 0);
    // z passes through the 2D transformation untouched.
    ExpectNear(Apply(m, {0, 0, 5}), 12, 20, 5);

    // Null arguments count as none.
    D3DXMatrixTransformation2D(&m, nullptr, 0.0f, nullptr, nullptr, 0.0f, nullptr);
    ExpectRows(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST(D3dxMath, Transformation2DScalesAboutItsCentreAlongTurnedAxes) {
    D3DXMATRIX m;
    const D3DXVECTOR2 centre{2, 2}, doubled{2, 2}, alongX{2, 1};
    D3DXMatrixTransformation2D(&m, &centre, 0.0f, &doubled, nullptr, 0.0f, nullptr);
    ExpectNear(Apply(m, {2, 2, 0}), 2, 2, 0);
    // (3, 2) is (1, 0) from the centre, is doubled to (2, 0) and is put back at (4, 2).
    ExpectNear(Apply(m, {3, 2, 0}), 4, 2, 0);
    // Scaling axes turned by 90 degrees: the x factor now stretches y.
    D3DXMatrixTransformation2D(&m, nullptr, kPi / 2, &alongX, nullptr, 0.0f, nullptr);
    // Turning the scaling axes by 90 degrees puts the x factor 2 on y and the y factor 1 on x.
    ExpectNear(Apply(m, {0, 1, 0}), 0, 2, 0);
    ExpectNear(Apply(m, {1, 0, 0}), 1, 0, 0);
}

TEST(D3dxMath, InverseTimesMatrixIsIdentity) {
    D3DXMATRIX a, b, c, perspective, view;
    D3DXMatrixRotationYawPitchRoll(&a, 0.4f, -1.2f, 2.5f);
    D3DXMatrixScaling(&b, 2.0f, 0.5f, -3.0f);
    D3DXMatrixTranslation(&c, 4.0f, -5.0f, 6.0f);
    D3DXMatrixPerspectiveFovLH(&perspective, 0.785f, 1.3333f, 1.0f, 100.0f);
    const D3DXVECTOR3 eye(1, 2, -3), at(0, 0, 3), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    for (const D3DXMATRIX& m : {Mul(Mul(b, a), c), perspective, view}) {
        D3DXMATRIX inverse;
        ASSERT_NE(nullptr, D3DXMatrixInverse(&inverse, nullptr, &m));
        const D3DXMATRIX product = Mul(m, inverse);
        // i % 5 == 0 picks the diagonal elements 0, 5, 10 and 15.
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i / 4][i % 4], i % 5 == 0 ? 1.0f : 0.0f, 1e-5f);
    }
}

TEST(D3dxMath, InverseReportsTheDeterminantAndRefusesSingularMatrices) {
    D3DXMATRIX m, inverse;
    float determinant = 0;
    D3DXMatrixScaling(&m, 2, 3, 4);
    ASSERT_NE(nullptr, D3DXMatrixInverse(&inverse, &determinant, &m));
    // diag(2, 3, 4, 1) has determinant 24, and its inverse has _33 = 1 / 4.
    EXPECT_FLOAT_EQ(24.0f, determinant);
    EXPECT_FLOAT_EQ(0.25f, inverse._33);

    D3DXMatrixScaling(&m, 1, 0, 1);
    // A marker value shows that a failed inversion leaves the output alone while it still reports
    // the determinant 0.
    inverse._11 = 7.0f;
    EXPECT_EQ(nullptr, D3DXMatrixInverse(&inverse, &determinant, &m));
    EXPECT_EQ(0.0f, determinant);
    EXPECT_EQ(7.0f, inverse._11);  // untouched
}

TEST(D3dxMath, NormalizeAndTransformCoord) {
    D3DXVECTOR3 v(3, 0, -4);
    ExpectNear(*D3DXVec3Normalize(&v, &v), 0.6f, 0, -0.8f);
    D3DXVECTOR3 zero(0, 0, 0);
    // A zero vector normalizes to zero rather than to NaN.
    ExpectNear(*D3DXVec3Normalize(&v, &zero), 0, 0, 0);

    // The result is divided by w.
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, 1, 1, 1);
    // _44 = 2 makes w = 2, so (2, 4, 6) comes out halved.
    m._44 = 2.0f;
    ExpectNear(Apply(m, {2, 4, 6}), 1, 2, 3);
}

}  // namespace
