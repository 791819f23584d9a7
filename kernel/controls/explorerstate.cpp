// explorerstate.cpp - the 912-byte persisted form of the explorer's state
// record: little-endian 32-bit fields at fixed offsets, the storage, the
// filter and the pattern list never written, and damaged values replaced by
// their defaults when read.
#include <string.h>
#include "talunk.h"

namespace {

constexpr size_t kFlags = 0, kStorage = 4, kFocus = 8, kTree = 12, kSplit = 16, kDelay = 20, kColumns = 24,
                 kRegionDirs = 312, kRegionSort = 344, kRegionWidths = 348, kReserved = 364, kStart = 380,
                 kFilterValue = 900, kFilter = 904, kPatterns = 908;
static_assert(kColumns + 8 * 9 * 4 == kRegionDirs, "eight column groups of nine integers");
static_assert(kReserved + 16 == kStart && kStart + EXPSTATE_PATHCHARS == kFilterValue, "start path");
static_assert(kPatterns + 4 == EXPSTATE_BYTES, "the record is 912 bytes");

void put(BYTE* b, size_t at, DWORD v)
{
    b[at] = (BYTE)v;
    b[at + 1] = (BYTE)(v >> 8);
    b[at + 2] = (BYTE)(v >> 16);
    b[at + 3] = (BYTE)(v >> 24);
}

int get(const BYTE* b, size_t at)
{
    return (int)((DWORD)b[at] | (DWORD)b[at + 1] << 8 | (DWORD)b[at + 2] << 16 | (DWORD)b[at + 3] << 24);
}

// Sizes in pixels beyond any screen are damage.
constexpr int kMaxPixels = 32767;

int pixels(int v, int fallback) { return v <= 0 || v > kMaxPixels ? fallback : v; }

}  // namespace

YQEXPORT void YQAPI Explorer_StateToBytes(const EXPLORERSTATE* s, BYTE* b)
{
    if (!b)
        return;
    memset(b, 0, EXPSTATE_BYTES);
    if (!s)
        return;
    put(b, kFlags, s->flags & 0x3F);
    put(b, kFocus, (DWORD)s->focusPane);
    put(b, kTree, (DWORD)s->treeWidth);
    put(b, kSplit, (DWORD)s->regionSplit);
    put(b, kDelay, (DWORD)s->previewDelay);
    for (int g = 0; g < 8; ++g)
        for (int i = 0; i < 9; ++i)
            put(b, kColumns + (size_t)(g * 9 + i) * 4, (DWORD)s->columns[g][i]);
    for (int i = 0; i < 8; ++i)
        put(b, kRegionDirs + (size_t)i * 4, (DWORD)s->regionDirs[i]);
    put(b, kRegionSort, (DWORD)s->regionSort);
    for (int i = 0; i < 4; ++i)
        put(b, kRegionWidths + (size_t)i * 4, (DWORD)s->regionWidths[i]);
    const size_t n = strnlen(s->startPath, EXPSTATE_PATHCHARS - 1);
    memcpy(b + kStart, s->startPath, n);
    // Storage, filter value, filter and patterns stay zero.
    (void)kStorage;
    (void)kFilterValue;
    (void)kFilter;
}

YQEXPORT BOOL YQAPI Explorer_StateFromBytes(const BYTE* b, DWORD size, EXPLORERSTATE* s)
{
    if (!s)
        return FALSE;
    memset(s, 0, sizeof(*s));
    if (!b || size != EXPSTATE_BYTES)
        return FALSE;
    s->flags = (DWORD)get(b, kFlags) & 0x3F;
    const int focus = get(b, kFocus);
    s->focusPane = focus >= 0 && focus <= 6 ? focus : 0;
    s->treeWidth = get(b, kTree);
    if (s->treeWidth < 0 || s->treeWidth > kMaxPixels)
        s->treeWidth = 0;
    s->regionSplit = get(b, kSplit);
    if (s->regionSplit < 0 || s->regionSplit > kMaxPixels)
        s->regionSplit = 0;
    const int delay = get(b, kDelay);
    s->previewDelay = delay > 0 && delay <= 60000 ? delay : 1000;
    for (int g = 0; g < 8; ++g) {
        for (int i = 0; i < 8; ++i)
            s->columns[g][i] = pixels(get(b, kColumns + (size_t)(g * 9 + i) * 4), 100);
        const int key = get(b, kColumns + (size_t)(g * 9 + 8) * 4);
        s->columns[g][8] = key != 0 && key >= -8 && key <= 8 ? key : 1;
    }
    for (int i = 0; i < 8; ++i) {
        const int d = get(b, kRegionDirs + (size_t)i * 4);
        s->regionDirs[i] = d == -1 ? -1 : 1;
    }
    const int sort = get(b, kRegionSort);
    s->regionSort = sort >= 0 && sort <= 4 ? sort : 0;
    for (int i = 0; i < 4; ++i)
        s->regionWidths[i] = pixels(get(b, kRegionWidths + (size_t)i * 4), 80);
    // The start path ends at its first zero inside its 520 bytes.
    memcpy(s->startPath, b + kStart, EXPSTATE_PATHCHARS - 1);
    s->startPath[EXPSTATE_PATHCHARS - 1] = 0;
    for (char* p = s->startPath; *p; ++p)
        if ((unsigned char)*p < 32)
            *p = 0;
    return TRUE;
}
