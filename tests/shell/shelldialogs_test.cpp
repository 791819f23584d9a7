// The program's small dialogs in the running program, driven as a user
// drives them and pictured: Event Properties (the pitch shift of the play
// rate, the switches, one undo step), the colour chooser (the alpha field
// and the NTSC gamut warning), the "Select one:" popup (closing on a
// click, extended selection, its remembered size) and the surround pan
// window (popup, Cancel restoring the target, pinning and retargeting).
// The suite runs in a child started as the program (see childrun.h).
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <math.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "talun/dispatcher.h"
#include "eventprops.h"
#include "talun/job.h"
#include "talun/mediapool.h"
#include "talun/mainframe.h"
#include "talun/panwnd.h"
#include "talun/prefs.h"
#include "talun/project.h"
#include "talun/selectpopup.h"
#include "talun/undo.h"
#include "windowcapture.h"
#include "dialogdriver.h"
#include "childrun.h"

#include "panwndreach.h"
namespace {

// Times here count units of 100 ns, ten million to the second, so an event made with kSecond and 3
// * kSecond starts at 1 s and lasts 3 s.
constexpr NANOTIME kSecond = 10000000;

// Stands in for the user at message boxes that go through the hook: the answer is No without a
// wait, so a prompt raised while a test runs or closes the program cannot block it.
int CALLBACK answerNo(LPARAM, HWND, LPCSTR, LPCSTR, UINT) { return IDNO; }

// Empties this thread's queue and returns as soon as nothing is left. It serves the places where
// no dialog loop is running, after a command or while a pinned window stays open.
void pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A click on a list box item as the mouse makes it.
void clickItem(HWND list, int index)
{
    RECT r{};
    // The rectangle comes back in the list's client coordinates, which are also what the mouse
    // messages below carry, so the middle of the item needs no conversion. The item must be
    // scrolled into view for the click to land on it.
    SendMessageA(list, LB_GETITEMRECT, (WPARAM)index, (LPARAM)&r);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Both messages are posted, so they are queued in order, down before up, and the caller does
    // not wait inside the list while the click closes the window that holds it.
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
}

// A visible top-level window of the thread with a class, or null.
HWND waitForClass(DWORD thread, const char* cls, int timeoutMs = 20000)
{
    // The enumeration callback has to be a plain function and cannot capture, so the class looked
    // for and the window found travel through its LPARAM in this struct.
    struct Find {
        const char* cls;
        HWND found;
    } find{cls, nullptr};
    dialogtest::waitFor(
        [&] {
            // Cleared at the start of each poll, so a window seen in an earlier pass cannot be
            // reported after it has gone.
            find.found = nullptr;
            EnumThreadWindows(
                thread,
                [](HWND w, LPARAM lp) {
                    auto* f = reinterpret_cast<Find*>(lp);
                    if (IsWindowVisible(w) && guitest::className(w) == f->cls) {
                        f->found = w;
                        // FALSE stops the enumeration at the first match; going on could overwrite
                        // it with a later window of the same class.
                        return FALSE;
                    }
                    return TRUE;
                },
                (LPARAM)&find);
            return find.found != nullptr;
        },
        timeoutMs);
    // A window can be visible before its first layout and paint are done. The short wait comes
    // only after a find, so a timeout returns null at once.
    if (find.found)
        Sleep(150);
    return find.found;
}

// Starts the program's own frame and project for each test, with one track and one event from 1 s
// to 4 s. The DISABLED_ prefix makes Google Test skip these tests in a normal run; DialogsRuns at
// the end of the file runs them in a child process. Dialogs run modally on the test's thread while
// a Driver works them from another.
class DISABLED_ShellDialogs : public ::testing::Test {
protected:
    // The assertions are fatal, so a failed step skips the test body, yet TearDown still runs and
    // has to cope with a half-made start. The hook goes in before the project is touched.
    void SetUp() override
    {
        frame_ = App_Init(GetModuleHandleA(nullptr));
        ASSERT_NE(frame_, nullptr);
        ASSERT_TRUE(YqMsgBoxSetHook(answerNo, 0));
        doc = App_GetCurrentProject();
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(S_OK, Project_AddTrack(&track, doc, 2, -1, "Voice"));
        ASSERT_EQ(S_OK, Event_CreateWithLength(&event, doc, track, kSecond, 3 * kSecond));
        // Adding the track and the event may leave steps in the history; clearing it makes the
        // tests start from a known point.
        UndoHist_Clear(doc);
    }
    // The order matters: the pan window goes first because it points at a track of the project,
    // then pending jobs run, then the frame closes through its own message loop, then the program
    // shuts down. The message box hook is removed last, so prompts raised on the way still get
    // their No.
    void TearDown() override
    {
        PanWnd_Close();
        Job_RunModalLoop();
        // There is no frame when App_Init failed, and then App_MessageLoop would have no WM_CLOSE
        // to end it.
        if (MainFrame_GetWindow()) {
            PostMessageA(MainFrame_GetWindow(), WM_CLOSE, 0, 0);
            App_MessageLoop();
        }
        App_Shutdown(0);
        YqMsgBoxSetHook(nullptr, 0);
    }
    LONG undoCount()
    {
        // Starts at 0, so a call that writes nothing reads as an empty history.
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    }
    // Sends the command as a menu choice does, with 0 in the high word, then runs the job loop and
    // drains the queue, so that work the command left there is done before the test looks at the
    // project.
    void command(UINT id)
    {
        SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        Job_RunModalLoop();
        pump();
    }
    HWND frame_ = nullptr;
    YQPROJECT* doc = nullptr;
    YQTRACK* track = nullptr;
    YQTRACKEVENT* event = nullptr;
};

// ---- Event Properties -------------------------------------------------------------------

TEST_F(DISABLED_ShellDialogs, EventPropertiesShowsTheRateAsPitchAndAppliesOneUndoStep)
{
    // A rate of 1.5 is 12 * log2(1.5) = 7.02 semitones, which the dialog splits into 7 semitones
    // and 2 cents.
    Event_SetPlayRate(event, 1.5);
    // Read after the rate is set, so it is the length that belongs to 1.5 and the one the undo has
    // to bring back.
    const NANOTIME length = event->ntLength;
    const LONG undoBefore = undoCount();
    // The driver must exist before the dialog opens: EventProps_Open does not return until the
    // dialog ends, and the driver is what ends it. Its checks are collected and reported through
    // failures(), where an empty string means that none failed.
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, "Event Properties");
        if (!d.expect(dlg != nullptr, "the dialog shows"))
            return;
        d.expectEq(dialogtest::itemText(dlg, IDC_EVP_SEMITONES), "7", "semitones of rate 1.5");
        d.expectEq(dialogtest::itemText(dlg, IDC_EVP_CENTS), "2", "cents of rate 1.5");
        d.expectEq(dialogtest::itemText(dlg, IDC_EVP_TAKENAME), "(None)", "no take");
        d.expect(!IsWindowEnabled(GetDlgItem(dlg, IDC_EVP_TAKENAME)), "the name is disabled without a take");
        d.expect(!IsWindowEnabled(GetDlgItem(dlg, IDC_EVP_GAIN)), "the gain is off without Normalize");
        d.expectEq(guitest::shoot(dlg, "eventprops", {IDC_EVP_SEMITONES, IDC_EVP_CENTS, IDC_EVP_MUTE, IDC_EVP_LOCK,
                                                       IDC_EVP_LOOP, IDC_EVP_NORMALIZE, IDOK, IDCANCEL}),
                   "", "the dialog as shown");
        // Twelve semitones and no cents are one octave, a rate of 2.0. Both fields are set, since
        // the 2 cents left over from 1.5 would otherwise be added.
        SetDlgItemTextA(dlg, IDC_EVP_SEMITONES, "12");
        SetDlgItemTextA(dlg, IDC_EVP_CENTS, "0");
        // The click is posted and handled by the dialog's thread, so a short wait follows before
        // OK is pressed.
        PostMessageA(GetDlgItem(dlg, IDC_EVP_MUTE), BM_CLICK, 0, 0);
        Sleep(100);
        dialogtest::pressButton(dlg, IDOK);
    });
    EXPECT_EQ(EventProps_Open(frame_, event), S_OK);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_DOUBLE_EQ(event->dRate, 2.0);
    // Length times rate stays constant: going from 1.5 to 2.0 leaves three quarters of the length,
    // so 3 s would become 2.25 s, rounded to a whole time unit.
    EXPECT_EQ(event->ntLength, (NANOTIME)llround((double)length * 1.5 / 2.0)) << "the length follows the rate";
    EXPECT_NE(event->fdwState & YQES_MUTED, 0u) << "muted";
    // Rate, length and mute switch change together in a single step, which is why the one undo
    // below must bring back all three.
    EXPECT_EQ(undoCount(), undoBefore + 1) << "one undo step";
    command(TALUN_CMD_UNDO);
    EXPECT_DOUBLE_EQ(event->dRate, 1.5) << "the step undoes the rate";
    EXPECT_EQ(event->ntLength, length);
    EXPECT_EQ(event->fdwState & YQES_MUTED, 0u);
}

