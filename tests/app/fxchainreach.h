// fxchainreach.h - what the tests ask of the effect chain window (defined in app/mixer; nothing
// in the program calls it)
#pragma once
#include "talun/fxchain.h"

/* The keep-visible mode of the next window opened (the user's command 407
 * switches it on an open window). */
BOOL FxChainWindow_IsKeepVisible(void);
void FxChainWindow_SetKeepVisible(BOOL on);

/* The call that opens a help file (kind 1 HTML Help, 0 WinHelp); the
 * kernel's YqHelp_ContextHelp unless a caller replaced it (returns the
 * previous one). */
FXCHAINHELPPROC FxChainWindow_SetHelpProc(FXCHAINHELPPROC proc);
