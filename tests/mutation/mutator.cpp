// mutator.cpp - the kinds of damage the campaign applies.
#include "mutator.h"
#include <stdarg.h>
#include <stdio.h>

namespace mutation {
namespace {

// The attribute needs a declaration of its own, as GCC rejects it after the declarator of a
// definition. Formats are checked by GNU rules, so %zu and %llX pass on Windows as well.
void note(std::string* what, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
void note(std::string* what, const char* format, ...)
{
    char text[160];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (!what->empty())
        *what += "; ";
    *what += text;
}

// Writes the low width bytes, lowest first, and drops those past the end, so the file never grows.
// 0x12345678 in four bytes becomes 78 56 34 12; with two bytes left, 78 56.
void store(std::vector<uint8_t>& v, size_t offset, unsigned width, uint64_t value)
{
    for (unsigned i = 0; i < width && offset + i < v.size(); ++i)
        v[offset + i] = (uint8_t)(value >> (8 * i));
}

// Values that break size arithmetic, by field width; sizes relative to the
// file (one past it, far past it) come in as well.
uint64_t extremeValue(unsigned width, size_t fileSize, Random& r)
{
    static const uint64_t w1[] = {0, 1, 0x7F, 0x80, 0xFF};
    static const uint64_t w2[] = {0, 1, 2, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF, 255, 3};
    static const uint64_t w4[] = {0, 1, 2, 3, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFF8,
                                  0x10000, 0xFFFF, 0x7FFFFFF0};
    static const uint64_t w8[] = {0, 1, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFF8ull, 0xFFFFFFFFFFFFFFE8ull,
                                  0x8000000000000000ull, 0x7FFFFFFFFFFFFFFFull, 23, 24, 25, 31,
                                  0x100000000ull, 0xFFFFFFFFull};
    // For 100 bytes: 100, 101, 207 and 99. An empty file takes 0 for the last, as 0 - 1 would
    // wrap.
    const uint64_t relative[] = {fileSize, fileSize + 1, fileSize * 2 + 7, fileSize ? fileSize - 1 : 0};
    if (width >= 4 && r.below(4) == 0)
        return relative[r.below(4)];
    switch (width) {
    case 1: return w1[r.below(sizeof(w1) / sizeof(w1[0]))];
    case 2: return w2[r.below(sizeof(w2) / sizeof(w2[0]))];
    case 4: return w4[r.below(sizeof(w4) / sizeof(w4[0]))];
    default: return w8[r.below(sizeof(w8) / sizeof(w8[0]))];
    }
}

// An offset biased towards the head, where the structure lies.
size_t anyOffset(size_t size, Random& r)
{
    if (size == 0)
        return 0;
    // Half the draws stay in the first 128 bytes; the rest cover the whole file, head included.
    if (r.below(2) == 0)
        return (size_t)r.below(size < 128 ? size : 128);
    return (size_t)r.below(size);
}

// Fields and boundaries are offsets in the undamaged sample, while v may already be cut or shifted
// by an earlier damage; hence the tests against v.size(). A case that applies notes itself and
// returns; one that cannot breaks out to the bit flip at the end.
void damageOnce(const Sample& s, std::vector<uint8_t>& v, Random& r, std::string* what)
{
    const bool haveFields = !s.fields.empty();
    switch (r.below(8)) {
    case 0:
    case 1: {  // a field set to an extreme
        if (!haveFields)
            break;
        const Field& f = s.fields[r.below(s.fields.size())];
        uint64_t value = extremeValue(f.width, v.size(), r);
        store(v, f.offset, f.width, value);
        note(what, "%s=0x%llX", f.name.c_str(), (unsigned long long)value);
        return;
    }
    case 2: {  // random bytes over a field
        if (!haveFields)
            break;
        const Field& f = s.fields[r.below(s.fields.size())];
        uint64_t value = r.next();
        store(v, f.offset, f.width, value);
        // The note shows only the bytes stored: width 2 masks with 0xFFFF. Width 8 skips the mask,
        // as a shift by 64 is undefined.
        note(what, "%s=random 0x%llX", f.name.c_str(),
             (unsigned long long)(f.width >= 8 ? value : value & ((1ull << (8 * f.width)) - 1)));
        return;
    }
    case 3: {  // a field nudged by a little
        if (!haveFields)
            break;
        const Field& f = s.fields[r.below(s.fields.size())];
        uint64_t old = 0;
        for (unsigned i = 0; i < f.width && f.offset + i < v.size(); ++i)
            old |= (uint64_t)v[f.offset + i] << (8 * i);
        // From -8 to 8. The sum wraps within the field: 2 nudged by -5 in four bytes stores
        // 0xFFFFFFFD.
        int64_t delta = (int64_t)r.below(17) - 8;
        store(v, f.offset, f.width, old + (uint64_t)delta);
        note(what, "%s%+lld", f.name.c_str(), (long long)delta);
        return;
    }
    case 4: {  // a cut at a boundary, or near it
        if (v.empty())
            break;
        size_t at = s.boundaries.empty() ? anyOffset(v.size(), r) : s.boundaries[r.below(s.boundaries.size())];
        // One cut in three moves by up to 4 bytes either way; a move to before the start is
        // dropped, so 2 with -3 cuts at 2.
        int64_t shift = r.below(3) == 0 ? (int64_t)r.below(9) - 4 : 0;
        if (shift < 0 && (size_t)(-shift) > at)
            shift = 0;
        at = (size_t)((int64_t)at + shift);
        // Only a real shortening counts: resize to a larger size would append zeros.
        if (at < v.size()) {
            v.resize(at);
            note(what, "cut at %zu", at);
            return;
        }
        break;
    }
    case 5: {  // a few bits flipped
        if (v.empty())
            break;
        unsigned n = 1 + (unsigned)r.below(3);
        for (unsigned i = 0; i < n; ++i) {
            size_t at = anyOffset(v.size(), r);
            unsigned bit = (unsigned)r.below(8);
            v[at] ^= (uint8_t)(1u << bit);
            note(what, "flip %zu.%u", at, bit);
        }
        return;
    }
    case 6: {  // bytes overwritten anywhere
        if (v.empty())
            break;
        size_t at = anyOffset(v.size(), r);
        size_t n = 1 + (size_t)r.below(8);
        for (size_t i = 0; i < n && at + i < v.size(); ++i)
            v[at + i] = (uint8_t)r.next();
        note(what, "overwrite %zu+%zu", at, n);
        return;
    }
    default: {  // a piece removed or repeated at a boundary: everything after shifts
        if (s.boundaries.empty() || v.size() < 2)
            break;
        size_t at = s.boundaries[r.below(s.boundaries.size())];
        if (at >= v.size())
            break;
        size_t n = 1 + (size_t)r.below(16);
        if (n > v.size() - at)
            n = v.size() - at;
        if (r.below(2) == 0) {
            v.erase(v.begin() + at, v.begin() + at + n);
            note(what, "remove %zu+%zu", at, n);
        } else {
            // Copied first, since a vector's insert may not take a range of its own elements.
            std::vector<uint8_t> piece(v.begin() + at, v.begin() + at + n);
            v.insert(v.begin() + at, piece.begin(), piece.end());
            note(what, "repeat %zu+%zu", at, n);
        }
        return;
    }
    }
    // The chosen kind did not apply: flip one bit instead.
    if (!v.empty()) {
        size_t at = anyOffset(v.size(), r);
        v[at] ^= 0x01;
        note(what, "flip %zu.0", at);
    }
}

}  // namespace

// The same random state gives the same mutant, so adding, dropping or moving a draw anywhere above
// changes the mutants that follow.
std::vector<uint8_t> mutate(const Sample& sample, Random& random, std::string* what)
{
    std::vector<uint8_t> v = sample.bytes;
    what->clear();
    const uint64_t pick = random.below(20);
    // Of the 20 picks, 0 to 10 give one damage, 11 to 15 two, 16 to 18 three and 19 four.
    const unsigned count = pick < 11 ? 1 : pick < 16 ? 2 : pick < 19 ? 3 : 4;
    for (unsigned i = 0; i < count; ++i)
        damageOnce(sample, v, random, what);
    return v;
}

}  // namespace mutation