// Pitch shifts typed in the dialog, with the rate and length they give;
// beyond the rate limit of 4 the length follows the rate the event took.
TEST_F(DISABLED_ShellDialogs, TypedPitchShiftsSetTheRateAndScaleTheLength)
{
    struct Case {
        const char* semitones;
        const char* cents;
        double rate;
    };
    // The rate is 2^(semitones/12 + cents/1200). Two octaves down give 0.25; 24 semitones and 100
    // cents would give 4.24 and are held at 4; -5 and -30 add up to -530 cents, about 0.736.
    const Case cases[] = {{"-24", "0", 0.25}, {"24", "100", 4.0}, {"-5", "-30", 0.7362835290502628}};
    for (const Case& c : cases) {
        // The event is shared by the cases, so its state is put back first. The rate comes before
        // the length, so whatever the rate change does to the length is overwritten by the 3 s set
        // here.
        Event_SetPlayRate(event, 1.0);
        NANOTIME start = kSecond, len = 3 * kSecond;
        Event_SetPositionAndLength(event, &start, &len, 0, nullptr);
        dialogtest::Driver driver([&c](dialogtest::Driver& d, DWORD thread) {
            HWND dlg = dialogtest::waitForDialog(thread, "Event Properties");
            if (!d.expect(dlg != nullptr, "the dialog shows"))
                return;
            SetDlgItemTextA(dlg, IDC_EVP_SEMITONES, c.semitones);
            SetDlgItemTextA(dlg, IDC_EVP_CENTS, c.cents);
            dialogtest::pressButton(dlg, IDOK);
        });
        EXPECT_EQ(EventProps_Open(frame_, event), S_OK) << c.semitones;
        EXPECT_EQ(driver.failures(), "") << c.semitones;
        // For the second case this is the limited rate 4.0, so the length expected below is 3 s /
        // 4 = 0.75 s and not the shorter one the typed pitch would ask for. One time unit of
        // rounding is allowed there.
        EXPECT_NEAR(event->dRate, c.rate, 1e-9) << c.semitones << " " << c.cents;
        EXPECT_NEAR((double)event->ntLength, 3.0 * kSecond / c.rate, 1.0) << c.semitones << " " << c.cents;
        EXPECT_EQ(event->ntStart, kSecond) << "the position stays";
    }
}

TEST_F(DISABLED_ShellDialogs, ASecondEventPropertiesCancelsTheOpenOne)
{
    YQTRACKEVENT* other = nullptr;
    ASSERT_EQ(S_OK, Event_CreateWithLength(&other, doc, track, 5 * kSecond, kSecond));
    // Static because the timer callback is a plain function and cannot capture. They keep their
    // values after the test, so they are set afresh below before the timer starts.
    static YQTRACKEVENT* second;
    static HRESULT secondResult;
    static HWND owner;
    static volatile LONG shown;
    second = other;
    secondResult = E_FAIL;
    owner = frame_;
    shown = 0;
    const LONG undoBefore = undoCount();
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, "Event Properties");
        if (!d.expect(dlg != nullptr, "the dialog shows"))
            return;
        SetDlgItemTextA(dlg, IDC_EVP_SEMITONES, "3");
        // Raised only after the text is changed, so the dialog has a pending edit to throw away
        // when the second call arrives.
        InterlockedExchange(&shown, 1);
        // Passes when the dialog is destroyed or merely hidden, as either shows that it has ended.
        d.expect(dialogtest::waitFor([&] { return !IsWindow(dlg) || !IsWindowVisible(dlg); }), "the open one ends");
    });
    // While the dialog shows, the timeline asks for the properties of
    // another event (a timer of this thread, heard in the dialog's loop).
    SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        if (!shown)
            return;
        // The timer is stopped before the call, since a message loop run inside that call would
        // dispatch it again and open the dialog once more. The id is the one the system chose,
        // because the timer has no window.
        KillTimer(nullptr, id);
        secondResult = EventProps_Open(owner, second);
    });
    const HRESULT first = EventProps_Open(frame_, event);
    EXPECT_EQ(driver.failures(), "");
    // Cancel gives 1 and OK gives S_OK. SUCCEEDED would accept both, so the results are compared
    // exactly.
    EXPECT_EQ(first, 1) << "the first ends as cancelled";
    EXPECT_EQ(secondResult, 1) << "the second call returns 1";
    EXPECT_DOUBLE_EQ(event->dRate, 1.0) << "a cancelled dialog changes nothing";
    EXPECT_EQ(undoCount(), undoBefore) << "and records no step";
}

