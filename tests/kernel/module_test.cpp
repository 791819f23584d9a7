/*
 * Checks the kernel's query functions, partly in this process and partly in fresh copies of the
 * test program. Where the answer depends on settings read at load, on the command line or on the
 * executable's name, a parent test starts a child process whose filter selects one DISABLED_
 * suite. The parent takes the child's exit code as the verdict, 0 meaning that its tests passed.
 * The processor and command-line children get their expected value through an environment
 * variable, so they can only pass when a parent starts them.
 */
#include <gtest/gtest.h>
#include "display_check.h"
#include <windows.h>
#include <commctrl.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "talunk.h"

namespace {

std::string exePath()
{
    char p[MAX_PATH];
    GetModuleFileNameA(nullptr, p, sizeof(p));
    return p;
}

// Runs this test program again with the given command line and extra
// environment; returns its exit code.
DWORD runChild(const std::string& commandLine, const char* envName, const std::string& envValue)
{
    // Set in this process because the child inherits its environment: CreateProcessA below gets a
    // null environment pointer. It is removed again after the run so that later children don't see
    // it.
    SetEnvironmentVariableA(envName, envValue.c_str());
    std::string cl = commandLine;
    STARTUPINFOA si;
    memset(&si, 0, sizeof(si));
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi;
    // Stays in place when the process can't be started. A child still running after 60 seconds
    // yields STILL_ACTIVE (259), so neither case can pass for the 0 of a successful run.
    DWORD code = 0xDEAD;
    // The first argument decides which program runs, so the program name inside the command line
    // may be written in any form a test wants to try.
    if (CreateProcessA(exePath().c_str(), &cl[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, 60000);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    SetEnvironmentVariableA(envName, nullptr);
    return code;
}

std::string childFilter(const char* suite)
{
    // For DISABLED_KernelCpuChild this gives "--gtest_filter=DISABLED_KernelCpuChild.*
    // --gtest_also_run_disabled_tests"; without the second flag googletest would skip the suite.
    return std::string("--gtest_filter=") + suite + ".* --gtest_also_run_disabled_tests";
}

}  // namespace

TEST(KernelQueries, WineIsNotTheWindows95Family)
{
    EXPECT_FALSE(YqIsWin95());
    EXPECT_FALSE(YqIsWin95());  // cached
}

TEST(KernelQueries, X64ProcessorFeatureWord)
{
    // Every x64 processor has an FPU, TSC, CMOV, MMX and SSE: class 5.
    const DWORD expected = 5 | YQCPU_MMX | YQCPU_SSE | YQCPU_CMOV | YQCPU_CMOVFPU | YQCPU_TSC;
    EXPECT_EQ(YqGetCPUSupport(0), expected);
    // A non-zero argument masks the word: 15 leaves the class in the low four bits, a flag that is
    // present comes back as itself, and a bit that is absent gives 0.
    EXPECT_EQ(YqGetCPUSupport(15), 5u);
    EXPECT_EQ(YqGetCPUSupport(YQCPU_SSE), (DWORD)YQCPU_SSE);
    EXPECT_EQ(YqGetCPUSupport(0x800), 0u);
}

// Kernel settings 3 and 4 override the class and mask the flags; the word
// is computed at load, so a fresh process checks it.
TEST(KernelQueries, SettingsOverrideClassAndMaskFlags)
{
    // The first case lowers the class and keeps the flags, the second keeps only MMX, and the
    // third shows that a stored 0 counts as a setting and not as a missing one.
    struct Case { DWORD cls; DWORD mask; DWORD expected; } cases[] = {
        {2, 0x7FFFFFFF, 2 | YQCPU_MMX | YQCPU_SSE | YQCPU_CMOV | YQCPU_CMOVFPU | YQCPU_TSC},
        {9, YQCPU_MMX, 5 | YQCPU_MMX},  // the class is clamped to 5
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(YqSetMetric(YQ_KERNEL_METRICS, 3, c.cls), S_OK);
        ASSERT_EQ(YqSetMetric(YQ_KERNEL_METRICS, 4, c.mask), S_OK);
        DWORD code = runChild("talunk_tests.exe " + childFilter("DISABLED_KernelCpuChild"), "TALUN_EXPECT_CPU",
                              std::to_string(c.expected));
        // Deleted before the exit code is judged, so a wrong result leaves no override for
        // processes started later.
        YqDeleteMetric(YQ_KERNEL_METRICS, 3, REG_DWORD);
        YqDeleteMetric(YQ_KERNEL_METRICS, 4, REG_DWORD);
        EXPECT_EQ(code, 0u) << "class " << c.cls << " mask " << c.mask;
    }
}

TEST(DISABLED_KernelCpuChild, WordMatchesExpectation)
{
    const char* e = getenv("TALUN_EXPECT_CPU");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(YqGetCPUSupport(0), (DWORD)strtoul(e, nullptr, 10));
}

TEST(KernelQueries, CommandLineSkipsProgramPathAndBlanks)
{
    std::string args = childFilter("DISABLED_KernelCommandLineChild");
    // The same arguments follow a quoted full path with three blanks, then a bare name with a
    // blank, a tab and a blank; both must leave exactly args.
    std::string lines[] = {
        "\"" + exePath() + "\"   " + args,
        "talunk_tests.exe \t " + args,
    };
    for (const std::string& cl : lines)
        EXPECT_EQ(runChild(cl, "TALUN_EXPECT_CMDLINE", args), 0u) << cl;
}

TEST(DISABLED_KernelCommandLineChild, RestMatchesExpectation)
{
    const char* e = getenv("TALUN_EXPECT_CMDLINE");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(YqGetCommandLine(), e);
}

TEST(KernelQueries, WildcardMatching)
{
    // With "take*" the star consumes "12" and ends at the dot, leaving ".wav" unmatched; with "*b"
    // it ends at the first b of "abb", leaving the second over. A lone "*" still accepts a name
    // with dots.
    struct Case { const char* pattern; const char* name; BOOL match; } cases[] = {
        {"*", "anything.at.all", TRUE},
        {"*", "", TRUE},
        {"*.wav", "a.wav", TRUE},
        {"*.wav", "A.WAV", FALSE},  // exact characters
        {"*.wav", "a.wave", FALSE},
        {"*.*", "abc", FALSE},
        {"*.*", "abc.d", TRUE},
        {"abc", "abc.", TRUE},       // a single trailing dot
        {"abc", "abc..", FALSE},
        {"abc.", "abc", TRUE},
        {"a?c", "abc", TRUE},
        {"a?c", "ac", FALSE},
        {"take*", "take12.wav", FALSE},  // "*" stops at the dot
        {"take*.wav", "take12.wav", TRUE},
        {"*b", "abb", FALSE},        // no backtracking
        {"", "", TRUE},
        {"a*", "a", TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(YqIsMatchWildCard(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(KernelQueries, ImageListDuplicateCopiesImages)
{
    // The test program does not link the common controls: bind them here.
    HMODULE cc = LoadLibraryA("comctl32.dll");
    ASSERT_NE(cc, nullptr);
    auto create = (HIMAGELIST(WINAPI*)(int, int, UINT, int, int))(void*)GetProcAddress(cc, "ImageList_Create");
    auto add = (int(WINAPI*)(HIMAGELIST, HBITMAP, HBITMAP))(void*)GetProcAddress(cc, "ImageList_Add");
    auto count = (int(WINAPI*)(HIMAGELIST))(void*)GetProcAddress(cc, "ImageList_GetImageCount");
    auto destroy = (BOOL(WINAPI*)(HIMAGELIST))(void*)GetProcAddress(cc, "ImageList_Destroy");
    ASSERT_TRUE(create && add && count && destroy);
    HIMAGELIST list = create(16, 16, ILC_COLOR32, 2, 2);
    ASSERT_NE(list, nullptr);
    HDC screen = GetDC(nullptr);
    // 32 by 16 pixels hold two 16 by 16 images, so a single add returns index 0 and the copy must
    // count 2.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 32, 16);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(add(list, bmp, nullptr), 0);
    // The list keeps its own copy of the pixels, so the bitmap can go before the list is
    // duplicated.
    DeleteObject(bmp);
    HIMAGELIST copy = YqImageList_Duplicate(list);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, list);
    EXPECT_EQ(count(copy), 2);
    destroy(copy);
    destroy(list);
    // Comes last because the four function pointers lead into this library.
    FreeLibrary(cc);
}

// A host executable named RunDLL32.exe gets no kernel settings or language:
// the program is copied under that name beside a copy of the kernel.
TEST(KernelQueries, RunDllHostSkipsTheKernelServices)
{
    char tmp[MAX_PATH];
    GetTempPathA(sizeof(tmp), tmp);
    std::string dir = std::string(tmp) + "talun_rundll_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    char dll[MAX_PATH];
    GetModuleFileNameA(GetModuleHandleA("talunk.dll"), dll, sizeof(dll));
    // The odd mix of cases checks that the host name is compared without regard to case.
    std::string host = dir + "\\rUnDlL32.EXE";
    std::string kernel = dir + "\\talunk.dll";
    ASSERT_TRUE(CopyFileA(exePath().c_str(), host.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(dll, kernel.c_str(), FALSE));
    std::string cl = "\"" + host + "\" " + childFilter("DISABLED_KernelRunDllChild");
    STARTUPINFOA si;
    memset(&si, 0, sizeof(si));
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi;
    DWORD code = 0xDEAD;
    ASSERT_TRUE(CreateProcessA(host.c_str(), &cl[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi));
    WaitForSingleObject(pi.hProcess, 60000);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // The files can be deleted only once the child has ended, and RemoveDirectoryA needs an empty
    // directory.
    DeleteFileA(host.c_str());
    DeleteFileA(kernel.c_str());
    RemoveDirectoryA(dir.c_str());
    EXPECT_EQ(code, 0u);
}

TEST(DISABLED_KernelRunDllChild, NoSettingsHandle)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof(self));
    // Guards the checks below, which hold only under this host name.
    ASSERT_STRCASEEQ(YqGetFileNamePtr(self), "RunDLL32.exe");
    EXPECT_EQ(YqSetMetric(YQ_KERNEL_METRICS, 1, 1), E_FAIL);
    // With no settings to read, the default passed as the last argument comes back.
    EXPECT_EQ(YqGetMetricEx(YQ_KERNEL_METRICS, 1, 0, 0, 42), 42);
    EXPECT_GE(YqKernelGetThreadCount(), 1);
    EXPECT_EQ(YqKernel_GetVersion(), 0x010000D0u);
}

// The test display runs at 24 bits per pixel.
TEST(KernelQueries, HighColorOnTheTestDisplay)
{
    NEED_DISPLAY();
    HDC dc = GetDC(nullptr);
    int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(nullptr, dc);
    // At 24 bits in one plane the product is 24, above 15, so TRUE is expected; a 15-bit display
    // would count as FALSE.
    EXPECT_EQ(YqIsHighColor(), bits > 15 ? TRUE : FALSE);
    EXPECT_EQ(YqIsHighColor(), YqIsHighColor());
}
