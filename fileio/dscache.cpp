// dscache.cpp - the DirectShow filter cache.
#include "dscache.h"

#include <dshow.h>
#include <new>
#include <stdio.h>

#include "common/faultguard.h"
#include "plugindiscovery.h"

namespace yqfileio {
namespace {

const char kCacheKey[] = "Software\\Halvorn Ostrel\\DXFilterCacheIO";
const char kInstances[] = "CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance";
const DWORD kVersion = 90;
const DWORD kMerit = 0x200000;
const DWORD kScanWaitMs = 120000;

bool keyHeld(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

bool readDword(HKEY key, const char* name, DWORD* out)
{
    DWORD type = 0, size = sizeof(*out), value = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, (BYTE*)&value, &size) != ERROR_SUCCESS || type != REG_DWORD ||
        size != sizeof(value))
        return false;
    *out = value;
    return true;
}

// A binary value of exactly size bytes.
bool readBinary(HKEY key, const char* name, void* out, DWORD size)
{
    DWORD type = 0, got = size;
    BYTE buffer[256];
    if (size > sizeof buffer)
        return false;
    if (RegQueryValueExA(key, name, nullptr, &type, buffer, &got) != ERROR_SUCCESS || type != REG_BINARY ||
        got != size)
        return false;
    memcpy(out, buffer, size);
    return true;
}

bool classIdOf(const char* text, CLSID* id)
{
    WCHAR wide[40];
    if (!MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 40))
        return false;
    return SUCCEEDED(CLSIDFromString(wide, id));
}

void keyNameOf(REFCLSID id, char* text)
{
    WCHAR wide[40];
    StringFromGUID2(id, wide, 40);
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, 40, nullptr, nullptr);
}

// The word-by-word sum of the class ids registered as DirectShow filters.
void registrationChecksum(DWORD sum[4])
{
    sum[0] = sum[1] = sum[2] = sum[3] = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kInstances, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; ++i) {
        char name[41];
        DWORD length = sizeof name;
        LONG rc = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA)
            continue;
        if (rc != ERROR_SUCCESS)
            break;
        CLSID id;
        if (!classIdOf(name, &id))
            continue;
        DWORD words[4];
        memcpy(words, &id, sizeof words);
        for (int w = 0; w < 4; ++w)
            sum[w] += words[w];
    }
    RegCloseKey(key);
}

void nameToText(const WCHAR* wide, char* text, int size)
{
    if (!WideCharToMultiByte(CP_ACP, 0, wide, -1, text, size, nullptr, nullptr))
        text[0] = 0;
    text[size - 1] = 0;
}

std::vector<DsFilterRecord> readCache(HKEY cache)
{
    std::vector<DsFilterRecord> found;
    for (DWORD i = 0;; ++i) {
        char name[41];
        DWORD length = sizeof name;
        LONG rc = RegEnumKeyExA(cache, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA)
            continue;
        if (rc != ERROR_SUCCESS)
            break;
        DsFilterRecord r = {};
        if (!classIdOf(name, &r.classId) || isExcludedClass(r.classId))
            continue;
        DsCacheEntry e;
        if (!readCacheEntry(r.classId, &e))
            continue;
        if (e.source)
            r.role = 1;
        else if (!e.outPins && e.inPins)
            r.role = 2;
        else
            continue;
        nameToText(e.name, r.name, sizeof r.name);
        found.push_back(r);
    }
    return found;
}

