// iirdesign.h - helpers of the filter design shared inside the kernel.
#pragma once
#include <complex>

// Principal complex square root as the filter designs take it: the
// imaginary part negative when the radicand's is, a negative part under a
// root counted as 0.
std::complex<double> YqIirPrincipalSqrt(std::complex<double> v);
