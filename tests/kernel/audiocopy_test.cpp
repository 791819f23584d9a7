/*
 * Checks the audio sample converters against a slow scalar model and against each other.
 * edgeSamples stores awkward source values, reference works out what each must become, and
 * expectSameSamples compares that byte for byte with what YqAudio_Copy wrote, both between
 * separate buffers and within one. supportedPairs is both the list of pairs to run and the
 * expected answer of YqAudio_GetCopyFunction. Where __SSE2__ is defined, further tests hold the
 * SSE2 kernels to the output of the portable copyKernel templates. A new sample type needs
 * matching entries in supportedPairs, widthOf and bigEndian before the model can judge it.
 */
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <string.h>
#include <limits>
#include <random>
#include <set>
#include <vector>
#include "audiowfx.h"
#include "../../kernel/audio/copykernels.h"
#include "../../kernel/runtime/cpulevel.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// The pairs that convert (destination, source).
const std::set<std::pair<int, int>>& supportedPairs()
{
    static std::set<std::pair<int, int>> pairs = [] {
        std::set<std::pair<int, int>> p;
        const int common[] = { 16, 17, 18, 19, 32, 33, 48, 49 };
        // Crosses the eight types with each other, a type with itself included, which gives 64
        // pairs. The lines below add 15 big-endian ones, 79 in all.
        for (int d : common)
            for (int s : common)
                p.insert({ d, s });
        for (int d : { 17, 32, 33 })
            p.insert({ d, 64 });
        for (int d : { 17, 18, 32, 33 })
            p.insert({ d, 65 });
        // Type 66 appears in this pair alone, as a source; it is never a destination.
        p.insert({ 19, 66 });
        for (int s : { 17, 32, 33 })
            p.insert({ 64, s });
        for (int s : { 17, 18, 32, 33 })
            p.insert({ 65, s });
        return p;
    }();
    return pairs;
}

bool isFloatType(int t) { return t == YQST_F32 || t == YQST_F64; }

// Counts the bits that set full scale, which can be fewer than the stored ones: a 24-in-32 word
// counts 24 although decode reads the whole word. Float types fall into the default, so callers
// sort them out with isFloatType before using the result.
int widthOf(int t)
{
    switch (t) {
    case 16: case 49: return 8;
    case 17: case 64: return 16;
    case 18: case 48: case 65: return 24;
    default: return 32;
    }
}

bool bigEndian(int t) { return t >= 64; }

// Decoded source sample: the stored integer (24-in-32 words unclamped) or the
// floating value.
struct Value { int64_t i; double x; };

Value decode(int t, const uint8_t* p)
{
    Value v = { 0, 0 };
    if (t == YQST_F32) { float f; memcpy(&f, p, 4); v.x = f; return v; }
    if (t == YQST_F64) { memcpy(&v.x, p, 8); return v; }
    const int n = bytesOfType(t);
    // Byte k always gets weight 2^(8k); a big-endian type only reads its bytes from the far end.
    // The stored bytes 12 34 of a big-endian 16-bit sample thus give 0x1234.
    uint64_t u = 0;
    for (int k = 0; k < n; ++k)
        u |= (uint64_t)p[bigEndian(t) ? n - 1 - k : k] << (8 * k);
    if (t == YQST_U8) { v.i = (int64_t)u - 128; return v; }
    const int bits = 8 * n;
    // Sign extension by subtraction: the 16-bit pattern 0xFFFF has its top bit set and becomes
    // 65535 - 65536 = -1. It uses the stored size, not widthOf, so a 24-in-32 word keeps values
    // beyond 24 bits.
    v.i = (u >> (bits - 1)) ? (int64_t)u - ((int64_t)1 << bits) : (int64_t)u;
    return v;
}

