#include <gtest/gtest.h>
#include "display_check.h"
#include <windows.h>

#include <string>
#include <vector>

#include "talunk.h"

namespace {

// Catches what reaches the system's debug output: OutputDebugStringA raises
// DBG_PRINTEXCEPTION_C with the length and the text before any debugger
// sees it.
std::vector<std::string>* g_caught;
DWORD g_captureThread;

LONG CALLBACK catchDebugOutput(EXCEPTION_POINTERS* info)
{
    EXCEPTION_RECORD* rec = info->ExceptionRecord;
    if (rec->ExceptionCode == DBG_PRINTEXCEPTION_C && rec->NumberParameters >= 2 && g_caught &&
        GetCurrentThreadId() == g_captureThread) {
        const char* text = reinterpret_cast<const char*>(rec->ExceptionInformation[1]);
        size_t len = size_t(rec->ExceptionInformation[0]);
        g_caught->push_back(std::string(text, len ? len - 1 : 0));
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

class DebugCapture {
public:
    DebugCapture()
    {
        g_caught = &lines;
        g_captureThread = GetCurrentThreadId();
        handler_ = AddVectoredExceptionHandler(1, catchDebugOutput);
    }
    ~DebugCapture()
    {
        RemoveVectoredExceptionHandler(handler_);
        g_caught = nullptr;
    }
    std::vector<std::string> lines;

private:
    PVOID handler_;
};

std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& x : v)
        s += x;
    return s;
}

}  // namespace

TEST(KernelDebug, LogTargetGoesToTheDebugOutput)
{
    DebugCapture cap;
    YqDebugString("first line", TRUE, YQDEBUG_TARGET_LOG);
    YqDebugString("no end", FALSE, YQDEBUG_TARGET_LOG);
    YqDebugString(nullptr, TRUE, YQDEBUG_TARGET_LOG);
    EXPECT_EQ(joined(cap.lines), "first line\r\nno end\r\n");
}

TEST(KernelDebug, ProfileNamesNoFileToWrite)
{
    // A profile that names a file must not make the debug output open,
    // create or overwrite it.
    char tmp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, tmp), 0u);
    std::string dir = std::string(tmp) + "talun_debug_" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    std::string victim = dir + "\\victim.txt";
    std::string fresh = dir + "\\created.txt";
    DeleteFileA(fresh.c_str());
    HANDLE h = CreateFileA(victim.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(h, "precious data", 13, &n, nullptr);
    CloseHandle(h);

    for (const std::string& target : {victim, fresh}) {
        ASSERT_TRUE(WriteProfileStringA("Debug", "LogToFilePath", target.c_str()));
        ASSERT_TRUE(WriteProfileStringA("Debug", "DeviceIoctl", "2228224"));
        DebugCapture cap;
        YqDebugString("XXXXXXXXXXXXXXXXXXXX", TRUE, YQDEBUG_TARGET_LOG);
        EXPECT_EQ(joined(cap.lines), "XXXXXXXXXXXXXXXXXXXX\r\n");
    }
    WriteProfileStringA("Debug", "LogToFilePath", nullptr);
    WriteProfileStringA("Debug", "DeviceIoctl", nullptr);

    h = CreateFileA(victim.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[64] = {};
    ReadFile(h, buf, sizeof(buf) - 1, &n, nullptr);
    CloseHandle(h);
    EXPECT_STREQ(buf, "precious data");
    EXPECT_EQ(GetFileAttributesA(fresh.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileA(victim.c_str());
    DeleteFileA(fresh.c_str());
    RemoveDirectoryA(dir.c_str());
}

TEST(KernelDebug, ScreenTargetDrawsALogArea)
{
    NEED_DISPLAY();
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    int width = GetDeviceCaps(dc, HORZRES);
    int height = GetDeviceCaps(dc, VERTRES);
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    // Paint the strip white first so that the area is seen to be drawn.
    RECT strip = {0, height - 10 * tm.tmHeight, width, height};
    FillRect(dc, &strip, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (GetPixel(dc, 40, height - 3) != RGB(255, 255, 255)) {
        ReleaseDC(nullptr, dc);
        GTEST_SKIP() << "the screen cannot be read back";
    }
    YqDebugString("", TRUE, 0);  // an empty line: the area with a white box of 2 pixels
    // 5 lines (the default) and a frame at the bottom, from x = 1 to width - 80.
    const int top = height - (5 * tm.tmHeight + 2);
    EXPECT_EQ(GetPixel(dc, 40, top), RGB(0, 0, 0));            // frame, top edge
    EXPECT_EQ(GetPixel(dc, 1, top + 10), RGB(0, 0, 0));        // frame, left edge
    EXPECT_EQ(GetPixel(dc, 40, top - 1), RGB(255, 255, 255));  // above the area
    EXPECT_EQ(GetPixel(dc, 0, top + 10), RGB(255, 255, 255));  // left of the area
    EXPECT_EQ(GetPixel(dc, width - 79, top + 10), RGB(255, 255, 255));  // right of it
    EXPECT_EQ(GetPixel(dc, 40, top + 1 + tm.tmHeight + 2), RGB(192, 192, 192));  // inside
    YqDebugString("WWWWWWWW", TRUE, 0);  // on the second line
    int textWidth = 8 * tm.tmAveCharWidth;
    const int lastRow = top + 1 + 2 * tm.tmHeight - 1;  // below the letters
    EXPECT_EQ(GetPixel(dc, 2 + textWidth + 1, lastRow), RGB(255, 255, 255));   // the box
    EXPECT_EQ(GetPixel(dc, 2 + textWidth + 6, lastRow), RGB(192, 192, 192));   // the area
    bool dark = false;
    for (int x = 2; x < 2 + textWidth && !dark; ++x)
        for (int y = top + 1 + tm.tmHeight; y < top + 1 + 2 * tm.tmHeight && !dark; ++y)
        {
            COLORREF c = GetPixel(dc, x, y);  // letters may be smoothed
            dark = GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128;
        }
    EXPECT_TRUE(dark) << "the text is drawn";
    ReleaseDC(nullptr, dc);
}
