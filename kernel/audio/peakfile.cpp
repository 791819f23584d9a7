// peakfile.cpp - peak files and the peak objects that build and read them
// (the kernel's sources are in peaksources.cpp, the scanning kernel in
// peakscan.cpp).
//
// A peak file lies beside its media (".yqk") or in a temporary folder
// ("YQKT%.03u.TMP"); its 64-byte header is written and read field by field.
// Peaks are read from three places: the memory level (8-bit, coarse), the
// blocks of the file, or the source itself when zoomed in below one block.
// The memory level and the file are read with the same mapping of outputs
// to blocks, so both give the same pairs where their blocks coincide.
// Above the memory level lie coarser copies of it, each entry the extremes
// of eight entries of the one below (whole groups only), and beside each
// copy its windows of 2, 4 and 8 entries (the extremes of the entries from
// each one on): a read zoomed out over many entries merges the memory
// level's entries at the two ends of an output's range from the groups of
// eight they lie in, with the others masked out, then two windows on each
// copy up to the one where the rest fits in two, so it does the same work
// at any media length and alignment and gives exactly the pairs of the
// memory level alone.  The entries are merged a vector at a time, a row
// of outputs in one walk: the group at the edge between two outputs is
// loaded once for both, and the outputs' ends are followed in whole
// numbers rather than divided out for each.
// Media too long for a memory level get the same coarser copies of the
// peak file's blocks instead (at their width), made at the first read
// zoomed out that far and dropped when the blocks change.
//
// The peak file is trusted only when its header matches the source and its
// sizes are sane: a block size outside 64..16,777,216 frames, a width other
// than 8 or 16 bits, or a file too short for its blocks makes it stale.
// When updates cannot reach the file, the header is written with a source
// time of 0 so that the next test finds the file stale instead of showing
// old peaks as valid.
#include <windows.h>
#include <emmintrin.h>
#include <mmreg.h>
#include <new>
#include <stdio.h>
#include <string.h>
#include "talunk.h"
#include "peakkernel.h"
#include "peakfileparts.h"

namespace {

using namespace talunk::audio;
using namespace talunk::audio::peaks;

const int kWindowBytes = 4096;
const int kMaxLevelEntries = 131072;
// Entries of a coarser level per entry of the one below, and levels at most
// (8 to the 9th is more blocks than ten hours at 192 kHz in 64-frame ones).  Eight
// 16-bit stereo entries are one cache line: a read's edges at each level
// cost about one line, and fewer levels lie between the edges and the top.
const int kCoarseShift = 3, kCoarseFactor = 1 << kCoarseShift;
const int kMaxCoarse = 9;
const int kMinBlock = 64, kMaxBlock = 16777216;

// ---- Small helpers -----------------------------------------------------------

struct HeapBlock {
    void* p = nullptr;
    explicit HeapBlock(size_t bytes) : p(bytes ? HeapAlloc(GetProcessHeap(), 0, bytes) : nullptr) {}
    ~HeapBlock() { if (p) HeapFree(GetProcessHeap(), 0, p); }
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
};

bool writeAt(HANDLE f, ULONGLONG pos, const void* data, DWORD bytes)
{
    DWORD done = 0;
    return seekTo(f, pos) && (bytes == 0 || (WriteFile(f, data, bytes, &done, nullptr) && done == bytes));
}

// Reads up to bytes at pos; the count read (0 on failure).
DWORD readAt(HANDLE f, ULONGLONG pos, void* data, DWORD bytes)
{
    DWORD done = 0;
    if (!seekTo(f, pos) || (bytes && !ReadFile(f, data, bytes, &done, nullptr)))
        return 0;
    return done;
}

ULONGLONG sizeOf(HANDLE f)
{
    LARGE_INTEGER li{};
    return GetFileSizeEx(f, &li) ? (ULONGLONG)li.QuadPart : 0;
}

void putLE32(BYTE* p, DWORD v) { for (int i = 0; i < 4; ++i) p[i] = (BYTE)(v >> (8 * i)); }
void putLE64(BYTE* p, ULONGLONG v) { for (int i = 0; i < 8; ++i) p[i] = (BYTE)(v >> (8 * i)); }
DWORD getLE32(const BYTE* p) { return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24); }
ULONGLONG getLE64(const BYTE* p) { return (ULONGLONG)getLE32(p) | ((ULONGLONG)getLE32(p + 4) << 32); }

// The header as its 64 stored bytes.
void serialiseHeader(const tYQPEAKFILEHEADER& h, BYTE out[64])
{
    memset(out, 0, 64);
    putLE32(out + 0, h.dwMagic);
    putLE32(out + 4, h.dwVersion);
    putLE32(out + 8, h.cbHeader);
    putLE32(out + 12, h.dwSourceTime);
    putLE32(out + 16, h.nBitsPerValue);
    putLE32(out + 20, h.nChannels);
    putLE32(out + 24, h.nBlockFrames);
    putLE64(out + 28, (ULONGLONG)h.nSourceFrames);
    memcpy(out + 36, h.reserved, sizeof(h.reserved));
}

void parseHeader(const BYTE in[64], tYQPEAKFILEHEADER* h)
{
    h->dwMagic = getLE32(in + 0);
    h->dwVersion = getLE32(in + 4);
    h->cbHeader = getLE32(in + 8);
    h->dwSourceTime = getLE32(in + 12);
    h->nBitsPerValue = getLE32(in + 16);
    h->nChannels = getLE32(in + 20);
    h->nBlockFrames = getLE32(in + 24);
    h->nSourceFrames = (LONGLONG)getLE64(in + 28);
    memcpy(h->reserved, in + 36, sizeof(h->reserved));
}

// Frames per block from an argument, else 2 to the power of a kernel setting.
int blockSizeRule(int argument, LONG metric, LONG defaultPower)
{
    if (argument >= kMinBlock && argument <= kMaxBlock)
        return argument;
    return 1 << YqGetMetricEx(YQ_KERNEL_METRICS, metric, 6, 24, defaultPower);
}

// ---- Coarser copies of stored entries -----------------------------------------------

// Byte masks for the part of a run of up to 128 bytes from or up to a
// byte: 16 bytes from kEdgeMasks.b + 128 - F + j are set where byte j of
// the run is at or past F, and from kEdgeMasks.b + 256 - T + j where it is
// before T.
struct EdgeMasks {
    unsigned char b[384];
    constexpr EdgeMasks() : b()
    {
        for (int i = 128; i < 256; ++i)
            b[i] = 0xFF;
    }
};
constexpr EdgeMasks kEdgeMasks;

// Vector steps over stored values: 16-bit ones compared as signed, signed
// bytes compared as unsigned ones with their sign bit flipped (the order
// is the same), so that both have a minimum and a maximum in SSE2.  Values
// are loaded in the compared form; the minima start at the largest value
// and the maxima at the smallest, and neutral() holds those in the lanes
// of an entry's minima (even) and maxima (odd).
template <class T> struct Vec;

template <> struct Vec<short> {
    static const int kWidth = 8;
    static __m128i load(const short* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static __m128i lowest() { return _mm_set1_epi16(32767); }
    static __m128i highest() { return _mm_set1_epi16(-32768); }
    static __m128i neutral() { return _mm_set1_epi32((int)0x80007FFF); }
    static __m128i min(__m128i a, __m128i b) { return _mm_min_epi16(a, b); }
    static __m128i max(__m128i a, __m128i b) { return _mm_max_epi16(a, b); }
    // One entry of 2, 4 or 8 values, repeated across the vector.
    static __m128i repeat(const short* p, int values)
    {
        if (values == 8)
            return load(p);
        if (values == 4) {
            const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            return _mm_unpacklo_epi64(v, v);
        }
        int pair;
        memcpy(&pair, p, sizeof pair);
        return _mm_set1_epi32(pair);
    }
    // The minima's lanes of lo beside the maxima's of hi, as stored values.
    static __m128i pairs(__m128i lo, __m128i hi)
    {
        const __m128i minima = _mm_set1_epi32(0x0000FFFF);
        return _mm_or_si128(_mm_and_si128(minima, lo), _mm_andnot_si128(minima, hi));
    }
    static int value(__m128i v, int lane)
    {
        alignas(16) short a[kWidth];
        _mm_store_si128(reinterpret_cast<__m128i*>(a), v);
        return a[lane];
    }
};

template <> struct Vec<signed char> {
    static const int kWidth = 16;
    static __m128i flip() { return _mm_set1_epi8((char)0x80); }
    static __m128i load(const signed char* p)
    {
        return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), flip());
    }
    static __m128i lowest() { return _mm_set1_epi8((char)0xFF); }
    static __m128i highest() { return _mm_setzero_si128(); }
    static __m128i neutral() { return _mm_set1_epi16(0x00FF); }
    static __m128i min(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
    static __m128i max(__m128i a, __m128i b) { return _mm_max_epu8(a, b); }
    // One entry of 2, 4, 8 or 16 values, repeated across the vector.
    static __m128i repeat(const signed char* p, int values)
    {
        __m128i v;
        if (values == 16) {
            v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        } else if (values == 8) {
            v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            v = _mm_unpacklo_epi64(v, v);
        } else if (values == 4) {
            int pairs;
            memcpy(&pairs, p, sizeof pairs);
            v = _mm_set1_epi32(pairs);
        } else {
            short pair;
            memcpy(&pair, p, sizeof pair);
            v = _mm_set1_epi16(pair);
        }
        return _mm_xor_si128(v, flip());
    }
    static __m128i pairs(__m128i lo, __m128i hi)
    {
        const __m128i minima = _mm_set1_epi16(0x00FF);
        return _mm_xor_si128(_mm_or_si128(_mm_and_si128(minima, lo), _mm_andnot_si128(minima, hi)), flip());
    }
    static int value(__m128i v, int lane)
    {
        alignas(16) signed char a[kWidth];
        _mm_store_si128(reinterpret_cast<__m128i*>(a), v);
        return a[lane];
    }
};

