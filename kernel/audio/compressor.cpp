// compressor.cpp - one gain per frame following a peak envelope through a
// threshold/ratio curve, smoothed with fixed attack and release, after an
// optional DC-blocking high-pass on every sample.
#include "talunk/compressor.h"

#include <cmath>
#include <cstdlib>

namespace {

// Coefficient that leaves a tenth of the distance to the target after the given time: 48000 Hz and
// 0.002 s give n = 96, and c to the power 96 is 0.1. A time shorter than one frame gives 0, an
// immediate jump.
double smoothing(long rate, double seconds)
{
    long n = (long)(rate * seconds);
    return n > 0 ? std::pow(0.1, 1.0 / (double)n) : 0.0;
}

template <typename T>
void compress(HYQCOMPDC k, T* dst, const T* src, DWORD frames, UINT channels)
{
    if (!k || !dst || !src || !channels)
        return;
    for (DWORD i = 0; i < frames; ++i, src += channels, dst += channels) {
        k->framePeak = 0.0;
        for (UINT c = 0; c < channels; ++c) {
            double x = src[c];
            // Channels from YQCOMPDC_MAXCHANNELS on pass unfiltered.
            if (k->removeDC && c < YQCOMPDC_MAXCHANNELS) {
                double& s = k->dcState[c];
                double y = 0.99964393716757 * x + 0.99928787433514 * s;
                // Under constant input the state settles, so y - s tends to 0 and the offset
                // disappears.
                x = y - s;
                s = y;
            }
            dst[c] = (T)x;
            double mag = std::fabs(x);
            if (mag > k->envelope)
                k->framePeak = mag;
        }
        // The held peak loses 0.1% per frame, halving in about 693 quiet frames.
        k->envelope *= 0.999;
        if (k->envelope < k->framePeak)
            k->envelope = k->framePeak;
        double g = k->envelope > k->threshold ? 1.0 + (k->threshold / k->envelope - 1.0) * k->slope : 1.0;
        double target = g * k->makeup;
        // A falling gain uses the attack coefficient, a rising one the slower release.
        double c = target < k->gainNow ? k->attackCoef : k->releaseCoef;
        k->coefNow = c;
        k->gainNow = target * (1.0 - c) + c * k->gainNow;
        // A second pass, because the shared gain depends on every channel of the frame.
        for (UINT ch = 0; ch < channels; ++ch)
            dst[ch] = (T)(dst[ch] * k->gainNow);
    }
}

} // namespace

YQEXPORT HRESULT YQAPI YqCompDCInit(HYQCOMPDC* handle, int create, double T, double R, double G, long rate,
                                    int removeDC)
{
    if (!handle)
        return E_POINTER;
    // Without create, the existing object gets new parameters but keeps gainNow and the filter
    // state, so the gain glides to its new target.
    if (create) {
        *handle = nullptr;
        HYQCOMPDC k = (HYQCOMPDC)calloc(1, sizeof(tYQCOMPDC));
        if (!k)
            return E_OUTOFMEMORY;
        *handle = k;
    } else if (!*handle) {
        return E_POINTER;
    }
    HYQCOMPDC k = *handle;
    k->threshold = std::pow(10.0, 0.05 * T);
    k->ratio = R;
    k->envelope = 0.0;
    k->makeup = std::pow(10.0, 0.05 * G) / std::pow(10.0, 0.05 * 0.7 * T);
    k->fullScaleGain = std::pow(10.0, 0.05 * (T - T / R));
    // The slope makes the gain equal fullScaleGain at envelope 1.0. T = 0 would divide 0 by 0,
    // hence the special case.
    k->slope = k->threshold == 1.0 ? 1.0 : (1.0 - k->fullScaleGain) / (1.0 - k->threshold);
    k->attackCoef = smoothing(rate, 0.002);
    k->releaseCoef = smoothing(rate, 0.03);
    k->coefNow = k->attackCoef;
    k->removeDC = removeDC;
    // Starts at the target for quiet input, avoiding a fade-in from the zeroed field.
    if (create)
        k->gainNow = k->makeup;
    return S_OK;
}

YQEXPORT void YQAPI YqCompDCClose(HYQCOMPDC k) { free(k); }

YQEXPORT void YQAPI YqCompDC(HYQCOMPDC k, float* dst, const float* src, DWORD frames, UINT channels)
{
    compress(k, dst, src, frames, channels);
}

void YQAPI YqCompDC(HYQCOMPDC k, double* dst, const double* src, DWORD frames, UINT channels)
{
    compress(k, dst, src, frames, channels);
}
