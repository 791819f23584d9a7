// Error box and error details: the texts the box shows, its details part,
// the details rules, and the common-dialog error mapping.
#include <gtest/gtest.h>
#include <windows.h>
#include <cderr.h>
#include <string>
#include <thread>
#include "talunk.h"
#include "dialogdriver.h"
#include "windowcapture.h"

using namespace dialogtest;

namespace {

// Drives the error box from a helper thread while the test thread waits inside the modal call, and
// checks the same texts through the call that needs no window. The pending detail lines are state
// shared by the whole process, so a test has to clear them before it relies on them. A box test
// first creates a Driver, then makes the blocking call, and only afterwards reads what the driver
// collected. The later tests need no window and check how detail lines are accepted or refused and
// how error codes turn into sentences.
const char* const kTitle = "Talun Error Test";
// Reason text expected for YQ_E_WRITE. Two tests with different context sentences share it, so a
// change of wording is made once.
const char* const kWriting =
    "An error occurred writing the file. Make sure you have write access to the file/folder and that there is "
    "enough free space.";

class ErrorBoxTest : public ::testing::Test {
protected:
    // The title set here is the one the drivers search for, so it has to be in place before a box
    // opens. The details are cleared because an earlier test may have left lines behind, and those
    // would add a details part to the next box.
    void SetUp() override
    {
        YqMsgBoxSetAppData(GetModuleHandleA(nullptr), nullptr, kTitle);
        YqErrorHandler_DetailsInit();
        owner_ = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 60, 80, 700, 500, nullptr, nullptr,
                                 nullptr, nullptr);
    }
    void TearDown() override
    {
        // The details are cleared again because the cancel test leaves its line pending on
        // purpose.
        DestroyWindow(owner_);
        YqErrorHandler_DetailsInit();
    }
    HWND owner_ = nullptr;
};

// Shows one error box, reads its text and presses its first button.
std::string shownText(HWND owner, int context, HRESULT hr, const char* argument, BOOL warning, int* answer,
                      std::string* failures)
{
    // Written by the driver's lambda while this thread sits in the message box call, and returned
    // after the driver's failures have been collected.
    std::string text;
    Driver driver([&](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, kTitle);
        if (!d.expect(dlg != nullptr, "no error box"))
            return;
        // The text must be read before the button is pressed, since the press closes the box and
        // its controls go with it.
        text = itemText(dlg, YQMB_ID_TEXT);
        pressButton(dlg, IDOK);
    });
    *answer = YqErrorHandler_MsgBox(owner, MB_OK | MB_ICONEXCLAMATION, context, hr, argument, warning);
    *failures = driver.failures();
    return text;
}

}  // namespace