// A second of 16-bit stereo silence at 44.1 kHz as a WAV file.
std::string writeSilence(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof(dir), dir);
    const std::string path = std::string(dir) + name;
    // One second of 44100 frames, two channels of two bytes each: 176400 bytes of samples behind a
    // 44-byte header.
    const DWORD data = 44100 * 4;
    // Zero-filled, and zero is silence for signed 16-bit samples, so just the header has to be
    // written.
    std::vector<unsigned char> bytes(44 + data, 0);
    // Copies a value to a byte offset in the machine's own order, which on Windows is the
    // little-endian order WAV uses.
    auto put32 = [&](size_t at, DWORD v) { memcpy(&bytes[at], &v, 4); };
    auto put16 = [&](size_t at, WORD v) { memcpy(&bytes[at], &v, 2); };
    memcpy(&bytes[0], "RIFF", 4);
    // The RIFF size leaves out its own eight-byte chunk header: 44 - 8 = 36, plus the samples,
    // gives 176436.
    put32(4, 36 + data);
    memcpy(&bytes[8], "WAVEfmt ", 8);
    // The format chunk is 16 bytes long: PCM (1), two channels, the sample rate, 176400 bytes a
    // second, four bytes a frame and 16 bits a sample. The byte rate and the frame size must agree
    // with the rest.
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, 44100);
    put32(28, 44100 * 4);
    put16(32, 4);
    put16(34, 16);
    memcpy(&bytes[36], "data", 4);
    put32(40, data);
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    return path;
}

// An event with a take of a media file: the dialog shows the take's name,
// the file and its audio attributes; renaming the take changes nothing else.
TEST_F(DISABLED_ShellDialogs, RenamingTheTakeLeavesRateLengthAndOffsetAlone)
{
    const std::string wav = writeSilence("talun_eventprops_take.wav");
    YQMEDIA* media = nullptr;
    ASSERT_TRUE(SUCCEEDED(MediaPool_AddFile(doc, wav.c_str(), nullptr, &media)));
    // The take covers 0.25 s to 0.75 s of the one-second file. A start other than zero lets the
    // test see whether the offset is kept.
    YQREGION templ{};
    templ.ntStrmStart = kSecond / 4;
    templ.ntStrmLength = kSecond / 2;
    templ.pszName = const_cast<LPSTR>("Lead vocal");
    ASSERT_EQ(S_OK, Event_CreateAndAddTake(doc, event, media, &templ, 0, TRUE, TRUE));
    ASSERT_NE(event->pActiveTake, nullptr);
    // 1.25 is no whole number of cents: it is 386.3, shown as 3 semitones and 86 cents, which
    // would turn back into about 1.2498. Had the dialog recomputed the rate from untouched fields,
    // the exact comparison below would fail.
    Event_SetPlayRate(event, 1.25);
    const NANOTIME length = event->ntLength, offset = event->pActiveTake->ntStrmStart;
    // Cleared after the take and the rate are set, so the single step counted at the end can only
    // come from the dialog.
    UndoHist_Clear(doc);
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, "Event Properties");
        if (!d.expect(dlg != nullptr, "the dialog shows"))
            return;
        d.expectEq(dialogtest::itemText(dlg, IDC_EVP_TAKENAME), "Lead vocal", "the take's name");
        d.expect(IsWindowEnabled(GetDlgItem(dlg, IDC_EVP_TAKENAME)) != FALSE, "the name can be edited");
        const std::string file = dialogtest::itemText(dlg, IDC_EVP_FILENAME);
        // Only the end of the name is looked for, as a long path may be shortened to the width of
        // the field, keeping its last part.
        d.expect(file.find("take.wav") != std::string::npos, "the file's name shows: " + file);
        const std::string attributes = dialogtest::itemText(dlg, IDC_EVP_ATTRIBUTES);
        d.expect(!attributes.empty() && attributes != "Unknown", "the audio attributes: " + attributes);
        d.expectEq(guitest::shoot(dlg, "eventprops_take", {IDC_EVP_TAKENAME, {IDC_EVP_FILENAME, guitest::Fit::width},
                                                            IDC_EVP_ATTRIBUTES}),
                   "", "the dialog as shown");
        SetDlgItemTextA(dlg, IDC_EVP_TAKENAME, "Second take");
        PostMessageA(GetDlgItem(dlg, IDC_EVP_NORMALIZE), BM_CLICK, 0, 0);
        // Waiting for the gain field shows that the posted click has been handled, so OK cannot
        // overtake it.
        d.expect(dialogtest::waitFor([&] { return IsWindowEnabled(GetDlgItem(dlg, IDC_EVP_GAIN)) != FALSE; }),
                 "Normalize enables the gain");
        dialogtest::pressButton(dlg, IDOK);
    });
    EXPECT_EQ(EventProps_Open(frame_, event), S_OK);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_STREQ(event->pActiveTake->pszName, "Second take");
    EXPECT_EQ(event->dRate, 1.25);
    EXPECT_EQ(event->ntLength, length);
    EXPECT_EQ(event->pActiveTake->ntStrmStart, offset);
    EXPECT_NE(event->fdwState & YQES_NORMALIZE, 0u) << "normalised";
    EXPECT_EQ(undoCount(), 1);
    command(TALUN_CMD_UNDO);
    EXPECT_STREQ(event->pActiveTake->pszName, "Lead vocal") << "the step undoes the name";
    EXPECT_EQ(event->fdwState & YQES_NORMALIZE, 0u) << "and the switch";
}