// The inverse of decode for integers. It does not clamp; bits above the stored size are dropped,
// so the caller must pass a value in range. For unsigned 8-bit, -128 is stored as 0 and 127 as
// 255.
void encodeInt(int t, uint8_t* p, int64_t v)
{
    if (t == YQST_U8) v += 128;
    const int n = bytesOfType(t);
    for (int k = 0; k < n; ++k)
        p[bigEndian(t) ? n - 1 - k : k] = (uint8_t)((uint64_t)v >> (8 * k));
}

// The magnitude that corresponds to 1.0, for example 32768 for 16 bits. Dividing by it maps
// integers to -1.0 up to just under 1.0.
double fullScale(int t) { return isFloatType(t) ? 1.0 : ldexp(1.0, widthOf(t) - 1); }

// Turns a value already scaled to the integer type t into a storable one: NaN gives 0, the
// fraction is cut toward zero, and what is still out of range goes to the nearer limit. For 16
// bits, 32767.67 becomes 32767 by truncation and 32768.0 becomes 32767 by clamping.
int64_t saturateTrunc(int t, double y)
{
    const int64_t hi = ((int64_t)1 << (widthOf(t) - 1)) - 1, lo = -hi - 1;
    if (y != y) return 0;
    // Infinities leave here or on the next line, so only finite values are truncated and cast.
    if (y >= 1e19) return hi;
    if (y <= -1e19) return lo;
    long double r = truncl((long double)y);
    if (r > hi) return hi;
    if (r < lo) return lo;
    return (int64_t)r;
}

// What one sample of the pair must become.
void reference(int d, int s, uint8_t* out, const uint8_t* in, float gain)
{
    const Value v = decode(s, in);
    // A NaN gain is not plain, because NaN != 1.0f is true. It is multiplied in like any other
    // gain and ends as 0 at an integer destination.
    const bool plain = !(gain != 1.0f);
    if (plain && d == s) {
        // The same type is copied byte for byte (24-in-32 words unclamped).
        memcpy(out, in, bytesOfType(s));
        return;
    }
    // Float destinations are not clamped, so a gain of 2 on full scale stays at 2.0. The
    // arithmetic is done in double and rounded once, when the result is stored as F32.
    if (isFloatType(d)) {
        double y;
        if (isFloatType(s))
            y = plain ? v.x : v.x * (double)gain;
        else
            y = plain ? (double)v.i / fullScale(s) : (double)v.i / fullScale(s) * (double)gain;
        if (d == YQST_F32) { float f = (float)y; memcpy(out, &f, 4); }
        else memcpy(out, &y, 8);
        return;
    }
    // Between integer types without gain the model shifts instead of going through floating point.
    // The two differ for negatives: -1 from 16 to 8 bits stays -1 by shift, while scaling gives
    // -1/256, which truncates to 0.
    if (plain && !isFloatType(s)) {
        int64_t i = v.i;
        // Clamping must come before the shift; otherwise 0x01000000 narrowed to 16 bits would be
        // 65536, which encodeInt would store as 0.
        if (s == YQST_S24IN32) i = i < -8388608 ? -8388608 : (i > 8388607 ? 8388607 : i);
        const int shift = widthOf(d) - widthOf(s);
        // Widening multiplies, since left-shifting a negative number is undefined before C++20.
        // From 16 to 32 bits, 32767 becomes 32767 * 65536 = 0x7FFF0000.
        i = shift >= 0 ? i * ((int64_t)1 << shift) : (i >> -shift);
        encodeInt(d, out, i);
        return;
    }
    double y = isFloatType(s) ? v.x : (double)v.i / fullScale(s);
    if (!plain) y *= (double)gain;
    // Here a float source or a real gain is involved. 24-in-32 words are not clamped beforehand,
    // so a word of 2.0 with gain 0.5 comes back to 1.0 and saturates only at the end.
    encodeInt(d, out, saturateTrunc(d, y * fullScale(d)));
}

Bytes referenceBuffer(int d, int s, const Bytes& src, float gain)
{
    const int n = (int)src.size() / bytesOfType(s);
    Bytes out((size_t)n * bytesOfType(d));
    for (int i = 0; i < n; ++i)
        reference(d, s, &out[(size_t)i * bytesOfType(d)], &src[(size_t)i * bytesOfType(s)], gain);
    return out;
}

