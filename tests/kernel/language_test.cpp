/*
 * Exercises language instances: opening one on a module, loading texts and other resources through
 * its chain, and taking space from its string buffer. The buffer is circular, so a returned text
 * lasts only until later calls come round to its place, and several tests work out exact offsets
 * to pin that down. The file tests build a language file from a copy of the kernel, place it
 * beside the test program and store a three-letter code in the registry; opening an instance then
 * puts that file in front of the module. The code must be stored before the open, and each such
 * test has to remove both the file and the setting, as other tests read the same place.
 */
#include <gtest/gtest.h>
#include "display_check.h"
#include <windows.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "talunk.h"

namespace {

// Finds the library already loaded and adds no reference, so the handle must not be freed.
HMODULE kernelModule()
{
    return GetModuleHandleA("talunk.dll");
}

// A null handle means the running test program, whose path the file tests build on.
std::string modulePath(HMODULE m)
{
    char p[MAX_PATH];
    GetModuleFileNameA(m, p, sizeof(p));
    return p;
}

// An instance on the kernel's own module, closed afterwards.
class KernelLanguage : public ::testing::Test {
protected:
    HYQLANG h = nullptr;
    // ASSERT is needed here: when SetUp fails fatally the test body is skipped, so it does not run
    // on a null instance.
    void SetUp() override { ASSERT_EQ(YqLang_Open(&h, kernelModule(), 0, 0), S_OK); }
    void TearDown() override { YqLang_Close(h); }
};

}  // namespace

TEST_F(KernelLanguage, KernelTextsLoadById)
{
    // Texts are compared in stored form: "%s", "$(AppName)" and the "&" marks come back as they
    // are, for the caller to expand.
    struct Case { UINT id; const char* text; } cases[] = {
        {33, "-Inf."},
        {34, "Err."},
        {40, " dB"},
        {75, "OK"},
        {83, "&Details >>"},
        {84, "No &Details"},
        {85, "hr%smn%ssc%sfr"},
        {88, "measures%sbeats%sticks"},
        {93, "\n\nAn unknown error has occurred. (Code=%.08Xh)"},
        {96, "\n\nAn invalid argument was specifed."},
        {114, "\n\nA necessary resource is missing. You should re-install $(AppName) as the application file "
              "appears to be corrupted."},
        {136, "N&o to All"},
        {147, "\n\nThe item was not found."},
        {302, "An error occurred in the effect chain '%s'.\n"},
        {316, "One or more effects in the package failed to load.\n\nDo you want to try to load the loadable "
              "effects from the chain?"},
        {326, "A error occurred accessing project media %s."},
        {20006, "Warning: "},
        {40040, "%s"},
        {40043, "\n\nNo compatible video codec was found."},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(YqGetString(h, c.id), c.text) << c.id;
        char buf[256];
        // The direct load returns the length without the terminator and must agree with the text
        // from the instance's own buffer.
        EXPECT_EQ(YqLoadString(h, c.id, buf, sizeof(buf)), (int)strlen(c.text)) << c.id;
        EXPECT_STREQ(buf, c.text) << c.id;
    }
}

TEST_F(KernelLanguage, SummaryItemTextsComeInTriples)
{
    static const char* const items[24][2] = {
        {"IARL", "Archival Location"}, {"IART", "Artist"}, {"ICMS", "Commissioned"},
        {"ICMT", "Comments"}, {"ICOP", "Copyright"}, {"ICRD", "Creation date"},
        {"ICRP", "Cropped"}, {"IDIM", "Dimensions"}, {"IDPI", "Dots Per Inch"},
        {"IENG", "Engineer"}, {"IGNR", "Genre"}, {"IKEY", "Keywords"},
        {"ILGT", "Lightness"}, {"IMED", "Medium"}, {"INAM", "Name/Title"},
        {"IPLT", "Palette Setting"}, {"IPRD", "Product"}, {"ISBJ", "Subject"},
        {"ISFT", "Software"}, {"ISHP", "Sharpness"}, {"ISRC", "Source"},
        {"ISRF", "Source Form"}, {"ITCH", "Technician"}, {"DISP", "Sound Scheme Title"},
    };
    for (int k = 0; k < 24; ++k) {
        // Item k takes ids 7000 + 3k for the code, then the name, then the help text. The last
        // one, k = 23, uses 7069 to 7071.
        EXPECT_STREQ(YqGetString(h, 7000 + 3 * k), items[k][0]) << k;
        EXPECT_STREQ(YqGetString(h, 7001 + 3 * k), items[k][1]) << k;
        // Copied at once, because the returned pointer lies in a buffer that later calls reuse.
        std::string help = YqGetString(h, 7002 + 3 * k);
        EXPECT_GT(help.size(), 10u) << k;
        EXPECT_LT(help.size(), 256u) << k;
    }
}

