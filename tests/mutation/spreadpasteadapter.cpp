// spreadpasteadapter.cpp - the spreadsheet grid's paste in the campaign: the
// damaged bytes go on the clipboard in the format the grid's owner takes,
// and the grid pastes them.  Any process can write that format, so the
// grid must hand its owner exactly the block with the block's size (the
// owner copies it into a guarded buffer of that size), refuse an empty
// block, and never hand it twice.
#include <string.h>
#include <string>
#include "campaign.h"
#include "talunk.h"

namespace mutation {
namespace {

struct Paste {
    UINT format = 0;
    Mutant* mutant = nullptr;
    int calls = 0;
    SIZE_T size = 0;
    bool same = false;
};

Paste* pasteOf(tSPREADOWNER* o) { return reinterpret_cast<Paste*>(o->ownerData[0]); }

LRESULT YQAPI queryFormats(tSPREADOWNER* o, const tSPREADSEL*, UINT* formats, int capacity, UINT message)
{
    if (message != WM_PASTE || capacity < 1)
        return 0;
    formats[0] = pasteOf(o)->format;
    return 1;
}

LRESULT YQAPI takePaste(tSPREADOWNER* o, const tSPREADSEL*, const UINT* format, void* data, UINT message)
{
    Paste* p = pasteOf(o);
    if (message != WM_PASTE)
        return 0;
    ++p->calls;
    const auto* d = static_cast<const tSPREADCLIPDATA*>(data);
    if (!format || *format != p->format || !d || !d->data) {
        p->mutant->fail("a paste without its format or its data");
        return 0;
    }
    // The owner reads the block within the size it was given, and no further.
    uint8_t* copy = p->mutant->buffer(d->size);
    memcpy(copy, d->data, d->size);
    const std::vector<uint8_t>& bytes = p->mutant->bytes();
    p->size = d->size;
    p->same = d->size >= bytes.size() && memcmp(copy, bytes.data(), bytes.size()) == 0;
    return 1;
}

Sample textSample(const char* name, const char* text)
{
    Sample s{name, {}, {}, {}};
    for (const char* c = text; *c; ++c) {
        s.bytes.push_back((uint8_t)*c);
        if (*c == '\t' || *c == '\n')
            s.boundaries.push_back(s.bytes.size());
    }
    return s;
}

std::vector<Sample> samples()
{
    Sample cells = textSample("cells", "Gain\t-6\r\nLoop\tTRUE\r\nName\tBus A\r\n");
    Sample block{"block", {8, 0, 0, 0, 2, 0, 0, 0, 0x10, 0x27, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}, {}, {4, 8, 12}};
    block.fields = {{0, 4, "count"}, {4, 4, "columns"}, {8, 4, "value"}, {12, 4, "last"}};
    return {cells, block};
}

bool putOnClipboard(HWND owner, UINT format, const std::vector<uint8_t>& bytes)
{
    if (!OpenClipboard(owner))
        return false;
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    bool set = false;
    if (h) {
        if (void* p = GlobalLock(h)) {
            if (!bytes.empty())
                memcpy(p, bytes.data(), bytes.size());
            GlobalUnlock(h);
        }
        set = SetClipboardData(format, h) != nullptr;
        if (!set)
            GlobalFree(h);
    }
    CloseClipboard();
    return set;
}

void pasteMutant(Mutant& m)
{
    Paste p;
    p.mutant = &m;
    p.format = RegisterClipboardFormatA("Talun Campaign Spread Cells");
    HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    HWND grid = host ? CreateWindowExA(0, YQKRN_SPREAD_CLASS, "", WS_CHILD | 0x0004, 0, 0, 200, 100, host,
                                       (HMENU)1, GetModuleHandleA(nullptr), nullptr)
                     : nullptr;
    if (!grid) {
        m.fail("no grid window");
        if (host)
            DestroyWindow(host);
        return;
    }
    tSPREADOWNER o{};
    o.ownerData[0] = (LONG_PTR)&p;
    o.rowCount = 3;
    o.pfnQueryClipboard = (void*)queryFormats;
    o.pfnClipboardAction = (void*)takePaste;
    SendMessageA(grid, SPM_SETOWNER, 0, (LPARAM)&o);
    if (m.bytes().empty()) {
        // No block to put there: the clipboard holds none of the format.
        if (OpenClipboard(host)) {
            EmptyClipboard();
            CloseClipboard();
        }
        if (SendMessageA(grid, WM_PASTE, 0, 0) != 0 || p.calls != 0)
            m.fail("a paste without a block");
    } else if (!putOnClipboard(host, p.format, m.bytes())) {
        m.fail("the clipboard took no block");
    } else {
        const LRESULT answer = SendMessageA(grid, WM_PASTE, 0, 0);
        if (answer != 1 || p.calls != 1) {
            m.fail("the paste answered %d after %d calls", (int)answer, p.calls);
        } else if (!p.same) {
            m.fail("the owner was handed %u bytes that differ from the %u on the clipboard", (unsigned)p.size,
                   (unsigned)m.bytes().size());
        }
        m.require(answer == 1, "the cells are pasted");
    }
    DestroyWindow(host);
    // The grid's own notices of the paste are posted: take them off the queue.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

}  // namespace

extern const Adapter spreadPasteAdapter = {".bin", samples, pasteMutant, nullptr, nullptr};

}  // namespace mutation
