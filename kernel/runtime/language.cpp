// language.cpp - language instances: the resource chain of a module (its
// language resource file, then the module) and the rotating text buffer.
#include <ctype.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include "talunk.h"
#include "common/lock.h"
#include "internationals.h"
#include "kernelstate.h"

// Looks up resources along a chain of modules, the translated resource file first and the module
// itself last, so that untranslated items fall back to the module. YqLang_Open builds the chain
// and a text buffer, and the loaders walk the chain until a module delivers. String and conversion
// functions hand out pointers into the buffer, which is reused from the start once it runs low, so
// such a text stays valid only for a while and is never freed by the caller. The lock guards the
// buffer and its offset, while the chain does not change after opening.
struct tYQLANG {
    DWORD ownerThread;
    HMODULE module;
    HMODULE languageModule;
    char modulePath[MAX_PATH];
    HMODULE chain[5];  // zero-terminated
    BOOL lockInitialised;
    CRITICAL_SECTION lock;
    DWORD bufferSize;
    DWORD wrapReserve;
    DWORD offset;
    char* buffer;
};

namespace {

const DWORD kDefaultBufferSize = 8192;
const DWORD kMinimumBufferSize = 2048;
// The room kept free at the end of the buffer: with the default size, an offset beyond 8192 - 1024
// = 7168 starts over at 0.
const DWORD kWrapReserve = 1024;
// YqSetLangID writes this setting and loadLanguageModule reads it, so a new code takes effect with
// the next YqLang_Open.
const LONG kLanguageCodeSetting = 157;

// Shared empty results for calls that have no text to give. They are emptied again before use, in
// case a caller wrote into them.
char g_emptyText[4];
WCHAR g_emptyWide[2];

bool isLanguageCode(const char* code)
{
    // The loop stops at the first character that is no letter, the closing zero included, so a
    // short text is not read past its end. "EN" fails in the loop and "ENUS" fails at the final
    // test.
    for (int i = 0; i < 3; ++i) {
        unsigned char c = (unsigned char)code[i];
        if (c >= 0x80 || !isalpha(c))
            return false;
    }
    return code[3] == '\0';
}

// Finds and loads the language resource file of the module.  The file is
// mapped as data: a file placed beside the module never has code run.
HMODULE loadLanguageModule(const char* modulePath)
{
    tYQINTERNATIONALS& intl = talunk::internationals();
    char code[4];
    YqGetMetricStringEx(YQ_KERNEL_METRICS, kLanguageCodeSetting, code, sizeof(code), "ENU", FALSE);
    // Recorded before the code is judged, so the settings record shows the configured code even
    // when no language file is loaded.
    memcpy(intl.languageCode, code, sizeof(intl.languageCode));
    intl.languageCodeLength = (DWORD)strlen(intl.languageCode);
    // A null result is no error: the chain then holds the module alone and its own resources are
    // used.
    if (_stricmp(code, "ENU") == 0 || !isLanguageCode(code))
        return nullptr;
    char extension[16];
    // "DEF" stands for the system's language. Its abbreviated name is checked like a configured
    // code, since it becomes a file extension as well.
    if (_stricmp(code, "DEF") == 0) {
        if (GetLocaleInfoA(GetSystemDefaultLCID(), LOCALE_SABBREVLANGNAME, extension, sizeof(extension)) <= 0 ||
            !isLanguageCode(extension))
            return nullptr;
    } else {
        strcpy(extension, code);
    }
    char path[MAX_PATH];
    strcpy(path, modulePath);
    char* dot = strrchr(path, '.');
    char* name = YqGetFileNamePtr(path);
    // The dot must belong to the file name. In "C:\a.b\mod" the last dot sits in the folder part,
    // and replacing from there would destroy the path.
    if (!dot || dot < name)
        return nullptr;
    // Counts the path up to and including the dot plus the new extension, and needs one more byte
    // for the zero.
    if ((size_t)(dot + 1 - path) + strlen(extension) >= sizeof(path))
        return nullptr;
    // "mod.dll" with the code "DEU" becomes "mod.DEU" in the same folder.
    strcpy(dot + 1, extension);
    return LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

const HMODULE* chainOf(HYQLANG lang)
{
    // Lets a null instance be walked like any other: the list holds only its end mark, so the
    // loops run zero times.
    static const HMODULE kNone[1] = {nullptr};
    return lang ? lang->chain : kNone;
}

// The module of the chain that holds an already found resource.
HMODULE moduleOfResource(HYQLANG lang, HRSRC resource)
{
    if (!resource)
        return nullptr;
    for (const HMODULE* m = chainOf(lang); *m; ++m) {
        // A resource handle points into the module's mapped image.
        MEMORY_BASIC_INFORMATION mbi;
        // Modules loaded as data carry flags in the low two bits of their handle. These are masked
        // off before the comparison with the image's base address, but the handle is returned with
        // them, as the resource functions expect it.
        if (VirtualQuery(resource, &mbi, sizeof(mbi)) &&
            (HMODULE)((ULONG_PTR)mbi.AllocationBase) == (HMODULE)((ULONG_PTR)*m & ~(ULONG_PTR)3))
            return *m;
    }
    // If no address matched, a chain of one module leaves no doubt about the owner. With two
    // modules the answer stays null.
    const HMODULE* m = chainOf(lang);
    return m[0] && !m[1] ? m[0] : nullptr;
}

int loadStringFromChain(HYQLANG lang, UINT id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    int n = 0;
    for (const HMODULE* m = chainOf(lang); *m; ++m) {
        n = LoadStringA(*m, id, buffer, size);
        // An empty or missing string counts as not found, so the next module gets its turn.
        if (n > 0)
            break;
        buffer[0] = '\0';
        n = 0;
    }
    if (n >= 2 && buffer[0] == '^' && buffer[1] == '*') {
        // Moves the rest and its closing zero two places down. "^*Open" has n = 6, so 5 bytes move
        // and the length becomes 4.
        memmove(buffer, buffer + 2, (size_t)n - 1);
        n -= 2;
    }
    return n;
}

void stripMenuMarkers(HMENU menu)
{
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[512];
        MENUITEMINFOA info;
        memset(&info, 0, sizeof(info));
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STRING | MIIM_SUBMENU | MIIM_FTYPE;
        info.dwTypeData = text;
        // The call overwrites this with the text's length, so it is set anew for each item.
        info.cch = sizeof(text);
        if (!GetMenuItemInfoA(menu, (UINT)i, TRUE, &info))
            continue;
        // Separators, bitmaps and owner-drawn items have no text of this kind to change.
        if (!(info.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) && info.dwTypeData &&
            text[0] == '^' && text[1] == '*') {
            // A fresh structure with only the text flag leaves the item's id, state and submenu
            // untouched. Windows copies the text, so pointing into the local buffer is enough.
            MENUITEMINFOA set;
            memset(&set, 0, sizeof(set));
            set.cbSize = sizeof(set);
            set.fMask = MIIM_STRING;
            set.dwTypeData = text + 2;
            SetMenuItemInfoA(menu, (UINT)i, TRUE, &set);
        }
        if (info.hSubMenu)
            stripMenuMarkers(info.hSubMenu);
    }
}

// Reserves bytes at the buffer's offset (under the lock), wrapping to the
// start when the offset has passed the wrap point or the request does not
// fit in the room left.  Null when the request is larger than the buffer.
char* reserve(tYQLANG* lang, DWORD bytes)
{
    // Must come before the next test: it brings the offset to at most bufferSize - wrapReserve, so
    // the unsigned subtraction there cannot wrap around.
    if (lang->offset > lang->bufferSize - lang->wrapReserve)
        lang->offset = 0;
    if (bytes > lang->bufferSize - lang->offset)
        lang->offset = 0;
    if (bytes > lang->bufferSize)
        return nullptr;
    char* p = lang->buffer + lang->offset;
    // Moves past the request to a multiple of 4: 5 bytes at offset 0 lead to 8, and 8 bytes lead
    // to 12. The result may lie beyond the buffer's end, which the first test of the next call
    // resets.
    lang->offset = (lang->offset + bytes + 4) & ~3u;
    return p;
}

}  // namespace

