// videoenum.cpp - the installed video plug-ins: the classes of the image-
// transform category, each tried out once for its kind and kept in the
// settings store until the set of classes or their server files change,
// and the effect and transition submenus built from the list.
#include <float.h>
#include <stdio.h>
#include <string.h>
#include <comcat.h>
#include <initializer_list>
#include "videohost.h"
#include "../runtime/kernelstate.h"

namespace talunk::plugins {

namespace {

// Lists the installed classes of the image-transform category and builds menus from the result. A
// call opens the settings store, sums up the class ids and server file dates now registered, and
// compares these sums with the stored ones. If they match, the entries are read back from the
// store; otherwise the classes are created through a transform host and probed, and the store is
// rewritten. The caller owns the list that comes back, and the menu code uses positions in that
// list as command offsets, so the same list has to be kept for looking up a chosen command.
const char kCacheName[] = "DXImageTransCache";
const DWORD kEntryListOptions = YQLIST_OPT_FIXEDSIZE;
// String resource ids read through loadText: the sub-key of the settings store, then the captions
// of the two submenus.
const UINT kStringSubKey = 20003;
const UINT kStringEffects = 20004;
const UINT kStringTransitions = 20005;

// Order-independent sums over the registered classes: each 32-bit quarter of the class ids has its
// own sum, and the server file dates share one. They wrap on overflow, which does no harm because
// they are only compared for equality.
struct Signatures {
    DWORD ids[4] = {};
    DWORD dates = 0;
};

void loadText(UINT id, char* text, int size)
{
    // Emptied first, so a string that cannot be loaded leaves an empty text and not stack garbage.
    text[0] = 0;
    LoadStringA(kernelState().instance, id, text, size);
}

// Reads a text value under HKCR\CLSID\{id}[\sub-key] (at most 260 characters).
bool classValue(const CLSID& clsid, const char* subKey, char* text, LONG size)
{
    WCHAR wide[48];
    if (!StringFromGUID2(clsid, wide, 48))
        return false;
    char path[128];
    // With "InprocServer32" the path names the server key and its value is the server file;
    // without a sub-key it is the class key, whose default value is used as the display name.
    snprintf(path, sizeof path, "CLSID\\%ls%s%s", wide, subKey ? "\\" : "", subKey ? subKey : "");
    text[0] = 0;
    // In and out parameter: the buffer size in bytes goes in, the stored size comes back.
    LONG n = size;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, path, text, &n) != ERROR_SUCCESS)
        return false;
    text[size - 1] = 0;
    return true;
}

// The classes of the category, one reference on the enumerator.
HRESULT categoryClasses(IEnumGUID** out)
{
    *out = nullptr;
    ICatInformation* cat = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr,
                                  CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                  IID_ICatInformation, (void**)&cat);
    if (FAILED(hr))
        return hr;
    CATID id = YQ_CATID_DXIMAGETRANSFORM;
    // A required count of -1 with no array turns off filtering by required categories, so only the
    // implemented category decides.
    hr = cat->EnumClassesOfCategories(1, &id, (ULONG)-1, nullptr, out);
    cat->Release();
    return hr;
}

// Walks the category without creating any plug-in, so the check costs far less than a probe. If
// the category cannot be read, the sums stay zero. A class without a server path still counts in
// the id sums but adds nothing to the dates.
Signatures signaturesNow()
{
    Signatures s;
    IEnumGUID* e = nullptr;
    if (FAILED(categoryClasses(&e)) || !e)
        return s;
    CLSID clsid;
    ULONG got = 0;
    while (e->Next(1, &clsid, &got) == S_OK && got == 1) {
        DWORD w[4];
        memcpy(w, &clsid, 16);
        // Adding makes the result independent of the registry's order. First quarters 0xFFFFFFFF
        // and 2, for instance, add up to 1 whichever comes first.
        for (int i = 0; i < 4; ++i)
            s.ids[i] += w[i];
        char server[261];
        if (classValue(clsid, "InprocServer32", server, sizeof server) && server[0])
            s.dates += YqDosGetDateTime(server);
    }
    e->Release();
    return s;
}