TEST_F(KernelLanguage, MissingTextsAreEmpty)
{
    char buf[16] = "junk";
    for (UINT id : {107u, 108u, 64999u, 65000u}) {
        EXPECT_STREQ(YqGetString(h, id), "") << id;
        // Refilled on each pass so that the call itself is seen to empty the buffer.
        strcpy(buf, "junk");
        EXPECT_EQ(YqLoadString(h, id, buf, sizeof(buf)), 0) << id;
        EXPECT_STREQ(buf, "") << id;
    }
    EXPECT_STREQ(YqGetString(nullptr, 75), "");
    // A short buffer cuts the text and keeps it terminated.
    EXPECT_EQ(YqLoadString(h, 76, buf, 4), 3);
    EXPECT_STREQ(buf, "Can");
}

TEST_F(KernelLanguage, ChainHoldsTheModuleOnly)
{
    EXPECT_EQ(YqLang_InstFromLang(h), kernelModule());
    // The handle found here belongs to whichever module in the chain had the resource.
    // YqFindResInstance names that module, and the size from the system must match it.
    HRSRC r = YqFindResource(h, MAKEINTRESOURCEA(1), (LPCSTR)RT_VERSION);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(YqFindResInstance(h, MAKEINTRESOURCEA(1), (LPCSTR)RT_VERSION), kernelModule());
    EXPECT_EQ(YqSizeofResource(h, r), SizeofResource(kernelModule(), r));
    EXPECT_NE(YqLoadResource(h, r), nullptr);
    EXPECT_EQ(YqFindResource(h, MAKEINTRESOURCEA(4321), (LPCSTR)RT_RCDATA), nullptr);
    EXPECT_EQ(YqFindResInstance(h, MAKEINTRESOURCEA(4321), (LPCSTR)RT_RCDATA), nullptr);
}

TEST(KernelLanguageNull, NullInstanceLoadsSystemImages)
{
    // With no instance the standard icons and cursors still load, while the bitmap and menu asked
    // for below give null.
    EXPECT_NE(YqLoadIcon(nullptr, (LPCSTR)IDI_APPLICATION), nullptr);
    EXPECT_NE(YqLoadCursor(nullptr, (LPCSTR)IDC_ARROW), nullptr);
    // Numbers below 0x7F00 are the kernel's own cursors, of which it has none yet.
    EXPECT_EQ(YqLoadCursor(nullptr, MAKEINTRESOURCEA(100)), nullptr);
    EXPECT_NE(YqLoadImage(nullptr, (LPCSTR)IDI_WARNING, IMAGE_ICON, 0, 0, LR_SHARED), nullptr);
    EXPECT_EQ(YqLoadBitmap(nullptr, MAKEINTRESOURCEA(4321)), nullptr);
    EXPECT_EQ(YqLoadMenu(nullptr, MAKEINTRESOURCEA(500)), nullptr);
    EXPECT_EQ(YqLang_InstFromLang(nullptr), nullptr);
}

