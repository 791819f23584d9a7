// pluginlist.cpp - the installed DirectX audio plug-ins: the registry cache
// under HKLM "Software\Halvorn Ostrel\DXCache", validated by checksums of the
// system's filter registrations, and its rebuild in a RunDLL32 child.
//
// The cache is read as outside input: names, counts and sizes are bounded.
// The child is the system folder's rundll32.exe, named as the application
// with the kernel's path quoted; its completion event has a name of its own
// per call.
#include <stdlib.h>
#include <string.h>
#include <float.h>
#include "pluginhost.h"
#include "talunk/pluginlist.h"
#include "../runtime/kernelstate.h"

namespace talunk::plugins {

namespace {

// Each subkey is one plug-in, named by its CLSID text: the default value is the display name and
// "Flags" a DWORD. The checksum values sit on the key itself.
const char kCacheKey[] = "Software\\Halvorn Ostrel\\DXCache";
const char kInstanceKey[] = "CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance";
const char kAudioType[] = "{73647561-0000-0010-8000-00AA00389B71}";
const char kNullType[] = "{00000000-0000-0000-0000-000000000000}";
constexpr int kMaxEntries = 4096;      // a damaged cache is not believed beyond this many
// Milliseconds. The long wait applies when the child can signal an event, the short one when only
// its process handle can be watched.
constexpr DWORD kChildWaitEvent = 30000;
constexpr DWORD kChildWaitPlain = 5000;

// These classes are marked YQPLUGIN_IGNORED, not removed: they stay in the cache and in
// ListedPlugins, and dropIgnored takes them out of the lists returned to callers.
const CLSID kExcluded[] = {
    {0x4A2286E0, 0x7BEF, 0x11CE, {0x9B, 0xD9, 0x00, 0x00, 0xE2, 0x02, 0x59, 0x9C}},
    {0x52B63860, 0xDC93, 0x11CE, {0xA0, 0x99, 0x00, 0xAA, 0x00, 0x47, 0x9A, 0x58}},
    {0x6A08CF80, 0x0E18, 0x11CF, {0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}},
    {0xB4CA2970, 0xDD2B, 0x11D0, {0x9D, 0xFA, 0x00, 0xAA, 0x00, 0xAF, 0x34, 0x94}},
    {0xF8388A40, 0xD5BB, 0x11D0, {0xBE, 0x5A, 0x00, 0x80, 0xC7, 0x06, 0x56, 0x8E}},
    {0x022B8142, 0x0946, 0x11CF, {0xBC, 0xB1, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}},
    {0x08AF6540, 0x4F21, 0x11CF, {0xAA, 0xCB, 0x00, 0x20, 0xAF, 0x0B, 0x99, 0xA3}},
    {0x46E32B01, 0xA465, 0x11D1, {0xB5, 0x50, 0x00, 0x60, 0x97, 0x24, 0x2D, 0x8D}},
    {0x73F7A062, 0x8829, 0x11D1, {0xB5, 0x50, 0x00, 0x60, 0x97, 0x24, 0x2D, 0x8D}},
    {0x86D0F280, 0x2510, 0x11D1, {0x9B, 0x67, 0x00, 0x60, 0x97, 0xBA, 0x97, 0x7C}},
    {0x4009F700, 0xAEBA, 0x11D1, {0x83, 0x44, 0x00, 0xC0, 0x4F, 0xB9, 0x2E, 0xB7}},
    {0x38BE3000, 0xDBF4, 0x11D0, {0x86, 0x0E, 0x00, 0xA0, 0x24, 0xCF, 0xEF, 0x6D}},
    {0xDA6B07A0, 0xAB5D, 0x11D0, {0x9D, 0xD3, 0x00, 0xAA, 0x00, 0x6B, 0xA2, 0xBA}},
    {0xDA6B07B0, 0xAB5D, 0x11D0, {0x9D, 0xD3, 0x00, 0xAA, 0x00, 0x6B, 0xA2, 0xBA}},
    {0x17CCA71B, 0xECD7, 0x11D0, {0xB9, 0x08, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}},
    {0xAF7D8180, 0xA8F9, 0x11CF, {0x9A, 0x46, 0x00, 0xAA, 0x00, 0xB7, 0xDA, 0xD1}},
    {0x1AE60860, 0x8297, 0x11D0, {0x96, 0x43, 0x00, 0xAA, 0x00, 0xA8, 0x9C, 0x1D}},
    {0x22E24591, 0x49D0, 0x11D2, {0xBB, 0x50, 0x00, 0x60, 0x08, 0x32, 0x00, 0x64}},
    {0xCDCDD6A0, 0xC016, 0x11D0, {0x82, 0xA4, 0x00, 0xAA, 0x00, 0xB5, 0xCA, 0x1B}},
    {0x26721E10, 0x390C, 0x11D0, {0x8A, 0x22, 0x00, 0xA0, 0xC9, 0x0C, 0x91, 0x56}},
    {0xA3BBEF80, 0xC3FD, 0x11D1, {0x9A, 0x70, 0x00, 0xA0, 0xC9, 0x0D, 0xA1, 0xEF}},
};

bool excluded(const CLSID& id)
{
    for (const CLSID& e : kExcluded)
        if (IsEqualCLSID(e, id))
            return true;
    return false;
}

// The 48 characters hold the 38 of a braced CLSID and its terminator. Longer text makes the
// conversion fail, so it is refused, not cut.
bool parseClsid(const char* text, CLSID* out)
{
    WCHAR wide[48];
    if (!MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 48))
        return false;
    return SUCCEEDED(CLSIDFromString(wide, out));
}

struct Checksum {
    DWORD words[4];
    bool operator==(const Checksum& o) const { return memcmp(words, o.words, 16) == 0; }
};

// Adds up the CLSIDs named by the subkeys, each taken as four DWORDs that wrap on overflow. A sum
// does not depend on enumeration order: first words 0x10 and 0x20 give 0x30 either way. A key that
// cannot be opened gives four zeros.
Checksum checksumOf(HKEY root, const char* path)
{
    Checksum sum{};
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return sum;
    for (DWORD i = 0;; ++i) {
        // Room for a braced CLSID of 38 characters and its terminator. A longer subkey name comes
        // back as an error and is passed over.
        char name[41];
        DWORD len = sizeof name;
        LONG r = RegEnumKeyExA(key, i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r != ERROR_SUCCESS)
            continue;
        CLSID id;
        if (!parseClsid(name, &id))
            continue;
        DWORD w[4];
        memcpy(w, &id, 16);
        for (int k = 0; k < 4; ++k)
            sum.words[k] += w[k];
    }
    RegCloseKey(key);
    return sum;
}

// Only a REG_BINARY value of exactly 16 bytes counts. A missing, longer or differently typed one
// reads as four zeros, the same as the sum of an absent key.
Checksum readChecksum(HKEY key, const char* value)
{
    Checksum sum{};
    BYTE data[16];
    DWORD type = 0, len = sizeof data;
    if (RegQueryValueExA(key, value, nullptr, &type, data, &len) == ERROR_SUCCESS && type == REG_BINARY && len == 16)
        memcpy(sum.words, data, 16);
    return sum;
}

// First compares each stored sum with its "Track" twin, which costs two small reads, and only then
// walks the live registrations. The DX5 pair takes part only with YQPLUGIN_DIRECTX, just as
// writeCache stores it only then; a cache rebuilt without that flag therefore fails a later call
// with it once the instance key has a nonzero sum.
bool cacheValid(HKEY key, DWORD flags)
{
    Checksum am = readChecksum(key, "CheckSumAM1"), amTrack = readChecksum(key, "CheckSumAM1Track");
    if (!(am == amTrack))
        return false;
    Checksum dx{}, dxTrack{};
    if (flags & YQPLUGIN_DIRECTX) {
        dx = readChecksum(key, "CheckSumDX5");
        dxTrack = readChecksum(key, "CheckSumDX5Track");
        if (!(dx == dxTrack))
            return false;
    }
    if (!(checksumOf(HKEY_CLASSES_ROOT, "filter") == am))
        return false;
    if ((flags & YQPLUGIN_DIRECTX) && !(checksumOf(HKEY_CLASSES_ROOT, kInstanceKey) == dx))
        return false;
    return true;
}

// The single place where nodes are made. The zeroed block leaves next null; the caller links the
// node in and owns it until freeList or dropIgnored frees it.
tPLUGINNODE* newNode(const CLSID& id, const char* name, DWORD flags, int index)
{
    tPLUGINNODE* n = (tPLUGINNODE*)calloc(1, sizeof(tPLUGINNODE));
    if (!n)
        return nullptr;
    // The value classifyPins gives for audio in and audio out. registryEnumeration checks it
    // beforehand; nodes from the cache or the filter mapper get it without a look at their pins.
    n->kind = 4;
    n->index = index;
    n->flags = flags;
    n->clsid = id;
    lstrcpynA(n->name, name, sizeof n->name);
    n->name[63] = 0;
    return n;
}

// Linear search, so it works on sorted and unsorted lists alike; a null list finds nothing.
tPLUGINNODE* find(tPLUGINNODE* list, const CLSID& id)
{
    for (; list; list = list->next)
        if (memcmp(&list->clsid, &id, sizeof id) == 0)
            return list;
    return nullptr;
}

void freeList(tPLUGINNODE* list)
{
    while (list) {
        tPLUGINNODE* n = list->next;
        free(list);
        list = n;
    }
}

// Puts each accepted entry at the head, so the order is reversed until sortByName runs. The count
// continues from the caller's value, which must start at zero, and the limit applies to accepted
// entries, not to skipped ones. When memory runs out, the entries read so far are returned.
tPLUGINNODE* readCache(HKEY key, int* count)
{
    tPLUGINNODE* list = nullptr;
    for (DWORD i = 0; *count < kMaxEntries; ++i) {
        char name[41];
        DWORD len = sizeof name;
        LONG r = RegEnumKeyExA(key, i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r != ERROR_SUCCESS)
            continue;
        HKEY sub = nullptr;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS)
            continue;
        char display[65] = {};
        // One byte less than the buffer. Registry strings may be stored without a terminator, so
        // the zero set at index 63 below is what ends a full 64-byte value. A value longer than 64
        // bytes fails the query and the entry is skipped.
        DWORD type = 0, size = 64;
        r = RegQueryValueExA(sub, nullptr, nullptr, &type, (BYTE*)display, &size);
        display[63] = 0;
        DWORD flags = 0, flagsType = 0, flagsSize = 4;
        LONG rf = RegQueryValueExA(sub, "Flags", nullptr, &flagsType, (BYTE*)&flags, &flagsSize);
        RegCloseKey(sub);
        if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            continue;
        // A missing or badly typed "Flags" is taken as 3, so the entry survives. A readable value
        // must have both low bits set: 7 passes, 1 drops the entry.
        if (rf != ERROR_SUCCESS || flagsType != REG_DWORD || flagsSize != 4)
            flags = 3;
        CLSID id;
        if (!parseClsid(name, &id) || (flags & 3) != 3)
            continue;
        // The fixed exclusions are applied again on each read, so an entry cached without the mark
        // is still treated as ignored.
        if (!(flags & YQPLUGIN_IGNORED) && excluded(id))
            flags |= YQPLUGIN_IGNORED;
        tPLUGINNODE* n = newNode(id, display, flags, *count);
        if (!n)
            break;
        n->next = list;
        list = n;
        ++*count;
    }
    return list;
}

