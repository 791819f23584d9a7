// taper.cpp - the non-linear scales of the value controls: the audio taper
// and the octave taper, each a piecewise linear curve of the magnitude.
#include "controls.h"

namespace corv {

namespace {

struct TaperPoint {
    int x;
    int y;
};

// Both columns must rise strictly: the lookup takes the first point at or above the value, and the
// column step is the divisor in either direction.
const TaperPoint kAudio[] = {{0, 0},     {30, 250},  {60, 400},  {120, 500},
                             {250, 600}, {400, 800}, {700, 950}, {1000, 1000}};
const TaperPoint kOctave[] = {{0, 0},        {20, 1000},    {40, 2000},    {80, 3000},    {160, 4000},
                              {320, 5000},   {640, 6000},   {1280, 7000},  {2560, 8000},  {5120, 9000},
                              {10240, 10000}, {20480, 11000}, {40960, 12000}, {81920, 13000}};

// Interpolates between the two points around the magnitude, then puts the sign back, so the curve
// mirrors around zero. The inverse swaps the columns: audio 45 gives 250 + 15 * 150 / 30 = 325,
// and 325 gives 45 again. A magnitude past the last point comes back unchanged.
template <size_t N>
int map(const TaperPoint (&t)[N], int value, bool inverse)
{
    // Widened before negating, because the smallest int has no positive counterpart in int.
    long long v = value < 0 ? -(long long)value : value;
    auto from = [&](const TaperPoint& p) { return inverse ? p.y : p.x; };
    auto to = [&](const TaperPoint& p) { return inverse ? p.x : p.y; };
    if (v > from(t[N - 1]))
        return value;
    long long out = to(t[N - 1]);
    for (size_t i = 1; i < N; ++i) {
        if (v <= from(t[i])) {
            long long x0 = from(t[i - 1]), x1 = from(t[i]), y0 = to(t[i - 1]), y1 = to(t[i]);
            // The division truncates, so a round trip can lose a step: audio 121 gives 500, whose
            // inverse is 120.
            out = y0 + (v - x0) * (y1 - y0) / (x1 - x0);
            break;
        }
    }
    return int(value < 0 ? -out : out);
}

}  // namespace

int Taper_Audio(int value) { return map(kAudio, value, false); }
int Taper_AudioInverse(int value) { return map(kAudio, value, true); }
int Taper_Octave(int value) { return map(kOctave, value, false); }
int Taper_OctaveInverse(int value) { return map(kOctave, value, true); }
int FaderTaper_Forward(int value) { return Taper_Audio(value); }
int FaderTaper_Inverse(int value) { return Taper_AudioInverse(value); }
int Spinner_Curve(int x) { return Taper_Audio(x); }
int Spinner_CurveInverse(int y) { return Taper_AudioInverse(y); }

}  // namespace corv