// Edge values of each source type, stored in the type's own layout.
Bytes edgeSamples(int t)
{
    Bytes b;
    auto addInt = [&](int64_t v) {
        const size_t at = b.size();
        // The buffer grows before the address of the new sample is taken, because resize may move
        // the storage.
        b.resize(at + bytesOfType(t));
        encodeInt(t, &b[at], v);
    };
    if (isFloatType(t)) {
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double xs[] = { 0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 0.99999, -0.99999, 1.0000001, -1.0000001,
                              1.5, -1.5, 2.0, 1e10, -1e10, 1e30, -1e30, 3e38, -3e38, inf, -inf, nan, -nan,
                              1e-40, -1e-40, 1.0 / 32768, -1.0 / 32768, 1.0 / 65536, -1.0 / 65536,
                              32767.0 / 32768, 32767.5 / 32768, -32768.5 / 32768, 8388607.5 / 8388608,
                              -1.0 / 8388608, 0.3, -0.7, 0.123456789, 2147483647.0 / 2147483648.0,
                              1e300, -1e300, 4e9, -4e9 };
        for (double x : xs) {
            const size_t at = b.size();
            b.resize(at + bytesOfType(t));
            if (t == YQST_F32) { float f = (float)x; memcpy(&b[at], &f, 4); }
            else memcpy(&b[at], &x, 8);
        }
        return b;
    }
    const int w = widthOf(t);
    const int64_t hi = ((int64_t)1 << (w - 1)) - 1, lo = -hi - 1;
    // One list serves every width; values that do not fit are skipped by the range check. For 8
    // bits, 255, -255 and 256 drop out while 127 and -128 stay.
    for (int64_t v : { lo, lo + 1, (int64_t)-3, (int64_t)-1, (int64_t)0, (int64_t)1, (int64_t)3,
                       (int64_t)127, (int64_t)-128, (int64_t)255, (int64_t)-255, (int64_t)256,
                       hi - 1, hi, hi / 3, lo / 5 })
        if (v >= lo && v <= hi)
            addInt(v);
    // The 24-in-32 layout can hold words outside the 24-bit range. These values are added past the
    // check above to tell clamping paths from those that keep the excess.
    if (t == YQST_S24IN32)
        for (int64_t v : { 0x01000000LL, -0x01000000LL, 0x800000LL, -0x800001LL, 0x7FFFFFFFLL,
                           -0x80000000LL, 0x12345678LL })
            addInt(v);
    // Seeded with the type number, so each run tests the same samples and a failure can be
    // repeated.
    std::mt19937 rng(t);
    for (int k = 0; k < 24; ++k)
        addInt(lo + (int64_t)(rng() % (uint64_t)(hi - lo + 1)));
    return b;
}

// Exactly 1.0f selects the path without gain. 1.0000001f and 0.99999994f are the floats right next
// to it, so a converter that compares with a tolerance would be caught.
const float kGains[] = { 1.0f, std::numeric_limits<float>::quiet_NaN(), 0.5f, 2.0f, -1.0f, 0.0f, 1e30f,
                         -1e30f, 1.0000001f, 0.99999994f, 0.7071068f, std::numeric_limits<float>::infinity() };

std::string bytesText(const uint8_t* p, int n)
{
    std::string s;
    char t[4];
    for (int i = 0; i < n; ++i) { snprintf(t, sizeof t, "%02X", p[i]); s += t; }
    return s;
}