// Finds out by creating the filter and asking it for the float interface, which loads an
// in-process plug-in's module into this process. A class that cannot be created counts as not
// float and stays in the list.
bool floatProcessing(const CLSID& id)
{
    // An earlier plug-in may have changed the floating-point control word; each one starts from
    // the default state.
    _fpreset();
    IBaseFilter* filter = nullptr;
    if (FAILED(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IBaseFilter,
                                (void**)&filter)) || !filter)
        return false;
    IUnknown* f = nullptr;
    bool yes = SUCCEEDED(filter->QueryInterface(IID_IYqFloatProcess, (void**)&f)) && f;
    if (f)
        f->Release();
    filter->Release();
    return yes;
}

// Carries the ignored mark of the previous cache into a rebuilt list; without the lookup a rescan
// would bring back plug-ins that had been hidden. Nothing else is taken from the old node. A null
// reference is allowed and means there was no old list.
DWORD newFlags(const CLSID& id, tPLUGINNODE* reference)
{
    DWORD flags = 3;
    tPLUGINNODE* old = find(reference, id);
    if (excluded(id) || (old && (old->flags & YQPLUGIN_IGNORED)))
        flags |= YQPLUGIN_IGNORED;
    return flags;
}

// Adds the filters that the DirectShow filter mapper reports with audio input and output. If the
// mapper or its enumerator is unavailable, the list stays as it was and registryEnumeration still
// runs after it.
void mapperEnumeration(tPLUGINNODE** list, int* count, tPLUGINNODE* reference)
{
    IFilterMapper* mapper = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                IID_IFilterMapper, (void**)&mapper)) || !mapper)
        return;
    IEnumRegFilters* e = nullptr;
    // An audio input pin is required, the filter need not render, and an audio output pin is
    // required. GUID_NULL as subtype leaves the subtype open.
    if (SUCCEEDED(mapper->EnumMatchingFilters(&e, 0x200000, TRUE, MEDIATYPE_Audio, GUID_NULL, FALSE, TRUE,
                                              MEDIATYPE_Audio, GUID_NULL)) && e) {
        REGFILTER* rf = nullptr;
        ULONG got = 0;
        while (*count < kMaxEntries && e->Next(1, &rf, &got) == S_OK && got == 1 && rf) {
            // The list starts empty in a rebuild, so a hit means that the mapper named the same
            // class twice. Then only the float bit is refreshed, and an ignored plug-in is not
            // created again for it.
            tPLUGINNODE* have = find(*list, rf->Clsid);
            if (have) {
                if (!(have->flags & YQPLUGIN_IGNORED))
                    have->flags = (have->flags & ~YQPLUGIN_FLOAT) | (floatProcessing(rf->Clsid) ? YQPLUGIN_FLOAT : 0);
            } else {
                char name[64];
                toAnsi(rf->Name, name, sizeof name);
                DWORD flags = newFlags(rf->Clsid, reference);
                if (floatProcessing(rf->Clsid))
                    flags |= YQPLUGIN_FLOAT;
                tPLUGINNODE* n = newNode(rf->Clsid, name, flags, *count);
                if (n) {
                    n->next = *list;
                    *list = n;
                    ++*count;
                }
            }
            // The enumerator hands over each record, so it is freed here, after its name and class
            // have been copied into the node. The cleared pointer keeps the loop test from seeing
            // the old record.
            CoTaskMemFree(rf);
            rf = nullptr;
        }
        e->Release();
    }
    mapper->Release();
    // The probed plug-ins may have left the floating-point state altered. Their modules can be
    // unloaded now that each filter and the mapper have been released.
    _fpreset();
    CoFreeUnusedLibraries();
}