// A path shortened to a width: unchanged when it fits; else the start of
// the path, "..." and the path from one of its separators on, fitting the
// width, the start as long as the rule allows; the last try when nothing fits.
TEST_F(DISABLED_ShellDialogs, PathsAreShortenedAtASeparatorToFitTheWidth)
{
    HDC dc = GetDC(frame_);
    // Widths depend on the selected font. The test and Text_CompactPath measure with the same
    // device context, so their results can be compared; the old font goes back in before the
    // context is released.
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    auto width = [&](const std::string& t) {
        SIZE size{};
        GetTextExtentPoint32A(dc, t.c_str(), (int)t.size(), &size);
        return (int)size.cx;
    };
    const std::string path = "C:\\Projects\\Album\\Recordings\\Session 12\\vocal take.wav";
    char text[MAX_PATH];
    lstrcpyA(text, path.c_str());
    // The width passed is exactly that of the path, the edge case in which it must still count as
    // fitting.
    Text_CompactPath(dc, text, sizeof(text), width(path));
    EXPECT_EQ(std::string(text), path) << "a path that fits stays";
    // One pixel too few is the smallest shortage; a half and a third of the width force ever
    // larger cuts.
    for (int w : {width(path) - 1, width(path) / 2, width(path) / 3}) {
        lstrcpyA(text, path.c_str());
        Text_CompactPath(dc, text, sizeof(text), w);
        const std::string got = text;
        // The path holds no "..." of its own, so the first one found is the inserted one and
        // splits the result into start and tail.
        const size_t dots = got.find("...");
        ASSERT_NE(dots, std::string::npos) << got;
        const std::string head = got.substr(0, dots), tail = got.substr(dots + 3);
        EXPECT_LE(width(got), w) << got;
        EXPECT_EQ(path.compare(0, head.size(), head), 0) << got;
        ASSERT_FALSE(tail.empty());
        EXPECT_EQ(tail[0], '\\') << "cut at a separator: " << got;
        EXPECT_EQ(path.compare(path.size() - tail.size(), tail.size(), tail), 0) << got;
        // One character more of the start would not fit (or would reach
        // past the allowed prefix).
        const size_t at = path.size() - tail.size();
        // The dots must stand for at least three characters, so the start may grow until start
        // plus three reaches the tail. With the tail at index 28, a start of 24 is tried again
        // with 25, while a start of 25 is already the longest allowed.
        if (head.size() + 3 < at) {
            const std::string longer = path.substr(0, head.size() + 1) + "..." + tail;
            EXPECT_GT(width(longer), w) << "the longest start that fits: " << got;
        }
    }
    lstrcpyA(text, path.c_str());
    // Five pixels cannot hold even the shortest form. The result is then the dots and the part
    // from the last separator on, although it is wider than asked.
    Text_CompactPath(dc, text, sizeof(text), 5);
    EXPECT_EQ(std::string(text), "...\\vocal take.wav") << "nothing fits: the last try";
    SelectObject(dc, old);
    ReleaseDC(frame_, dc);
}

TEST_F(DISABLED_ShellDialogs, PitchOfRateAndDecibelTexts)
{
    struct PitchCase {
        double rate;
        LONG semitones, cents;
    };
    // 12 log2(rate), whole semitones toward zero, the rest in cents.
    const PitchCase pitches[] = {{2.0, 12, 0}, {1.5, 7, 2}, {1.0, 0, 0}, {0.25, -24, 0},
                                 {4.0, 24, 0}, {0.75, -4, -98}, {1.0594630943592953, 1, 0}};
    for (const PitchCase& p : pitches) {
        // 99 is in none of the cases, so an output left unwritten fails; a preset of 0 would pass
        // for rate 1.0.
        LONG s = 99, c = 99;
        EventProps_PitchOfRate(p.rate, &s, &c);
        EXPECT_EQ(s, p.semitones) << p.rate;
        EXPECT_EQ(c, p.cents) << p.rate;
        // Rounding to a whole cent can shift the rate by up to half a cent, about 0.03 percent.
        // The tolerance of 0.06 percent is about one cent and scales with the rate.
        EXPECT_NEAR(EventProps_RateOfPitch(p.semitones, p.cents), p.rate, p.rate * 6e-4) << p.rate;
    }
    struct GainCase {
        double gain;
        LONG tenths;
    };
    // 20 log10(gain) in tenths of a decibel, cut toward zero: 0.5 is -60.2 and gives -60, 0.98 is
    // -1.75 and gives -1. Zero has no logarithm and gives the floor of -72 dB.
    const GainCase gains[] = {{1.0, 0}, {0.0, -720}, {0.5, -60}, {2.0, 60}, {0.98, -1}, {0.251188643, -120}};
    for (const GainCase& g : gains)
        EXPECT_EQ(Gain_ToTenthsOfDb(g.gain), g.tenths) << g.gain;
}

// ---- the colour chooser -----------------------------------------------------------------------

void previewSeen(const tCHOOSERCOLOR* color, void* user)
{
    // The user pointer is the vector given to ColorChooser_Run. Colours are copied in the order
    // they are reported, and the test reads them once the dialog has returned.
    reinterpret_cast<std::vector<tCHOOSERCOLOR>*>(user)->push_back(*color);
}

TEST_F(DISABLED_ShellDialogs, PureRedWithTheNtscCheckIsOutOfGamut)
{
    tCHOOSERCOLOR color{0.5f, 0.5f, 0.5f, 0.5f};
    std::vector<tCHOOSERCOLOR> previews;
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, "Track Colors");
        if (!d.expect(dlg != nullptr, "the colour chooser shows"))
            return;
        // 0.5 * 255 is 127.5, and the field shows it cut down to 127.
        d.expectEq(dialogtest::itemText(dlg, IDC_CC_ALPHA), "127", "the alpha field");
        d.expect(IsDlgButtonChecked(dlg, IDC_CC_RGB) == BST_CHECKED, "RGB chosen at first");
        d.expect(!IsWindowEnabled(GetDlgItem(dlg, IDC_CC_OUTOFGAMUT)), "no warning at first");
        d.expect(!IsWindowVisible(GetDlgItem(dlg, 719)), "no button to open the dialog further");
        d.expect(IsWindowVisible(GetDlgItem(dlg, 706)) != FALSE, "the dialog is fully open");
        PostMessageA(GetDlgItem(dlg, IDC_CC_NTSC), BM_CLICK, 0, 0);
        PostMessageA(GetDlgItem(dlg, IDC_CC_CHECKGAMUT), BM_CLICK, 0, 0);
        Sleep(100);
        // Mid grey is legal: no warning over several ticks.
        Sleep(1200);
        // That something does not appear can only be tested by waiting it out, hence the fixed
        // sleep above, while the appearance of the warning below is polled for.
        d.expect(!IsWindowEnabled(GetDlgItem(dlg, IDC_CC_OUTOFGAMUT)), "grey is in gamut");
        // Fields 706, 707 and 708 take red, green and blue from 0 to 255, so these three lines
        // make pure red. The colours between two of them are previewed too, which is why the test
        // later searches the previews instead of counting them.
        SetDlgItemTextA(dlg, 706, "255");
        SetDlgItemTextA(dlg, 707, "0");
        SetDlgItemTextA(dlg, 708, "0");
        d.expect(dialogtest::waitFor([&] { return IsWindowEnabled(GetDlgItem(dlg, IDC_CC_OUTOFGAMUT)) != FALSE; }),
                 "pure red is out of gamut");
        d.expectEq(guitest::shoot(dlg, "colorchooser_outofgamut",
                                  {IDC_CC_ALPHA, IDC_CC_NTSC, IDC_CC_RGB, IDC_CC_OUTOFGAMUT, IDC_CC_SWATCH, 706,
                                   707, 708}),
                   "", "the chooser as shown");
        // The warning is itself a button that swaps the colour for a legal one. The wait after it
        // matters, since OK should take the replaced colour and not the red.
        dialogtest::pressButton(dlg, IDC_CC_OUTOFGAMUT);
        d.expect(dialogtest::waitFor([&] { return !IsWindowEnabled(GetDlgItem(dlg, IDC_CC_OUTOFGAMUT)); }),
                 "the legal colour clears the warning");
        SetDlgItemTextA(dlg, IDC_CC_ALPHA, "300");
        dialogtest::pressButton(dlg, IDOK);
    });
    EXPECT_EQ(ColorChooser_Run(frame_, &color, &previews, previewSeen), 0);
    EXPECT_EQ(driver.failures(), "");
    // The legal colour keeps the brightness of red and brings V from 157
    // down to the edge of the legal region (about 86).
    double y0, u0, v0, y, u, v;
    ColorChooser_ToYUV(1, 0, 0, &y0, &u0, &v0);
    ColorChooser_ToYUV(color.red, color.green, color.blue, &y, &u, &v);
    EXPECT_LT(color.red, 1.0f) << "the legal colour replaced pure red";
    EXPECT_NEAR(y, y0, 2.0) << color.red << " " << color.green << " " << color.blue;
    EXPECT_LT(v, 90.0);
    EXPECT_GT(v, 80.0);
    EXPECT_EQ(color.alpha, 1.0f) << "an alpha above 255 is kept at 255";
    bool sawRed = false;
    // Exact comparison works because 255 and 0 map to exactly 1.0 and 0.0.
    for (const tCHOOSERCOLOR& p : previews)
        sawRed = sawRed || (p.red == 1.0f && p.green == 0.0f && p.blue == 0.0f);
    EXPECT_TRUE(sawRed) << "the preview heard the red colour (" << previews.size() << " calls)";
    // Room for sixteen colours of four bytes, the set of custom colours the Windows colour dialog
    // works with; the stored block must have exactly this size.
    BYTE custom[64];
    EXPECT_EQ(YqGetMetricBinary(App_GetMetrics(), 500, custom, sizeof(custom)), 64u) << "custom colours kept";
}

