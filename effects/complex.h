// complex.h - the complex-number helpers of the EQ design, the library's
// own copies.
#pragma once
#include <cmath>

namespace corv {

// Plain value arithmetic on complex numbers: the helpers take and return copies and keep no state.
struct tCOMPLEX {
    double re;
    double im;
};

inline tCOMPLEX ComplexAdd(tCOMPLEX a, tCOMPLEX b) { return {a.re + b.re, a.im + b.im}; }
inline tCOMPLEX ComplexSub(tCOMPLEX a, tCOMPLEX b) { return {a.re - b.re, a.im - b.im}; }
inline tCOMPLEX ComplexNeg(tCOMPLEX a) { return {0 - a.re, 0 - a.im}; }
inline tCOMPLEX ComplexMul(tCOMPLEX a, tCOMPLEX b)
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
// Callers never divide by zero.
inline tCOMPLEX ComplexDiv(tCOMPLEX a, tCOMPLEX b)
{
    // Division multiplies by the conjugate of b; n is the squared magnitude of b.
    double n = b.re * b.re + b.im * b.im;
    return {(a.re * b.re + a.im * b.im) / n, (a.im * b.re - a.re * b.im) / n};
}
inline tCOMPLEX ComplexSquare(tCOMPLEX a) { return ComplexMul(a, a); }
// The principal square root.
inline tCOMPLEX ComplexSqrt(tCOMPLEX a)
{
    double r = std::hypot(a.re, a.im);
    // The squares of the root's two parts: for -4 + 0i, r = 4, x = 0 and y = 4, so the root is 0 +
    // 2i.
    double x = (r + a.re) / 2, y = (r - a.re) / 2;
    // Rounding could leave x or y a hair below zero, where sqrt would return NaN.
    double re = x < 0 ? 0 : std::sqrt(x);
    double im = y < 0 ? 0 : std::sqrt(y);
    return {re, a.im >= 0 ? im : -im};
}
inline double ComplexAbs(tCOMPLEX a) { return std::hypot(a.re, a.im); }
inline bool ComplexEqual(tCOMPLEX a, tCOMPLEX b) { return a.re == b.re && a.im == b.im; }
inline tCOMPLEX ComplexUnit(double theta) { return {std::cos(theta), std::sin(theta)}; }

}  // namespace corv
