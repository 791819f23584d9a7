// spectrum.cpp - the first pair component by component (both real), the
// remaining (n - 2) / 2 pairs as complex products.
#include "spectrum.h"

namespace {

template <typename T>
void product(T* x, const double* y, unsigned long n)
{
    if (!x || !y || n < 1)
        return;
    x[0] = (T)(x[0] * y[0]);
    if (n < 2)
        return;
    x[1] = (T)(x[1] * y[1]);
    if (n < 4)
        return;
    for (unsigned long k = 2; k + 1 < n; k += 2) {
        double ar = x[k], ai = x[k + 1], br = y[k], bi = y[k + 1];
        x[k] = (T)(ar * br - ai * bi);
        x[k + 1] = (T)(ar * bi + ai * br);
    }
}

} // namespace

void SpectrumProduct(double* x, const double* y, unsigned long n) { product(x, y, n); }
void SpectrumProduct(float* x, const double* y, unsigned long n) { product(x, y, n); }