YQEXPORT HRESULT YQAPI YqLang_Open(HYQLANG* out, HMODULE module, DWORD, DWORD bufferSize)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(module, path, sizeof(path));
    // A full buffer means the path was cut, and a cut path would lead to the wrong language file.
    if (n == 0 || n >= sizeof(path))
        return E_FAIL;
    tYQLANG* lang = (tYQLANG*)calloc(1, sizeof(tYQLANG));
    if (!lang)
        return E_OUTOFMEMORY;
    lang->ownerThread = GetCurrentThreadId();
    lang->module = module;
    strcpy(lang->modulePath, path);
    // The minimum of 2048 keeps the buffer larger than the wrap reserve, on which the subtractions
    // in reserve and YqGetString depend.
    lang->bufferSize = bufferSize == 0 ? kDefaultBufferSize
                       : bufferSize < kMinimumBufferSize ? kMinimumBufferSize : bufferSize;
    lang->wrapReserve = kWrapReserve;
    lang->offset = 0;
    lang->buffer = (char*)GlobalAlloc(GPTR, lang->bufferSize);
    if (!lang->buffer) {
        free(lang);
        return E_OUTOFMEMORY;
    }
    lang->languageModule = loadLanguageModule(path);
    int i = 0;
    // The language module goes first so that its resources win over the module's own. At most two
    // entries and the closing zero are used.
    if (lang->languageModule)
        lang->chain[i++] = lang->languageModule;
    // A null module means the program itself, matching the path fetched above.
    lang->chain[i++] = module ? module : GetModuleHandleA(nullptr);
    lang->chain[i] = nullptr;
    // Set up after the last failure exit, so the earlier returns have no lock to delete.
    InitializeCriticalSection(&lang->lock);
    lang->lockInitialised = TRUE;
    *out = lang;
    return S_OK;
}