// Where a row's outputs go: all channels or one, 8 or 16 bits.
struct RowOut {
    int first, last;
    bool all;
    signed char* out8;
    short* out16;
};

// Output k's pairs from each channel's extremes of stored values of bits.
void putPairs(const RowOut& o, int k, int bits, const int* mn, const int* mx)
{
    const int per = o.last - o.first + 1;
    for (int c = o.first; c <= o.last; ++c) {
        const int pair = 2 * (k * per + (c - o.first));
        if (o.out8) {
            o.out8[pair] = (signed char)(bits == 16 ? mn[c] >> 8 : mn[c]);
            o.out8[pair + 1] = (signed char)(bits == 16 ? mx[c] >> 8 : mx[c]);
        } else {
            o.out16[pair] = (short)(bits == 8 ? mn[c] * 256 : mn[c]);
            o.out16[pair + 1] = (short)(bits == 8 ? mx[c] * 256 : mx[c]);
        }
    }
}

// The first bytes of a vector to memory.
template <int Bytes> void putFront(void* to, __m128i v)
{
    static_assert(Bytes == 2 || Bytes == 4 || Bytes == 8 || Bytes == 16, "a part of a vector");
    if (Bytes == 16) {
        _mm_storeu_si128(static_cast<__m128i*>(to), v);
    } else if (Bytes == 8) {
        _mm_storel_epi64(static_cast<__m128i*>(to), v);
    } else {
        const int x = _mm_cvtsi128_si32(v);
        memcpy(to, &x, Bytes);
    }
}

// Lane-wise extremes of entries of Values values (all channels' pairs)
// where that divides a vector's width: every vector loaded at an entry's
// start holds the same value of the same channel in each lane, and lanes
// are folded into the channels' extremes at the end.  Loading the same
// entry twice leaves the extremes as they are, so the vectors of a run may
// overlap.  Entries of a group of eight at a read's edges are left out
// with byte masks (their lanes take the neutral values): the cost is the
// same at any edge and the read stays in the group's cache line.
template <class T, int Values> struct Lanes {
    using V = Vec<T>;
    static_assert(V::kWidth % Values == 0, "entries that fill a vector evenly");
    static const int kEntryBytes = Values * (int)sizeof(T);
    static const int kGroupVectors = kCoarseFactor * kEntryBytes / 16;
    // A group at an output's edge may be shared with the next output.
    static const bool kSplits = true;
    static const int kValues = Values;
    __m128i lo = V::lowest(), hi = V::highest();

    void reset() { *this = Lanes(); }
    void add(__m128i v)
    {
        lo = V::min(lo, v);
        hi = V::max(hi, v);
    }
    void entry(const T* p) { add(V::repeat(p, Values)); }
    // Entries [from, to): a vector at a time where they fill one.
    void run(const T* entries, LONGLONG from, LONGLONG to)
    {
        const T* p = entries + from * Values;
        const T* end = entries + to * Values;
        if (end - p >= V::kWidth) {
            for (; end - p > V::kWidth; p += V::kWidth)
                add(V::load(p));
            add(V::load(end - V::kWidth));
            return;
        }
        for (; p < end; p += Values)
            entry(p);
    }
    void masked(const T* group, const unsigned char* masks)
    {
        const __m128i neutral = V::neutral();
        for (int j = 0; j < kGroupVectors; ++j) {
            const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + 16 * j));
            const __m128i v = V::load(group + V::kWidth * j);
            add(_mm_or_si128(_mm_and_si128(m, v), _mm_andnot_si128(m, neutral)));
        }
    }
    // Entries [from, 8) and [0, to) of a whole group.
    void head(const T* group, int from) { masked(group, kEdgeMasks.b + 128 - from * kEntryBytes); }
    void tail(const T* group, int to) { masked(group, kEdgeMasks.b + 256 - to * kEntryBytes); }
    // Entries [0, at) of a whole group here and [at, 8) into after, from
    // one load of each vector: with y = v ^ neutral, (y & mask) ^ neutral
    // keeps v where the mask is set, and that ^ y keeps it elsewhere.
    void split(const T* group, int at, Lanes& after)
    {
        const unsigned char* masks = kEdgeMasks.b + 256 - at * kEntryBytes;
        const __m128i neutral = V::neutral();
        for (int j = 0; j < kGroupVectors; ++j) {
            const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + 16 * j));
            const __m128i y = _mm_xor_si128(V::load(group + V::kWidth * j), neutral);
            const __m128i before = _mm_xor_si128(_mm_and_si128(y, m), neutral);
            add(before);
            after.add(_mm_xor_si128(before, y));
        }
    }
    // The extremes' pairs of all channels at the front of a vector, the
    // lanes of each entry in the vector folded together.
    __m128i pairs() const
    {
        __m128i l = lo, h = hi;
        if constexpr (kEntryBytes <= 8) {
            l = V::min(l, _mm_srli_si128(l, 8));
            h = V::max(h, _mm_srli_si128(h, 8));
        }
        if constexpr (kEntryBytes <= 4) {
            l = V::min(l, _mm_srli_si128(l, 4));
            h = V::max(h, _mm_srli_si128(h, 4));
        }
        if constexpr (kEntryBytes <= 2) {
            l = V::min(l, _mm_srli_si128(l, 2));
            h = V::max(h, _mm_srli_si128(h, 2));
        }
        return V::pairs(l, h);
    }
    void put(const RowOut& o, int k) const
    {
        const __m128i p = pairs();
        if (!o.all) {
            int mn[kMaxChannels], mx[kMaxChannels];
            for (int c = o.first; c <= o.last; ++c) {
                mn[c] = V::value(p, 2 * c);
                mx[c] = V::value(p, 2 * c + 1);
            }
            putPairs(o, k, 8 * (int)sizeof(T), mn, mx);
            return;
        }
        if constexpr (sizeof(T) == 2) {
            if (o.out16)
                putFront<2 * Values>(o.out16 + k * Values, p);
            else
                putFront<Values>(o.out8 + k * Values, _mm_packs_epi16(_mm_srai_epi16(p, 8), p));
        } else if (o.out8) {
            putFront<Values>(o.out8 + k * Values, p);
        } else {
            const __m128i zero = _mm_setzero_si128();
            putFront<(Values < 8 ? Values : 8) * 2>(o.out16 + k * Values, _mm_unpacklo_epi8(zero, p));
            if constexpr (Values == 16)
                putFront<16>(o.out16 + k * Values + 8, _mm_unpackhi_epi8(zero, p));
        }
    }
};

// The extremes merged a value at a time, for layouts whose entries do not
// fill a vector evenly (3, 5, 6, 7 and more channels).
template <class T> struct Pairs {
    static const bool kSplits = false;
    static const int kValues = 0;  // as many as the channels take
    int values, first, last;
    int mn[kMaxChannels], mx[kMaxChannels];

    Pairs(int ch, int from, int to) : values(2 * ch), first(from), last(to) { reset(); }
    void reset()
    {
        for (int c = first; c <= last; ++c) {
            mn[c] = 32767;
            mx[c] = -32768;
        }
    }
    void run(const T* entries, LONGLONG from, LONGLONG to)
    {
        for (const T* pair = entries + from * values; pair < entries + to * values; pair += values)
            for (int c = first; c <= last; ++c) {
                if (pair[2 * c] < mn[c])
                    mn[c] = pair[2 * c];
                if (pair[2 * c + 1] > mx[c])
                    mx[c] = pair[2 * c + 1];
            }
    }
    void entry(const T* p) { run(p, 0, 1); }
    void head(const T* group, int from) { run(group, from, kCoarseFactor); }
    void tail(const T* group, int to) { run(group, 0, to); }
    void put(const RowOut& o, int k) const { putPairs(o, k, 8 * (int)sizeof(T), mn, mx); }
};