TEST_F(ErrorBoxTest, ShowsContextReasonAndExpandsToTheDetails)
{
    // The path contains a percent sign and a "$(" sequence, so the test would notice if the
    // argument were used as a format string instead of being inserted literally.
    const char* project = "C:\\Projects\\Harbour 100% $(AppName).tln";
    ASSERT_EQ(YqErrorHandler_DetailsAddString(YQ_E_WRITE, "Writing chunk %d of %s", 3, "take.wav"), S_OK);
    // Outside text goes in as it stands: neither "%" nor "$(" is formatted.
    ASSERT_EQ(YqErrorHandler_DetailsAddText(YQ_E_WRITE, "Disk of 50% $(AppName) is full"), S_OK);
    // With several lines added, the error reported is the one given with the accepted add. Both
    // lines here carry the same code.
    EXPECT_EQ(YqErrorHandler_GetLastError(), YQ_E_WRITE);

    Driver driver([&](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, kTitle);
        if (!d.expect(dlg != nullptr, "no error box"))
            return;
        // The box text is the context sentence with the argument and a full stop, then an empty
        // line, then the reason for the HRESULT.
        d.expectEq(itemText(dlg, YQMB_ID_TEXT),
                   std::string("An error occurred while saving the project file ") + project + ".\n\n" + kWriting,
                   "box text");
        d.expectEq(itemText(dlg, IDOK), "OK", "OK button");
        d.expectEq(itemText(dlg, YQMB_ID_DETAILS), "&Details >>", "details button");
        // Lines appear in the order they were added, and each one ends with CR LF, the last
        // included. The first was formatted from "%d" and "%s", the second kept its percent sign.
        d.expectEq(itemText(dlg, YQMB_ID_DETAILSEDIT),
                   "Writing chunk 3 of take.wav\r\nDisk of 50% $(AppName) is full\r\n", "details edit");
        d.expect(IsWindowVisible(GetDlgItem(dlg, YQMB_ID_ICON)) != FALSE, "icon shown");
        // The edit control exists even while the box is collapsed. It is merely placed outside the
        // visible client area, which is why its text could be read above.
        HWND edit = GetDlgItem(dlg, YQMB_ID_DETAILSEDIT);
        RECT client, er;
        GetClientRect(dlg, &client);
        GetWindowRect(edit, &er);
        // GetWindowRect gives screen coordinates. Mapping the RECT as two points turns them into
        // client coordinates of the box, so they can be compared with the client height.
        MapWindowPoints(nullptr, dlg, (POINT*)&er, 2);
        d.expect(er.top >= client.bottom, "details are below the visible part while collapsed");
        // The buttons form a column at the right: OK above the details button.
        RECT ok, det;
        GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
        GetWindowRect(GetDlgItem(dlg, YQMB_ID_DETAILS), &det);
        d.expect(ok.left == det.left && det.top > ok.bottom, "button column");
        d.expectEq(guitest::shoot(dlg, "errorbox_collapsed", {YQMB_ID_ICON, YQMB_ID_TEXT, IDOK, YQMB_ID_DETAILS}), "",
                   "collapsed box as shown");

        RECT before;
        GetWindowRect(dlg, &before);
        pressButton(dlg, YQMB_ID_DETAILS);
        // The box runs on another thread, so the changed label is polled for. Measuring before it
        // has changed could still give the collapsed size.
        d.expect(waitFor([&] { return itemText(dlg, YQMB_ID_DETAILS) == "No &Details"; }), "No &Details shown");
        RECT after;
        GetWindowRect(dlg, &after);
        // er still holds the edit's rectangle from the collapsed state; the mapping moved it but
        // kept its height. The growth must exceed that height, because there is also spacing
        // around the edit.
        d.expect(after.bottom - after.top > (before.bottom - before.top) + (er.bottom - er.top),
                 "box grows by the details");
        GetClientRect(dlg, &client);
        // The edit is measured again, since both its place and the client height may differ after
        // expanding.
        GetWindowRect(edit, &er);
        MapWindowPoints(nullptr, dlg, (POINT*)&er, 2);
        d.expect(er.bottom <= client.bottom, "details inside the expanded box");
        // The details span the box, a margin from either side.
        d.expect(er.left > 0 && er.left < 20 && client.right - er.right == er.left,
                 "details span the box: " + std::to_string(er.left) + ".." + std::to_string(er.right) + " of " +
                     std::to_string(client.right));
        d.expectEq(guitest::shoot(dlg, "errorbox_expanded",
                                  {YQMB_ID_ICON, YQMB_ID_TEXT, IDOK, YQMB_ID_DETAILS, YQMB_ID_DETAILSEDIT}),
                   "", "expanded box as shown");

        pressButton(dlg, YQMB_ID_DETAILS);
        d.expect(waitFor([&] { return itemText(dlg, YQMB_ID_DETAILS) == "&Details >>"; }), "collapses again");
        RECT again;
        GetWindowRect(dlg, &again);
        // Only the height is compared, so the check does not depend on where the box stands on the
        // screen.
        d.expect(again.bottom - again.top == before.bottom - before.top, "collapsed height restored");
        pressButton(dlg, IDOK);
    });
    // No YQMB_DETAILS flag is passed, yet the details button is expected: the pending lines alone
    // bring it up. This call returns once the driver has pressed OK.
    int answer = YqErrorHandler_MsgBox(owner_, MB_OK | MB_ICONEXCLAMATION, YQERR_CTX_PROJECTSAVE, YQ_E_WRITE,
                                       project, FALSE);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(answer, IDOK);
    // The box clears the details.
    EXPECT_EQ(YqErrorHandler_GetLastError(), S_OK);
}

// One row of the text table: the inputs of the call and the complete text expected, compared whole
// so that spacing and punctuation count too.
struct TextCase {
    int context;
    HRESULT hr;
    const char* argument;
    // When TRUE the expected sentence starts with "Warning: ", as in the preset row.
    BOOL warning;
    std::string expected;
};