TEST(KernelLanguageBuffer, SizesFollowTheRules)
{
    // Two reservations of 1000 bytes fit a 2048-byte buffer; the third wraps.
    for (DWORD asked : {100u, 2048u}) {
        HYQLANG h = nullptr;
        ASSERT_EQ(YqLang_Open(&h, kernelModule(), 0, asked), S_OK);
        char* a = YqGetStringBuffer(h, 1000);
        // A reservation takes its size plus 4, rounded down to a multiple of 4: 1000 gives 1004,
        // so b starts there and the next offset is 2008.
        char* b = YqGetStringBuffer(h, 1000);
        // Eight bytes would still fit at 2008, but an offset that has passed the last 1024 bytes'
        // start, here 1024, goes back to the beginning. A request for 100 bytes behaves just like
        // one for 2048.
        char* c = YqGetStringBuffer(h, 8);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(b, a + 1004) << asked;
        EXPECT_EQ(c, a) << asked;
        YqLang_Close(h);
    }
    HYQLANG big = nullptr;
    ASSERT_EQ(YqLang_Open(&big, kernelModule(), 0, 5000), S_OK);
    // The next offset is 3004, still below 5000 - 1024 = 3976, so the following call continues
    // from there.
    char* a = YqGetStringBuffer(big, 3000);
    EXPECT_EQ(YqGetStringBuffer(big, 100), a + 3004);  // 5000 bytes used unchanged: no wrap yet
    YqLang_Close(big);
}

TEST(KernelLanguageBuffer, WrapsOncePastTheReserve)
{
    HYQLANG h = nullptr;
    ASSERT_EQ(YqLang_Open(&h, kernelModule(), 0, 0), S_OK);
    // Asking for size 0 gave a buffer of 8192 bytes, as the 8192 and 9000 requests below show;
    // 8192 - 1024 is the 7168 tested here. 7164 + 4 lands exactly on it, which does not yet wrap.
    char* start = YqGetStringBuffer(h, 7164);  // offset becomes 7168, not past it
    char* at7168 = YqGetStringBuffer(h, 4);
    EXPECT_EQ(at7168, start + 7168);
    char* again = YqGetStringBuffer(h, 4);     // offset 7176 has passed 7168
    EXPECT_EQ(again, start);
    // Texts are laid end to end: the bytes used + 4, rounded down to 4.
    char* t1 = YqGetString(h, 75);             // "OK": 3 bytes -> next at +4
    EXPECT_EQ(t1, start + 8);
    char* t2 = YqGetString(h, 76);
    EXPECT_EQ(t2, t1 + 4);
    EXPECT_STREQ(t1, "OK");
    EXPECT_STREQ(t2, "Cancel");
    // A request larger than the buffer is refused; one larger than the room
    // left starts at the beginning.
    EXPECT_EQ(YqGetStringBuffer(h, 9000), nullptr);
    // Exactly the buffer's size is still granted, but only from the beginning, so it overwrites
    // whatever was handed out before.
    char* whole = YqGetStringBuffer(h, 8192);
    EXPECT_EQ(whole, start);
    // A request for nothing still gives a usable, terminated empty string, not null.
    char* empty = YqGetStringBuffer(h, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(YqGetStringBuffer(nullptr, 4), nullptr);
    YqLang_Close(h);
}

TEST(KernelLanguageBuffer, RepeatedTextsNeverLeaveTheBuffer)
{
    HYQLANG h = nullptr;
    ASSERT_EQ(YqLang_Open(&h, kernelModule(), 0, 2048), S_OK);
    // The first reservation of a new instance lies at the start of its buffer, which gives the
    // lower bound for the checks.
    char* base = YqGetStringBuffer(h, 1);
    for (int i = 0; i < 2000; ++i) {
        char* t = YqGetString(h, 99 + (i % 3));
        ASSERT_GE(t, base);
        // The end includes the terminator. With 2000 texts in 2048 bytes the buffer wraps many
        // times, so each text is also met near the end.
        ASSERT_LE(t + strlen(t) + 1, base + 2048);
    }
    YqLang_Close(h);
}

TEST(KernelLanguageBuffer, ConvertersUseTheBuffer)
{
    HYQLANG h = nullptr;
    ASSERT_EQ(YqLang_Open(&h, kernelModule(), 0, 0), S_OK);
    // The byte E9 lies outside ASCII, so its wide form depends on the code page. The expected text
    // is converted with the system's own page instead of being written out.
    const char text[] = "Caf\xE9 44,100 Hz";
    WCHAR expect[64];
    int n = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, expect, 64);
    ASSERT_GT(n, 0);
    LPWSTR w = YqGetWideFromPrintString(h, text);
    EXPECT_EQ(wcscmp(w, expect), 0);
    // Wide text needs an even address, which the rounding of offsets to multiples of 4 provides.
    EXPECT_EQ(((ULONG_PTR)w) & 1, 0u);
    LPSTR back = YqGetPrintFromWideString(h, w);
    EXPECT_STREQ(back, text);
    EXPECT_NE((void*)back, (void*)w);
    // Print and multibyte strings share one form here: the argument itself comes back and no
    // buffer space is used.
    EXPECT_EQ(YqGetMultiByteFromPrintString(h, text), text);
    EXPECT_EQ(YqGetPrintFromMultiByteString(h, text), text);
    // Without an instance the same call gives an empty string and does not pass the argument
    // through.
    EXPECT_STREQ(YqGetMultiByteFromPrintString(nullptr, text), "");
    EXPECT_EQ(YqGetWideFromPrintString(nullptr, text)[0], 0);
    YqLang_Close(h);
    EXPECT_EQ(YqLang_Close(nullptr), S_OK);
}

