// Tests of the game's vector and matrix maths (system/gamemath).
#include "system/gamemath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr float kEps = 1e-5f;

// Checks each component separately, so a failure names the axis; an eps of 0 demands the exact
// float.
void ExpectVec(const Vector3& v, float x, float y, float z, float eps = kEps)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// Compares all 16 elements in storage order and streams the index, so a failure reports which
// element differs.
void ExpectMat(const Matrix4& a, const Matrix4& b, float eps = kEps)
{
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], eps) << "element " << i;
}

// Sets every element to one marker value so a test can tell which elements a call wrote and which
// it left alone.
Matrix4 Filled(float v)
{
    Matrix4 m;
    for (float& e : m.m) e = v;
    return m;
}

// Reference product a x b.
Matrix4 Mul(const Matrix4& a, const Matrix4& b)
{
    // Value-initialised so every element starts at zero before the sums; element (r, c) is stored
    // at r * 4 + c.
    Matrix4 out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) out.m[r * 4 + c] += a.m[r * 4 + k] * b.m[k * 4 + c];
    return out;
}

// Gives a fixed, non-symmetric matrix with entries in [-3, 3], so products and transposes are not
// hidden by zeros or repeats; different seeds give different matrices.
Matrix4 Sample(float seed)
{
    Matrix4 m;
    for (int i = 0; i < 16; ++i) m.m[i] = std::sin(seed + static_cast<float>(i) * 1.7f) * 3.0f;
    return m;
}

TEST(GameVector, NormaliseAndScaleLeaveZeroAlone)
{
    // A zero vector must come back untouched: normalising returns length 0 and scaling leaves all
    // components exactly 0, with no NaN from a division.
    Vector3 z{0, 0, 0};
    EXPECT_EQ(VecNormalise(z), 0.0f);
    ExpectVec(z, 0, 0, 0, 0);
    VecScaleTo65536(z);
    ExpectVec(z, 0, 0, 0, 0);

    Vector3 v{3, 4, 0};
    EXPECT_FLOAT_EQ(VecNormalise(v), 5.0f);
    ExpectVec(v, 0.6f, 0.8f, 0);
    // The sign survives scaling: (0, -2, 0) becomes exactly (0, -65536, 0).
    Vector3 w{0, -2, 0};
    VecScaleTo65536(w);
    ExpectVec(w, 0, -65536.0f, 0, 0);
}

TEST(GameVector, LengthDotCross)
{
    EXPECT_FLOAT_EQ(VecLength({2, 3, 6}), 7.0f);
    EXPECT_FLOAT_EQ(VecDistance({1, 1, 1}, {3, 4, 7}), 7.0f);
    EXPECT_FLOAT_EQ(VecDot({1, 2, 3}, {4, -5, 6}), 12.0f);
    Vector3 a{1, 0, 0}, b{0, 1, 0};
    VecCross(a, b, a); // output aliasing the first input
    ExpectVec(a, 0, 0, 1, 0);
    Vector3 c;
    VecCross({1, 2, 3}, {4, 5, 6}, c);
    // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
    ExpectVec(c, -3, 6, -3, 0);
}

