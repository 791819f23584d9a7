// The broadcast cart information dialog driven as a user does: a new
// record's defaults, the typed fields padded with spaces into the record,
// hours and the song ending, Cancel, the store switch; the file name a
// cart number gives; and (the Windows half of interop/cartrender_test.py)
// a render of a project whose record the dialog filled.
#include <windows.h>
#include <commdlg.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "appfixture.h"
#include "renderfixture.h"
#include "talun/projprops.h"
#include "talun/render.h"
#include "yqfileio/markers.h"
#include "../kernel/dialogdriver.h"
#include "windowcapture.h"
#include "projectreach.h"

namespace {

constexpr const char* kCaption = "Verez Studios Information";

// Copies the record out, so it can be compared after the dialog has written to the block. An empty
// result means the document has no record; assert the size before indexing it.
std::vector<BYTE> cartOf(YQPROJECT* doc)
{
    std::vector<BYTE> out;
    if (!doc->pCartInfo)
        return out;
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(doc->pCartInfo));
    out.assign(p, p + YQCART_BYTES);
    GlobalUnlock(doc->pCartInfo);
    return out;
}

void setCart(YQPROJECT* doc, const std::vector<BYTE>& bytes)
{
    // An existing block is overwritten in place and keeps its handle. The copy takes YQCART_BYTES
    // whatever the vector's size, so the vector must be at least that long.
    if (!doc->pCartInfo)
        doc->pCartInfo = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, YQCART_BYTES);
    BYTE* p = static_cast<BYTE*>(GlobalLock(doc->pCartInfo));
    memcpy(p, bytes.data(), YQCART_BYTES);
    GlobalUnlock(doc->pCartInfo);
}

// Returns exactly width characters, padding and zero bytes included, so the blanks can be checked.
// The offset plus the width must lie within the record.
std::string field(const std::vector<BYTE>& cart, size_t offset, size_t width)
{
    return std::string(reinterpret_cast<const char*>(cart.data()) + offset, width);
}

// SetDlgItemText is not held back by an edit control's text limit, so a text longer than its field
// can be put in.
void type(HWND dlg, int id, const char* text) { SetDlgItemTextA(dlg, id, text); }

bool chooseText(HWND dlg, int id, const char* text)
{
    // Starting at -1 searches the whole list, and a missing text gives a negative index.
    // CB_SETCURSEL sends the dialog no selection notice, so the choice counts when the dialog
    // reads the control.
    const LRESULT at = SendDlgItemMessageA(dlg, id, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
    if (at < 0)
        return false;
    SendDlgItemMessageA(dlg, id, CB_SETCURSEL, (WPARAM)at, 0);
    return true;
}

// Works for edit controls as well as combo boxes, since both give their text as window text; 63
// characters at most.
std::string selectedText(HWND dlg, int id)
{
    char text[64] = "";
    GetDlgItemTextA(dlg, id, text, sizeof(text));
    return text;
}

std::string today()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[16];
    // Month, day and two-digit year of the local date: 7 March 2024 gives 030724, the six
    // characters of the record's date field.
    snprintf(text, sizeof(text), "%02d%02d%02d", now.wMonth, now.wDay, now.wYear % 100);
    return text;
}

// Fills the dialog as a user would and presses OK; what it showed at the end.
struct Typed {
    const char* title;
    const char* artist;
    const char* trivia;
    const char* id;
    const char* startHour;
    const char* ending;
};

// A choice that is not listed is noted as a failure but OK is still pressed, so the dialog closes
// and the test's call returns instead of waiting.
void fillAndConfirm(dialogtest::Driver& d, HWND dlg, const Typed& t)
{
    type(dlg, IDC_CART_TITLE, t.title);
    type(dlg, IDC_CART_ARTIST, t.artist);
    type(dlg, IDC_CART_TRIVIA, t.trivia);
    type(dlg, IDC_CART_ID, t.id);
    d.expect(chooseText(dlg, IDC_CART_STARTHOUR, t.startHour), "the start hour is listed");
    d.expect(chooseText(dlg, IDC_CART_ENDING, t.ending), "the song ending is listed");
    dialogtest::pressButton(dlg, IDOK);
}

class CartInfo : public AppDocument {};

}  // namespace