TEST_F(ErrorBoxTest, ComposedTexts)
{
    // The rows cover how the two halves combine. Context 45 gives the general sentence, and the
    // general context drops its argument. For the sample rate context an argument replaces the
    // whole sentence: "Device 2 runs at 48 kHz" stands there alone, without an added full stop.
    const TextCase cases[] = {
        {YQERR_CTX_PROJECTLOAD, YQ_E_NOTRIFF, "song.tln", FALSE,
         "An error occurred while loading the project file song.tln.\n\nThe file is most likely corrupted or of an "
         "unknown format. A necessary RIFF header is missing."},
        {YQERR_CTX_GENERAL, (HRESULT)0x12345678, "ignored", FALSE,
         "An error occurred during the current operation.\n\nAn unknown error has occurred. (Code=12345678h)"},
        {45, (HRESULT)0x8004E0A1, nullptr, FALSE,
         "An error occurred during the current operation.\n\nTime out occurred when preparing the audio device for "
         "playback."},
        {YQERR_CTX_SAMPLERATE, YQ_S_NOSYNC, nullptr, FALSE,
         "One or more audio playback devices do not support the current sample rate and/or bit-depth.\n\nThis "
         "feature is not configured properly."},
        {YQERR_CTX_SAMPLERATE, E_OUTOFMEMORY, "Device 2 runs at 48 kHz", FALSE,
         "Device 2 runs at 48 kHz\n\nThe system is low on memory. You may be able to reduce memory usage by closing "
         "other applications."},
        {YQERR_CTX_PRESET, E_FAIL, "Warm 100%", TRUE,
         "Warning: The plug-in preset 'Warm 100%' could not be loaded.\n\nThe reason for the error could not be "
         "determined."},
        // A reason without a text: only the context remains.
        {YQERR_CTX_MEDIACREATE, YQ_E_CANTCREATE, "out.wav", FALSE,
         "An error occurred while creating the media file out.wav."},
        {YQERR_CTX_EFFECTCHAIN, (HRESULT)0x8004E031, "Chain A", FALSE,
         "An error occurred in the effect chain 'Chain A'.\nOne or more effects in the package failed to load.\n\nDo "
         "you want to try to load the loadable effects from the chain?"},
    };
    for (const TextCase& c : cases) {
        // Starts at 0, which is not IDOK, so the later check proves that the box returned an
        // answer.
        int answer = 0;
        std::string failures;
        std::string text = shownText(owner_, c.context, c.hr, c.argument, c.warning, &answer, &failures);
        EXPECT_EQ(failures, "") << c.context;
        EXPECT_EQ(text, c.expected) << "context " << c.context;
        EXPECT_EQ(answer, IDOK);
        // Without a window the same text is given to the caller.
        char given[2048];
        // No detail lines are pending here, so this result ends with the reason and can equal the
        // box text exactly.
        EXPECT_EQ(YqErrorHandler_GetText(c.context, c.hr, c.argument, c.warning, given, sizeof(given)), S_OK);
        EXPECT_EQ(std::string(given), c.expected) << "context " << c.context;
    }
}

// The text for a caller without a window carries the detail lines after a
// blank line and clears them like the box; a cancel has no text and keeps
// them; a short buffer gets the start of the text, terminated.
TEST(ErrorText, CarriesTheDetailsAndClearsThem)
{
    // This test does not use the fixture, so it has to clear the shared details itself.
    ASSERT_EQ(YqErrorHandler_DetailsInit(), S_OK);
    ASSERT_EQ(YqErrorHandler_DetailsAddString(YQ_E_CANTCREATE, "The folder C:\\out is read-only."), S_OK);
    char text[2048];
    // The buffer is uninitialised at this point. Comparing it with an empty string afterwards
    // shows that a cancel still writes the terminator.
    EXPECT_EQ(YqErrorHandler_GetText(YQERR_CTX_MEDIACREATE, YQ_E_CANCELLED, "out.wav", FALSE, text, sizeof(text)),
              1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(YqErrorHandler_GetLastError(), YQ_E_CANTCREATE) << "a cancel keeps the details";

    EXPECT_EQ(YqErrorHandler_GetText(YQERR_CTX_MEDIACREATE, YQ_E_CANTCREATE, "out.wav", FALSE, text, sizeof(text)),
              S_OK);
    const std::string given(text);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(given.rfind("An error occurred while creating the media file out.wav.", 0), 0u) << given;
    // The details are set off by CR LF pairs, while context and reason are separated by bare line
    // feeds.
    EXPECT_NE(given.find("\r\n\r\nThe folder C:\\out is read-only."), std::string::npos) << given;
    EXPECT_EQ(YqErrorHandler_GetLastError(), S_OK) << "the details are cleared";

    char small[8];
    // Eight bytes hold seven characters and the terminator, which gives "An erro". The result 2
    // tells a shortened text apart from S_OK and from the 1 of a cancel.
    EXPECT_EQ(YqErrorHandler_GetText(YQERR_CTX_MEDIACREATE, YQ_E_CANTCREATE, "out.wav", FALSE, small, sizeof(small)),
              2);
    EXPECT_STREQ(small, "An erro");
    // A null buffer is refused even though the size given with it is not zero.
    EXPECT_EQ(YqErrorHandler_GetText(YQERR_CTX_GENERAL, E_FAIL, nullptr, FALSE, nullptr, 10), E_POINTER);
}

TEST_F(ErrorBoxTest, AnUnreadableArgumentStillShowsTheBox)
{
    int answer = 0;
    std::string failures;
    // Address 0x10 lies in the lowest part of the address space, which Windows keeps unmapped, so
    // reading the argument faults. The expected text falls back to the general context but keeps
    // the reason for the HRESULT.
    std::string text = shownText(owner_, YQERR_CTX_PROJECTSAVE, YQ_E_WRITE, (const char*)(ULONG_PTR)0x10, FALSE,
                                 &answer, &failures);
    EXPECT_EQ(failures, "");
    EXPECT_EQ(text, std::string("An error occurred during the current operation.\n\n") + kWriting);
    EXPECT_EQ(answer, IDOK);
}

TEST_F(ErrorBoxTest, NoDetailsButtonWithoutDetails)
{
    Driver driver([&](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, kTitle);
        if (!d.expect(dlg != nullptr, "no error box"))
            return;
        d.expect(GetDlgItem(dlg, YQMB_ID_DETAILS) == nullptr, "no details button");
        d.expect(GetDlgItem(dlg, YQMB_ID_DETAILSEDIT) == nullptr, "no details edit");
        pressButton(dlg, IDOK);
    });
    // The reverse of the first test: the flag asks for details, but without pending lines neither
    // the button nor the edit is created.
    int answer = YqErrorHandler_MsgBox(owner_, MB_OK | MB_ICONHAND | YQMB_DETAILS, YQERR_CTX_EDIT, E_FAIL, nullptr,
                                       FALSE);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(answer, IDOK);
}

