// The project properties sheet driven as a user does: pages edited and
// applied to the current project as one undoable action, typed values kept
// in their ranges, Cancel with the defaults box, the New Project sheet over
// a record of the defaults; and the broadcast cart dialog with the file
// name its cart number gives.
#include <windows.h>
#include <gtest/gtest.h>
#include <commctrl.h>
#include <prsht.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "appfixture.h"
#include "jobframe.h"
#include "talun/engine.h"
#include "talun/prefs.h"
#include "talun/projectcmd.h"
#include "talun/projprops.h"
#include "talun/undo.h"
#include "yqfileio/markers.h"
#include "../kernel/dialogdriver.h"
#include "windowcapture.h"
#include "../../app/project/projpropsinternal.h"

#include "projpropsreach.h"
namespace {

// The summary list is keyed by the four-character ids of a RIFF INFO list, INAM for the title and
// IART for the artist, so the tests ask for a text by the id it is stored under.
constexpr FOURCC kTitle = mmioFOURCC('I', 'N', 'A', 'M');
constexpr FOURCC kArtist = mmioFOURCC('I', 'A', 'R', 'T');

// Reads one text of a summary list. An item that is not in the list comes back as null and is
// turned into "", which keeps std::string from being built from null and lets a test compare a
// missing item with "".
std::string summaryText(const _summarylisttag* list, FOURCC id)
{
    const char* t = YqSummary_GetItemText(list, id);
    return t ? t : "";
}

// The sheet answers with the window of the page in front. The page's fields are children of that
// window, not of the sheet, so GetDlgItem for an IDC_PP_ control needs this handle.
HWND currentPage(HWND sheet) { return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0); }

// Brings a page to the front by its zero-based index and returns its window. A property sheet
// normally creates a page's window when the page is first shown, so the handle has to be asked for
// after the switch; the handle of the page before would not find the new page's fields.
HWND showPage(HWND sheet, int index)
{
    SendMessageA(sheet, PSM_SETCURSEL, (WPARAM)index, 0);
    return currentPage(sheet);
}

// Types a text into a page's field as the keyboard would leave it, then
// leaves the field (the page reads it on the change and on the focus loss).
void typeInto(HWND page, int id, const char* text)
{
    HWND field = GetDlgItem(page, id);
    SendMessageA(field, WM_SETTEXT, 0, (LPARAM)text);
    // WM_SETTEXT makes a single-line edit report EN_CHANGE by itself, but the keyboard focus does
    // not move here, so the notice of the focus loss is sent by hand. The range checks read the
    // field after it, for example "300" shown as "240.000".
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), (LPARAM)field);
}