TEST_F(CartInfo, FileNameFromTheCartNumber)
{
    char name[32] = "";
    ASSERT_TRUE(ProjProps_GetBroadcastFileName(name, sizeof(name), doc));
    EXPECT_STREQ(name, "SP0000.WAV") << "no record";
    const struct {
        // Four characters and the terminator the literal needs; the loop copies only the four,
        // because the record's field has no terminator.
        const char number[5];
        const char* name;
    } cases[] = {
        {"12  ", "SP12.WAV"}, {"    ", "SP0000.WAV"}, {"0042", "SP0042.WAV"},
        {"a/b:", "SPab.WAV"},  // what a file name cannot hold is left out
        {"..\\.", "SP0000.WAV"},
    };
    // Blanks at the end and characters a file name cannot hold are dropped: a/b: keeps ab and
    // gives SPab.WAV. When nothing is left, as with four blanks or with dots and a backslash, the
    // number falls back to 0000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> cart(YQCART_BYTES, 0);
        memcpy(cart.data() + 47, c.number, 4);
        setCart(doc, cart);
        ASSERT_TRUE(ProjProps_GetBroadcastFileName(name, sizeof(name), doc));
        EXPECT_STREQ(name, c.name);
    }
    std::vector<BYTE> empty(YQCART_BYTES, 0);
    setCart(doc, empty);
    ASSERT_TRUE(ProjProps_GetBroadcastFileName(name, sizeof(name), doc));
    EXPECT_STREQ(name, "SP0000.WAV") << "a zero first byte";
}

// A project without a record gets a new one: its defaults are shown, the
// typed texts go in padded with spaces, the hour and ending as their bytes.
TEST_F(CartInfo, NewRecordEditedAndStored)
{
    // The driver is made before ProjProps_GetBroadcastInfo is called, since that call returns only
    // once the driver's steps have pressed a button. Failures are collected in the driver and read
    // after the call.
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, kCaption);
        if (!d.expect(dlg != nullptr, "the dialog opens"))
            return;
        d.expect(IsDlgButtonChecked(dlg, IDC_CART_STORE) == BST_CHECKED, "a new record is stored");
        d.expectEq(dialogtest::itemText(dlg, IDC_CART_ID), "0000", "the cart number");
        d.expectEq(dialogtest::itemText(dlg, IDC_CART_STARTDATE), "000000", "the start date");
        d.expectEq(dialogtest::itemText(dlg, IDC_CART_RECORDED), today(), "recorded today");
        d.expectEq(dialogtest::itemText(dlg, IDC_CART_VOCALS), "00", "vocals begin");
        d.expectEq(selectedText(dlg, IDC_CART_STARTHOUR), "All", "all hours");
        d.expectEq(selectedText(dlg, IDC_CART_ENDING), "Cold", "a cold ending");
        d.expect(dialogtest::comboItems(dlg, IDC_CART_ENDING) == std::vector<std::string>({"Cold", "Fade"}),
                 "the endings, sorted");
        d.expect(dialogtest::comboItems(dlg, IDC_CART_ENDHOUR).size() == 25, "All and the 24 hours");
        d.expectEq(guitest::shoot(dlg, "cartinfo_new", guitest::visibleControls(dlg)), "", "the dialog as shown");
        // Each field takes at most its width from the keyboard.
        const struct {
            int id;
            LRESULT width;
        } limits[] = {{IDC_CART_TITLE, 43}, {IDC_CART_ID, 4}, {IDC_CART_STARTDATE, 6}, {IDC_CART_ARTIST, 34},
                      {IDC_CART_TRIVIA, 34}, {IDC_CART_VOCALS, 2}, {IDC_CART_RECORDED, 6}};
        for (const auto& l : limits)
            d.expect(SendDlgItemMessageA(dlg, l.id, EM_GETLIMITTEXT, 0, 0) == l.width,
                     "the limit of field " + std::to_string(l.id));
        // A text longer than its field (pasted past the limit) is cut to the width.
        fillAndConfirm(d, dlg, {"Hello", "The Band", "a trivia line much longer than its field", "12", "5", "Fade"});
    });
    ASSERT_TRUE(ProjProps_GetBroadcastInfo(nullptr, doc));
    EXPECT_EQ("", driver.failures());
    EXPECT_EQ(doc->fCartInfo, 1);
    const std::vector<BYTE> cart = cartOf(doc);
    ASSERT_EQ(cart.size(), (size_t)YQCART_BYTES);
    EXPECT_EQ(field(cart, 4, 43), "Hello" + std::string(38, ' '));
    EXPECT_EQ(field(cart, 47, 4), "12  ");
    EXPECT_EQ(field(cart, 267, 34), "The Band" + std::string(26, ' '));
    EXPECT_EQ(field(cart, 301, 34), std::string("a trivia line much longer than its field").substr(0, 34));
    EXPECT_EQ(field(cart, 335, 2), "00");
    EXPECT_EQ(field(cart, 65, 6), "000000");
    EXPECT_EQ(field(cart, 344, 6), today());
    // The bit 0x80 marks a chosen hour and the rest is the hour, so 5 is stored as 0x85. A zero
    // byte means all hours, which keeps it apart from a chosen hour.
    EXPECT_EQ(cart[77], 0x85) << "hour 5";
    EXPECT_EQ(cart[78], 0) << "all hours";
    EXPECT_EQ(cart[337], 'F');
    LONG end = 0;
    memcpy(&end, cart.data() + 84, 4);
    EXPECT_EQ(end, -3) << "the end-of-message default of a new record";
    char name[32] = "";
    ProjProps_GetBroadcastFileName(name, sizeof(name), doc);
    EXPECT_STREQ(name, "SP12.WAV");
}

