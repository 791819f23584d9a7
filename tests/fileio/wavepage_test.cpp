// The WAV filter's format page as the Save dialog shows it: the codec
// formats, their attributes, and the format the page gives back.
#include <gtest/gtest.h>
#include "comboitems.h"
#include "display_check.h"
#include "wavfixture.h"
#include "windowcapture.h"

TEST(WavFormatPage, ListsCodecsAndGivesTheChosenFormat)
{
    NEED_DISPLAY();
    FileTypes types;
    IYqFileFilter* filter = nullptr;
    ASSERT_EQ(YqFileIO_GetFilter(&filter, 0), S_OK);
    IYqFileFormatPage* page = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IYqFileFormatPage, (void**)&page), S_OK);
    ASSERT_NE(page, nullptr);
    // A nonzero start value shows that the page itself stores the 0.
    DWORD used = 7;
    EXPECT_EQ(page->GetFormat(nullptr, 0, &used), S_OK);
    EXPECT_EQ(used, 0u) << "no window, no format";

    HWND parent = CreateWindowExA(0, "STATIC", "Save", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 520, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    RECT r = {8, 8, 8 + 420, 8 + 90};
    ASSERT_EQ(page->Create(parent, &r), S_OK);
    // The parent has no other children, so the first child of any class is the page's dialog.
    HWND dialog = FindWindowExA(parent, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    HWND formats = GetDlgItem(dialog, 1005), attributes = GetDlgItem(dialog, 1006);
    // The start: PCM, 44,100 Hz stereo.
    EXPECT_EQ(comboText(formats, SendMessageA(formats, CB_GETCURSEL, 0, 0)), "PCM");
    EXPECT_EQ(comboText(attributes, SendMessageA(attributes, CB_GETCURSEL, 0, 0)), "44,100 Hz, Stereo");
    // With a window present, a null buffer asks for the size: 16 bytes for PCM, which is
    // WAVEFORMATEX without cbSize.
    EXPECT_EQ(page->GetFormat(nullptr, 0, &used), S_OK);
    EXPECT_EQ(used, 16u);
    EXPECT_EQ("", guitest::shoot(dialog, "wav_format_page_pcm", {1005, 1006}));

    // IMA ADPCM and one of its attributes.
    const LRESULT ima = findText(formats, "IMA ADPCM");
    ASSERT_GE(ima, 0);
    // The format has to be chosen before the attribute is looked up, because the attribute list is
    // filled for the selected format.
    choose(dialog, 1005, ima);
    const LRESULT n = SendMessageA(attributes, CB_GETCOUNT, 0, 0);
    ASSERT_GT(n, 1);
    // Codec entries write the rate without a thousands separator and part the fields with
    // semicolons, unlike the page's PCM entries.
    const LRESULT want = findText(attributes, "22050 Hz; 4 bits; Stereo");
    ASSERT_GE(want, 0) << comboText(attributes, 0);
    choose(dialog, 1006, want);
    BYTE block[128] = {};
    ASSERT_EQ(page->GetFormat(block, sizeof(block), &used), S_OK);
    const WAVEFORMATEX* got = (const WAVEFORMATEX*)block;
    // 18 bytes of WAVEFORMATEX and the 2 extra bytes in which IMA ADPCM keeps its samples per
    // block.
    EXPECT_EQ(used, 20u);
    EXPECT_EQ(got->wFormatTag, 17);
    EXPECT_EQ(got->nChannels, 2);
    EXPECT_EQ(got->nSamplesPerSec, 22050u);
    EXPECT_EQ("", guitest::shoot(dialog, "wav_format_page_ima", {1005, 1006}));
    // A short buffer takes what fits.
    EXPECT_EQ(page->GetFormat(block, 6, &used), S_OK);
    // The count is of bytes copied, not bytes needed: here the tag, the channels and the low half
    // of the rate.
    EXPECT_EQ(used, 6u);

    // The choice outlives the window: the next page selects it again.
    EXPECT_EQ(page->Destroy(), S_OK);
    EXPECT_EQ(FindWindowExA(parent, nullptr, nullptr, nullptr), nullptr);
    ASSERT_EQ(page->Create(parent, &r), S_OK);
    // Destroy ended the old dialog and its controls, so each handle has to be fetched again after
    // Create.
    dialog = FindWindowExA(parent, nullptr, nullptr, nullptr);
    formats = GetDlgItem(dialog, 1005);
    attributes = GetDlgItem(dialog, 1006);
    // Only the first nine characters are compared, which leaves room for a longer name from the
    // codec.
    EXPECT_EQ(comboText(formats, SendMessageA(formats, CB_GETCURSEL, 0, 0)).compare(0, 9, "IMA ADPCM"), 0);
    EXPECT_EQ(comboText(attributes, SendMessageA(attributes, CB_GETCURSEL, 0, 0)), "22050 Hz; 4 bits; Stereo");

    // A format handed in is the one shown.
    WAVEFORMATEX mono = waveFormat(WAVE_FORMAT_PCM, 1, 8000, 16);
    // The format is set while the IMA page is still open, and the check is made on the next
    // window, so this covers what Create selects and not a live update.
    EXPECT_EQ(page->SetFormat(&mono, sizeof(mono)), S_OK);
    page->Destroy();
    ASSERT_EQ(page->Create(parent, &r), S_OK);
    dialog = FindWindowExA(parent, nullptr, nullptr, nullptr);
    attributes = GetDlgItem(dialog, 1006);
    EXPECT_EQ(comboText(attributes, SendMessageA(attributes, CB_GETCURSEL, 0, 0)), "8,000 Hz, Mono");
    EXPECT_EQ("", guitest::shoot(dialog, "wav_format_page_mono", {1005, 1006}));

    SIZE size = {};
    EXPECT_EQ(page->GetSize(&size), S_OK);
    EXPECT_GT(size.cx, 100);
    EXPECT_GT(size.cy, 20);
    // The page takes down its own window before the parent goes, and the interface is released
    // only after both.
    page->Destroy();
    DestroyWindow(parent);
    filter->Release();  // the reference the page came with
}