TEST_F(ErrorBoxTest, CancelledShowsNothingAndKeepsTheDetails)
{
    ASSERT_EQ(YqErrorHandler_DetailsAddString(E_OUTOFMEMORY, "kept"), S_OK);
    bool appeared = false;
    // Here the driver waits for something that must not happen. It gives up after 500 ms, which is
    // the time this test normally takes.
    Driver driver([&](Driver&, DWORD thread) { appeared = waitForDialog(thread, nullptr, 500) != nullptr; });
    EXPECT_EQ(YqErrorHandler_MsgBox(owner_, MB_OK, YQERR_CTX_PROJECTSAVE, YQ_E_CANCELLED, "x", FALSE), 1);
    // The flag is a plain bool written by the driver thread, so it may be read only after the
    // join.
    driver.join();
    EXPECT_FALSE(appeared);
    EXPECT_EQ(YqErrorHandler_GetLastError(), E_OUTOFMEMORY);
}

TEST(ErrorDetails, LinesFitBelow8192Characters)
{
    YqErrorHandler_DetailsInit();
    // A stored line takes its length plus two for CR LF, so 1000 characters use 1002 of the space.
    const std::string line(1000, 'x');
    for (int i = 0; i < 8; ++i)  // 8 x 1002 = 8016
        ASSERT_EQ(YqErrorHandler_DetailsAddText(E_FAIL, line.c_str()), S_OK);
    const std::string last(170, 'y');  // 8016 + 172 = 8188
    EXPECT_EQ(YqErrorHandler_DetailsAddString(E_ABORT, last.c_str()), S_OK);
    // Two characters need four places: 8188 + 4 = 8192 is refused, while one character gives 8191
    // and fits. The refused add leaves the last error at E_ABORT.
    EXPECT_EQ(YqErrorHandler_DetailsAddText(E_INVALIDARG, "zz"), E_FAIL);  // would reach 8192
    EXPECT_EQ(YqErrorHandler_GetLastError(), E_ABORT);
    EXPECT_EQ(YqErrorHandler_DetailsAddText(E_INVALIDARG, "z"), S_OK);  // 8191
    YqErrorHandler_DetailsInit();
    EXPECT_EQ(YqErrorHandler_GetLastError(), S_OK);
}