// An existing record is shown trimmed; an ending of its own is listed;
// Cancel changes nothing; unticking the switch keeps the record but hands
// none to rendering.
TEST_F(CartInfo, ExistingRecordCancelAndSwitch)
{
    std::vector<BYTE> cart(YQCART_BYTES, 0);
    memcpy(cart.data() + 4, "Kept", 4);
    // The title starts at 4 and is 43 wide: four letters and 39 blanks end at 46, just before the
    // cart number at 47.
    memset(cart.data() + 8, ' ', 39);
    cart[77] = 0x80 + 23;
    // A letter that belongs to neither Cold nor Fade, so the dialog has to list it by itself to
    // show it.
    cart[337] = 'X';
    cart[100] = 0x5A;  // a byte the dialog does not show
    setCart(doc, cart);
    doc->fCartInfo = 1;

    dialogtest::Driver cancel([&](dialogtest::Driver& d, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, kCaption);
        if (!d.expect(dlg != nullptr, "the dialog opens"))
            return;
        d.expectEq(dialogtest::itemText(dlg, IDC_CART_TITLE), "Kept", "the title without its spaces");
        d.expectEq(selectedText(dlg, IDC_CART_STARTHOUR), "23", "hour 23");
        d.expectEq(selectedText(dlg, IDC_CART_ENDING), "X", "an ending of its own");
        type(dlg, IDC_CART_TITLE, "Changed");
        dialogtest::pressButton(dlg, IDCANCEL);
    });
    EXPECT_FALSE(ProjProps_GetBroadcastInfo(nullptr, doc));
    EXPECT_EQ("", cancel.failures());
    // The whole record is compared, so a stored title or a change to a byte the dialog does not
    // show would both be noticed.
    EXPECT_EQ(cartOf(doc), cart);

    dialogtest::Driver untick([&](dialogtest::Driver& d, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, kCaption);
        if (!d.expect(dlg != nullptr, "the dialog opens"))
            return;
        // BM_CLICK toggles the box and notifies the dialog, which setting the check state alone
        // would not do; the fields are disabled in answer to that notice.
        SendDlgItemMessageA(dlg, IDC_CART_STORE, BM_CLICK, 0, 0);
        d.expect(!IsWindowEnabled(GetDlgItem(dlg, IDC_CART_TITLE)), "the fields follow the switch");
        dialogtest::pressButton(dlg, IDOK);
    });
    EXPECT_TRUE(ProjProps_GetBroadcastInfo(nullptr, doc));
    EXPECT_EQ("", untick.failures());
    EXPECT_EQ(doc->fCartInfo, 0);
    const std::vector<BYTE> kept = cartOf(doc);
    ASSERT_EQ(kept.size(), (size_t)YQCART_BYTES);
    // The title was shown trimmed and is padded again on the way back, so it equals the 43 bytes
    // set at the start.
    EXPECT_EQ(field(kept, 4, 43), field(cart, 4, 43));
    EXPECT_EQ(kept[100], 0x5A) << "bytes the dialog does not show stay";
    EXPECT_EQ(kept[337], 'X');
    EXPECT_EQ(Project_CopyBroadcastInfoList(doc), nullptr) << "no record goes to rendering";
}

// With "Prompt to save Verez chunk" on, Render As asks for the broadcast
// information first and proposes the file name of its cart number.
using CartRenderAs = RenderJob;