// The role of a filter (1 source, 2 sink, 3 neither) from its cache key,
// or from the reader's description, which is then cached.
DWORD classify(REFCLSID id, const WCHAR* registeredName, bool rewrite)
{
    DsCacheEntry e;
    if (rewrite || !readCacheEntry(id, &e)) {
        DARVIX_INFO* info = (DARVIX_INFO*)allocBlock(sizeof(DARVIX_INFO));
        if (!info)
            return 3;
        info->clsid = id;
        DWORD kinds = 0;
        const HRESULT hr = DarvixGetFormatInfo(info, &kinds);
        // A filter outside a graph reports no name: the cache keeps the
        // registered one, which later runs show.
        if (!info->filterName[0] && registeredName)
            lstrcpynW(info->filterName, registeredName, 128);
        if (SUCCEEDED(hr))
            writeCacheEntry(id, *info);
        e.outPins = (DWORD)info->outputPinCount;
        e.inPins = (DWORD)info->inputPinCount;
        e.source = info->isReader;
        DarvixFreeStruct(info);
        freeBlock(info);
        if (FAILED(hr))
            return 3;
    }
    if (e.source)
        return 1;
    return (e.outPins || !e.inPins) ? 3 : 2;
}

// One pass over the mapper's filters; false when the pass broke off.
struct ScanPass {
    std::vector<DsFilterRecord>* found;
    bool sinks;
    bool rewrite;
    bool complete;
};

void scanPass(void* context)
{
    ScanPass* pass = (ScanPass*)context;
    IFilterMapper* mapper = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper,
                                (void**)&mapper)))
        return;
    IEnumRegFilters* filters = nullptr;
    HRESULT hr = pass->sinks ? mapper->EnumMatchingFilters(&filters, kMerit, TRUE, GUID_NULL, GUID_NULL, TRUE, FALSE,
                                                           GUID_NULL, GUID_NULL)
                             : mapper->EnumMatchingFilters(&filters, kMerit, FALSE, GUID_NULL, GUID_NULL, FALSE, TRUE,
                                                           GUID_NULL, GUID_NULL);
    if (SUCCEEDED(hr) && filters) {
        REGFILTER* f = nullptr;
        ULONG n = 0;
        while (filters->Next(1, &f, &n) == S_OK && n == 1 && f) {
            if (!isExcludedClass(f->Clsid)) {
                const DWORD role = classify(f->Clsid, f->Name, pass->rewrite);
                if (role == (pass->sinks ? 2u : 1u)) {
                    DsFilterRecord r = {};
                    r.classId = f->Clsid;
                    r.role = role;
                    if (f->Name)
                        nameToText(f->Name, r.name, sizeof r.name);
                    pass->found->push_back(r);
                }
            }
            CoTaskMemFree(f);
            f = nullptr;
        }
        filters->Release();
        pass->complete = true;
    }
    mapper->Release();
}

// The scan's own state: it outlives a caller that stops waiting for it.
struct Scan {
    volatile LONG refs = 2;
    bool rewrite = false;
    bool complete = false;
    std::vector<DsFilterRecord> found;
    void release()
    {
        if (!InterlockedDecrement(&refs))
            delete this;
    }
};

DWORD WINAPI scanThread(void* context)
{
    Scan* scan = (Scan*)context;
    const bool com = SUCCEEDED(CoInitialize(nullptr));
    bool complete = true;
    for (bool sinks : {false, true}) {
        ScanPass pass = {&scan->found, sinks, scan->rewrite, false};
        // A filter that faults ends only its pass.
        const DWORD fault = talun::callGuarded(scanPass, &pass, talun::decideOnProgramFaults, nullptr);
        complete = complete && pass.complete && !fault;
    }
    scan->complete = complete;
    if (com)
        CoUninitialize();
    scan->release();
    return 0;
}

}  // namespace