// Compares two converted buffers sample by sample, naming the first
// differing samples.
void expectSameSamples(const Bytes& got, const Bytes& want, int d, int s, const Bytes& src, float gain,
                       const char* what)
{
    // A failed ASSERT leaves only this helper, not the calling test, but it keeps the loop below
    // from reading past the shorter buffer.
    ASSERT_EQ(got.size(), want.size());
    const int db = bytesOfType(d), sb = bytesOfType(s);
    int shown = 0;
    // Stops after five reports, so that one broken pair does not flood the log.
    for (size_t i = 0; i * db < got.size() && shown < 5; ++i) {
        // Compares bits, not numbers: a NaN matches an identical NaN, and -0.0 differs from 0.0.
        if (memcmp(&got[i * db], &want[i * db], db) != 0) {
            ++shown;
            ADD_FAILURE() << what << ": type " << d << " from " << s << " gain " << gain << " sample "
                          << i << " source " << bytesText(&src[i * sb], sb) << " got "
                          << bytesText(&got[i * db], db) << " want " << bytesText(&want[i * db], db);
        }
    }
}

} // namespace

TEST(AudioCopy, SelectsExactlyTheSupportedPairs)
{
    for (int d : kAllSampleTypes)
        for (int s : kAllSampleTypes) {
            WAVEFORMATEX wd = wfxOfType(d), ws = wfxOfType(s);
            // Both directions count: a missing function for a listed pair fails, and so does a
            // function for an unlisted one.
            const bool want = supportedPairs().count({ d, s }) != 0;
            EXPECT_EQ(YqAudio_GetCopyFunction(&wd, &ws) != nullptr, want) << d << " from " << s;
        }
    WAVEFORMATEX none = wfxOfType(0), s16 = wfxOfType(YQST_S16);
    EXPECT_EQ(YqAudio_GetCopyFunction(&none, &s16), nullptr);
    EXPECT_EQ(YqAudio_GetCopyFunction(&s16, &none), nullptr);
}

TEST(AudioCopy, EveryPairFollowsTheRulesOnEdgeValues)
{
    for (const auto& pr : supportedPairs()) {
        const int d = pr.first, s = pr.second;
        const Bytes src = edgeSamples(s);
        const int n = (int)src.size() / bytesOfType(s);
        WAVEFORMATEX wd = wfxOfType(d), ws = wfxOfType(s);
        for (float gain : kGains) {
            const Bytes want = referenceBuffer(d, s, src, gain);
            // Three marker bytes follow the expected output, so a kernel that stores a whole block
            // at the end is noticed.
            Bytes got(want.size() + 3, 0xEE);
            ASSERT_EQ(YqAudio_Copy(&wd, got.data(), &ws, src.data(), (DWORD)n, gain), S_OK);
            for (size_t k = want.size(); k < got.size(); ++k)
                EXPECT_EQ(got[k], 0xEE) << "wrote past the end: " << d << " from " << s;
            // The markers go before the comparison, which requires equal sizes.
            got.resize(want.size());
            expectSameSamples(got, want, d, s, src, gain, "out of place");

            // In place: the buffer holds the source and receives the result.
            Bytes inplace(std::max(src.size(), want.size()));
            // The buffer is as large as the larger of the two layouts. With a wider destination
            // the result overwrites sources not yet read unless the kernel picks a suitable order.
            memcpy(inplace.data(), src.data(), src.size());
            ASSERT_EQ(YqAudio_Copy(&wd, inplace.data(), &ws, inplace.data(), (DWORD)n, gain), S_OK);
            inplace.resize(want.size());
            expectSameSamples(inplace, want, d, s, src, gain, "in place");
        }
    }
}

