// dsavifilter_test.cpp - the file library's AVI filter over raw DirectShow
// graphs and the compressor choice of its writer: the filter among the
// built-in ones, its formats and refusals, the settings dialog and the
// format page over the system's own compressors.  The interop half reads
// ffmpeg's AVIs and writes one; tests/mediareader/interop/dsavifilter_test.py
// judges both against ffmpeg.
// The file library's header comes before DirectShow's, whose macros
// rename some of the kernel's operations.
#include "yqfileio.h"

#include "readerfixture.h"

#include <fstream>
#include <sstream>
#include <thread>

#include "display_check.h"
#include "filterbystring.h"
#include "test_paths.h"
#include "windowcapture.h"

namespace {

const char kFilterString[] = "DX Video for Windows (*.avi)|*.avi|";
const char kNoAudioCompressor[] = "Wine's device enumerator lists no audio compressor";
const char kNoWriterStream[] = "Wine's file writer gives the AVI multiplexer no stream to write to";

// The filter, found by its filter string in the list of built-in types.
struct AviFilter {
    // Borrowed from the list of file types and given back through YqReleaseFileTypes, so tests do
    // not release it for this object. Declare ComScope before an AviFilter: destruction runs in
    // reverse, and the filter has to go while COM is still up.
    IYqFileFilter* filter = nullptr;
    LONG cookie = -1;
    AviFilter()
    {
        YqFindFileTypes(0x101);
        filter = filterByString(kFilterString, &cookie);
    }
    ~AviFilter() { YqReleaseFileTypes(); }
};

// The friendly names of a DirectShow device category, asked of the system.
std::vector<std::string> deviceNames(REFCLSID category)
{
    std::vector<std::string> names;
    ICreateDevEnum* e = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum, (void**)&e)))
        return names;
    IEnumMoniker* m = nullptr;
    // An empty category answers S_FALSE with a null enumerator, which SUCCEEDED would let through.
    // The comparison with S_OK leaves the list empty instead.
    if (e->CreateClassEnumerator(category, &m, 0) == S_OK && m) {
        IMoniker* one = nullptr;
        while (m->Next(1, &one, nullptr) == S_OK) {
            IPropertyBag* bag = nullptr;
            if (SUCCEEDED(one->BindToStorage(nullptr, nullptr, IID_IPropertyBag, (void**)&bag))) {
                VARIANT v;
                VariantInit(&v);
                if (SUCCEEDED(bag->Read(L"FriendlyName", &v, nullptr)) && v.vt == VT_BSTR) {
                    char text[260] = {};
                    // Converted to the ANSI code page, because comboItems reads the lists with the
                    // ANSI messages and the two are compared as bytes. The last byte of the zeroed
                    // buffer is held back as a terminator.
                    WideCharToMultiByte(CP_ACP, 0, v.bstrVal, -1, text, sizeof text - 1, nullptr, nullptr);
                    names.push_back(text);
                }
                // Frees the string that Read placed in the variant.
                VariantClear(&v);
                bag->Release();
            }
            one->Release();
        }
        m->Release();
    }
    e->Release();
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> comboItems(HWND combo)
{
    std::vector<std::string> items;
    // If the handle is no combo box the count is zero or negative, the loop does not run and the
    // result is empty.
    const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char text[300] = {};
        SendMessageA(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
        items.push_back(text);
    }
    return items;
}

std::string selectedText(HWND combo)
{
    const LRESULT i = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    return i == CB_ERR ? std::string("<none>") : comboItems(combo)[(size_t)i];
}

// The settings block's fields at their exchanged offsets.
std::wstring blockName(const BYTE* block, size_t offset) { return std::wstring((const wchar_t*)(block + offset)); }
LONG blockLong(const BYTE* block, size_t offset)
{
    LONG v;
    // Copied instead of read through a cast pointer, so the offset need not suit a LONG's
    // alignment.
    memcpy(&v, block + offset, 4);
    return v;
}

const CLSID kVideoCompressors = {0x33D9A760, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
const CLSID kAudioCompressors = {0x33D9A761, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};

}  // namespace

