// prefsapply.cpp - applying a changed preferences record to the running
// program: the engine's audio settings, the skin, the language, the main
// frame's look and the accelerator tables.  UI thread.
#include <string.h>
#include "prefsprogram.h"
#include "talun/engine.h"
#include "talun/prefs.h"
#include "talun/viewservices.h"
#include "talun/shortcuts.h"
#include "talun/skin.h"

namespace {

// The program's languages: the code that names a language file beside the
// program, and the locale the language needs (0 for none).
struct Language {
    const char* code;
    LCID locale;
};
const Language kLanguages[] = {{"DEF", 0},     {"ENU", 0x409}, {"FRA", 0x40C}, {"ITA", 0x410},
                               {"DEU", 0x407}, {"ESP", 0x40A}, {"JPN", 0x411}};
const LONG kLanguageCount = sizeof(kLanguages) / sizeof(kLanguages[0]);
const LONG kJapanese = 6;

void (*g_restartRequest)(void) = nullptr;

void languageName(LONG index, char* out, int size)
{
    out[0] = 0;
    YqLoadString(App_GetLanguage(), 1463 + (UINT)index, out, size);
}

// The language file of an index: the program's own file name with the
// language's code as its extension.
void languageFile(LONG index, char* out, int size)
{
    GetModuleFileNameA(nullptr, out, (DWORD)size);
    out[size - 1] = 0;
    char* dot = strrchr(out, '.');
    char* slash = strrchr(out, '\\');
    if (!dot || (slash && dot < slash))
        dot = out + strlen(out);
    if ((int)(dot - out) + 5 <= size) {
        *dot = '.';
        lstrcpyA(dot + 1, kLanguages[index].code);
    }
}

// Switches the language, or keeps the live one with a message; TRUE when
// the new record may keep its language.
bool applyLanguage(tPREFS* p, const tPREFS* live)
{
    const LONG index = p->LanguageIndex;
    if (index < 0 || index >= kLanguageCount)
        return false;
    HWND frame = MainFrame_GetWindow();
    HYQLANG lang = App_GetLanguage();
    char name[64];
    languageName(index, name, sizeof(name));
    if (index > 1) {
        char file[MAX_PATH];
        languageFile(index, file, sizeof(file));
        if (!Path_Exists(file, FALSE)) {
            YqMsgBoxId(lang, frame, MB_OK | MB_ICONINFORMATION, 50374, name);
            return false;
        }
    }
    if (index == kJapanese && !IsValidLocale(kLanguages[index].locale, LCID_INSTALLED)) {
        YqMsgBoxId(lang, frame, MB_OK | MB_ICONERROR, 1470, name);
        return false;
    }
    const LCID locale = kLanguages[index].locale;
    if (locale && locale != ConvertDefaultLocale(LOCALE_SYSTEM_DEFAULT))
        YqMsgBoxId(lang, frame, MB_OK | MB_ICONINFORMATION, 22040, name);
    YqSetLangID(kLanguages[index].code);
    lstrcpynA(p->LanguageIdentifier, kLanguages[index].code, sizeof(p->LanguageIdentifier));
    if (YqMsgBoxId(lang, frame, MB_YESNO | MB_ICONQUESTION, 50375) == IDYES && g_restartRequest) {
        g_restartRequest();
        if (frame)
            PostMessageA(frame, WM_CLOSE, 0, 0);
    }
    (void)live;
    return true;
}

}  // namespace

void Prefs_SetRestartRequest(void (*request)(void)) { g_restartRequest = request; }

int Prefs_ApplyChanges(tPREFS* p, tPREFS* live)
{
    Prefs_Validate(p);
    const bool skinChanged = p->SkinID0To9 != live->SkinID0To9;
    const bool languageChanged = p->LanguageIndex != live->LanguageIndex;
    const bool drawingChanged = p->ShowVideoRuler != live->ShowVideoRuler || p->ShowCommandsRuler != live->ShowCommandsRuler || p->ShowKeyFramesRuler != live->ShowKeyFramesRuler;
    Engine_ApplyAudioPreferences();
    if (p->ShowVideoRuler != live->ShowVideoRuler)
        live->ShowVideoRuler = p->ShowVideoRuler;
    if (skinChanged)
        Skin_Load(&g_Skin, p->SkinID0To9);
    if (languageChanged && !applyLanguage(p, live)) {
        p->LanguageIndex = live->LanguageIndex;
        lstrcpynA(p->LanguageIdentifier, live->LanguageIdentifier, sizeof(p->LanguageIdentifier));
    }
    *live = *p;
    if (HWND frame = MainFrame_GetWindow())
        RedrawWindow(frame, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | (skinChanged || drawingChanged ? RDW_ALLCHILDREN : 0));
    return Keys_Apply(YQKEYS_BUILD);
}
