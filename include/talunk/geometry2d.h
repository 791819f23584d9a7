/* talunk/geometry2d.h - 2-D vectors and 3 x 3 affine matrices in double precision. */
#ifndef TALUNK_GEOMETRY2D_H
#define TALUNK_GEOMETRY2D_H

#include "talunk/base.h"

typedef struct YQVECTOR2D {
    double x, y;
} YQVECTOR2D;

/* Row-major: m[3 r + c]; points are column vectors (x, y, 1), the
 * translation sits in the third column. */
typedef struct YQMATRIX2D {
    double m[9];
} YQMATRIX2D;

#ifdef __cplusplus
static_assert(sizeof(YQVECTOR2D) == 16 && sizeof(YQMATRIX2D) == 72, "vector and matrix layouts");
#endif

/* out = a + b (out may be a or b). */
YQEXPORT void YQAPI YqVector2DAdd(const YQVECTOR2D* a, const YQVECTOR2D* b, YQVECTOR2D* out);
/* out = a - b (out may be a or b). */
YQEXPORT void YQAPI YqVector2DSubtract(const YQVECTOR2D* a, const YQVECTOR2D* b, YQVECTOR2D* out);
/* Writes nothing: a cross product has no 2-D vector result. */
YQEXPORT void YQAPI YqVector2DCross(const YQVECTOR2D* a, const YQVECTOR2D* b, YQVECTOR2D* out);
YQEXPORT double YQAPI YqVector2DDot(const YQVECTOR2D* a, const YQVECTOR2D* b);
YQEXPORT double YQAPI YqVector2DMagnitude(const YQVECTOR2D* v);
/* Divides v by its magnitude in place. */
YQEXPORT void YQAPI YqVector2DUnit(YQVECTOR2D* v);
/* v becomes its normal (-y, x): v turned a quarter turn counter-clockwise (y up). */
YQEXPORT void YQAPI YqVector2DNormal(YQVECTOR2D* v);
/* The normal, divided by its magnitude. */
YQEXPORT void YQAPI YqVector2DUnitNormal(YQVECTOR2D* v);
YQEXPORT void YQAPI YqMatrix2DMakeIdentity(YQMATRIX2D* m);
/* b = a x b (a and b must differ). */
YQEXPORT void YQAPI YqMatrix2DConcatenate(const YQMATRIX2D* a, YQMATRIX2D* b);
/* m = R(angle) x m, angle in radians. */
YQEXPORT void YQAPI YqMatrix2DRotate(double angle, YQMATRIX2D* m);
YQEXPORT void YQAPI YqMatrix2DTranslateV(const YQVECTOR2D* v, YQMATRIX2D* m);
YQEXPORT void YQAPI YqMatrix2DTranslate(double x, double y, YQMATRIX2D* m);
YQEXPORT void YQAPI YqMatrix2DScaleV(const YQVECTOR2D* v, YQMATRIX2D* m);
YQEXPORT void YQAPI YqMatrix2DScale(double x, double y, YQMATRIX2D* m);
/* out = m applied to p (out must differ from p). */
YQEXPORT void YQAPI YqTransform(const YQVECTOR2D* p, YQVECTOR2D* out, const YQMATRIX2D* m);
YQEXPORT void YQAPI YqTransformInPlace(YQVECTOR2D* v, const YQMATRIX2D* m);

#endif
