// The 2-D vector and matrix exports: order of composition and the cases
// whose results are defined exactly.  Random cases against numpy are in
// tests/kernel/interop/geometry2d_test.py.
#include <gtest/gtest.h>
#include <math.h>
#include "talunk.h"

TEST(Geometry2D, TranslateThenScale)
{
    YQMATRIX2D m;
    YqMatrix2DMakeIdentity(&m);
    YqMatrix2DTranslate(3, 4, &m);
    YqMatrix2DScale(2, 2, &m);
    const double want[9] = {2, 0, 6, 0, 2, 8, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m.m[i], want[i]) << i;
    const YQVECTOR2D p = {1, 1};
    YQVECTOR2D q;
    YqTransform(&p, &q, &m);
    EXPECT_EQ(q.x, 8);
    EXPECT_EQ(q.y, 10);
}

TEST(Geometry2D, QuarterTurn)
{
    YQMATRIX2D m;
    YqMatrix2DMakeIdentity(&m);
    YqMatrix2DRotate(M_PI / 2, &m);
    YQVECTOR2D v = {1, 0};
    YqTransformInPlace(&v, &m);
    // x is cos(pi / 2) of the double nearest pi / 2: about 6.1e-17, not 0.
    EXPECT_GT(v.x, 6.0e-17);
    EXPECT_LT(v.x, 6.2e-17);
    EXPECT_EQ(v.y, 1.0);
}

TEST(Geometry2D, PerspectiveRowDoesNotMapPoints)
{
    YQMATRIX2D m = {{1, 2, 3, 4, 5, 6, 0.5, 0.25, 9}};
    const YQVECTOR2D p = {2, -1};
    YQVECTOR2D q;
    YqTransform(&p, &q, &m);
    EXPECT_EQ(q.x, 1 * 2 + 2 * -1 + 3);
    EXPECT_EQ(q.y, 4 * 2 + 5 * -1 + 6);
    // It passes through concatenation: identity x m keeps it.
    YQMATRIX2D id;
    YqMatrix2DMakeIdentity(&id);
    YqMatrix2DConcatenate(&id, &m);
    EXPECT_EQ(m.m[6], 0.5);
    EXPECT_EQ(m.m[7], 0.25);
    EXPECT_EQ(m.m[8], 9);
}

TEST(Geometry2D, Vectors)
{
    YQVECTOR2D v = {3, 4};
    EXPECT_EQ(YqVector2DMagnitude(&v), 5);
    YqVector2DUnit(&v);
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    EXPECT_DOUBLE_EQ(v.y, 0.8);
    YQVECTOR2D z = {0, 0};
    YqVector2DUnit(&z);
    EXPECT_TRUE(isnan(z.x) && isnan(z.y));
    YQVECTOR2D a = {1, 2}, b = {10, 20}, out = {7, 7};
    YqVector2DCross(&a, &b, &out);
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(out.y, 7);
    YqVector2DSubtract(&a, &b, &a);  // out may be an input
    EXPECT_EQ(a.x, -9);
    EXPECT_EQ(a.y, -18);
    YQVECTOR2D n = {3, 4};
    YqVector2DUnitNormal(&n);
    EXPECT_DOUBLE_EQ(n.x, -0.8);
    EXPECT_DOUBLE_EQ(n.y, 0.6);
}