TEST(AudioCopy, KnownValues)
{
    auto conv = [](int d, int s, const void* src, int n, float gain, void* dst) {
        WAVEFORMATEX wd = wfxOfType(d), ws = wfxOfType(s);
        return YqAudio_Copy(&wd, dst, &ws, src, (DWORD)n, gain);
    };
    // 8-bit unsigned 128 is 0 everywhere.
    const uint8_t u128 = 128;
    // The starting values are nonzero, so a conversion that writes nothing cannot pass for a
    // correct 0.
    int16_t i16 = 99; int32_t i32 = 99; float f = 9; int8_t i8 = 9;
    conv(YQST_S16, YQST_U8, &u128, 1, 1.0f, &i16); EXPECT_EQ(i16, 0);
    conv(YQST_S32, YQST_U8, &u128, 1, 1.0f, &i32); EXPECT_EQ(i32, 0);
    conv(YQST_S8, YQST_U8, &u128, 1, 1.0f, &i8); EXPECT_EQ(i8, 0);
    conv(YQST_F32, YQST_U8, &u128, 1, 1.0f, &f); EXPECT_EQ(f, 0.0f);
    // 16-bit: -32768 to 8 bits, -1 and 255 to signed 8 bits by arithmetic shift.
    const int16_t s16[] = { -32768, -1, 255, 256, 32767 };
    uint8_t u8[5]; int8_t s8[5];
    conv(YQST_U8, YQST_S16, s16, 5, 1.0f, u8);
    conv(YQST_S8, YQST_S16, s16, 5, 1.0f, s8);
    // -32768 >> 8 is -128, stored as 0 after the offset of 128; 32767 >> 8 is 127, stored as 255.
    EXPECT_EQ(u8[0], 0); EXPECT_EQ(u8[4], 255);
    EXPECT_EQ(s8[0], -128); EXPECT_EQ(s8[1], -1); EXPECT_EQ(s8[2], 0); EXPECT_EQ(s8[3], 1); EXPECT_EQ(s8[4], 127);
    // A 24-in-32 word beyond 24 bits: clamped for integers, kept for floats.
    const int32_t big = 0x01000000;
    // The word is clamped to 0x7FFFFF, which gives 32767 after >> 8 and 0x7FFFFF00 after << 8. The
    // float is 2^24 / 2^23 = 2.0.
    conv(YQST_S16, YQST_S24IN32, &big, 1, 1.0f, &i16); EXPECT_EQ(i16, 32767);
    conv(YQST_S32, YQST_S24IN32, &big, 1, 1.0f, &i32); EXPECT_EQ(i32, 0x7FFFFF00);
    conv(YQST_F32, YQST_S24IN32, &big, 1, 1.0f, &f); EXPECT_EQ(f, 2.0f);
    // Full scale and beyond from float; truncation toward zero (0.99999f is
    // 0.99998998641967773, exactly 32767.671875 x 2^-15).
    const float fl[] = { 1.0f, -1.0f, 1e10f, -1e10f, 0.99999f, -0.99999f, 0.5f };
    int16_t o16[7]; int32_t o32[7], o24in32[7]; uint8_t o24[21];
    conv(YQST_S16, YQST_F32, fl, 7, 1.0f, o16);
    conv(YQST_S32, YQST_F32, fl, 7, 1.0f, o32);
    conv(YQST_S24IN32, YQST_F32, fl, 7, 1.0f, o24in32);
    conv(YQST_S24, YQST_F32, fl, 7, 1.0f, o24);
    const int16_t w16[] = { 32767, -32768, 32767, -32768, 32767, -32767, 16384 };
    // Continuing the figure above, 32767.671875 * 65536 = 2147462144 for 32 bits, and times 256 it
    // is 8388524 for 24 bits.
    const int32_t w32[] = { 2147483647, INT32_MIN, 2147483647, INT32_MIN, 2147462144, -2147462144, 1 << 30 };
    const int32_t w24[] = { 8388607, -8388608, 8388607, -8388608, 8388524, -8388524, 1 << 22 };
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(o16[i], w16[i]) << i;
        EXPECT_EQ(o32[i], w32[i]) << i;
        EXPECT_EQ(o24in32[i], w24[i]) << i;
        // Puts the three bytes into the top of a 32-bit word, then shifts right by 8 to bring the
        // sign down.
        const int32_t p = (int32_t)((uint32_t)o24[3 * i] << 8 | (uint32_t)o24[3 * i + 1] << 16 | (uint32_t)o24[3 * i + 2] << 24) >> 8;
        EXPECT_EQ(p, w24[i]) << i;
    }
    // Gain 0.5 truncates toward zero on both signs.
    const int16_t three[] = { 3, -3 };
    int16_t half[2];
    conv(YQST_S16, YQST_S16, three, 2, 0.5f, half);
    // 3 * 0.5 = 1.5 gives 1 and -1.5 gives -1; an arithmetic shift would have given -2 for the
    // second.
    EXPECT_EQ(half[0], 1); EXPECT_EQ(half[1], -1);
    // Little- to big-endian with gain 2.
    const int16_t v0100 = 0x0100;
    uint8_t be[2];
    conv(YQST_S16BE, YQST_S16, &v0100, 1, 2.0f, be);
    EXPECT_EQ(be[0], 0x02); EXPECT_EQ(be[1], 0x00);
    // Float NaN and infinities at integer destinations.
    const float odd[] = { NAN, -NAN, INFINITY, -INFINITY };
    int16_t on[4];
    conv(YQST_S16, YQST_F32, odd, 4, 1.0f, on);
    EXPECT_EQ(on[0], 0); EXPECT_EQ(on[1], 0); EXPECT_EQ(on[2], 32767); EXPECT_EQ(on[3], -32768);
}