TEST(KernelLanguageVersion, ReadsLanguageNameAndId)
{
    YQLANGVERSIONINFO info;
    ASSERT_EQ(YqLang_GetVersionInfo(modulePath(kernelModule()).c_str(), &info), S_OK);
    EXPECT_STREQ(info.languageName, "English");
    EXPECT_EQ(info.charSet, 1u);
    EXPECT_EQ(info.languageId, 0x0409);
    EXPECT_EQ(info.fixedInfo.dwSignature, 0xFEEF04BDu);
    // The two version words hold four numbers: 0x00010000 is 1.0 and 208 is 0.208, together
    // 1.0.0.208.
    EXPECT_EQ(info.fixedInfo.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(info.fixedInfo.dwFileVersionLS, 208u);
    // The test program has no version resource.
    memset(&info, 0x55, sizeof(info));
    EXPECT_EQ(YqLang_GetVersionInfo(modulePath(nullptr).c_str(), &info), E_FAIL);
    EXPECT_EQ(info.charSet, 0u);
    EXPECT_EQ(info.languageName[0], 0);
}

// ---- A language resource file beside a module -------------------------------

namespace {

// Lies under HKEY_CURRENT_USER. YqLang_Open must read the code from this same key, or the codes
// stored by setCode would have no effect.
const char kKernelKey[] = "Software\\Halvorn Ostrel\\Talun\\1.0\\Metrics\\Kernel";

// Windows wide characters are 2 bytes each. String tables store a length and no terminator, while
// menu and dialog templates need the terminator, hence the flag.
void appendWide(std::vector<BYTE>& out, const wchar_t* s, bool terminate)
{
    size_t n = wcslen(s) + (terminate ? 1 : 0);
    const BYTE* p = (const BYTE*)s;
    out.insert(out.end(), p, p + n * 2);
}

// Low byte first, the order that Windows resource templates use.
void appendWord(std::vector<BYTE>& out, WORD w)
{
    out.push_back((BYTE)(w & 0xFF));
    out.push_back((BYTE)(w >> 8));
}

// Writes a copy of the kernel as the language file of the test program and
// adds a marked string (id 9001) and a menu (id 500) with marked items.
bool makeLanguageFile(const std::string& path)
{
    // Starting from the kernel's copy gives the file its strings and version resource; an existing
    // file is overwritten.
    if (!CopyFileA(modulePath(kernelModule()).c_str(), path.c_str(), FALSE))
        return false;
    HANDLE up = BeginUpdateResourceA(path.c_str(), FALSE);
    if (!up)
        return false;
    // String block 9001 / 16 + 1 holds ids 9000..9015; id 9001 is its second entry.
    std::vector<BYTE> block;
    // A string block has 16 entries, chosen by id modulo 16. 9001 / 16 is 562, so block 563 begins
    // at id 562 x 16 = 8992 and 9001 sits at index 9.
    for (int i = 0; i < 16; ++i) {
        if (i == 9001 % 16) {
            // Counts characters, not bytes: "^*Cancel" has 8. Loading gives 6, since the kernel
            // takes the "^*" mark off.
            appendWord(block, 8);
            appendWide(block, L"^*Cancel", false);
        } else {
            // An unused id still needs its zero length word, or the entries after it would shift
            // to other ids.
            appendWord(block, 0);
        }
    }
    BOOL ok = UpdateResourceA(up, (LPCSTR)RT_STRING, MAKEINTRESOURCEA(9001 / 16 + 1),
                              MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), block.data(), (DWORD)block.size());
    // Menu: popup "^*File" { "^*Open" 100, popup "^*More" { "^*Deep" 101 } }
    std::vector<BYTE> menu;
    appendWord(menu, 0);
    appendWord(menu, 0);
    // A popup entry has no id word: its flags are followed directly by the text. MF_END marks the
    // last entry of its level, so a wrong flag here would change how the rest is read.
    appendWord(menu, MF_POPUP | MF_END);
    appendWide(menu, L"^*File", true);
    appendWord(menu, 0);
    appendWord(menu, 100);
    appendWide(menu, L"^*Open", true);
    appendWord(menu, MF_POPUP | MF_END);
    appendWide(menu, L"^*More", true);
    appendWord(menu, MF_END);
    appendWord(menu, 101);
    appendWide(menu, L"^*Deep", true);
    ok = ok && UpdateResourceA(up, (LPCSTR)RT_MENU, MAKEINTRESOURCEA(500),
                               MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), menu.data(), (DWORD)menu.size());
    // Dialog 600: an empty 100 x 50 unit pop-up with a caption.
    std::vector<BYTE> dlg;
    DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    // The 32-bit style is stored as two words, low one first. It leaves out DS_SETFONT, so no font
    // data follows the caption.
    appendWord(dlg, (WORD)(style & 0xFFFF));
    appendWord(dlg, (WORD)(style >> 16));
    appendWord(dlg, 0);
    appendWord(dlg, 0);
    appendWord(dlg, 0);                    // no controls
    // Position 0, 0 and size 100 x 50 in dialog units, not pixels.
    for (WORD v : {0, 0, 100, 50})
        appendWord(dlg, v);
    appendWord(dlg, 0);                    // no menu
    appendWord(dlg, 0);                    // standard class
    appendWide(dlg, L"Size", true);
    // Accelerator table 700: Ctrl+S gives command 40001.
    std::vector<BYTE> acc;
    // One entry is four words: flags, key, command and padding. The 0x80 flag marks the last entry
    // of the table.
    for (WORD v : {(WORD)(FVIRTKEY | FCONTROL | 0x80), (WORD)'S', (WORD)40001, (WORD)0})
        appendWord(acc, v);
    ok = ok && UpdateResourceA(up, (LPCSTR)RT_ACCELERATOR, MAKEINTRESOURCEA(700),
                               MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), acc.data(), (DWORD)acc.size());
    ok = ok && UpdateResourceA(up, (LPCSTR)RT_DIALOG, MAKEINTRESOURCEA(600),
                               MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), dlg.data(), (DWORD)dlg.size());
    // Runs even after a failed step, because the update handle has to be closed; a true first
    // argument then discards the changes.
    return EndUpdateResourceA(up, !ok) && ok;
}