// Every text handed out from the buffer ends with it, so no thread may still use the instance or
// its texts. A null instance is accepted.
YQEXPORT HRESULT YQAPI YqLang_Close(HYQLANG lang)
{
    if (!lang)
        return S_OK;
    // The language module stays loaded: texts and dialogs taken from it
    // may still be in use.
    if (lang->lockInitialised)
        DeleteCriticalSection(&lang->lock);
    if (lang->buffer)
        GlobalFree(lang->buffer);
    free(lang);
    return S_OK;
}

YQEXPORT HINSTANCE YQAPI YqLang_InstFromLang(HYQLANG lang)
{
    return chainOf(lang)[0];
}

YQEXPORT HMODULE YQAPI YqFindResInstance(HYQLANG lang, LPCSTR name, LPCSTR type)
{
    for (const HMODULE* m = chainOf(lang); *m; ++m) {
        if (FindResourceA(*m, name, type))
            return *m;
    }
    return nullptr;
}

// The handle returned does not tell its module. YqLoadResource and YqSizeofResource find it again
// with moduleOfResource, so they need the same instance.
YQEXPORT HRSRC YQAPI YqFindResource(HYQLANG lang, LPCSTR name, LPCSTR type)
{
    for (const HMODULE* m = chainOf(lang); *m; ++m) {
        if (HRSRC r = FindResourceA(*m, name, type))
            return r;
    }
    return nullptr;
}

YQEXPORT HGLOBAL YQAPI YqLoadResource(HYQLANG lang, HRSRC resource)
{
    HMODULE m = moduleOfResource(lang, resource);
    return m ? LoadResource(m, resource) : nullptr;
}

YQEXPORT DWORD YQAPI YqSizeofResource(HYQLANG lang, HRSRC resource)
{
    HMODULE m = moduleOfResource(lang, resource);
    return m ? SizeofResource(m, resource) : 0;
}

YQEXPORT HWND YQAPI YqCreateDialogParam(HYQLANG lang, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM init)
{
    for (const HMODULE* m = chainOf(lang); *m; ++m) {
        if (HWND w = CreateDialogParamA(*m, templateName, parent, proc, init))
            return w;
    }
    return nullptr;
}