// The entries at which a row's outputs end: output k takes the frames from
// start + k x length / n up to start + (k + 1) x length / n (the quotients
// taken in doubles and truncated, as every read takes them) and ends
// before the entry of frames that its last frame falls in.  While
// (k + 1) x length stays below 2^53 the double quotient truncates to the
// whole one (it could round up to a whole number only from within half a
// unit in its last place, and a fraction of n lies further away), so the
// ends are followed in whole numbers a step at a time.
class RowEnds {
public:
    // Steps: how many ends past the n outputs' are asked for.
    RowEnds(LONGLONG start, LONGLONG length, LONGLONG frames, int n, int steps)
        : start_(start), length_(length), frames_(frames), n_(n), entry_(start / frames), within_(start % frames)
    {
        exact_ = length <= ((1LL << 53) - 1) / ((LONGLONG)n + steps + 1);
        const LONGLONG step = length / n;
        rest_ = length % n;
        wholeEntries_ = step / frames;
        stepFrames_ = step % frames;
    }
    LONGLONG first() const { return start_ / frames_; }
    // The next count ends.
    void take(LONGLONG* to, int count)
    {
        if (!exact_) {
            for (int i = 0; i < count; ++i)
                to[i] = (start_ + (LONGLONG)((double)++k_ * (double)length_ / n_)) / frames_;
            return;
        }
        // Each step is length / n frames and one more as often as the
        // remainders of the n parts add up to a whole one; the carries go
        // without branches (they come as often as not).
        LONGLONG parts = parts_, within = within_, entry = entry_;
        for (int i = 0; i < count; ++i) {
            parts += rest_;
            const LONGLONG more = parts >= n_ ? 1 : 0;
            parts -= n_ & -more;
            within += stepFrames_ + more;
            const LONGLONG over = within >= frames_ ? 1 : 0;
            within -= frames_ & -over;
            entry += wholeEntries_ + over;
            to[i] = entry;
        }
        parts_ = parts;
        within_ = within;
        entry_ = entry;
    }

private:
    LONGLONG start_, length_, frames_, n_;
    LONGLONG k_ = 0, entry_, within_, parts_ = 0, rest_ = 0, wholeEntries_ = 0, stepFrames_ = 0;
    bool exact_ = false;
};

// Outputs asked for ahead of the one being read: the line of stored
// entries at the edge that many outputs on is fetched meanwhile.
const int kAhead = 6;
// Outputs of a row whose ends are worked out together.
const int kEndBatch = 64;

// Levels above a base of entries (pairs of all channels, signed char or
// 16-bit little-endian values): entry e of a level holds the extremes of
// entries 8e..8e+7 of the level below, whole groups only.  Beside each
// level lie its windows of 2, 4 and 8 entries: window i of width w holds
// the extremes of the level's entries i..i+w-1 (cut at the level's end).
// A range of a level of 1 to 16 entries is then the merge of two windows
// of one width that lie inside it, whatever its alignment, and the ends of
// a longer one are two windows of 8, which reach past the groups at its
// ends; the ends of a range of the base are taken from its groups at the
// edges with the entries outside masked out: a read's work per output
// stays the same at any alignment and media length, with no loop whose
// length follows the data.
class Pyramid {
public:
    // Arrays per level: the entries, then the windows of 2, 4 and 8.
    static const int kArrays = 4;

    Pyramid() = default;
    Pyramid(const Pyramid&) = delete;
    Pyramid& operator=(const Pyramid&) = delete;
    ~Pyramid() { clear(); }

    int levels() const { return count_; }
    LONGLONG baseEntries() const { return base_; }
    void clear()
    {
        for (int i = 0; i < count_; ++i) {
            GlobalFree(level_[i]);
            level_[i] = nullptr;
            entries_[i] = 0;
        }
        count_ = 0;
        base_ = 0;
    }
    // A level that cannot be allocated ends the pyramid there (reads then
    // merge more entries of the levels below, with the same result).
    template <class T>
    void build(const T* base, LONGLONG baseEntries, int ch)
    {
        clear();
        base_ = baseEntries;
        const T* below = base;
        LONGLONG belowEntries = baseEntries;
        const int width = ch * 2;
        while (count_ < kMaxCoarse && belowEntries / kCoarseFactor >= 2) {
            const LONGLONG entries = belowEntries / kCoarseFactor;
            const LONGLONG values = entries * width;
            T* out = static_cast<T*>(GlobalAlloc(GMEM_FIXED, (SIZE_T)(kArrays * values) * sizeof(T)));
            if (!out)
                break;
            for (LONGLONG e = 0; e < entries; ++e) {
                const T* in = below + e * kCoarseFactor * width;
                T* pair = out + e * width;
                for (int c = 0; c < ch; ++c) {
                    T lo = in[2 * c], hi = in[2 * c + 1];
                    for (int g = 1; g < kCoarseFactor; ++g) {
                        const T* q = in + g * width + 2 * c;
                        lo = q[0] < lo ? q[0] : lo;
                        hi = q[1] > hi ? q[1] : hi;
                    }
                    pair[2 * c] = lo;
                    pair[2 * c + 1] = hi;
                }
            }
            // Each width from the one below: window i of 2h is windows i
            // and i + h of h (the last h entries repeat the level's last,
            // which leaves their extremes as they are).
            for (int k = 1; k < kArrays; ++k) {
                const T* half = out + (k - 1) * values;
                T* window = out + k * values;
                const LONGLONG h = (LONGLONG)1 << (k - 1);
                for (LONGLONG e = 0; e < entries; ++e) {
                    const T* x = half + e * width;
                    const T* y = half + (e + h < entries ? e + h : entries - 1) * width;
                    T* w = window + e * width;
                    for (int i = 0; i < width; i += 2) {
                        w[i] = y[i] < x[i] ? y[i] : x[i];
                        w[i + 1] = y[i + 1] > x[i + 1] ? y[i + 1] : x[i + 1];
                    }
                }
            }
            level_[count_] = out;
            entries_[count_] = entries;
            ++count_;
            below = out;
            belowEntries = entries;
        }
    }
    // The outputs of a row over base entries of values values each, up to
    // n of them ending where ends says, cut at present entries; returns
    // how many were made.  An output of fewer than 8 entries, or one
    // without levels above, merges its entries.  Otherwise its ends up to
    // the whole groups inside come from the groups at its two edges, and
    // the groups between are a range of the first level (see middle).
    // Neighbouring outputs share the group at the edge between them when
    // it is split between them: it is loaded once for both.  Ahead: the
    // line at the edge kAhead outputs on is asked for (base entries far
    // apart, more than the caches hold).
    template <class T, class Acc>
    int row(const T* base, int entryValues, RowEnds& ends, LONGLONG present, int n, bool ahead, Acc& acc,
            Acc& after, const RowOut& out) const
    {
        const int values = Acc::kValues ? Acc::kValues : entryValues;
        // end[i]: the end of output k0 + i, up to kAhead past the batch.
        LONGLONG end[kEndBatch + kAhead + 1];
        ends.take(end, kAhead + 1);
        LONGLONG u = ends.first();
        bool carried = false;
        int made = 0;
        for (int k0 = 0; k0 < n; k0 += kEndBatch) {
            ends.take(end + kAhead + 1, kEndBatch);
            const int batch = n - k0 < kEndBatch ? n - k0 : kEndBatch;
            for (int i = 0; i < batch; ++i) {
                const int k = k0 + i;
                const LONGLONG e = end[i];
                const LONGLONG v = e < present ? e : present;
                if (v <= u)
                    return made;
                if (ahead && end[i + kAhead] < present)
                    _mm_prefetch(reinterpret_cast<const char*>(base + end[i + kAhead] * values), _MM_HINT_T0);
                if (v - u < kCoarseFactor || count_ == 0) {
                    acc.reset();
                    acc.run(base, u, v);
                    carried = false;
                } else {
                    // Entries and groups are counted from 0, so shifts divide.
                    const LONGLONG gu = u >> kCoarseShift, gv = v >> kCoarseShift;
                    const int from = (int)(u & (kCoarseFactor - 1)), to = (int)(v & (kCoarseFactor - 1));
                    if (!carried) {
                        acc.reset();
                        if (from)
                            acc.head(base + gu * kCoarseFactor * values, from);
                    }
                    middle(base, values, gu + (from != 0), gv, acc);
                    carried = false;
                    const T* group = base + gv * kCoarseFactor * values;
                    const LONGLONG following = end[i + 1] < present ? end[i + 1] : present;
                    // The next output wide too: the group at the edge is whole
                    // (the next output ends 8 or more entries on) and split
                    // between the two, also when the edge is the group's start
                    // (the next output then takes the group twice, which leaves
                    // its extremes as they are, and no branch follows the data).
                    bool shared = false;
                    if constexpr (Acc::kSplits) {
                        if (k + 1 < n && following - v >= kCoarseFactor) {
                            after.reset();
                            acc.split(group, to, after);
                            shared = carried = true;
                        }
                    }
                    if (!shared && to) {
                        if ((gv + 1) * kCoarseFactor > base_)
                            acc.run(group, 0, to);  // the base's last group, not whole
                        else
                            acc.tail(group, to);
                    }
                }
                acc.put(out, k);
                if (carried)
                    acc = after;
                u = e;
                ++made;
            }
            memmove(end, end + kEndBatch, (kAhead + 1) * sizeof(LONGLONG));
        }
        return made;
    }

private:
    // Merges the whole groups [a, b) of the base, a range of the first
    // level: on each level a range of 1 to 7 entries takes two windows of
    // the widest width that fits in it, a longer one its two windows of 8,
    // which cover it when it is at most 16 long and else leave the whole
    // groups inside for the next level (a range on the top level merges
    // its entries).
    template <class T, class Acc>
    void middle(const T*, int values, LONGLONG a, LONGLONG b, Acc& acc) const
    {
        for (int level = 0; a < b; ++level) {
            const T* entries = static_cast<const T*>(level_[level]);
            const LONGLONG n = entries_[level] * values, length = b - a;
            if (length < kCoarseFactor) {
                const int k = 31 - __builtin_clz((unsigned)length);
                acc.entry(entries + k * n + a * values);
                acc.entry(entries + k * n + (b - ((LONGLONG)1 << k)) * values);
                return;
            }
            acc.entry(entries + 3 * n + a * values);
            acc.entry(entries + 3 * n + (b - kCoarseFactor) * values);
            if (length <= 2 * kCoarseFactor)
                return;
            if (level + 1 >= count_) {
                acc.run(entries, a, b);
                return;
            }
            a = (a + kCoarseFactor - 1) >> kCoarseShift;
            b >>= kCoarseShift;
        }
    }

