// enginepages.cpp - the pages and sheets of the engine: templates and
// titles come from the kernel's language resources.
#include <windows.h>
#include <commctrl.h>
#include "enginepages.h"
#include "talunk/language.h"
#include "../runtime/kernelstate.h"

namespace talunk::engine {

// Builds property pages and a modal sheet from language-dependent ANSI resources. A page is
// created, offered to an add-page function that collects it, and shown with the others; the last
// two helpers serve the page's dialog procedure while the sheet runs.
HPROPSHEETPAGE makeEnginePage(UINT dialog, UINT titleString, DLGPROC proc, void* record)
{
    HYQLANG lang = kernelState().language;
    char title[256] = {};
    lstrcpynA(title, YqGetString(lang, titleString), sizeof title);
    PROPSHEETPAGEA psp{};
    psp.dwSize = sizeof psp;
    psp.dwFlags = PSP_USETITLE;
    // The dialog number is only looked up inside this module, so the instance must be the one that
    // holds the template for the chosen language.
    psp.hInstance = YqFindResInstance(lang, MAKEINTRESOURCEA(dialog), (LPCSTR)RT_DIALOG);
    psp.pszTemplate = MAKEINTRESOURCEA(dialog);
    psp.pszTitle = title;
    psp.pfnDlgProc = proc;
    psp.lParam = (LPARAM)record;
    return CreatePropertySheetPageA(&psp);
}

INT_PTR showEngineSheet(HWND parent, UINT captionString, HPROPSHEETPAGE* pages, UINT count)
{
    char caption[256] = {};
    lstrcpynA(caption, YqGetString(kernelState().language, captionString), sizeof caption);
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_USEPAGELANG;
    header.hwndParent = parent;
    header.hInstance = kernelState().instance;
    header.pszCaption = caption;
    header.nPages = count;
    header.nStartPage = 0;
    header.phpage = pages;
    return PropertySheetA(&header);
}

void offerEnginePage(LPFNADDPROPSHEETPAGE add, LPARAM value, HPROPSHEETPAGE page)
{
    // Ownership passes only when add accepts the page; a refused one would leak otherwise.
    if (page && !add(page, value))
        DestroyPropertySheetPage(page);
}

INT_PTR pageAnswer(HWND dlg, LONG_PTR result, INT_PTR handled)
{
    // The return value only says that the message was handled; the sheet reads the real answer
    // from here.
    SetWindowLongPtrA(dlg, DWLP_MSGRESULT, result);
    return handled;
}

void pageChanged(HWND dlg)
{
    SendMessageA(GetParent(dlg), PSM_CHANGED, (WPARAM)dlg, 0);
}

}  // namespace talunk::engine