TEST(DsAviFilter, IsABuiltInTypeWithTwoFormatsAndRefusesWhatItCannotRead)
{
    ComScope com;
    AviFilter f;
    ASSERT_NE(f.filter, nullptr) << "no built-in filter with the filter string " << kFilterString;
    char text[300];
    f.filter->GetName(text, sizeof text);
    EXPECT_STREQ(text, "Video for Windows (AVI)");
    f.filter->GetDescription(text, sizeof text);
    EXPECT_STREQ(text, "Video for Windows (AVI) may contain video and audio data");
    LONG count = 0;
    EXPECT_EQ(f.filter->BuildFormatList(&count), S_OK);
    // The valid indexes are therefore 0 for audio and 1 for video, and index 2 is the first one
    // refused.
    EXPECT_EQ(count, 2);
    YQFILEFORMATINFO format = {};
    ASSERT_EQ(f.filter->GetFormatInfo(0, &format), S_OK);
    EXPECT_EQ(format.streamKind, (DWORD)YQSTREAM_AUDIO);
    EXPECT_STREQ(format.name, "PCM");
    ASSERT_EQ(f.filter->GetFormatInfo(1, &format), S_OK);
    EXPECT_EQ(format.streamKind, (DWORD)YQSTREAM_VIDEO);
    EXPECT_STREQ(format.name, "Uncompressed Video");
    EXPECT_EQ(f.filter->GetFormatInfo(2, &format), E_INVALIDARG);
    DWORD caps = 0, kinds = 0;
    f.filter->GetCaps(&caps);
    f.filter->GetStreamKinds(&kinds);
    EXPECT_EQ(caps, 3u);
    EXPECT_EQ(kinds, 3u);
    EXPECT_EQ(f.filter->SetFileInfo(nullptr, nullptr, 0), E_NOTIMPL);

    // Only a RIFF file of form "AVI " is claimed.
    struct Case { const char* bytes; size_t size; BOOL claimed; } cases[] = {
        {"RIFF\x04\x00\x00\x00" "AVI ", 12, TRUE}, {"RIFF\x04\x00\x00\x00" "WAVE", 12, FALSE},
        {"RIFX\x04\x00\x00\x00" "AVI ", 12, FALSE}, {"RIFF", 4, FALSE}};
    for (const Case& c : cases) {
        // Built from pointer and size because the samples contain zero bytes, where a C string
        // would end. The last sample is a file of 4 bytes, shorter than the 12 needed to see the
        // form type.
        TempFileBytes file(std::vector<unsigned char>(c.bytes, c.bytes + c.size));
        HANDLE h = CreateFileA(file.path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(f.filter->Sniff(h, file.path().c_str()), c.claimed) << std::string(c.bytes, c.size);
        CloseHandle(h);
    }
    // A name ending in .avi does not count without a readable file.
    EXPECT_FALSE(f.filter->Sniff(INVALID_HANDLE_VALUE, "x.avi"));

    // A file no splitter takes fails in both kinds of open, and quickly.
    std::vector<unsigned char> garbage(5000, 0x5A);
    // A believable header over meaningless data: the size field 0x1380 is 4992, the file's 5000
    // bytes minus the 8 of the chunk header. The literal is split because a hex escape would
    // otherwise swallow the A of AVI.
    memcpy(garbage.data(), "RIFF\x80\x13\x00\x00" "AVI LIST", 16);
    TempFileBytes bad(garbage);
    const DWORD start = GetTickCount();
    for (DWORD mode : {(DWORD)0, (DWORD)1}) {
        YQFILTERFILE file = 0;
        EXPECT_TRUE(FAILED(f.filter->Open(bad.path().c_str(), mode, &file))) << "mode " << mode;
        // A failed open must leave no handle behind that a caller might try to close.
        EXPECT_EQ(file, 0u);
    }
    // The limit covers both opens together. Unsigned subtraction stays right even if the tick
    // counter wraps in between.
    EXPECT_LT(GetTickCount() - start, 20000u);
    YQSTREAMINFO info = {};
    EXPECT_TRUE(FAILED(f.filter->GetStreamInfoFromPath(bad.path().c_str(), 0, &info, 0)));
    // Zero is the handle value that the failed opens left, and the writing calls refuse it as
    // well.
    EXPECT_EQ(f.filter->AddStream(0, 0, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(f.filter->SaveData(0, nullptr, nullptr), E_INVALIDARG);
}

TEST(DsAviCompressorChoice, ThePageListsTheSystemsCompressorsAndHandsBackTheChoice)
{
    NEED_DISPLAY();
    ComScope com;
    AviFilter f;
    ASSERT_NE(f.filter, nullptr);
    IYqFileFormatPage* page = nullptr;
    // The page is an interface of the filter itself, and this call takes an extra reference that
    // the test gives back near its end.
    ASSERT_EQ(f.filter->QueryInterface(IID_IYqFileFormatPage, (void**)&page), S_OK);
    ASSERT_NE(page, nullptr);
    // Starts at 7 so that the 0 expected below must have been written by the call.
    DWORD used = 7;
    EXPECT_EQ(page->GetFormat(nullptr, 0, &used), S_OK);
    EXPECT_EQ(used, 0u) << "no window, no block";
    SIZE size = {};
    EXPECT_EQ(page->GetSize(&size), S_OK);
    EXPECT_GT(size.cx, 100);
    EXPECT_GT(size.cy, 30);

    HWND parent = CreateWindowExA(0, "STATIC", "Save", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 560, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    RECT r = {8, 8, 8 + size.cx, 8 + size.cy};
    ASSERT_EQ(page->Create(parent, &r), S_OK);
    // The page creates its dialog as a child of the window it is given, and that window has no
    // other child.
    HWND dialog = FindWindowExA(parent, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    // The third list holds the formats of the audio compressor selected in the second.
    HWND video = GetDlgItem(dialog, 1007), audio = GetDlgItem(dialog, 1008), formats = GetDlgItem(dialog, 1009);
    // Each list holds the system's compressors and "<No Compression>", chosen.
    for (auto [combo, category] : {std::pair<HWND, CLSID>{video, kVideoCompressors}, {audio, kAudioCompressors}}) {
        std::vector<std::string> want = deviceNames(category);
        // This entry is the page's own, so it is added to what the system reports. Both lists are
        // then sorted, since only the contents matter and not the order.
        want.push_back("<No Compression>");
        std::sort(want.begin(), want.end());
        std::vector<std::string> got = comboItems(combo);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
        EXPECT_EQ(selectedText(combo), "<No Compression>");
    }
    EXPECT_EQ(guitest::shoot(dialog, "dsavi_formatpage", {1007, 1008, 1009}), "");

    // No compression: both names empty.
    std::vector<BYTE> block(1040, 0xCC);
    // With a window but no buffer, the call reports how much room the block needs.
    EXPECT_EQ(page->GetFormat(nullptr, 0, &used), S_OK);
    EXPECT_EQ(used, 1040u);
    // A buffer that is too small gets the first 100 bytes and no error. The 0xCC filling makes an
    // overrun visible at byte 100.
    EXPECT_EQ(page->GetFormat(block.data(), 100, &used), S_OK);
    EXPECT_EQ(used, 100u);
    EXPECT_EQ(block[100], 0xCC) << "no byte past the 100 asked for";
    EXPECT_EQ(page->GetFormat(block.data(), 1040, &used), S_OK);
    EXPECT_EQ(used, 1040u);
    // The names begin at offsets 16 and 526, each with room for 255 wide characters or 510 bytes.
    // The second ends at 1036, where a 4-byte format number completes the 1040.
    EXPECT_EQ(blockName(block.data(), 16), L"");
    EXPECT_EQ(blockName(block.data(), 526), L"");

    // Choosing an audio compressor names it and takes its first format.
    LRESULT chosen = CB_ERR;
    // The loop below does not stop at the first match, so it settles on the last real compressor.
    // CB_ERR remains if there is none.
    const std::vector<std::string> audioItems = comboItems(audio);
    for (size_t i = 0; i < audioItems.size(); ++i)
        if (audioItems[i] != "<No Compression>")
            chosen = (LRESULT)i;
    if (chosen != CB_ERR) {
        SendMessageA(audio, CB_SETCURSEL, (WPARAM)chosen, 0);
        // CB_SETCURSEL sends no notification to the parent, so the test delivers CBN_SELCHANGE
        // itself. Without it the dialog would not learn of the choice.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1008, CBN_SELCHANGE), (LPARAM)audio);
        EXPECT_EQ(page->GetFormat(block.data(), 1040, &used), S_OK);
        // The block stores the device's moniker name and not the friendly name in the list, hence
        // the prefix.
        EXPECT_EQ(blockName(block.data(), 526).compare(0, 8, L"@device:"), 0);
        const LRESULT n = SendMessageA(formats, CB_GETCOUNT, 0, 0);
        // The format number is the item data of the first entry, or -1 when the compressor offers
        // no formats.
        EXPECT_EQ(blockLong(block.data(), 1036), n > 0 ? (LONG)SendMessageA(formats, CB_GETITEMDATA, 0, 0) : -1);
        if (n > 1) {
            SendMessageA(formats, CB_SETCURSEL, 1, 0);
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1009, CBN_SELCHANGE), (LPARAM)formats);
            page->GetFormat(block.data(), 1040, &used);
            // Selecting the second entry must store 1.
            EXPECT_EQ(blockLong(block.data(), 1036), 1);
        }
    }
    EXPECT_EQ(page->Destroy(), S_OK);
    EXPECT_FALSE(IsWindow(dialog));
    // Once destroyed, the page answers as it did before it was created: success, with no block.
    EXPECT_EQ(page->GetFormat(nullptr, 0, &used), S_OK);
    EXPECT_EQ(used, 0u);
    // Handing settings to a page that has no window is still accepted.
    EXPECT_EQ(page->SetFormat(block.data(), 1040), S_OK);
    f.filter->Release();  // the page's reference
    DestroyWindow(parent);
    // Skipped this late so that the checks which need no audio compressor have run and the window
    // and reference are gone.
    if (chosen == CB_ERR)
        GTEST_SKIP() << kNoAudioCompressor;
}

namespace {

// Answers the settings dialog once it shows: OK or Cancel.
void answerSettings(int button, std::string* seen)
{
    // Waits up to 200 times 50 ms, 10 seconds in total, and then gives up with seen still empty.
    for (int i = 0; i < 200; ++i) {
        HWND dialog = FindWindowA("#32770", "AVI Format Settings");
        if (dialog && IsWindowVisible(dialog)) {
            std::ostringstream s;
            // Read before the button is pressed, while the controls exist. The order here fixes
            // the order of the fields in the expected string.
            for (int id : {1007, 1010, 1008, 1009})
                s << selectedText(GetDlgItem(dialog, id)) << "|";
            *seen = s.str();
            // Posted, so this thread can finish without waiting for the dialog to close.
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
            return;
        }
        Sleep(50);
    }
}

}  // namespace

TEST(DsAviCompressorChoice, TheSettingsDialogKeepsTheBlockOnCancelAndStoresItOnOk)
{
    NEED_DISPLAY();
    ComScope com;
    AviFilter f;
    ASSERT_NE(f.filter, nullptr);
    YQFILEINFO info = {};
    info.streamKindMask = YQSTREAM_AUDIO;
    // A short block of the caller's: 20 bytes with a video name started.
    BYTE* small = (BYTE*)GlobalLock(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 20));
    // The two characters fill bytes 16 to 19, the last of the block, so the name has no terminator
    // inside it. The dialog has to cope with a block that ends in the middle of a name.
    memcpy(small + 16, L"xy", 4);
    info.extra = small;
    info.extraSize = 20;
    std::string seen;
    std::thread cancel(answerSettings, IDCANCEL, &seen);
    EXPECT_EQ(f.filter->SetFileInfo(nullptr, &info, 1), S_OK);
    cancel.join();
    EXPECT_EQ(seen, "<No Compression>|<none>|<No Compression>|<none>|") << "the combos start at no compression";
    // Cancel leaves the very same pointer and size in place, not an equal copy.
    EXPECT_EQ(info.extra, (void*)small);
    EXPECT_EQ(info.extraSize, 20u);

    seen.clear();
    std::thread ok(answerSettings, IDOK, &seen);
    EXPECT_EQ(f.filter->SetFileInfo(nullptr, &info, 1), S_OK);
    ok.join();
    EXPECT_FALSE(seen.empty()) << "the dialog showed";
    // OK swaps the 20-byte block for a complete one of 1040 bytes, the size the format page uses
    // too.
    ASSERT_EQ(info.extraSize, 1040u);
    const BYTE* block = (const BYTE*)info.extra;
    EXPECT_EQ(blockLong(block, 0), 0);
    // The two flags follow the stream kind mask set above, which names audio alone.
    EXPECT_EQ(blockLong(block, 4), 1) << "has audio";
    EXPECT_EQ(blockLong(block, 8), 0) << "has no video";
    EXPECT_EQ(blockName(block, 16), L"") << "OK stores the chosen no compression";
    EXPECT_EQ(blockName(block, 526), L"");
    EXPECT_EQ(blockLong(block, 1036), 0);
    YqFreeFileInfo(&info);
}

// --- interop: ffmpeg's files, judged by dsavifilter_test.py ---------------

namespace {

void writeBytes(const std::string& name, const void* data, size_t bytes)
{
    // Binary mode, as text mode would turn every 0x0A of the samples into two bytes.
    std::ofstream(interopOutDir() + "\\" + name, std::ios::binary).write((const char*)data, (std::streamsize)bytes);
}

// Reads one stream to its end: audio in blocks of 4096 frames, video frame
// by frame (each of the size its information gives).
void readStream(IYqFileFilter* filter, YQFILTERFILE file, LONG index, const YQSTREAMINFO& si, const std::string& stem)
{
    YQFILTERSTREAM stream = 0;
    ASSERT_EQ(filter->OpenStream(file, index, 0, nullptr, &stream), S_OK) << stem;
    std::vector<BYTE> all;
    if (si.kind == YQSTREAM_AUDIO) {
        // Read counts in frames, so bytes are frames times this. For 16-bit stereo it is 4, which
        // makes the buffer 16384 bytes.
        const DWORD align = ((const WAVEFORMATEX*)si.format)->nBlockAlign;
        std::vector<BYTE> buffer(4096 * align);
        // The guard ends the loop even if the filter never reports the end of the stream.
        for (int guard = 0; guard < 100000; ++guard) {
            LONG got = 0;
            const HRESULT hr = filter->Read(stream, buffer.data(), 4096, &got);
            // Appended before the result is examined, so data delivered together with the end code
            // is kept.
            if (got > 0)
                all.insert(all.end(), buffer.begin(), buffer.begin() + got * align);
            if (hr == (HRESULT)0x800A0026L || got <= 0)
                break;
            EXPECT_EQ(hr, S_OK);
        }
    } else {
        const BITMAPINFOHEADER* b = (const BITMAPINFOHEADER*)si.format;
        for (LONGLONG k = 0; k < si.frameCount; ++k) {
            void* bits = nullptr;
            const HRESULT hr = filter->ReadFrame(stream, &bits, nullptr);
            EXPECT_EQ(hr, S_OK) << stem << " frame " << k;
            if (FAILED(hr) || !bits)
                break;
            // Copied right away. The pointer comes from the filter, and the test neither keeps nor
            // frees it.
            all.insert(all.end(), (const BYTE*)bits, (const BYTE*)bits + b->biSizeImage);
        }
        // One read beyond the announced frame count has to give the same end code as audio does.
        void* bits = nullptr;
        EXPECT_EQ(filter->ReadFrame(stream, &bits, nullptr), (HRESULT)0x800A0026L) << "after the last frame";
    }
    writeBytes(stem + ".raw", all.data(), all.size());
    EXPECT_EQ(filter->CloseStream(stream), S_OK);
}

}  // namespace

// The DISABLED_ prefix keeps this out of ordinary runs; it needs the files and the list that are
// put in the output directory beforehand. For a file that opens, three summary lines are written:
// info, pins and open.
TEST(DISABLED_DsAviFilterInterop, ReadsFfmpegsFiles)
{
    ASSERT_FALSE(interopOutDir().empty());
    ComScope com;
    AviFilter f;
    ASSERT_NE(f.filter, nullptr);
    std::ifstream list(interopOutDir() + "\\files.txt");
    std::string name;
    std::ofstream summary(interopOutDir() + "\\summary.txt");
    // Names are split at white space, so a name in the list cannot contain a blank.
    while (list >> name) {
        const std::string path = interopOutDir() + "\\" + name + ".avi";
        // Information only: kinds and counts, then the full open.
        YQFILTERFILE file = 0;
        ASSERT_EQ(f.filter->Open(path.c_str(), YQOPEN_INFO, &file), S_OK) << name;
        YQFILEINFO fi = {};
        EXPECT_EQ(f.filter->GetFileInfo(file, &fi, 0), S_OK);
        summary << name << " info " << fi.streamCount << " " << fi.streamKindMask;
        for (LONG i = 0; i < fi.streamCount; ++i) {
            YQSTREAMINFO si = {};
            YQFILTERSTREAM s = 0;
            ASSERT_EQ(f.filter->OpenStream(file, i, YQOPEN_INFO, nullptr, &s), S_OK);
            EXPECT_EQ(f.filter->GetStreamInfo(s, &si, 0), S_OK);
            summary << " " << si.kind << ":" << (si.kind == YQSTREAM_AUDIO ? si.sampleCount : si.frameCount);
            f.filter->FreeStreamInfo(&si);
            f.filter->CloseStream(s);
        }
        summary << "\n";
        // Released here because the full open below fills the same structure again.
        YqFreeFileInfo(&fi);
        EXPECT_EQ(f.filter->Close(file), S_OK);

        // What the system's splitter offers on each output: the count of
        // its media types.
        Record raw;
        summary << name << " pins";
        if (SUCCEEDED(DarvixOpenRaw(widen(path).c_str(), &raw.info, DARVIX_OPEN_READ)) &&
            SUCCEEDED(DarvixAddFilter(&raw.info, kAviSplitter, 0))) {
            raw.opened = true;
            IEnumPins* pins = nullptr;
            raw.info.pLastFilter->EnumPins(&pins);
            IPin* pin = nullptr;
            // The test for null covers a graph that gave no pin enumerator, in which case the line
            // ends without counts.
            while (pins && pins->Next(1, &pin, nullptr) == S_OK) {
                PIN_DIRECTION dir;
                pin->QueryDirection(&dir);
                IEnumMediaTypes* types = nullptr;
                AM_MEDIA_TYPE* mt = nullptr;
                int n = 0;
                if (dir == PINDIR_OUTPUT && SUCCEEDED(pin->EnumMediaTypes(&types)) && types) {
                    while (types->Next(1, &mt, nullptr) == S_OK) {
                        ++n;
                        // The format block is a separate allocation and has to be freed before the
                        // structure that points to it.
                        CoTaskMemFree(mt->pbFormat);
                        CoTaskMemFree(mt);
                    }
                    types->Release();
                }
                if (dir == PINDIR_OUTPUT)
                    summary << " " << n;
                pin->Release();
            }
            if (pins)
                pins->Release();
        }
        summary << "\n";
        const HRESULT opened = f.filter->Open(path.c_str(), 0, &file);
        // The result is written before it is asserted, so the summary shows the failure code even
        // when the test stops here.
        summary << name << " open " << std::hex << (unsigned long)opened << std::dec;
        ASSERT_TRUE(SUCCEEDED(opened)) << name;
        EXPECT_EQ(f.filter->GetFileInfo(file, &fi, 0), S_OK);
        for (LONG i = 0; i < fi.streamCount; ++i) {
            YQSTREAMINFO si = {};
            YQFILTERSTREAM s = 0;
            const HRESULT hr = f.filter->OpenStream(file, i, 0, nullptr, &s);
            summary << " " << i << ":" << std::hex << (unsigned long)hr << std::dec;
            // A stream that does not open leaves just its result code in the summary, and the
            // others are still read.
            if (FAILED(hr))
                continue;
            EXPECT_EQ(f.filter->GetStreamInfo(s, &si, 0), S_OK);
            // readStream opens the stream anew. The information stays valid after this close and
            // is used until FreeStreamInfo below.
            f.filter->CloseStream(s);
            const std::string stem = name + "_" + std::to_string(i);
            if (si.kind == YQSTREAM_AUDIO) {
                const WAVEFORMATEX* w = (const WAVEFORMATEX*)si.format;
                summary << ":audio:" << w->wFormatTag << ":" << w->nChannels << ":" << w->nSamplesPerSec << ":"
                        << w->wBitsPerSample << ":" << si.sampleCount;
            } else {
                const BITMAPINFOHEADER* b = (const BITMAPINFOHEADER*)si.format;
                summary << ":video:" << b->biWidth << ":" << b->biHeight << ":" << b->biBitCount << ":"
                        << si.frameCount << ":" << si.frameRate;
                // The header is 40 bytes, followed by a colour table of 4-byte entries for depths
                // up to 8 bits. At 8 bits that is 4 << 8 = 1024 bytes, 1064 in total.
                writeBytes(stem + ".fmt", b, 40 + (b->biBitCount <= 8 ? 4u << b->biBitCount : 0u));
            }
            readStream(f.filter, file, i, si, stem);
            f.filter->FreeStreamInfo(&si);
        }
        summary << "\n";
        YqFreeFileInfo(&fi);
        EXPECT_EQ(f.filter->Close(file), S_OK);
    }
}

TEST(DISABLED_DsAviFilterInterop, WritesVideoWithoutACompressor)
{
    ASSERT_FALSE(interopOutDir().empty());
    ComScope com;
    AviFilter f;
    ASSERT_NE(f.filter, nullptr);
    const int W = 32, H = 24, frames = 30;
    // A row is 32 * 3 = 96 bytes, already a multiple of 4, so no padding is needed. One frame
    // takes 2304 bytes and the 30 frames 69120.
    BITMAPINFOHEADER b = {sizeof b, W, H, 1, 24, BI_RGB, W * H * 3, 0, 0, 0, 0};
    HGLOBAL pixels = GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)frames * b.biSizeImage);
    BYTE* p = (BYTE*)GlobalLock(pixels);
    // The frame number has to be added: 2304 * 7 is a multiple of 256, so i * 7 alone would give
    // 30 identical frames. With it, the first byte is 0 in frame 0 and 1 in frame 1.
    for (size_t i = 0; i < (size_t)frames * b.biSizeImage; ++i)
        p[i] = (BYTE)(i * 7 + i / b.biSizeImage);
    GlobalUnlock(pixels);
    IStream* source = nullptr;
    // TRUE passes the memory to the stream, which frees it on its last release, so there is no
    // GlobalFree here.
    ASSERT_EQ(CreateStreamOnHGlobal(pixels, TRUE, &source), S_OK);
    const std::string path = interopOutDir() + "\\written.avi";
    std::vector<BYTE> settings(1040, 0);  // no compressors chosen
    YQFILTERFILE file = 0;
    ASSERT_EQ(f.filter->Create(path.c_str(), 0, &file, settings.data(), (DWORD)settings.size()), S_OK);
    YQSTREAMINFO si = {};
    si.kind = YQSTREAM_VIDEO;
    si.format = &b;
    si.frameRate = 15.0;
    ASSERT_EQ(f.filter->AddStream(file, 0, source, nullptr, &si), S_OK);
    WRITE_STATUS status = {0, 1000};
    // Static because a lambda without captures can reach it, and only such a lambda converts to a
    // plain function pointer. It is reset to -1 so that the check at the end can tell whether
    // progress was reported.
    static LONGLONG last;
    last = -1;
    const HRESULT hr = f.filter->SaveData(file, &status, [](WRITE_STATUS*, LONGLONG at) -> int {
        last = at;
        return 1;
    });
    // Closed before the result is examined, so the skipping path can delete the file.
    EXPECT_EQ(f.filter->Close(file), S_OK);
    source->Release();
    // Either code means the graph could not be connected for writing. The incomplete file is
    // removed, so that it is not left among the results.
    if (hr == VFW_E_NOT_FOUND || hr == E_NOINTERFACE) {
        DeleteFileA(path.c_str());
        GTEST_SKIP() << kNoWriterStream;
    }
    EXPECT_EQ(hr, S_OK);
    EXPECT_GE(last, 0) << "progress was reported";
}
