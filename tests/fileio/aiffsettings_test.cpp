// The AIFF filter's sample size choice as a user sees it: the modal "Wave
// Format Settings" dialog and the page embedded in a host window.
#include <gtest/gtest.h>
#include "../kernel/dialogdriver.h"
#include "display_check.h"
#include "wavfixture.h"
#include "windowcapture.h"

using namespace dialogtest;

namespace {

// Set both in the file type and in each stream, and expected back in the stream info that the
// dialog fills.
const LONG kAiffCookie = 2;
// Control ids of the two combo boxes. The dialog and the embedded page use the same ids, so the
// helpers below work on both.
const int kFormat = 1005, kSizes = 1006;

// Reads a combo box's entries in list order. CB_GETLBTEXT takes no buffer size, so b must be
// longer than the longest entry; the labels expected here stay under 30 characters. A missing
// control gives an empty list, which then fails the caller's comparison.
std::vector<std::string> items(HWND combo)
{
    std::vector<std::string> v;
    LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char b[200] = {};
        SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)b);
        v.push_back(b);
    }
    return v;
}

// CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE a user's click would cause is sent
// by hand. Without it the box would show the new entry but its owner would not hear of the change.
void choose(HWND w, int index)
{
    HWND box = GetDlgItem(w, kSizes);
    SendMessageA(box, CB_SETCURSEL, index, 0);
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(kSizes, CBN_SELCHANGE), (LPARAM)box);
}

// The format lives in a global memory block that the returned struct points to, so the caller has
// to end with YqFreeStreamInfo. Only the fixed WAVEFORMATEX is copied, which suits formats without
// extra bytes.
YQSTREAMINFO audioStream(WAVEFORMATEX f)
{
    YQSTREAMINFO s = {};
    s.kind = YQSTREAM_AUDIO;
    s.filterIndex = kAiffCookie;
    s.format = GlobalLock(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(WAVEFORMATEX)));
    memcpy(s.format, &f, sizeof(f));
    return s;
}

}  // namespace

// Runs the dialog twice, first closing it with OK and then with Cancel. YqSetStreamInfo does not
// return while the modal dialog is open, so the Driver that will press the button has to exist
// before the call.
TEST(AiffSettings, DialogChoosesTheSampleSize)
{
    NEED_DISPLAY();
    FileTypes list;
    YQFILEINFO type = {};
    type.type.filterIndex = kAiffCookie;
    YQSTREAMINFO source = audioStream(waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16));
    for (bool ok : {true, false}) {
        // A fresh struct for each pass, with a null format, so that a format found afterwards can
        // only come from this call.
        YQSTREAMINFO out = {};
        out.kind = YQSTREAM_AUDIO;
        Driver d([&](Driver& d, DWORD thread) {
            HWND dlg = waitForDialog(thread, "Wave Format Settings");
            if (!d.expect(dlg != nullptr, "the dialog shows"))
                return;
            d.expect(items(GetDlgItem(dlg, kFormat)) == std::vector<std::string>{"PCM"}, "one format");
            d.expect(items(GetDlgItem(dlg, kSizes)) ==
                         std::vector<std::string>{"44,100 Hz, Stereo, 8 bits", "44,100 Hz, Stereo, 16 bits",
                                                  "44,100 Hz, Stereo, 24 bits"},
                     "three sample sizes");
            // Entry 1 of the 8, 16 and 24 bit list is 16 bits, the size of the source.
            d.expect(SendMessageA(GetDlgItem(dlg, kSizes), CB_GETCURSEL, 0, 0) == 1, "the source's size chosen");
            // Taken before choose changes the selection, so the picture shows the dialog as it
            // opens. One picture is enough, as both passes open it with the same input.
            if (ok)
                d.expectEq(guitest::shoot(dlg, "aiff_settings", {kFormat, kSizes, IDOK, IDCANCEL}), "", "as shown");
            choose(dlg, 2);
            pressButton(dlg, ok ? IDOK : IDCANCEL);
        });
        // Cancel gives S_OK as well; a caller can tell the two apart only by whether out.format
        // was filled.
        EXPECT_EQ(YqSetStreamInfo(nullptr, &type, &out, &source, 0, 0), S_OK);
        EXPECT_EQ(d.failures(), "");
        if (ok) {
            ASSERT_TRUE(out.format);
            const WAVEFORMATEX* f = (const WAVEFORMATEX*)out.format;
            // The choice of entry 2 shows in the derived fields: 24 bits are 3 bytes, times 2
            // channels makes a block of 6, and 44100 * 6 gives 264600 bytes per second.
            EXPECT_EQ(f->wFormatTag, WAVE_FORMAT_YQ_BIGENDIAN);
            EXPECT_EQ(f->wBitsPerSample, 24);
            EXPECT_EQ(f->nBlockAlign, 6);
            EXPECT_EQ(f->nAvgBytesPerSec, 44100u * 6);
            EXPECT_EQ(out.filterIndex, kAiffCookie);
        } else {
            EXPECT_EQ(out.format, nullptr) << "Cancel changes nothing";
        }
        YqFreeStreamInfo(&out);
    }
    YQSTREAMINFO out = {};
    // The source is still valid here, so the refusal comes from the argument 2 alone. No Driver is
    // running, so a dialog opening in this or the next call would wait for a button nobody
    // presses.
    EXPECT_EQ(YqSetStreamInfo(nullptr, &type, &out, &source, 2, 0), E_INVALIDARG);
    source.kind = YQSTREAM_VIDEO;
    EXPECT_EQ(YqSetStreamInfo(nullptr, &type, &out, &source, 0, 0), E_INVALIDARG);
    // Put back so that the struct is freed as audioStream built it.
    source.kind = YQSTREAM_AUDIO;
    YqFreeStreamInfo(&source);
}

