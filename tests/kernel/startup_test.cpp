// The kernel's start-up and shutdown as a second copy of the library sees
// them when it is loaded into and unloaded from this process, the version
// check of its clients (flat and through the kernel object's slot) and the
// colour hook of the program's main window.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "talunk/guids.h"
#include "talunk/kernelobject.h"
#include "dialogdriver.h"
#include "windowcapture.h"

using namespace dialogtest;

namespace {

// A copy of the kernel under another file name: the loader maps it as a
// module of its own, with its own start-up, beside the kernel this program
// links.
class KernelCopy {
public:
    KernelCopy()
    {
        char tmp[MAX_PATH];
        GetTempPathA(sizeof(tmp), tmp);
        dir_ = std::string(tmp) + "talun_kstart_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(dir_.c_str(), nullptr);
        char dll[MAX_PATH];
        GetModuleFileNameA(GetModuleHandleA("talunk.dll"), dll, sizeof(dll));
        path_ = dir_ + "\\talunkcopy.dll";
        copied_ = CopyFileA(dll, path_.c_str(), FALSE) != FALSE;
    }
    ~KernelCopy()
    {
        DeleteFileA(path_.c_str());
        RemoveDirectoryA(dir_.c_str());
    }
    bool copied() const { return copied_; }
    const std::string& path() const { return path_; }

private:
    std::string dir_, path_;
    bool copied_ = false;
};

template <typename F>
F entry(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The kernel's window classes that a loaded copy registers for its instance.
const char* const kControlClasses[] = {YQKRN_FADER_CLASS, YQKRN_METER_CLASS, YQKRN_TRACKBAR_CLASS};

bool classRegistered(HINSTANCE instance, const char* name)
{
    WNDCLASSEXA wc;
    memset(&wc, 0, sizeof(wc));
    wc.cbSize = sizeof(wc);
    return GetClassInfoExA(instance, name, &wc) != FALSE;
}

struct Seen {
    int calls = 0;
    std::string text;
    std::string caption;
    HWND owner = nullptr;
    UINT type = 0;
};
Seen g_seen;

int CALLBACK recordBox(LPARAM, HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    ++g_seen.calls;
    g_seen.text = text ? text : "<null>";
    g_seen.caption = caption ? caption : "<null>";
    g_seen.owner = owner;
    g_seen.type = type;
    return IDOK;
}

class CheckVersionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen = Seen();
        YqMsgBoxSetAppData(GetModuleHandleA(nullptr), nullptr, "Check Version Test");
        ASSERT_TRUE(YqMsgBoxSetHook(recordBox, 0));
    }
    void TearDown() override { YqMsgBoxSetAppData(nullptr, nullptr, nullptr); }
};

}  // namespace

