// international.cpp - the international settings record handed out whole or
// by setting, the separator tokens, the dialog localisation helpers and the
// kernel's beep.
#include <string.h>
#include "talunk.h"
#include <mmsystem.h>
#include "internationals.h"
#include "internationaltokens.h"
#include "kernelstate.h"
#include "printfn.h"

namespace {

// Hands out the international settings record and turns its separators into printf tokens,
// alongside helpers that adapt dialogs and a configurable beep. A rebuild through
// YqLang_GetInternationals first refreshes the record and then defines the tokens from it, because
// the labels embed the separators found at that moment. YqLang_Presto later expands those tokens
// in the static texts of a dialog. The record is shared by the process and read here through a
// reference, while the one piece of state kept here is a cached dialog font that lives until
// dialogFontShutdown.
constexpr LONG kBeepSetting = 1100;
constexpr int kStaticTextLimit = 1024;

// A kernel string through the kernel's language instance, or from the
// kernel's own resources when there is none yet.
void kernelString(UINT id, char* out, int size)
{
    HYQLANG lang = talunk::kernelState().language;
    // Emptied first, so a load that writes nothing still leaves a valid string.
    out[0] = '\0';
    if (lang)
        YqLoadString(lang, id, out, size);
    else if (LoadStringA(talunk::kernelState().instance, id, out, size) <= 0)
        out[0] = '\0';
}

// A label: the kernel string formatted with the three separators.
void defineLabel(const char* token, UINT stringId, const char* a, const char* b, const char* c)
{
    char format[256], text[256];
    kernelString(stringId, format, sizeof(format));
    talunk::YqPrintFn(text, sizeof(text), format, a, b, c);
    YqPrintF_AddToken(token, text);
}

// Reads no further than the field's own size, whether it ends in a zero or
// not.
template <size_t N>
int copyText(const char (&field)[N], LPSTR out)
{
    // The cap leaves room for the zero, so a caller's buffer needs at most YQINAT_TEXTSIZE
    // characters. With a null out only the length is returned.
    const int n = (int)strnlen(field, N < YQINAT_TEXTSIZE - 1 ? N : YQINAT_TEXTSIZE - 1);
    if (out) {
        memcpy(out, field, (size_t)n);
        out[n] = '\0';
    }
    return n;
}

// Static texts of the dialog's own resources are expanded for their
// $(Token) names only: every other "%" and "$" is written as it stands, so
// that no conversion ever reads an argument that is not there.
void escapeForTokens(const char* text, char* out, size_t size)
{
    size_t o = 0;
    // The margin of 3 keeps room for a doubled character and the final zero. "5% $x $(m.b)"
    // becomes "5%% $$x $(m.b)".
    for (const char* p = text; *p && o + 3 < size; ++p) {
        if (*p == '%') {
            out[o++] = '%';
            out[o++] = '%';
        } else if (*p == '$' && p[1] != '(') {
            out[o++] = '$';
            out[o++] = '$';
        } else {
            out[o++] = *p;
        }
    }
    out[o] = '\0';
}

bool isClass(HWND wnd, const char* name)
{
    char cls[32];
    return GetClassNameA(wnd, cls, sizeof(cls)) && _stricmp(cls, name) == 0;
}

// Either the system's default language or the recorded language code is enough to answer yes.
bool japaneseSystem()
{
    return GetSystemDefaultLangID() == 1041 || _stricmp(talunk::internationals().languageCode, "JPN") == 0;
}

BOOL CALLBACK sendFont(HWND child, LPARAM font)
{
    SendMessageA(child, WM_SETFONT, (WPARAM)font, TRUE);
    // TRUE keeps the enumeration going to the next child.
    return TRUE;
}

// Holds only a font created here, never a stock font, so shutdown can delete whatever it finds. It
// stays null after a failed creation, and the next call tries again.
HFONT g_dialogFont = nullptr;

// The dialog font of double-byte systems: the icon-title font, at most 10 points.
HFONT dialogFont()
{
    if (!GetSystemMetrics(SM_DBCSENABLED))
        return (HFONT)GetStockObject(ANSI_VAR_FONT);
    if (g_dialogFont)
        return g_dialogFont;
    LOGFONTA lf;
    if (!SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0))
        return (HFONT)GetStockObject(ANSI_VAR_FONT);
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    // Points become pixels at the screen's vertical resolution: at 96 dpi, 10 * 96 / 72 rounds to
    // 13.
    const int tenPoints = MulDiv(10, dpi, 72);
    // The height may carry either sign, so its size is compared. At 96 dpi a height of -16 becomes
    // -13, while -12 stays as it is.
    if ((lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight) >= tenPoints)
        lf.lfHeight = -tenPoints;
    g_dialogFont = CreateFontIndirectA(&lf);
    return g_dialogFont ? g_dialogFont : (HFONT)GetStockObject(ANSI_VAR_FONT);
}

}  // namespace