    int count_ = 0;
    LONGLONG base_ = 0;
    LONGLONG entries_[kMaxCoarse] = {};
    void* level_[kMaxCoarse] = {};
};

// No copies: a row merges its base entries alone.
const Pyramid kNoCopies;

// A row of outputs with the extremes kept the fastest way the entries'
// layout allows.
template <class T>
int readRow(const Pyramid& pyramid, const T* base, int ch, RowEnds& ends, LONGLONG present, int n, bool ahead,
            const RowOut& out)
{
    const int values = 2 * ch;
    switch (values) {
    case 2: {
        Lanes<T, 2> acc, after;
        return pyramid.row(base, values, ends, present, n, ahead, acc, after, out);
    }
    case 4: {
        Lanes<T, 4> acc, after;
        return pyramid.row(base, values, ends, present, n, ahead, acc, after, out);
    }
    case 8: {
        Lanes<T, 8> acc, after;
        return pyramid.row(base, values, ends, present, n, ahead, acc, after, out);
    }
    case 16:
        if constexpr (sizeof(T) == 1) {
            Lanes<T, 16> acc, after;
            return pyramid.row(base, values, ends, present, n, ahead, acc, after, out);
        }
        break;
    }
    Pairs<T> acc(ch, out.first, out.last), after(ch, out.first, out.last);
    return pyramid.row(base, values, ends, present, n, ahead, acc, after, out);
}

// ---- The peak object -------------------------------------------------------------

