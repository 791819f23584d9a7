// chaincorv.cpp - the track effects library's classes and the compressor's
// and the EQ's parameters for the chain window's suite (chaincorv.h).
#include <initguid.h>
#include "chaincorv.h"
#include "yqcorv1.h"

namespace chaincorv {

const CLSID& compressorClass() { return CLSID_CorvCompressor; }
const CLSID& eqClass() { return CLSID_CorvEq; }

// When the interface is missing, out stays untouched; once it is found, out is written even if
// GetParams fails, so callers go by the return value.
bool compressorParams(IUnknown* plugin, Compressor* out)
{
    IYqCompressorParams* params = nullptr;
    if (!plugin || FAILED(plugin->QueryInterface(IID_IYqCompressorParams, reinterpret_cast<void**>(&params))))
        return false;
    CompressorParams p{};
    const bool ok = SUCCEEDED(params->GetParams(&p));
    // The values are already copied into p, so the reference from QueryInterface can go before
    // they are used.
    params->Release();
    *out = Compressor{p.inputGain, p.outputGain, p.threshold, p.ratio, p.autoGain, p.smoothSaturation};
    return ok;
}

bool eqBand(IUnknown* plugin, int b, EqBand* out)
{
    IYqEqParams* params = nullptr;
    // The band is checked before it indexes the arrays: 0 to 3 pass, -1 and 4 return false.
    if (!plugin || b < 0 || b > 3 || FAILED(plugin->QueryInterface(IID_IYqEqParams, reinterpret_cast<void**>(&params))))
        return false;
    EqParams p{};
    const bool ok = SUCCEEDED(params->GetParams(&p));
    params->Release();
    *out = EqBand{p.gain[b], p.frequency[b]};
    return ok;
}

}  // namespace chaincorv
