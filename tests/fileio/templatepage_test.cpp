// The template sheet of the WAV type as a user sees and drives it: the
// audio page's lists, saving under a typed name, the built-in names it
// refuses, the "<untitled>" template an OK stores, and cancel.
#include <gtest/gtest.h>
#include "../kernel/dialogdriver.h"
#include "display_check.h"
#include "templatedialogs.h"
#include "windowcapture.h"

using namespace dialogtest;

namespace {

// Drives the template sheet while EditTemplates keeps it open: a Driver's lambda waits for the
// sheet, works its page through the control ids below and posts OK or Cancel at the end. The test
// body calls EditTemplates after creating the Driver, then checks the result, the position and the
// store. Mismatches seen inside the lambda are collected by the Driver and come out as the text of
// failures(), which has to be empty. The ids must match the controls of the page, since GetDlgItem
// finds nothing otherwise.
const int kName = 1076, kDescription = 1080, kFormat = 1081, kAttributes = 1082, kRate = 1077, kBits = 1078,
          kChannels = 1079, kToolbar = 1074, kSave = 1073, kDelete = 1149;

// Returns the entries in list order, so a test can compare a whole list at once. A failed count is
// CB_ERR, which is -1, so the loop is skipped and the result is empty. CB_GETLBTEXT is given no
// buffer size: an entry has to fit in 299 characters and its terminator.
std::vector<std::string> comboItems(HWND combo)
{
    std::vector<std::string> v;
    LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char b[300] = {};
        SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)b);
        v.push_back(b);
    }
    return v;
}

