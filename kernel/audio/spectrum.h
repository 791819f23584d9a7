// spectrum.h - products of packed real spectra (inside the kernel only).
#pragma once

// Multiplies a packed real spectrum of n values ([0] X(0), [1] X(n/2), then
// (Re, Im) pairs) in place by a packed spectrum of doubles.
void SpectrumProduct(double* x, const double* y, unsigned long n);
void SpectrumProduct(float* x, const double* y, unsigned long n);
