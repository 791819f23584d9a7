// Tests of the international settings record, single settings, the
// separator tokens, dialog localisation and the beep.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "talunk.h"
#include "display_check.h"
#include "test_paths.h"

namespace {

// Reads the user's default locale on the machine that runs the tests, so the expected separators
// are whatever is set there, not fixed literals. The buffer starts empty, so a locale type with no
// answer compares as an empty string.
std::string localeText(LCTYPE type)
{
    char text[128] = "";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text, sizeof(text));
    return text;
}

// Passes the format with no further arguments, so callers may use only $(...) tokens and no
// conversion that would take an argument. The buffer's size is not passed either: the expanded
// text must fit 2047 characters and a terminator.
std::string expand(const char* format)
{
    char out[2048];
    YqPrintF(out, format);
    return out;
}

// Owns one window for the length of a scope. Locals are destroyed in reverse order, so controls
// declared after their dialog go before it.
struct Window {
    HWND wnd = nullptr;
    Window(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, HWND parent = nullptr,
           int id = 0)
    {
        // For a child window the menu parameter carries the control id. The top-level windows of
        // these tests leave id at 0, which means no menu.
        wnd = CreateWindowExA(0, cls, text, style, x, y, w, h, parent, (HMENU)(INT_PTR)id, nullptr, nullptr);
    }
    ~Window()
    {
        // Destroying a parent or owner also destroys the windows below it, so the handle may be
        // dead by now; IsWindow avoids a second destroy.
        if (wnd && IsWindow(wnd))
            DestroyWindow(wnd);
    }
    std::string text() const
    {
        char t[2048];
        GetWindowTextA(wnd, t, sizeof(t));
        return t;
    }
};

}  // namespace

TEST(IntlRecord, HoldsTheLocaleSeparators)
{
    tYQINTERNATIONALS r;
    // A non-zero fill makes a field that the call leaves unwritten show up, where zeros could pass
    // for an empty text.
    memset(&r, 0x5A, sizeof(r));
    ASSERT_EQ(YqLang_GetInternationals(&r, sizeof(r)), S_OK);
    EXPECT_EQ(r.recordSize, 444u);
    EXPECT_EQ(r.systemLocale, GetSystemDefaultLCID());
    EXPECT_EQ(r.decimalSeparator, localeText(LOCALE_SDECIMAL));
    // The stored length leaves out the terminator: a "." separator counts as 1.
    EXPECT_EQ(r.decimalSeparatorLength, localeText(LOCALE_SDECIMAL).size());
    EXPECT_EQ(r.thousandSeparator, localeText(LOCALE_STHOUSAND));
    EXPECT_EQ(r.listSeparator, localeText(LOCALE_SLIST));
    EXPECT_EQ(r.timeSeparator, localeText(LOCALE_STIME));
    EXPECT_EQ(r.negativeSign, localeText(LOCALE_SNEGATIVESIGN));
    EXPECT_EQ(r.languageName, localeText(LOCALE_SLANGUAGE));
    EXPECT_EQ(r.englishCountryName, localeText(LOCALE_SENGCOUNTRY));
    EXPECT_STREQ(r.minusText, "-");
    // The locale gives the language id as hexadecimal digits, yet the record holds them read as
    // decimal: "0409" becomes 409, not 1033. Base 10 is spelled out because base 0 would take the
    // leading zero for octal.
    EXPECT_EQ(r.languageNumber, strtoul(localeText(LOCALE_ILANGUAGE).c_str(), nullptr, 10));
}

TEST(IntlRecord, PartialAndLargerDestinations)
{
    tYQINTERNATIONALS whole;
    ASSERT_EQ(YqLang_GetInternationals(&whole, sizeof(whole)), S_OK);
    // Twenty bytes more than the size passed below, so that a write past byte 99 hits the 0x77
    // fill.
    BYTE part[120];
    memset(part, 0x77, sizeof(part));
    ASSERT_EQ(YqLang_GetInternationals(part, 100), S_OK);
    DWORD first;
    memcpy(&first, part, 4);
    EXPECT_EQ(first, 100u);
    // The first four bytes are left out because the size field differs: it holds the bytes
    // delivered, 100 here against 444 in the whole record. The other 96 must match.
    EXPECT_EQ(memcmp(part + 4, (const BYTE*)&whole + 4, 96), 0);
    EXPECT_EQ(part[100], 0x77);  // nothing past the destination

    BYTE big[600];
    memset(big, 0x77, sizeof(big));
    ASSERT_EQ(YqLang_GetInternationals(big, sizeof(big)), S_OK);
    memcpy(&first, big, 4);
    // With room to spare the size field stays at the record's own 444, and bytes 444 to 599 are
    // cleared instead of keeping their fill.
    EXPECT_EQ(first, 444u);
    EXPECT_EQ(memcmp(big + 4, (const BYTE*)&whole + 4, 440), 0);
    for (size_t i = 444; i < sizeof(big); ++i)
        ASSERT_EQ(big[i], 0) << i;

    // Two bytes cannot even hold the size field. The call still succeeds, and the third byte shows
    // that it stops at the given size.
    BYTE tiny[3] = {9, 9, 9};
    EXPECT_EQ(YqLang_GetInternationals(tiny, 2), S_OK);
    EXPECT_EQ(tiny[2], 9);
}