// The controls are children of the page and not of the sheet, so GetDlgItem needs the handle
// returned here.
HWND pageOf(HWND sheet)
{
    return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

// Types a name into the template box as a user would.
void typeName(HWND page, const char* name)
{
    HWND box = GetDlgItem(page, kName);
    SetWindowTextA(box, name);
    // The edit notification is sent by hand, so the page has handled the new name before this
    // function returns and the next step can rely on it.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(kName, CBN_EDITCHANGE), (LPARAM)box);
}

// Picks an entry by its shown text, so a rate has to be written with its comma, as in "48,000". If
// no entry has that text, the index is CB_ERR and CB_SETCURSEL clears the selection instead.
void choose(HWND page, int id, const char* text)
{
    HWND box = GetDlgItem(page, id);
    LRESULT i = SendMessageA(box, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
    SendMessageA(box, CB_SETCURSEL, i, 0);
    // CB_SETCURSEL changes the selection without notifying the parent. Without this message the
    // page would not learn of the choice.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)box);
}

class TemplateSheet : public ::testing::Test {
protected:
    // Gives the WAV type a stereo project of two outputs that may use several files, the setup in
    // which no built-in is hidden. A failed assertion here keeps the test body from running, so
    // the tests use wav_ unchecked.
    void SetUp() override
    {
        wav_ = types_.byExtension("wav");
        ASSERT_TRUE(wav_);
        WAVEFORMATEX f = projectFormat(2);
        wav_->SetProjectFormat(&f, 2, nullptr, nullptr, 0, nullptr, FALSE);
    }
    // Declared before types_, so the store scope is in place before the types are created and goes
    // away after them.
    TemplateStoreScope store_;
    ManagerTypes types_;
    IYqFileTypeObject* wav_ = nullptr;
};

}  // namespace

TEST_F(TemplateSheet, TypedNameIsSavedAndBuiltInNamesAreRefused)
{
    NEED_DISPLAY();
    // Position 0 is "Project Default" and 1 to 4 are the built-ins, so 2 opens the sheet on the
    // single stereo template.
    LONG position = 2;
    Driver d([&](Driver& d, DWORD thread) {
        HWND sheet = waitForDialog(thread, "Custom Settings");
        if (!d.expect(sheet != nullptr, "the sheet shows"))
            return;
        HWND page = pageOf(sheet);
        d.expectEq(guitest::shoot(sheet, "template_audio_page",
                                  {kName, {kDescription, guitest::Fit::width}, kFormat, kAttributes, kRate, kBits,
                                   kChannels, kToolbar}),
                   "", "the audio page as shown");
        d.expectEq(comboSelection(GetDlgItem(page, kName)), "Stereo, 44,100 Hz, 16 bit PCM", "opened on position 2");
        d.expectEq(itemText(page, kDescription), "Single Stereo, 44,100 Hz, 16 bit PCM wave file.", "its description");
        d.expect(comboItems(GetDlgItem(page, kName)).size() == 5, "Project Default and four built-ins");
        d.expectEq(comboSelection(GetDlgItem(page, kFormat)), "PCM", "the format");
        d.expectEq(comboSelection(GetDlgItem(page, kRate)), "44,100", "the rate");
        d.expectEq(comboSelection(GetDlgItem(page, kBits)), "16", "the bits");
        d.expectEq(comboSelection(GetDlgItem(page, kChannels)), "Stereo", "the channels");
        // The list ends at the 96,000 passed to EditTemplates below. With a limit of 48,000 the
        // mono test gets six rates instead of eight.
        d.expect(comboItems(GetDlgItem(page, kRate)).size() == 8, "rates up to 96,000 Hz");
        d.expect(comboItems(GetDlgItem(page, kBits)).size() == 3, "depths up to 24 bits");
        d.expect(comboItems(GetDlgItem(page, kChannels)) ==
                     std::vector<std::string>{"Mono", "Stereo", "Multiple Mono", "Multiple Stereo"},
                 "every channel choice of a stereo project of two outputs");

        // Built-in names are not overwritten or deleted.
        typeName(page, "Project Default");
        d.expectEq(refusalOf(thread, page, kSave),
                   "Can't modify the built-in 'Project Default' template. Please rename it before saving.",
                   "saving as Project Default");
        typeName(page, "Multiple Stereo, 44,100 Hz, 16 bit PCM");
        // The texts are compared exactly: this message ends without a full stop, while the one for
        // "Project Default" has one.
        d.expectEq(refusalOf(thread, page, kSave),
                   "Can't modify the built-in 'Multiple Stereo, 44,100 Hz, 16 bit PCM' template. Please rename it "
                   "before saving",
                   "saving as the last built-in");
        typeName(page, "Stereo, 44,100 Hz, 16 bit PCM");
        d.expectEq(refusalOf(thread, page, kDelete), "Can't delete the built-in 'Stereo, 44,100 Hz, 16 bit PCM' template.",
                   "deleting a built-in");
        // The store is read directly, not through the page, so this shows that neither the two
        // refused saves nor the refused delete wrote anything.
        d.expect(storedTemplateNames(store_, "{80A33477-DD7A-11D2-8761-00C04F8EF35F}").empty(), "nothing stored by the refusals");

        // A new name over the stereo built-in: stored, listed and selected.
        choose(page, kRate, "48,000");
        typeName(page, "My stereo 48k");
        // Sent and not posted: the save is finished when the call returns, so the checks below see
        // its effect on the store and the list.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(kSave, 0), 0);
        d.expect(storedTemplateNames(store_, "{80A33477-DD7A-11D2-8761-00C04F8EF35F}") == std::vector<std::string>{"My stereo 48k"}, "the typed name is stored");
        d.expectEq(comboSelection(GetDlgItem(page, kName)), "My stereo 48k", "and selected");
        d.expect(comboItems(GetDlgItem(page, kName)).size() == 6, "the list has one more entry");
        d.expectEq(comboSelection(GetDlgItem(page, kRate)), "48,000", "with its rate");
        d.expectEq(guitest::shoot(sheet, "template_audio_saved", {kName, kRate}), "", "after saving");
        // Posted, so the lambda can end without waiting for the sheet to act on the button.
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    // Blocks until the sheet is closed, so the Driver has to exist before this call. The last two
    // arguments limit the rates and bit depths that the page offers.
    HRESULT hr = wav_->EditTemplates(nullptr, &position, 0, nullptr, 96000, 24);
    EXPECT_EQ(d.failures(), "");
    EXPECT_EQ(hr, S_FALSE) << "cancelled";
    EXPECT_EQ(position, 2);
    // Cancel does not take back a template that was already saved: it stays in the list at 5,
    // behind "Project Default" and the four built-ins, while the caller's position is still 2.
    EXPECT_EQ(templateName(wav_, 5), "My stereo 48k");
}

// Changing a setting and pressing OK without saving stores "<untitled>";
// a second time replaces it.
TEST_F(TemplateSheet, OkWithoutSavingStoresUntitled)
{
    NEED_DISPLAY();
    // Both rounds share the fixture's store, so the second one starts with an "<untitled>" already
    // present. A single name after each round shows that it was replaced and not added to.
    for (const char* rate : {"22,050", "32,000"}) {
        // Set again for each round, because OK moves the position to 5 and the second round also
        // has to start from the mono built-in.
        LONG position = 1;
        Driver d([&](Driver& d, DWORD thread) {
            HWND sheet = waitForDialog(thread, "Custom Settings");
            if (!d.expect(sheet != nullptr, "the sheet shows"))
                return;
            HWND page = pageOf(sheet);
            choose(page, kRate, rate);
            PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        });
        HRESULT hr = wav_->EditTemplates(nullptr, &position, 0, nullptr, 96000, 24);
        EXPECT_EQ(d.failures(), "");
        EXPECT_EQ(hr, S_OK) << rate;
        EXPECT_EQ(storedTemplateNames(store_, "{80A33477-DD7A-11D2-8761-00C04F8EF35F}"), std::vector<std::string>{"<untitled>"});
        // OK hands back the position of the template it stored: "Project Default" at 0, the
        // built-ins at 1 to 4, then "<untitled>" at 5.
        EXPECT_EQ(position, 5);
        ASSERT_EQ(wav_->SelectTemplate(position), S_OK);
        char text[300] = {};
        wav_->GetTemplateDescription(position, text, sizeof(text));
        EXPECT_STREQ(text, "Last used template that you didn't save...");
        LONG files = 0, streams = 0;
        BYTE header[20];
        ASSERT_EQ(wav_->GetRenderParams(&files, nullptr, nullptr, nullptr, (WAVEFORMATEX*)header, &streams, nullptr),
                  S_OK);
        // The first character tells the rounds apart: "22,050" starts with 2 and expects 22050,
        // "32,000" expects 32000.
        EXPECT_EQ(((WAVEFORMATEX*)header)->nSamplesPerSec, rate[0] == '2' ? 22050u : 32000u);
        EXPECT_EQ(((WAVEFORMATEX*)header)->nChannels, 1) << "made from the mono built-in";
    }
}

// Covers the opposite project to the fixture's: one channel, one output and a single file.
// Templates for several files disappear from the names, and the channel list shrinks to "Mono",
// yet the single stereo built-in can still be picked.
TEST_F(TemplateSheet, SingleFileMonoProjectOffersFewerChoices)
{
    NEED_DISPLAY();
    WAVEFORMATEX mono = projectFormat(1);
    // Replaces the stereo project that SetUp set.
    wav_->SetProjectFormat(&mono, 1, nullptr, nullptr, 0, nullptr, TRUE);
    LONG position = 0;
    Driver d([&](Driver& d, DWORD thread) {
        HWND sheet = waitForDialog(thread, "Custom Settings");
        if (!d.expect(sheet != nullptr, "the sheet shows"))
            return;
        HWND page = pageOf(sheet);
        d.expect(comboItems(GetDlgItem(page, kChannels)) == std::vector<std::string>{"Mono"}, "only Mono");
        d.expect(comboItems(GetDlgItem(page, kRate)) ==
                     std::vector<std::string>{"8,000", "11,025", "22,050", "32,000", "44,100", "48,000"},
                 "rates up to 48,000 Hz");
        d.expect(comboItems(GetDlgItem(page, kName)) ==
                     std::vector<std::string>{"Project Default", "Mono, 44,100 Hz, 16 bit PCM",
                                              "Stereo, 44,100 Hz, 16 bit PCM"},
                 "the multiple-output built-ins are hidden");
        d.expectEq(itemText(page, kDescription), "Single Mono, 44,100 Hz, 16 bit PCM wave file.",
                   "Project Default of a mono project");
        d.expectEq(comboSelection(GetDlgItem(page, kAttributes)), "44,100 Hz, 16 bit, Mono", "the attributes");
        d.expectEq(guitest::shoot(sheet, "template_audio_mono", {kName, kChannels, kAttributes}), "", "as shown");
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    HRESULT hr = wav_->EditTemplates(nullptr, &position, 0, nullptr, 48000, 16);
    EXPECT_EQ(d.failures(), "");
    // OK on an untouched page counts as no change: S_FALSE, the same position and nothing stored,
    // unlike the test above, where one changed rate was enough to store "<untitled>".
    EXPECT_EQ(hr, S_FALSE) << "nothing changed";
    EXPECT_EQ(position, 0);
    EXPECT_TRUE(storedTemplateNames(store_, "{80A33477-DD7A-11D2-8761-00C04F8EF35F}").empty());
}

// The AIFF type's sheet: its own caption and page title strings, the one
// format "PCM" and its two built-ins.
TEST_F(TemplateSheet, AiffSheetOffersPcmOnly)
{
    NEED_DISPLAY();
    IYqFileTypeObject* aif = types_.byExtension("aif");
    ASSERT_TRUE(aif);
    WAVEFORMATEX f = projectFormat(2);
    aif->SetProjectFormat(&f, 1, nullptr, nullptr, 0, nullptr, FALSE);
    // Position 2 is the 48 kHz built-in, which is why the description and the rate below show
    // 48,000 and not the project's rate.
    LONG position = 2;
    Driver d([&](Driver& d, DWORD thread) {
        HWND sheet = waitForDialog(thread, "Custom Settings");
        if (!d.expect(sheet != nullptr, "the sheet shows"))
            return;
        HWND page = pageOf(sheet);
        d.expect(comboItems(GetDlgItem(page, kFormat)) == std::vector<std::string>{"PCM"}, "the single format PCM");
        d.expect(comboItems(GetDlgItem(page, kName)) ==
                     std::vector<std::string>{"Project Default", "Stereo, 44.1 kHz, 16 bit PCM",
                                              "Stereo, 48 kHz, 16 bit PCM"},
                 "Project Default and the two built-ins");
        // The template's name writes the rate as "48 kHz" and its description as "48,000 Hz", so
        // the two texts have to be checked separately.
        d.expectEq(itemText(page, kDescription), "Simple Stereo, 48,000 Hz, 16 bit PCM aiff file.", "its description");
        d.expectEq(comboSelection(GetDlgItem(page, kRate)), "48,000", "the rate");
        d.expectEq(guitest::shoot(sheet, "template_aiff_page", {kName, kFormat, kAttributes}), "", "as shown");
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    EXPECT_EQ(aif->EditTemplates(nullptr, &position, 0, nullptr, 96000, 24), S_FALSE);
    EXPECT_EQ(d.failures(), "");
    EXPECT_EQ(position, 2);
}
