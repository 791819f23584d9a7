// The AVI type's template sheet as a user sees and drives it: its audio
// and video pages, the frame rates and sizes offered, the custom size and
// interleave period clamped as typed, the system's compression options
// dialog behind the Compression button, and what an OK stores; and the AVI
// filter's compression options dialog for stream records, confirmed and
// cancelled.
#include <algorithm>
#include <gtest/gtest.h>
#include "../kernel/dialogdriver.h"
#include "display_check.h"
#include "templatefixture.h"
#include "windowcapture.h"
#include <vfw.h>

using namespace dialogtest;

namespace {

// Control IDs on the video page, passed to GetDlgItem by the helpers below. kCompression is the
// button, while kCompressor is the text that shows the chosen compressor.
const int kName = 1076, kRates = 1020, kSizes = 1014, kWidth = 1015, kHeight = 1018, kCompression = 1013,
          kCompressor = 1019, kInterleave = 1000, kPeriod = 1032;

// Asks the sheet for the page in front at the moment of the call, so a switch with PSM_SETCURSEL
// has to come first.
HWND pageOf(HWND sheet) { return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0); }

void choose(HWND page, int id, const std::string& text)
{
    // The search starts at -1, the head of the list. A text that isn't found yields CB_ERR, also
    // -1, and CB_SETCURSEL then clears the selection, so a wrong text shows up in the expectations
    // that follow.
    HWND box = GetDlgItem(page, id);
    LRESULT i = SendMessageA(box, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text.c_str());
    SendMessageA(box, CB_SETCURSEL, i, 0);
    // CB_SETCURSEL doesn't notify the parent. Without this message sent by hand the page would
    // keep its old state, for example a disabled width box after "(Custom)".
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)box);
}

// Types into an edit box and leaves it, as a user tabbing on would.
void typeAndLeave(HWND page, int id, const char* text)
{
    HWND edit = GetDlgItem(page, id);
    SetWindowTextA(edit, text);
    // SetWindowTextA moves no focus, so the notification is sent by hand. SendMessage returns
    // after the page has handled it, which lets the next line of a test read the corrected text.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), (LPARAM)edit);
}

void click(HWND page, int id)
{
    HWND button = GetDlgItem(page, id);
    // BM_CLICK returns once the click is handled. That suits a check box; a button that opens a
    // modal dialog would hold the caller here until that dialog closed.
    SendMessageA(button, BM_CLICK, 0, 0);
}

struct OtherDialog {
    // The dialog to skip, set by the caller. The other field receives the result and stays null
    // when the enumeration finds nothing.
    HWND not_;
    HWND found;
};

BOOL CALLBACK findOther(HWND w, LPARAM lp)
{
    OtherDialog* d = (OtherDialog*)lp;
    // "#32770" is the system's window class for dialogs. A property sheet has the same class, so
    // it has to be excluded by its handle.
    if (w != d->not_ && IsWindowVisible(w) && className(w) == "#32770") {
        d->found = w;
        // FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

// A visible dialog of the thread other than `besides`, waiting up to 30 s.
HWND waitForOtherDialog(DWORD thread, HWND besides)
{
    // At most 1,500 rounds of 20 ms. The record is built anew in each round, so a window found is
    // one that exists now.
    for (int waited = 0; waited < 30000; waited += 20) {
        OtherDialog d{besides, nullptr};
        EnumThreadWindows(thread, findOther, (LPARAM)&d);
        if (d.found) {
            // A visible window may not have drawn its controls yet. The pause gives it time before
            // the caller captures or drives it.
            Sleep(150);
            return d.found;
        }
        Sleep(20);
    }
    return nullptr;
}

class AviSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        avi_ = types_.byExtension("avi");
        ASSERT_TRUE(avi_);
        // Stereo format, one output and no project frame: this is why the tests below meet a
        // 320x240 template at the default frame rate.
        WAVEFORMATEX f = projectFormat(2);
        ASSERT_EQ(avi_->SetProjectFormat(&f, 1, nullptr, nullptr, 0, nullptr, FALSE), S_OK);
    }
    // Declared first, so it is set up before the types are made and torn down after they are gone.
    TemplateStoreScope store_;
    ManagerTypes types_;
    IYqFileTypeObject* avi_ = nullptr;
};

}  // namespace