TEST(IntlSettings, SingleSettingsByNumber)
{
    char text[YQINAT_TEXTSIZE];
    const std::string dec = localeText(LOCALE_SDECIMAL);
    // For a text setting the return value is the length without the terminator, and the text goes
    // to the buffer.
    EXPECT_EQ(YqGetInat(YQINAT_DECIMAL, text), (int)dec.size());
    EXPECT_EQ(text, dec);
    EXPECT_EQ(YqGetInat(YQINAT_LIST, text), (int)localeText(LOCALE_SLIST).size());
    EXPECT_EQ(text, localeText(LOCALE_SLIST));
    EXPECT_EQ(YqGetInat(YQINAT_TIME, text), (int)localeText(LOCALE_STIME).size());
    EXPECT_EQ(YqGetInat(YQINAT_LANGUAGENAME, text), (int)localeText(LOCALE_SLANGUAGE).size());
    EXPECT_EQ(text, localeText(LOCALE_SLANGUAGE));
    // A null buffer is allowed: the length still comes back, so a caller can ask for it alone.
    EXPECT_EQ(YqGetInat(YQINAT_ENGLISHLANGUAGE, nullptr), (int)localeText(LOCALE_SENGLANGUAGE).size());

    // Numeric settings come back as the return value and empty the buffer. The junk text is there
    // to show the emptying.
    strcpy(text, "junk");
    EXPECT_EQ(YqGetInat(YQINAT_SYSTEMLOCALE, text), (int)GetSystemDefaultLCID());
    EXPECT_STREQ(text, "");
    tYQINTERNATIONALS r;
    YqLang_GetInternationals(&r, sizeof(r));
    EXPECT_EQ(YqGetInat(YQINAT_LANGUAGENUMBER, text), (int)r.languageNumber);
    EXPECT_EQ(YqGetInat(YQINAT_COUNTRYNUMBER, text), (int)r.countryNumber);
    EXPECT_EQ(YqGetInat(YQINAT_SMPTEWHOLE, text), (int)r.smpteWholeSeparatorLength);
    EXPECT_STREQ(text, r.smpteWholeSeparator);
    EXPECT_EQ(YqGetInat(YQINAT_BEATSTICKS, text), (int)r.beatsTicksSeparatorLength);

    // Numbers with no setting give 0 and an empty text. A zero return alone does not tell them
    // from a text setting that is empty.
    const int unknown[] = {5, 23, 25, 103, 122, -1};
    for (int id : unknown) {
        strcpy(text, "junk");
        EXPECT_EQ(YqGetInat(id, text), 0) << id;
        EXPECT_STREQ(text, "") << id;
    }
}

TEST(IntlTokens, SeparatorTokensAndLabels)
{
    tYQINTERNATIONALS r;
    YqLang_GetInternationals(&r, sizeof(r));
    // Expected texts are built from the record's own separators, so the test holds for any locale
    // or kernel setting.
    const std::string w = r.smpteWholeSeparator, nd = r.smpteNonDropSeparator, d = r.smpteDropSeparator;
    const std::string mb = r.measuresBeatsSeparator, bt = r.beatsTicksSeparator;
    EXPECT_EQ(expand("$(SMPTE.Whole)"), w);
    EXPECT_EQ(expand("$(SMPTE.NonDrop)"), nd);
    EXPECT_EQ(expand("$(SMPTE.Drop)"), d);
    // The whole separator joins the first three parts and only the last joint differs between drop
    // and non-drop. With ":" for both w and nd this is "hr:mn:sc:fr".
    EXPECT_EQ(expand("$(SMPTE.Label.NonDrop)"), "hr" + w + "mn" + w + "sc" + nd + "fr");
    EXPECT_EQ(expand("$(SMPTE.Label.Drop)"), "hr" + w + "mn" + w + "sc" + d + "fr");
    EXPECT_EQ(expand("$(SMPTE.Label.NonDrop.Full)"), "hours" + w + "minutes" + w + "seconds" + nd + "frames");
    EXPECT_EQ(expand("$(SMPTE.Label.Drop.Full)"), "hours" + w + "minutes" + w + "seconds" + d + "frames");
    EXPECT_EQ(expand("$(m.b)"), mb);
    EXPECT_EQ(expand("$(b.t)"), bt);
    EXPECT_EQ(expand("$(MusicTime.Label)"), "ms" + mb + "bt" + bt + "tk");
    EXPECT_EQ(expand("$(MusicTime.Label.Full)"), "measures" + mb + "beats" + bt + "ticks");
}