TEST_F(DISABLED_ShellDialogs, CancelLeavesTheColourAsItWas)
{
    // The members come in the order blue, green, red, alpha, so 0.25 is the blue part and 0.75 the
    // red, as the checks at the end show.
    tCHOOSERCOLOR color{0.25f, 0.5f, 0.75f, 0.5f};
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, "Track Colors");
        if (!d.expect(dlg != nullptr, "the colour chooser shows"))
            return;
        SetDlgItemTextA(dlg, 706, "10");
        SetDlgItemTextA(dlg, IDC_CC_ALPHA, "20");
        dialogtest::pressButton(dlg, IDCANCEL);
    });
    // The result is 0 here just as after OK, so it does not tell the two apart; the untouched
    // colour is the evidence that the edits were dropped.
    EXPECT_EQ(ColorChooser_Run(frame_, &color, nullptr, nullptr), 0);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(color.blue, 0.25f);
    EXPECT_EQ(color.green, 0.5f);
    EXPECT_EQ(color.red, 0.75f);
    EXPECT_EQ(color.alpha, 0.5f);
}

// ---- "Select one:" ---------------------------------------------------------------------------------

LONG_PTR listItems(void*, void*, int code, LONG index, LPSTR text, int size)
{
    // The popup draws its contents from this callback: five items, named "Take 0" to "Take 4"
    // within the size of the given buffer, and 0 for a code not handled here.
    switch (code) {
    case SELPOP_COUNT: return 5;
    case SELPOP_TEXT:
        snprintf(text, (size_t)size, "Take %ld", (long)index);
        // Returning 1 for a text means that the item has no data value. Item 3 therefore shows 0
        // in the list and not 103, while item 2 carries 102.
        return index == 3 ? 1 : 0;
    case SELPOP_DATA: return 100 + index;
    }
    return 0;
}

HWND waitForPopup(DWORD thread) { return dialogtest::waitForDialog(thread, "Pick a take"); }

// Owns the list of item indexes that a popup reads its first selection from and writes its result
// to. The destructor frees the list, so the object has to outlive the SelectPopup_Open call that
// uses it.
struct Selection {
    Selection() { YqList_CreateExZ(&list, sizeof(LONG), 0, 8, YQLIST_OPT_FIXEDSIZE, nullptr, nullptr, nullptr); }
    ~Selection() { YqList_Destroy(list); }
    std::vector<LONG> items() const
    {
        std::vector<LONG> out;
        // A list that could not be created reads as an empty selection.
        for (LONG i = 0; list && i < list->count; ++i)
            out.push_back(reinterpret_cast<const LONG*>(list->storage)[i]);
        return out;
    }
    HYQLIST list = nullptr;
};

tSELECTPOPUP request(DWORD flags, HYQLIST selection, HWND owner)
{
    // Fields not set here stay zero. The request borrows the selection and owns nothing; the
    // selection may be null, as in the second call of the size test.
    tSELECTPOPUP r{};
    r.flags = flags;
    r.caption = "Pick a take";
    r.label = "Choose a take:";
    r.callback = listItems;
    r.selection = selection;
    r.owner = owner;
    return r;
}

TEST_F(DISABLED_ShellDialogs, SelectPopupClosesOnTheFirstClickWithThatItem)
{
    Selection chosen;
    tSELECTPOPUP r = request(SELPOP_SINGLE | SELPOP_CLOSEONCLICK, chosen.list, frame_);
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
        HWND popup = waitForPopup(thread);
        if (!d.expect(popup != nullptr, "the popup shows"))
            return;
        HWND list = GetDlgItem(popup, IDC_SELPOP_LIST);
        d.expectEq(dialogtest::itemText(popup, IDC_SELPOP_LABEL), "Choose a take:", "the caller's label");
        d.expect(SendMessageA(list, LB_GETCOUNT, 0, 0) == 5, "five items");
        d.expect(SendMessageA(list, LB_GETITEMDATA, 2, 0) == 102, "an item's data value");
        d.expect(SendMessageA(list, LB_GETITEMDATA, 3, 0) == 0, "an item without a data value");
        d.expect(IsWindowVisible(GetDlgItem(popup, IDOK)) != FALSE, "OK and Cancel shown");
        d.expectEq(guitest::shoot(popup, "selectpopup", {IDC_SELPOP_LABEL, IDC_SELPOP_LIST, IDOK, IDCANCEL}), "",
                   "the popup as shown");
        // The click is the last thing the driver does, because it closes the popup and its window
        // handles are of no use afterwards.
        clickItem(list, 2);
    });
    // 1 means that a choice was made and 0 that the popup was cancelled.
    EXPECT_EQ(SelectPopup_Open(&r), 1);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(chosen.items(), std::vector<LONG>{2});
}

