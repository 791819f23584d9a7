// metrics.cpp - the settings store: numbered values in the registry, kept
// machine-wide (negative numbers) and per user (zero and positive numbers),
// and the registry helpers that count and delete keys.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "talunk.h"
#include "kernelstate.h"

struct tYQMETRIC {
    char machinePath[MAX_PATH];
    HKEY machineKey;
    char userPath[MAX_PATH];
    HKEY userKey;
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

// Reads a value of exactly the given type into the buffer; the bytes read,
// or 0 when it is missing, of another type or larger than the buffer.
DWORD readValue(HYQMETRIC metric, LONG number, DWORD type, void* buffer, DWORD size)
{
    HKEY key = keyFor(metric, number);
    if (!key || !buffer || size == 0)
        return 0;
    char name[16];
    valueName(name, sizeof(name), number, type);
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
    return rc == ERROR_SUCCESS ? S_OK : E_FAIL;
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
    tYQMETRIC* m = (tYQMETRIC*)calloc(1, sizeof(tYQMETRIC));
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
    free(metric);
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
    return RegDeleteValueA(key, name) == ERROR_SUCCESS ? S_OK : E_FAIL;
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