// Windows half of the locale interop check: run in a prefix of its own with
// changed locale separators and kernel separator settings; writes the
// record and the expanded tokens for the script to check.
TEST(DISABLED_IntlLocaleRecord, Write)
{
    // The DISABLED_ prefix keeps this out of a normal run. Without an output directory it stops
    // before any file is opened.
    std::string dir = interopOutDir();
    ASSERT_FALSE(dir.empty());
    tYQINTERNATIONALS r;
    ASSERT_EQ(YqLang_GetInternationals(&r, sizeof(r)), S_OK);
    // Binary mode keeps the record byte for byte; text mode would put a carriage return before
    // each byte of value 10.
    FILE* f = fopen((dir + "\\record.bin").c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(&r, 1, sizeof(r), f);
    fclose(f);
    f = fopen((dir + "\\tokens.txt").c_str(), "w");
    ASSERT_TRUE(f);
    const char* tokens[] = {"SMPTE.Whole", "SMPTE.NonDrop", "SMPTE.Drop", "SMPTE.Label.NonDrop", "SMPTE.Label.Drop",
                            "SMPTE.Label.NonDrop.Full", "SMPTE.Label.Drop.Full", "m.b", "b.t", "MusicTime.Label",
                            "MusicTime.Label.Full"};
    for (const char* t : tokens) {
        std::string format = std::string("$(") + t + ")";
        fprintf(f, "%s=%s\n", t, expand(format.c_str()).c_str());
    }
    char text[YQINAT_TEXTSIZE];
    const int ids[] = {24, 40, 60, 100, 101, 102, 120, 121};
    for (int id : ids) {
        // Each setting is written as text|return value, so the reader sees both the buffer and the
        // number for text and numeric settings alike.
        int n = YqGetInat(id, text);
        fprintf(f, "inat%d=%s|%d\n", id, text, n);
    }
    fprintf(f, "localeTime=%s\n", localeText(LOCALE_STIME).c_str());
    fclose(f);
}

TEST(IntlDialogs, PrestoExpandsLeftAlignedStaticTexts)
{
    NEED_DISPLAY();
    ASSERT_TRUE(YqPrintF_AddToken("PrestoTest.Word", "expanded"));
    Window dlg("STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
    ASSERT_TRUE(dlg.wnd);
    // Stray "%" and "$" characters surround one real token, to show that window text is not
    // treated as a full print format.
    const char* tokenText = "Go $(PrestoTest.Word) 100% of $d %s $";
    Window left("STATIC", tokenText, WS_CHILD | WS_VISIBLE | SS_LEFT, 5, 5, 300, 20, dlg.wnd, 1);
    // Each of the next three controls differs from the first in one respect: alignment, visibility
    // or window class. One that changed below would name the condition that was not applied.
    Window centred("STATIC", tokenText, WS_CHILD | WS_VISIBLE | SS_CENTER, 5, 30, 300, 20, dlg.wnd, 2);
    Window hidden("STATIC", tokenText, WS_CHILD | SS_LEFT, 5, 55, 300, 20, dlg.wnd, 3);
    Window edit("EDIT", tokenText, WS_CHILD | WS_VISIBLE, 5, 80, 300, 20, dlg.wnd, 4);
    Window plain("STATIC", "no tokens 50%", WS_CHILD | WS_VISIBLE, 5, 105, 300, 20, dlg.wnd, 5);

    // The value 2 is accepted but expands nothing, so the first control must still show its raw
    // token.
    EXPECT_EQ(YqLang_Presto(dlg.wnd, 2), S_OK);
    EXPECT_EQ(left.text(), tokenText);

    EXPECT_EQ(YqLang_Presto(dlg.wnd, YQPRESTO_EXPAND), S_OK);
    // Only the token is expanded; "%" and "$" conversions read no arguments.
    EXPECT_EQ(left.text(), "Go expanded 100% of $d %s $");
    EXPECT_EQ(centred.text(), tokenText);
    EXPECT_EQ(hidden.text(), tokenText);
    EXPECT_EQ(edit.text(), tokenText);
    EXPECT_EQ(plain.text(), "no tokens 50%");
    YqPrintF_DeleteToken("PrestoTest.Word");
}

TEST(IntlDialogs, PrestoCentresTheWindowAndItsParent)
{
    NEED_DISPLAY();
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    Window owner("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
    // A pop-up created with a parent window is owned by it, and that owner is the window the
    // dialog is centred on.
    Window dlg("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 90, owner.wnd);
    ASSERT_TRUE(owner.wnd && dlg.wnd);
    EXPECT_EQ(YqLang_Presto(dlg.wnd, YQPRESTO_CENTERPARENT | YQPRESTO_CENTER), S_OK);
    RECT o, d;
    GetWindowRect(owner.wnd, &o);
    GetWindowRect(dlg.wnd, &d);
    // The owner has no parent: centred across the screen at a third of its height.
    EXPECT_EQ(o.left, (sw - 400) / 2);
    // On a 1920 x 1080 screen the owner lands at left (1920 - 400) / 2 = 760 and top 360 - 100 =
    // 260.
    EXPECT_EQ(o.top, sh / 3 - 300 / 3);
    EXPECT_EQ(d.left, o.left + (400 - 200) / 2);
    // Measured from the owner's new place, so the owner has to move first. Continuing the example,
    // left is 760 + 100 = 860 and top is 260 + 100 - 30 = 330.
    EXPECT_EQ(d.top, o.top + 300 / 3 - 90 / 3);
}

TEST(IntlDialogs, DialogAndEditFonts)
{
    NEED_DISPLAY();
    Window dlg("STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
    Window a("EDIT", "", WS_CHILD | WS_VISIBLE, 5, 5, 100, 20, dlg.wnd, 1);
    Window b("BUTTON", "b", WS_CHILD | WS_VISIBLE, 5, 30, 100, 20, dlg.wnd, 2);
    ASSERT_TRUE(dlg.wnd && a.wnd && b.wnd);
    HFONT font = YqGetUIFont(102);
    EXPECT_TRUE(YqSetDlgFont(dlg.wnd, font));
    EXPECT_EQ((HFONT)SendMessageA(a.wnd, WM_GETFONT, 0, 0), font);
    EXPECT_EQ((HFONT)SendMessageA(b.wnd, WM_GETFONT, 0, 0), font);
    // A null font selects a default one. Which one is checked only on systems without double-byte
    // support; elsewhere the two controls must merely agree.
    EXPECT_TRUE(YqSetDlgFont(dlg.wnd, nullptr));
    HFONT system = (HFONT)SendMessageA(b.wnd, WM_GETFONT, 0, 0);
    if (!GetSystemMetrics(SM_DBCSENABLED)) {
        EXPECT_EQ(system, (HFONT)GetStockObject(ANSI_VAR_FONT));
    }
    EXPECT_EQ((HFONT)SendMessageA(a.wnd, WM_GETFONT, 0, 0), system);

    // 1041 is 0x0411, the Japanese language id. The edit font call is expected to refuse and leave
    // the font alone only where neither the system language nor the record's language code is
    // Japanese.
    const bool japanese = GetSystemDefaultLangID() == 1041;
    if (!japanese) {
        tYQINTERNATIONALS r;
        YqLang_GetInternationals(&r, sizeof(r));
        if (_stricmp(r.languageCode, "JPN") != 0) {
            EXPECT_FALSE(YqSetEditCtrlFont(dlg.wnd, nullptr));
            EXPECT_EQ((HFONT)SendMessageA(a.wnd, WM_GETFONT, 0, 0), system);
        }
    }
}

TEST(IntlBeep, SettingChoosesTheSound)
{
    HYQMETRIC h = nullptr;
    ASSERT_EQ(YqMetric_Open(&h, "Talun", TALUNK_VERSION, "Kernel"), S_OK);
    ASSERT_EQ(YqSetMetric(h, 1100, 1), S_OK);
    EXPECT_TRUE(YqBeep(YQBEEP_DONEPROCESSING));
    ASSERT_EQ(YqSetMetric(h, 1100, 3), S_OK);
    EXPECT_TRUE(YqBeep(YQBEEP_EXCLAMATION));
    ASSERT_EQ(YqSetMetric(h, 1100, 2), S_OK);
    EXPECT_TRUE(YqBeep(YQBEEP_DONEPROCESSING));  // a 60 Hz beep in place of the sound
    // Deleted while the handle is still open, so that the chosen sound does not outlive the test.
    YqDeleteMetric(h, 1100, YQMETRIC_DWORD);
    YqMetric_Close(h);
}