TEST(GameVector, FastLengthCases)
{
    struct Case {
        Vector3 v;
        float expected;
    };
    // Each expected value is the largest magnitude plus 0.34375 and 0.25 times the other two; e.g.
    // {12, 4, 3} gives 12 + 0.34375 * 4 + 0.25 * 3 = 14.125. Signs are dropped first, and the
    // float and double versions must agree bit for bit.
    const Case cases[] = {
        {{3, 4, 12}, 14.03125f}, // z largest: b = 3, c = 4
        {{12, 4, 3}, 14.125f},
        {{-12, -4, -3}, 14.125f},
        {{4, 3, 12}, 12 + 0.34375f * 3 + 0.25f * 4}, // the smaller two keep the swapped order
        {{5, 5, 5}, 5 + 0.34375f * 5 + 0.25f * 5},   // ties swap nothing
        {{0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VecFastLength(c.v), c.expected) << c.v.x << "," << c.v.y << "," << c.v.z;
        EXPECT_EQ(VecFastLengthD({c.v.x, c.v.y, c.v.z}), c.expected);
    }
    // The two-argument form is the larger magnitude plus 0.34375 times the smaller, in either
    // order: 10 + 1.375 = 11.375.
    EXPECT_EQ(VecFastLength2(4, -10), 10 + 0.34375f * 4);
    EXPECT_EQ(VecFastLength2(-10, 4), 10 + 0.34375f * 4);
    EXPECT_EQ(VecFastLength2(3, 3), 3 + 0.34375f * 3);
}

// The estimates stay within fixed ratios of the true length, and the bounds
// are tight: the worst cases are reached.
TEST(GameVector, FastLengthErrorBounds)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-1000.0f, 1000.0f);
    // The 3D estimate is a weighted sum of the components, and a weighted sum over a vector's
    // length peaks at the norm of the weights, sqrt(1 + 0.34375^2 + 0.25^2).
    const float hi3 = std::sqrt(1.0f + 0.34375f * 0.34375f + 0.25f * 0.25f); // 1.0866
    // Lowest where z is largest and ties the larger of x, y, the other 0:
    // the larger one then weighs only 0.25.
    const float lo3 = 1.25f / std::sqrt(2.0f);               // 0.8839
    // In 2D the ratio peaks at sqrt(1 + 0.34375^2) and bottoms at x = y, where (1 + 0.34375) x
    // over sqrt(2) x gives 0.9502.
    const float hi2 = std::sqrt(1.0f + 0.34375f * 0.34375f); // 1.0574
    const float lo2 = 1.34375f / std::sqrt(2.0f);            // 0.9502
    float min3 = 10, max3 = 0, min2 = 10, max2 = 0;
    // 200000 seeded random vectors over [-1000, 1000]^3; the fixed seed keeps the extremes, and so
    // the tightness checks, repeatable.
    for (int i = 0; i < 200000; ++i) {
        const Vector3 v{d(rng), d(rng), d(rng)};
        const float r3 = VecFastLength(v) / VecLength(v);
        const float r2 = VecFastLength2(v.x, v.y) / std::hypot(v.x, v.y);
        min3 = std::min(min3, r3), max3 = std::max(max3, r3);
        min2 = std::min(min2, r2), max2 = std::max(max2, r2);
    }
    EXPECT_GE(min3, lo3 - 1e-5f);
    EXPECT_LE(max3, hi3 + 1e-5f);
    EXPECT_GE(min2, lo2 - 1e-5f);
    EXPECT_LE(max2, hi2 + 1e-5f);
    // The extremes must also come within 0.01 of each bound, so a looser formula that still stayed
    // inside the bounds would fail here.
    EXPECT_LT(min3, lo3 + 0.01f);
    EXPECT_GT(max3, hi3 - 0.01f);
    EXPECT_LT(min2, lo2 + 0.01f);
    EXPECT_GT(max2, hi2 - 0.01f);
}

TEST(GameVector, RotationsTurnTheStatedWayAndAllowAliasing)
{
    // Each call passes v as both input and output, so the rotation must read all components before
    // writing any.
    Vector3 v{0, 1, 0};
    VecRotX(v, 90, v); // +Y toward +Z
    ExpectVec(v, 0, 0, 1);
    v = {0, 0, 1};
    VecRotY(v, 90, v); // +Z toward +X
    ExpectVec(v, 1, 0, 0);
    v = {0, 1, 0};
    VecRotZ(v, 90, v); // +Y toward +X
    ExpectVec(v, 1, 0, 0);
    Vector3 out;
    // The returned reference is the output vector; rotating (1, 2, 3) by -90 about Y gives (-3, 2,
    // 1).
    ExpectVec(VecRotY(out, -90, {1, 2, 3}), -3, 2, 1);
}

// The vector rotations and the matrix rotations agree in sense.
TEST(GameVector, RotationsMatchMatrixRotations)
{
    using VecRot = Vector3& (*)(Vector3&, float, const Vector3&);
    using SetRot = void (*)(float, Matrix4&);
    const struct {
        VecRot vec;
        SetRot mat;
    } axes[] = {{VecRotX, MatSetRotX}, {VecRotY, MatSetRotY}, {VecRotZ, MatSetRotZ}};
    const Vector3 p{0.3f, -1.2f, 2.5f};
    for (const auto& axis : axes) {
        // Angles cover negative values, a quarter turn and values past 180 and 270, so a sign or
        // wrap mismatch on any axis shows up.
        for (float deg : {-170.0f, -33.0f, 12.5f, 90.0f, 271.0f}) {
            Vector3 a, b;
            axis.vec(a, deg, p);
            Matrix4 m;
            // The matrix starts as identity so that the set-rotation call is the only transform
            // applied before the vector is rotated.
            MatIdentity(m);
            axis.mat(deg, m);
            MatRotateVec(m, p, b);
            ExpectVec(a, b.x, b.y, b.z);
        }
    }
}