// Goes through the page's life in the order it needs: SetStreams, Create, a choice, GetStreamInfo,
// Destroy. Create before SetStreams is refused, because the page has no source to list sizes for.
TEST(AiffSettings, EmbeddedPageHandsBackTheChoice)
{
    NEED_DISPLAY();
    FileTypes list;
    IYqFileFilter* f = nullptr;
    ASSERT_EQ(YqFileIO_GetFilter(&f, kAiffCookie), S_OK);
    IYqFileSettingsPage* page = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IYqFileSettingsPage, (void**)&page), S_OK);
    ASSERT_TRUE(page);
    // Shown on screen because the host window is captured below. It is made without children, so
    // the first child found later must be the page.
    HWND host = CreateWindowExA(0, "STATIC", "AIFF host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 420, 160, nullptr,
                                nullptr, nullptr, nullptr);
    RECT at = {10, 10, 400, 90};
    EXPECT_EQ(page->Create(host, &at), E_INVALIDARG) << "no source stream yet";
    YQSTREAMINFO source = audioStream(waveFormat(WAVE_FORMAT_PCM, 1, 48000, 16));
    YQSTREAMINFO destination = audioStream(waveFormat(WAVE_FORMAT_YQ_BIGENDIAN, 1, 48000, 16));
    ASSERT_EQ(page->SetStreams(&source, &destination), S_OK);
    ASSERT_EQ(page->Create(host, &at), S_OK);
    HWND child = GetWindow(host, GW_CHILD);
    ASSERT_TRUE(child);
    // Rate and channels in the labels are those of the streams set above, 48000 Hz mono; only the
    // sample size varies.
    EXPECT_EQ(items(GetDlgItem(child, kSizes)),
              (std::vector<std::string>{"48,000 Hz, Mono, 8 bits", "48,000 Hz, Mono, 16 bits", "48,000 Hz, Mono, 24 bits"}));
    EXPECT_EQ(guitest::shoot(host, "aiff_settings_page", {kFormat, kSizes}), "");
    choose(child, 0);
    YQSTREAMINFO out = {};
    ASSERT_EQ(page->GetStreamInfo(&out), S_OK);
    ASSERT_TRUE(out.format);
    EXPECT_EQ(((WAVEFORMATEX*)out.format)->wBitsPerSample, 8);
    // Samples of one byte have no byte order, so 8 bits get the signed tag where the 24-bit choice
    // in the dialog test got the big-endian one. AIFF keeps 8-bit samples signed, unlike WAV.
    EXPECT_EQ(((WAVEFORMATEX*)out.format)->wFormatTag, WAVE_FORMAT_YQ_SIGNED);
    YqFreeStreamInfo(&out);
    SIZE size = {};
    EXPECT_EQ(page->GetSize(&size), S_OK);
    EXPECT_GT(size.cx, 100);
    EXPECT_GT(size.cy, 20);
    // Removes the page's window but leaves the host, which the test destroys itself.
    EXPECT_EQ(page->Destroy(), S_OK);
    EXPECT_FALSE(IsWindow(child));
    f->Release();  // ends the use of the page
    DestroyWindow(host);
    YqFreeStreamInfo(&source);
    YqFreeStreamInfo(&destination);
}