// Chooses a list entry by its text, as a click in the drop-down does.
bool choose(HWND page, int id, const char* text)
{
    HWND list = GetDlgItem(page, id);
    // The start index -1 makes the search cover the whole list from its first entry. A text that
    // is not listed gives CB_ERR, which is negative, and choose then answers false without
    // touching the selection.
    const LRESULT at = SendMessageA(list, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
    if (at < 0)
        return false;
    SendMessageA(list, CB_SETCURSEL, (WPARAM)at, 0);
    // CB_SETCURSEL changes the selection without telling the parent, so the page would not learn
    // of the choice unless the notice is sent here.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)list);
    return true;
}

// Leaves the box checked whatever its state was, so a second call does not clear it. BM_SETCHECK
// sends no notice to the page, hence the BN_CLICKED after it, which must come second because the
// page can then read the new state.
void tick(HWND page, int id)
{
    SendDlgItemMessageA(page, id, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(page, id));
}

// Posted, not sent: the sheet handles the button in its own message loop, and the driver's
// function can return without waiting for the pages to be applied and the sheet to close.
void press(HWND sheet, int button) { PostMessageA(sheet, PSM_PRESSBUTTON, (WPARAM)button, 0); }

// Makes the test project the shell's current project and gives it known start values: a title,
// tempo 120, time format 1, no ruler offset, two buses, 44100 Hz and 16 bits. The tests compare
// against these after a Cancel or an undo.
class ProjectProperties : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        frame = createJobFrame("TalunProjPropsTestFrame");
        ASSERT_NE(frame, nullptr);
        appdoubles::shell().mainFrame = frame;
        appdoubles::shell().currentProject = doc;
        // A whole copy of the preferences, because a sheet closed with the defaults box ticked
        // writes into g_Prefs. TearDown puts the copy back so that one test's defaults do not
        // reach the next.
        savedPrefs = g_Prefs;
        YqSummary_SetItem(&doc->Summary, kTitle, "Old Title");
        doc->Time.dTempo = 120.0;
        doc->Time.eFormat = 1;
        doc->Time.ntRulerOffset = 0;
        YQAUDIOSETTINGS a{1, 2, 0, 0, 44100, 16};
        Project_SetAudioSettings(doc, &a);
        // Comes after the other setup steps, so that the history starts empty whatever those steps
        // recorded, and undoCount counts what the test itself did.
        UndoHist_Clear(doc);
    }
    // The shell's pointers are cleared before the frame is destroyed and the base fixture takes
    // its own setup down, so that the shell is not left pointing at a window or a project that is
    // gone.
    void TearDown() override
    {
        g_Prefs = savedPrefs;
        appdoubles::shell().mainFrame = nullptr;
        appdoubles::shell().currentProject = nullptr;
        DestroyWindow(frame);
        AppDocument::TearDown();
    }
    LONG undoCount()
    {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);  // 0: the number of undo steps
        return (LONG)n;
    }
    // Builds a throw-away menu holding just the Undo item and lets the program write its text. The
    // placeholder "x" would come back if the update left the item alone, so a comparison with the
    // real text also proves that the item was found by its command id.
    std::string undoMenuText()
    {
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, IDM_EDIT_UNDO, "x");
        Undo_UpdateEditMenu(menu);
        char t[256] = "";
        GetMenuStringA(menu, IDM_EDIT_UNDO, t, sizeof(t), MF_BYCOMMAND);
        DestroyMenu(menu);
        return t;
    }
    // Opens the sheet on the test project with the project's own callbacks and returns when the
    // sheet has closed. The tests expect TRUE after OK with edits, and FALSE after Cancel or when
    // another sheet is already open.
    BOOL showSheet(int page = PROJPROPS_PAGE_SUMMARY)
    {
        return ProjProps_ShowSheet(nullptr, page, ProjProps_InitFromProject, ProjProps_ApplyToProject,
                                   ProjProps_StoreAsDefaults, doc);
    }
    HWND frame = nullptr;
    tPREFS savedPrefs;
};

}  // namespace