TEST(GameMatrix, SetRotationWritesOnlyTheRotationPart)
{
    const float c = static_cast<float>(std::cos(30.0 / 180.0 * 3.1415926));
    const float s = static_cast<float>(std::sin(30.0 / 180.0 * 3.1415926));
    // Expected 3x3 blocks in row-major order, read at r * 3 + col; Y's signs are the mirror of X's
    // and Z's.
    const float x[12] = {1, 0, 0, 0, c, s, 0, -s, c};
    const float y[12] = {c, 0, -s, 0, 1, 0, s, 0, c};
    const float z[12] = {c, -s, 0, s, c, 0, 0, 0, 1};
    const struct {
        void (*set)(float, Matrix4&);
        const float* expected;
    } cases[] = {{MatSetRotX, x}, {MatSetRotY, y}, {MatSetRotZ, z}};
    for (const auto& k : cases) {
        Matrix4 m = Filled(7);
        k.set(30, m);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) EXPECT_EQ(m.m[r * 4 + col], k.expected[r * 3 + col]);
        // The fourth column and the bottom row keep the marker 7, so the call writes only the nine
        // rotation elements.
        for (int i : {3, 7, 11, 12, 13, 14, 15}) EXPECT_EQ(m.m[i], 7.0f);
    }
}

TEST(GameMatrix, ProductsReadEverythingBeforeWriting)
{
    const Matrix4 a = Sample(0.1f), b = Sample(2.0f);
    Matrix4 sq = a;
    // Squaring in place must equal the reference product, which only holds if the inputs are read
    // before the results are written.
    MatMul(sq, sq);
    ExpectMat(sq, Mul(a, a), 1e-4f);

    Matrix4 m = a;
    MatMul(m, b);
    ExpectMat(m, Mul(a, b), 1e-4f);
    m = a;
    // MatPreMul puts its second argument on the left: m becomes b x a, the reverse of MatMul.
    MatPreMul(m, b);
    ExpectMat(m, Mul(b, a), 1e-4f);
    m = a;
    MatPreMul(m, m);
    ExpectMat(m, Mul(a, a), 1e-4f);

    m = a;
    // Only the 3x3 block is multiplied, as b's 3x3 times a's 3x3; the fourth column and bottom row
    // must keep a's values exactly.
    MatPreMulRotation(m, b);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float sum = 0;
            for (int k = 0; k < 3; ++k) sum += b.m[r * 4 + k] * a.m[k * 4 + c];
            EXPECT_NEAR(m.m[r * 4 + c], sum, 1e-4f);
        }
    }
    for (int i : {3, 7, 11, 12, 13, 14, 15}) EXPECT_EQ(m.m[i], a.m[i]);
}

TEST(GameMatrix, TransposeRotationInvertsRotationAndNegatesTranslation)
{
    Matrix4 m;
    MatIdentity(m);
    // Each call post-multiplies, so m holds a rotation about all three axes followed by a
    // translation of (1, 2, 3).
    MatRotX(25, m);
    MatRotY(-60, m);
    MatRotZ(140, m);
    MatTranslate(1, 2, 3, m);
    Matrix4 t;
    MatTransposeRotation(t, m);
    // The expected translation is the plain negation of m's, exact to the bit, not a rotated copy.
    EXPECT_EQ(t.m[12], -1.0f);
    EXPECT_EQ(t.m[13], -2.0f);
    EXPECT_EQ(t.m[14], -3.0f);
    // Elements (0, 1) and (2, 1) of t equal (1, 0) and (1, 2) of m, i.e. the 3x3 block is
    // transposed.
    EXPECT_EQ(t.m[1], m.m[4]);
    EXPECT_EQ(t.m[9], m.m[6]);
    Matrix4 r = m;
    // For a pure rotation R, R^T x R is identity, so only the nine rotation elements are compared.
    MatPreMulRotation(r, t); // R^T R = I in the 3x3 part
    Matrix4 id;
    MatIdentity(id);
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(r.m[i], id.m[i], kEps);

    Matrix4 same = m;
    // In-place transposing must give exactly the same result as writing to a separate matrix.
    MatTransposeRotation(same, same);
    ExpectMat(same, t, 0);
}