class PeakObject final : public IAudioPeak {
public:
    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IAudioPeak)) {
            *out = static_cast<IAudioPeak*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        LONG n = InterlockedIncrement(&refs_);
        return n < 1 ? 1 : (ULONG)n;
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = InterlockedDecrement(&refs_);
        if (n > 0)
            return (ULONG)n;
        destroy();
        return 0;
    }

    int STDMETHODCALLTYPE IsValid() override;
    HRESULT STDMETHODCALLTYPE GetFileName(char* buffer, int size) override;
    HRESULT STDMETHODCALLTYPE Build(int flags, IAudioPeakProgress* progress) override;
    HRESULT STDMETHODCALLTYPE UpdatePeaks(const void* samples, LONGLONG start, int frames) override;
    HRESULT STDMETHODCALLTYPE SetLength(LONGLONG frames) override;
    HRESULT STDMETHODCALLTYPE Flush(int flags) override;
    HRESULT STDMETHODCALLTYPE GetSource(CAudioPeakSource** out) override
    {
        if (!out)
            return E_POINTER;
        *out = source_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetHeader(void* buffer, unsigned size) override
    {
        if (!buffer)
            return E_POINTER;
        BYTE bytes[64];
        serialiseHeader(header_, bytes);
        memset(buffer, 0, size);
        memcpy(buffer, bytes, size < 64 ? size : 64);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetKeepOpen(BOOL keep) override
    {
        keepOpen_ = keep != FALSE;
        if (!keepOpen_)
            dropKept();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPeaks8(LONGLONG start, LONGLONG length, signed char* out, int count,
                                        int* produced) override
    {
        return readPeaks(start, length, -1, out, nullptr, count, produced);
    }
    HRESULT STDMETHODCALLTYPE GetChannelPeaks8(LONGLONG start, LONGLONG length, int channel,
                                               signed char* out, int count, int* produced) override
    {
        return readPeaks(start, length, channel, out, nullptr, count, produced);
    }
    HRESULT STDMETHODCALLTYPE GetPeaks16(LONGLONG start, LONGLONG length, short* out, int count,
                                         int* produced) override
    {
        return readPeaks(start, length, -1, nullptr, out, count, produced);
    }
    HRESULT STDMETHODCALLTYPE GetChannelPeaks16(LONGLONG start, LONGLONG length, int channel, short* out,
                                                int count, int* produced) override
    {
        return readPeaks(start, length, channel, nullptr, out, count, produced);
    }

    // Creation (both exports).
    HRESULT init(CAudioPeakSource* source, bool ownsSource, bool memory, const char* tempFolder,
                 int blockFrames, int levelFrames, DWORD flags);

private:
    ~PeakObject() = default;
    void destroy();

    int channels() const { return source_ ? source_->GetFormat()->nChannels : 0; }
    DWORD bytesPerBlock() const { return header_.nChannels * 2 * (header_.nBitsPerValue / 8); }
    bool headerUsable() const;
    DWORD sourceTime();
    HRESULT staleness();
    void dropKept();
    HANDLE openPeakFile(DWORD access, DWORD disposition);
    HRESULT writeHeader();
    HRESULT createPeakFile(HANDLE* out);
    HRESULT scanSource(HANDLE peakFile, IAudioPeakProgress* progress);
    HRESULT buildLevel(int blockFrames, int flags);
    HRESULT readPeaks(LONGLONG start, LONGLONG length, int channel, signed char* out8, short* out16,
                      int count, int* produced);
    HRESULT readFromStore(bool level, LONGLONG start, LONGLONG length, int channel, signed char* out8,
                          short* out16, int n, int* produced);
    HRESULT readFromSource(LONGLONG start, LONGLONG length, int channel, signed char* out8, short* out16,
                           int n, int* produced);
    HRESULT mapPeakFile();
    HRESULT loadWindow(LONGLONG first, LONGLONG blocks);
    HRESULT blockExtremes(LONGLONG block, LONGLONG partStart, LONGLONG partEnd, LONGLONG described, FoldFn fold,
                          int* mn, int* mx);

    volatile LONG refs_ = 1;
    DWORD flags_ = 0;
    bool memory_ = false, levelBuilt_ = false, readOnly_ = false, temporary_ = false;
    bool keepOpen_ = true, mapFile_ = true, ownsSource_ = false;
    bool peaksStale_ = false;  // the blocks no longer follow the source
    CAudioPeakSource* source_ = nullptr;
    char fileName_[MAX_PATH] = {};
    char tempFolder_[MAX_PATH] = {};
    int blockFramesArg_ = 0, levelArg_ = 0;
    int levelEntries_ = 0, levelBlock_ = 0;
    signed char* level_ = nullptr;
    Pyramid coarse_;      // above the memory level
    Pyramid fileCoarse_;  // above the mapped file's blocks, without a memory level
    Handle kept_;
    tYQPEAKFILEHEADER header_ = {};
    HANDLE mapping_ = nullptr;
    const BYTE* view_ = nullptr;
    ULONGLONG viewSize_ = 0;
    const BYTE* viewBlocks_ = nullptr;
    LONGLONG viewWholeBlocks_ = 0;
    bool headerDirty_ = false;
    int entryBytes_ = 0;
    bool windowDirty_ = false;
    LONGLONG windowFirst_ = -1;
    int windowCount_ = 0;
    int windowCapacity_ = 0;
    short window_[kWindowBytes / sizeof(short)] = {};
};

HRESULT PeakObject::init(CAudioPeakSource* source, bool ownsSource, bool memory, const char* tempFolder,
                         int blockFrames, int levelFrames, DWORD flags)
{
    source_ = source;
    ownsSource_ = ownsSource;
    memory_ = memory;
    flags_ = flags;
    readOnly_ = (flags & YQPEAK_READONLY) != 0;
    temporary_ = (flags & YQPEAK_TEMPORARY) != 0;
    blockFramesArg_ = blockFrames;
    levelArg_ = levelFrames;
    if (!memory) {
        if (tempFolder && *tempFolder)
            lstrcpynA(tempFolder_, tempFolder, MAX_PATH - 1);
        else if (GetTempPathA(MAX_PATH - 1, tempFolder_) == 0 || tempFolder_[0] == 0)
            lstrcpyA(tempFolder_, "C:\\");
        YqAddSlashToPathName(tempFolder_, MAX_PATH);
    }
    if (source_->GetFormat()->wFormatTag == 0)
        return YQ_E_CANTOPEN;
    HRESULT hr = staleness();
    if (SUCCEEDED(hr)) {
        int ch = channels();
        entryBytes_ = ch * 4;
        windowCapacity_ = entryBytes_ ? kWindowBytes / entryBytes_ : 0;
    }
    return hr;
}

void PeakObject::destroy()
{
    // A dirty window is written back; when that fails the header is marked
    // so that the file is rebuilt instead of showing the old blocks.
    if (windowDirty_ && FAILED(Flush(1))) {
        peaksStale_ = true;
        writeHeader();
    }
    dropKept();
    if (ownsSource_ && source_)
        source_->Destroy(1);
    source_ = nullptr;
    coarse_.clear();
    fileCoarse_.clear();
    if (level_)
        GlobalFree(level_);
    if (!memory_ && temporary_ && fileName_[0])
        DeleteFileA(fileName_);
    delete this;
}

bool PeakObject::headerUsable() const
{
    return header_.dwMagic == YQPEAK_MAGIC && header_.dwVersion < 2 && header_.cbHeader >= 64 &&
           (header_.nBitsPerValue == 8 || header_.nBitsPerValue == 16) &&
           header_.nBlockFrames >= (DWORD)kMinBlock && header_.nBlockFrames <= (DWORD)kMaxBlock &&
           header_.nChannels >= 1 && header_.nChannels <= (DWORD)kMaxChannels &&
           (int)header_.nChannels == channels();
}

DWORD PeakObject::sourceTime()
{
    if (memory_ || !source_)
        return 0;
    char name[MAX_PATH] = {};
    source_->GetName(name, MAX_PATH);
    return YqDosGetDateTime(name);
}

int STDMETHODCALLTYPE PeakObject::IsValid()
{
    if (!source_ || !headerUsable())
        return 0;
    if (!memory_ && header_.dwSourceTime != sourceTime())
        return 0;
    if (header_.nSourceFrames != source_->GetLength())
        return 0;
    if (memory_ && !levelBuilt_)
        return 0;
    return 1;
}

void PeakObject::dropKept()
{
    if (view_)
        UnmapViewOfFile(view_);
    if (mapping_)
        CloseHandle(mapping_);
    view_ = nullptr;
    viewBlocks_ = nullptr;
    mapping_ = nullptr;
    viewSize_ = 0;
    viewWholeBlocks_ = 0;
    kept_.reset();
}

HANDLE PeakObject::openPeakFile(DWORD access, DWORD disposition)
{
    char name[MAX_PATH];
    if (FAILED(GetFileName(name, MAX_PATH)))
        return INVALID_HANDLE_VALUE;
    return CreateFileA(name, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HRESULT PeakObject::staleness()
{
    if (memory_)
        return levelBuilt_ ? S_OK : 1;
    HRESULT hr = GetFileName(nullptr, 0);
    if (FAILED(hr))
        return hr;
    dropKept();
    Handle f(openPeakFile(GENERIC_READ | (readOnly_ ? 0 : GENERIC_WRITE), OPEN_EXISTING));
    if (!f.ok())
        return 1;
    BYTE bytes[64];
    if (readAt(f.h, 0, bytes, 64) != 64)
        return 1;
    parseHeader(bytes, &header_);
    if (!IsValid())
        return 1;
    // The blocks the header promises must all be in the file.
    ULONGLONG blocks = ((ULONGLONG)header_.nSourceFrames + header_.nBlockFrames - 1) / header_.nBlockFrames;
    if (header_.nSourceFrames < 0 || sizeOf(f.h) < header_.cbHeader + blocks * bytesPerBlock())
        return 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PeakObject::GetFileName(char* buffer, int size)
{
    if (!source_ || memory_)
        return E_FAIL;
    if (!fileName_[0]) {
        char name[MAX_PATH];
        if (temporary_) {
            for (unsigned i = 0; i < 1000 && !fileName_[0]; ++i) {
                _snprintf(name, MAX_PATH, "%sYQKT%.03u.TMP", tempFolder_, i);
                name[MAX_PATH - 1] = 0;
                if (!YqDoesFileExist(name))
                    lstrcpyA(fileName_, name);
            }
            if (!fileName_[0])
                return E_FAIL;
        } else {
            memset(name, 0, sizeof(name));
            source_->GetName(name, 255);
            size_t len = strlen(name);
            if (len >= 4 && lstrcmpiA(name + len - 4, ".wav") == 0)
                name[len - 4] = 0;
            char suffix[32];
            int stream = source_->GetStreamIndex();
            if (stream >= 0)
                _snprintf(suffix, sizeof(suffix), "%s%d", ".yqk", stream);
            else
                lstrcpyA(suffix, ".yqk");
            suffix[sizeof(suffix) - 1] = 0;
            // Cut the name back, whole characters at a time, until it fits.
            while (strlen(name) + strlen(suffix) > MAX_PATH - 1 && name[0]) {
                char* last = CharPrevA(name, name + strlen(name));
                *last = 0;
            }
            lstrcpyA(fileName_, name);
            lstrcatA(fileName_, suffix);
        }
    }
    copyText(buffer, size, fileName_);
    return S_OK;
}

HRESULT PeakObject::writeHeader()
{
    if (memory_)
        return S_OK;
    DWORD time = peaksStale_ ? 0 : sourceTime();
    if (!headerDirty_ && time == header_.dwSourceTime)
        return S_OK;
    header_.dwSourceTime = time;
    dropKept();
    Handle f(openPeakFile(GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS));
    if (!f.ok())
        return YQ_E_CANTOPEN;
    BYTE bytes[64];
    serialiseHeader(header_, bytes);
    return writeAt(f.h, 0, bytes, 64) ? S_OK : YQ_E_WRITE;
}

HRESULT PeakObject::createPeakFile(HANDLE* out)
{
    *out = INVALID_HANDLE_VALUE;
    BYTE bytes[64];
    serialiseHeader(header_, bytes);
    HRESULT hr = E_FAIL;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A temporary name is taken only when its file does not exist yet:
        // a file made meanwhile under the same name is never truncated.
        for (int tries = 0; tries < 1000; ++tries) {
            fileName_[0] = 0;
            hr = GetFileName(nullptr, 0);
            if (FAILED(hr))
                break;
            HANDLE f = CreateFileA(fileName_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   temporary_ ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (f == INVALID_HANDLE_VALUE) {
                hr = YQ_E_CANTCREATE;
                if (temporary_ && GetLastError() == ERROR_FILE_EXISTS)
                    continue;
                break;
            }
            if (!writeAt(f, 0, bytes, 64)) {
                CloseHandle(f);
                DeleteFileA(fileName_);
                hr = YQ_E_WRITE;
                break;
            }
            *out = f;
            return S_OK;
        }
        if (temporary_)
            break;
        temporary_ = true;
    }
    fileName_[0] = 0;
    return hr;
}

HRESULT STDMETHODCALLTYPE PeakObject::Build(int flags, IAudioPeakProgress* progress)
{
    if (!source_)
        return E_FAIL;
    HCURSOR previous = nullptr;
    const bool cursor = !progress && !memory_;
    if (cursor)
        previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    HRESULT hr = S_OK;
    HRESULT stale = flags < 0 ? 1 : staleness();
    if (stale != S_OK) {
        memset(&header_, 0, sizeof(header_));
        header_.dwMagic = YQPEAK_MAGIC;
        header_.dwVersion = 1;
        header_.cbHeader = 64;
        header_.nBitsPerValue = (flags & 1) ? 16 : 8;
        header_.nChannels = channels();
        header_.nBlockFrames = blockSizeRule(blockFramesArg_, 200, 8);
        header_.nSourceFrames = 0;
        headerDirty_ = true;
        levelBuilt_ = false;
        fileCoarse_.clear();
        windowDirty_ = false;
        windowFirst_ = -1;
        windowCount_ = 0;
        if (memory_) {
            temporary_ = true;
        } else {
            dropKept();
            HANDLE f = INVALID_HANDLE_VALUE;
            hr = createPeakFile(&f);
            if (SUCCEEDED(hr)) {
                hr = scanSource(f, progress);
                CloseHandle(f);
                if (SUCCEEDED(hr)) {
                    header_.nSourceFrames = source_->GetLength();
                    peaksStale_ = false;
                    hr = writeHeader();
                }
                if (FAILED(hr)) {
                    DeleteFileA(fileName_);
                    header_.nSourceFrames = 0;
                }
            }
        }
    }
    if (SUCCEEDED(hr) && levelArg_ >= 0) {
        int m = blockSizeRule(levelArg_, memory_ ? 200 : 201, memory_ ? 8 : 11);
        if (m < (int)header_.nBlockFrames)
            m = (int)header_.nBlockFrames;
        buildLevel(m, flags);
        if (memory_ && levelBuilt_)
            header_.nSourceFrames = source_->GetLength();
    }
    if (cursor)
        SetCursor(previous);
    return hr;
}

HRESULT PeakObject::scanSource(HANDLE peakFile, IAudioPeakProgress* progress)
{
    const WAVEFORMATEX* wfx = source_->GetFormat();
    const int type = YqAudio_GetSampleType(wfx);
    const int ch = wfx->nChannels;
    const LONGLONG total = source_->GetLength();
    if (minMaxBytes(type) == 0 || ch < 1 || ch > kMaxChannels)
        return E_NOTIMPL;
    const LONGLONG nbf = header_.nBlockFrames;
    const LONGLONG blocks = (total + nbf - 1) / nbf;
    const double stepReal = blocks ? (double)total * kStepUnit / (double)blocks : 0.0;
    if (stepReal > 2147483647.0)
        return E_FAIL;
    const int step = (int)stepReal;
    DWORD scratchSize = 0;
    BYTE* scratch = static_cast<BYTE*>(YqThreadBuf_Get(&scratchSize));
    if (!scratch)
        return E_OUTOFMEMORY;
    const DWORD bpb = bytesPerBlock();
    const LONGLONG capacity = scratchSize / bpb;
    LONGLONG perRead = nbf * capacity;
    if (perRead > 16384)
        perRead = 16384;
    const DWORD align = wfx->nBlockAlign;
    HeapBlock readBuffer((size_t)perRead * align);
    if (!readBuffer.p)
        return E_OUTOFMEMORY;
    HRESULT hr = source_->Open();
    if (FAILED(hr))
        return hr;
    BYTE minmax[kMaxChannels * 16];
    YqAudioPeak_InitMinMaxArray((YQSAMPLETYPE)type, ch, minmax);
    const CalcFn calc = calcFunction(type);
    char name[MAX_PATH] = {};
    source_->GetName(name, MAX_PATH);
    if (progress && !progress->Begin(name, 10000, 0))
        hr = YQ_E_CANCELLED;
    header_.nSourceFrames = 0;
    headerDirty_ = true;

    signed char* out8 = header_.nBitsPerValue == 8 ? reinterpret_cast<signed char*>(scratch) : nullptr;
    short* out16 = out8 ? nullptr : reinterpret_cast<short*>(scratch);
    LONGLONG done = 0, made = 0, inPass = 0;
    ULONGLONG written = 0;
    int phase = 0;
    BYTE* buffer = static_cast<BYTE*>(readBuffer.p);
    while (hr == S_OK && done < total) {
        LONGLONG want = total - done < perRead ? total - done : perRead;
        LONGLONG hint = total - done < 0x10000000 ? total - done : 0x10000000;
        int got = 0;
        HRESULT r = source_->Read(done, (int)hint, buffer, (int)want, &got);
        if (got < 0 || got > want)
            got = 0;
        if (r == kEndOfData) {
            YqAudio_FillSilence(wfx, buffer + (size_t)got * align, (unsigned)(want - got));
            got = (int)want;
        } else if (FAILED(r)) {
            hr = r;
            break;
        }
        if (got == 0)
            break;
        // The buffer's peaks in one call while the output area has room;
        // the area is written when full and at the end, so it holds peaks
        // across the source's reads (which never use this thread's scratch
        // buffer: the kernel's sources read straight into the read buffer).
        const void* p = buffer;
        int left = got;
        while (made < blocks) {
            if (inPass == capacity) {
                if (!writeAt(peakFile, header_.cbHeader + written, scratch, (DWORD)(inPass * bpb))) {
                    hr = YQ_E_WRITE;
                    break;
                }
                written += inPass * bpb;
                inPass = 0;
            }
            LONGLONG room = capacity - inPass;
            if (room > blocks - made)
                room = blocks - made;
            const int n = calc(out8, out16, (int)(inPass * ch), step, &p, &left, &phase, ch, -1, minmax, (int)room);
            inPass += n;
            made += n;
            if (n < room)
                break;
        }
        if (hr != S_OK)
            break;
        done += got;
        if (progress && !progress->Step((LONGLONG)(((double)done * 10000.0 + (double)(total / 2)) / (double)total)))
            hr = YQ_E_CANCELLED;
    }
    if (hr == S_OK && inPass > 0 && !writeAt(peakFile, header_.cbHeader + written, scratch, (DWORD)(inPass * bpb)))
        hr = YQ_E_WRITE;
    if (progress)
        progress->End(hr);
    source_->Close();
    return hr;
}

HRESULT PeakObject::buildLevel(int blockFrames, int flags)
{
    const LONGLONG total = source_->GetLength();
    const LONGLONG entries = total / blockFrames;
    if (entries > kMaxLevelEntries)
        return E_INVALIDARG;
    const int ch = channels();
    if (level_) {
        if (flags >= 0 && blockFrames == levelBlock_ && entries == levelEntries_ && levelBuilt_)
            return S_OK;
        coarse_.clear();
        if (!(flags < 0 && entries == levelEntries_)) {
            GlobalFree(level_);
            level_ = nullptr;
        }
    }
    levelBuilt_ = false;
    levelEntries_ = 0;
    if (entries == 0)
        return S_OK;
    if (!level_)
        level_ = static_cast<signed char*>(GlobalAlloc(GPTR, (SIZE_T)entries * ch * 2));
    if (!level_)
        return E_OUTOFMEMORY;
    int produced = 0;
    HRESULT hr = readPeaks(0, total, -1, level_, nullptr, (int)entries, &produced);
    if (SUCCEEDED(hr) && produced > 0) {
        levelEntries_ = produced;
        levelBlock_ = blockFrames;
        levelBuilt_ = true;
        coarse_.build(level_, levelEntries_, ch);
        return S_OK;
    }
    GlobalFree(level_);
    level_ = nullptr;
    return FAILED(hr) ? hr : E_FAIL;
}

HRESULT PeakObject::readPeaks(LONGLONG start, LONGLONG length, int channel, signed char* out8, short* out16,
                              int count, int* produced)
{
    if (!produced)
        return E_POINTER;
    *produced = 0;
    if (!source_)
        return E_FAIL;
    const int n = count < 0 ? -count : count;
    if (n == 0)
        return S_OK;
    if ((!out8 && !out16) || channel < -1 || channel >= channels() || start < 0)
        return E_INVALIDARG;
    const LONGLONG perOutput = length / n;
    HRESULT hr;
    if (levelBuilt_ && perOutput >= levelBlock_)
        hr = readFromStore(true, start, length, channel, out8, out16, n, produced);
    else if (memory_ || perOutput < (LONGLONG)header_.nBlockFrames)
        hr = readFromSource(start, length, channel, out8, out16, n, produced);
    else
        hr = readFromStore(false, start, length, channel, out8, out16, n, produced);
    if (hr == S_OK && count < 0) {
        const int per = channel < 0 ? channels() : 1;
        for (int a = 0, b = *produced - 1; a < b; ++a, --b)
            for (int i = 0; i < 2 * per; ++i) {
                if (out8) {
                    signed char t = out8[a * 2 * per + i];
                    out8[a * 2 * per + i] = out8[b * 2 * per + i];
                    out8[b * 2 * per + i] = t;
                } else {
                    short t = out16[a * 2 * per + i];
                    out16[a * 2 * per + i] = out16[b * 2 * per + i];
                    out16[b * 2 * per + i] = t;
                }
            }
    }
    return hr;
}

HRESULT PeakObject::mapPeakFile()
{
    if (view_)
        return S_OK;
    if (!kept_.ok()) {
        kept_.reset(openPeakFile(GENERIC_READ, OPEN_EXISTING));
        if (!kept_.ok())
            return YQ_E_CANTOPEN;
    }
    if (!mapFile_)
        return S_OK;
    ULONGLONG size = sizeOf(kept_.h);
    mapping_ = size ? CreateFileMappingA(kept_.h, nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr;
    view_ = mapping_ ? static_cast<const BYTE*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0)) : nullptr;
    if (!view_) {
        if (mapping_)
            CloseHandle(mapping_);
        mapping_ = nullptr;
        return S_OK;  // read through the handle instead
    }
    viewSize_ = size;
    viewBlocks_ = view_ + header_.cbHeader;
    viewWholeBlocks_ = size > header_.cbHeader ? (LONGLONG)((size - header_.cbHeader) / bytesPerBlock()) : 0;
    return S_OK;
}

// Outputs from stored blocks: the memory level (8-bit entries of levelBlock_
// frames) or the peak file (blocks of nBlockFrames).  Output k merges the
// blocks that frames start + k x length / n .. start + (k + 1) x length / n
// fall in.
HRESULT PeakObject::readFromStore(bool level, LONGLONG start, LONGLONG length, int channel, signed char* out8,
                                  short* out16, int n, int* produced)
{
    const int ch = channels();
    const int first = channel < 0 ? 0 : channel, last = channel < 0 ? ch - 1 : channel;
    LONGLONG frames, present;
    int bits;
    DWORD scratchSize = 0;
    BYTE* scratch = nullptr;
    LONGLONG chunkBlocks = 0;
    if (level) {
        frames = levelBlock_;
        present = levelEntries_;
        bits = 8;
    } else {
        if (!headerUsable())
            return E_FAIL;
        HRESULT hr = Flush(0);
        if (FAILED(hr))
            return hr;
        if (header_.nSourceFrames == -1)
            return 1;
        hr = mapPeakFile();
        if (FAILED(hr))
            return hr;
        frames = header_.nBlockFrames;
        bits = (int)header_.nBitsPerValue;
        if (view_) {
            present = viewWholeBlocks_;
        } else {
            ULONGLONG size = sizeOf(kept_.h);
            present = size > header_.cbHeader ? (LONGLONG)((size - header_.cbHeader) / bytesPerBlock()) : 0;
            scratch = static_cast<BYTE*>(YqThreadBuf_Get(&scratchSize));
            if (!scratch)
                return E_OUTOFMEMORY;
            chunkBlocks = scratchSize / bytesPerBlock();
            if (chunkBlocks < 1)
                return E_OUTOFMEMORY;
        }
    }
    const DWORD bpb = (DWORD)(ch * 2 * (bits / 8));
    // Coarser copies of the entries, when there are any: of the memory
    // level, or made here of the mapped file's blocks when the object was
    // asked for a memory level but has none (too many entries for one).
    // The other mapped reads of such an object (zoomed in below its level)
    // merge runs of blocks the same way without copies; an object asked
    // for no level reads its blocks one by one.
    const Pyramid* pyramid = nullptr;
    const BYTE* base = nullptr;
    if (level) {
        pyramid = &coarse_;
        base = reinterpret_cast<const BYTE*>(level_);
    } else if (view_ && levelArg_ >= 0 && ((uintptr_t)viewBlocks_ & 1) == 0) {
        pyramid = &kNoCopies;
        if (!levelBuilt_ && present >= 2 * kCoarseFactor) {
            if (fileCoarse_.baseEntries() != present) {
                if (bits == 8)
                    fileCoarse_.build(reinterpret_cast<const signed char*>(viewBlocks_), present, ch);
                else
                    fileCoarse_.build(reinterpret_cast<const short*>(viewBlocks_), present, ch);
            }
            pyramid = &fileCoarse_;
        }
        base = viewBlocks_;
    }
    *produced = 0;
    if (pyramid) {
        // Outputs over many groups of the mapped file's blocks (media too
        // long for a memory level, so more blocks than the caches hold)
        // read a cache line of them at each edge, far apart: the edge a
        // few outputs on is asked for ahead, so that its line is on its
        // way meanwhile.
        const bool ahead = !level && pyramid->levels() > 0 && length / n >= kCoarseFactor * frames;
        RowEnds ends(start, length, frames, n, kEndBatch + kAhead + 1);
        const RowOut out{first, last, channel < 0, out8, out16};
        *produced = bits == 8 ? readRow(*pyramid, reinterpret_cast<const signed char*>(base), ch, ends, present, n,
                                        ahead, out)
                              : readRow(*pyramid, reinterpret_cast<const short*>(base), ch, ends, present, n, ahead,
                                        out);
        if (!level && !keepOpen_)
            dropKept();
        return S_OK;
    }
    int made = 0;
    // Each output's first entry is the one its left neighbour ended at.
    LONGLONG next = start / frames;
    for (int k = 0; k < n; ++k) {
        const LONGLONG t1 = (LONGLONG)((double)(k + 1) * (double)length / n);
        LONGLONG u = next, v = (start + t1) / frames;
        next = v;
        if (v > present)
            v = present;
        if (v <= u)
            break;
        int mn[kMaxChannels], mx[kMaxChannels];
        bool any = false;
        for (LONGLONG b = u; b < v;) {
            const BYTE* blocks;
            LONGLONG count;
            if (level) {
                blocks = reinterpret_cast<const BYTE*>(level_) + b * bpb;
                count = v - b;
            } else if (view_) {
                blocks = viewBlocks_ + b * bpb;
                count = v - b;
            } else {
                count = v - b < chunkBlocks ? v - b : chunkBlocks;
                DWORD got = readAt(kept_.h, header_.cbHeader + (ULONGLONG)b * bpb, scratch, (DWORD)(count * bpb));
                count = got / bpb;
                if (count == 0)
                    break;
                blocks = scratch;
            }
            for (LONGLONG i = 0; i < count; ++i, blocks += bpb)
                for (int c = first; c <= last; ++c) {
                    int lo, hi;
                    if (bits == 8) {
                        lo = (signed char)blocks[2 * c];
                        hi = (signed char)blocks[2 * c + 1];
                    } else {
                        lo = (short)(blocks[4 * c] | (blocks[4 * c + 1] << 8));
                        hi = (short)(blocks[4 * c + 2] | (blocks[4 * c + 3] << 8));
                    }
                    if (!any || lo < mn[c])
                        mn[c] = lo;
                    if (!any || hi > mx[c])
                        mx[c] = hi;
                    if (c == last)
                        any = true;
                }
            b += count;
        }
        if (!any)
            break;
        putPairs(RowOut{first, last, channel < 0, out8, out16}, k, bits, mn, mx);
        ++made;
    }
    *produced = made;
    if (!level && !keepOpen_)
        dropKept();
    return S_OK;
}

HRESULT PeakObject::readFromSource(LONGLONG start, LONGLONG length, int channel, signed char* out8,
                                   short* out16, int n, int* produced)
{
    if (length <= 0)
        return E_INVALIDARG;
    const double stepReal = (double)length * kStepUnit / n;
    if (stepReal > 2147483647.0)
        return E_FAIL;
    const WAVEFORMATEX* wfx = source_->GetFormat();
    const int ch = wfx->nChannels;
    if (ch > kMaxChannels || ch < 1)
        return E_FAIL;
    const int type = YqAudio_GetSampleType(wfx);
    FoldFn fold = foldFunction(type);
    if (!fold)
        return E_NOTIMPL;
    DWORD scratchSize = 0;
    BYTE* scratch = static_cast<BYTE*>(YqThreadBuf_Get(&scratchSize));
    if (!scratch)
        return E_OUTOFMEMORY;
    const DWORD align = wfx->nBlockAlign;
    const int perRead = (int)(scratchSize / align);
    if (perRead < 1)
        return E_OUTOFMEMORY;
    HRESULT hr = source_->Open();
    if (FAILED(hr))
        return hr;
    const int per = channel < 0 ? ch : 1;
    LONGLONG pos = start, left = length;
    int made = 0;
    if (length > n) {
        BYTE minmax[kMaxChannels * 16];
        YqAudioPeak_InitMinMaxArray((YQSAMPLETYPE)type, ch, minmax);
        int phase = 0;
        const int step = (int)stepReal;
        while (made < n && left > 0) {
            int want = left < perRead ? (int)left : perRead;
            int got = 0;
            HRESULT r = source_->Read(pos, (int)(left < 0x10000000 ? left : 0x10000000), scratch, want, &got);
            if (FAILED(r) && r != kEndOfData) {
                hr = r;
                break;
            }
            if (got <= 0 || got > want)
                break;
            const void* p = scratch;
            int frames = got;
            while (made < n) {
                int index = channel < 0 ? made * ch : made - channel;
                if (!YqAudioPeak_CalcMinMax((YQSAMPLETYPE)type, out8, out16, index, step, &p, &frames, &phase, ch,
                                            channel, minmax))
                    break;
                ++made;
            }
            pos += got;
            left -= got;
        }
    } else {
        while (left > 0) {
            int want = left < perRead ? (int)left : perRead;
            int got = 0;
            HRESULT r = source_->Read(pos, (int)left, scratch, want, &got);
            if (FAILED(r) && r != kEndOfData) {
                hr = r;
                break;
            }
            if (got <= 0 || got > want)
                break;
            for (int f = 0; f < got; ++f) {
                int mn[kMaxChannels], mx[kMaxChannels];
                for (int c = 0; c < ch; ++c) {
                    mn[c] = 32767;
                    mx[c] = -32768;
                }
                fold(scratch + (size_t)f * align, 1, ch, mn, mx);
                for (int c = 0; c < per; ++c) {
                    int src = channel < 0 ? c : channel;
                    int pair = 2 * (made * per + c);
                    if (out8) {
                        out8[pair] = (signed char)(mn[src] >> 8);
                        out8[pair + 1] = (signed char)(mx[src] >> 8);
                    } else {
                        out16[pair] = (short)mn[src];
                        out16[pair + 1] = (short)mx[src];
                    }
                }
                ++made;
            }
            pos += got;
            left -= got;
        }
    }
    source_->Close();
    *produced = made;
    return hr;
}

HRESULT PeakObject::loadWindow(LONGLONG first, LONGLONG blocks)
{
    HRESULT hr = Flush(0);
    if (FAILED(hr))
        return hr;
    Handle f(openPeakFile(GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
    if (!f.ok())
        return YQ_E_CANTOPEN;
    LONGLONG count = blocks - first < windowCapacity_ ? blocks - first : windowCapacity_;
    const DWORD bpb = bytesPerBlock();
    memset(window_, 0, sizeof(window_));
    BYTE* raw = reinterpret_cast<BYTE*>(window_);
    DWORD got = readAt(f.h, header_.cbHeader + (ULONGLONG)first * bpb, raw, (DWORD)(count * bpb));
    if (header_.nBitsPerValue == 8) {
        // Expand from the back so that no value is overwritten before it is read.
        for (LONGLONG i = (LONGLONG)count * entryBytes_ / 2 - 1; i >= 0; --i)
            window_[i] = (short)((LONGLONG)i < (LONGLONG)got ? (signed char)raw[i] * 256 : 0);
    }
    windowFirst_ = first;
    windowCount_ = (int)count;
    return S_OK;
}

// The 16-bit extremes of the source frames of a block outside part
// [partStart, partEnd) and below described, folded into mn/mx.  A failed read leaves them as
// they are.
HRESULT PeakObject::blockExtremes(LONGLONG block, LONGLONG partStart, LONGLONG partEnd, LONGLONG described,
                                  FoldFn fold, int* mn, int* mx)
{
    const LONGLONG nbf = header_.nBlockFrames;
    LONGLONG from = block * nbf, to = from + nbf;
    LONGLONG total = source_->GetLength();
    if (total > described)
        total = described;
    if (to > total)
        to = total;
    DWORD scratchSize = 0;
    BYTE* scratch = static_cast<BYTE*>(YqThreadBuf_Get(&scratchSize));
    const DWORD align = source_->GetFormat()->nBlockAlign;
    if (!scratch || from >= to || align == 0 || FAILED(source_->Open()))
        return S_OK;
    const int perRead = (int)(scratchSize / align);
    LONGLONG ranges[2][2] = {{from, partStart < to ? partStart : to}, {partEnd > from ? partEnd : from, to}};
    for (auto& r : ranges)
        for (LONGLONG pos = r[0]; pos < r[1];) {
            int want = r[1] - pos < perRead ? (int)(r[1] - pos) : perRead, got = 0;
            if (FAILED(source_->Read(pos, want, scratch, want, &got)) || got <= 0 || got > want)
                break;
            fold(scratch, got, source_->GetFormat()->nChannels, mn, mx);
            pos += got;
        }
    source_->Close();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PeakObject::UpdatePeaks(const void* samples, LONGLONG start, int frames)
{
    if (frames == 0)
        return S_OK;
    if (!source_ || memory_)
        return E_FAIL;
    if (frames < 0 || start < 0 || !samples)
        return E_INVALIDARG;
    if (readOnly_)
        return YQ_E_CANTOPEN;
    if (!headerUsable() || windowCapacity_ < 1)
        return E_FAIL;
    const WAVEFORMATEX* wfx = source_->GetFormat();
    FoldFn fold = foldFunction(YqAudio_GetSampleType(wfx));
    if (!fold)
        return E_NOTIMPL;
    dropKept();
    fileCoarse_.clear();
    const LONGLONG nbf = header_.nBlockFrames;
    const LONGLONG end = start + frames;
    // The frames the peaks describe: what they held, grown by appends.  A
    // cut (SetLength) is kept, so frames beyond it never come back.
    const LONGLONG total = header_.nSourceFrames > end ? header_.nSourceFrames : end;
    const LONGLONG blocks = (total + nbf - 1) / nbf;
    const int ch = wfx->nChannels;
    const BYTE* p = static_cast<const BYTE*>(samples);
    HRESULT hr = S_OK;
    for (LONGLONG i = start / nbf; i <= (end - 1) / nbf; ++i) {
        const LONGLONG blockStart = i * nbf, blockEnd = blockStart + nbf;
        const LONGLONG partStart = start > blockStart ? start : blockStart;
        const LONGLONG partEnd = end < blockEnd ? end : blockEnd;
        const bool inWindow = windowFirst_ >= 0 && i >= windowFirst_ && i < windowFirst_ + windowCount_;
        if (!inWindow) {
            if (windowFirst_ >= 0 && i == windowFirst_ + windowCount_ && start >= header_.nSourceFrames &&
                windowCount_ < windowCapacity_) {
                // Appending: the blocks after the window hold nothing yet.
                LONGLONG grown = blocks - windowFirst_ < windowCapacity_ ? blocks - windowFirst_ : windowCapacity_;
                for (LONGLONG k = windowCount_; k < grown; ++k)
                    for (int c = 0; c < ch; ++c) {
                        window_[2 * (k * ch + c)] = 0;
                        window_[2 * (k * ch + c) + 1] = 0;
                    }
                windowCount_ = (int)grown;
            } else {
                LONGLONG first = (windowFirst_ < 0 || i < windowFirst_) ? i - windowCapacity_ + 1 : i;
                if (windowFirst_ >= 0 && i >= windowFirst_)
                    first = i;
                if (first < 0)
                    first = 0;
                hr = loadWindow(first, blocks);
                if (FAILED(hr))
                    break;
            }
        }
        windowDirty_ = true;
        int mn[kMaxChannels], mx[kMaxChannels];
        for (int c = 0; c < ch; ++c) {
            mn[c] = 32767;
            mx[c] = -32768;
        }
        if (partStart > blockStart || partEnd < blockEnd)
            blockExtremes(i, partStart, partEnd, total, fold, mn, mx);
        fold(p, (int)(partEnd - partStart), ch, mn, mx);
        short* entry = window_ + 2 * (i - windowFirst_) * ch;
        for (int c = 0; c < ch; ++c) {
            entry[2 * c] = (short)mn[c];
            entry[2 * c + 1] = (short)mx[c];
        }
        p += (size_t)(partEnd - partStart) * wfx->nBlockAlign;
    }
    if (FAILED(hr)) {
        // The blocks could not be brought up to date: make the file stale.
        peaksStale_ = true;
        headerDirty_ = true;
        writeHeader();
        return hr;
    }
    header_.nSourceFrames = total;
    headerDirty_ = true;
    return writeHeader();
}

HRESULT STDMETHODCALLTYPE PeakObject::Flush(int flags)
{
    if (memory_)
        return S_OK;
    if (windowDirty_) {
        if (!headerUsable())
            return E_FAIL;
        dropKept();
        Handle f(openPeakFile(GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
        if (!f.ok())
            return YQ_E_CANTOPEN;
        const DWORD bpb = bytesPerBlock();
        const int values = windowCount_ * entryBytes_ / 2;
        BYTE bytes[kWindowBytes];
        if (header_.nBitsPerValue == 8) {
            for (int i = 0; i < values; ++i)
                bytes[i] = (BYTE)(signed char)(window_[i] >> 8);
        } else {
            memcpy(bytes, window_, (size_t)values * 2);
        }
        if (!writeAt(f.h, header_.cbHeader + (ULONGLONG)windowFirst_ * bpb, bytes, (DWORD)windowCount_ * bpb))
            return YQ_E_WRITE;
        windowDirty_ = false;
    }
    if (flags & 1) {
        windowFirst_ = -1;
        windowCount_ = 0;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PeakObject::SetLength(LONGLONG frames)
{
    HRESULT hr = Flush(1);
    if (FAILED(hr))
        return hr;
    if (readOnly_ || memory_)
        return YQ_E_CANTOPEN;
    if (frames < 0)
        return E_INVALIDARG;
    if (!headerUsable())
        return E_FAIL;
    dropKept();
    fileCoarse_.clear();
    {
        Handle f(openPeakFile(GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
        if (!f.ok())
            return YQ_E_CANTOPEN;
        const ULONGLONG blocks = ((ULONGLONG)frames + header_.nBlockFrames - 1) / header_.nBlockFrames;
        if (!seekTo(f.h, header_.cbHeader + blocks * bytesPerBlock()) || !SetEndOfFile(f.h))
            return YQ_E_WRITE;
    }
    header_.nSourceFrames = frames;
    headerDirty_ = true;
    return writeHeader();
}

HRESULT createObject(IAudioPeak** out, CAudioPeakSource* source, bool ownsSource, bool memory,
                     const char* tempFolder, int blockFrames, int levelFrames, DWORD flags)
{
    PeakObject* object = new (std::nothrow) PeakObject();
    if (!object) {
        if (ownsSource)
            source->Destroy(1);
        return E_OUTOFMEMORY;
    }
    HRESULT hr = object->init(source, ownsSource, memory, tempFolder, blockFrames, levelFrames, flags);
    if (FAILED(hr)) {
        object->Release();
        return hr;
    }
    *out = object;
    return hr;
}

}  // namespace

YQEXPORT HRESULT YQAPI YqAudioPeak_CreateInstance(IAudioPeak** out, CAudioPeakSource* source,
                                                  const char* mediaPath, const char* tempFolder,
                                                  int blockFrames, int memoryLevelFrames, DWORD flags)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    bool owns = false;
    if (!source) {
        if (!mediaPath)
            return E_INVALIDARG;
        source = newFilePeakSource(mediaPath);
        if (!source)
            return E_OUTOFMEMORY;
        owns = true;
    }
    return createObject(out, source, owns, false, tempFolder, blockFrames, memoryLevelFrames, flags);
}

YQEXPORT HRESULT YQAPI YqAudioPeak_CreateMemoryInstance(IAudioPeak** out, CAudioPeakSource* source,
                                                        const WAVEFORMATEX* format, const void* samples,
                                                        LONGLONG frames, int blockFrames, DWORD flags)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    bool owns = false;
    if (!source) {
        source = newMemoryPeakSource(format, samples, frames);
        if (!source)
            return E_OUTOFMEMORY;
        owns = true;
    }
    return createObject(out, source, owns, true, nullptr, blockFrames, blockFrames, flags);
}

