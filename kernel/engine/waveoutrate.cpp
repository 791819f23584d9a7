// waveoutrate.cpp - the wave output's rate estimators: the rate of the
// master device and of the reference clock, from which the playback ratio
// follows.
#include "waveout.h"

#include <math.h>
#include <string.h>

#include "talunk/audioformat.h"
#include "talunk/debug.h"
#include "talunk/language.h"

namespace talunk::engine {

// ---- rate estimators -------------------------------------------------------

void WaveOut::estimateMaster()
{
    if (nonPcm_)
        return;
    INT64 p = playedFrames();
    if (remembered_ < (INT64)rate()) {
        remembered_ = p;
        return;
    }
    remembered_ = 0;
    double own = 0.0, master = 0.0;
    INT64 pos = 0;
    double r = ratio_;
    if (!c.masterOut && !c.masterIn) {
        if (!c.selfMaster || MeasureRate(&own, &pos) != S_OK)
            return;
        r = 2.0 - own / rate();
    } else if (c.masterOut) {
        if (MeasureRate(&own, &pos) != S_OK || c.masterOut->MeasureRate(&master, &pos) != S_OK || master <= 0.0)
            return;
        r = 2.0 - own / master;
    } else {
        return;
    }
    if (isfinite(r))
        ratio_ = limitRatio(r, minRatio_);
}

void WaveOut::estimateClock()
{
    if (nonPcm_)
        return;
    DWORD t0 = 0, t1 = 0;
    if (c.clock->GetTimeMs(&t0) != S_OK)
        return;
    INT64 p = 0;
    if (FAILED(readPosition(&p)))
        return;
    if (c.clock->GetTimeMs(&t1) != S_OK)
        return;
    const double now = ((double)t0 + (double)t1) / 2.0;
    const double r0 = rate();
    const double sinceStart = now - (double)startMs_;
    const double elapsed = sinceStart - adjust_;
    if (elapsed < 0.0) {
        ratio_ = 1.0;
        return;
    }
    const bool early = p < (INT64)(3 * r0);
    if (!early && p - lastEstimate_ < (INT64)r0)
        return;
    double raw;
    if (early)
        raw = sinceStart > 0.0 ? 2.0 - (double)p / (r0 * sinceStart / 1000.0) : NAN;
    else
        raw = elapsed > 0.0 ? 2.0 - (double)(p - lastEstimate_) / (r0 * elapsed / 1000.0) : NAN;
    // Nothing measurable yet (no time elapsed): the ratio stays.
    if (!isfinite(raw))
        return;
    lastEstimate_ = p;
    adjust_ = sinceStart;
    const double lo = 1.0 - maxDeviation_, hi = 1.0 + maxDeviation_;
    raw = raw < lo ? lo : (raw > hi ? hi : raw);
    double w;
    if (p < (INT64)(2 * r0)) w = 0.0;
    else if (p < (INT64)(3 * r0)) w = 0.1;
    else if (p < (INT64)(4 * r0)) w = 0.2;
    else if (p < (INT64)(5 * r0)) w = 0.4;
    else if (p < (INT64)(6 * r0)) w = 0.6;
    else w = 0.7;
    Lock lock(c.mainLock);
    ratio_ = limitRatio(raw * (1.0 - w) + ratio_ * w, minRatio_);
}

}  // namespace talunk::engine
