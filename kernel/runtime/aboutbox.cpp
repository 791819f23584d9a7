// aboutbox.cpp - the About box: a property sheet with a general page, a
// page of information about the computer and a spare page.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <cpuid.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "kernelstate.h"
#include "printfn.h"

namespace talunk {
namespace {

// Shows a modal property sheet whose pages share one dialog procedure, and fills each page when
// the sheet first creates it. YqAboutBox copies the caller's data into an AboutState on its stack
// and gives each page a PageParam that points to it. pageProc picks that up in WM_INITDIALOG and
// fills the general or the computer page by number. This variable outlives the box and is updated
// at each page activation, so the next box can start on the page last seen.
int g_lastPage = YQABOUT_GENERAL;  // the page active when the box last closed

struct AboutState {
    tYQABOUTINFO info{};
    bool centred = false;
    // Indexed by page number; numbering starts at 1, so slot 0 stays unused.
    bool opened[4] = {};
    HICON programIcon = nullptr;  // the general page's picture, freed with the box
};

// Reaches pageProc through the page's lParam and is then kept in DWLP_USER, so it must stay at the
// same address until the sheet closes.
struct PageParam {
    AboutState* state;
    int page;
};

const char* text(const char* s)
{
    return s ? s : "";
}

// One line of the system information: four spaces, the name and a colon,
// the value starting in column 29.
void infoLine(HWND edit, const char* name, const std::string& value)
{
    char line[512];
    // Four spaces and a 25-character field put the value after 29 characters. "Streaming SIMD
    // available" has 24 letters and fills the field exactly with its colon; a longer name would
    // push its value to the right.
    std::string label = std::string(name).substr(0, 26) + ":";
    snprintf(line, sizeof(line), "    %-25s%s", label.c_str(), value.c_str());
    YqMEditPrintF(edit, "%s", line);
}

// The arguments pass through a variable list unconverted, so callers cast each one to the type its
// format expects.
std::string printed(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    YqVPrintFn(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// Counts whole steps of 102400 bytes, a tenth of 1000 KB: 1048576 bytes give 10. The cap keeps the
// result in an int and takes effect at about 200 TB; a 128 TB address space gives 1374389534 and
// still fits.
int megabyteUnits(DWORDLONG bytes)
{
    DWORDLONG units = bytes / 102400;
    return units > 0x7FFFFFFF ? 0x7FFFFFFF : (int)units;
}

std::string yesNo(bool b)
{
    return b ? "Yes" : "No";
}

std::string hex32(unsigned v)
{
    char b[16];
    snprintf(b, sizeof(b), "%.08Xh", v);
    return b;
}

// Two digits per byte of a pointer: 8 digits in a 32-bit build, 16 in a 64-bit one.
std::string hexAddress(ULONG_PTR v)
{
    char b[32];
    snprintf(b, sizeof(b), "%.*llXh", (int)(sizeof(v) * 2), (unsigned long long)v);
    return b;
}

void fillSystemInformation(HWND edit)
{
    SendMessageA(edit, WM_SETFONT, (WPARAM)YqGetUIFont(102), FALSE);
    YqMEditPrintF(edit, nullptr);
    YqMEditPrintF(edit, "%s", "Operating System");
    infoLine(edit, "Platform", YqIsWin95() ? "Windows 9x" : "Windows NT");
    OSVERSIONINFOA ver{};
    // GetVersionExA fails unless the size is set first.
    ver.dwOSVersionInfoSize = sizeof(ver);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&ver);
#pragma GCC diagnostic pop
    // Windows 9x repeats the major and minor version in the high word of the build number, so only
    // the low word is printed: 0x040A08AE gives 2222, and the line reads 4.10.2222.
    std::string version = printed("%d.%.02d.%.03d", (int)ver.dwMajorVersion, (int)ver.dwMinorVersion,
                                  (int)(ver.dwBuildNumber & 0xFFFF));
    if (ver.szCSDVersion[0])
        version += printed(" (%s)", ver.szCSDVersion);
    infoLine(edit, "Version", version);

    YqMEditPrintF(edit, "%s", "\r\nProcessor");
    static const char* const kClasses[] = {"Generic", "i486", "Pentium", "Pentium Pro", "Pentium II", "Pentium III"};
    const DWORD cpu = YqGetCPUSupport(0);
    const DWORD cls = cpu & YQCPU_CLASSMASK;
    // Class values past the end of the table fall back to "Generic" instead of indexing beyond it.
    infoLine(edit, "Class", cls <= 5 ? kClasses[cls] : "Generic");
    unsigned maxLevel = 0, b = 0, c = 0, d = 0;
    const bool hasCpuid = __get_cpuid(0, &maxLevel, &b, &c, &d) != 0;
    if (hasCpuid) {
        char vendor[13];
        // CPUID level 0 returns the twelve vendor letters in the order EBX, EDX, ECX, without a
        // terminating zero.
        memcpy(vendor, &b, 4);
        memcpy(vendor + 4, &d, 4);
        memcpy(vendor + 8, &c, 4);
        vendor[12] = 0;
        infoLine(edit, "Identifier", vendor);
    }
    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    infoLine(edit, "Number of processors", printed("$u", (unsigned)si.dwNumberOfProcessors));
    infoLine(edit, "MMX available", yesNo(cpu & YQCPU_MMX));
    infoLine(edit, "Streaming SIMD available", yesNo(cpu & YQCPU_SSE));

    YqMEditPrintF(edit, "%s", "\r\nDisplay");
    HDC screen = GetDC(nullptr);
    // Colour depth is bits per pixel times planes, so a display of 4 planes with 1 bit each counts
    // as 4.
    infoLine(edit, "Primary",
             printed("%dx%dx%d", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                     GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES)));
    ReleaseDC(nullptr, screen);

    YqMEditPrintF(edit, "%s", "\r\nMemory");
    MEMORYSTATUSEX mem{};
    mem.dwLength = sizeof(mem);
    GlobalMemoryStatusEx(&mem);
    infoLine(edit, "Physical memory", printed("$.1z MB", megabyteUnits(mem.ullTotalPhys)));
    infoLine(edit, "Paging memory available", printed("$.1z MB", megabyteUnits(mem.ullAvailPageFile)));
    infoLine(edit, "Virtual memory possible", printed("$.1z MB", megabyteUnits(mem.ullTotalVirtual)));

    // Read while the page is being created, so Shift must be down when the computer page is first
    // opened; pressing it later adds nothing.
    if (GetKeyState(VK_SHIFT) < 0) {
        YqMEditPrintF(edit, "%s", "\r\nDebug");
        infoLine(edit, "Active processor mask", hexAddress(si.dwActiveProcessorMask));
        infoLine(edit, "Min. app address", hexAddress((ULONG_PTR)si.lpMinimumApplicationAddress));
        infoLine(edit, "Max. app address", hexAddress((ULONG_PTR)si.lpMaximumApplicationAddress));
        infoLine(edit, "Memory load (current)", printed("%d %%", (int)mem.dwMemoryLoad));
        infoLine(edit, "Page size", printed("$u KB", (unsigned)(si.dwPageSize / 1024)));
        infoLine(edit, "Allocation granularity", printed("$u KB", (unsigned)(si.dwAllocationGranularity / 1024)));
        infoLine(edit, "CMOV available", yesNo(cpu & YQCPU_CMOV));
        infoLine(edit, "FCOMI available", yesNo(cpu & YQCPU_CMOVFPU));
        infoLine(edit, "RDTSC available", yesNo(cpu & YQCPU_TSC));
        if (hasCpuid) {
            infoLine(edit, "CPU ID level supported", printed("%u", maxLevel));
            unsigned a1, b1, c1, d1;
            // A level is queried only if level 0 reported it as supported.
            if (maxLevel >= 1 && __get_cpuid(1, &a1, &b1, &c1, &d1)) {
                infoLine(edit, "Version info (EAX)", hex32(a1));
                infoLine(edit, "Features (EDX)", hex32(d1));
            }
            if (maxLevel >= 2 && __get_cpuid(2, &a1, &b1, &c1, &d1)) {
                infoLine(edit, "Cache/TLB (EAX)", hex32(a1));
                infoLine(edit, "Cache/TLB (EBX)", hex32(b1));
                infoLine(edit, "Cache/TLB (ECX)", hex32(c1));
                infoLine(edit, "Cache/TLB (EDX)", hex32(d1));
            }
        }
    }
    SendMessageA(edit, EM_SETSEL, 0, 0);
}

// The packed bitmap: header, colour table or masks, then the pixels.
void paintPicture(HDC dc, const tYQABOUTINFO& info)
{
    const BITMAPINFOHEADER* h = info.picture;
    // Zero means a full table for depths up to 8 bits and none above: 8 bits give 256 entries, or
    // 1024 bytes, so with a 40-byte header the pixels start at byte 1064.
    DWORD colours = h->biClrUsed;
    if (!colours && h->biBitCount <= 8)
        colours = 1u << h->biBitCount;
    size_t tableBytes = colours * sizeof(RGBQUAD);
    // With the plain 40-byte header the three colour masks follow it as 12 extra bytes; larger
    // headers contain the masks, so biSize already covers them.
    if (h->biCompression == BI_BITFIELDS && h->biSize == sizeof(BITMAPINFOHEADER))
        tableBytes += 3 * sizeof(DWORD);
    const BYTE* bits = reinterpret_cast<const BYTE*>(h) + h->biSize + tableBytes;
    // A negative height marks a top-down bitmap, but the source rectangle needs the positive row
    // count.
    StretchDIBits(dc, 8, 13, info.pictureWidth, info.pictureHeight, 0, 0, h->biWidth,
                  h->biHeight < 0 ? -h->biHeight : h->biHeight, bits, reinterpret_cast<const BITMAPINFO*>(h),
                  DIB_RGB_COLORS, SRCCOPY);
}

// The program's icon at 32 x 32, from the kernel's language resources.
HICON loadProgramIcon()
{
    HYQLANG lang = kernelState().language;
    LPCSTR name = MAKEINTRESOURCEA(YQICON_PROGRAM);
    return lang ? (HICON)YqLoadImage(lang, name, IMAGE_ICON, 32, 32, 0)
                : (HICON)LoadImageA(kernelState().instance, name, IMAGE_ICON, 32, 32, 0);
}

void initGeneralPage(HWND page, AboutState& state)
{
    const tYQABOUTINFO& info = state.info;
    SetDlgItemTextA(page, YQABOUT_ID_APPNAME, text(info.appName));
    SetDlgItemTextA(page, YQABOUT_ID_VERSION, text(info.version));
    SetDlgItemTextA(page, YQABOUT_ID_COPYRIGHT, text(info.copyright));
    SetDlgItemTextA(page, YQABOUT_ID_COMMENTS, text(info.comments));
    SetDlgItemTextA(page, YQABOUT_ID_LINK, text(info.linkText));
    std::string legal = YqGetString(kernelState().language, 1);
    legal += " ";
    legal += YqGetString(kernelState().language, 2);
    SetDlgItemTextA(page, YQABOUT_ID_LEGAL, legal.c_str());
    // A supplied picture is drawn by pageProc in WM_PAINT, so the icon control is hidden and no
    // icon is loaded.
    if (info.picture) {
        ShowWindow(GetDlgItem(page, YQABOUT_ID_PICTURE), SW_HIDE);
        return;
    }
    if (!state.programIcon)
        state.programIcon = loadProgramIcon();
    // The system's stock icon is shared and must not be destroyed, so it is never stored in the
    // state.
    HICON icon = state.programIcon ? state.programIcon : LoadIconA(nullptr, IDI_APPLICATION);
    SendDlgItemMessageA(page, YQABOUT_ID_PICTURE, STM_SETICON, (WPARAM)icon, 0);
}

INT_PTR CALLBACK pageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that arrive before WM_INITDIALOG, which is why the other cases test it.
    PageParam* param = reinterpret_cast<PageParam*>(GetWindowLongPtrA(page, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        const PROPSHEETPAGEA* psp = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
        param = reinterpret_cast<PageParam*>(psp->lParam);
        SetWindowLongPtrA(page, DWLP_USER, (LONG_PTR)param);
        AboutState& st = *param->state;
        // Whichever page is created first centres the whole sheet; later pages must not move it
        // again.
        if (!st.centred) {
            st.centred = true;
            YqWndCenter(GetParent(page), nullptr, nullptr, 0x8001);
        }
        if (param->page == YQABOUT_GENERAL)
            initGeneralPage(page, st);
        else if (param->page == YQABOUT_COMPUTER)
            fillSystemInformation(GetDlgItem(page, YQABOUT_ID_SYSINFO));
        // Set only after the page is filled, so the EN_CHANGE messages caused by filling it do not
        // mark the page as changed.
        st.opened[param->page] = true;
        return TRUE;
    }
    case WM_PAINT:
        // Without a picture the message must fall through to the default handling, as nothing here
        // has validated the window.
        if (param && param->page == YQABOUT_GENERAL && param->state->info.picture) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(page, &ps);
            paintPicture(dc, param->state->info);
            EndPaint(page, &ps);
            return TRUE;
        }
        break;
    case WM_COMMAND:
        if (!param)
            break;
        if (LOWORD(wParam) == YQABOUT_ID_LINK && HIWORD(wParam) == STN_CLICKED) {
            Internet_BrowseWebPage(nullptr, param->state->info.linkPage);
            return TRUE;
        }
        if (HIWORD(wParam) == EN_CHANGE && param->state->opened[param->page])
            PropSheet_Changed(GetParent(page), page);
        break;
    case WM_NOTIFY:
        if (param && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_SETACTIVE)
            g_lastPage = param->page;
        break;
    }
    return FALSE;
}

}  // namespace
}  // namespace talunk

