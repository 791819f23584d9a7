// enginepages.h - what the engine's property pages share (internal): a
// page from the kernel's dialog template with a language-string title,
// the modal sheet of collected pages, and the page's notification answers.
//
// Pages run on the thread that shows the sheet.
#pragma once
#include <windows.h>
#include <prsht.h>

namespace talunk::engine {

// A property sheet page of the kernel's dialog template with the title
// string; the record is the page's parameter.  Null when it cannot be made.
HPROPSHEETPAGE makeEnginePage(UINT dialog, UINT titleString, DLGPROC proc, void* record);
// Shows the pages in a modal sheet with the caption string; the sheet's
// answer (below 0 when it could not be shown).
INT_PTR showEngineSheet(HWND parent, UINT captionString, HPROPSHEETPAGE* pages, UINT count);
// Offers a page to an add-page function; a page it refuses is destroyed.
void offerEnginePage(LPFNADDPROPSHEETPAGE add, LPARAM value, HPROPSHEETPAGE page);
// The page's answer to a notification, in DWLP_MSGRESULT.
INT_PTR pageAnswer(HWND dlg, LONG_PTR result, INT_PTR handled);
// PSM_CHANGED to the sheet: its Apply button comes on.
void pageChanged(HWND dlg);

}  // namespace talunk::engine
