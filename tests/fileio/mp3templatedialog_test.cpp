// The MP3 templates' dialog as a user sees and drives it: the list of
// "Project Default" and the nine bit rates, the built-in names it refuses
// to overwrite or delete, a template saved under a typed name, the
// "<untitled>" template an OK after an edit stores, and the codec's own
// settings dialog opened from "Settings...".
#include <gtest/gtest.h>
#include "../kernel/dialogdriver.h"
#include "display_check.h"
#include "templatedialogs.h"
#include "windowcapture.h"
#include "mp3fixture.h"

using namespace dialogtest;

namespace {

const LONG kMp3Cookie = 3;
const int kName = 1076, kDescription = 1080, kSave = 1073, kRemove = 1149, kSettings = 1023;
const char* const kCaption = "MPEG 1 Layer 3 Templates";
const char* const kMp3Key = "{52727962-1472-11D3-BC45-00C04F6B803E}";

// Sets the name and sends the two notifications that typing and leaving the box would bring,
// change first, then loss of focus. SendMessageA returns when the dialog has handled them, so the
// next step of a script finds the controls up to date.
void typeName(HWND dlg, const char* name)
{
    HWND box = GetDlgItem(dlg, kName);
    SetWindowTextA(box, name);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kName, CBN_EDITCHANGE), (LPARAM)box);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kName, CBN_KILLFOCUS), (LPARAM)box);
}

void typeDescription(HWND dlg, const char* text)
{
    HWND edit = GetDlgItem(dlg, kDescription);
    SetWindowTextA(edit, text);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kDescription, EN_CHANGE), (LPARAM)edit);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kDescription, EN_KILLFOCUS), (LPARAM)edit);
}

class Mp3TemplateDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        IYqFileFilter* f = nullptr;
        ASSERT_EQ(YqFileIO_GetFilter(&f, kMp3Cookie), S_OK);
        ASSERT_EQ(f->QueryInterface(IID_IYqTemplateFilter, (void**)&t_), S_OK);
        // The project's 48,000 Hz and 24 bits differ from the 44,100 Hz and 16 bits that the MP3
        // templates give, so a format copied from the project would show.
        WAVEFORMATEX p = waveFormat(WAVE_FORMAT_PCM, 2, 48000, 24);
        t_->SetProjectFormat(&p, 1, nullptr, nullptr, 0, nullptr, FALSE);
    }
    void TearDown() override
    {
        if (t_)
            t_->Release();
    }
    TemplateStoreScope store_;
    FileTypes types_;
    IYqTemplateFilter* t_ = nullptr;
};

}  // namespace