namespace talunk {

void defineInternationalTokens()
{
    // The record must be filled before this runs, since an empty separator would go into both the
    // tokens and the labels.
    const tYQINTERNATIONALS& r = internationals();
    const char* whole = r.smpteWholeSeparator;
    const char* nonDrop = r.smpteNonDropSeparator;
    const char* drop = r.smpteDropSeparator;
    YqPrintF_AddToken("SMPTE.Whole", whole);
    YqPrintF_AddToken("SMPTE.NonDrop", nonDrop);
    YqPrintF_AddToken("SMPTE.Drop", drop);
    // Drop and non-drop labels share one format string and differ only in the last separator. With
    // the default settings that is "." for non-drop and "," for drop.
    defineLabel("SMPTE.Label.NonDrop", 85, whole, whole, nonDrop);
    defineLabel("SMPTE.Label.Drop", 85, whole, whole, drop);
    defineLabel("SMPTE.Label.NonDrop.Full", 86, whole, whole, nonDrop);
    defineLabel("SMPTE.Label.Drop.Full", 86, whole, whole, drop);
    const char* mb = r.measuresBeatsSeparator;
    const char* bt = r.beatsTicksSeparator;
    YqPrintF_AddToken("m.b", mb);
    YqPrintF_AddToken("b.t", bt);
    // Music time has two separators, so the third argument is an empty text that keeps
    // defineLabel's fixed argument list.
    defineLabel("MusicTime.Label", 87, mb, bt, "");
    defineLabel("MusicTime.Label.Full", 88, mb, bt, "");
}

void dialogFontShutdown()
{
    if (g_dialogFont)
        DeleteObject(g_dialogFont);
    // Cleared so that a later dialogFont call makes a new font instead of returning a deleted
    // handle.
    g_dialogFont = nullptr;
}

}  // namespace talunk

YQEXPORT HRESULT YQAPI YqLang_GetInternationals(void* destination, DWORD destinationSize)
{
    // A null destination asks for a rebuild instead of a copy. The record is read before the
    // tokens, which take their texts from it.
    if (!destination) {
        talunk::readInternationals();
        talunk::defineInternationalTokens();
        return S_OK;
    }
    // A destination larger than the record ends in zeros, and a smaller one receives just the
    // leading fields.
    memset(destination, 0, destinationSize);
    const DWORD n = destinationSize < sizeof(tYQINTERNATIONALS) ? destinationSize : sizeof(tYQINTERNATIONALS);
    memcpy(destination, &talunk::internationals(), n);
    // The first DWORD tells the caller how many bytes were filled in: a 16-byte destination reads
    // 16 there, not the size of the full record.
    if (n >= sizeof(DWORD))
        *(DWORD*)destination = n;
    return S_OK;
}

