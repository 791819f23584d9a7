// eqdesign.h - the EQ's filter sections: design from a parameter copy and
// in-place processing per sample format.
//
// Threads: design and processing run on the thread that streams (the
// graph's streaming thread or the host's float thread), never at the same
// time (the filter's receive lock).  No lock is taken here.
#pragma once
#include <yqcorv1.h>

#include <vector>

#include "samples.h"

namespace corv {

struct EqSectionCoeffs {
    double c1;          // first feedback coefficient
    double c2;          // second feedback coefficient (bands)
    double w[4][2];     // recursion state {w1, w2} per stage
    double k;           // scale of the filtered copy added to the signal
    int nStacked;       // stages of a shelf
};

struct EqChannelSections {
    INT32 active[5];    // slots in use, packed from the first; the fifth ends a full list
    INT32 type[4];      // 1 low shelf, 2 band, 3 high shelf
    EqSectionCoeffs sections[4];
};

// The design values of one band.
struct EqBandDesign {
    double gainDb;
    double frequency;   // normalised, at most 0.5
    double width;       // octaves
    int type;
    int stages;
};

class EqSections {
public:
    // Allocates zero-filled tables for the format's channels, freeing any
    // previous ones first; E_OUTOFMEMORY (nothing left) for a format that
    // is none of PCM 8/16/32 and float 32/64.
    HRESULT prepare(const WAVEFORMATEX& wfx);
    void free();
    bool prepared() const { return !channels_.empty(); }
    // Rewrites every channel's section list from the parameters; the
    // recursion states are kept.
    HRESULT design(const EqParams& p, double sampleRate);
    // Filters frames of an interleaved buffer in place; never more
    // channels than the tables hold.
    void process(SampleKind kind, BYTE* data, long frames, int channels);
    // True when every state of every active section is within 1e-5 of 0
    // after the last 32-bit float block (or none ran since prepare).
    bool settled() const { return settled_; }
    const EqChannelSections& channel(int c) const { return channels_[c]; }
    const EqBandDesign& band(int b) const { return bands_[b]; }

private:
    template <class S>
    void run(BYTE* data, long frames, int channels);
    bool computeSettled() const;

    std::vector<EqChannelSections> channels_;
    EqBandDesign bands_[4] = {};
    bool settled_ = true;
};

// One section's design, for the library's tests.
void EqDesignLowShelf(EqSectionCoeffs& s, double f, double gainDb, int stages);
void EqDesignHighShelf(EqSectionCoeffs& s, double f, double gainDb, int stages);
void EqDesignBand(EqSectionCoeffs& s, double f, double widthOctaves, double gainDb);

}  // namespace corv