// Writes the setting directly, past the checks of YqSetLangID, so that a test can store a code
// such as "1AB". Null removes it.
void setCode(const char* code)
{
    HKEY k;
    if (RegCreateKeyA(HKEY_CURRENT_USER, kKernelKey, &k) != ERROR_SUCCESS)
        return;
    if (code)
        RegSetValueExA(k, "S157", 0, REG_SZ, (const BYTE*)code, (DWORD)strlen(code) + 1);
    else
        RegDeleteValueA(k, "S157");
    RegCloseKey(k);
}

// Looks items up by position because popups have no command id. An absent item gives an empty
// string.
std::string menuText(HMENU m, int pos)
{
    char t[64] = "";
    GetMenuStringA(m, (UINT)pos, t, sizeof(t), MF_BYPOSITION);
    return t;
}

}  // namespace

TEST(KernelLanguageFile, SetLangIdTakesThreeLetters)
{
    // Codes that are too short return their length, 2 and 0, while path characters, a fourth
    // letter or a digit give E_INVALIDARG. Only S_OK means the code was stored.
    EXPECT_EQ(YqSetLangID("EN"), 2);
    EXPECT_EQ(YqSetLangID(""), 0);
    EXPECT_EQ(YqSetLangID("..\\"), E_INVALIDARG);
    EXPECT_EQ(YqSetLangID("DEUX"), E_INVALIDARG);
    EXPECT_EQ(YqSetLangID("D1U"), E_INVALIDARG);
    // Nothing above was stored.
    EXPECT_EQ(YqDoesMetricExist(YQ_KERNEL_METRICS, 157, REG_SZ), S_FALSE);
}