// The class of a filter's pins: 4 = audio in and audio out and nothing else.
HRESULT classifyPins(HKEY clsidKey, int* kind)
{
    HKEY pins = nullptr;
    if (RegOpenKeyExA(clsidKey, "Pins", 0, KEY_READ, &pins) != ERROR_SUCCESS)
        return E_FAIL;
    bool audioIn = false, audioOut = false, otherIn = false, otherOut = false;
    // The fixed bound ends the loop even if the enumeration goes on returning errors.
    for (DWORD i = 0; i < 256; ++i) {
        char name[261];
        DWORD len = sizeof name;
        LONG r = RegEnumKeyExA(pins, i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r != ERROR_SUCCESS)
            continue;
        HKEY pin = nullptr;
        if (RegOpenKeyExA(pins, name, 0, KEY_READ, &pin) != ERROR_SUCCESS)
            continue;
        DWORD dir = 0, type = 0, size = 4;
        bool haveDir = RegQueryValueExA(pin, "Direction", nullptr, &type, (BYTE*)&dir, &size) == ERROR_SUCCESS &&
                       type == REG_DWORD && size == 4;
        bool audio = false;
        char typePath[128];
        // A pin is audio only if it registers the audio major type with the null subtype; one that
        // lists just concrete subtypes counts as other. The path takes 6 + 38 + 1 + 38 characters
        // and a terminator, 84 bytes of the 128.
        wsprintfA(typePath, "Types\\%s\\%s", kAudioType, kNullType);
        HKEY t = nullptr;
        if (RegOpenKeyExA(pin, typePath, 0, KEY_READ, &t) == ERROR_SUCCESS) {
            audio = true;
            RegCloseKey(t);
        }
        RegCloseKey(pin);
        // 0 is an input and 1 an output. A pin without a readable direction is left out of the
        // result.
        if (!haveDir || dir > 1)
            continue;
        if (audio)
            (dir == 0 ? audioIn : audioOut) = true;
        else
            (dir == 0 ? otherIn : otherOut) = true;
    }
    RegCloseKey(pins);
    if (!(audioIn || audioOut || otherIn || otherOut))
        return E_FAIL;
    // Pins of other types override the audio result. Audio in and out alone give 4; with one more
    // input that is not audio, the second test sets 2, and registryEnumeration rejects the filter.
    int c = 0;
    if (audioIn || audioOut)
        c = audioIn && audioOut ? 4 : audioIn ? 2 : 1;
    if (otherIn || otherOut)
        c = otherIn && otherOut ? 3 : otherIn ? 2 : 1;
    *kind = c;
    return S_OK;
}

