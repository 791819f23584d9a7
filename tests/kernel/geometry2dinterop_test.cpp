// Windows half of the geometry interop test (tests/kernel/interop/geometry2d_test.py):
// for each input record of cases.bin, builds matrices with the exports,
// maps a point, concatenates two caller matrices and does the vector
// arithmetic, and writes every result as doubles.
#include <gtest/gtest.h>
#include <string.h>
#include <vector>
#include "interopfiles.h"
#include "talunk.h"
#include "test_paths.h"

namespace {

struct Case {
    double angle, tx, ty, sx, sy, px, py;
    double a[9], b[9];
};
static_assert(sizeof(Case) == 25 * 8, "case record");

}  // namespace

TEST(DISABLED_Geometry2DInterop, RunCases)
{
    const std::string dir = interopOutDir();
    ASSERT_FALSE(dir.empty());
    const std::vector<BYTE> in = interopRead(dir + "\\cases.bin");
    ASSERT_EQ(in.size() % sizeof(Case), 0u);
    std::vector<double> out;
    for (size_t i = 0; i < in.size() / sizeof(Case); ++i) {
        Case c;
        memcpy(&c, in.data() + i * sizeof(Case), sizeof(Case));
        // Rotate, then translate, then scale; the inverse undoes them in reverse.
        YQMATRIX2D m, inv;
        YqMatrix2DMakeIdentity(&m);
        YqMatrix2DRotate(c.angle, &m);
        const YQVECTOR2D t = {c.tx, c.ty}, s = {c.sx, c.sy};
        YqMatrix2DTranslateV(&t, &m);
        YqMatrix2DScale(c.sx, c.sy, &m);
        YqMatrix2DMakeIdentity(&inv);
        YqMatrix2DScale(1.0 / c.sx, 1.0 / c.sy, &inv);
        YqMatrix2DTranslate(-c.tx, -c.ty, &inv);
        YqMatrix2DRotate(-c.angle, &inv);
        YQMATRIX2D m2;
        YqMatrix2DMakeIdentity(&m2);
        YqMatrix2DScaleV(&s, &m2);
        const YQVECTOR2D p = {c.px, c.py};
        YQVECTOR2D q, r = p;
        YqTransform(&p, &q, &m);
        YqTransformInPlace(&r, &m);
        YQMATRIX2D a, b;
        memcpy(a.m, c.a, sizeof(a.m));
        memcpy(b.m, c.b, sizeof(b.m));
        YqMatrix2DConcatenate(&a, &b);
        YQVECTOR2D sum, diff, unit = p, normal = p, unitNormal = p, cross = {123.0, 456.0};
        YqVector2DAdd(&p, &t, &sum);
        YqVector2DSubtract(&p, &t, &diff);
        YqVector2DCross(&p, &t, &cross);
        YqVector2DUnit(&unit);
        YqVector2DNormal(&normal);
        YqVector2DUnitNormal(&unitNormal);
        out.insert(out.end(), m.m, m.m + 9);
        out.insert(out.end(), inv.m, inv.m + 9);
        out.insert(out.end(), m2.m, m2.m + 9);
        out.insert(out.end(), {q.x, q.y, r.x, r.y});
        out.insert(out.end(), b.m, b.m + 9);
        out.insert(out.end(), {sum.x, sum.y, diff.x, diff.y, cross.x, cross.y, YqVector2DDot(&p, &t),
                               YqVector2DMagnitude(&p), unit.x, unit.y, normal.x, normal.y, unitNormal.x,
                               unitNormal.y});
    }
    ASSERT_TRUE(interopWrite(dir + "\\results.bin", out.data(), out.size() * sizeof(double)));
}