TEST_F(DISABLED_ShellDialogs, SelectPopupExtendedSelectionWithoutButtonsEndsWithEnter)
{
    Selection chosen;
    // Indexes of the items to select at the start; the same list is replaced by the result when
    // the popup is accepted.
    const LONG initial[] = {1, 4};
    YqList_InsertList(chosen.list, 0, initial, 2);
    tSELECTPOPUP r = request(SELPOP_NOBUTTONS, chosen.list, frame_);
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
        HWND popup = waitForPopup(thread);
        if (!d.expect(popup != nullptr, "the popup shows"))
            return;
        HWND list = GetDlgItem(popup, IDC_SELPOP_LIST);
        d.expect(GetDlgItem(popup, IDOK) == nullptr, "no buttons");
        d.expect(SendMessageA(list, LB_GETSELCOUNT, 0, 0) == 2, "the caller's two items are selected");
        d.expect(SendMessageA(list, LB_GETSEL, 4, 0) > 0, "item 4 among them");
        RECT client, box;
        GetClientRect(popup, &client);
        GetWindowRect(list, &box);
        // Converts both corners from screen to client coordinates, the RECT being treated as two
        // points, so the list can be measured against the popup's client area.
        MapWindowPoints(nullptr, popup, reinterpret_cast<POINT*>(&box), 2);
        d.expect(client.bottom - box.bottom == box.left, "the list reaches down to the margin");
        // Sent, so item 0 is selected before the posted Enter is handled. It is added last but
        // comes first in the result, which shows that the result follows the list and not the
        // order of selection.
        SendMessageA(list, LB_SETSEL, TRUE, 0);
        PostMessageA(list, WM_KEYDOWN, VK_RETURN, 0);
        // The two high bits say that the key was down and is now being released, as in a real
        // key-up message.
        PostMessageA(list, WM_KEYUP, VK_RETURN, 0xC0000000);
    });
    EXPECT_EQ(SelectPopup_Open(&r), 1);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(chosen.items(), (std::vector<LONG>{0, 1, 4})) << "the selected items in list order";
}

TEST_F(DISABLED_ShellDialogs, SelectPopupKeepsItsSizeAndASecondOpenCancelsIt)
{
    Selection chosen;
    tSELECTPOPUP r = request(SELPOP_SINGLE, chosen.list, frame_);
    // Shared by the two drivers of this test, whose functions capture nothing: the first stores
    // the outer size it gave the popup, the second expects to find it again.
    static SIZE resized;
    resized = SIZE{0, 0};
    dialogtest::Driver grow([](dialogtest::Driver& d, DWORD thread) {
        HWND popup = waitForPopup(thread);
        if (!d.expect(popup != nullptr, "the popup shows"))
            return;
        RECT w;
        GetWindowRect(popup, &w);
        resized = SIZE{w.right - w.left + 80, w.bottom - w.top + 60};
        SetWindowPos(popup, nullptr, 0, 0, resized.cx, resized.cy, SWP_NOMOVE | SWP_NOZORDER);
        Sleep(100);
        RECT client, cancel;
        GetClientRect(popup, &client);
        GetWindowRect(GetDlgItem(popup, IDCANCEL), &cancel);
        MapWindowPoints(nullptr, popup, reinterpret_cast<POINT*>(&cancel), 2);
        RECT list;
        GetWindowRect(GetDlgItem(popup, IDC_SELPOP_LIST), &list);
        MapWindowPoints(nullptr, popup, reinterpret_cast<POINT*>(&list), 2);
        // The left edge of the list serves as the margin, so the layout is tested without a fixed
        // number of pixels.
        d.expect(client.right - cancel.right == list.left, "Cancel keeps the margin at the right");
        d.expect(client.bottom - cancel.bottom == list.left, "and at the bottom");
        d.expect(list.right == cancel.right, "the list spans to the right margin");
        dialogtest::pressButton(popup, IDCANCEL);
    });
    // The popup is cancelled on purpose: its size has to be remembered even when no choice is
    // made.
    EXPECT_EQ(SelectPopup_Open(&r), 0) << "Cancel";
    EXPECT_EQ(grow.failures(), "");

    static tSELECTPOPUP second;
    static int secondResult;
    static volatile LONG checked;
    second = request(SELPOP_SINGLE, nullptr, frame_);
    // -1 is neither of the results 1 and 0, so it marks a call that has not returned yet, and the
    // driver waits for it to change.
    secondResult = -1;
    checked = 0;
    dialogtest::Driver again([](dialogtest::Driver& d, DWORD thread) {
        HWND popup = waitForPopup(thread);
        if (!d.expect(popup != nullptr, "the popup shows again"))
            return;
        RECT w;
        GetWindowRect(popup, &w);
        d.expect(w.right - w.left == resized.cx && w.bottom - w.top == resized.cy, "with the size it was left at");
        // Gives the open popup a selection, so the empty result at the end shows that it was
        // discarded and not that nothing had been chosen.
        SendMessageA(GetDlgItem(popup, IDC_SELPOP_LIST), LB_SETCURSEL, 1, 0);
        InterlockedExchange(&checked, 1);
        d.expect(dialogtest::waitFor([&] { return secondResult != -1; }), "the second call returns");
    });
    // Another caller asks for the popup while it is open.
    SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        if (!checked)
            return;
        // Stopped first for the same reason as in the Event Properties test: messages handled
        // inside the call could start it a second time.
        KillTimer(nullptr, id);
        secondResult = SelectPopup_Open(&second);
    });
    EXPECT_EQ(SelectPopup_Open(&r), 0) << "cancelled by the second call";
    EXPECT_EQ(again.failures(), "");
    EXPECT_EQ(secondResult, 0);
    EXPECT_TRUE(chosen.items().empty()) << "a cancelled popup reports nothing";
    EXPECT_EQ(g_Prefs.SelectPopupWidth, resized.cx);
    EXPECT_EQ(g_Prefs.SelectPopupHeight, resized.cy);
}

// ---- the surround pan window ---------------------------------------------------------------------

TEST_F(DISABLED_ShellDialogs, SpeakerMasksAndPanBits)
{
    struct Case {
        DWORD pan, speakers;
    };
    // Each pair is tested in both directions. The single bits are not in the same order, as pan
    // bit 0x02 is speaker 0x4 and 0x04 is 0x2; together the eight speakers give 0x737.
    const Case cases[] = {{0x01, 0x1},  {0x02, 0x4},   {0x04, 0x2},   {0x08, 0x400}, {0x10, 0x20},
                          {0x20, 0x100}, {0x40, 0x10}, {0x80, 0x200}, {0xFF, 0x737}, {0x00, 0x0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Surround_PanBitsToSpeakerMask(c.pan), c.speakers) << c.pan;
        EXPECT_EQ(Surround_SpeakerMaskToPanBits(c.speakers), c.pan) << c.speakers;
    }
    // 0x3F holds six speakers, of which 0x8 is dropped; the other five give 0x01 + 0x04 + 0x02 +
    // 0x40 + 0x10 = 0x57.
    EXPECT_EQ(Surround_SpeakerMaskToPanBits(0x3F), 0x57u) << "the LFE has no pan bit";
    EXPECT_EQ(Surround_SpeakerMaskToPanBits(0xC0), 0u) << "nor the inner front pair";
    // Only 2, 4 and 6 channels have a speaker mask of their own here. The other counts, 0 and 16
    // among them, share one value.
    const LONG counts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16};
    const DWORD masks[] = {0x4FFC0000, 0x4FFC0000, 0x3, 0x4FFC0000, 0x33, 0x4FFC0000, 0x3F,
                           0x4FFC0000, 0x4FFC0000, 0x4FFC0000, 0x4FFC0000};
    for (size_t i = 0; i < sizeof(counts) / sizeof(counts[0]); ++i)
        EXPECT_EQ(Surround_SpeakerMaskForChannels(counts[i]), masks[i]) << counts[i];
}

