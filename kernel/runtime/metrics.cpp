// metrics.cpp - the settings store: numbered values in the registry, kept
// machine-wide (negative numbers) and per user (zero and positive numbers),
// the read batch that answers for values a key does not hold from one
// listing of its names, and the registry helpers that count and delete keys.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <new>
#include <string>
#include <vector>
#include "talunk.h"
#include "kernelstate.h"

namespace {

// The names and registry types of the values one key held when a read
// batch listed it.
struct ValueListing {
    HKEY key = nullptr;
    bool listed = false;
    std::vector<std::pair<std::string, DWORD>> values;
};

}  // namespace

struct tYQMETRIC {
    char machinePath[MAX_PATH];
    HKEY machineKey;
    char userPath[MAX_PATH];
    HKEY userKey;
    // The read batch: the thread that runs it (0: none), its depth, and the
    // listing of each hive's key, made on the batch's first look at that
    // key.  Only the batch's thread touches the depth and the listings.
    volatile LONG batchThread;
    LONG batchDepth;
    ValueListing listings[2];
};

namespace {

const char kMetricsRoot[] = "Software\\Halvorn Ostrel\\%s\\%d.%d\\Metrics";

// The Metrics key path of an application version, with an optional sub-key.
void metricsPath(char* out, size_t size, LPCSTR application, DWORD version, LPCSTR subKey)
{
    char base[MAX_PATH];
    snprintf(base, sizeof(base), kMetricsRoot, application ? application : "",
             (int)((version >> 24) & 0xFF), (int)((version >> 16) & 0xFF));
    if (subKey)
        snprintf(out, size, "%s\\%s", base, subKey);
    else
        snprintf(out, size, "%s", base);
}

tYQMETRIC* resolve(HYQMETRIC metric)
{
    if (metric == YQ_KERNEL_METRICS)
        return talunk::kernelState().settings;
    return metric;
}

// The open key that holds a metric: negative numbers live machine-wide.
HKEY keyFor(HYQMETRIC metric, LONG number)
{
    tYQMETRIC* m = resolve(metric);
    if (!m)
        return nullptr;
    return number < 0 ? m->machineKey : m->userKey;
}

void valueName(char* out, size_t size, LONG number, DWORD type)
{
    long long n = llabs((long long)number);
    switch (type) {
    case REG_SZ:     snprintf(out, size, "S%lld", n); break;
    case REG_BINARY: snprintf(out, size, "B%lld", n); break;
    case REG_DWORD:  snprintf(out, size, "%lld", n); break;
    default:         snprintf(out, size, "Z%lld", n); break;
    }
}

// The listing of the key a metric lives in, while the calling thread runs
// a read batch on the store; null otherwise.  The key's value names are
// listed on the first look: one registry call for the count and one for
// each value the key holds.
ValueListing* batchListing(HYQMETRIC metric, LONG number)
{
    tYQMETRIC* m = resolve(metric);
    if (!m || (DWORD)m->batchThread != GetCurrentThreadId())
        return nullptr;
    HKEY key = number < 0 ? m->machineKey : m->userKey;
    if (!key)
        return nullptr;
    ValueListing& listing = m->listings[number < 0 ? 0 : 1];
    if (listing.listed && listing.key == key)
        return &listing;
    listing.values.clear();
    listing.key = key;
    DWORD count = 0, longest = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longest, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return nullptr;
    // Room for a name whose every character takes two bytes in the code page.
    std::vector<char> name(2 * (size_t)longest + 2);
    for (DWORD i = 0; i < count; ++i) {
        DWORD length = (DWORD)name.size(), type = 0;
        const LONG rc = RegEnumValueA(key, i, name.data(), &length, nullptr, &type, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        // A name that cannot be listed leaves the batch to the registry.
        if (rc != ERROR_SUCCESS)
            return nullptr;
        listing.values.emplace_back(std::string(name.data(), length), type);
    }
    listing.listed = true;
    return &listing;
}

constexpr DWORD kAnyType = (DWORD)-1;

// False when the batch's listing shows that the key holds no value of that
// name and registry type (kAnyType: of any type); true when it may, or when
// there is no batch.
bool mayHold(HYQMETRIC metric, LONG number, const char* name, DWORD type)
{
    const ValueListing* listing = batchListing(metric, number);
    if (!listing)
        return true;
    for (const auto& v : listing->values)
        if ((type == kAnyType || v.second == type) && !_stricmp(v.first.c_str(), name))
            return true;
    return false;
}

// A value this thread wrote or deleted during its batch: the listing follows.
void noteWrite(HYQMETRIC metric, LONG number, const char* name, DWORD type, bool present)
{
    ValueListing* listing = batchListing(metric, number);
    if (!listing)
        return;
    auto& values = listing->values;
    for (size_t i = 0; i < values.size(); ++i)
        if (!_stricmp(values[i].first.c_str(), name)) {
            values.erase(values.begin() + (ptrdiff_t)i);
            break;
        }
    if (present)
        values.emplace_back(name, type);
}

// Reads a value of exactly the given type into the buffer; the bytes read,
// or 0 when it is missing, of another type or larger than the buffer.
DWORD readValue(HYQMETRIC metric, LONG number, DWORD type, void* buffer, DWORD size)
{
    HKEY key = keyFor(metric, number);
    if (!key || !buffer || size == 0)
        return 0;
    char name[16];
    valueName(name, sizeof(name), number, type);
    if (!mayHold(metric, number, name, type))
        return 0;
    DWORD got = 0, n = size;
    LONG rc = RegQueryValueExA(key, name, nullptr, &got, (BYTE*)buffer, &n);
    if (rc != ERROR_SUCCESS || got != type || n > size)
        return 0;
    return n;
}

HRESULT writeValue(HYQMETRIC metric, LONG number, DWORD type, const void* data, DWORD size)
{
    HKEY key = keyFor(metric, number);
    if (!key)
        return E_FAIL;
    char name[16];
    valueName(name, sizeof(name), number, type);
    LONG rc = RegSetValueExA(key, name, 0, type, (const BYTE*)data, size);
    if (rc != ERROR_SUCCESS) {
        // What the key holds now is not known: the batch asks the registry.
        if (tYQMETRIC* m = resolve(metric))
            m->listings[number < 0 ? 0 : 1].listed = false;
        return E_FAIL;
    }
    noteWrite(metric, number, name, type, true);
    return S_OK;
}

LONG clampMetric(LONG value, LONG minimum, LONG maximum)
{
    if (minimum == maximum)
        return value;
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}

}  // namespace

YQEXPORT HRESULT YQAPI YqMetric_Open(HYQMETRIC* out, LPCSTR application, DWORD version, LPCSTR subKey)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    tYQMETRIC* m = new (std::nothrow) tYQMETRIC{};
    if (!m)
        return E_OUTOFMEMORY;
    metricsPath(m->machinePath, sizeof(m->machinePath), application, version, subKey);
    memcpy(m->userPath, m->machinePath, sizeof(m->userPath));
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, m->machinePath, &m->machineKey) != ERROR_SUCCESS)
        m->machineKey = nullptr;
    if (RegCreateKeyA(HKEY_CURRENT_USER, m->userPath, &m->userKey) != ERROR_SUCCESS)
        m->userKey = nullptr;
    *out = m;
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqMetric_Close(HYQMETRIC metric)
{
    if (!metric || metric == YQ_KERNEL_METRICS)
        return S_OK;
    if (metric->machineKey)
        RegCloseKey(metric->machineKey);
    if (metric->userKey)
        RegCloseKey(metric->userKey);
    delete metric;
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqMetric_ReadBatch(HYQMETRIC metric, BOOL begin)
{
    tYQMETRIC* m = resolve(metric);
    if (!m)
        return E_INVALIDARG;
    const LONG self = (LONG)GetCurrentThreadId();
    if (begin) {
        if (m->batchThread == self) {
            ++m->batchDepth;
            return S_OK;
        }
        // One thread's batch at a time; another thread's calls meanwhile go
        // to the registry as always.
        if (InterlockedCompareExchange(&m->batchThread, self, 0) != 0)
            return S_FALSE;
        m->batchDepth = 1;
        m->listings[0].listed = m->listings[1].listed = false;
        return S_OK;
    }
    if (m->batchThread != self)
        return S_FALSE;
    if (--m->batchDepth == 0) {
        for (ValueListing& listing : m->listings) {
            listing.listed = false;
            listing.values.clear();
        }
        InterlockedExchange(&m->batchThread, 0);
    }
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqMetric_DeleteKey(LPCSTR application, DWORD version, LPCSTR subKey)
{
    char path[MAX_PATH];
    metricsPath(path, sizeof(path), application, version, subKey);
    YqRegDeleteKey(HKEY_LOCAL_MACHINE, path);
    YqRegDeleteKey(HKEY_CURRENT_USER, path);
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqMetric_DeleteAll(LPCSTR application, DWORD version)
{
    return YqMetric_DeleteKey(application, version, nullptr);
}

YQEXPORT DWORD YQAPI YqGetMetric(HYQMETRIC metric, LONG number)
{
    DWORD value = 0;
    if (readValue(metric, number, REG_DWORD, &value, sizeof(value)) != sizeof(value))
        return 0;
    return value;
}

YQEXPORT LONG YQAPI YqGetMetricEx(HYQMETRIC metric, LONG number, LONG minimum, LONG maximum, LONG defaultValue)
{
    DWORD value = 0;
    LONG result = defaultValue;
    if (readValue(metric, number, REG_DWORD, &value, sizeof(value)) == sizeof(value))
        result = (LONG)value;
    return clampMetric(result, minimum, maximum);
}

YQEXPORT BOOL YQAPI YqGetMetricBool(HYQMETRIC metric, LONG number, BOOL defaultValue)
{
    DWORD value = 0;
    if (readValue(metric, number, REG_DWORD, &value, sizeof(value)) != sizeof(value))
        return defaultValue ? TRUE : FALSE;
    return value ? TRUE : FALSE;
}

YQEXPORT HRESULT YQAPI YqSetMetric(HYQMETRIC metric, LONG number, DWORD value)
{
    return writeValue(metric, number, REG_DWORD, &value, sizeof(value));
}

YQEXPORT DWORD YQAPI YqGetMetricBinary(HYQMETRIC metric, LONG number, void* buffer, DWORD bufferSize)
{
    if (!buffer || bufferSize == 0)
        return 0;
    DWORD n = readValue(metric, number, REG_BINARY, buffer, bufferSize);
    // A refused read may have left part of the value behind: the buffer
    // holds exactly the bytes read and zeros after them.
    memset((BYTE*)buffer + n, 0, bufferSize - n);
    return n;
}

YQEXPORT HRESULT YQAPI YqSetMetricBinary(HYQMETRIC metric, LONG number, const void* data, DWORD size)
{
    if (metric == YQ_KERNEL_METRICS)
        return E_FAIL;
    if (!data && size)
        return E_FAIL;
    return writeValue(metric, number, REG_BINARY, data, size);
}

YQEXPORT int YQAPI YqGetMetricStringEx(HYQMETRIC metric, LONG number, LPSTR buffer, int bufferSize,
                                       LPCSTR defaultText, BOOL keepEmpty)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    DWORD n = readValue(metric, number, REG_SZ, buffer, (DWORD)bufferSize);
    // A stored text without its terminator that fills the whole buffer
    // cannot be terminated: it counts as too large.
    if (n == (DWORD)bufferSize && buffer[n - 1] != '\0')
        n = 0;
    memset(buffer + n, 0, (size_t)bufferSize - n);
    if (n > 1 && buffer[0] != '\0')
        return (int)strlen(buffer);
    if (n >= 1 && keepEmpty)
        return (int)strlen(buffer);
    if (!defaultText)
        return (int)strlen(buffer);
    size_t len = strlen(defaultText);
    if (len > (size_t)bufferSize - 1)
        len = (size_t)bufferSize - 1;
    memcpy(buffer, defaultText, len);
    buffer[len] = '\0';
    return (int)len;
}

YQEXPORT HRESULT YQAPI YqSetMetricString(HYQMETRIC metric, LONG number, LPCSTR text)
{
    if (metric == YQ_KERNEL_METRICS || !text)
        return E_FAIL;
    return writeValue(metric, number, REG_SZ, text, (DWORD)strlen(text) + 1);
}

YQEXPORT HRESULT YQAPI YqDoesMetricExist(HYQMETRIC metric, LONG number, DWORD type)
{
    HKEY key = keyFor(metric, number);
    if (!key)
        return S_FALSE;
    char name[16];
    valueName(name, sizeof(name), number, type);
    // The batch's listing holds the names with their types: it answers.
    if (batchListing(metric, number))
        return mayHold(metric, number, name, type) ? S_OK : S_FALSE;
    BYTE probe[4];
    DWORD got = 0, n = sizeof(probe);
    LONG rc = RegQueryValueExA(key, name, nullptr, &got, probe, &n);
    if ((rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) && got == type)
        return S_OK;
    return S_FALSE;
}

YQEXPORT HRESULT YQAPI YqDeleteMetric(HYQMETRIC metric, LONG number, DWORD type)
{
    HKEY key = keyFor(metric, number);
    if (!key)
        return S_FALSE;
    char name[16];
    valueName(name, sizeof(name), number, type);
    // The registry deletes the name whatever type its value has; a name the
    // batch's listing does not hold cannot be deleted.
    if (!mayHold(metric, number, name, kAnyType))
        return E_FAIL;
    if (RegDeleteValueA(key, name) != ERROR_SUCCESS)
        return E_FAIL;
    noteWrite(metric, number, name, type, false);
    return S_OK;
}

YQEXPORT LONG YQAPI YqRegGetSubKeyCount(HKEY key, LPCSTR subKeyPath, DWORD* maxNameLength)
{
    if (maxNameLength)
        *maxNameLength = 1;
    HKEY k;
    if (RegOpenKeyExA(key, subKeyPath, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return -1;
    DWORD count = 0, longest = 0;
    LONG rc = RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &count, &longest,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS)
        return -1;
    if (maxNameLength)
        *maxNameLength = longest + 1;
    return (LONG)count;
}

// Deleting sub-keys by index while the indices shift skips names, so the
// key is deleted in passes until it is gone.  A key that cannot be deleted
// (no rights, or a key that another process keeps refilling) ends the
// attempts after a fixed number of passes.
YQEXPORT LONG YQAPI YqRegDeleteKey(HKEY key, LPCSTR subKeyPath)
{
    if (!subKeyPath || !*subKeyPath)
        return ERROR_INVALID_PARAMETER;  // never delete the parent itself
    const int kMaxPasses = 32;
    LONG result = ERROR_SUCCESS;
    {
        HKEY probe;
        result = RegOpenKeyExA(key, subKeyPath, 0, KEY_READ, &probe);
        if (result != ERROR_SUCCESS)
            return result;
        RegCloseKey(probe);
    }
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        LONG count = YqRegGetSubKeyCount(key, subKeyPath, nullptr);
        if (count > 0) {
            HKEY k;
            if (RegOpenKeyExA(key, subKeyPath, 0, KEY_ALL_ACCESS, &k) == ERROR_SUCCESS) {
                for (LONG i = 0; i < count; ++i) {
                    char name[MAX_PATH];
                    if (RegEnumKeyA(k, (DWORD)i, name, sizeof(name)) != ERROR_SUCCESS)
                        break;
                    YqRegDeleteKey(k, name);
                }
                RegFlushKey(k);
                RegCloseKey(k);
            }
        }
        result = RegDeleteKeyA(key, subKeyPath);
        RegFlushKey(key);
        HKEY again;
        if (RegOpenKeyExA(key, subKeyPath, 0, KEY_READ, &again) != ERROR_SUCCESS)
            return result;
        RegCloseKey(again);
    }
    return result;
}

YQEXPORT BOOL YQAPI YqIsPowerUser(void)
{
    char path[MAX_PATH];
    snprintf(path, sizeof(path), "SOFTWARE\\Microsoft\\%s\\CurrentVersion\\~YqTestLoginPrivilege",
             YqIsWin95() ? "Windows" : "Windows NT");
    HKEY k;
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, path, &k) != ERROR_SUCCESS)
        return FALSE;
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
    RegFlushKey(k);
    RegCloseKey(k);
    return TRUE;
}
