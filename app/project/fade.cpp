// fade.cpp - fade lengths that fit their event, the split of a fade block,
// the fade curves, and the quick edge fades that hide clicks where an event
// cuts into its media.
#include "projectinternal.h"

using namespace project;

namespace {
const LONG kQuickFadesOn = 10249;
const LONG kQuickFadeLength = 10250;
}

void Fade_Clamp(YQFADE* fade, NANOTIME length)
{
    if (length < 0)
        length = 0;
    if (fade->ntIn < 0)
        fade->ntIn = 0;
    if (fade->ntOut < 0)
        fade->ntOut = 0;
    // Compared without forming the sum, which could overflow for huge lengths.
    if (fade->ntIn <= length && fade->ntOut <= length - fade->ntIn)
        return;
    if (fade->ntIn == 0) {
        fade->ntOut = length;
    } else if (fade->ntOut == 0) {
        fade->ntIn = length;
    } else {
        const double in = (double)fade->ntIn, out = (double)fade->ntOut;
        fade->ntIn = (NANOTIME)(in / (in + out) * (double)length);
        if (fade->ntIn > length)
            fade->ntIn = length;
        fade->ntOut = length - fade->ntIn;
    }
}

void Fade_Split(YQFADE* left, YQFADE* right, NANOTIME total, NANOTIME offset)
{
    *right = *left;
    if (offset <= 0) {
        left->ntIn = left->ntOut = 0;
        Fade_Clamp(right, total);
    } else if (offset >= total) {
        Fade_Clamp(left, total);
        return;
    } else {
        if (left->ntIn > offset)
            left->ntIn = offset;
        left->ntOut = 0;
        right->ntIn = 0;
        if (right->ntOut > total - offset)
            right->ntOut = total - offset;
    }
    left->fdwState |= YQFS_NEWLEFT;
    right->fdwState &= ~(YQFS_AUTOXFADE | YQFS_SAVEDIN);
    right->fdwState |= YQFS_NEWRIGHT;
}

double Fade_GetLevel(LONG curve, double l0, NANOTIME t0, double l1, NANOTIME t1, NANOTIME t)
{
    // A fade of no length is at its end level; the arithmetic is in double
    // so that long fades cannot overflow.
    if (t1 <= t0)
        return l1;
    const double d = (double)t1 - (double)t0;
    const double q = d * d > 1.0 ? d * d : 1.0;
    const double x = (double)t - (double)t0;
    if (curve == -2)
        return l0 + x * x * (l1 - l0) / q;
    if (curve == 2) {
        const double r = (double)t1 - (double)t;
        return l1 - r * r * (l1 - l0) / q;
    }
    return l0 + (l1 - l0) * x / d;
}

void Event_UpdateEdgeFades(YQTRACKEVENT* event, DWORD sides)
{
    YQREGION* take = event->pActiveTake;
    if (!take || !(event->fdwState & YQES_QUICKFADES) || !Prefs_Long(kQuickFadesOn, 1))
        return;
    const NANOTIME quick = Prefs_Time(kQuickFadeLength, 100000);
    YQFADE& f = event->Fade;
    if (sides & YQ_EDGE_START) {
        if (take->ntStrmStart != 0) {
            if (f.ntIn < quick)
                f.ntIn = quick;
        } else if (f.ntIn == quick) {
            f.ntIn = 0;
        }
        if (f.ntIn > event->ntLength)
            f.ntIn = event->ntLength;
    }
    if (sides & YQ_EDGE_END) {
        const NANOTIME s = takeStreamLength(event, take);
        if (s > 0) {
            if (event->ntLength < s - take->ntStrmStart) {
                if (f.ntOut < quick)
                    f.ntOut = quick;
            } else if (f.ntOut == quick) {
                f.ntOut = 0;
            }
        }
    }
    if (f.ntOut > event->ntLength - f.ntIn)
        f.ntOut = event->ntLength - f.ntIn;
    if (f.ntOut < 0)
        f.ntOut = 0;
}