TEST_F(Mp3TemplateDialog, RefusesBuiltInNamesAndSavesATypedOne)
{
    NEED_DISPLAY();
    // Position 5 is "128 kbps Stereo", as 0 is "Project Default" and the bit rates follow from 1.
    // EditTemplates opens on this entry and, on OK, writes the chosen one back.
    LONG position = 5;
    // EditTemplates doesn't return until the dialog closes, so the script that drives the dialog
    // is handed over before the call and works from outside the dialog's thread. Its last step is
    // what closes the dialog.
    Driver d([&](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, kCaption);
        if (!d.expect(dlg != nullptr, "the dialog shows"))
            return;
        d.expectEq(guitest::shoot(dlg, "mp3_templates", {kName, {kDescription, guitest::Fit::width}, kSave, kRemove,
                                                         IDOK, IDCANCEL, kSettings}),
                   "", "the dialog as shown");
        d.expectEq(comboSelection(GetDlgItem(dlg, kName)), "128 kbps Stereo", "opened on position 5");
        d.expectEq(itemText(dlg, kDescription), "Create a stereo 128 kbps MP3 file", "its description");
        const std::vector<std::string> names = comboItems(dlg, kName);
        d.expect(names.size() == 10 && names[0] == "Project Default" && names[9] == "8 kbps Mono",
                 "Project Default and nine bit rates");
        d.expect(IsWindowEnabled(GetDlgItem(dlg, kSettings)) != FALSE, "the codec's settings can be opened");

        typeName(dlg, "Project Default");
        // The texts are compared to the character: the one for Project Default ends in a full stop
        // after "saving", the one for a built-in doesn't.
        d.expectEq(refusalOf(thread, dlg, kSave),
                   "Can't modify the built-in 'Project Default' template. Please rename it before saving.",
                   "saving as Project Default");
        typeName(dlg, "8 kbps Mono");
        d.expectEq(refusalOf(thread, dlg, kSave),
                   "Can't modify the built-in '8 kbps Mono' template. Please rename it before saving",
                   "saving as a built-in");
        // The box still holds "8 kbps Mono" from the step before, so that is the name Remove acts
        // on.
        d.expectEq(refusalOf(thread, dlg, kRemove), "Can't delete the built-in '8 kbps Mono' template.",
                   "deleting a built-in");
        typeName(dlg, "Project Default");
        d.expectEq(refusalOf(thread, dlg, kRemove), "Can't delete the built-in 'Project Default' template.",
                   "deleting Project Default");
        d.expect(storedTemplateNames(store_, kMp3Key).empty(), "nothing stored by the refusals");

        typeName(dlg, "Podcast voice");
        typeDescription(dlg, "Speech for the web");
        // Sent, not posted: this save brings no message box to answer, and when the call returns
        // the template is stored and the list can be checked at once.
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kSave, BN_CLICKED), (LPARAM)GetDlgItem(dlg, kSave));
        d.expect(storedTemplateNames(store_, kMp3Key) == std::vector<std::string>{"Podcast voice"}, "the typed name is stored");
        d.expectEq(comboSelection(GetDlgItem(dlg, kName)), "Podcast voice", "and selected");
        d.expect(comboItems(dlg, kName).size() == 11, "the list has one more entry");
        d.expectEq(itemText(dlg, kDescription), "Speech for the web", "with its description");
        // Cancel doesn't take back the template already saved; it leaves position as it was and
        // makes EditTemplates answer S_FALSE.
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    HRESULT hr = t_->EditTemplates(nullptr, &position, 0, nullptr, 0, 0);
    // Failures met in the script are gathered as text; an empty one means that no step failed.
    EXPECT_EQ(d.failures(), "");
    EXPECT_EQ(hr, S_FALSE) << "cancelled";
    EXPECT_EQ(position, 5);
    // The stored template keeps the 128 kbps stereo codec parameters it
    // was made from.
    LONG count = 0;
    t_->GetTemplateCount(&count);
    ASSERT_EQ(count, 11);
    ASSERT_EQ(t_->SelectTemplate(10), S_OK);
    YQRENDERTEMPLATE* r = nullptr;
    t_->GetCurrentTemplate(&r);
    ASSERT_TRUE(r && r->audio && r->audio->extra);
    ASSERT_GE(r->audio->extraSize, 76u);
    // extra is a global memory handle, not a pointer, so it has to be locked for reading and
    // unlocked afterwards. Its 76 bytes are 19 DWORDs, which covers word 16, the mono flag.
    const DWORD* words = (const DWORD*)GlobalLock(r->audio->extra);
    EXPECT_EQ(words[0], 128000u);
    EXPECT_EQ(words[16], 0u);
    GlobalUnlock(r->audio->extra);
    EXPECT_STREQ(r->name, "Podcast voice");
}