TEST(ErrorDetails, OnlyTheFirstThreadAddsUntilCleared)
{
    YqErrorHandler_DetailsInit();
    ASSERT_EQ(YqErrorHandler_DetailsAddString(E_FAIL, "first"), S_OK);
    // Starts as S_OK so that the E_FAIL expected below can only come from the call on the other
    // thread.
    HRESULT other = S_OK;
    // Joining at once keeps the order fixed: the second thread runs completely between the first
    // add and the checks.
    std::thread([&] { other = YqErrorHandler_DetailsAddString(E_ABORT, "second"); }).join();
    EXPECT_EQ(other, E_FAIL);
    EXPECT_EQ(YqErrorHandler_GetLastError(), E_FAIL);
    YqErrorHandler_DetailsInit();
    std::thread([&] { other = YqErrorHandler_DetailsAddString(E_ABORT, "after clear"); }).join();
    EXPECT_EQ(other, S_OK);
    // The thread that added the line has already ended but still counts as the first, so the main
    // thread is refused. Clearing is open to any thread, as the next line relies on.
    EXPECT_EQ(YqErrorHandler_DetailsAddString(E_FAIL, "now refused"), E_FAIL);
    YqErrorHandler_DetailsInit();
}

TEST(ErrorDetails, NullFormatIsRefused)
{
    YqErrorHandler_DetailsInit();
    EXPECT_EQ(YqErrorHandler_DetailsAddString(E_FAIL, nullptr), E_POINTER);
    EXPECT_EQ(YqErrorHandler_DetailsAddText(E_FAIL, nullptr), E_POINTER);
    // A refused null leaves no trace: neither call records its E_FAIL as the last error.
    EXPECT_EQ(YqErrorHandler_GetLastError(), S_OK);
    YqErrorHandler_DetailsInit();
}

TEST(ErrorCommDlg, TranslatesCodes)
{
    // Codes are grouped by the result they share. The last two rows stand for codes without a
    // special mapping, which become E_FAIL; 0 means no error and gives S_OK.
    const struct {
        DWORD code;
        HRESULT hr;
    } cases[] = {
        {0, S_OK},
        {CDERR_STRUCTSIZE, E_INVALIDARG},       {CDERR_NOTEMPLATE, E_INVALIDARG},
        {CDERR_NOHINSTANCE, E_INVALIDARG},      {CDERR_NOHOOK, E_INVALIDARG},
        {FNERR_BUFFERTOOSMALL, E_INVALIDARG},   {FRERR_BUFFERLENGTHZERO, E_INVALIDARG},
        {CDERR_DIALOGFAILURE, E_INVALIDARG},    {CDERR_INITIALIZATION, E_OUTOFMEMORY},
        {CDERR_LOADSTRFAILURE, E_OUTOFMEMORY},  {CDERR_LOADRESFAILURE, E_OUTOFMEMORY},
        {CDERR_LOCKRESFAILURE, E_OUTOFMEMORY},  {CDERR_MEMALLOCFAILURE, E_OUTOFMEMORY},
        {CDERR_MEMLOCKFAILURE, E_OUTOFMEMORY},  {FNERR_SUBCLASSFAILURE, E_OUTOFMEMORY},
        {CDERR_FINDRESFAILURE, (HRESULT)0x8004E00E}, {FNERR_INVALIDFILENAME, (HRESULT)0x8004E00D},
        {CDERR_REGISTERMSGFAIL, E_FAIL},        {0x2001, E_FAIL},
    };
    for (auto& c : cases)
        EXPECT_EQ(YqErrorHandler_TranslateCommDlgError(c.code), c.hr) << c.code;
}

// A code the kernel has no text for is told in the system's words, with the
// code; one the system has no words for either stays the unknown error.
TEST(ErrorText, SystemReasonsForCodesWithoutText)
{
    struct Case {
        HRESULT hr;
        // Only the part after the context sentence, because that sentence is the same for all the
        // rows.
        const char* says;
    };
    // HRESULT_FROM_WIN32 puts the Win32 code in the low word: ERROR_DISK_FULL is 112, or 70 hex,
    // hence 80070070h. The sentences come from the system's message table, so they depend on the
    // system the test runs on.
    const Case cases[] = {
        {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "\n\nAccess denied. (Code=80070005h)"},
        {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "\n\nPath not found. (Code=80070003h)"},
        {HRESULT_FROM_WIN32(ERROR_DISK_FULL), "\n\nDisk full. (Code=80070070h)"},
        {(HRESULT)0x12345678, "\n\nAn unknown error has occurred. (Code=12345678h)"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(YqErrorHandler_DetailsInit(), S_OK);
        char text[2048];
        ASSERT_EQ(YqErrorHandler_GetText(YQERR_CTX_PROJECTSAVE, c.hr, "song.tal", FALSE, text, sizeof(text)), S_OK);
        EXPECT_EQ(std::string(text), std::string("An error occurred while saving the project file song.tal.") + c.says);
    }
}