// Summary, ruler and audio edited on their pages, then OK: the project takes
// every change, the typed values within their ranges, and the whole sheet is
// one undo step that puts everything back.
TEST_F(ProjectProperties, PagesApplyToTheProjectAsOneUndoStep)
{
    std::vector<std::string> rates;
    // The driver has to exist before showSheet is called, because that call does not return while
    // the sheet is open. Its function waits for the window by its title, makes the edits and
    // presses the button that ends the call.
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        HWND sheet = dialogtest::waitForDialog(thread, "Project Properties");
        if (!d.expect(sheet != nullptr, "the sheet opens"))
            return;
        d.expectEq(dialogtest::tabTitle(sheet, 0) + "|" + dialogtest::tabTitle(sheet, 1) + "|" +
                       dialogtest::tabTitle(sheet, 2) + "|" + dialogtest::tabTitle(sheet, 3),
                   "Summary|Audio|Video|Ruler", "the four pages");
        HWND page = currentPage(sheet);
        d.expectEq(dialogtest::itemText(page, IDC_PP_TITLE), "Old Title", "the project's title is shown");
        d.expect(IsWindowVisible(GetDlgItem(page, IDC_PP_CARTINFO)) != FALSE, "the cart button shows");
        // Apply belongs to the sheet and not to a page, so it is looked up in the sheet's window
        // by its control id.
        d.expect(!IsWindowEnabled(GetDlgItem(sheet, 0x3021)), "Apply waits for an edit");
        d.expectEq(guitest::shoot(sheet, "projprops_summary", {IDC_PP_TITLE, IDC_PP_COMMENTS, IDC_PP_CARTINFO}),
                   "", "the summary page as shown");
        typeInto(page, IDC_PP_TITLE, "New Title");
        typeInto(page, IDC_PP_ARTIST, "The Band");
        d.expect(IsWindowEnabled(GetDlgItem(sheet, 0x3021)) != FALSE, "an edit enables Apply");

        page = showPage(sheet, PROJPROPS_PAGE_RULER);
        d.expectEq(dialogtest::itemText(page, IDC_PP_TEMPO), "120.000", "the tempo");
        d.expect(choose(page, IDC_PP_TIMEFORMAT, "Seconds"), "the Seconds format is listed");
        // Typed after Seconds has been chosen, and the project ends up with a start of ten
        // seconds. Keep this order, since the text "10" carries no unit of its own.
        typeInto(page, IDC_PP_RULERSTART, "10");
        typeInto(page, IDC_PP_TEMPO, "300");
        d.expectEq(dialogtest::itemText(page, IDC_PP_TEMPO), "240.000", "a tempo above 240 becomes 240");
        d.expectEq(guitest::shoot(sheet, "projprops_ruler", {IDC_PP_TIMEFORMAT, IDC_PP_TEMPO, IDC_PP_BEATNOTE}), "",
                   "the ruler page as shown");

        page = showPage(sheet, PROJPROPS_PAGE_AUDIO);
        d.expectEq(dialogtest::itemText(page, IDC_PP_BUSES), "2", "the bus count");
        typeInto(page, IDC_PP_BUSES, "0");
        d.expectEq(dialogtest::itemText(page, IDC_PP_BUSES), "1", "no busses becomes one");
        typeInto(page, IDC_PP_BUSES, "99");
        d.expectEq(dialogtest::itemText(page, IDC_PP_BUSES), "26", "more than the maximum becomes the maximum");
        // 3 lies within the range of 1 to 26 shown by the two entries before it, so it stands as
        // typed and is the count expected in the project after OK.
        typeInto(page, IDC_PP_BUSES, "3");
        HWND rate = GetDlgItem(page, IDC_PP_RATE);
        // The rate is a combo box, whose focus loss is reported as CBN_KILLFOCUS and not
        // EN_KILLFOCUS, so typeInto cannot be used for it. 12345 is not one of the standard rates;
        // the list is read afterwards to see where it went.
        SendMessageA(rate, WM_SETTEXT, 0, (LPARAM)"12345");
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_PP_RATE, CBN_KILLFOCUS), (LPARAM)rate);
        rates = dialogtest::comboItems(page, IDC_PP_RATE);
        d.expect(choose(page, IDC_PP_BITS, "24"), "24 bits are listed");
        d.expectEq(guitest::shoot(sheet, "projprops_audio", {IDC_PP_BUSES, IDC_PP_RATE, IDC_PP_BITS}), "",
                   "the audio page as shown");
        press(sheet, PSBTN_OK);
    });
    EXPECT_TRUE(showSheet());
    EXPECT_EQ("", driver.failures());
    // The typed rate has joined the list in numeric order, between 11025 and 22050. An order by
    // text would have put "8000" after "48000".
    EXPECT_EQ(rates, (std::vector<std::string>{"8000", "11025", "12345", "22050", "32000", "44100", "48000",
                                               "88200", "96000"}));
    EXPECT_EQ(summaryText(&doc->Summary, kTitle), "New Title");
    EXPECT_EQ(summaryText(&doc->Summary, kArtist), "The Band");
    EXPECT_EQ(doc->Time.dTempo, 240.0);
    // Setup left the format at 1; 2 is the value that choosing "Seconds" on the ruler page stores.
    EXPECT_EQ(doc->Time.eFormat, 2);
    // Times are counted in units of 100 ns, so ten seconds are 10 x 10,000,000 = 100,000,000. The
    // offset has the opposite sign of the start that was typed.
    EXPECT_EQ(doc->Time.ntRulerOffset, -100000000LL) << "a start of 10 seconds";
    YQAUDIOSETTINGS a{};
    Project_GetAudioSettings(doc, &a);
    EXPECT_EQ(a.nSampleRate, 12345u);
    EXPECT_EQ(a.nBitsPerSample, 24u);
    EXPECT_EQ(a.cBuses, 3u);

    EXPECT_EQ(undoCount(), 1);
    EXPECT_EQ(undoMenuText(), "&Undo Project Properties Change\bCtrl+Z");
    DWORD bits = 0;
    // One step must undo the edits of all three pages. The title, tempo, ruler offset and audio
    // settings are checked one after the other because they live in different parts of the
    // project.
    ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
    EXPECT_EQ(summaryText(&doc->Summary, kTitle), "Old Title");
    EXPECT_EQ(doc->Time.dTempo, 120.0);
    EXPECT_EQ(doc->Time.ntRulerOffset, 0);
    Project_GetAudioSettings(doc, &a);
    EXPECT_EQ(a.nSampleRate, 44100u);
    EXPECT_EQ(a.nBitsPerSample, 16u);
    EXPECT_EQ(a.cBuses, 2u);
}