TEST(AudioCopy, ProcessorLevelPicksClampedEntry)
{
    const int table[] = { 10, 11, 12, 13, 14, 15 };
    // The level is an index clamped to the table: -3 takes entry 0, and 7 takes entry 5, the last
    // of six. A table with one entry serves every level.
    EXPECT_EQ(talunk::audio::pickByLevel(table, -3), 10);
    EXPECT_EQ(talunk::audio::pickByLevel(table, 0), 10);
    EXPECT_EQ(talunk::audio::pickByLevel(table, 4), 14);
    EXPECT_EQ(talunk::audio::pickByLevel(table, 5), 15);
    EXPECT_EQ(talunk::audio::pickByLevel(table, 7), 15);
    const int one[] = { 42 };
    EXPECT_EQ(talunk::audio::pickByLevel(one, 5), 42);
}

TEST(AudioCopy, InPlaceWideningRunsBackwards)
{
    // 8-bit unsigned to float over one buffer: every value comes out right.
    std::vector<uint8_t> buf(256 * 4);
    for (int i = 0; i < 256; ++i) buf[i] = (uint8_t)i;
    WAVEFORMATEX wd = wfxOfType(YQST_F32), ws = wfxOfType(YQST_U8);
    // The source fills the first 256 of 1024 bytes. Running forwards, the first float would
    // overwrite source bytes 1 to 3 before they were read.
    ASSERT_EQ(YqAudio_Copy(&wd, buf.data(), &ws, buf.data(), 256, 1.0f), S_OK);
    for (int i = 0; i < 256; ++i) {
        float f;
        memcpy(&f, &buf[4 * i], 4);
        EXPECT_EQ(f, (i - 128) / 128.0f) << i;
    }
}

TEST(AudioCopy, CopyCountsFramesTimesSourceChannels)
{
    // Zero frames succeed without looking at the formats.
    EXPECT_EQ(YqAudio_Copy(nullptr, nullptr, nullptr, nullptr, 0, 1.0f), S_OK);
    WAVEFORMATEX be32 = wfxOfType(YQST_S32BE, 2), s16 = wfxOfType(YQST_S16, 2);
    int16_t src[6] = { 1, 2, 3, 4, 5, 6 };
    uint8_t dst[32];
    memset(dst, 0xAB, sizeof dst);
    // 32-bit big-endian from 16-bit is not a supported pair, so the call must fail and leave the
    // destination untouched.
    EXPECT_EQ(YqAudio_Copy(&be32, dst, &s16, src, 3, 1.0f), E_NOTIMPL);
    for (uint8_t b : dst) EXPECT_EQ(b, 0xAB);
    // The destination's channel count is not consulted.
    WAVEFORMATEX f32 = wfxOfType(YQST_F32, 1);
    float out[8];
    for (float& x : out) x = -7.0f;
    // Three frames of the two-channel source make six samples, although the destination format
    // says one channel. out[6] keeps its marker and shows that the copy stopped there.
    EXPECT_EQ(YqAudio_Copy(&f32, out, &s16, src, 3, 1.0f), S_OK);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], (i + 1) / 32768.0f);
    EXPECT_EQ(out[6], -7.0f);
}

