// waveoutrecord.cpp - the wave output's persisted record: the 80-byte
// settings record that Save writes and Load reads, field by field.
#include "waveout.h"

#include <math.h>
#include <string.h>

#include "talunk/audioformat.h"
#include "talunk/debug.h"
#include "talunk/language.h"

namespace talunk::engine {

namespace {

// The record written by Save and read by Load, 80 bytes, field by field.
#pragma pack(push, 1)
struct OutputRecord {
    DWORD version;
    double measuredRate;
    double clockRate;
    DWORD interpolate;
    double ratio;
    double clockRatio;
    double minRatio;
    DWORD selfMaster;
    DWORD reserved1;
    double maxDeviation;
    double reserved2;
    DWORD noPreroll;
    LONG bias;
};
#pragma pack(pop)
static_assert(sizeof(OutputRecord) == 80, "output device record is 80 bytes");

}  // namespace


// ---- persisted record ------------------------------------------------------

HRESULT WaveOut::Load(IStream* stream)
{
    FieldStream s(stream);
    DWORD version = 0;
    if (!s.get(version))
        return S_FALSE;
    if (version != 0)
        return S_OK;
    OutputRecord r = {};
    if (!s.get((BYTE*)&r + 4, sizeof r - 4))
        return S_FALSE;
    // Values from a stream are kept only when they make sense.
    measuredRate_ = clampedDouble(r.measuredRate, 0.0, 1e6, 0.0);
    clockRate_ = clampedDouble(r.clockRate, 0.0, 1e6, 0.0);
    c.interpolate = r.interpolate ? 1 : 0;
    minRatio_ = clampedDouble(r.minRatio, 0.1, 1.0, 0.25);
    ratio_ = null_ ? clampedDouble(r.ratio, 0.1, 2.0, 1.0) : limitRatio(clampedDouble(r.ratio, 0.1, 2.0, 1.0), minRatio_);
    clockRatio_ = clampedDouble(r.clockRatio, 0.1, 2.0, 1.0);
    c.selfMaster = r.selfMaster ? 1 : 0;
    maxDeviation_ = clampedDouble(r.maxDeviation, 0.0, 0.5, 0.1);
    reserved09_ = clampedDouble(r.reserved2, 0.0, 1.0, 0.9);
    noPreroll_ = r.noPreroll ? 1 : 0;
    c.bias = r.bias;
    return S_OK;
}

HRESULT WaveOut::Save(IStream* stream, BOOL)
{
    OutputRecord r = {};
    r.version = 0;
    r.measuredRate = measuredRate_;
    r.clockRate = clockRate_;
    r.interpolate = c.interpolate;
    r.ratio = ratio_;
    r.clockRatio = clockRatio_;
    r.minRatio = minRatio_;
    r.selfMaster = c.selfMaster;
    r.maxDeviation = maxDeviation_;
    r.reserved2 = reserved09_;
    r.noPreroll = noPreroll_;
    r.bias = c.bias;
    return FieldStream(stream).put(&r, sizeof r) ? S_OK : STG_E_WRITEFAULT;
}

HRESULT WaveOut::GetSizeMax(UINT64* size)
{
    if (!size)
        return E_POINTER;
    *size = sizeof(OutputRecord);
    return S_OK;
}

}  // namespace talunk::engine
