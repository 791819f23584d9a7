// editdetailsviews.cpp - the built-in views of the Edit Details list kinds
// and the views the user saved in the program's settings: loading them
// (and removing one that does not fit its kind), saving and deleting them.
// UI thread (editdetailsviews.h).
#include <ctype.h>
#include <string.h>
#include <string>
#include "editdetailsviews.h"
#include "talun/viewservices.h"
#include "talunk.h"

namespace {

// Grid flags of the columns: asks before editing; wide text; check box.
constexpr WORD kAsk = 0x4000, kText = 0x4001, kCheck = 0x7003;

constexpr UINT kAllFields = 21123, kActiveTakes = 21124;

const tEDCOLUMN kNoneColumns[] = {{0, 192, 1}};
const tEDCOLUMN kEventColumns[] = {
    {1, 64, kAsk},   {4, 96, kAsk},     {5, 96, kAsk},   {6, 96, kAsk},    {24, 144, 0},
    {27, 192, kText}, {28, 96, kAsk},   {26, 192, kText}, {11, 64, kCheck}, {8, 40, kCheck},
    {14, 40, kCheck}, {10, 56, kCheck}, {15, 80, kCheck}, {16, 96, kAsk},
};
// Each id here also occurs in kEventColumns. EditDetails_LoadView checks saved views against a
// kind's first built-in view, so a view saved from this one can be loaded again; a column added
// here has to be added there too.
const tEDCOLUMN kTakeColumns[] = {
    {1, 56, kAsk}, {4, 96, kAsk}, {5, 96, kAsk}, {6, 96, kAsk}, {27, 192, kText}, {28, 96, kAsk}, {26, 192, kText},
};
const tEDCOLUMN kMediaColumns[] = {{54, 96, kAsk}, {52, 192, kText}};
const tEDCOLUMN kMarkerColumns[] = {{57, 96, kAsk}, {62, 192, kText}};
const tEDCOLUMN kRegionColumns[] = {{58, 96, kAsk}, {59, 96, kAsk}, {60, 96, kAsk}, {62, 192, kText}};
const tEDCOLUMN kCommandColumns[] = {{57, 96, kAsk}, {63, 192, kText}, {64, 192, kText}, {65, 192, kText}};

// The array's length is deduced at compile time, so a column added to a table is counted without
// changing the view entries below.
template <size_t N> constexpr int countOf(const tEDCOLUMN (&)[N]) { return (int)N; }

const tEDVIEWTEMPLATE kNone[] = {{kAllFields, kNoneColumns, countOf(kNoneColumns), 0, TRUE}};
const tEDVIEWTEMPLATE kEvents[] = {{kAllFields, kEventColumns, countOf(kEventColumns), 1, TRUE},
                                   {kActiveTakes, kTakeColumns, countOf(kTakeColumns), 1, TRUE}};
const tEDVIEWTEMPLATE kSelected[] = {{kAllFields, kEventColumns, countOf(kEventColumns), 0, TRUE}};
const tEDVIEWTEMPLATE kMedia[] = {{kAllFields, kMediaColumns, countOf(kMediaColumns), 52, TRUE}};
const tEDVIEWTEMPLATE kMarkers[] = {{kAllFields, kMarkerColumns, countOf(kMarkerColumns), 57, TRUE}};
const tEDVIEWTEMPLATE kRegions[] = {{kAllFields, kRegionColumns, countOf(kRegionColumns), 58, TRUE}};
const tEDVIEWTEMPLATE kCommands[] = {{kAllFields, kCommandColumns, countOf(kCommandColumns), 57, TRUE}};

std::string builtInName(const tEDVIEWTEMPLATE& t)
{
    char text[100] = "";
    if (YqLoadString(App_GetLanguage(), t.nameId, text, sizeof text) <= 0)
        lstrcpyA(text, t.nameId == kActiveTakes ? "Active takes" : "All fields");
    return text;
}

// Compares with the names in the current language and without regard to case, so a name refused in
// one language may be accepted in another.
bool isBuiltInName(int kind, const std::string& name)
{
    int count = 0;
    const tEDVIEWTEMPLATE* views = EditDetails_BuiltInViews(kind, &count);
    for (int i = 0; i < count; ++i)
        if (lstrcmpiA(builtInName(views[i]).c_str(), name.c_str()) == 0)
            return true;
    return false;
}

// The text is cut to EDVIEW_NAMEMAX bytes before trimming, so the result fits the name buffers
// used here. "  Mix  " gives a = 2 and b = 5, thus "Mix"; null or white space alone gives an empty
// string, which the callers refuse.
std::string stripped(LPCSTR text)
{
    std::string s = text ? text : "";
    if (s.size() > EDVIEW_NAMEMAX)
        s.resize(EDVIEW_NAMEMAX);
    size_t a = 0, b = s.size();
    // The cast keeps bytes above 127 from reaching isspace as negative values, for which its
    // behaviour is undefined.
    while (a < b && isspace((unsigned char)s[a]))
        ++a;
    while (b > a && isspace((unsigned char)s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

// Slot j of a kind takes slot j + 1's name and columns, and so on; the
// last one filled is deleted.
void removeSlot(HYQMETRIC m, int kind, int slot)
{
    int j = slot;
    for (; j + 1 < EDVIEW_SLOTS; ++j) {
        char name[EDVIEW_NAMEMAX + 1];
        // An empty name marks the end of the filled slots. With slots 0 to 3 filled and slot 1
        // removed, 2 goes to 1 and 3 to 2, and j stops at 3, the slot to delete.
        if (EditDetails_SavedViewName(m, kind, j + 1, name, sizeof name) <= 0)
            break;
        BYTE columns[8 + 4 * EDVIEW_MAXCOLUMNS];
        const DWORD n = YqGetMetricBinary(m, EditDetails_SlotSetting(kind, j + 1), columns, sizeof columns);
        YqSetMetricBinary(m, EditDetails_SlotSetting(kind, j), columns, n);
        YqSetMetricString(m, EditDetails_SlotSetting(kind, j), name);
    }
    YqDeleteMetric(m, EditDetails_SlotSetting(kind, j), YQMETRIC_STRING);
    YqDeleteMetric(m, EditDetails_SlotSetting(kind, j), YQMETRIC_BINARY);
}

const tEDCOLUMN* findColumn(const tEDVIEWTEMPLATE& t, WORD id)
{
    for (int i = 0; i < t.count; ++i)
        if (t.columns[i].id == id)
            return &t.columns[i];
    return nullptr;
}

// Clears the whole view first, so the columns past count are zero and not left from the view held
// before.
void copyTemplate(const tEDVIEWTEMPLATE& t, tEDVIEW* view)
{
    memset(view, 0, sizeof *view);
    view->count = t.count;
    memcpy(view->columns, t.columns, sizeof(tEDCOLUMN) * (size_t)t.count);
    view->sortColumn = t.sortColumn;
    view->ascending = t.ascending;
}

}  // namespace

const tEDVIEWTEMPLATE* EditDetails_BuiltInViews(int kind, int* count)
{
    struct Entry {
        const tEDVIEWTEMPLATE* views;
        int count;
    };
    // The counts are written by hand and must follow the arrays above. A kind out of range gets
    // entry 0, so callers can read views[0] without a test.
    static const Entry kTable[EDKIND_COUNT] = {
        {kNone, 1}, {kEvents, 2}, {kSelected, 1}, {kMedia, 1}, {kMarkers, 1}, {kRegions, 1}, {kCommands, 1}, {kNone, 1},
    };
    const Entry& e = kTable[kind >= 0 && kind < EDKIND_COUNT ? kind : 0];
    if (count)
        *count = e.count;
    return e.views;
}

LONG EditDetails_SlotSetting(int kind, int slot)
{
    if (kind < 1 || kind >= EDKIND_COUNT || slot < 0 || slot >= EDVIEW_SLOTS)
        return -1;
    // Kind 2's slot 3 is setting 14 + 3 = 17; the highest is kind 7's slot 13, 6 x 14 + 13 = 97.
    // Changing EDVIEW_SLOTS would move the settings of every kind after the first.
    return (LONG)((kind - 1) * EDVIEW_SLOTS + slot);
}

int EditDetails_SavedViewName(HYQMETRIC metrics, int kind, int slot, LPSTR name, int size)
{
    if (size > 0)
        name[0] = '\0';
    const LONG n = EditDetails_SlotSetting(kind, slot);
    if (n < 0 || size <= 0)
        return 0;
    return YqGetMetricStringEx(metrics, n, name, size, "", FALSE);
}

HRESULT EditDetails_LoadView(HYQMETRIC metrics, int kind, UINT index, tEDVIEW* view)
{
    int builtIns = 0;
    const tEDVIEWTEMPLATE* views = EditDetails_BuiltInViews(kind, &builtIns);
    if (index < (UINT)builtIns) {
        copyTemplate(views[index], view);
        return S_OK;
    }
    // The index is at least builtIns here, so the unsigned subtraction cannot wrap. For the events
    // kind, which has two built-in views, index 2 is slot 0.
    const UINT slot = index - (UINT)builtIns;
    char name[EDVIEW_NAMEMAX + 1];
    if (slot >= EDVIEW_SLOTS || EditDetails_SavedViewName(metrics, kind, (int)slot, name, sizeof name) <= 0)
        return E_UNEXPECTED;
    BYTE stored[8 + 4 * EDVIEW_MAXCOLUMNS] = {};
    const DWORD bytes = YqGetMetricBinary(metrics, EditDetails_SlotSetting(kind, (int)slot), stored, 300);
    const tEDVIEWTEMPLATE& first = views[0];
    // The length must be 8 + 4n: 20 bytes are the header and (20 - 8) / 4 = 3 columns. The size
    // test comes first because the subtraction would wrap for fewer than 8 bytes.
    bool valid = bytes >= sizeof(tEDSAVEDHEADER) && (bytes - sizeof(tEDSAVEDHEADER)) % sizeof(tEDSAVEDCOLUMN) == 0;
    const int count = valid ? (int)((bytes - sizeof(tEDSAVEDHEADER)) / sizeof(tEDSAVEDCOLUMN)) : 0;
    // This limit also keeps the loop below within stored and loaded.
    valid = valid && count <= first.count;
    tEDSAVEDHEADER header{};
    memcpy(&header, stored, sizeof header);
    tEDVIEW loaded{};
    // Sort column 0 means unsorted and needs no matching column.
    bool sortFound = header.sortColumn == 0;
    for (int i = 0; valid && i < count; ++i) {
        tEDSAVEDCOLUMN pair{};
        memcpy(&pair, stored + sizeof header + sizeof pair * (size_t)i, sizeof pair);
        const tEDCOLUMN* known = findColumn(first, pair.id);
        for (int j = 0; valid && j < i; ++j)
            valid = loaded.columns[j].id != pair.id;
        valid = valid && known != nullptr;
        // The stored pair has no grid flags, so they come from the built-in column of the same id.
        if (valid)
            loaded.columns[i] = tEDCOLUMN{pair.id, pair.width, known->flags};
        sortFound = sortFound || pair.id == header.sortColumn;
    }
    if (!valid || !sortFound) {
        // A failed load changes the settings: the later views of the kind move down one index, so
        // indexes a caller kept are out of date.
        removeSlot(metrics, kind, (int)slot);
        return E_UNEXPECTED;
    }
    // The caller's view is written once every check has passed; a failure leaves it as it was.
    loaded.count = count;
    loaded.sortColumn = (LONG)header.sortColumn;
    loaded.ascending = (LONG)header.ascending;
    *view = loaded;
    return S_OK;
}

HRESULT EditDetails_SaveView(HYQMETRIC metrics, int kind, LPCSTR text, const tEDVIEW* view, UINT* index)
{
    const std::string name = stripped(text);
    if (name.empty() || kind < 1 || kind >= EDKIND_COUNT)
        return S_FALSE;
    if (isBuiltInName(kind, name))
        return EDVIEW_E_BUILTIN;
    int slot = 0;
    // Filled slots have no gap, so the first empty one proves that no later slot holds the name. A
    // match is overwritten in place and keeps its index.
    for (; slot < EDVIEW_SLOTS; ++slot) {
        char held[EDVIEW_NAMEMAX + 1];
        if (EditDetails_SavedViewName(metrics, kind, slot, held, sizeof held) <= 0 ||
            lstrcmpiA(held, name.c_str()) == 0)
            break;
    }
    if (slot == EDVIEW_SLOTS)
        return S_FALSE;
    BYTE stored[8 + 4 * EDVIEW_MAXCOLUMNS];
    const tEDSAVEDHEADER header{(DWORD)view->sortColumn, (DWORD)view->ascending};
    memcpy(stored, &header, sizeof header);
    DWORD bytes = sizeof header;
    for (int i = 0; i < view->count && i < EDVIEW_MAXCOLUMNS; ++i) {
        // Columns without width are left out, and bytes grows just for those written, so the
        // stored pairs stay adjacent.
        if (view->columns[i].width == 0)
            continue;
        const tEDSAVEDCOLUMN pair{view->columns[i].id, view->columns[i].width};
        memcpy(stored + bytes, &pair, sizeof pair);
        bytes += sizeof pair;
    }
    const LONG n = EditDetails_SlotSetting(kind, slot);
    // The columns go in before the name because the name is what marks a slot as filled: if
    // storing the columns fails, a free slot stays free.
    HRESULT hr = YqSetMetricBinary(metrics, n, stored, bytes);
    if (SUCCEEDED(hr))
        hr = YqSetMetricString(metrics, n, name.c_str());
    int builtIns = 0;
    EditDetails_BuiltInViews(kind, &builtIns);
    if (SUCCEEDED(hr) && index)
        *index = (UINT)(builtIns + slot);
    return hr;
}

HRESULT EditDetails_DeleteView(HYQMETRIC metrics, int kind, LPCSTR text)
{
    const std::string name = stripped(text);
    if (name.empty() || kind < 1 || kind >= EDKIND_COUNT)
        return S_FALSE;
    if (isBuiltInName(kind, name))
        return EDVIEW_E_BUILTIN;
    for (int slot = 0; slot < EDVIEW_SLOTS; ++slot) {
        char held[EDVIEW_NAMEMAX + 1];
        if (EditDetails_SavedViewName(metrics, kind, slot, held, sizeof held) <= 0)
            break;
        // Without regard to case, as saving matches names.
        if (lstrcmpiA(name.c_str(), held) == 0) {
            // Removal shifts the slots being walked, so the loop ends here.
            removeSlot(metrics, kind, slot);
            return S_OK;
        }
    }
    return S_FALSE;
}
