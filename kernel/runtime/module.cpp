// module.cpp - the system queries of the kernel: operating system family,
// colour depth, processor features, command line, wildcard test and the
// image-list copy.
#include <cpuid.h>
#include <mbstring.h>
#include <string.h>
#include "talunk.h"
#include "kernelstate.h"

namespace {

// -1: not yet computed.  The computations are idempotent, so two threads
// racing on the first call store the same value.
volatile LONG g_isWin95 = -1;
volatile LONG g_isHighColor = -1;
volatile LONG g_cpuSupport = -1;

// The features the processor reports through CPUID function 1 (EDX).
// On x64 the instruction is always there and the operating system always
// executes SSE, so no probing under an exception handler is needed.
DWORD cpuidFeatureBits()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx) || eax < 1)
        return 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return 0;
    return edx;
}

DWORD detectCpuSupport()
{
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    DWORD cls = 0;
    if (si.dwProcessorType == PROCESSOR_INTEL_486)
        cls = 1;
    else if (si.dwProcessorType == PROCESSOR_INTEL_PENTIUM)
        cls = 2;

    DWORD features = cpuidFeatureBits();
    DWORD flags = 0;
    if (features & (1u << 4))
        flags |= YQCPU_TSC;
    if (features & (1u << 15)) {
        flags |= YQCPU_CMOV;
        if (features & 1u) {
            flags |= YQCPU_CMOVFPU;
            cls = 3;
        }
    }
    if (features & (1u << 23)) {
        flags |= YQCPU_MMX;
        if (cls == 3)
            cls = 4;
    }
    if (features & (1u << 25)) {
        flags |= YQCPU_SSE;
        cls = 5;
    }
    // Kernel setting 3 overrides the class, setting 4 masks the flags.
    DWORD overrideClass = (DWORD)YqGetMetricEx(YQ_KERNEL_METRICS, 3, 0, 5, (LONG)cls);
    DWORD mask = (DWORD)YqGetMetricEx(YQ_KERNEL_METRICS, 4, 0, 0x7FFFFFFF, 0x7FFFFFFF);
    return overrideClass | (flags & mask);
}

// Whether two multi-byte characters are the same: same byte length and bytes.
bool sameChar(const char* a, const char* b)
{
    size_t la = (size_t)(CharNextA(a) - a);
    size_t lb = (size_t)(CharNextA(b) - b);
    return la == lb && la != 0 && memcmp(a, b, la) == 0;
}

}  // namespace

YQEXPORT BOOL YQAPI YqIsWin95(void)
{
    if (g_isWin95 < 0) {
        OSVERSIONINFOA vi;
        memset(&vi, 0, sizeof(vi));
        vi.dwOSVersionInfoSize = sizeof(vi);
        LONG v = 0;
        if (GetVersionExA(&vi))
            v = vi.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? 1 : 0;
        InterlockedExchange(&g_isWin95, v);
    }
    return g_isWin95 ? TRUE : FALSE;
}

namespace talunk {

void highColorChanged()
{
    InterlockedExchange(&g_isHighColor, -1);
}

}  // namespace talunk

YQEXPORT BOOL YQAPI YqIsHighColor(void)
{
    if (g_isHighColor < 0) {
        LONG v = 0;
        HDC dc = GetDC(nullptr);
        if (dc) {
            v = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) > 15 ? 1 : 0;
            ReleaseDC(nullptr, dc);
        }
        InterlockedExchange(&g_isHighColor, v);
    }
    return g_isHighColor ? TRUE : FALSE;
}

YQEXPORT DWORD YQAPI YqGetCPUSupport(DWORD mask)
{
    if (g_cpuSupport < 0)
        InterlockedExchange(&g_cpuSupport, (LONG)detectCpuSupport());
    DWORD word = (DWORD)g_cpuSupport;
    return mask ? (word & mask) : word;
}

YQEXPORT LPSTR YQAPI YqGetCommandLine(void)
{
    LPSTR p = GetCommandLineA();
    if (!p)
        return nullptr;
    if (*p == '"') {
        p = CharNextA(p);
        while (*p && *p != '"')
            p = CharNextA(p);
        if (*p == '"')
            p = CharNextA(p);
    } else {
        while (*p && !_ismbcspace((unsigned char)*p))
            p = CharNextA(p);
    }
    while (*p && _ismbcspace((unsigned char)*p))
        p = CharNextA(p);
    return p;
}

YQEXPORT BOOL YQAPI YqIsMatchWildCard(LPCSTR pattern, LPCSTR name)
{
    if (!pattern || !name)
        return FALSE;
    if (strcmp(pattern, "*") == 0)
        return TRUE;
    const char* p = pattern;
    const char* n = name;
    while (*n) {
        if (!*p)
            return n[0] == '.' && n[1] == '\0';
        if (*p == '*') {
            p = CharNextA(p);
            // No backtracking: the name is skipped up to the pattern's next
            // character, a dot or its end.
            while (*n && !sameChar(n, p) && *n != '.')
                n = CharNextA(n);
            continue;
        }
        if (*p != '?' && !sameChar(p, n))
            return FALSE;
        p = CharNextA(p);
        n = CharNextA(n);
    }
    if (!*p || *p == '*')
        return TRUE;
    return *p == '.' && p[1] == '\0';
}

YQEXPORT HIMAGELIST YQAPI YqImageList_Duplicate(HIMAGELIST imageList)
{
    HMODULE lib = LoadLibraryA("COMCTL32.DLL");
    if (!lib)
        return nullptr;
    typedef HIMAGELIST(WINAPI * DuplicateFn)(HIMAGELIST);
    DuplicateFn duplicate = (DuplicateFn)(void*)GetProcAddress(lib, "ImageList_Duplicate");
    HIMAGELIST copy = duplicate ? duplicate(imageList) : nullptr;
    FreeLibrary(lib);
    return copy;
}
