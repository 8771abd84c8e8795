// Matrix and vector helpers. Direct3D's convention throughout: row vectors
// multiplied on the left (v * M), so M1 * M2 applies M1 first; left-handed
// axes (x right, y up, z into the screen); translation in the fourth row.
#include <cmath>

#include "platform/d3dx9.h"

namespace {

// Row-by-column product: out[row][col] sums a[row][k] * b[k][col] over k. With row vectors, v * (a
// * b) equals (v * a) * b, so a acts first. For example, a = translate by (1, 0, 0) and b = scale
// by 2 send the origin to (1, 0, 0) and then to (2, 0, 0).
D3DXMATRIX Product(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX out;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            out.m[row][col] = a.m[row][0] * b.m[0][col] + a.m[row][1] * b.m[1][col] + a.m[row][2] * b.m[2][col] +
                              a.m[row][3] * b.m[3][col];
    return out;
}

// Value-returning wrappers, so that D3DXMatrixTransformation2D can chain Product calls without
// naming a temporary for each step.
D3DXMATRIX IdentityMatrix() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

D3DXMATRIX Translation2D(float x, float y) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, 0.0f);
    return m;
}

D3DXMATRIX RotationZ(float angle) {
    D3DXMATRIX m;
    D3DXMatrixRotationZ(&m, angle);
    return m;
}

// Single-precision helpers for D3DXMatrixLookAtLH and D3DXVec3Normalize. Cross(up, forward) gives
// the right-pointing axis of the left-handed frame.
D3DXVECTOR3 Sub(const D3DVECTOR& a, const D3DVECTOR& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3DXVECTOR3 Cross(const D3DVECTOR& a, const D3DVECTOR& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

// Any null pointer returns nullptr and leaves out untouched.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    if (!out || !a || !b) return nullptr;
    *out = Product(*a, *b);  // through a temporary: out may be a or b
    return out;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    if (!out) return nullptr;
    *out = D3DXMATRIX{};
    // The matrix is zeroed first, so only the diagonal is 1 and every other entry is 0.
    out->_11 = out->_22 = out->_33 = out->_44 = 1.0f;
    return out;
}

// Translation lives in the fourth row, which a row vector (x, y, z, 1) picks up through its 1. The
// origin maps to (x, y, z).
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    if (!D3DXMatrixIdentity(out)) return nullptr;
    out->_41 = x;
    out->_42 = y;
    out->_43 = z;
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    if (!D3DXMatrixIdentity(out)) return nullptr;
    out->_11 = sx;
    out->_22 = sy;
    out->_33 = sz;
    return out;
}

// At angle pi/2, the +y axis (second row: 0, c, s) maps to +z.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    if (!D3DXMatrixIdentity(out)) return nullptr;
    const float c = std::cos(angle), s = std::sin(angle);
    out->_22 = c;
    out->_23 = s;
    out->_32 = -s;
    out->_33 = c;
    return out;
}

// At angle pi/2, the +x axis (first row: c, 0, -s) maps to -z.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    if (!D3DXMatrixIdentity(out)) return nullptr;
    const float c = std::cos(angle), s = std::sin(angle);
    out->_11 = c;
    out->_13 = -s;
    out->_31 = s;
    out->_33 = c;
    return out;
}

// At angle pi/2, the +x axis (first row: c, s, 0) maps to +y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    if (!D3DXMatrixIdentity(out)) return nullptr;
    const float c = std::cos(angle), s = std::sin(angle);
    out->_11 = c;
    out->_12 = s;
    out->_21 = -s;
    out->_22 = c;
    return out;
}

// Because Product(a, b) applies a first, roll about z acts first, then pitch about x, then yaw
// about y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    if (!out) return nullptr;
    D3DXMATRIX z, x, y;
    D3DXMatrixRotationZ(&z, roll);
    D3DXMatrixRotationX(&x, pitch);
    D3DXMatrixRotationY(&y, yaw);
    *out = Product(Product(z, x), y);
    return out;
}