// Walks the classic "Filter" registrations and keeps those whose CLSID key describes audio input
// and output pins. It runs after the mapper, so classes already found are left as they are. No
// plug-in is created here, so float support is not probed.
void registryEnumeration(tPLUGINNODE** list, int* count, tPLUGINNODE* reference)
{
    HKEY filters = nullptr, clsids = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "Filter", 0, KEY_READ, &filters) != ERROR_SUCCESS)
        return;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &clsids) != ERROR_SUCCESS) {
        RegCloseKey(filters);
        return;
    }
    for (DWORD i = 0; *count < kMaxEntries; ++i) {
        char name[41];
        DWORD len = sizeof name;
        LONG r = RegEnumKeyExA(filters, i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r != ERROR_SUCCESS)
            continue;
        char display[65] = {};
        LONG size = 64;
        if (RegQueryValueA(filters, name, display, &size) != ERROR_SUCCESS)
            continue;
        display[63] = 0;
        HKEY cls = nullptr;
        if (RegOpenKeyExA(clsids, name, 0, KEY_READ, &cls) != ERROR_SUCCESS)
            continue;
        int kind = 0;
        HRESULT hr = classifyPins(cls, &kind);
        RegCloseKey(cls);
        CLSID id;
        // The order matters: parseClsid fills the id that find then looks up.
        if (FAILED(hr) || kind != 4 || !parseClsid(name, &id) || find(*list, id))
            continue;
        tPLUGINNODE* n = newNode(id, display, newFlags(id, reference), *count);
        if (!n)
            break;
        n->next = *list;
        *list = n;
        ++*count;
    }
    RegCloseKey(clsids);
    RegCloseKey(filters);
}