TEST(GameMatrix, RotateActsAboutLocalAxesAndKeepsTranslation)
{
    Matrix4 m;
    MatIdentity(m);
    MatTranslate(5, 6, 7, m);
    MatRotY(90, m);
    // Each call multiplies on the left, so the last rotation applied ends up outermost in the
    // product.
    MatRotX(90, m); // m = Rx x Ry x T
    Matrix4 rx, ry, t;
    MatIdentity(rx);
    MatSetRotX(90, rx);
    MatIdentity(ry);
    MatSetRotY(90, ry);
    MatIdentity(t);
    MatTranslate(5, 6, 7, t);
    ExpectMat(m, Mul(rx, Mul(ry, t)));
    // Rotating on the left does not change the bottom row, so the translation stays at (5, 6, 7)
    // and m[15] at 1.
    EXPECT_EQ(m.m[12], 5.0f);
    EXPECT_EQ(m.m[15], 1.0f);
}

TEST(GameMatrix, ScalesAndIdentities)
{
    Matrix4 m = Filled(2);
    // The argument acts as a percentage: 50 puts 0.5 on the diagonal, and every other element,
    // including the 2s, becomes identity.
    MatSetScale(50, m);
    Matrix4 e;
    MatIdentity(e);
    e.m[0] = e.m[5] = e.m[10] = 0.5f;
    ExpectMat(m, e, 0);

    m = Sample(1.0f);
    const Matrix4 a = m;
    // 200 doubles column 1 in all four rows, and columns 0 and 2 stay exactly as they were.
    MatScaleY(200, m);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(m.m[r * 4 + 0], a.m[r * 4 + 0]);
        EXPECT_EQ(m.m[r * 4 + 1], a.m[r * 4 + 1] * 2.0f);
        EXPECT_EQ(m.m[r * 4 + 2], a.m[r * 4 + 2]);
    }
    m = a;
    MatScale(300, m);
    Matrix4 s;
    MatSetScale(300, s);
    ExpectMat(m, Mul(a, s), 1e-4f);
    m = a;
    MatScaleX(10, m);
    MatScaleZ(10, m);
    // Scaling X and Z by 10 scales columns 0 and 2 by 0.1, so m[4] (row 1, column 0) and m[14]
    // (row 3, column 2) shrink while m[13] in column 1 does not.
    EXPECT_FLOAT_EQ(m.m[4], a.m[4] * 0.1f);
    EXPECT_FLOAT_EQ(m.m[14], a.m[14] * 0.1f);
    EXPECT_EQ(m.m[13], a.m[13]);

    m = Filled(9);
    // Only the 3x3 block becomes identity; the bottom row keeps the marker 9.
    MatIdentity3(m);
    EXPECT_EQ(m.m[5], 1.0f);
    EXPECT_EQ(m.m[6], 0.0f);
    EXPECT_EQ(m.m[12], 9.0f);
    EXPECT_EQ(m.m[15], 9.0f);
    Matrix4 c;
    MatCopy(c, a);
    ExpectMat(c, a, 0);
}

TEST(GameMatrix, Frustum)
{
    Matrix4 m = Filled(5);
    // With l = -2, r = 2, b = -1, t = 1, n = 1, f = 101: 2n/(r-l) = 0.5, 2n/(t-b) = 1,
    // -(f+n)/(f-n) = -1.02, -2fn/(f-n) = -2.02; every other element, the marker 5s included, is
    // overwritten.
    MatFrustum(-2, 2, -1, 1, 1, 101, m);
    Matrix4 e{};
    e.m[0] = 0.5f;
    e.m[5] = 1.0f;
    e.m[8] = 0.0f;
    e.m[9] = 0.0f;
    e.m[10] = -102.0f / 100.0f;
    e.m[11] = -1.0f;
    e.m[14] = -202.0f / 100.0f;
    ExpectMat(m, e, 1e-6f);
    // An off-centre window gives (r+l)/(r-l) = 4/4 = 1 and (t+b)/(t-b) = 2/2 = 1.
    MatFrustum(0, 4, 0, 2, 1, 3, m);
    EXPECT_FLOAT_EQ(m.m[8], 1.0f);
    EXPECT_FLOAT_EQ(m.m[9], 1.0f);
}