YQEXPORT HWND YQAPI YqCreateDialogIndirectParam(HYQLANG lang, LPCDLGTEMPLATEA data, HWND parent, DLGPROC proc,
                                               LPARAM init)
{
    for (const HMODULE* m = chainOf(lang); *m; ++m) {
        if (HWND w = CreateDialogIndirectParamA(*m, data, parent, proc, init))
            return w;
    }
    return nullptr;
}

YQEXPORT INT_PTR YQAPI YqDialogBoxParam(HYQLANG lang, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM init)
{
    INT_PTR result = -1;
    for (const HMODULE* m = chainOf(lang); *m; ++m) {
        result = DialogBoxParamA(*m, templateName, parent, proc, init);
        // Any result below 0 counts as no dialog shown and leads on to the next module, so dialogs
        // have to end with 0 or more. An empty chain gives -1.
        if (result >= 0)
            break;
    }
    return result;
}

YQEXPORT INT_PTR YQAPI YqDialogBoxIndirectParam(HYQLANG lang, LPCDLGTEMPLATEA data, HWND parent, DLGPROC proc,
                                               LPARAM init)
{
    INT_PTR result = -1;
    for (const HMODULE* m = chainOf(lang); *m; ++m) {
        result = DialogBoxIndirectParamA(*m, data, parent, proc, init);
        if (result >= 0)
            break;
    }
    return result;
}

YQEXPORT HACCEL YQAPI YqLoadAccelerators(HYQLANG lang, LPCSTR name)
{
    for (const HMODULE* m = chainOf(lang); *m; ++m) {
        if (HACCEL a = LoadAcceleratorsA(*m, name))
            return a;
    }
    return nullptr;
}

YQEXPORT HMENU YQAPI YqLoadMenu(HYQLANG lang, LPCSTR name)
{
    for (const HMODULE* m = chainOf(lang); *m; ++m) {
        if (HMENU menu = LoadMenuA(*m, name)) {
            // The top-level items keep their texts; pop-ups lose the marker.
            int count = GetMenuItemCount(menu);
            for (int i = 0; i < count; ++i) {
                if (HMENU sub = GetSubMenu(menu, i))
                    stripMenuMarkers(sub);
            }
            return menu;
        }
    }
    return nullptr;
}

YQEXPORT int YQAPI YqLoadString(HYQLANG lang, UINT id, LPSTR buffer, int bufferSize)
{
    return loadStringFromChain(lang, id, buffer, bufferSize);
}

YQEXPORT HBITMAP YQAPI YqLoadBitmap(HYQLANG lang, LPCSTR name)
{
    // Without an instance the request goes to the system's predefined bitmaps.
    if (!lang)
        return LoadBitmapA(nullptr, name);
    for (const HMODULE* m = chainOf(lang); *m; ++m) {
        if (HBITMAP b = LoadBitmapA(*m, name))
            return b;
    }
    return nullptr;
}

YQEXPORT HCURSOR YQAPI YqLoadCursor(HYQLANG lang, LPCSTR name)
{
    if (!lang) {
        // Named cursors and numbers below the system range are the kernel's own.
        if (!IS_INTRESOURCE(name) || (ULONG_PTR)name < 0x7F00)
            return LoadCursorA(talunk::kernelState().instance, name);
        return LoadCursorA(nullptr, name);
    }
    for (const HMODULE* m = chainOf(lang); *m; ++m) {
        if (HCURSOR c = LoadCursorA(*m, name))
            return c;
    }
    return nullptr;
}

YQEXPORT HICON YQAPI YqLoadIcon(HYQLANG lang, LPCSTR name)
{
    if (!lang)
        return LoadIconA(nullptr, name);
    for (const HMODULE* m = chainOf(lang); *m; ++m) {
        if (HICON i = LoadIconA(*m, name))
            return i;
    }
    return nullptr;
}

YQEXPORT HANDLE YQAPI YqLoadImage(HYQLANG lang, LPCSTR name, UINT type, int width, int height, UINT flags)
{
    if (!lang)
        return LoadImageA(nullptr, name, type, width, height, flags);
    // The first module that has the image wins, so a language file needs to hold only the images
    // that differ.
    for (const HMODULE* m = chainOf(lang); *m; ++m) {
        if (HANDLE h = LoadImageA(*m, name, type, width, height, flags))
            return h;
    }
    return nullptr;
}