// Releases in the order given and skips null pointers, so the exits of a function can pass what
// they have without testing each pointer.
void releaseAll(std::initializer_list<IUnknown*> objects)
{
    for (IUnknown* o : objects)
        if (o)
            o->Release();
}

// Creates a 16 by 16 ARGB32 test surface with one layer and one time step; the lower bounds stay 0
// from the initializer.
HRESULT makeSurface(IDXSurfaceFactory* f, IDXSurface** out)
{
    DXBNDS b = {};
    b.eType = DXBT_DISCRETE;
    b.u.D[0].Max = 16;
    b.u.D[1].Max = 16;
    b.u.D[2].Max = 1;
    b.u.D[3].Max = 1;
    return f->CreateSurface(nullptr, nullptr, &YQ_PIXELFORMAT_ARGB32, &b, 1, nullptr, IID_IDXSurface, (void**)out);
}

// Tries the plug-in out: its own description, or which set-ups it takes.
void probeKind(IDXTransformFactory* host, tYQVIDEOPLUGINENTRY* e)
{
    // The entry arrives with kind 0 and keeps it on failure, which makes enumerate leave the class
    // out.
    IDXTransform* t = nullptr;
    if (FAILED(host->CreateTransform(nullptr, 0, nullptr, 0, nullptr, nullptr, e->clsid, IID_IDXTransform,
                                     (void**)&t)) || !t)
        return;
    IYqVideoPluginInfo* info = nullptr;
    if (SUCCEEDED(t->QueryInterface(IID_IYqVideoPluginInfo, (void**)&info)) && info) {
        LONG w[8] = {};
        if (SUCCEEDED(info->GetInfo(w, sizeof w))) {
            // Kinds outside 1 to 11 become 0, so a plug-in reporting 12 is dropped from the list
            // even though it described itself.
            e->kind = (w[0] >= 1 && w[0] <= 11) ? w[0] : 0;
            e->valueB = w[2];
            e->valueC = w[3];
            e->inputs2 = w[4];
            e->inputs1 = w[5];
            e->valueA = w[6];
        }
        releaseAll({info, t});
        return;
    }
    IDXSurfaceFactory* f = nullptr;
    if (FAILED(host->QueryInterface(IID_IDXSurfaceFactory, (void**)&f)) || !f) {
        t->Release();
        return;
    }
    IDXEffect* effect = nullptr;
    IDXSurface* self = nullptr;
    // A transform without the effect interface is listed only if it is itself a surface; otherwise
    // its kind stays 0.
    if (FAILED(t->QueryInterface(IID_IDXEffect, (void**)&effect)) || !effect) {
        if (SUCCEEDED(t->QueryInterface(IID_IDXSurface, (void**)&self)) && self)
            e->kind = YQVFX_KIND_SURFACE;
        releaseAll({self, f, t});
        return;
    }
    LONG caps = 0;
    IDXSurface* s[3] = {};
    if (SUCCEEDED(effect->get_Capabilities(&caps)) && SUCCEEDED(makeSurface(f, &s[0])) &&
        SUCCEEDED(makeSurface(f, &s[1])) && SUCCEEDED(makeSurface(f, &s[2]))) {
        IUnknown* ins[2] = {s[0], s[1]};
        IUnknown* outs[1] = {s[2]};
        // The largest input count is tried first and the first accepted set-up wins. A plug-in
        // that takes both two inputs and one is therefore a transition, not a filter.
        struct { ULONG inputs; LONG kind; } tries[] = {{2, YQVFX_KIND_TRANSITION}, {1, YQVFX_KIND_FILTER}, {0, YQVFX_KIND_GENERATOR}};
        for (const auto& tr : tries) {
            HRESULT hr = t->Setup(tr.inputs ? ins : nullptr, tr.inputs, outs, 1, 0);
            // An empty set-up makes the transform let go of the test surfaces before the next try
            // and before they are released below.
            t->Setup(nullptr, 0, nullptr, 0, 0);
            if (SUCCEEDED(hr)) {
                e->kind = tr.kind;
                e->inputs1 = e->inputs2 = (LONG)tr.inputs;
                break;
            }
        }
    }
    releaseAll({s[0], s[1], s[2], effect, f, t});
}