bool readCacheEntry(REFCLSID classId, DsCacheEntry* entry)
{
    char name[40];
    keyNameOf(classId, name);
    char path[sizeof kCacheKey + 48];
    snprintf(path, sizeof path, "%s\\%s", kCacheKey, name);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DsCacheEntry e;
    bool ok = readDword(key, "OutPins", &e.outPins) && readDword(key, "InPins", &e.inPins) &&
              readDword(key, "Source", &e.source) && readDword(key, "NumFormats", &e.formatCount) &&
              readBinary(key, "Formats", e.formats, sizeof e.formats);
    BYTE nameBytes[256] = {};
    if (ok) {
        DWORD type = 0, size = sizeof nameBytes;
        ok = RegQueryValueExA(key, "Name", nullptr, &type, nameBytes, &size) == ERROR_SUCCESS && type == REG_BINARY &&
             size <= sizeof nameBytes;
    }
    RegCloseKey(key);
    if (!ok)
        return false;
    // The counts are bounded by what the record holds; the name is cut and
    // terminated.
    if (e.formatCount > 5)
        e.formatCount = 5;
    memcpy(e.name, nameBytes, sizeof e.name);
    e.name[127] = 0;
    *entry = e;
    return true;
}

HRESULT writeCacheEntry(REFCLSID classId, const DARVIX_INFO& info)
{
    char name[40];
    keyNameOf(classId, name);
    char path[sizeof kCacheKey + 48];
    snprintf(path, sizeof path, "%s\\%s", kCacheKey, name);
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(rc);
    const DWORD outPins = (DWORD)info.outputPinCount, inPins = (DWORD)info.inputPinCount, source = info.isReader;
    const DWORD count = info.formatKindCount;
    struct {
        const char* name;
        DWORD type;
        const void* data;
        DWORD size;
    } values[] = {
        {"OutPins", REG_DWORD, &outPins, 4},
        {"InPins", REG_DWORD, &inPins, 4},
        {"Source", REG_DWORD, &source, 4},
        {"Formats", REG_BINARY, info.formatKinds, sizeof info.formatKinds},
        {"NumFormats", REG_DWORD, &count, 4},
        {"Name", REG_BINARY, info.filterName, sizeof info.filterName},
    };
    for (const auto& v : values) {
        rc = RegSetValueExA(key, v.name, 0, v.type, (const BYTE*)v.data, v.size);
        if (rc != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc);
}

std::vector<DsFilterRecord> loadDirectShowFilters()
{
    const bool ctrl = keyHeld(VK_CONTROL), shift = keyHeld(VK_SHIFT);
    DWORD current[4];
    registrationChecksum(current);
    if (!ctrl && !shift) {
        HKEY cache = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCacheKey, 0, KEY_READ, &cache) == ERROR_SUCCESS) {
            DWORD version = 0, stored[4] = {};
            const bool valid = readDword(cache, "Version", &version) && version == kVersion;
            if (valid && !readBinary(cache, "CheckSumDX5", stored, sizeof stored))
                memset(stored, 0, sizeof stored);
            if (valid && !memcmp(stored, current, sizeof stored)) {
                std::vector<DsFilterRecord> found = readCache(cache);
                RegCloseKey(cache);
                return found;
            }
            RegCloseKey(cache);
        }
    }
    Scan* scan = new (std::nothrow) Scan();
    if (!scan)
        return {};
    scan->rewrite = ctrl && shift;
    HANDLE thread = CreateThread(nullptr, 0, scanThread, scan, 0, nullptr);
    if (!thread) {
        scan->release();
        scan->release();
        return {};
    }
    const bool finished = WaitForSingleObject(thread, kScanWaitMs) == WAIT_OBJECT_0;
    CloseHandle(thread);
    std::vector<DsFilterRecord> found;
    if (finished) {
        found = scan->found;
        // Only a complete scan makes the cache valid.
        HKEY cache = nullptr;
        if (scan->complete &&
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, kCacheKey, 0, nullptr, 0, KEY_WRITE, nullptr, &cache, nullptr) ==
                ERROR_SUCCESS) {
            RegSetValueExA(cache, "Version", 0, REG_DWORD, (const BYTE*)&kVersion, sizeof kVersion);
            RegSetValueExA(cache, "CheckSumDX5", 0, REG_BINARY, (const BYTE*)current, sizeof current);
            RegCloseKey(cache);
        }
    }
    scan->release();
    return found;
}

}  // namespace yqfileio
