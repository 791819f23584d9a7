// A codec that faults while the compression manager enumerates it, in this
// process: the codec list leaves it out and lists the others, the WAV page
// shows no attributes for it, and the program goes on.  The codec is a
// driver function added to this process only; it answers as a codec of one
// format tag until it is told to fault on one kind of request.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>
#include <string>
#include <vector>
#include "comboitems.h"
#include "display_check.h"
#include "wavfixture.h"

namespace {

// The requests a codec driver answers (the driver interface's numbers).
constexpr UINT kDriverDetails = DRV_USER + 0x2000 + 10;
constexpr UINT kFormatTagDetails = DRV_USER + 0x2000 + 25;
constexpr UINT kFormatDetails = DRV_USER + 0x2000 + 26;
constexpr UINT kFormatSuggest = DRV_USER + 0x2000 + 27;
constexpr UINT kStreamOpen = DRV_USER + 0x2000 + 76;

// The head of the record an open request carries.
struct OpenDescription {
    DWORD size, type, compressor, version, flags, error;
};

constexpr WORD kFaultingTag = 0x7A7A;
const char kFaultingName[] = "Faulting Codec";

// What the codec faults on: the requests that describe it (its details and
// its format tags), or those about its formats.
enum class FaultOn { nothing, describing, formats };

volatile FaultOn g_faultOn = FaultOn::nothing;
volatile LONG g_faults = 0;

void fault()
{
    InterlockedIncrement(&g_faults);
    // A write to a page that may not be touched.
    static int* const guarded = (int*)VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
    *(volatile int*)guarded = 1;
}

LRESULT tagDetails(ACMFORMATTAGDETAILSW* d, DWORD flags)
{
    if (g_faultOn == FaultOn::describing)
        fault();
    switch (flags & ACM_FORMATTAGDETAILSF_QUERYMASK) {
    case ACM_FORMATTAGDETAILSF_INDEX:
        if (d->dwFormatTagIndex != 0)
            return ACMERR_NOTPOSSIBLE;
        break;
    case ACM_FORMATTAGDETAILSF_FORMATTAG:
        if (d->dwFormatTag != kFaultingTag)
            return ACMERR_NOTPOSSIBLE;
        break;
    case ACM_FORMATTAGDETAILSF_LARGESTSIZE:
        if (d->dwFormatTag != WAVE_FORMAT_UNKNOWN && d->dwFormatTag != kFaultingTag)
            return ACMERR_NOTPOSSIBLE;
        break;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
    d->dwFormatTagIndex = 0;
    d->dwFormatTag = kFaultingTag;
    d->cbFormatSize = sizeof(WAVEFORMATEX);
    d->fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CODEC;
    d->cStandardFormats = 1;
    MultiByteToWideChar(CP_ACP, 0, kFaultingName, -1, d->szFormatTag, ACMFORMATTAGDETAILS_FORMATTAG_CHARS);
    return MMSYSERR_NOERROR;
}

LRESULT CALLBACK faultingCodec(DWORD_PTR, HDRVR driver, UINT message, LPARAM one, LPARAM two)
{
    switch (message) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_ENABLE:
    case DRV_DISABLE:
    case DRV_CLOSE:
        return 1;
    case DRV_OPEN:
        if (OpenDescription* open = (OpenDescription*)two)
            open->error = MMSYSERR_NOERROR;
        return 1;
    case kDriverDetails: {
        if (g_faultOn == FaultOn::describing)
            fault();
        ACMDRIVERDETAILSW* out = (ACMDRIVERDETAILSW*)one;
        ACMDRIVERDETAILSW d = {};
        d.cbStruct = out->cbStruct < sizeof(d) ? out->cbStruct : sizeof(d);
        d.fccType = ACMDRIVERDETAILS_FCCTYPE_AUDIOCODEC;
        d.wMid = 1;
        d.wPid = 1;
        d.fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CODEC;
        d.cFormatTags = 1;
        lstrcpyW(d.szShortName, L"Faulting");
        lstrcpyW(d.szLongName, L"Faulting test codec");
        memcpy(out, &d, d.cbStruct);
        return MMSYSERR_NOERROR;
    }
    case kFormatTagDetails:
        return tagDetails((ACMFORMATTAGDETAILSW*)one, (DWORD)two);
    case kFormatDetails:
    case kFormatSuggest:
    case kStreamOpen:
        if (g_faultOn == FaultOn::formats)
            fault();
        return ACMERR_NOTPOSSIBLE;
    default:
        return message < DRV_USER ? DefDriverProc(0, driver, message, one, two) : MMSYSERR_NOTSUPPORTED;
    }
}

// The faulting codec, added to this process for the test's length.
struct FaultingCodec {
    HACMDRIVERID id = nullptr;
    FaultingCodec()
    {
        g_faultOn = FaultOn::nothing;
        g_faults = 0;
        acmDriverAddA(&id, GetModuleHandleA(nullptr), (LPARAM)faultingCodec, 0,
                      ACM_DRIVERADDF_FUNCTION | ACM_DRIVERADDF_LOCAL);
    }
    ~FaultingCodec()
    {
        g_faultOn = FaultOn::nothing;
        if (id)
            acmDriverRemove(id, 0);
    }
};

std::vector<std::string> listedInThisProcess()
{
    std::vector<YQDRVFMT_DATAFMTS> entries(YQACM_MAXENTRIES);
    LONG n = -1;
    EXPECT_EQ(YqACM_CreateList(&n, entries.data(), YQACM_ENUMERATE | YQACM_NOCACHE | YQACM_NOCHILD), S_FALSE);
    std::vector<std::string> names;
    for (LONG i = 0; i < n; ++i)
        names.push_back(entries[i].name);
    return names;
}

bool has(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& n : names)
        if (n == name)
            return true;
    return false;
}


}  // namespace