TEST(GameMatrix, LookDir)
{
    Matrix4 m = Filled(4);
    // The direction is normalised, (0, 0, 5) becomes +Z, and a null up gives the identity frame;
    // only elements 12 to 14 keep the marker 4.
    MatLookDir({0, 0, 5}, nullptr, m);
    Matrix4 e;
    MatIdentity(e);
    e.m[12] = e.m[13] = e.m[14] = 4; // translation untouched
    ExpectMat(m, e);

    const Vector3 up{0, 0, 1};
    MatLookDir({1, 0, 0}, &up, m);
    // z = +X, x = z x (0, 0, -1) = (0, 1, 0), y = z x x = (0, 0, 1)
    ExpectVec({m.m[0], m.m[1], m.m[2]}, 0, 1, 0);
    ExpectVec({m.m[4], m.m[5], m.m[6]}, 0, 0, 1);
    ExpectVec({m.m[8], m.m[9], m.m[10]}, 1, 0, 0);

    // Looking straight up still gives an orthonormal frame.
    MatLookDir({0, 3, 0}, nullptr, m);
    // With a null up and a direction along +Y, the test only asks for z = +Y and unit,
    // perpendicular x and y.
    const Vector3 x{m.m[0], m.m[1], m.m[2]}, y{m.m[4], m.m[5], m.m[6]}, z{m.m[8], m.m[9], m.m[10]};
    ExpectVec(z, 0, 1, 0);
    EXPECT_NEAR(VecLength(x), 1, kEps);
    EXPECT_NEAR(VecLength(y), 1, kEps);
    EXPECT_NEAR(VecDot(x, y), 0, kEps);
    EXPECT_NEAR(VecDot(x, z), 0, kEps);
}

TEST(GameMatrix, OrientationMatchAndArray9)
{
    Matrix4 a, b;
    MatIdentity(a);
    MatIdentity(b);
    // Identical frames score 1 and a frame with all three axes reversed scores 0; a quarter turn
    // about Z keeps one axis and makes two perpendicular, giving 4/6.
    EXPECT_FLOAT_EQ(MatOrientationMatch(a, b), 1.0f);
    for (int i : {0, 5, 10}) b.m[i] = -1;
    EXPECT_FLOAT_EQ(MatOrientationMatch(a, b), 0.0f);
    MatIdentity(b);
    MatSetRotZ(90, b);
    EXPECT_NEAR(MatOrientationMatch(a, b), 4.0f / 6.0f, kEps);

    Matrix4 m;
    for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i);
    float out[9];
    MatRotationToArray9(m, out);
    // The nine values are the 3x3 block transposed: out[i * 3 + j] = m[j * 4 + i].
    const float expected[9] = {0, 4, 8, 1, 5, 9, 2, 6, 10};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], expected[i]);
    // A null output must be accepted and must not crash the test.
    MatRotationToArray9(m, nullptr);
}

TEST(GameMatrix, VectorTransforms)
{
    Matrix4 m;
    MatIdentity(m);
    MatTranslate(2, 4, 6, m);
    m.m[15] = 2;
    Vector3 out;
    // With w = 2, (2, 4, 6) is moved to (4, 8, 12) and divided by 2, giving back (2, 4, 6).
    VecTransformPointW(m, {2, 4, 6}, out);
    ExpectVec(out, 2, 4, 6, 0);

    MatIdentity(m);
    MatRotY(37, m);
    MatRotX(-80, m);
    MatTranslate(100, 100, 100, m);
    const Vector3 local{1, -2, 3};
    Vector3 world, back, viaRotate;
    // Both calls must agree exactly, and the transposed form must undo them, because the block is
    // a pure rotation; the translation of 100 must be ignored.
    VecMulMat3(world, local, m);
    MatRotateVec(m, local, viaRotate);
    ExpectVec(viaRotate, world.x, world.y, world.z, 0);
    VecMulMat3T(back, world, m);
    ExpectVec(back, 1, -2, 3);
    EXPECT_NEAR(VecLength(world), VecLength(local), kEps); // no translation
    Vector3 same = local;
    // Input and output may be the same vector.
    VecMulMat3(same, same, m);
    ExpectVec(same, world.x, world.y, world.z, 0);
}