// Creates the list before anything else can fail, so on an error *out may already hold a list that
// the caller must destroy; smartEnum does so.
HRESULT enumerate(HYQLIST* out)
{
    HRESULT hr = YqList_CreateExZ(out, sizeof(tYQVIDEOPLUGINENTRY), 0, 0, kEntryListOptions, nullptr, nullptr, nullptr);
    if (FAILED(hr))
        return hr;
    IEnumGUID* classes = nullptr;
    hr = categoryClasses(&classes);
    if (FAILED(hr))
        return hr;
    IUnknown* hostUnknown = nullptr;
    hr = hostForCall(nullptr, &hostUnknown);
    IDXTransformFactory* host = nullptr;
    if (SUCCEEDED(hr))
        hr = hostUnknown->QueryInterface(IID_IDXTransformFactory, (void**)&host);
    if (SUCCEEDED(hr)) {
        CLSID clsid;
        ULONG got = 0;
        while (classes->Next(1, &clsid, &got) == S_OK && got == 1) {
            tYQVIDEOPLUGINENTRY e = {};
            e.clsid = clsid;
            probeKind(host, &e);
            // Kind 0 means that the probe failed or found no usable set-up.
            if (e.kind == 0)
                continue;
            classValue(clsid, nullptr, e.name, sizeof e.name);
            // Inserting at the current count appends, so list order is the category's order.
            YqList_InsertList(*out, (*out)->count, &e, 1);
        }
    }
    releaseAll({host, hostUnknown, classes});
    // Plug-ins may leave the floating-point unit as they like it.
    _fpreset();
    return hr;
}

// Returns 1 with a list or 0 with *out null, not an HRESULT. In the store, value 0 holds the id
// sums, 1 the date sum, 2 the entry count, and the entries follow from value 3 on.
int smartEnum(HYQLIST* out, DWORD version, BOOL force)
{
    *out = nullptr;
    char subKey[64];
    loadText(kStringSubKey, subKey, sizeof subKey);
    HYQMETRIC m = nullptr;
    if (FAILED(YqMetric_Open(&m, kCacheName, version, subKey)) || !m)
        return 0;
    DWORD storedIds[4] = {};
    const DWORD idBytes = YqGetMetricBinary(m, 0, storedIds, sizeof storedIds);
    const DWORD storedDates = YqGetMetric(m, 1);
    const DWORD n = YqGetMetric(m, 2);
    // Taken before the probing, so a class registered while it runs makes the stored sums differ
    // at the next call.
    const Signatures now = signaturesNow();
    // A stored count of 0 also counts as stale, so a system without usable plug-ins is searched
    // again at each call.
    const bool stale = force || idBytes != sizeof storedIds || memcmp(storedIds, now.ids, sizeof storedIds) != 0 ||
                       n == 0 || storedDates != now.dates;
    if (stale) {
        if (FAILED(enumerate(out))) {
            if (*out)
                YqList_Destroy(*out);
            *out = nullptr;
            YqMetric_Close(m);
            return 0;
        }
        const LONG count = (*out)->count;
        YqSetMetricBinary(m, 0, now.ids, sizeof now.ids);
        YqSetMetric(m, 1, now.dates);
        YqSetMetric(m, 2, (DWORD)count);
        for (LONG i = 0; i < count; ++i)
            YqSetMetricBinary(m, 3 + i, (*out)->storage + (SIZE_T)i * sizeof(tYQVIDEOPLUGINENTRY),
                              sizeof(tYQVIDEOPLUGINENTRY));
        // Removes entries left over from a longer list: going from 5 entries to 3 deletes values 6
        // and 7. The upper limit keeps a damaged stored count from causing a huge loop.
        for (DWORD i = (DWORD)count; i < n && i < 0x10000; ++i)
            YqDeleteMetric(m, (LONG)(3 + i), YQMETRIC_BINARY);
        YqMetric_Close(m);
        return 1;
    }
    if (FAILED(YqList_CreateExZ(out, sizeof(tYQVIDEOPLUGINENTRY), 0, 0, kEntryListOptions, nullptr, nullptr,
                                nullptr))) {
        YqMetric_Close(m);
        return 0;
    }
    for (DWORD i = 0; i < n; ++i) {
        tYQVIDEOPLUGINENTRY e = {};
        BYTE spare[sizeof e + 1];
        // One byte more than an entry tells a longer value from a whole one.
        const DWORD got = YqGetMetricBinary(m, (LONG)(3 + i), spare, sizeof spare);
        // A value of the wrong size means the stored entries do not fit this structure, so the
        // partial list is thrown away and rebuilt. The forced call takes the stale branch and
        // never gets back here, so the recursion is one level deep.
        if (got != sizeof e || FAILED(YqList_InsertList(*out, (LONG)i, spare, 1))) {
            YqList_Destroy(*out);
            *out = nullptr;
            YqMetric_Close(m);
            return smartEnum(out, 1, TRUE);
        }
        tYQVIDEOPLUGINENTRY* stored = (tYQVIDEOPLUGINENTRY*)((*out)->storage + (SIZE_T)i * sizeof e);
        // The stored bytes may lack a terminator, and the menu code reads the name as a C string.
        stored->name[sizeof stored->name - 1] = 0;
    }
    YqMetric_Close(m);
    return 1;
}

}  // namespace

}  // namespace talunk::plugins