// What the opener's operations heard.
struct PanLog {
    std::vector<tPANWNDSTATE> applied;
    std::vector<std::string> calls;
    // What the read operation hands to the window; the position is off centre on both axes, so a
    // restored state can be told from a default one.
    tPANWNDSTATE state{0.25f, -0.5f, 0.0f, 0, 0x3, 0};
};
// Global because the operations below are plain functions without captures. A test that opens the
// pan window starts by assigning a fresh log, so nothing carries over.
PanLog g_pan;

// The entries are matched by position, so their order must follow the struct. They record what the
// window asks for and leave the project alone. The log shows the target's kind as a number, 1 for
// a track.
const tPANOPS kPanOps = {
    [](const tPANTARGET*, const tPANWNDSTATE* s) { g_pan.applied.push_back(*s); },
    [](const tPANTARGET* t, tPANWNDSTATE* s) {
        g_pan.calls.push_back("read " + std::to_string(t->kind));
        *s = g_pan.state;
    },
    [](const tPANTARGET*) { g_pan.calls.push_back("reopen"); },
    nullptr,
    [](const tPANTARGET* t, BOOL on) { g_pan.calls.push_back((on ? "attach " : "detach ") + std::to_string(t->kind)); },
};

HWND waitForPanWindow(dialogtest::Driver& d, DWORD thread)
{
    // Null after the timeout; the failed check is recorded here, so callers just return.
    HWND w = waitForClass(thread, TALUN_PANWND_CLASS);
    d.expect(w != nullptr, "the pan window shows");
    return w;
}

TEST_F(DISABLED_ShellDialogs, PanPopupAppliesMovesAndCancelRestoresTheTarget)
{
    g_pan = PanLog{};
    tPANTARGET target{PANTARGET_TRACK, track, doc};
    RECT anchor{200, 200, 220, 220};
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
        HWND w = waitForPanWindow(d, thread);
        if (!w)
            return;
        RECT client, frame;
        GetClientRect(w, &client);
        GetWindowRect(w, &frame);
        // The popup is placed by the right and bottom of the anchor, 220 and 220.
        d.expect(client.right == 132, "132 wide: " + std::to_string(client.right));
        d.expect(client.bottom == 132 + 57, "the pad square with the boxes below: " + std::to_string(client.bottom));
        d.expect(frame.left == 220 && frame.top == 220, "at the anchor's bottom-right corner");
        d.expectEq(guitest::windowText(w), "Voice", "the title");
        HWND pan = FindWindowExA(FindWindowExA(w, nullptr, TALUN_PANPARENT_CLASS, nullptr), nullptr, YQKRN_PAN_CLASS,
                                 nullptr);
        if (!d.expect(pan != nullptr, "the pan control"))
            return;
        // The toolbar is a sibling of the pan control, both being children of the inner parent
        // window.
        HWND pin = FindWindowExA(GetParent(pan), nullptr, TOOLBARCLASSNAMEA, nullptr);
        d.expect(pin != nullptr, "the pin button's toolbar");
        d.expectEq(guitest::shoot(w, "panwnd_popup", {pan}), "", "the pan window as shown");
        PostMessageA(pan, WM_KEYDOWN, VK_LEFT, 0);
        PostMessageA(pan, WM_KEYUP, VK_LEFT, 0xC0000000);
        // Escape has to wait for this: without an applied move there would be nothing for Cancel
        // to restore.
        d.expect(dialogtest::waitFor([] { return !g_pan.applied.empty(); }), "a move is applied");
        PostMessageA(pan, WM_KEYDOWN, VK_ESCAPE, 0);
        d.expect(dialogtest::waitFor([&] { return !IsWindow(w); }), "Escape closes the popup");
    });
    EXPECT_EQ(PanWnd_Open(&target, &kPanOps, "Voice", 0, &anchor, nullptr), S_OK);
    EXPECT_EQ(driver.failures(), "");
    // At least two states: the move and the opening state applied again. Checking this first also
    // guards front() and back() below.
    ASSERT_GE(g_pan.applied.size(), 2u);
    EXPECT_LT(g_pan.applied.front().x, 0.25f) << "the move went left";
    EXPECT_EQ(g_pan.applied.back().x, 0.25f) << "Cancel applies the opening state again";
    EXPECT_EQ(g_pan.applied.back().y, -0.5f);
    EXPECT_EQ(g_pan.calls.front(), "read 1");
    EXPECT_EQ(g_pan.calls.back(), "detach 1");
    EXPECT_EQ(PanWnd_GetPinned(), nullptr);
}