YQEXPORT HIMAGELIST YQAPI YqImageList_LoadImage(HYQLANG lang, LPCSTR name, int width, int grow, COLORREF mask,
                                                UINT type, UINT flags)
{
    if (!lang)
        return ImageList_LoadImageA(nullptr, name, width, grow, mask, type, flags);
    for (const HMODULE* m = chainOf(lang); *m; ++m) {
        if (HIMAGELIST l = ImageList_LoadImageA(*m, name, width, grow, mask, type, flags))
            return l;
    }
    return nullptr;
}

YQEXPORT BOOL YQAPI YqGetDialogSize(HYQLANG lang, LPCSTR templateName, DLGPROC proc, LPARAM init, SIZE* size)
{
    // The dialog is really created to be measured, so the procedure runs with init, receives
    // WM_INITDIALOG and later WM_DESTROY.
    HWND w = YqCreateDialogParam(lang, templateName, GetDesktopWindow(), proc, init);
    if (!w)
        return FALSE;
    RECT r;
    GetWindowRect(w, &r);
    DestroyWindow(w);
    if (size) {
        // Pixels of the whole window, with its frame and title bar.
        size->cx = r.right - r.left;
        size->cy = r.bottom - r.top;
    }
    return TRUE;
}

YQEXPORT LPSTR YQAPI YqGetString(HYQLANG lang, UINT id)
{
    if (!lang || !lang->buffer) {
        g_emptyText[0] = '\0';
        return g_emptyText;
    }
    talun::Lock lock(lang->lock);  // the text buffer
    // After this at least wrapReserve bytes remain, so a string has 1024 bytes to load into;
    // LoadString cuts a longer text to the room given.
    if (lang->offset > lang->bufferSize - lang->wrapReserve)
        lang->offset = 0;
    char* text = lang->buffer + lang->offset;
    int n = loadStringFromChain(lang, id, text, (int)(lang->bufferSize - lang->offset));
    // Adds 1 for the closing zero and rounds to a multiple of 4: a string of 5 characters at
    // offset 0 moves the offset to 8.
    lang->offset = (lang->offset + (DWORD)n + 1 + 4) & ~3u;
    return text;
}

YQEXPORT LPSTR YQAPI YqGetStringBuffer(HYQLANG lang, DWORD bytes)
{
    if (!lang || !lang->buffer)
        return nullptr;
    talun::Lock lock(lang->lock);  // the text buffer
    // A request for 0 bytes still takes 1, so the zero written below has a place. Only that first
    // byte is cleared, and the rest may hold older texts.
    char* p = reserve(lang, bytes ? bytes : 1);
    if (p)
        p[0] = '\0';
    return p;
}

YQEXPORT LPWSTR YQAPI YqGetWideFromPrintString(HYQLANG lang, LPCSTR text)
{
    g_emptyWide[0] = 0;
    if (!lang || !lang->buffer || !text)
        return g_emptyWide;
    // The length of -1 makes the count include the closing zero: "AB" gives 3 characters, thus 6
    // bytes reserved.
    int chars = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, nullptr, 0);
    if (chars <= 0)
        return g_emptyWide;
    talun::Lock lock(lang->lock);  // the text buffer
    // Wide texts start on an even address: offsets are multiples of 4.
    WCHAR* w = (WCHAR*)reserve(lang, (DWORD)chars * sizeof(WCHAR));
    // A text larger than the whole buffer gets no room and comes back empty.
    if (!w || MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, w, chars) <= 0)
        return g_emptyWide;
    return w;
}

YQEXPORT LPSTR YQAPI YqGetPrintFromWideString(HYQLANG lang, LPCWSTR text)
{
    g_emptyText[0] = '\0';
    if (!lang || !lang->buffer || !text)
        return g_emptyText;
    // The size the conversion needs, so double-byte characters are not cut.
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return g_emptyText;
    // Taken only after measuring, as the measuring call does not touch the buffer. It then covers
    // both the reservation and the writing.
    talun::Lock lock(lang->lock);  // the text buffer
    char* p = reserve(lang, (DWORD)bytes);
    if (!p || WideCharToMultiByte(CP_ACP, 0, text, -1, p, bytes, nullptr, nullptr) <= 0)
        return g_emptyText;
    return p;
}