using namespace talunk::plugins;

YQEXPORT int YQAPI YqVideoPlugin_SmartEnum(HYQLIST* out, DWORD version, BOOL force)
{
    if (!out)
        return 0;
    return smartEnum(out, version, force);
}

YQEXPORT int YQAPI YqVideoPlugin_EnumeratePlugins(HYQLIST* out)
{
    return YqVideoPlugin_SmartEnum(out, 1, FALSE);
}

// Sorts the entries into two popups, transitions in one and the other kinds in the second. A null
// list adds no entries.
YQEXPORT BOOL YQAPI YqVideoPlugin_UpdateMenu(HMENU menu, UINT position, UINT firstCommand, HYQLIST list)
{
    HMENU effects = CreatePopupMenu();
    HMENU transitions = CreatePopupMenu();
    int effectCount = 0, transitionCount = 0;
    BOOL result = effects && transitions;
    for (LONG i = 0; list && i < list->count && result; ++i) {
        const tYQVIDEOPLUGINENTRY* e = (const tYQVIDEOPLUGINENTRY*)(list->storage + (SIZE_T)i * list->itemSize);
        const bool transition = e->kind == YQVFX_KIND_TRANSITION;
        // The command id is firstCommand plus the list index, not the position in the submenu.
        // With firstCommand 500, entry 3 gets 503 in whichever popup it lands.
        result = AppendMenuA(transition ? transitions : effects, MF_STRING, firstCommand + (UINT)i, e->name);
        ++(transition ? transitionCount : effectCount);
    }
    char caption[64];
    if (effects && effectCount) {
        loadText(kStringEffects, caption, sizeof caption);
        // Once inserted, the popup belongs to the parent menu and is destroyed with it.
        result = InsertMenuA(menu, position, MF_BYPOSITION | MF_POPUP, (UINT_PTR)effects, caption);
    } else if (effects) {
        // An empty popup was never attached to a menu, so nothing else would destroy it.
        DestroyMenu(effects);
    }
    if (transitions && transitionCount) {
        loadText(kStringTransitions, caption, sizeof caption);
        result = InsertMenuA(menu, position + 1, MF_BYPOSITION | MF_POPUP, (UINT_PTR)transitions, caption);
    } else if (transitions) {
        DestroyMenu(transitions);
    }
    return result;
}