// Cancel leaves the project and its history alone; with the defaults box
// ticked the sheet's present values still become the new projects' defaults.
TEST_F(ProjectProperties, CancelKeepsTheProjectButStoresTickedDefaults)
{
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        HWND sheet = dialogtest::waitForDialog(thread, "Project Properties");
        if (!d.expect(sheet != nullptr, "the sheet opens"))
            return;
        HWND page = currentPage(sheet);
        // Selecting the page that is already in front changes nothing, so the same window coming
        // back proves that the sheet opened at the page asked for.
        d.expect(page == showPage(sheet, PROJPROPS_PAGE_RULER), "the sheet starts at the ruler page");
        typeInto(page, IDC_PP_TEMPO, "0.5");
        d.expectEq(dialogtest::itemText(page, IDC_PP_TEMPO), "1.000", "a tempo below 1 becomes 1");
        typeInto(page, IDC_PP_TEMPO, "96.5");
        tick(page, IDC_PP_DEFAULTS);
        page = showPage(sheet, PROJPROPS_PAGE_SUMMARY);
        // The box was ticked on the ruler page, so finding it checked on the summary page shows
        // that its state belongs to the sheet and is carried to each page shown later.
        d.expect(IsDlgButtonChecked(page, IDC_PP_DEFAULTS) == BST_CHECKED, "every page shows the box");
        typeInto(page, IDC_PP_ARTIST, "Default Artist");
        // A rate above the list's: at its end, chosen.
        page = showPage(sheet, PROJPROPS_PAGE_AUDIO);
        const std::vector<std::string> rates = dialogtest::comboItems(page, IDC_PP_RATE);
        d.expect(!rates.empty() && rates.back() == "176400", "176400 ends the list");
        d.expectEq(dialogtest::itemText(page, IDC_PP_RATE), "176400", "the project's rate is chosen");
        press(sheet, PSBTN_CANCEL);
    });
    // Set after the driver was made but before the sheet opens: the driver is still waiting for
    // the window, so the page is filled from the 176400 Hz given here.
    YQAUDIOSETTINGS high{1, 2, 0, 0, 176400, 16};
    Project_SetAudioSettings(doc, &high);
    EXPECT_FALSE(showSheet(PROJPROPS_PAGE_RULER));
    EXPECT_EQ("", driver.failures());
    EXPECT_EQ(doc->Time.dTempo, 120.0);
    EXPECT_EQ(summaryText(&doc->Summary, kArtist), "");
    // Neither the cancelled sheet nor the direct change of the audio settings above has left an
    // undo step.
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(g_Prefs.DefaultTempo, 96.5);
    EXPECT_EQ(g_Prefs.NewProjectSampleRate, 176400);
    EXPECT_EQ(g_Prefs.NewProjectBusCount, 2);
    // The summary page's edits were never applied: the working summary has
    // the project's texts.
    EXPECT_STREQ(g_Prefs.SummaryTitle, "Old Title");
    EXPECT_STREQ(g_Prefs.SummaryArtist, savedPrefs.SummaryArtist);
}