// Number settings are the return value itself and leave text empty. Text settings are copied and
// return their length, so a null text can be used to ask for the length alone. An unknown id
// returns 0 with an empty text.
YQEXPORT int YQAPI YqGetInat(int id, LPSTR text)
{
    const tYQINTERNATIONALS& r = talunk::internationals();
    if (text)
        text[0] = '\0';
    switch (id) {
    case YQINAT_SYSTEMLOCALE:
        return (int)r.systemLocale;
    case YQINAT_LANGUAGENUMBER:
        return (int)r.languageNumber;
    case YQINAT_COUNTRYNUMBER:
        return (int)r.countryNumber;
    case YQINAT_LANGUAGENAME:
        return copyText(r.languageName, text);
    case YQINAT_ENGLISHLANGUAGE:
        return copyText(r.englishLanguageName, text);
    case YQINAT_DECIMAL:
        return copyText(r.decimalSeparator, text);
    case YQINAT_LIST:
        return copyText(r.listSeparator, text);
    case YQINAT_TIME:
        return copyText(r.timeSeparator, text);
    case YQINAT_SMPTEWHOLE:
        return copyText(r.smpteWholeSeparator, text);
    case YQINAT_SMPTENONDROP:
        return copyText(r.smpteNonDropSeparator, text);
    case YQINAT_SMPTEDROP:
        return copyText(r.smpteDropSeparator, text);
    case YQINAT_MEASURESBEATS:
        return copyText(r.measuresBeatsSeparator, text);
    case YQINAT_BEATSTICKS:
        return copyText(r.beatsTicksSeparator, text);
    default:
        return 0;
    }
}

YQEXPORT HRESULT YQAPI YqLang_Presto(HWND wnd, DWORD flags)
{
    if (flags & 0x3) {
        for (HWND child = GetWindow(wnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char text[kStaticTextLimit + 1];
            if (GetWindowTextA(child, text, sizeof(text)) <= 0 || !IsWindowVisible(child))
                continue;
            if (!(flags & YQPRESTO_EXPAND) || !isClass(child, "STATIC"))
                continue;
            // Only styles with the two low bits clear pass, which leaves out centred (1),
            // right-aligned (2) and icon (3) statics. Texts without a "$" hold no token and are
            // not rewritten.
            if ((GetWindowLongPtrA(child, GWL_STYLE) & 0x3) != 0 || !strchr(text, '$'))
                continue;
            char format[2 * kStaticTextLimit + 1];
            char expanded[talunk::kPrintFBufferSize];
            escapeForTokens(text, format, sizeof(format));
            talunk::YqPrintFn(expanded, sizeof(expanded), format);
            SetWindowTextA(child, expanded);
        }
    }
    if ((flags & YQPRESTO_CENTERPARENT) && GetParent(wnd))
        YqWndCenter(GetParent(wnd), nullptr, nullptr, YQWC_PARENT | YQWC_UPPERTHIRD);
    if (flags & YQPRESTO_CENTER)
        YqWndCenter(wnd, nullptr, nullptr, YQWC_PARENT | YQWC_UPPERTHIRD);
    return S_OK;
}

// Does nothing and returns FALSE unless the system counts as Japanese. Only direct children are
// visited, and of those only edit and combo boxes get the font.
YQEXPORT BOOL YQAPI YqSetEditCtrlFont(HWND wnd, void*)
{
    if (!japaneseSystem())
        return FALSE;
    HFONT font = YqGetUIFont(100);
    for (HWND child = GetWindow(wnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (isClass(child, "Edit") || isClass(child, "ComboBox"))
            SendMessageA(child, WM_SETFONT, (WPARAM)font, TRUE);
    }
    return TRUE;
}

YQEXPORT BOOL YQAPI YqSetDlgFont(HWND wnd, HFONT font)
{
    if (!font)
        font = dialogFont();
    // EnumChildWindows also reaches the children of children, so nested controls get the font too.
    // The font must outlive the dialog's controls, as WM_SETFONT hands over no ownership.
    EnumChildWindows(wnd, sendFont, (LPARAM)font);
    return TRUE;
}

YQEXPORT BOOL YQAPI YqBeep(int type)
{
    // Settings 1 and 3 are silent yet report success, 2 sounds a fixed tone of 60 Hz for 250 ms,
    // and other values go on to the system sounds.
    switch (YqGetMetricEx(YQ_KERNEL_METRICS, kBeepSetting, 0, 3, 0)) {
    case 1:
    case 3:
        return TRUE;
    case 2:
        return Beep(60, 250);
    default:
        break;
    }
    static const char* const kSounds[] = {"SystemDefault", "SystemExclamation", "SystemAsterisk",
                                          "SystemQuestion", "HalvornOstrel_DoneProcessing"};
    // A type outside 0 to 4 falls back to the default sound instead of indexing past the table.
    const char* sound = type >= 0 && type < 5 ? kSounds[type] : kSounds[0];
    return sndPlaySoundA(sound, SND_ASYNC);
}