TEST(KernelLanguageFile, LanguageFileComesFirstAndIsDataOnly)
{
    std::string exe = modulePath(nullptr);
    // Keeps the path up to and including the last dot, so the code takes the place of the
    // extension: test.exe leads to test.DEU.
    std::string stem = exe.substr(0, exe.rfind('.') + 1);
    std::string deu = stem + "DEU";
    std::string bad = stem + "1AB";
    ASSERT_TRUE(makeLanguageFile(deu));
    ASSERT_TRUE(CopyFileA(deu.c_str(), bad.c_str(), FALSE));

    ASSERT_EQ(YqSetLangID("DEU"), S_OK);
    HYQLANG h = nullptr;
    ASSERT_EQ(YqLang_Open(&h, nullptr, 0, 0), S_OK);
    HMODULE lang = YqLang_InstFromLang(h);
    EXPECT_NE(lang, GetModuleHandleA(nullptr));
    // Mapped as a data file, never as a library whose code runs.
    EXPECT_NE(((ULONG_PTR)lang) & 3, 0u);
    // The module list knows only libraries loaded to run, so a data mapping is not found by name.
    EXPECT_EQ(GetModuleHandleA(deu.c_str()), nullptr);

    char buf[64];
    EXPECT_EQ(YqLoadString(h, 9001, buf, sizeof(buf)), 6);
    EXPECT_STREQ(buf, "Cancel");
    EXPECT_STREQ(YqGetString(h, 9001), "Cancel");
    // The test program has no such text of its own, so "OK" can come only from the kernel copy.
    EXPECT_STREQ(YqGetString(h, 75), "OK");  // only the language file has it
    HRSRC r = YqFindResource(h, MAKEINTRESOURCEA(1), (LPCSTR)RT_VERSION);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(YqFindResInstance(h, MAKEINTRESOURCEA(1), (LPCSTR)RT_VERSION), lang);
    // The fixed part of a version resource is 52 bytes (13 DWORDs), and the whole block must be
    // longer than that.
    EXPECT_GT(YqSizeofResource(h, r), 52u);
    EXPECT_NE(YqLoadResource(h, r), nullptr);

    HMENU m = YqLoadMenu(h, MAKEINTRESOURCEA(500));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(menuText(m, 0), "^*File");  // top level untouched
    // Marks are taken off inside the popups at every depth, as the nested "Deep" item shows, while
    // the menu bar's own text keeps them.
    HMENU file = GetSubMenu(m, 0);
    EXPECT_EQ(menuText(file, 0), "Open");
    EXPECT_EQ(menuText(file, 1), "More");
    EXPECT_EQ(menuText(GetSubMenu(file, 1), 0), "Deep");
    DestroyMenu(m);
    HACCEL acc = YqLoadAccelerators(h, MAKEINTRESOURCEA(700));
    ASSERT_NE(acc, nullptr);
    ACCEL entry;
    EXPECT_EQ(CopyAcceleratorTableA(acc, &entry, 1), 1);
    EXPECT_EQ(entry.cmd, 40001);
    EXPECT_EQ(entry.key, 'S');
    DestroyAcceleratorTable(acc);
    EXPECT_EQ(YqLoadAccelerators(h, MAKEINTRESOURCEA(701)), nullptr);
    YqLang_Close(h);
    // Ends the mapping through the handle taken earlier; while the file is mapped, the DeleteFileA
    // below could not remove it.
    FreeLibrary(lang);

    // ENU: no language file is looked for, even though one exists.
    std::string enu = stem + "enu";
    // With the file in place, falling back to the program's module must be due to the code itself
    // and not to an absent file.
    ASSERT_TRUE(CopyFileA(deu.c_str(), enu.c_str(), FALSE));
    setCode("enu");
    ASSERT_EQ(YqLang_Open(&h, nullptr, 0, 0), S_OK);
    EXPECT_EQ(YqLang_InstFromLang(h), GetModuleHandleA(nullptr));
    EXPECT_EQ(YqLoadString(h, 9001, buf, sizeof(buf)), 0);
    EXPECT_STREQ(YqGetString(h, 75), "");
    YqLang_Close(h);

    // A stored code that is not three letters names no file.
    setCode("1AB");
    ASSERT_EQ(YqLang_Open(&h, nullptr, 0, 0), S_OK);
    // A file with this extension does exist, so this shows that the stored code is checked again
    // when an instance is opened.
    EXPECT_EQ(YqLang_InstFromLang(h), GetModuleHandleA(nullptr));
    YqLang_Close(h);

    // Leaves no code stored, so that later tests open their instances without a language file.
    setCode(nullptr);
    DeleteFileA(deu.c_str());
    DeleteFileA(bad.c_str());
    DeleteFileA(enu.c_str());
}