// While a sheet is open another request is refused at once, without a
// window; New Project opens its own sheet over a record of the defaults:
// no Apply button, no cart button, and only a page's apply confirms it.
TEST_F(ProjectProperties, NewProjectSheetAndOneSheetAtATime)
{
    // Starts as TRUE so that the FALSE expected at the end can come from the refused call alone;
    // if the driver gives up early, the test fails.
    BOOL second = TRUE;
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        HWND sheet = dialogtest::waitForDialog(thread, "Project Properties");
        if (!d.expect(sheet != nullptr, "the sheet opens"))
            return;
        d.expect(ProjProps_GetSheetWindow() == sheet, "the open sheet's window");
        // Called while the first sheet is open, from the driver's function. It has to return at
        // once, since the Cancel that closes the first sheet is pressed after it.
        second = showSheet();
        press(sheet, PSBTN_CANCEL);
    });
    EXPECT_FALSE(showSheet());
    EXPECT_EQ("", driver.failures());
    EXPECT_FALSE(second);

    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        dialogtest::Driver newSheet([&](dialogtest::Driver& d, DWORD thread) {
            HWND sheet = dialogtest::waitForDialog(thread, "New Project");
            if (!d.expect(sheet != nullptr, "File New opens the sheet"))
                return;
            HWND page = currentPage(sheet);
            // The button may be missing from the sheet or be there and hidden; both count as
            // having no Apply button.
            d.expect(GetDlgItem(sheet, 0x3021) == nullptr || !IsWindowVisible(GetDlgItem(sheet, 0x3021)),
                     "no Apply button");
            d.expect(!IsWindowVisible(GetDlgItem(page, IDC_PP_CARTINFO)), "no cart button for a new project");
            typeInto(page, IDC_PP_TITLE, "Fresh Start");
            page = showPage(sheet, PROJPROPS_PAGE_RULER);
            typeInto(page, IDC_PP_TEMPO, "90");
            if (confirm)
                d.expectEq(guitest::shoot(sheet, "projprops_newproject", {IDC_PP_TEMPO}), "", "the sheet as shown");
            press(sheet, confirm ? PSBTN_OK : PSBTN_CANCEL);
        });
        YQNEWPROJECT settings{};
        // Answers S_OK for Cancel as well as for OK. Which of the two it was is told by fCancelled
        // alone, so a caller has to look at it before using the settings.
        ASSERT_EQ(S_OK, ProjectCmd_NewProjectSettings(TRUE, &settings));
        EXPECT_EQ("", newSheet.failures());
        EXPECT_EQ(settings.fCancelled != FALSE, !confirm);
        if (confirm) {
            EXPECT_EQ(summaryText(&settings.Summary, kTitle), "Fresh Start");
            EXPECT_EQ(settings.Time.dTempo, 90.0);
        }
        // Freed in both rounds: the summary list belongs to the caller even when the sheet was
        // cancelled.
        YqSummary_Free(&settings.Summary);
    }
    EXPECT_EQ(undoCount(), 0) << "the project's history is not touched";
}