YQEXPORT LPSTR YQAPI YqGetMultiByteFromPrintString(HYQLANG lang, LPCSTR text)
{
    g_emptyText[0] = '\0';
    // No conversion takes place: the result is the caller's own pointer, not buffer space, and
    // lives as long as the caller's text.
    return (lang && lang->buffer && text) ? (LPSTR)text : g_emptyText;
}

YQEXPORT LPSTR YQAPI YqGetPrintFromMultiByteString(HYQLANG lang, LPCSTR text)
{
    g_emptyText[0] = '\0';
    return (lang && lang->buffer && text) ? (LPSTR)text : g_emptyText;
}

YQEXPORT HRESULT YQAPI YqLang_GetVersionInfo(LPCSTR modulePath, YQLANGVERSIONINFO* out)
{
    if (!out)
        return E_POINTER;
    // Cleared before the first failure exit that follows, so fields that are not found read as
    // zero.
    memset(out, 0, sizeof(*out));
    if (!modulePath)
        return E_FAIL;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(modulePath, &handle);
    if (size == 0)
        return E_FAIL;
    BYTE* block = (BYTE*)calloc(1, size);
    if (!block)
        return E_OUTOFMEMORY;
    if (!GetFileVersionInfoA(modulePath, 0, size, block)) {
        free(block);
        return E_FAIL;
    }
    void* value = nullptr;
    UINT len = 0;
    if (VerQueryValueA(block, "\\", &value, &len) && value && len >= sizeof(VS_FIXEDFILEINFO))
        memcpy(&out->fixedInfo, value, sizeof(VS_FIXEDFILEINFO));
    // Stands until the language name is found, so a module with version data but no such name
    // reports E_NOTIMPL, with the other fields filled as far as they were present.
    HRESULT hr = E_NOTIMPL;
    WORD* translation = nullptr;
    if (VerQueryValueA(block, "\\VarFileInfo\\Translation", (void**)&translation, &len) && translation &&
        len >= 4) {
        char key[80];
        // The string table is named after the first translation pair: the words 0x0409 and 0x04E4
        // give the key part "040904E4".
        snprintf(key, sizeof(key), "\\StringFileInfo\\%04hX%04hX\\YqLangID", translation[0], translation[1]);
        char* id = nullptr;
        if (VerQueryValueA(block, key, (void**)&id, &len) && id && len) {
            static const struct { const char* name; DWORD code; } sets[] = {
                {"SBCS", 1}, {"DBCS", 2}, {"UNICODE", 3}};
            for (const auto& s : sets) {
                // Only the start is compared, since the language number may follow after a colon.
                // "DBCS:0411" gives charSet 2 and languageId 0x0411.
                if (_strnicmp(id, s.name, strlen(s.name)) == 0) {
                    out->charSet = s.code;
                    break;
                }
            }
            if (const char* colon = strchr(id, ':'))
                out->languageId = (WORD)strtoul(colon + 1, nullptr, 16);
        }
        snprintf(key, sizeof(key), "\\StringFileInfo\\%04hX%04hX\\YqLangName", translation[0], translation[1]);
        char* name = nullptr;
        if (VerQueryValueA(block, key, (void**)&name, &len) && name && len) {
            // Copied, and cut to the field if need be, because name points into the block freed
            // below.
            lstrcpynA(out->languageName, name, sizeof(out->languageName));
            hr = S_OK;
        }
    }
    free(block);
    return hr;
}

YQEXPORT HRESULT YQAPI YqSetLangID(LPCSTR code)
{
    if (!code)
        return 0;
    size_t len = strlen(code);
    // Codes under three characters leave the setting as it was and return their length, so "EN"
    // gives 2.
    if (len < 3)
        return (HRESULT)len;
    // The code names a file beside every module: only three letters.
    if (!isLanguageCode(code))
        return E_INVALIDARG;
    // Stores the code only. Instances already open keep the chain they were built with.
    return YqSetMetricString(talunk::kernelState().settings, kLanguageCodeSetting, code);
}