// The init parameter decides how the dialog ends: 7 closes it at once, so that the modal call
// returns with no user, and any other value leaves it open for measuring or modeless use.
static INT_PTR CALLBACK endAtInit(HWND w, UINT msg, WPARAM, LPARAM init)
{
    if (msg == WM_INITDIALOG) {
        if (init == 7)
            EndDialog(w, 7);
        return TRUE;
    }
    return FALSE;
}

// Dialogs come from the language file through the chain (needs a display).
TEST(KernelLanguageFile, DialogsComeThroughTheChain)
{
    NEED_DISPLAY();
    std::string exe = modulePath(nullptr);
    std::string deu = exe.substr(0, exe.rfind('.') + 1) + "DEU";
    ASSERT_TRUE(makeLanguageFile(deu));
    ASSERT_EQ(YqSetLangID("DEU"), S_OK);
    HYQLANG h = nullptr;
    ASSERT_EQ(YqLang_Open(&h, nullptr, 0, 0), S_OK);
    // The instance has already picked its file, so the setting can go now and does not linger if a
    // later assertion ends the test.
    setCode(nullptr);
    HMODULE lang = YqLang_InstFromLang(h);
    ASSERT_NE(lang, GetModuleHandleA(nullptr));

    SIZE size = {0, 0};
    EXPECT_TRUE(YqGetDialogSize(h, MAKEINTRESOURCEA(600), endAtInit, 0, &size));
    // The template says 100 x 50 dialog units; the caption, the frame and the conversion to pixels
    // make the window larger.
    EXPECT_GT(size.cx, 100);
    EXPECT_GT(size.cy, 50);
    EXPECT_FALSE(YqGetDialogSize(h, MAKEINTRESOURCEA(601), endAtInit, 0, &size));
    // The 7 passed to EndDialog comes back as the result. An unknown dialog id or a null instance
    // gives -1, so -1 must not be used as an ordinary result.
    EXPECT_EQ(YqDialogBoxParam(h, MAKEINTRESOURCEA(600), nullptr, endAtInit, 7), 7);
    EXPECT_EQ(YqDialogBoxParam(h, MAKEINTRESOURCEA(601), nullptr, endAtInit, 7), -1);
    EXPECT_EQ(YqDialogBoxParam(nullptr, MAKEINTRESOURCEA(600), nullptr, endAtInit, 7), -1);
    // The parameter 0 keeps endAtInit from ending the dialog, so the modeless window is still
    // there to read its caption and must be destroyed by hand.
    HWND w = YqCreateDialogParam(h, MAKEINTRESOURCEA(600), nullptr, endAtInit, 0);
    ASSERT_NE(w, nullptr);
    char caption[16] = "";
    GetWindowTextA(w, caption, sizeof(caption));
    EXPECT_STREQ(caption, "Size");
    DestroyWindow(w);
    YqLang_Close(h);
    FreeLibrary(lang);
    DeleteFileA(deu.c_str());
}