// Fewer buses: the tracks that played into a removed bus go to the first.
TEST_F(ProjectProperties, FewerBusesRerouteTheirTracks)
{
    appdoubles::shell().currentProject = nullptr;  // no undo action around it
    YQAUDIOSETTINGS four{1, 4, 0, 0, 44100, 16};
    Project_SetAudioSettings(doc, &four);
    std::vector<YQTRACK*> tracks;
    for (LONG bus : {0, 1, 2, 3}) {
        tracks.push_back(addTrack(YQMT_AUDIO));
        tracks.back()->Audio.ixOut = bus;
    }
    tPROJPROPSHEET sheet;
    memset(&sheet, 0, sizeof(sheet));
    sheet.pTarget = doc;
    // Fills the sheet record from the project as opening the sheet would. No page exists in this
    // test, so the two flags that the apply looks at are set by hand below.
    ProjProps_InitFromProject(&sheet, doc);
    sheet.Audio.cBuses = 2;
    sheet.fChangedSinceApply = 1;
    sheet.fAudioApplied = 1;
    EXPECT_TRUE(ProjProps_ApplyToProject(&sheet));
    EXPECT_EQ(sheet.fApplied, 1);
    EXPECT_EQ(sheet.fChangedSinceApply, 0);
    std::vector<LONG> buses;
    for (YQTRACK* t : tracks)
        buses.push_back(t->Audio.ixOut);
    // Buses 0 and 1 still exist, so their tracks stay where they were; the tracks on buses 2 and 3
    // lost theirs and play into bus 0.
    EXPECT_EQ(buses, (std::vector<LONG>{0, 1, 0, 0}));
    YQAUDIOSETTINGS a{};
    Project_GetAudioSettings(doc, &a);
    EXPECT_EQ(a.cBuses, 2u);
    // Nothing left to apply: the next call changes nothing.
    sheet.fAudioApplied = 1;
    // fAudioApplied alone is not enough. The first call cleared fChangedSinceApply, and with that
    // flag at 0 the apply answers FALSE.
    EXPECT_FALSE(ProjProps_ApplyToProject(&sheet));
    YqSummary_Free(&sheet.Summary);
}

// The Video page describes the Video Ruler's first event: its frame size,
// length, rate, a data rate from the file's size, and a compression code
// without a codec as "Unknown"; the override box enables the reference
// rate, whose typed value the project takes.
TEST_F(ProjectProperties, VideoPageShowsTheRulerVideoAndOverridesItsRate)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    // The process id in the name keeps two test runs at the same time from writing to and deleting
    // each other's file.
    const std::string file = std::string(temp) + "talun_pp_video_" + std::to_string(GetCurrentProcessId()) + ".avi";
    {
        // The content is no real video; its size is what counts. 250 x 1024 bytes over the media's
        // 5 seconds give the 50 KB/Sec expected on the page.
        std::vector<char> bytes(250 * 1024, 'v');
        FILE* f = fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    // Five seconds with 50 frames, from which the page works out the 10.000 frames a second
    // expected below.
    TestMedia media(YQMT_VIDEO, sec(5), 50);
    media.bih.biCompression = mmioFOURCC('Q', 'Z', 'X', 'J');
    lstrcpynA(media.media.szFilePath, file.c_str(), MAX_PATH);
    YQTRACK* ruler = Project_GetVideoRulerTrack(doc);
    ASSERT_NE(ruler, nullptr);
    YQTRACKEVENT* e = addEvent(ruler, 0, sec(5));
    ASSERT_NE(addTake(e, media, 0, sec(5)), nullptr);
    // The override is off, yet its rate of 15 is stored. The page shows that rate in a disabled
    // field, and ticking the box enables it.
    Project_SetOverrideFrameRate(doc, FALSE, 15.0);
    const double ownRate = Project_GetFrameRate(doc);

    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        HWND sheet = dialogtest::waitForDialog(thread, "Project Properties");
        if (!d.expect(sheet != nullptr, "the sheet opens"))
            return;
        HWND page = currentPage(sheet);
        d.expectEq(dialogtest::itemText(page, IDC_PP_FRAMESIZE), "64x48x32", "the frame size");
        d.expectEq(dialogtest::itemText(page, IDC_PP_VIDEOLENGTH), "50 Frames", "the length");
        d.expectEq(dialogtest::itemText(page, IDC_PP_FRAMERATE), "10.000", "the file's rate");
        d.expectEq(dialogtest::itemText(page, IDC_PP_DATARATE), "50 KB/Sec", "250 KB over 5 seconds");
        d.expectEq(dialogtest::itemText(page, IDC_PP_COMPRESSION), "Unknown", "no codec for the code");
        const std::string shown = dialogtest::itemText(page, IDC_PP_VIDEOFILE);
        // The folder for temporary files differs between machines and a long path may be shortened
        // in the middle, so the ending is the part that can be compared.
        d.expect(shown.size() >= 4 && shown.compare(shown.size() - 4, 4, ".avi") == 0, "the file: " + shown);
        d.expectEq(dialogtest::itemText(page, IDC_PP_REFRATE), "15.000", "the reference rate");
        d.expect(!IsWindowEnabled(GetDlgItem(page, IDC_PP_REFRATE)), "no override: the rate waits");
        d.expectEq(guitest::shoot(sheet, "projprops_video",
                                  {IDC_PP_OVERRIDE, IDC_PP_FRAMESIZE, IDC_PP_VIDEOLENGTH, IDC_PP_DATARATE,
                                   guitest::Control(IDC_PP_VIDEOFILE, guitest::Fit::none)}),
                   "", "the video page as shown");
        tick(page, IDC_PP_OVERRIDE);
        d.expect(IsWindowEnabled(GetDlgItem(page, IDC_PP_REFRATE)) != FALSE, "the override enables the rate");
        typeInto(page, IDC_PP_REFRATE, "2000");
        d.expectEq(dialogtest::itemText(page, IDC_PP_REFRATE), "1000.000", "at most 1000 frames a second");
        typeInto(page, IDC_PP_REFRATE, "12.5");
        press(sheet, PSBTN_OK);
    });
    EXPECT_TRUE(showSheet(PROJPROPS_PAGE_VIDEO));
    EXPECT_EQ("", driver.failures());
    EXPECT_TRUE(Project_IsFrameRateOverridden(doc));
    EXPECT_EQ(Project_GetOverrideFrameRate(doc), 12.5);
    EXPECT_EQ(doc->Time.dFrameRate, 12.5) << "the ruler counts frames at the override";
    EXPECT_EQ(undoCount(), 1);
    DWORD bits = 0;
    ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
    EXPECT_FALSE(Project_IsFrameRateOverridden(doc));
    EXPECT_EQ(Project_GetFrameRate(doc), ownRate);
    DeleteFileA(file.c_str());
}