TEST(KernelStartup, LoadBringsTheServicesUpAndUnloadTakesThemDown)
{
    KernelCopy copy;
    ASSERT_TRUE(copy.copied());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first load" : "load after an unload");
        HMODULE k = LoadLibraryA(copy.path().c_str());
        ASSERT_NE(k, nullptr) << GetLastError();
        ASSERT_NE(k, GetModuleHandleA("talunk.dll"));

        // The thread count holds at least the attaching thread.
        auto threads = entry<LONG(WINAPI*)()>(k, "YqKernelGetThreadCount");
        ASSERT_NE(threads, nullptr);
        EXPECT_GE(threads(), 1);

        // The kernel's settings are open: handle -1 writes and reads.
        auto setMetric = entry<HRESULT(WINAPI*)(HYQMETRIC, LONG, DWORD)>(k, "YqSetMetric");
        auto getMetricEx = entry<LONG(WINAPI*)(HYQMETRIC, LONG, LONG, LONG, LONG)>(k, "YqGetMetricEx");
        auto deleteMetric = entry<HRESULT(WINAPI*)(HYQMETRIC, LONG, DWORD)>(k, "YqDeleteMetric");
        ASSERT_TRUE(setMetric && getMetricEx && deleteMetric);
        const LONG probe = 9113;
        EXPECT_EQ(setMetric(YQ_KERNEL_METRICS, probe, 0x5A5A), S_OK);
        EXPECT_EQ(getMetricEx(YQ_KERNEL_METRICS, probe, 0, 0x7FFFFFFF, 7), 0x5A5A);
        deleteMetric(YQ_KERNEL_METRICS, probe, REG_DWORD);

        // The token list takes tokens and the printf expands them.
        auto addToken = entry<BOOL(WINAPI*)(LPCSTR, LPCSTR)>(k, "YqPrintF_AddToken");
        auto printF = entry<int(__cdecl*)(LPSTR, LPCSTR, ...)>(k, "YqPrintF");
        ASSERT_TRUE(addToken && printF);
        EXPECT_TRUE(addToken("StartupProbe", "up"));
        char text[64] = "";
        printF(text, "[$(StartupProbe)]");
        EXPECT_STREQ(text, "[up]");

        // The language instance recorded its code, and the international
        // settings built after it kept it.
        auto internationals = entry<HRESULT(WINAPI*)(void*, DWORD)>(k, "YqLang_GetInternationals");
        ASSERT_NE(internationals, nullptr);
        tYQINTERNATIONALS intl;
        ASSERT_EQ(internationals(&intl, sizeof(intl)), S_OK);
        EXPECT_EQ(std::string(intl.languageCode, strnlen(intl.languageCode, 4)), "ENU");
        EXPECT_EQ(intl.languageCodeLength, 3u);

        // The control classes are there (global classes: the linked
        // kernel registered them first and keeps them).
        for (const char* cls : kControlClasses)
            EXPECT_TRUE(classRegistered(k, cls)) << cls;

        ASSERT_TRUE(FreeLibrary(k));
        EXPECT_EQ(GetModuleHandleA(copy.path().c_str()), nullptr);
        // Unloaded: the copy took down only what it made; the linked
        // kernel's classes stay and still make windows.
        for (const char* cls : kControlClasses) {
            EXPECT_TRUE(classRegistered(GetModuleHandleA("talunk.dll"), cls)) << cls;
            HWND w = CreateWindowExA(0, cls, "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
            EXPECT_NE(w, nullptr) << cls;
            if (w)
                DestroyWindow(w);
        }
    }
}

// The table of answers: kind 2 asks for at least a version; every other
// kind is refused with the client's name.
TEST_F(CheckVersionTest, AnswersByKindAndVersion)
{
    const struct {
        DWORD required, kind;
        HRESULT result;
        const char* text;  // null: no box
    } cases[] = {
        {0x010000D0, 2, S_OK, nullptr},
        {0x01000000, 2, S_OK, nullptr},
        {0x00000000, 2, S_OK, nullptr},
        {0x010000D1, 2, E_FAIL, "The version of the Halvorn Ostrel Kernel is too old."},
        {0x02000000, 2, E_FAIL, "The version of the Halvorn Ostrel Kernel is too old."},
        {0x010000D0, 1, E_FAIL,
         "The version of the Halvorn Ostrel Kernel is incompatible with the following client:\n\nMy 100% $(AppName)."},
        {0x00000000, 0, E_FAIL,
         "The version of the Halvorn Ostrel Kernel is incompatible with the following client:\n\nMy 100% $(AppName)."},
        {0x010000D0, 3, E_FAIL,
         "The version of the Halvorn Ostrel Kernel is incompatible with the following client:\n\nMy 100% $(AppName)."},
    };
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "required " << std::hex << c.required << " kind " << c.kind);
        g_seen = Seen();
        EXPECT_EQ(YqKernel_CheckVersion(owner, "My 100% $(AppName)", c.required, c.kind, 0), c.result);
        if (!c.text) {
            EXPECT_EQ(g_seen.calls, 0);
            continue;
        }
        EXPECT_EQ(g_seen.calls, 1);
        EXPECT_EQ(g_seen.text, c.text);
        EXPECT_EQ(g_seen.caption, "Halvorn Ostrel Kernel");
        EXPECT_EQ(g_seen.type, (UINT)MB_ICONINFORMATION);
        EXPECT_EQ(g_seen.owner, owner);
    }
    DestroyWindow(owner);
}