// Recounts the list, which replaces the running count, and numbers the nodes from 0 in
// case-insensitive name order. If the pointer array cannot be allocated, the list comes back whole
// but unsorted, with its earlier indexes.
tPLUGINNODE* sortByName(tPLUGINNODE* list, int* count)
{
    int n = 0;
    for (tPLUGINNODE* p = list; p; p = p->next)
        ++n;
    *count = n;
    if (n < 2) {
        if (list)
            list->index = 0;
        return list;
    }
    tPLUGINNODE** items = (tPLUGINNODE**)malloc(sizeof(tPLUGINNODE*) * (size_t)n);
    if (!items)
        return list;
    int i = 0;
    for (tPLUGINNODE* p = list; p; p = p->next)
        items[i++] = p;
    qsort(items, (size_t)n, sizeof *items, [](const void* a, const void* b) {
        return lstrcmpiA((*(tPLUGINNODE* const*)a)->name, (*(tPLUGINNODE* const*)b)->name);
    });
    for (i = 0; i < n; ++i) {
        items[i]->index = i;
        items[i]->next = i + 1 < n ? items[i + 1] : nullptr;
    }
    tPLUGINNODE* head = items[0];
    free(items);
    return head;
}

// Creates or overwrites the entries in the list and removes none. buildList therefore deletes the
// key first, while changeEntry relies on the entries of ignored plug-ins, which are not in its
// list, staying as they are.
bool writeCache(tPLUGINNODE* list, DWORD flags)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kCacheKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool ok = true;
    for (tPLUGINNODE* n = list; n && ok; n = n->next) {
        char name[40];
        clsidText(n->clsid, name);
        HKEY sub = nullptr;
        if (RegCreateKeyExA(key, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr) != ERROR_SUCCESS) {
            RegCloseKey(key);
            return false;
        }
        RegSetValueExA(sub, nullptr, 0, REG_SZ, (const BYTE*)n->name, (DWORD)strlen(n->name) + 1);
        ok = RegSetValueExA(sub, "Flags", 0, REG_DWORD, (const BYTE*)&n->flags, 4) == ERROR_SUCCESS;
        RegCloseKey(sub);
    }
    // The checksums come last and only after complete entries. When the key was deleted
    // beforehand, a write that stops early leaves none, so cacheValid later compares zeros with
    // the live sums.
    if (ok) {
        Checksum am = checksumOf(HKEY_CLASSES_ROOT, "filter");
        RegSetValueExA(key, "CheckSumAM1", 0, REG_BINARY, (const BYTE*)am.words, 16);
        RegSetValueExA(key, "CheckSumAM1Track", 0, REG_BINARY, (const BYTE*)am.words, 16);
        if (flags & YQPLUGIN_DIRECTX) {
            Checksum dx = checksumOf(HKEY_CLASSES_ROOT, kInstanceKey);
            RegSetValueExA(key, "CheckSumDX5", 0, REG_BINARY, (const BYTE*)dx.words, 16);
            RegSetValueExA(key, "CheckSumDX5Track", 0, REG_BINARY, (const BYTE*)dx.words, 16);
        }
    }
    RegCloseKey(key);
    return ok;
}