// A path wider than its field loses a middle part to "...": cut before a
// separator after the third character, the first form that fits.
TEST_F(ProjectProperties, LongPathsAreShortenedInTheMiddle)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    // Measures in the same device context and font that shortenPath is given, so the limits in the
    // table hold whatever the font's real widths are.
    auto width = [&](const char* text) {
        SIZE s{};
        GetTextExtentPoint32A(dc, text, (int)strlen(text), &s);
        return (int)s.cx;
    };
    const char* path = "C:\\first folder\\second folder name\\third\\take.wav";
    // Each limit but the last is exactly the width of the text expected, so a form as wide as the
    // field must count as fitting. One pixel less and the next shorter form would be chosen.
    const struct {
        int width;
        const char* shown;
    } cases[] = {
        {width(path), path},
        {width("C:\\fi...\\third\\take.wav"), "C:\\fi...\\third\\take.wav"},
        {width("...\\third\\take.wav"), "...\\third\\take.wav"},
        {width("...\\take.wav"), "...\\take.wav"},
        {1, "...\\take.wav"},  // nothing fits: the last form tried
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        char out[MAX_PATH] = "";
        project::shortenPath(dc, path, c.width, out, sizeof(out));
        EXPECT_STREQ(out, c.shown);
    }
    // The context's first font goes back in before the context is deleted, as GDI asks for objects
    // selected into it.
    SelectObject(dc, old);
    DeleteDC(dc);
}

// The engine connection opens the current project's sheet at its Audio
// page; nothing applied answers 1.
TEST_F(ProjectProperties, EngineConnectionOpensTheAudioPage)
{
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        HWND sheet = dialogtest::waitForDialog(thread, "Project Properties");
        if (!d.expect(sheet != nullptr, "the sheet opens"))
            return;
        HWND page = currentPage(sheet);
        d.expect(GetDlgItem(page, IDC_PP_BUSES) != nullptr, "the Audio page is shown first");
        press(sheet, PSBTN_CANCEL);
    });
    EXPECT_EQ(Engine_ShowProjectProperties(frame, 0), 1);
    EXPECT_EQ("", driver.failures());
    appdoubles::shell().currentProject = nullptr;
    // No driver is waiting here; a sheet that opened after all would stay open and hold the test.
    EXPECT_EQ(Engine_ShowProjectProperties(frame, 0), 1) << "without a project nothing opens";
}