// Slot 4 of the kernel object (after IUnknown's three and GetVersion) is the
// same check.
TEST_F(CheckVersionTest, KernelObjectSlotFourIsTheCheck)
{
    typedef HRESULT(WINAPI * GetClassObjectFn)(REFCLSID, REFIID, void**);
    auto getClassObject = entry<GetClassObjectFn>(GetModuleHandleA("talunk.dll"), "DllGetClassObject");
    ASSERT_NE(getClassObject, nullptr);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(CLSID_YqKernel, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IUnknown* kernel = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IYqKernel, reinterpret_cast<void**>(&kernel)), S_OK);
    factory->Release();

    typedef DWORD(STDMETHODCALLTYPE * GetVersionSlot)(IUnknown*);
    typedef HRESULT(STDMETHODCALLTYPE * CheckSlot)(IUnknown*, HWND, LPCSTR, DWORD, DWORD, DWORD);
    void** vtable = *reinterpret_cast<void***>(kernel);
    EXPECT_EQ(reinterpret_cast<GetVersionSlot>(vtable[3])(kernel), 0x010000D0u);
    CheckSlot check = reinterpret_cast<CheckSlot>(vtable[4]);
    EXPECT_EQ(check(kernel, nullptr, "Slot client", 0x010000D0, 2, 0), S_OK);
    EXPECT_EQ(g_seen.calls, 0);
    EXPECT_EQ(check(kernel, nullptr, "Slot client", 0x010000D1, 2, 0), E_FAIL);
    EXPECT_EQ(g_seen.text, "The version of the Halvorn Ostrel Kernel is too old.");
    EXPECT_EQ(check(kernel, nullptr, "Slot client", 0x010000D0, 1, 0), E_FAIL);
    EXPECT_EQ(g_seen.text,
              "The version of the Halvorn Ostrel Kernel is incompatible with the following client:\n\nSlot client.");
    EXPECT_EQ(g_seen.calls, 2);
    kernel->Release();
}

// Without an answering callback the refusal is a box the user sees.
TEST(KernelCheckVersionBox, RefusalShowsTheKernelsBox)
{
    YqMsgBoxSetAppData(nullptr, nullptr, nullptr);
    std::string shown;
    Driver driver([&](Driver& d, DWORD thread) {
        HWND box = waitForDialog(thread, "Halvorn Ostrel Kernel");
        if (!d.expect(box != nullptr, "the kernel's box appears"))
            return;
        d.expectEq(guitest::shoot(box, "kernel_checkversion_refused", {}), "", "box as shown");
        // The box's text is its static with id 0xFFFF.
        shown = itemText(box, 0xFFFF);
        pressButton(box, IDOK);
    });
    EXPECT_EQ(YqKernel_CheckVersion(nullptr, "Halvorn Ostrel Talun", 0x010000D0, 1, 0), E_FAIL);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(shown, "The version of the Halvorn Ostrel Kernel is incompatible with the following client:\n\n"
                     "Halvorn Ostrel Talun.");
}

// The colour hook answers as DefWindowProc does and, for a system colour
// change, makes the kernel read the colour depth and its colours again.
TEST(KernelColourHook, AnswersAsDefWindowProcAndReloadsColours)
{
    HWND w = CreateWindowExA(0, "STATIC", "hook", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    SetWindowTextA(w, "hook text");
    char text[32] = "";
    EXPECT_EQ(YqKernel_UserPrefChanges(w, WM_GETTEXT, sizeof(text), (LPARAM)text),
              DefWindowProcA(w, WM_GETTEXT, sizeof(text), (LPARAM)text));
    EXPECT_STREQ(text, "hook text");

    // A UI brush made before the change is a new object afterwards, of the
    // colour the table holds.
    const BOOL high = YqIsHighColor();
    HBRUSH before = YqGetUIBrush(COLOR_BTNFACE);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(YqKernel_UserPrefChanges(w, WM_SYSCOLORCHANGE, 0, 0), DefWindowProcA(w, WM_SYSCOLORCHANGE, 0, 0));
    LOGBRUSH lb;
    HBRUSH after = YqGetUIBrush(COLOR_BTNFACE);
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(GetObjectA(after, sizeof(lb), &lb), (int)sizeof(lb));
    EXPECT_EQ(lb.lbColor, YqGetUIColor(COLOR_BTNFACE));
    EXPECT_EQ(YqIsHighColor(), high);
    DestroyWindow(w);
}