#ifdef __SSE2__
namespace {

// Random floats: mostly inside full scale, some far beyond, some with random
// bit patterns (NaNs, infinities, denormals among them).
std::vector<float> randomFloats(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> in(-1.2f, 1.2f);
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) {
        const unsigned k = rng() % 8;
        if (k < 5) v[i] = in(rng);
        else if (k == 5) v[i] = in(rng) * 1e12f;
        else { uint32_t bits = rng(); memcpy(&v[i], &bits, 4); }
    }
    const float edges[] = { 1.0f, -1.0f, NAN, INFINITY, -INFINITY, 0.0f, -0.0f, 32767.0f / 32768,
                            -32768.5f / 32768, 1e-40f, 3e38f, -3e38f };
    // Overwrites random values with the edges at steps of 7, wrapping round the buffer, so that
    // they fall on different positions within a group of four or eight samples.
    for (size_t i = 0; i < n && i < sizeof edges / sizeof edges[0]; ++i)
        v[i * 7 % n] = edges[i];
    return v;
}

// Bytes is the size of one destination sample here and hides the buffer type of the same name.
// Both kernels get the same input, and the portable one sets the expected result.
template <int Bytes>
void expectSse2MatchesPortable(YQCOPYFUNCTION portable, YQCOPYFUNCTION sse2)
{
    const float gains[] = { 1.0f, NAN, 0.5f, 0.7071068f, -1.3f, 1e-3f, 3e4f, 0.0f };
    for (float gain : gains)
        for (int n : { 0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 20, 33, 1000 })
            for (int offset = 0; offset < 4; ++offset) {
                // The offset counts floats in the source but single bytes in the destination, so
                // the destination also starts at odd addresses. The seed depends on length and
                // offset, which makes a failure repeatable.
                std::vector<float> store = randomFloats(n + 8, n * 31 + offset);
                const float* src = store.data() + offset;
                std::vector<uint8_t> a(n * Bytes + 9, 0xCC), b(n * Bytes + 9, 0xCC);
                portable(a.data() + offset, src, n, gain);
                sse2(b.data() + offset, src, n, gain);
                // Compares the whole buffers, so the 0xCC filling before the offset and after the
                // last sample must survive too.
                ASSERT_EQ(a, b) << "n " << n << " offset " << offset << " gain " << gain;
                // In place gives the same samples.
                std::vector<float> inplace(store);
                sse2(inplace.data() + offset, inplace.data() + offset, n, gain);
                ASSERT_EQ(memcmp(inplace.data() + offset, a.data() + offset, n * Bytes), 0)
                    << "in place n " << n << " gain " << gain;
            }
}

} // namespace

TEST(AudioCopy, Sse2FloatTo16MatchesPortable)
{
    expectSse2MatchesPortable<2>(talunk::audio::copyKernel<talunk::audio::SampleS16, talunk::audio::SampleF32>,
                                 talunk::audio::copyS16fromF32Sse2);
}

TEST(AudioCopy, Sse2FloatTo24MatchesPortable)
{
    expectSse2MatchesPortable<3>(talunk::audio::copyKernel<talunk::audio::SampleS24, talunk::audio::SampleF32>,
                                 talunk::audio::copyS24fromF32Sse2);
}