TEST(GameTables, SinCosEntriesAndNearestHalfDegree)
{
    // Tables must be built before lookup, and the ready check is expected to return 255
    // afterwards.
    BuildSinCosTables();
    EXPECT_EQ(SinCosTablesReady(), 255);
    const auto entry = [](int i, bool sine) {
        // Entry i holds the sine or cosine of i half-degrees, so the 720 entries cover a full
        // turn.
        const float r = static_cast<float>(i) * 0.5f * 0.017453292f;
        return static_cast<float>(sine ? std::sin(static_cast<double>(r)) : std::cos(static_cast<double>(r)));
    };
    // Lookup doubles the angle and rounds to the nearest entry: 89.8 becomes 179.6, which rounds
    // to 180; 359.9 becomes 719.8, which rounds to 720 and wraps to 0.
    EXPECT_EQ(TableSin(89.8f), entry(180, true));
    EXPECT_EQ(TableCos(359.9f), entry(0, false));
    EXPECT_EQ(TableCos(359.6f), entry(719, false));
    EXPECT_EQ(TableSin(30.2f), entry(60, true));
    EXPECT_EQ(TableSin(30.3f), entry(61, true));
    // 765 degrees becomes 1530 half-degrees, which is 90 mod 1440; -90 becomes -180, which is
    // entry 540.
    EXPECT_EQ(TableSin(720.0f + 45.0f), entry(90, true));
    EXPECT_EQ(TableSin(-0.5f), entry(719, true)); // negative angles wrap to the nearest entry
    EXPECT_EQ(TableSin(-90.0f), entry(540, true));
    // A NaN angle must fall on entry 0, not index out of the table.
    EXPECT_EQ(TableSin(NAN), entry(0, true));
    EXPECT_NEAR(TableSin(30), 0.5f, 1e-6f);
}

// The sight's easing (rate 8) at frame times from a sixtieth of a second to
// a time-compressed frame of 3.2 s: never past the target, from either
// side, and the same time in any number of frames covers the same share.
TEST(GameEasing, NeverPassesTheTargetAndCoversTheSameShareInAnyFrames)
{
    for (const float seconds : {1.0f / 60, 0.05f, 0.25f, 0.8f, 3.2f}) {
        // Approaches from below and from above, 900 apart, for 1000 frames at each frame time.
        float up = 100.0f, down = 1000.0f;
        for (int frame = 0; frame < 1000; ++frame) {
            up = EaseToward(up, 1000.0f, 8.0f, seconds);
            down = EaseToward(down, 100.0f, 8.0f, seconds);
            ASSERT_TRUE(up >= 100.0f && up <= 1000.0f) << seconds << " s, frame " << frame << ": " << up;
            ASSERT_TRUE(down >= 100.0f && down <= 1000.0f) << seconds << " s, frame " << frame << ": " << down;
        }
        EXPECT_NEAR(up, 1000.0f, 1e-3f) << seconds;
        EXPECT_NEAR(down, 100.0f, 1e-3f) << seconds;
    }
    // A tenth of a second as 2 frames at 20 a second and as 6 at 60: both
    // leave e^-0.8 of the way.
    float twenty = 1000.0f, sixty = 1000.0f;
    for (int frame = 0; frame < 2; ++frame)
        twenty = EaseToward(twenty, 100.0f, 8.0f, 0.05f);
    for (int frame = 0; frame < 6; ++frame)
        sixty = EaseToward(sixty, 100.0f, 8.0f, 1.0f / 60);
    // Total rate x time is 8 x 0.1 = 0.8 both ways, so the distance left is 900 x e^-0.8, about
    // 404.
    const float exact = 100.0f + 900.0f * std::exp(-0.8f);
    EXPECT_NEAR(twenty, exact, 0.01f);
    EXPECT_NEAR(sixty, exact, 0.01f);
    // A short step covers about rate x time, as the plain step would.
    EXPECT_NEAR(EaseShare(0.2f, 0.05f), 0.01f, 1e-4f);
}

// A zero, negative or NaN rate or time must give a share of 0 and leave the value exactly where it
// was.
TEST(GameEasing, NoTimeNoRateOrNotANumberMovesNothing)
{
    const struct {
        float rate, seconds;
    } kCases[] = {{8.0f, 0.0f}, {0.0f, 0.05f}, {-1.0f, 0.05f}, {8.0f, -0.05f}, {NAN, 0.05f}, {8.0f, NAN}};
    for (const auto& c : kCases) {
        EXPECT_EQ(EaseShare(c.rate, c.seconds), 0.0f) << c.rate << " " << c.seconds;
        EXPECT_EQ(EaseToward(640.0f, 100.0f, c.rate, c.seconds), 640.0f) << c.rate << " " << c.seconds;
    }
    // Infinite time covers the whole distance, landing exactly on the target.
    EXPECT_EQ(EaseShare(8.0f, INFINITY), 1.0f);
    EXPECT_EQ(EaseToward(640.0f, 100.0f, 8.0f, INFINITY), 100.0f);
}

} // namespace