// Reads the entries even when the checksums do not match, as the old list still supplies the
// ignored marks for a rebuild. If the key cannot be opened, valid keeps the caller's value, so it
// must be preset to false.
tPLUGINNODE* readCacheKey(DWORD flags, int* count, bool* valid)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCacheKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return nullptr;
    *valid = cacheValid(key, flags);
    tPLUGINNODE* list = readCache(key, count);
    RegCloseKey(key);
    return list;
}

// The child reports only through the registry, so the caller must read the cache again. Each
// failure simply returns; if the cache is still not valid then, buildList scans in this process.
void runChild()
{
    static volatile LONG counter = 0;
    char eventName[96];
    // Process id and call counter keep parallel calls apart: process 1234 gets names ending in
    // 1234_1, then 1234_2.
    wsprintfA(eventName, "Local\\Halvorn_Ostrel_Grovel_Event_%lu_%ld", GetCurrentProcessId(),
              InterlockedIncrement(&counter));
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, eventName);
    char system[MAX_PATH], module[MAX_PATH];
    // The 16 characters held back leave room for "\rundll32.exe", which is 13 characters and a
    // terminator.
    UINT sl = GetSystemDirectoryA(system, MAX_PATH - 16);
    DWORD ml = GetModuleFileNameA(kernelInstance(), module, MAX_PATH);
    // A return value equal to the buffer size means that the module path was cut, and a cut path
    // must not be launched.
    if (!sl || sl >= MAX_PATH - 16 || !ml || ml >= MAX_PATH) {
        if (event)
            CloseHandle(event);
        return;
    }
    char application[MAX_PATH];
    wsprintfA(application, "%s\\rundll32.exe", system);
    char command[3 * MAX_PATH];
    // RunDLL32 passes what follows the export's name to YqPlugIn_Grovel as its command line.
    // Without an event that text is empty and the child signals nothing.
    wsprintfA(command, "\"%s\" \"%s\",YqPlugIn_Grovel %s", application, module, event ? eventName : "");
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(application, command, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si,
                        &pi)) {
        if (event)
            CloseHandle(event);
        return;
    }
    if (event) {
        HANDLE waits[2] = {event, pi.hProcess};
        // Waiting on the process too ends the wait early if the child dies before it signals. A
        // timeout is treated like success, as the caller checks the cache itself.
        WaitForMultipleObjects(2, waits, FALSE, kChildWaitEvent);
        CloseHandle(event);
    } else {
        WaitForSingleObject(pi.hProcess, kChildWaitPlain);
    }
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

