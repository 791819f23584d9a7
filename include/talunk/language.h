/* talunk/language.h - language instance and resource loading.
 *
 * A language instance serves the resources of one module through a chain:
 * the language resource file beside the module (named after the
 * three-letter language code, loaded as data only), then the module.
 * It also owns a rotating text buffer: texts handed out by YqGetString and
 * the converters stay valid until later requests wrap the buffer.
 */
#ifndef TALUNK_LANGUAGE_H
#define TALUNK_LANGUAGE_H

#include <commctrl.h>
#include "base.h"

typedef struct tYQLANG* HYQLANG;

/* Version information of a module's language resources. */
typedef struct tYQLANGVERSIONINFO {
    VS_FIXEDFILEINFO fixedInfo; /* the fixed part of the version resource */
    char languageName[64];      /* "YqLangName" */
    DWORD charSet;              /* "YqLangID": 1 SBCS, 2 DBCS, 3 UNICODE */
    WORD languageId;            /* the hexadecimal number after ":" in "YqLangID" */
} YQLANGVERSIONINFO;

/* Opens an instance for the module; 0, E_FAIL (no module path) or E_OUTOFMEMORY. */
YQEXPORT HRESULT YQAPI YqLang_Open(HYQLANG* out, HMODULE module, DWORD reserved, DWORD bufferSize);
/* Frees the instance (null allowed); 0. */
YQEXPORT HRESULT YQAPI YqLang_Close(HYQLANG lang);
/* The first module of the chain, for system calls that need an instance handle. */
YQEXPORT HINSTANCE YQAPI YqLang_InstFromLang(HYQLANG lang);
/* The first module that holds the resource, or null. */
YQEXPORT HMODULE YQAPI YqFindResInstance(HYQLANG lang, LPCSTR name, LPCSTR type);
/* FindResourceA on the first module that has the resource. */
YQEXPORT HRSRC YQAPI YqFindResource(HYQLANG lang, LPCSTR name, LPCSTR type);
/* LoadResource on the module of the chain that holds the resource. */
YQEXPORT HGLOBAL YQAPI YqLoadResource(HYQLANG lang, HRSRC resource);
/* SizeofResource on the module of the chain that holds the resource. */
YQEXPORT DWORD YQAPI YqSizeofResource(HYQLANG lang, HRSRC resource);
/* CreateDialogParamA on the first module giving a window. */
YQEXPORT HWND YQAPI YqCreateDialogParam(HYQLANG lang, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM init);
/* CreateDialogIndirectParamA on the first module giving a window. */
YQEXPORT HWND YQAPI YqCreateDialogIndirectParam(HYQLANG lang, LPCDLGTEMPLATEA data, HWND parent, DLGPROC proc,
                                               LPARAM init);
/* DialogBoxParamA through the chain until a result of 0 or more; else the last (-1 without any). */
YQEXPORT INT_PTR YQAPI YqDialogBoxParam(HYQLANG lang, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM init);
/* DialogBoxIndirectParamA likewise. */
YQEXPORT INT_PTR YQAPI YqDialogBoxIndirectParam(HYQLANG lang, LPCDLGTEMPLATEA data, HWND parent, DLGPROC proc,
                                               LPARAM init);
/* LoadAcceleratorsA on the first module that has the table. */
YQEXPORT HACCEL YQAPI YqLoadAccelerators(HYQLANG lang, LPCSTR name);
/* LoadMenuA on the first module that has it, "^*" markers stripped from pop-up items. */
YQEXPORT HMENU YQAPI YqLoadMenu(HYQLANG lang, LPCSTR name);
/* LoadStringA through the chain, "^*" marker stripped; the length (buffer emptied first). */
YQEXPORT int YQAPI YqLoadString(HYQLANG lang, UINT id, LPSTR buffer, int bufferSize);
/* LoadBitmapA through the chain; a null instance loads system bitmaps. */
YQEXPORT HBITMAP YQAPI YqLoadBitmap(HYQLANG lang, LPCSTR name);
/* LoadCursorA through the chain; see the null-instance rule in the implementation. */
YQEXPORT HCURSOR YQAPI YqLoadCursor(HYQLANG lang, LPCSTR name);
/* LoadIconA through the chain; a null instance loads system icons. */
YQEXPORT HICON YQAPI YqLoadIcon(HYQLANG lang, LPCSTR name);
/* LoadImageA through the chain; a null instance passes a null module. */
YQEXPORT HANDLE YQAPI YqLoadImage(HYQLANG lang, LPCSTR name, UINT type, int width, int height, UINT flags);
/* ImageList_LoadImageA through the chain; a null instance passes a null module. */
YQEXPORT HIMAGELIST YQAPI YqImageList_LoadImage(HYQLANG lang, LPCSTR name, int width, int grow, COLORREF mask,
                                                UINT type, UINT flags);
/* Width and height of the dialog's window; TRUE, or FALSE when it cannot be created. */
YQEXPORT BOOL YQAPI YqGetDialogSize(HYQLANG lang, LPCSTR templateName, DLGPROC proc, LPARAM init, SIZE* size);
/* The text in the rotating buffer; an empty text without a buffer or for a missing id. */
YQEXPORT LPSTR YQAPI YqGetString(HYQLANG lang, UINT id);
/* Reserves bytes in the rotating buffer (0: an empty text); null without a buffer or when too large. */
YQEXPORT LPSTR YQAPI YqGetStringBuffer(HYQLANG lang, DWORD bytes);
/* The text as UTF-16 in the rotating buffer; an empty text when the conversion fails. */
YQEXPORT LPWSTR YQAPI YqGetWideFromPrintString(HYQLANG lang, LPCSTR text);
/* The UTF-16 text in the ANSI code page in the rotating buffer; an empty text on failure. */
YQEXPORT LPSTR YQAPI YqGetPrintFromWideString(HYQLANG lang, LPCWSTR text);
/* The text itself when the instance has a buffer, else an empty text. */
YQEXPORT LPSTR YQAPI YqGetMultiByteFromPrintString(HYQLANG lang, LPCSTR text);
/* The text itself when the instance has a buffer, else an empty text. */
YQEXPORT LPSTR YQAPI YqGetPrintFromMultiByteString(HYQLANG lang, LPCSTR text);
/* Reads the module's version and language resource; 0, E_NOTIMPL (no language name), E_FAIL. */
YQEXPORT HRESULT YQAPI YqLang_GetVersionInfo(LPCSTR modulePath, YQLANGVERSIONINFO* out);
/* Stores a three-letter language code as kernel setting 157; shorter codes return their length. */
YQEXPORT HRESULT YQAPI YqSetLangID(LPCSTR code);

#endif