TEST_F(AviSheet, VideoPageOffersRatesSizesAndClampsWhatIsTyped)
{
    NEED_DISPLAY();
    LONG position = 0;
    // The driver has to be started before EditTemplates, which doesn't return until the sheet is
    // closed. It works on the sheet from outside that call and collects failures as text for the
    // test to read after join().
    Driver d([&](Driver& d, DWORD thread) {
        HWND sheet = waitForDialog(thread, "Custom Settings");
        if (!d.expect(sheet != nullptr, "the sheet shows"))
            return;
        d.expectEq(tabTitle(sheet, 0), "Audio", "the first page");
        d.expectEq(tabTitle(sheet, 1), "Video", "the second page");
        // The page is fetched after this switch; before it, pageOf would return the Audio page and
        // the IDs below would not be found.
        SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
        HWND page = pageOf(sheet);
        const std::vector<std::string> rates = comboItems(page, kRates);
        d.expect(rates.size() == 13, "the template's rate and twelve others");
        // expect() records a failure and goes on, so the size is tested again to keep the indexes
        // in range.
        if (rates.size() == 13) {
            d.expectEq(rates[0], "(Keep original frame rate of 29.970 fps)", "the template's rate first");
            d.expectEq(rates[1], "Slide show (0.250 fps)", "thousandths");
            d.expectEq(rates[8], "NTSC (29.970 fps)", "NTSC");
            d.expectEq(rates[12], "Red Book digital audio (75.000 fps)", "the last rate");
        }
        const std::vector<std::string> sizes = comboItems(page, kSizes);
        d.expect(sizes.size() == 23, "keep, custom and twenty-one sizes");
        if (sizes.size() == 23) {
            d.expectEq(sizes[0], "(Keep original frame size of 320x240)", "the output size first");
            d.expectEq(sizes[1], "(Custom)", "then custom");
            d.expectEq(sizes[22], "PAL with TV cropping (720x540)", "the last size");
        }
        d.expectEq(itemText(page, kCompressor), "Full Frames (Uncompressed)", "no compressor");
        d.expect(IsDlgButtonChecked(page, kInterleave) == BST_CHECKED, "interleaved");
        // Half a second at 29.97 fps is 14.985 frames, cut to 14 whole frames, and 14 / 29.97 =
        // 0.467 seconds.
        d.expectEq(itemText(page, kPeriod), "0.467", "14 frames at 29.97 fps");
        d.expect(!IsWindowEnabled(GetDlgItem(page, kWidth)), "the width box waits for (Custom)");
        d.expectEq(itemText(page, kWidth), "320", "the kept width");
        d.expectEq(guitest::shoot(sheet, "template_avi_video",
                                  {kName, kRates, kSizes, kCompression, {kCompressor, guitest::Fit::width},
                                   kInterleave, kPeriod}),
                   "", "as shown");

        // A custom size: typed values are clamped to 8 ... 4,096.
        choose(page, kSizes, "(Custom)");
        d.expect(IsWindowEnabled(GetDlgItem(page, kWidth)), "the width box opens for (Custom)");
        typeAndLeave(page, kWidth, "5");
        d.expectEq(itemText(page, kWidth), "8", "5 becomes 8");
        typeAndLeave(page, kHeight, "5000");
        d.expectEq(itemText(page, kHeight), "4096", "5000 becomes 4096");
        // Typed so that the listed size chosen next has other values to replace.
        typeAndLeave(page, kWidth, "200");
        typeAndLeave(page, kHeight, "150");
        choose(page, kSizes, "Presentation small (160x120)");
        d.expectEq(itemText(page, kWidth), "160", "a listed size shows its width");
        d.expect(!IsWindowEnabled(GetDlgItem(page, kWidth)), "and closes the box");
        choose(page, kSizes, "(Custom)");
        // The earlier 200x150 is gone: choosing 160x120 made that the output size, and "(Custom)"
        // takes over from there.
        d.expectEq(itemText(page, kWidth), "160", "custom starts from the output size");
        // Entered again because these are the values the stored template is checked for at the
        // end, 200 by 150.
        typeAndLeave(page, kWidth, "200");
        typeAndLeave(page, kHeight, "150");

        // The frame rate and the interleave period.
        choose(page, kRates, "Film (24.000 fps)");
        // The period is kept in seconds and cut to whole frames of the new rate: 0.467 x 24 =
        // 11.2, so 11 frames, and 11 / 24 = 0.458. Keeping the 14 frames would have shown 0.583.
        d.expectEq(itemText(page, kPeriod), "0.458", "the period follows the new rate (11 frames)");
        click(page, kInterleave);
        d.expect(IsDlgButtonChecked(page, kInterleave) == BST_UNCHECKED, "interleave cleared");
        d.expect(!IsWindowEnabled(GetDlgItem(page, kPeriod)), "the period box closes");
        d.expectEq(itemText(page, kPeriod), "", "and is empty");
        click(page, kInterleave);
        // The cleared period isn't restored; checking the box starts afresh at 24 frames of 24
        // fps.
        d.expectEq(itemText(page, kPeriod), "1.000", "checked again: one second");
        typeAndLeave(page, kPeriod, "0");
        // The lower limit is a frame, not a fixed time: 1 / 24 = 0.042.
        d.expectEq(itemText(page, kPeriod), "0.042", "0 seconds becomes one frame");
        typeAndLeave(page, kPeriod, "10000");
        d.expectEq(itemText(page, kPeriod), "4096.000", "10000 seconds becomes 4096");
        typeAndLeave(page, kPeriod, "2");
        d.expectEq(guitest::shoot(sheet, "template_avi_video_custom", {kSizes, kWidth, kHeight, kPeriod}), "",
                   "the custom settings as shown");
        // Posted rather than sent, so the driver can finish without waiting for the sheet to
        // close.
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    HRESULT hr = avi_->EditTemplates(nullptr, &position, 0, nullptr, 96000, 24);
    // The failures are read after the join, when the driver can add no more.
    d.join();
    EXPECT_EQ(d.failures(), "");
    EXPECT_EQ(hr, S_OK) << "a new selection";
    // Position 0 is "Project Default", so the first stored template gets 1.
    EXPECT_EQ(position, 1) << "the stored <untitled> template";
    EXPECT_EQ(templateName(avi_, 1), "<untitled>");
    // Selecting the template by its position makes the values below come from what OK stored.
    ASSERT_EQ(avi_->SelectTemplate(position), S_OK);
    void* frame = nullptr;
    YQVIDEOEXTENSION video = {};
    ASSERT_EQ(avi_->GetRenderParams(nullptr, &frame, nullptr, &video, nullptr, nullptr, nullptr), S_OK);
    ASSERT_TRUE(frame);
    EXPECT_EQ(((BITMAPINFOHEADER*)frame)->biWidth, 200);
    EXPECT_EQ(((BITMAPINFOHEADER*)frame)->biHeight, 150);
    EXPECT_EQ(YqGetPixelType((BITMAPINFOHEADER*)frame), 27) << "the source's pixel type";
    // GetRenderParams hands the caller a DIB, which has to be freed here.
    YqDibFree((BITMAPINFOHEADER*)frame, 0);
    EXPECT_EQ(video.dFPS, 24.0);
}

// The audio page of the AVI type lists the compression manager's codecs
// after PCM, as the filter's format list does; a codec chosen there, with
// the attributes it can convert the project's format into, is the
// template's audio format after OK.
TEST_F(AviSheet, AudioPageOffersTheCodecsAndKeepsTheChosenOne)
{
    NEED_DISPLAY();
    const int kFormat = 1081, kAttributes = 1082;
    LONG position = 0;
    Driver d([&](Driver& d, DWORD thread) {
        HWND sheet = waitForDialog(thread, "Custom Settings");
        if (!d.expect(sheet != nullptr, "the sheet shows"))
            return;
        // The sheet opens on its first page, Audio, so no switch is needed.
        HWND page = pageOf(sheet);
        const std::vector<std::string> formats = comboItems(page, kFormat);
        d.expect(!formats.empty() && formats[0] == "PCM", "PCM comes first");
        // Searched for instead of expected at an index, since the codecs listed depend on the
        // system.
        d.expect(std::find(formats.begin(), formats.end(), "IMA ADPCM") != formats.end(),
                 "the system's IMA ADPCM codec is offered");
        d.expectEq(comboSelection(GetDlgItem(page, kFormat)), "PCM", "the template's format is selected");
        choose(page, kFormat, "IMA ADPCM");
        // The codec's own texts for what it offers; none matches the PCM
        // template, so the first is chosen.
        const std::vector<std::string> offered = comboItems(page, kAttributes);
        // The attributes were read after the format was chosen, because the choice refills that
        // box.
        d.expect(std::find(offered.begin(), offered.end(), "44100 Hz; 4 bits; Stereo") != offered.end(),
                 "the codec offers 44,100 Hz 4-bit stereo");
        // The test for an empty list comes first, as offered[0] would be out of range without it.
        d.expect(!offered.empty() && comboSelection(GetDlgItem(page, kAttributes)) == offered[0], "the first is chosen");
        choose(page, kAttributes, "44100 Hz; 4 bits; Stereo");
        d.expectEq(guitest::shoot(sheet, "template_avi_audio_ima", {kFormat, kAttributes}), "", "as shown");
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    HRESULT hr = avi_->EditTemplates(nullptr, &position, 0, nullptr, 96000, 24);
    d.join();
    EXPECT_EQ(d.failures(), "");
    EXPECT_EQ(hr, S_OK);
    ASSERT_EQ(templateName(avi_, position), "<untitled>");
    // The stored template is read through the template interface, whose current template exposes
    // the audio format. Index 1 is the AVI type.
    IYqTemplateFilter* t = listTemplates(1);
    ASSERT_TRUE(t);
    WAVEFORMATEX f = projectFormat(2);
    // This interface is given the project's format before a template is selected on it, in the
    // order the fixture and the template tests use.
    ASSERT_EQ(t->SetProjectFormat(&f, 1, nullptr, nullptr, 0, nullptr, FALSE), S_OK);
    ASSERT_EQ(t->SelectTemplate(position), S_OK);
    YQRENDERTEMPLATE* cur = nullptr;
    t->GetCurrentTemplate(&cur);
    // Tested from the outside in, so that no null pointer is followed in the checks below.
    ASSERT_TRUE(cur && cur->audio && cur->audio->format);
    EXPECT_EQ(cur->audio->format->wFormatTag, 0x11) << "IMA ADPCM";
    EXPECT_EQ(cur->audio->format->nChannels, 2);
    EXPECT_EQ(cur->audio->format->nSamplesPerSec, 44100u);
    EXPECT_EQ(cur->audio->format->wBitsPerSample, 4);
    t->Release();
}

TEST_F(AviSheet, CompressionButtonShowsTheSystemsDialog)
{
    NEED_DISPLAY();
    LONG position = 0;
    Driver d([&](Driver& d, DWORD thread) {
        HWND sheet = waitForDialog(thread, "Custom Settings");
        if (!d.expect(sheet != nullptr, "the sheet shows"))
            return;
        SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
        HWND page = pageOf(sheet);
        // The box starts checked. Clearing it first means that the check mark expected further
        // down has to come from the dialog's options.
        click(page, kInterleave);  // cleared: the button sets the flags again
        pressButton(page, kCompression);
        // The sheet is still visible while the options dialog is open, so it is named as the
        // window to skip.
        HWND options = waitForOtherDialog(thread, sheet);
        if (d.expect(options != nullptr, "the compression options dialog shows")) {
            d.expectEq(guitest::shoot(options, "template_avi_compression", {IDOK, IDCANCEL}), "", "as shown");
            PostMessageA(options, WM_COMMAND, IDOK, 0);
            d.expect(waitFor([&] { return !IsWindow(options); }), "it closes on OK");
        }
        // Polled, because the page can take up the options a little after the dialog's window is
        // gone.
        d.expect(waitFor([&] { return IsDlgButtonChecked(page, kInterleave) == BST_CHECKED; }),
                 "the chosen options interleave again");
        d.expectEq(itemText(page, kCompressor), "Full Frames (Uncompressed)", "still no compressor");
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    HRESULT hr = avi_->EditTemplates(nullptr, &position, 0, nullptr, 96000, 24);
    d.join();
    EXPECT_EQ(d.failures(), "");
    // S_FALSE tells a cancelled sheet from a confirmed one, which returns S_OK; the position is
    // left as it was.
    EXPECT_EQ(hr, S_FALSE) << "cancelled";
    EXPECT_EQ(position, 0);
    EXPECT_EQ(templateNames(avi_), std::vector<std::string>{"Project Default"}) << "nothing stored";
}

namespace {

// Records of one video and one audio stream to write, and blank records
// to set.
struct StreamRecords {
    // Owned by this struct; write[0].format borrows it.
    BITMAPINFOHEADER* frame = nullptr;
    // write[1].format points at this member, so a copy of the struct would still refer to the
    // original's format.
    WAVEFORMATEX pcm = projectFormat(2);
    YQSTREAMINFO write[2] = {};
    YQSTREAMINFO set[2] = {};
    StreamRecords()
    {
        YqDibAlloc(&frame, 27, 160, 120, nullptr, 0, 1);
        write[0].kind = YQSTREAM_VIDEO;
        write[0].format = frame;
        write[0].frameRate = 15;
        lstrcpyA(write[0].name, "Pictures");
        write[1].kind = YQSTREAM_AUDIO;
        write[1].format = &pcm;
        write[1].sampleCount = 44100;
        lstrcpyA(write[1].name, "Sound");
        set[0].kind = YQSTREAM_VIDEO;
        set[1].kind = YQSTREAM_AUDIO;
        // -1 stands for no filter yet. Cancel has to leave it, and a confirmed dialog replaces it
        // with 1, the AVI filter's index.
        set[0].filterIndex = set[1].filterIndex = -1;
    }
    ~StreamRecords()
    {
        // The set records are the ones SetStreamInfo fills with an extra block; the write records
        // only point at the frame and format above.
        for (YQSTREAMINFO& s : set)
            YqFreeStreamExtraInfo(&s);
        YqDibFree(frame, 0);
    }
};

// The AVI block of a stream record: language, priority, the options.
struct AviBlock {
    // The two WORDs take four bytes, so the options start at offset 4 of the block. The order and
    // sizes here have to match what the filter stores in filterExtra.
    WORD language;
    WORD priority;
    AVICOMPRESSOPTIONS options;
};

const AVICOMPRESSOPTIONS* optionsOf(const YQSTREAMINFO& s)
{
    // Null when the record has no block, which callers test before following the pointer. It
    // points into the record's block, so it is asked for again after another SetStreamInfo.
    return s.filterExtra ? &((const AviBlock*)s.filterExtra)->options : nullptr;
}

}  // namespace

TEST(AviStreamOptions, ConfirmedOptionsGoToTheRecordsAndCancelLeavesThem)
{
    NEED_DISPLAY();
    FileTypes list;
    IYqFileFilter* f = nullptr;
    ASSERT_EQ(YqFileIO_GetFilter(&f, 1), S_OK);  // the list's, not counted
    for (bool confirm : {false, true}) {
        StreamRecords r;
        Driver d([&](Driver& d, DWORD thread) {
            HWND options = waitForDialog(thread);
            if (!d.expect(options != nullptr, "the compression options dialog shows"))
                return;
            if (confirm)
                d.expectEq(guitest::shoot(options, "avi_stream_options", {IDOK, IDCANCEL}), "", "as shown");
            PostMessageA(options, WM_COMMAND, confirm ? IDOK : IDCANCEL, 0);
        });
        // Doesn't return until the driver has answered the dialog. Both answers give S_OK, so the
        // records alone show whether the options were taken.
        EXPECT_EQ(f->SetStreamInfo(nullptr, r.set, r.write, 2, 0), S_OK) << confirm;
        d.join();
        EXPECT_EQ(d.failures(), "");
        if (!confirm) {
            EXPECT_EQ(r.set[0].filterExtra, nullptr) << "cancel leaves the records";
            EXPECT_EQ(r.set[0].filterIndex, -1);
            EXPECT_EQ(r.set[1].filterExtra, nullptr);
            continue;
        }
        ASSERT_TRUE(optionsOf(r.set[0]) && optionsOf(r.set[1]));
        EXPECT_EQ(r.set[0].filterIndex, 1) << "the records are the AVI filter's now";
        EXPECT_EQ(optionsOf(r.set[0])->fccType, streamtypeVIDEO);
        EXPECT_EQ(optionsOf(r.set[1])->fccType, streamtypeAUDIO);
        EXPECT_TRUE(optionsOf(r.set[0])->dwFlags & AVICOMPRESSF_VALID);
        // Confirmed again: the records' own options are the dialog's start.
        Driver again([&](Driver& d, DWORD thread) {
            HWND options = waitForDialog(thread);
            if (d.expect(options != nullptr, "the dialog shows again"))
                PostMessageA(options, WM_COMMAND, IDOK, 0);
        });
        // Here the set records already carry blocks from the first confirmation, and the call has
        // to cope with them.
        EXPECT_EQ(f->SetStreamInfo(nullptr, r.set, r.write, 2, 0), S_OK);
        again.join();
        EXPECT_EQ(again.failures(), "");
        EXPECT_EQ(optionsOf(r.set[0])->fccType, streamtypeVIDEO);
    }
    // A stream that is neither audio nor video shows no dialog.
    StreamRecords bad;
    // The first record is still a valid video stream, so one unsuitable stream is enough to refuse
    // the whole call. No driver is started, since no dialog is expected to need an answer.
    bad.write[1].kind = YQSTREAM_TEXT;
    EXPECT_EQ(f->SetStreamInfo(nullptr, bad.set, bad.write, 2, 0), E_INVALIDARG);
}