// The list with every node, ignored ones included.
tPLUGINNODE* buildList(DWORD flags, int* count)
{
    *count = 0;
    bool valid = false, rescan = (flags & YQPLUGIN_RESCAN) != 0;
    tPLUGINNODE* list = nullptr;
    // YQPLUGIN_NOCACHE skips this first read and forces a scan below; the result is then stored
    // only if a rescan was asked for and no child has done it.
    if (!(flags & YQPLUGIN_NOCACHE))
        list = readCacheKey(flags, count, &valid);
    // The child calls in with YQPLUGIN_INPROCESS, so it cannot start a child of its own; the
    // hostedByRunDll test also stops that for other calls made inside RunDLL32.
    if ((flags & YQPLUGIN_DIRECTX) && !(flags & YQPLUGIN_INPROCESS) && (!valid || rescan) &&
        !kernelState().hostedByRunDll) {
        runChild();
        // The list read before the child ran is out of date, so it is dropped and the cache read
        // again. Clearing rescan avoids a second scan here; if the child failed to produce a valid
        // cache, valid stays false and the scan below still happens.
        freeList(list);
        list = nullptr;
        *count = 0;
        valid = false;
        list = readCacheKey(flags, count, &valid);
        rescan = false;
    }
    if ((flags & YQPLUGIN_NOCACHE) || !valid || rescan) {
        // The old list must live until both enumerations are done, because newFlags looks up
        // ignored marks in it.
        tPLUGINNODE* reference = list;
        tPLUGINNODE* fresh = nullptr;
        *count = 0;
        if (flags & YQPLUGIN_DIRECTX)
            mapperEnumeration(&fresh, count, reference);
        registryEnumeration(&fresh, count, reference);
        freeList(reference);
        list = fresh;
    }
    list = sortByName(list, count);
    // Deleting the key first removes entries of plug-ins that are no longer registered, since
    // writeCache only adds or overwrites.
    if (rescan || (!(flags & YQPLUGIN_NOCACHE) && !valid)) {
        YqRegDeleteKey(HKEY_LOCAL_MACHINE, kCacheKey);
        writeCache(list, flags);
    }
    return list;
}

// Walks the links, not the nodes, so removing the head needs no special case. Indexes are kept: of
// nodes 0, 1 and 2 with 1 ignored, 0 and 2 remain and the count is 2.
tPLUGINNODE* dropIgnored(tPLUGINNODE* list, int* count)
{
    tPLUGINNODE** at = &list;
    *count = 0;
    while (*at) {
        if ((*at)->flags & YQPLUGIN_IGNORED) {
            tPLUGINNODE* n = *at;
            *at = n->next;
            free(n);
        } else {
            ++*count;
            at = &(*at)->next;
        }
    }
    return list;
}