TEST(AudioCopy, Sse2MatchesPortableOnEveryFloatOfARange)
{
    // Every float between 0.999 and 1.001 and around the 16-bit steps near 0.
    std::vector<float> v;
    // nextafterf visits each representable float, about 25000 of them, with both signs. This is
    // where results go from just under full scale to clamped.
    for (float x = 0.999f; x < 1.001f; x = nextafterf(x, 2.0f)) { v.push_back(x); v.push_back(-x); }
    // The points are 2^-24 apart, 512 to each 16-bit step, and cover results from -3 to 3, where
    // truncation toward zero changes direction.
    for (float x = -1e-4f; x < 1e-4f; x += 1.0f / (1 << 24)) v.push_back(x);
    const int n = (int)v.size();
    // Sized for three bytes per sample; the 16-bit runs use only the first two thirds.
    std::vector<uint8_t> a(n * 3), b(n * 3);
    for (float gain : { 1.0f, 0.9999f }) {
        talunk::audio::copyKernel<talunk::audio::SampleS16, talunk::audio::SampleF32>(a.data(), v.data(), n, gain);
        talunk::audio::copyS16fromF32Sse2(b.data(), v.data(), n, gain);
        EXPECT_EQ(memcmp(a.data(), b.data(), n * 2), 0);
        talunk::audio::copyKernel<talunk::audio::SampleS24, talunk::audio::SampleF32>(a.data(), v.data(), n, gain);
        talunk::audio::copyS24fromF32Sse2(b.data(), v.data(), n, gain);
        EXPECT_EQ(memcmp(a.data(), b.data(), n * 3), 0);
    }
}
namespace {

// A widening kernel against the portable one on random bytes: out of place
// at every byte offset and length, and in place.
void expectWideningSse2MatchesPortable(YQCOPYFUNCTION portable, YQCOPYFUNCTION sse2, int sbytes)
{
    std::mt19937 rng(77);
    // Lengths run one by one up to 20, then 27, 34 and 41, so block loops are met with many
    // different remainders.
    for (float gain : { 1.0f, NAN, 0.25f })
        for (int n = 0; n <= 41; n += (n < 20 ? 1 : 7))
            for (int offset = 0; offset < 4; ++offset) {
                std::vector<uint8_t> src(n * sbytes + 8);
                for (uint8_t& b : src) b = (uint8_t)rng();
                std::vector<uint8_t> a(n * 4 + 8, 0xCC), b(n * 4 + 8, 0xCC);
                portable(a.data() + offset, src.data() + offset, n, gain);
                sse2(b.data() + offset, src.data() + offset, n, gain);
                // The outputs are compared as bytes, so with the NaN gain the NaN patterns of both
                // kernels must agree as well.
                ASSERT_EQ(a, b) << "n " << n << " offset " << offset << " gain " << gain;
                std::vector<uint8_t> inplace(n * 4 + 8);
                memcpy(inplace.data(), src.data(), src.size());
                sse2(inplace.data() + offset, inplace.data() + offset, n, gain);
                ASSERT_EQ(memcmp(inplace.data() + offset, a.data() + offset, n * 4), 0)
                    << "in place n " << n << " offset " << offset;
            }
    // Every value of the source type at least once (16-bit), or a long run of
    // random ones (24-bit), in one call.
    const int n = 70000;
    std::vector<uint8_t> src(n * sbytes);
    for (int i = 0; i < n; ++i) {
        // 70000 exceeds 65536, so the low two bytes of i pass through every 16-bit pattern.
        const uint32_t v = sbytes == 2 ? (uint32_t)i : rng();
        memcpy(&src[(size_t)i * sbytes], &v, sbytes);
    }
    std::vector<uint8_t> a(n * 4), b(n * 4);
    portable(a.data(), src.data(), n, 1.0f);
    sse2(b.data(), src.data(), n, 1.0f);
    EXPECT_EQ(a, b);
}

} // namespace

TEST(AudioCopy, Sse2WideningToFloatMatchesPortable)
{
    expectWideningSse2MatchesPortable(talunk::audio::copyKernel<talunk::audio::SampleF32, talunk::audio::SampleS16>,
                                      talunk::audio::copyF32fromS16Sse2, 2);
    expectWideningSse2MatchesPortable(talunk::audio::copyKernel<talunk::audio::SampleF32, talunk::audio::SampleS24>,
                                      talunk::audio::copyF32fromS24Sse2, 3);
}
#endif