// The code DEF names the file after the system locale's language.
TEST(KernelLanguageFile, DefaultCodeFollowsTheSystemLocale)
{
    char abbrev[16];
    ASSERT_GT(GetLocaleInfoA(GetSystemDefaultLCID(), LOCALE_SABBREVLANGNAME, abbrev, sizeof(abbrev)), 0);
    std::string exe = modulePath(nullptr);
    // The locale's abbreviation becomes the extension, so the file name varies with the machine.
    std::string file = exe.substr(0, exe.rfind('.') + 1) + abbrev;
    ASSERT_TRUE(makeLanguageFile(file));
    setCode("DEF");
    HYQLANG h = nullptr;
    ASSERT_EQ(YqLang_Open(&h, nullptr, 0, 0), S_OK);
    setCode(nullptr);
    HMODULE lang = YqLang_InstFromLang(h);
    EXPECT_NE(lang, GetModuleHandleA(nullptr));
    EXPECT_STREQ(YqGetString(h, 9001), "Cancel");
    YqLang_Close(h);
    // The check above does not stop the test, so lang may still be the program's own module, which
    // must not be freed.
    if (lang != GetModuleHandleA(nullptr))
        FreeLibrary(lang);
    DeleteFileA(file.c_str());
}

// Threads sharing one instance get texts that never overlap: with a buffer
// large enough not to wrap, every text handed out stays intact.
TEST(KernelLanguageBuffer, ThreadsGetSeparateTexts)
{
    HYQLANG h = nullptr;
    // 1 << 20 is 1,048,576 bytes. The 4 x 500 = 2000 texts, each under 256 bytes, need roughly
    // half of that, so no text can be overwritten by a wrap.
    ASSERT_EQ(YqLang_Open(&h, kernelModule(), 0, 1 << 20), S_OK);
    const int kThreads = 4, kCalls = 500;
    static const UINT ids[3] = {99, 110, 111};
    struct Work { HYQLANG h; int index; std::vector<char*> texts; } work[kThreads];
    HANDLE threads[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        work[t].h = h;
        work[t].index = t;
        // A lambda without captures converts to a thread function. It can use kCalls and ids
        // because one is a constant and the other is static; everything else comes through the
        // Work pointer.
        threads[t] = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
            Work* w = (Work*)p;
            for (int i = 0; i < kCalls; ++i)
                w->texts.push_back(YqGetString(w->h, ids[(i + w->index) % 3]));
            return 0;
        }, &work[t], 0, nullptr);
        ASSERT_NE(threads[t], nullptr);
    }
    // No texts vector is read before its thread has ended, so the vectors need no lock. Only the
    // shared instance is used by several threads at once.
    WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
    std::vector<char*> all;
    for (int t = 0; t < kThreads; ++t) {
        CloseHandle(threads[t]);
        for (int i = 0; i < kCalls; ++i) {
            char expect[256];
            // Loads into a local buffer, so that checking takes no space from the shared one. The
            // index (i + t) % 3 repeats the order in which thread t asked.
            YqLoadString(h, ids[(i + t) % 3], expect, sizeof(expect));
            EXPECT_STREQ(work[t].texts[i], expect) << t << "/" << i;
            all.push_back(work[t].texts[i]);
        }
    }
    // Sorting puts equal addresses side by side, so a single pass finds a place that was handed
    // out twice.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    YqLang_Close(h);
}
