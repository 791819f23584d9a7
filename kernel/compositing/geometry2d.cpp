// geometry2d.cpp - 2-D vector arithmetic and 3 x 3 affine matrices.  Every
// builder multiplies its elementary matrix onto the left of the caller's, so
// the transform added last applies last to a point.
#include <math.h>
#include <string.h>
#include "talunk/geometry2d.h"

namespace {

void identity(YQMATRIX2D* m)
{
    // The matrix is stored row by row, so entries 0, 4 and 8 form the diagonal.
    memset(m, 0, sizeof(*m));
    m->m[0] = m->m[4] = m->m[8] = 1.0;
}

// b = a x b, the sums formed left to right.
void concatenate(const YQMATRIX2D* a, YQMATRIX2D* b)
{
    // b is both factor and result, so its old values are kept aside. a is not copied and must be a
    // different matrix.
    const YQMATRIX2D B = *b;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            s = s + a->m[3 * i + 0] * B.m[0 + j];
            s = s + a->m[3 * i + 1] * B.m[3 + j];
            s = s + a->m[3 * i + 2] * B.m[6 + j];
            b->m[3 * i + j] = s;
        }
}

// m = E x m for the identity E with two entries set.
void applyElementary(YQMATRIX2D* m, int i0, double v0, int i1, double v1)
{
    YQMATRIX2D e;
    identity(&e);
    e.m[i0] = v0;
    e.m[i1] = v1;
    concatenate(&e, m);
}

// Entries 2 and 5 are the constant terms of x and y. After a scale by 2, moving by 10 takes x = 3
// to 16.
void translate(double x, double y, YQMATRIX2D* m) { applyElementary(m, 2, x, 5, y); }

// A translation already in m is scaled too: after a move by 10, a scale by 2 takes x = 3 to 26.
void scale(double x, double y, YQMATRIX2D* m) { applyElementary(m, 0, x, 4, y); }

}  // namespace

YQEXPORT void YQAPI YqVector2DAdd(const YQVECTOR2D* a, const YQVECTOR2D* b, YQVECTOR2D* out)
{
    // Both sums are formed before out is written, so out may be one of the operands.
    const double x = a->x + b->x, y = a->y + b->y;
    out->x = x;
    out->y = y;
}

YQEXPORT void YQAPI YqVector2DSubtract(const YQVECTOR2D* a, const YQVECTOR2D* b, YQVECTOR2D* out)
{
    const double x = a->x - b->x, y = a->y - b->y;
    out->x = x;
    out->y = y;
}

YQEXPORT void YQAPI YqVector2DCross(const YQVECTOR2D*, const YQVECTOR2D*, YQVECTOR2D*) {}

YQEXPORT double YQAPI YqVector2DDot(const YQVECTOR2D* a, const YQVECTOR2D* b) { return a->x * b->x + a->y * b->y; }

YQEXPORT double YQAPI YqVector2DMagnitude(const YQVECTOR2D* v) { return sqrt(v->x * v->x + v->y * v->y); }

YQEXPORT void YQAPI YqVector2DUnit(YQVECTOR2D* v)
{
    // The length is taken before either component changes. A zero vector has none to divide by,
    // and 0 / 0 makes both components NaN.
    const double m = YqVector2DMagnitude(v);
    v->x /= m;
    v->y /= m;
}

YQEXPORT void YQAPI YqVector2DNormal(YQVECTOR2D* v)
{
    // A quarter turn that takes (1, 0) to (0, 1); the old x is saved because y still needs it.
    const double x = v->x;
    v->x = -v->y;
    v->y = x;
}

YQEXPORT void YQAPI YqVector2DUnitNormal(YQVECTOR2D* v)
{
    // The turn keeps the length, so (3, 4) becomes (-4, 3) and then (-0.8, 0.6).
    YqVector2DNormal(v);
    YqVector2DUnit(v);
}

YQEXPORT void YQAPI YqMatrix2DMakeIdentity(YQMATRIX2D* m) { identity(m); }

YQEXPORT void YQAPI YqMatrix2DConcatenate(const YQMATRIX2D* a, YQMATRIX2D* b) { concatenate(a, b); }

YQEXPORT void YQAPI YqMatrix2DRotate(double angle, YQMATRIX2D* m)
{
    // The angle is in radians, and the turn is about the origin, so it also swings any translation
    // already in m.
    const double c = cos(angle), s = sin(angle);
    YQMATRIX2D e;
    identity(&e);
    e.m[0] = c;
    e.m[1] = -s;
    e.m[3] = s;
    e.m[4] = c;
    concatenate(&e, m);
}

YQEXPORT void YQAPI YqMatrix2DTranslateV(const YQVECTOR2D* v, YQMATRIX2D* m) { translate(v->x, v->y, m); }

YQEXPORT void YQAPI YqMatrix2DTranslate(double x, double y, YQMATRIX2D* m) { translate(x, y, m); }

YQEXPORT void YQAPI YqMatrix2DScaleV(const YQVECTOR2D* v, YQMATRIX2D* m) { scale(v->x, v->y, m); }

YQEXPORT void YQAPI YqMatrix2DScale(double x, double y, YQMATRIX2D* m) { scale(x, y, m); }

YQEXPORT void YQAPI YqTransform(const YQVECTOR2D* p, YQVECTOR2D* out, const YQMATRIX2D* m)
{
    // p->x is read again after out->x is written, so p and out must be different vectors. The
    // matrix's third row is not used.
    out->x = (m->m[1] * p->y + p->x * m->m[0]) + m->m[2];
    out->y = (m->m[3] * p->x + m->m[4] * p->y) + m->m[5];
}

YQEXPORT void YQAPI YqTransformInPlace(YQVECTOR2D* v, const YQMATRIX2D* m)
{
    // The copy is what lets one vector be both input and output of YqTransform.
    const YQVECTOR2D p = *v;
    YqTransform(&p, v, m);
}
