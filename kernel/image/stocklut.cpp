// stocklut.cpp - the registry of shared stock look-up tables.
//
// One cell per kind and channel width holds the table (built on the first
// request) and its reference count; the last release frees it.
#include <string.h>
#include "talunk.h"
#include "common/lock.h"

namespace {

const int kKinds = 8, kWidths = 16;

struct Cell {
    void* table;
    LONG count;
};

Cell g_cells[kKinds][kWidths];

// Cells are shared by every caller of the kernel: one lock keeps a get and
// a release of the same table from racing.
CRITICAL_SECTION* registryLock()
{
    static CRITICAL_SECTION cs;
    static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
    InitOnceExecuteOnce(&once, [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
        InitializeCriticalSection(&cs);
        return TRUE;
    }, nullptr, nullptr);
    return &cs;
}

bool validArgs(int kind, int bits) { return kind >= 1 && kind <= kKinds && bits >= 1 && bits <= kWidths; }

DWORD entryValue(int kind, int bits, DWORD i)
{
    const DWORD n = 1u << bits, max = n - 1;
    const DWORD keep = bits <= 8 ? 0xFFu : 0xFFFFu;
    switch (kind) {
    case 1: return 0;
    case 2: return i;
    case 3: return max;
    case 4: return max - i;
    case 5: return i < n / 2 ? 0 : max;
    case 6: return i < n / 2 ? max : 0;
    case 7: return i == max ? max : ((i * i) >> bits) & keep;
    default: return i == max ? max : (2 * i - ((i * i) >> bits)) & keep;
    }
}

void* buildTable(int kind, int bits)
{
    const DWORD n = 1u << bits;
    const size_t width = bits <= 8 ? 1 : 2;
    void* t = GlobalAlloc(GMEM_FIXED, n * width);
    if (!t)
        return nullptr;
    for (DWORD i = 0; i < n; ++i) {
        DWORD v = entryValue(kind, bits, i);
        if (width == 1)
            static_cast<BYTE*>(t)[i] = (BYTE)v;
        else
            static_cast<WORD*>(t)[i] = (WORD)v;
    }
    return t;
}

}  // namespace

namespace talunk {

// The image library's start-up: the registry starts empty.
void DibInitVideoDSP()
{
    DibClearStockLUTs();
}

}  // namespace talunk

YQEXPORT HRESULT YQAPI DibClearStockLUTs(void)
{
    talun::Lock lock(registryLock());
    memset(g_cells, 0, sizeof g_cells);
    return 0;
}

YQEXPORT void* YQAPI YqDibGetStockLUT(int kind, int bits)
{
    if (!validArgs(kind, bits))
        return nullptr;
    talun::Lock lock(registryLock());
    Cell& c = g_cells[kind - 1][bits - 1];
    if (!c.table || c.count <= 0) {
        if (c.table)
            GlobalFree(c.table);
        c.table = buildTable(kind, bits);
        c.count = c.table ? 1 : 0;
        return c.table;
    }
    ++c.count;
    return c.table;
}

YQEXPORT HRESULT YQAPI YqDibReleaseStockLUT(int kind, int bits)
{
    if (!validArgs(kind, bits))
        return E_INVALIDARG;
    talun::Lock lock(registryLock());
    Cell& c = g_cells[kind - 1][bits - 1];
    if (c.count <= 0) {
        c.count = 0;
        c.table = nullptr;
        return E_INVALIDARG;
    }
    if (--c.count == 0) {
        GlobalFree(c.table);
        c.table = nullptr;
    }
    return S_OK;
}