// A null name keeps the name and a negative ignore keeps the mark, so the two exports share one
// path. An empty list gives E_FAIL, a class not in it E_INVALIDARG.
HRESULT changeEntry(DWORD flags, const CLSID* clsid, const char* name, int ignore)
{
    if (!clsid)
        return E_POINTER;
    int count = 0;
    tPLUGINNODE* list = dropIgnored(buildList(flags, &count), &count);
    if (!list)
        return E_FAIL;
    tPLUGINNODE* n = find(list, *clsid);
    HRESULT hr = E_INVALIDARG;
    if (n) {
        if (name) {
            lstrcpynA(n->name, name, sizeof n->name);
            n->name[63] = 0;
        }
        if (ignore >= 0)
            n->flags = ignore ? (n->flags | YQPLUGIN_IGNORED) : (n->flags & ~YQPLUGIN_IGNORED);
        hr = writeCache(list, flags) ? S_OK : E_FAIL;
    }
    freeList(list);
    return hr;
}

}  // namespace

ListedPlugins::ListedPlugins()
{
    // Ignored plug-ins stay in this list, so has() also accepts a plug-in that is merely hidden
    // from the user's lists.
    int count = 0;
    list_ = buildList(YQPLUGIN_DIRECTX, &count);
}

ListedPlugins::~ListedPlugins()
{
    freeList(list_);
}

bool ListedPlugins::has(const CLSID& clsid) const
{
    return find(list_, clsid) != nullptr;
}

}  // namespace talunk::plugins

using namespace talunk::plugins;

// The caller owns the list and gives it back through YqPlugIn_FreeList, as the nodes come from
// this module's heap. Null can also mean an empty list; count is optional.
YQEXPORT tPLUGINNODE* YQAPI YqPlugIn_CreateList(int* count, DWORD flags)
{
    int n = 0;
    tPLUGINNODE* list = dropIgnored(buildList(flags, &n), &n);
    if (count)
        *count = n;
    return list;
}

// Returns null so that a caller can clear its pointer in the same statement.
YQEXPORT tPLUGINNODE* YQAPI YqPlugIn_FreeList(tPLUGINNODE* list)
{
    freeList(list);
    return nullptr;
}

YQEXPORT tPLUGINNODE* YQAPI YqPlugIn_FindNode(tPLUGINNODE* list, const CLSID* clsid)
{
    return clsid ? find(list, *clsid) : nullptr;
}

YQEXPORT HRESULT YQAPI YqPlugIn_Rename(DWORD flags, const CLSID* clsid, const char* name)
{
    if (!name)
        return E_POINTER;
    return changeEntry(flags, clsid, name, -1);
}

YQEXPORT HRESULT YQAPI YqPlugIn_Ignore(DWORD flags, const CLSID* clsid, BOOL ignore)
{
    // Reduced to 1 or 0 because changeEntry reads a negative value as "leave the mark alone"; a
    // caller's TRUE of -1 would otherwise do nothing.
    return changeEntry(flags, clsid, nullptr, ignore ? 1 : 0);
}

// The entry point RunDLL32 calls in the child. The scan is wanted for its side effect, the
// rewritten cache; the list itself is freed at once.
YQEXPORT int YQAPI YqPlugIn_Grovel(HWND, HINSTANCE, LPSTR commandLine, int)
{
    // Creating the filter mapper and the plug-ins needs COM on this thread.
    HRESULT co = CoInitialize(nullptr);
    HANDLE event = nullptr;
    if (commandLine && *commandLine) {
        char name[96];
        lstrcpynA(name, commandLine, sizeof name);
        // While the parent still holds the event, creating it by the same name opens that same
        // object.
        event = CreateEventA(nullptr, TRUE, FALSE, name);
    }
    int count = 0;
    YqPlugIn_FreeList(YqPlugIn_CreateList(&count, YQPLUGIN_DIRECTX | YQPLUGIN_RESCAN | YQPLUGIN_INPROCESS));
    if (event) {
        // Signalled only after the list call has returned, so the cache is already written when
        // the parent wakes and reads it.
        SetEvent(event);
        CloseHandle(event);
    }
    // S_FALSE also counts as an initialization that must be balanced; a failed call must not be.
    if (SUCCEEDED(co))
        CoUninitialize();
    return 0;
}
