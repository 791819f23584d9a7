// codeclist.cpp - the list of codec formats, enumerated in this process or
// by a child process that keeps it in a registry cache.
//
// The child is the system folder's RunDLL32, named with its full path and
// given this library's path in quotes, so that no program of the search
// path runs in its place; the event it signals has a name of this call's
// own.  The cache is read as untrusted: at most YQACM_MAXENTRIES values,
// each name and data length checked.
//
// Enumerating in this process loads every codec of the system into it: each
// driver's details, format tags and conversions are asked under a fault
// guard, so that a codec that faults is left out and the rest are listed.
// Nothing of this module is held while a codec runs.
#include "codeclist.h"
#include "yqfileio/codecs.h"
#include "common/faultguard.h"
#include <algorithm>
#include <vector>

namespace yqfileio {
namespace {

const char kCacheKey[] = "Software\\Halvorn Ostrel\\ACMCache";
const WORD kMp3Tag = 352;

LONG readCache(YQDRVFMT_DATAFMTS* entries, bool* opened)
{
    *opened = false;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCacheKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    *opened = true;
    LONG count = 0;
    for (DWORD i = 0; count < YQACM_MAXENTRIES; ++i) {
        char name[128];
        DWORD nameSize = sizeof(name), type = 0, data[2] = {}, dataSize = sizeof(data);
        const LONG r = RegEnumValueA(key, i, name, &nameSize, nullptr, &type, (BYTE*)data, &dataSize);
        if (r == ERROR_MORE_DATA)
            continue;  // a value of another shape: passed over
        if (r != ERROR_SUCCESS)
            break;
        if (type != REG_BINARY || dataSize != sizeof(data))
            continue;
        YQDRVFMT_DATAFMTS& e = entries[count++];
        memset(&e, 0, sizeof(e));
        copyText(e.name, sizeof(e.name), name);
        e.formatTag = data[0];
        e.driver = (HACMDRIVERID)(UINT_PTR)data[1];
    }
    RegCloseKey(key);
    return count;
}

// Runs the cache process and waits for it: at most 30 s with the event,
// 5 s without.
void runCacheProcess()
{
    static LONG calls = 0;
    char eventName[96];
    wsprintfA(eventName, "Local\\Halvorn_Ostrel_ACM_Event_%lu_%ld", GetCurrentProcessId(),
              InterlockedIncrement(&calls));
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, eventName);
    char module[MAX_PATH], folder[MAX_PATH], system[MAX_PATH], application[MAX_PATH + 16];
    const DWORD n = GetModuleFileNameA(libraryModule(), module, sizeof(module));
    const UINT s = GetSystemDirectoryA(system, sizeof(system));
    if (n == 0 || n >= sizeof(module) || s == 0 || s >= sizeof(system)) {
        if (event)
            CloseHandle(event);
        return;
    }
    lstrcpynA(folder, module, sizeof(folder));
    if (char* slash = strrchr(folder, '\\'))
        *slash = 0;
    wsprintfA(application, "%s\\rundll32.exe", system);
    char command[3 * MAX_PATH + 128];
    wsprintfA(command, "\"%s\" \"%s\",YqAcm_Grovel %s", application, module, event ? eventName : "");
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (CreateProcessA(application, command, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, folder, &si,
                       &pi)) {
        if (event) {
            HANDLE both[2] = {event, pi.hProcess};
            WaitForMultipleObjects(2, both, FALSE, 30000);
        } else {
            WaitForSingleObject(pi.hProcess, 5000);
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    if (event)
        CloseHandle(event);
}

}  // namespace

BOOL CALLBACK codecTagCallback(HACMDRIVERID, LPACMFORMATTAGDETAILSA details, DWORD_PTR context, DWORD)
{
    CodecEnumContext* c = (CodecEnumContext*)context;
    if (details->dwFormatTag == WAVE_FORMAT_PCM || (c->skipMp3 && details->dwFormatTag == kMp3Tag))
        return TRUE;
    if (c->count >= c->capacity)
        return TRUE;
    CodecEntry& e = c->entries[c->count++];
    memset(&e, 0, sizeof(e));
    char name[sizeof(c->driverName) + sizeof(details->szFormatTag) + 4];
    if (c->prefix)
        wsprintfA(name, "%s: %s", c->driverName, details->szFormatTag);
    else
        lstrcpynA(name, details->szFormatTag, sizeof(details->szFormatTag));
    copyText(e.name, sizeof(e.name), name);
    e.formatTag = details->dwFormatTag;
    e.driver = c->driver;
    return TRUE;
}

namespace {

// One driver's share of the enumeration, run under a fault guard: a codec
// that faults while it answers is abandoned with what it had listed.
struct DriverVisit {
    HACMDRIVERID driver;
    CodecEnumContext* context;
    HACMDRIVER opened;
};

void visitDriver(void* p)
{
    DriverVisit* v = (DriverVisit*)p;
    CodecEnumContext* c = v->context;
    ACMDRIVERDETAILSA details = {};
    details.cbStruct = sizeof(details);
    if (acmDriverDetailsA(v->driver, &details, 0) != MMSYSERR_NOERROR ||
        acmDriverOpen(&v->opened, v->driver, 0) != MMSYSERR_NOERROR)
        return;
    c->driver = v->driver;
    lstrcpynA(c->driverName, details.szShortName, sizeof(c->driverName));
    ACMFORMATTAGDETAILSA tag = {};
    tag.cbStruct = sizeof(tag);
    acmFormatTagEnumA(v->opened, &tag, codecTagCallback, (DWORD_PTR)c, 0);
    HACMDRIVER opened = v->opened;
    v->opened = nullptr;
    acmDriverClose(opened, 0);
}

void closeDriver(void* driver)
{
    acmDriverClose((HACMDRIVER)driver, 0);
}

// Closes a driver that faulted while it was open, under a guard of its own:
// the codec may fault again.
void closeFaultedDriver(HACMDRIVER driver)
{
    if (driver)
        talun::callGuarded(closeDriver, driver, talun::decideOnProgramFaults, nullptr);
}

}  // namespace

BOOL CALLBACK codecDriverCallback(HACMDRIVERID driver, DWORD_PTR context, DWORD)
{
    CodecEnumContext* c = (CodecEnumContext*)context;
    DriverVisit v = {driver, c, nullptr};
    const LONG before = c->count;
    if (talun::callGuarded(visitDriver, &v, talun::decideOnProgramFaults, nullptr) != 0) {
        // The codec faulted: it is left out and the next one is asked.
        c->count = before;
        closeFaultedDriver(static_cast<volatile DriverVisit&>(v).opened);
    }
    return TRUE;
}

bool codecTagKnown(DWORD tag)
{
    // The system's codecs are enumerated once a process: every file of an
    // unknown tag would otherwise load all of them again.
    static const std::vector<DWORD> tags = [] {
        std::vector<DWORD> all;
        std::vector<CodecEntry> entries(YQACM_MAXENTRIES);
        const LONG n = enumerateCodecs(entries.data(), YQACM_MAXENTRIES, FALSE, FALSE);
        for (LONG i = 0; i < n; ++i)
            all.push_back(entries[i].formatTag);
        return all;
    }();
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

LONG enumerateCodecs(CodecEntry* entries, LONG capacity, BOOL prefix, BOOL skipMp3)
{
    CodecEnumContext c = {};
    c.prefix = prefix;
    c.skipMp3 = skipMp3;
    c.capacity = capacity;
    c.entries = entries;
    acmDriverEnum(codecDriverCallback, (DWORD_PTR)&c, ACM_DRIVERENUMF_DISABLED);
    return c.count;
}


namespace {

struct ConversionContext {
    DWORD tag;
    void (*found)(void*, LPCSTR, const WAVEFORMATEX*);
    void* context;
};

BOOL CALLBACK conversionCallback(HACMDRIVERID, LPACMFORMATDETAILSA details, DWORD_PTR context, DWORD)
{
    ConversionContext* c = (ConversionContext*)context;
    if (details->pwfx->wFormatTag == c->tag)
        c->found(c->context, details->szFormat, details->pwfx);
    return TRUE;
}

}  // namespace

namespace {

struct ConversionVisit {
    HACMDRIVER driver;
    ACMFORMATDETAILSA* details;
    ConversionContext* context;
};

void visitConversions(void* p)
{
    ConversionVisit* v = (ConversionVisit*)p;
    acmFormatEnumA(v->driver, v->details, conversionCallback, (DWORD_PTR)v->context, ACM_FORMATENUMF_CONVERT);
}

}  // namespace

void enumerateConversions(HACMDRIVERID driverId, DWORD tag, const WAVEFORMATEX& source,
                          void (*found)(void* context, LPCSTR text, const WAVEFORMATEX* format), void* context)
{
    HACMDRIVER driver = nullptr;
    DWORD size = 0;
    if (acmMetricsMaxSizeFormat(&size) != MMSYSERR_NOERROR || size < sizeof(WAVEFORMATEX) ||
        acmDriverOpen(&driver, driverId, 0) != MMSYSERR_NOERROR)
        return;
    bool faulted = false;
    if (WAVEFORMATEX* pcm = (WAVEFORMATEX*)allocBlock(size)) {
        pcm->wFormatTag = WAVE_FORMAT_PCM;
        pcm->nChannels = source.nChannels;
        pcm->nSamplesPerSec = source.nSamplesPerSec;
        pcm->wBitsPerSample = source.wBitsPerSample;
        pcm->nBlockAlign = (WORD)(pcm->wBitsPerSample / 8 * pcm->nChannels);
        pcm->nAvgBytesPerSec = pcm->nBlockAlign * pcm->nSamplesPerSec;
        ACMFORMATDETAILSA details = {};
        details.cbStruct = sizeof(details);
        details.dwFormatTag = WAVE_FORMAT_PCM;
        details.pwfx = pcm;
        details.cbwfx = size;
        ConversionContext c = {tag, found, context};
        ConversionVisit v = {driver, &details, &c};
        // A codec that faults while it lists its formats ends the list with
        // what it gave so far.
        faulted = talun::callGuarded(visitConversions, &v, talun::decideOnProgramFaults, nullptr) != 0;
        freeBlock(pcm);
    }
    if (faulted)
        closeFaultedDriver(driver);
    else
        acmDriverClose(driver, 0);
}

}  // namespace yqfileio

using namespace yqfileio;

YQEXPORT HRESULT YQAPI YqACM_CreateList(LONG* count, YQDRVFMT_DATAFMTS* entries, DWORD flags)
{
    if (!count || !entries)
        return E_INVALIDARG;
    *count = 0;
    bool opened = false;
    HRESULT result = S_FALSE;
    if (!(flags & YQACM_NOCACHE)) {
        *count = readCache(entries, &opened);
        if (opened)
            result = S_OK;
    }
    if (!(flags & YQACM_NOCHILD)) {
        runCacheProcess();
        *count = readCache(entries, &opened);
        result = opened ? S_OK : S_FALSE;
    }
    if ((flags & (YQACM_NOCACHE | YQACM_ENUMERATE)) == (YQACM_NOCACHE | YQACM_ENUMERATE))
        *count = enumerateCodecs(entries, YQACM_MAXENTRIES, FALSE, TRUE);
    return result;
}

YQEXPORT int YQAPI YqAcm_Grovel(HWND, HINSTANCE, LPSTR commandLine, int)
{
    const HRESULT com = CoInitialize(nullptr);
    HANDLE event = nullptr;
    if (commandLine && commandLine[0])
        event = OpenEventA(EVENT_MODIFY_STATE, FALSE, commandLine);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kCacheKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        YQDRVFMT_DATAFMTS* list = (YQDRVFMT_DATAFMTS*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY,
                                                                sizeof(YQDRVFMT_DATAFMTS) * YQACM_MAXENTRIES);
        if (list) {
            const LONG n = enumerateCodecs(list, YQACM_MAXENTRIES, FALSE, TRUE);
            for (LONG i = 0; i < n; ++i) {
                const DWORD data[2] = {list[i].formatTag, (DWORD)(UINT_PTR)list[i].driver};
                RegSetValueExA(key, list[i].name, 0, REG_BINARY, (const BYTE*)data, sizeof(data));
            }
            HeapFree(GetProcessHeap(), 0, list);
        }
        RegCloseKey(key);
    }
    if (event) {
        SetEvent(event);
        CloseHandle(event);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

YQEXPORT MMRESULT YQAPI acmMetricsMaxSizeFormat(DWORD* size)
{
    if (!size)
        return MMSYSERR_INVALPARAM;
    const MMRESULT r = acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, size);
    if (r == MMSYSERR_NOERROR && *size)
        *size += (DWORD)YqGetMetricEx(settings(), 1002, 0, 2048, 64);
    return r;
}

YQEXPORT MMRESULT YQAPI wave64_acmMetricsMaxSizeFormat(DWORD* size)
{
    return acmMetricsMaxSizeFormat(size);
}
