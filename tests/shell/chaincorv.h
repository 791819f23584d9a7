// chaincorv.h - what the chain window's suite needs of the track effects
// library (yqcorv1.h, whose helpers clash with the kernel's header in one
// source file): the compressor's and the EQ's classes and their parameters
// read from a plug-in.
#pragma once
#include <windows.h>
#include <unknwn.h>

namespace chaincorv {

const CLSID& compressorClass();
const CLSID& eqClass();

struct Compressor {
    float inputGain, outputGain, threshold, ratio;
    int autoGain, smoothSaturation;
};
// The parameters of a compressor plug-in (any of its interfaces); false
// when it is none.
bool compressorParams(IUnknown* plugin, Compressor* out);

// One band of an EQ: gain in 0.1 dB, frequency in Hz.
struct EqBand {
    int gain, frequency;
};
// Band b of an EQ plug-in; false when it is none.
bool eqBand(IUnknown* plugin, int b, EqBand* out);

}  // namespace chaincorv