TEST_F(CartRenderAs, AsksForTheCartAndProposesItsFileName)
{
    ASSERT_EQ(S_OK, applyLayout(1));
    buildProject();
    // Any record the built project brings is dropped, so the dialog starts from a new one.
    GlobalFree(doc->pCartInfo);
    doc->pCartInfo = nullptr;
    doc->fCartInfo = 0;
    lstrcpynA(doc->szFilePath, (folder + "session.tal").c_str(), MAX_PATH);
    appdoubles::setPref(10298, (LONG)1);
    std::string proposed;
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        HWND cart = dialogtest::waitForDialog(thread, kCaption, 20000);
        if (!d.expect(cart != nullptr, "Render As asks for the broadcast information"))
            return;
        type(cart, IDC_CART_ID, "0042");
        dialogtest::pressButton(cart, IDOK);
        HWND save = dialogtest::waitForDialog(thread, "Save As", 20000);
        if (!d.expect(save != nullptr, "then the Save As dialog opens"))
            return;
        char name[MAX_PATH] = "";
        // Asks the Save As dialog for the file name without its folder, which has to happen before
        // Cancel closes the window.
        SendMessageA(save, CDM_GETSPEC, sizeof(name), (LPARAM)name);
        proposed = name;
        dialogtest::pressButton(save, IDCANCEL);
    });
    EXPECT_EQ(1, Render_RenderAs(doc, nullptr, FALSE, FALSE)) << "cancelled";
    appdoubles::setPref(10298, (LONG)0);
    EXPECT_EQ("", driver.failures());
    // Seven characters are compared, up to the dot, so the test does not depend on the extension
    // proposed.
    EXPECT_EQ(proposed.substr(0, 7), "SP0042.") << proposed;
    // Cancelling Save As does not take back the broadcast information that was confirmed before
    // it.
    EXPECT_EQ(doc->fCartInfo, 1);
    EXPECT_EQ(field(cartOf(doc), 47, 4), "0042");
}

// The Windows half of interop/cartrender_test.py: the render project's
// record filled through the dialog, the fields it showed written to
// "shown.txt", and the project rendered to "cart.wav".
using DISABLED_CartRenderFiles = RenderJob;

// googletest skips a suite whose name starts with DISABLED_ unless disabled tests are asked for.
// The run needs TALUN_OUT set to an existing folder, where both files are written.
TEST_F(DISABLED_CartRenderFiles, WritesTheShownCart)
{
    const char* outDir = getenv("TALUN_OUT");
    ASSERT_NE(nullptr, outDir);
    const std::string base = std::string(outDir) + "\\";
    storeStereo24(0, "Stereo 24");
    ASSERT_EQ(S_OK, applyLayout(1));
    buildProject();
    sineTrack->Audio.ixOut = 0;
    rebuild();
    GlobalFree(doc->pCartInfo);
    doc->pCartInfo = nullptr;
    doc->fCartInfo = 0;

    std::string shown;
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, kCaption);
        if (!d.expect(dlg != nullptr, "the dialog opens"))
            return;
        type(dlg, IDC_CART_TITLE, "On Air Title");
        type(dlg, IDC_CART_ARTIST, "Night Shift");
        type(dlg, IDC_CART_ID, "7788");
        type(dlg, IDC_CART_STARTDATE, "010227");
        d.expect(chooseText(dlg, IDC_CART_ENDHOUR, "18"), "hour 18 is listed");
        d.expect(chooseText(dlg, IDC_CART_ENDING, "Fade"), "Fade is listed");
        // One line per control: its number, an equals sign and its text. The texts are read back
        // from the dialog and not taken from the literals above, so the recorded date, which the
        // driver does not type, is included.
        for (int id : {IDC_CART_TITLE, IDC_CART_ARTIST, IDC_CART_ID, IDC_CART_STARTDATE, IDC_CART_RECORDED,
                       IDC_CART_ENDHOUR, IDC_CART_ENDING})
            shown += std::to_string(id) + "=" + selectedText(dlg, id) + "\n";
        d.expectEq(guitest::shoot(dlg, "cartinfo_render", {IDC_CART_TITLE, IDC_CART_ENDHOUR}), "", "as shown");
        dialogtest::pressButton(dlg, IDOK);
    });
    ASSERT_TRUE(ProjProps_GetBroadcastInfo(nullptr, doc));
    EXPECT_EQ("", driver.failures());
    // Written after the dialog has closed, when the driver has finished filling shown. Text mode
    // ends each line with CR LF.
    FILE* f = fopen((base + "shown.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(shown.c_str(), f);
    fclose(f);
    EXPECT_EQ(S_OK, render(base + "cart.wav", "wav", "Stereo 24"));
}