// ys is the cotangent of half the vertical field. xs divides it by aspect, so a wider view
// squeezes x. _34 = 1 copies view z into w. _33 and _43 then map z = zn to depth 0 and z = zf to
// depth 1 after the divide. For zn = 1 and zf = 3, _33 = 1.5 and _43 = -1.5: z = 1 gives 0, and z
// = 3 gives (4.5 - 1.5) / 3 = 1. The result is finite only when zn and zf differ and aspect is
// nonzero.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
    if (!out) return nullptr;
    const float ys = 1.0f / std::tan(fovy / 2.0f), xs = ys / aspect;
    *out = D3DXMATRIX{};
    out->_11 = xs;
    out->_22 = ys;
    out->_33 = zf / (zf - zn);
    out->_34 = 1.0f;
    out->_43 = -zn * zf / (zf - zn);
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    if (!out || !eye || !at || !up) return nullptr;
    // z points from eye to at. x is up crossed with z, normalized. y = z cross x is already unit
    // length because z and x are perpendicular unit vectors. If up is parallel to the view
    // direction, side is zero and Normalize makes x, and so y, zero.
    D3DXVECTOR3 z = Sub(*at, *eye), x, y;
    D3DXVec3Normalize(&z, &z);
    const D3DXVECTOR3 side = Cross(*up, z);
    D3DXVec3Normalize(&x, &side);
    y = Cross(z, x);
    *out = D3DXMATRIX{};
    const D3DXVECTOR3* axes[3] = {&x, &y, &z};
    // Each axis is stored as a column, so v * M yields v's coordinates along x, y and z. The
    // fourth row, -dot(axis, eye), moves the eye to the origin.
    for (int col = 0; col < 3; ++col) {
        out->m[0][col] = axes[col]->x;
        out->m[1][col] = axes[col]->y;
        out->m[2][col] = axes[col]->z;
        out->m[3][col] = -Dot(*axes[col], *eye);
    }
    out->_44 = 1.0f;
    return out;
}

// The published composition: Tsc^-1 * Rsr^-1 * S * Rsr * Tsc * Trc^-1 * R * Trc * T,
// scaling about the scaling centre along axes turned by scalingRotation, then
// rotating about the rotation centre, then translating.
D3DXMATRIX* D3DXMatrixTransformation2D(D3DXMATRIX* out, const D3DXVECTOR2* scalingCenter, float scalingRotation,
                                       const D3DXVECTOR2* scaling, const D3DXVECTOR2* rotationCenter,
                                       float rotation, const D3DXVECTOR2* translation) {
    if (!out) return nullptr;
    // Null arguments take neutral values: origin centres, scale 1 and no translation.
    const D3DXVECTOR2 sc = scalingCenter ? *scalingCenter : D3DXVECTOR2{0.0f, 0.0f};
    const D3DXVECTOR2 s = scaling ? *scaling : D3DXVECTOR2{1.0f, 1.0f};
    const D3DXVECTOR2 rc = rotationCenter ? *rotationCenter : D3DXVECTOR2{0.0f, 0.0f};
    const D3DXVECTOR2 t = translation ? *translation : D3DXVECTOR2{0.0f, 0.0f};

    // z scale stays 1, so the 2D transform leaves z alone.
    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, s.x, s.y, 1.0f);
    // Each Product appends on the right, so the steps apply in the order written. For scaling (2,
    // 2) about centre (1, 0), the point (2, 0) becomes (1, 0), then (2, 0), then (3, 0), while (1,
    // 0) itself stays fixed.
    D3DXMATRIX m = IdentityMatrix();
    m = Product(m, Translation2D(-sc.x, -sc.y));
    m = Product(m, RotationZ(-scalingRotation));
    m = Product(m, scale);
    m = Product(m, RotationZ(scalingRotation));
    m = Product(m, Translation2D(sc.x, sc.y));
    m = Product(m, Translation2D(-rc.x, -rc.y));
    m = Product(m, RotationZ(rotation));
    m = Product(m, Translation2D(rc.x, rc.y));
    m = Product(m, Translation2D(t.x, t.y));
    *out = m;
    return out;
}

// Cofactor expansion in double precision; the adjugate over the determinant.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
    if (!out || !m) return nullptr;
    double a[16], inv[16];
    // a is the row-major copy: a[4 * row + col]. Each inv entry is a cofactor stored in transposed
    // position, so inv is the adjugate.
    for (int i = 0; i < 16; ++i) a[i] = m->m[i / 4][i % 4];

    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];

    // Expansion along the first row: inv[0], inv[4], inv[8] and inv[12] hold the cofactors of a[0]
    // to a[3].
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // The determinant is reported even when no inverse follows.
    if (determinant) *determinant = static_cast<float>(det);
    // A zero or non-finite determinant returns nullptr and leaves out unchanged. The test is
    // exact, so a nearly singular matrix still inverts, into very large entries.
    if (det == 0.0 || !std::isfinite(det)) return nullptr;
    for (int i = 0; i < 16; ++i) out->m[i / 4][i % 4] = static_cast<float>(inv[i] / det);
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    if (!out || !v) return nullptr;
    // A zero-length vector yields the zero vector instead of a division by zero.
    const float length = std::sqrt(Dot(*v, *v));
    *out = length > 0.0f ? D3DXVECTOR3{v->x / length, v->y / length, v->z / length} : D3DXVECTOR3{0.0f, 0.0f, 0.0f};
    return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    if (!out || !v || !m) return nullptr;
    // v is taken as (x, y, z, 1), so the fourth row adds translation. The fourth column gives w.
    const float x = v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41;
    const float y = v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42;
    const float z = v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43;
    const float w = v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44;
    *out = D3DXVECTOR3{x / w, y / w, z / w};
    return out;
}