using namespace talunk;

YQEXPORT int YQAPI YqAboutBox(HWND owner, const tYQABOUTINFO* info, UINT infoSize)
{
    AboutState state;
    // A shorter structure from the caller leaves the remaining fields at their zero defaults, and
    // a longer one is cut off. Strings and picture are copied as pointers only, so they must stay
    // valid until the box closes.
    if (info)
        memcpy(&state.info, info, std::min<size_t>(infoSize, sizeof(state.info)));
    const tYQABOUTINFO& in = state.info;
    // Bit p - 1 selects page p; if none of the three bits is set, all pages are shown.
    const DWORD pages = in.pages & 7 ? in.pages & 7 : 7;
    int start = in.startPage;
    if (start >= YQABOUT_GENERAL && start <= YQABOUT_PERFORMANCE) {
        // A page asked for by number but left out of the mask means no box at all, whereas a
        // remembered page that is left out falls back to the first one shown.
        if (!(pages & (1u << (start - 1))))
            return 0;
    } else {
        start = g_lastPage;
        if (!(pages & (1u << (start - 1))))
            start = 0;
    }
    HINSTANCE module = YqFindResInstance(kernelState().language, MAKEINTRESOURCEA(100), (LPCSTR)RT_DIALOG);
    if (!module)
        return 0;
    PageParam params[3];
    PROPSHEETPAGEA psp[3];
    UINT count = 0, startIndex = 0;
    for (int p = YQABOUT_GENERAL; p <= YQABOUT_PERFORMANCE; ++p) {
        if (!(pages & (1u << (p - 1))))
            continue;
        // The sheet wants a position, not a page number: with mask 6 and start 3, page 2 takes
        // position 0 and startIndex becomes 1. A start of 0 matches no page and leaves position 0.
        if (p == start)
            startIndex = count;
        params[count] = PageParam{&state, p};
        PROPSHEETPAGEA& page = psp[count];
        memset(&page, 0, sizeof(page));
        page.dwSize = sizeof(page);
        page.hInstance = YqFindResInstance(kernelState().language, MAKEINTRESOURCEA(99 + p), (LPCSTR)RT_DIALOG);
        page.pszTemplate = MAKEINTRESOURCEA(99 + p);
        page.pfnDlgProc = pageProc;
        // Points into a local array, which is valid because PropertySheetA returns only after the
        // sheet has closed.
        page.lParam = (LPARAM)&params[count];
        ++count;
    }
    char caption[512];
    YqPrintFn(caption, sizeof(caption), YqGetString(kernelState().language, 3), text(in.appName));
    PROPSHEETHEADERA psh{};
    psh.dwSize = sizeof(psh);
    // PSH_PROPSHEETPAGE makes the sheet read ppsp as an array of structures; without it the same
    // field would be taken as page handles.
    psh.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USEPAGELANG;
    psh.hwndParent = owner;
    psh.hInstance = module;
    psh.pszCaption = caption;
    psh.nPages = count;
    psh.nStartPage = startIndex;
    psh.ppsp = psp;
    PropertySheetA(&psh);
    // Freed only now, since the general page's control shows this icon for as long as the sheet is
    // open.
    if (state.programIcon)
        DestroyIcon(state.programIcon);
    return 0;
}
