// edviewsadapter.cpp - the Edit Details list's saved views (names and
// column blobs of the program's settings) in the campaign: each damaged
// view of the events either loads with columns the events' first view
// knows, none twice, or is removed with the later views moving up.
#include <string.h>
#include <set>
#include <string>
#include "storeimage.h"
#include "editdetailsviews.h"

namespace mutation {
namespace {

std::vector<uint8_t> text(const char* t) { return std::vector<uint8_t>(t, t + strlen(t) + 1); }

// A saved view: the sort column, ascending, then (id, width) pairs.
std::vector<uint8_t> blob(DWORD sort, std::initializer_list<std::pair<WORD, SHORT>> columns)
{
    std::vector<uint8_t> b(8, 0);
    memcpy(b.data(), &sort, 4);
    b[4] = 1;
    for (const auto& c : columns) {
        const tEDSAVEDCOLUMN pair{c.first, c.second};
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&pair);
        b.insert(b.end(), p, p + sizeof pair);
    }
    return b;
}

std::vector<Sample> samples()
{
    const std::vector<StoreValue> v = {
        {YQMETRIC_STRING, 0, REG_SZ, text("Mine")},
        {YQMETRIC_BINARY, 0, REG_BINARY, blob(1, {{1, 64}, {4, 96}, {5, 96}, {27, 192}})},
        {YQMETRIC_STRING, 1, REG_SZ, text("Times")},
        {YQMETRIC_BINARY, 1, REG_BINARY, blob(4, {{4, 96}, {6, 96}})},
        {YQMETRIC_STRING, 2, REG_SZ, text("Flags")},
        {YQMETRIC_BINARY, 2, REG_BINARY, blob(0, {{8, 40}, {10, 56}, {14, 40}})},
    };
    return {storeSample("saved views", v)};
}

void read(Mutant& m)
{
    clearScratch();
    applyStoreImage(m.bytes());
    HYQMETRIC store = scratchStore();
    int builtIns = 0;
    const tEDVIEWTEMPLATE* views = EditDetails_BuiltInViews(EDKIND_EVENTS, &builtIns);
    std::set<WORD> known;
    for (int i = 0; i < views[0].count; ++i)
        known.insert(views[0].columns[i].id);
    int loaded = 0;
    // Each slot in turn: a removed view leaves its slot to the next one.
    for (int slot = 0, tries = 0; slot < EDVIEW_SLOTS && tries < 2 * EDVIEW_SLOTS; ++tries) {
        char name[EDVIEW_NAMEMAX + 1];
        if (EditDetails_SavedViewName(store, EDKIND_EVENTS, slot, name, sizeof name) <= 0)
            break;
        tEDVIEW view{};
        const HRESULT hr = EditDetails_LoadView(store, EDKIND_EVENTS, (UINT)(builtIns + slot), &view);
        if (hr != S_OK) {
            if (hr != E_UNEXPECTED)
                m.fail("slot %d answered 0x%08lX", slot, (unsigned long)hr);
            continue;
        }
        ++loaded;
        if (view.count < 0 || view.count > views[0].count)
            m.fail("slot %d loaded %d columns", slot, view.count);
        std::set<WORD> seen;
        for (int i = 0; i < view.count && i < EDVIEW_MAXCOLUMNS; ++i) {
            if (!known.count(view.columns[i].id))
                m.fail("slot %d loaded the unknown column %u", slot, view.columns[i].id);
            if (!seen.insert(view.columns[i].id).second)
                m.fail("slot %d loaded column %u twice", slot, view.columns[i].id);
        }
        if (view.sortColumn != 0 && !seen.count((WORD)view.sortColumn))
            m.fail("slot %d sorts by a column it does not show", slot);
        ++slot;
    }
    if (m.pristine() && loaded != 3)
        m.fail("the undamaged views loaded %d of 3", loaded);
    clearScratch();
}

}  // namespace

extern const Adapter edViewsAdapter = {".store", samples, read, nullptr, nullptr};

}  // namespace mutation
