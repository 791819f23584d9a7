// prefsheetreach.h - what the tests call of the Preferences sheet (defined
// in app/shell; nothing in the program calls them)
#pragma once
#include "prefsheet.h"

/* Creates the Audio page for another sheet (the mixer's configuration
 * sheet): 0 when the callback accepted it, else 0x8004E00F (the page is
 * destroyed).  The page edits the live record through a working copy of its
 * own. */
HRESULT Prefs_CreateAudioPage(LPFNADDPROPSHEETPAGE addPage, LPARAM addData, void* reserved);

/* Where the sheet reads whether Shift is held as it opens (null: the
 * system's GetAsyncKeyState).  A test program whose display resets
 * injected key states sets its own. */
void    Prefs_SetKeyStateSource(SHORT (WINAPI* keyState)(int));