// OK after editing only the description of "Project Default" stores the
// edit as "<untitled>" and chooses it.
TEST_F(Mp3TemplateDialog, OkAfterAnEditStoresUntitled)
{
    NEED_DISPLAY();
    LONG position = 0;
    Driver d([&](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, kCaption);
        if (!d.expect(dlg != nullptr, "the dialog shows"))
            return;
        d.expectEq(comboSelection(GetDlgItem(dlg, kName)), "Project Default", "opened on Project Default");
        d.expectEq(itemText(dlg, kDescription), "Create a stereo 128 kbps MP3 file", "a stereo project's");
        typeDescription(dlg, "My default");
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    HRESULT hr = t_->EditTemplates(nullptr, &position, 0, nullptr, 0, 0);
    EXPECT_EQ(d.failures(), "");
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(storedTemplateNames(store_, kMp3Key), std::vector<std::string>{"<untitled>"});
    // The stored template comes after "Project Default" and the nine bit rates, at position 10,
    // and EditTemplates writes that over the 0 it was given.
    EXPECT_EQ(position, 10);
    char name[260] = {};
    t_->GetTemplateName(position, name, sizeof(name));
    EXPECT_STREQ(name, "<untitled>");
    ASSERT_EQ(t_->SelectTemplate(position), S_OK);
    char text[300] = {};
    t_->GetTemplateDescription(position, text, sizeof(text));
    // The typed "My default" counts as the edit but isn't what gets stored: "<untitled>" carries
    // this fixed description instead.
    EXPECT_STREQ(text, "Last used template that you didn't save...");
    BYTE header[20];
    ASSERT_EQ(t_->GetRenderParams(nullptr, nullptr, nullptr, nullptr, (WAVEFORMATEX*)header, nullptr, nullptr), S_OK);
    EXPECT_EQ(((WAVEFORMATEX*)header)->nSamplesPerSec, 44100u) << "the project's rate is not the file's";
    EXPECT_EQ(((WAVEFORMATEX*)header)->wBitsPerSample, 16);
    EXPECT_EQ(((WAVEFORMATEX*)header)->nChannels, 2);
}

// "Settings..." opens the codec's settings on the chosen template's bit
// rate and mode; what the user picks there becomes the template's codec
// parameters, and OK stores the edit as "<untitled>".  Cancel there
// changes nothing.
TEST_F(Mp3TemplateDialog, SettingsChangeTheCodecParameters)
{
    NEED_DISPLAY();
    // The settings dialog belongs to the codec's COM component, so that has to be registered, and
    // this thread, on which EditTemplates runs, has to have entered COM.
    ASSERT_TRUE(mp3CodecReady());
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int kBitrate = 1001, kQuality = 1002, kMono = 1003;
    LONG position = 3;
    Driver d([&](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, kCaption);
        if (!d.expect(dlg != nullptr, "the dialog shows"))
            return;
        HWND button = GetDlgItem(dlg, kSettings);
        // Posted because the button opens a modal dialog: SendMessageA would not return until the
        // codec's settings were closed, and the script could not drive them.
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(kSettings, BN_CLICKED), (LPARAM)button);
        HWND codec = waitForDialog(thread, "MP3 Encoder Settings", 10000);
        if (!d.expect(codec != nullptr, "the codec's settings show"))
            return;
        d.expectEq(guitest::shoot(codec, "mp3_codec_settings", {kBitrate, kQuality, kMono, IDOK, IDCANCEL}), "",
                   "the codec's settings as shown");
        d.expectEq(comboSelection(GetDlgItem(codec, kBitrate)), "160 kbps", "the template's bit rate");
        d.expectEq(comboSelection(GetDlgItem(codec, kQuality)), "Normal", "the template's quality");
        d.expect(IsDlgButtonChecked(codec, kMono) == BST_UNCHECKED, "stereo");
        // CB_SELECTSTRING with -1 searches from the top for an entry that begins with the text, so
        // "8 kbps" further down can't hit "128 kbps". It sends no selection notification, so the
        // choice has to be read from the box when OK is pressed.
        SendMessageA(GetDlgItem(codec, kBitrate), CB_SELECTSTRING, (WPARAM)-1, (LPARAM)"192 kbps");
        SendMessageA(GetDlgItem(codec, kQuality), CB_SELECTSTRING, (WPARAM)-1, (LPARAM)"High");
        // BM_CLICK toggles the box, which was found clear above, so it ends up ticked.
        SendMessageA(GetDlgItem(codec, kMono), BM_CLICK, 0, 0);
        SendMessageA(codec, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(codec, IDOK));
        d.expect(waitForDialog(thread, kCaption) == dlg, "back in the templates' dialog");
        // A second visit is cancelled: nothing changes.
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(kSettings, BN_CLICKED), (LPARAM)button);
        codec = waitForDialog(thread, "MP3 Encoder Settings", 10000);
        if (!d.expect(codec != nullptr, "the settings show again"))
            return;
        // The first visit's OK put its values into the template being edited, though nothing is
        // stored before the OK of the templates' dialog.
        d.expectEq(comboSelection(GetDlgItem(codec, kBitrate)), "192 kbps", "the choice is kept");
        d.expect(IsDlgButtonChecked(codec, kMono) == BST_CHECKED, "mono is kept");
        SendMessageA(GetDlgItem(codec, kBitrate), CB_SELECTSTRING, (WPARAM)-1, (LPARAM)"8 kbps");
        SendMessageA(codec, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(codec, IDCANCEL));
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    HRESULT hr = t_->EditTemplates(nullptr, &position, 0, nullptr, 0, 0);
    EXPECT_EQ(d.failures(), "");
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(storedTemplateNames(store_, kMp3Key), std::vector<std::string>{"<untitled>"});
    ASSERT_EQ(position, 10);
    ASSERT_EQ(t_->SelectTemplate(position), S_OK);
    YQRENDERTEMPLATE* r = nullptr;
    t_->GetCurrentTemplate(&r);
    ASSERT_TRUE(r && r->audio && r->audio->extra);
    ASSERT_GE(r->audio->extraSize, 76u);
    const DWORD* words = (const DWORD*)GlobalLock(r->audio->extra);
    // The bit rate is 192000 and not 8000, as the second visit was cancelled and its 8 kbps
    // dropped. "High" is stored as 2, where the "Normal" of the built-ins is 5.
    EXPECT_EQ(words[0], 192000u) << "the bit rate chosen";
    EXPECT_EQ(words[1], 2u) << "the quality chosen";
    EXPECT_EQ(words[11], 1u);
    EXPECT_EQ(words[16], 1u) << "mono chosen";
    GlobalUnlock(r->audio->extra);
}