TEST(CodecFault, AFaultingCodecIsLeftOutOfTheList)
{
    const std::vector<std::string> before = listedInThisProcess();
    ASSERT_FALSE(before.empty());
    FaultingCodec codec;
    ASSERT_NE(codec.id, nullptr);
    const std::vector<std::string> healthy = listedInThisProcess();
    ASSERT_TRUE(has(healthy, kFaultingName)) << "the test codec is not enumerated";
    EXPECT_EQ(healthy.size(), before.size() + 1);

    g_faultOn = FaultOn::describing;
    for (int round = 0; round < 2; ++round) {  // the manager still answers after a fault
        const LONG faults = g_faults;
        const std::vector<std::string> listed = listedInThisProcess();
        EXPECT_GT(g_faults, faults) << "the codec was not asked";
        EXPECT_FALSE(has(listed, kFaultingName));
        EXPECT_EQ(listed, before) << "round " << round;
    }
}

TEST(CodecFault, AFaultWhileListingConversionsLeavesNoAttributes)
{
    NEED_DISPLAY();
    FaultingCodec codec;
    ASSERT_NE(codec.id, nullptr);
    g_faultOn = FaultOn::formats;
    FileTypes types;
    IYqFileFilter* filter = nullptr;
    ASSERT_EQ(YqFileIO_GetFilter(&filter, 0), S_OK);
    IYqFileFormatPage* page = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IYqFileFormatPage, (void**)&page), S_OK);
    HWND parent = CreateWindowExA(0, "STATIC", "Save", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 520, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    RECT r = {8, 8, 8 + 420, 8 + 90};
    ASSERT_EQ(page->Create(parent, &r), S_OK);
    HWND dialog = FindWindowExA(parent, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    HWND formats = GetDlgItem(dialog, 1005), attributes = GetDlgItem(dialog, 1006);

    const LRESULT faulting = findText(formats, kFaultingName);
    ASSERT_GE(faulting, 0) << "the format list lacks the test codec";
    const LONG faults = g_faults;
    choose(dialog, 1005, faulting);
    EXPECT_GT(g_faults, faults) << "the codec was not asked for its formats";
    ASSERT_EQ(SendMessageA(attributes, CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(comboText(attributes, 0), "(No conversion possible for selected format.)");

    // The other codecs still list theirs.
    const LRESULT ima = findText(formats, "IMA ADPCM");
    ASSERT_GE(ima, 0);
    choose(dialog, 1005, ima);
    EXPECT_GE(findText(attributes, "22050 Hz; 4 bits; Stereo"), 0);

    page->Destroy();
    DestroyWindow(parent);
    filter->Release();  // the reference the page came with
}