// "LFE Only" sends the low-frequency channel alone; unchecking it gives the
// pan control's channels back (with the LFE), and unchecking "Enable LFE"
// drops the LFE.  The test program's engine has no surround output, so the
// pad is given the five speakers of a 5.1 output as the window gives them
// for one, and the hidden boxes are clicked (a click reaches them all the
// same).
TEST_F(DISABLED_ShellDialogs, LfeOnlySendsTheLowFrequencyChannelAlone)
{
    g_pan = PanLog{};
    // Both LFE boxes depend on this state: the channel mask includes 0x8, so the LFE counts as
    // enabled and "LFE Only" can be chosen.
    g_pan.state = tPANWNDSTATE{0.0f, 0.0f, 1.0f, 0, 0x3 | 0x8, 0};
    tPANTARGET target{PANTARGET_TRACK, track, doc};
    RECT anchor{150, 150, 170, 170};
    // Static because the driver's function captures nothing; it collects the channel mask applied
    // after each click.
    static std::vector<DWORD> sent;
    sent.clear();
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
        HWND w = waitForPanWindow(d, thread);
        if (!w)
            return;
        HWND parent = FindWindowExA(w, nullptr, TALUN_PANPARENT_CLASS, nullptr);
        HWND lfe = GetDlgItem(parent, IDC_PANWND_LFE), only = GetDlgItem(parent, IDC_PANWND_LFEONLY);
        d.expect(!IsWindowVisible(lfe) && !IsWindowVisible(only), "a stereo output hides the LFE boxes");
        d.expect(SendMessageA(lfe, BM_GETCHECK, 0, 0) == BST_CHECKED, "the target's LFE shows as enabled");
        d.expect(IsWindowEnabled(only) != FALSE, "so LFE Only can be chosen");
        HWND pad = FindWindowExA(parent, nullptr, YQKRN_PAN_CLASS, nullptr);
        // Must come before the clicks. It tells the pad which speakers exist, here pan bits 0x57,
        // the five speakers 0x37 without the LFE, and the masks checked below are built from them.
        SendMessageA(pad, YQPM_SETPRESENT, TRUE, (LPARAM)Surround_SpeakerMaskToPanBits(0x3F));
        auto click = [&](HWND box) {
            // The count is taken before the click, so the wait ends with a state applied by this
            // click and not by an earlier one.
            const size_t before = g_pan.applied.size();
            SendMessageA(box, BM_CLICK, 0, 0);
            if (d.expect(dialogtest::waitFor([&] { return g_pan.applied.size() > before; }), "the click is applied"))
                sent.push_back(g_pan.applied.back().channels);
        };
        // On, then off again, then the LFE off: 0x8 alone, 0x37 with 0x8 making 0x3F, and 0x37.
        click(only);
        click(only);
        click(lfe);
        PostMessageA(w, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(PanWnd_Open(&target, &kPanOps, "Voice", 0, &anchor, nullptr), S_OK);
    EXPECT_EQ(driver.failures(), "");
    // Fatal, as a click that was not applied adds nothing and the indexes below would run past the
    // end.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], 0x8u) << "LFE Only: the low-frequency channel alone";
    EXPECT_EQ(sent[1], 0x3Fu) << "unchecked: the pad's five channels and the LFE";
    EXPECT_EQ(sent[2], 0x37u) << "LFE off";
    EXPECT_EQ(g_pan.applied.back().lfe, 0.0f);
}

TEST_F(DISABLED_ShellDialogs, APinnedPanWindowFollowsTheNextTargetAndClosesWithItsTrack)
{
    g_pan = PanLog{};
    tPANTARGET target{PANTARGET_TRACK, track, doc};
    RECT anchor{100, 100, 120, 120};
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD thread) {
        HWND w = waitForPanWindow(d, thread);
        if (!w)
            return;
        HWND parent = FindWindowExA(w, nullptr, TALUN_PANPARENT_CLASS, nullptr);
        // The pin button's click is posted as the command it would send. Pinning ends the modal
        // part, so PanWnd_Open returns while the window stays open.
        PostMessageA(parent, WM_COMMAND, MAKEWPARAM(PANWND_CMD_PIN, BN_CLICKED), 0);
        d.expect(dialogtest::waitFor([] { return PanWnd_GetPinned() != nullptr; }), "the pin keeps it visible");
    });
    EXPECT_EQ(PanWnd_Open(&target, &kPanOps, "Voice", 0, &anchor, nullptr), S_OK);
    EXPECT_EQ(driver.failures(), "");
    HWND pinned = PanWnd_GetPinned();
    ASSERT_NE(pinned, nullptr);
    EXPECT_TRUE(GetWindowLongA(pinned, GWL_STYLE) & WS_THICKFRAME) << "a sizing tool window";
    // No modal loop runs for the pinned window, so its pending messages are handled here.
    pump();

    YQTRACK* other = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&other, doc, 2, -1, "Drums"));
    // Cleared so that the exact order of the calls made by the retargeting can be checked.
    g_pan.calls.clear();
    g_pan.state.x = -1.0f;
    tPANTARGET next{PANTARGET_TRACK, other, doc};
    // No driver is needed: with a pinned window the call switches it to the new track and returns.
    // The old target is detached before the new one is read and attached.
    EXPECT_EQ(PanWnd_Open(&next, &kPanOps, "Drums", 0, &anchor, nullptr), S_OK);
    EXPECT_EQ(PanWnd_GetPinned(), pinned) << "the same window";
    EXPECT_EQ(guitest::windowText(pinned), "Drums");
    ASSERT_EQ(g_pan.calls.size(), 3u);
    EXPECT_EQ(g_pan.calls[0], "detach 1");
    EXPECT_EQ(g_pan.calls[1], "read 1");
    EXPECT_EQ(g_pan.calls[2], "attach 1");
    EXPECT_EQ(guitest::shoot(pinned, "panwnd_pinned", {}), "");

    ASSERT_EQ(S_OK, Project_DeleteTrack(doc, other, TRUE));
    // Deleting the track leaves the window's target gone; this call is where the window is told to
    // look at its target again, and it closes.
    PanWnd_RefreshTarget(PANTARGET_TRACK);
    EXPECT_EQ(PanWnd_GetPinned(), nullptr) << "the track is gone: the window closes";
    // The window must be destroyed, not just hidden or unpinned.
    EXPECT_FALSE(IsWindow(pinned));
}

}  // namespace

TEST(DialogsRuns, SmallDialogsInTheProgram)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_ShellDialogs.*", "", &ran), 0u);
    // The number of tests in the fixture above, so a filter that matches nothing or a child that
    // stops early cannot pass. It has to change when a test is added or removed.
    EXPECT_EQ(ran, 15);
}

// The Windows half of interop/colorgamut_test.py: the video-legal check of
// a grid of colours, written for numpy to judge.
TEST(DISABLED_ColorGamut, WritesTheLegalColoursOfAGrid)
{
    // The directory comes from the environment, so the test runs only where a caller has set it.
    const char* out = getenv("TALUN_OUT");
    ASSERT_NE(out, nullptr);
    const std::string path = std::string(out) + "\\gamut.csv";
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    // Eight levels for each of three channels give 512 rows, with the extremes and near-black
    // values included.
    const double steps[] = {0.0, 0.01, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0};
    for (double r : steps)
        for (double g : steps)
            for (double b : steps) {
                // Preset to a value outside the colour range, so a result that was not written
                // stands out in the file.
                double legal[3] = {-1, -1, -1};
                const BOOL ok = ColorChooser_LegalizeYUV(r, g, b, legal);
                double y, u, v;
                ColorChooser_ToYUV(r, g, b, &y, &u, &v);
                // Seventeen significant digits let a double be read back exactly. For a colour
                // that is already legal the flag is 1 and the colour itself stands in the legal
                // columns; the last three columns are the YUV of the input, not of the legal
                // colour.
                fprintf(f, "%.17g,%.17g,%.17g,%d,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", r, g, b, ok ? 1 : 0,
                        ok ? r : legal[0], ok ? g : legal[1], ok ? b : legal[2], y, u, v);
            }
    fclose(f);
}
